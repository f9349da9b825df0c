// Value handles: the observable value and member accessor table, the XML preference value over a
// missing, an empty and an unreadable stored text, and the game settings through a preferences
// save and a new run.
#include <functional>
#include <string>
#include <vector>

#include "Game/Util/XmlUtil.h"
#include "Game/Values/GameSettings.h"
#include "Game/Values/MemberAccessor.h"
#include "Game/Values/ObservableValue.h"
#include "Game/Values/XmlPrefsValue.h"
#include "Tests/Game/Save/SaveTestSupport.h"
#include "Tests/Support/Managed/GameFixture/TweenFixture.h"

namespace
{
using Brelloq::MemberAccessor;
using Brelloq::ObservableValue;
using GameFixture::MemberHost;

// Acts on value handles and compares what shows outside them: listener calls in order, logged
// errors and the text left in the preferences. A table row gets the fixture by reference, its
// listeners append to calls, and the loop clears calls and the log before the row runs, so one
// row's result does not reach the next. The preference tests read values back through a new
// handle, from the stored text or after GameSettings::Unload, so that a value still held in memory
// is not enough to pass.
class ValueTest : public GameTestSupport::GameTest
{
public:
    // Public because the rows work through a ValueTest&: a test class derived from it may not
    // reach protected members through a reference to the base.
    int Count(const std::string& text) { return CountLog(text); }
    std::vector<std::string> calls;
    template <class T>
    mr::Ref<System::Action<T>> Listener(const char* name)
    {
        // The lambda keeps this and the bare name pointer, so pass a literal and do not invoke the
        // listener after the fixture is gone. std::to_string sets the recorded form: true gives
        // "now 1", an int 4 gives "a 4".
        return mr::New<System::Action<T>>(mr::FromLambda([this, name](T value) { calls.push_back(std::string(name) + " " + std::to_string(value)); }));
    }
    int Errors() { return CountLogOfType(LogType_Error); }
};

struct AccessorCase
{
    const char* name;
    std::function<void(ValueTest&)> act;
    // Compared as a whole, so the order in which listeners are called counts as well as their
    // number.
    std::vector<std::string> calls;
    int errors;
};

TEST_F(ValueTest, ObservableValueAndMemberAccessorTable)
{
    const AccessorCase cases[] = {
        {"an int written twice with the same value calls its listeners once",
            [](ValueTest& t) {
                mr::Ref<ObservableValue<int32_t>> value = mr::New<ObservableValue<int32_t>>();
                value->AddListenerSilent(t.Listener<int32_t>("a"));
                value->add_Changed(t.Listener<int32_t>("b"));
                value->set_Value(4);
                value->set_Value(4);
                // Zero is a change here because 4 is held; both listeners hear it, in the order
                // they were added.
                value->set_Value(0);
            },
            {"a 4", "b 4", "a 0", "b 0"}, 0},
        {"AddListener on a true bool calls the listener at once with true; AddListenerSilent does not",
            [](ValueTest& t) {
                mr::Ref<ObservableValue<bool>> value = mr::New<ObservableValue<bool>>();
                // Written before a listener exists, so the "now 1" in the result can come from
                // AddListener alone.
                value->set_Value(true);
                value->AddListener(t.Listener<bool>("now"));
                value->AddListenerSilent(t.Listener<bool>("silent"));
                value->set_Value(false);
            },
            {"now 1", "now 0", "silent 0"}, 0},
        {"a removed listener hears nothing; a NaN float written again is no change",
            [](ValueTest& t) {
                mr::Ref<ObservableValue<float>> value = mr::New<ObservableValue<float>>();
                mr::Ref<System::Action<float>> listener = t.Listener<float>("f");
                value->AddListenerSilent(listener);
                value->set_Value(std::nanf(""));
                // NaN != NaN holds for floats, so a plain comparison would call the listener
                // again; the single "f nan" requires an equality that treats two NaNs as the same.
                value->set_Value(std::nanf(""));
                value->RemoveListener(listener);
                value->set_Value(1.0f);
                EXPECT_EQ(value->get_Value(), 1.0f);
            },
            {"f nan"}, 0},
        {"an empty listener logs one error and leaves the event as it was",
            [](ValueTest&) {
                mr::Ref<ObservableValue<int32_t>> value = mr::New<ObservableValue<int32_t>>();
                // Each of the two calls logs its own error, which makes the row's count 2.
                value->AddListener(nullptr);
                value->AddListenerSilent(nullptr);
                EXPECT_FALSE(value->changed);
            },
            {}, 2},
        {"the setter from GetSetter writes the value through the same change rule",
            [](ValueTest& t) {
                mr::Ref<ObservableValue<int32_t>> value = mr::New<ObservableValue<int32_t>>();
                value->AddListenerSilent(t.Listener<int32_t>("s"));
                mr::Ref<System::Action<int32_t>> setter;
                // The setter comes back through the reference argument. Of the two writes of 7
                // through it, the first alone is heard.
                value->GetSetter(setter);
                setter->Invoke(7);
                setter->Invoke(7);
            },
            {"s 7"}, 0},
        {"a float member accessor over a public field of the base class is valid",
            [](ValueTest&) {
                mr::Ref<MemberHost> host = mr::New<MemberHost>();
                host->baseLevel = 2.5f;
                mr::Ref<MemberAccessor<float>> accessor = mr::New<MemberAccessor<float>>(mr::Ref<mr::Object>(host), u"baseLevel"_ms);
                // ASSERT_TRUE returns from this lambda only: the rest of the row is skipped, but
                // the loop still checks its calls and errors and goes on.
                ASSERT_TRUE(accessor->IsValid());
                mr::Ref<Brelloq::ValueAccessor<float>> value = accessor->ToAccessor();
                EXPECT_EQ(value->get_Value(), 2.5f);
                value->set_Value(3.0f);
                EXPECT_EQ(host->baseLevel, 3.0f);
            },
            {}, 0},
        {"over a private field it is invalid, names the type and the member once, and hands out no accessor",
            [](ValueTest& t) {
                mr::Ref<MemberAccessor<float>> accessor = mr::New<MemberAccessor<float>>(mr::Ref<mr::Object>(mr::New<MemberHost>()), u"hidden"_ms);
                EXPECT_FALSE(accessor->IsValid());
                EXPECT_FALSE(accessor->ToAccessor());
                // Counted after construction, IsValid and ToAccessor, so asking an invalid
                // accessor again must not log again.
                EXPECT_EQ(t.Count("GameFixture.MemberHost"), 1);
                EXPECT_EQ(t.Count("hidden"), 1);
            },
            {}, 1},
        {"a property is found before a field of the same name",
            [](ValueTest&) {
                mr::Ref<MemberHost> host = mr::New<MemberHost>();
                host->level = 1.0f;
                host->shadow = 9.0f;
                mr::Ref<Brelloq::ValueAccessor<float>> value = mr::New<MemberAccessor<float>>(mr::Ref<mr::Object>(host), u"level"_ms)->ToAccessor();
                // The field holds 1 and shadow holds 9, so reading 9 shows that the property,
                // which is backed by shadow, was chosen. The write of 4 must likewise leave the
                // field at 1.
                EXPECT_EQ(value->get_Value(), 9.0f);
                value->set_Value(4.0f);
                EXPECT_EQ(host->shadow, 4.0f);
                EXPECT_EQ(host->level, 1.0f);
            },
            {}, 0},
    };
    for (const AccessorCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        calls.clear();
        // Cleared per row because the error count is exact and would otherwise include the errors
        // of earlier rows.
        harness.Log().Clear();
        row.act(*this);
        EXPECT_EQ(calls, row.calls);
        EXPECT_EQ(Errors(), row.errors);
    }
}

TEST_F(ValueTest, AMemberOfAnotherTypeFailsItsReadWithInvalidCast)
{
    mr::Ref<MemberHost> host = mr::New<MemberHost>();
    mr::Ref<MemberAccessor<int32_t>> accessor = mr::New<MemberAccessor<int32_t>>(mr::Ref<mr::Object>(host), u"shadow"_ms);
    // Validity means that the member was found; the mismatch between its type and int32_t comes
    // out at the read.
    ASSERT_TRUE(accessor->IsValid());
    EXPECT_THROW(accessor->ToAccessor()->get_Value(), mr::MirrakExceptionWrapper);
}

class XmlPrefsTest : public SaveTestSupport::SaveTest
{
protected:
    void TearDown() override
    {
        // The settings are static and outlast a test, so they are unloaded before the base
        // tear-down to keep them from the next test.
        Brelloq::GameSettings::Unload();
        SaveTest::TearDown();
    }
    static std::string Stored(const char* key) { return OndrelEngine::PlayerPrefs::GetString(SaveTestSupport::Text(key)).ToUtf8(); }
    // The stored text reads back as a record with the defaults.
    static void ExpectDefaultDocument(const char* key)
    {
        mr::Ref<GameFixture::SaveSlot> read;
        // Parsed instead of compared as text, so the XML layout may change. A failed ASSERT leaves
        // this helper, not the test that called it.
        ASSERT_TRUE(Brelloq::XmlUtil::TryFromXml<GameFixture::SaveSlot>(SaveTestSupport::Text(Stored(key)), read));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->level, 0);
    }
};

TEST_F(XmlPrefsTest, AMissingOrUnreadableKeyHoldsTheXmlOfANewRecordAfterwards)
{
    using Value = Brelloq::XmlPrefsValue<GameFixture::SaveSlot>;
    const struct
    {
        const char* name;
        const char* stored; // nullptr: no key
        // A part of errors, not an addition: with 1 here and 2 there, one error names the key and
        // the other does not.
        int errorsNamingKey;
        int errors;
    } cases[] = {
        {"no key", nullptr, 0, 0},
        {"an empty text", "", 0, 0},
        {"unreadable text (XmlUtil reports the text, the value the key)", "<SaveSlot><level>", 1, 2},
        {"a document of another record", "<?xml version=\"1.0\"?><Other/>", 1, 2},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // A row ends with the key present, so without this the "no key" case would depend on its
        // place in the table.
        OndrelEngine::PlayerPrefs::DeleteKey(u"slot"_ms);
        harness.Log().Clear();
        if (row.stored)
            OndrelEngine::PlayerPrefs::SetString(u"slot"_ms, SaveTestSupport::Text(row.stored));
        mr::Ref<Value> value = mr::New<Value>(u"slot"_ms);
        ASSERT_TRUE(value->get_Value());
        EXPECT_EQ(value->get_Value()->level, 0);
        EXPECT_TRUE(OndrelEngine::PlayerPrefs::HasKey(u"slot"_ms));
        ExpectDefaultDocument("slot");
        EXPECT_EQ(CountLog("replaced by the defaults: slot"), row.errorsNamingKey);
        EXPECT_EQ(CountLogOfType(LogType_Error), row.errors);
    }

    // A stored record is read as it is; Reset stores a new one.
    mr::Ref<GameFixture::SaveSlot> slot = mr::New<GameFixture::SaveSlot>();
    slot->player = u"Ada"_ms;
    slot->level = 3;
    // The writing handle is a temporary; the next one shares nothing with it but the key, so level
    // 3 must come from the stored text.
    mr::New<Value>(u"kept"_ms)->set_Value(slot);
    mr::Ref<Value> again = mr::New<Value>(u"kept"_ms);
    EXPECT_EQ(again->get_Value()->level, 3);
    EXPECT_EQ(again->get_Value()->player.ToUtf8(), "Ada");
    again->Reset();
    ExpectDefaultDocument("kept");
}

TEST_F(XmlPrefsTest, GameSettingsRoundTripThroughAPreferencesSaveAndANewRun)
{
    using Brelloq::GameSettings;
    EXPECT_EQ(GameSettings::get_SoundVolume()->get_Value(), 1.0f);
    EXPECT_TRUE(OndrelEngine::PlayerPrefs::HasKey(u"game.settings"_ms));
    // 0.25 and 0.5 are exact in binary, which lets the values be compared for equality after the
    // trip through text.
    GameSettings::get_SoundVolume()->set_Value(0.25f);
    GameSettings::get_MusicVolume()->set_Value(0.5f);
    GameSettings::get_Language()->set_Value(u"ar"_ms);

    Restart();
    // Drops the settings held in memory, so the reads below have to load them from the preferences
    // again.
    GameSettings::Unload();
    EXPECT_EQ(GameSettings::get_SoundVolume()->get_Value(), 0.25f);
    EXPECT_EQ(GameSettings::get_MusicVolume()->get_Value(), 0.5f);
    EXPECT_EQ(GameSettings::get_Language()->get_Value().ToUtf8(), "ar");
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}
} // namespace

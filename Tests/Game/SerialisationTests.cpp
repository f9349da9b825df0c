// The text readers and writers of the helpers: XML to an object (with the byte-order mark the
// writer puts first), base64 JSON both ways, the record tables' JSON forms, and the delayed
// one-argument call on the real-time clock.
#include <string>

#include "Game/Json/RecordJson.h"
#include "Game/Services/GameServicesRegistry.h"
#include "Game/Util/Base64Json.h"
#include "Game/Util/XmlUtil.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/Corlib/Convert.h"
#include "Platform/ManagedRuntime/Corlib/Text/Encoding.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Game/GameTestSupport.h"

namespace
{
using GameFixture::SaveSlot;

using GameTestSupport::Utf8;

mr::String Base64(const char* text)
{
    return System::Convert::ToBase64String(System::Text::Encoding::get_UTF8()->GetBytes(mr::String::FromUtf8(text)));
}

class SerialisationTest : public GameTestSupport::GameTest
{
};

TEST_F(SerialisationTest, TryFromXml)
{
    mr::Ref<SaveSlot> slot;
    ASSERT_TRUE(Brelloq::XmlUtil::TryFromXml(u"<?xml version=\"1.0\"?><SaveSlot><player>Ann</player><level>3</level></SaveSlot>"_ms, slot));
    ASSERT_TRUE(slot);
    EXPECT_EQ(Utf8(slot->player), "Ann");
    EXPECT_EQ(slot->level, 3);
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);

    // Malformed, truncated or foreign texts: one error each with the text, result null, false.
    for (const char* text : {"<SaveSlot><player>Ann</pla", "not xml at all", "<Other><level>1</level></Other>", ""})
    {
        SCOPED_TRACE(text);
        harness.Log().Clear();
        slot = mr::New<SaveSlot>();
        EXPECT_FALSE(Brelloq::XmlUtil::TryFromXml(mr::String::FromUtf8(text), slot));
        EXPECT_FALSE(slot);
        EXPECT_EQ(CountLogOfType(LogType_Error), 1);
        EXPECT_EQ(CountLog(std::string("XmlUtil: cannot read \"") + text + "\""), 1);
    }

    // The writer's encoding puts the UTF-8 byte-order mark before the text.
    mr::Array<uint8_t> bytes = Brelloq::XmlUtil::XmlBytes(u"<a/>"_ms);
    ASSERT_EQ(bytes.get_Length(), 7);
    EXPECT_EQ(bytes[0], 0xEF);
    EXPECT_EQ(bytes[1], 0xBB);
    EXPECT_EQ(bytes[2], 0xBF);
    EXPECT_EQ(bytes[3], '<');
}

TEST_F(SerialisationTest, Base64JsonBothWays)
{
    GameTestSupport::JsonSerializationTables tables;
    mr::Ref<SaveSlot> slot = mr::New<SaveSlot>();
    slot->player = u"Bø"_ms;
    slot->level = 7;
    const mr::String encoded = Brelloq::Base64Json::Encode(slot, false);
    EXPECT_EQ(Utf8(encoded), Utf8(Base64("{\"player\":\"Bø\",\"level\":7}")));
    mr::Ref<SaveSlot> decoded = Brelloq::Base64Json::FromText<SaveSlot>(encoded);
    EXPECT_EQ(Utf8(decoded->player), "Bø");
    EXPECT_EQ(decoded->level, 7);

    // Empty or missing text: a new default T, silently.
    for (mr::String empty : {u""_ms, mr::String()})
    {
        mr::Ref<SaveSlot> fresh = Brelloq::Base64Json::FromText<SaveSlot>(empty);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->level, 0);
    }
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);

    // Bad base64 and bad JSON: two errors (the failure naming T, then the text) and a default T.
    for (mr::String bad : {u"%%%not base64"_ms, Base64("{\"level\":")})
    {
        harness.Log().Clear();
        mr::Ref<SaveSlot> fallback = Brelloq::Base64Json::FromText<SaveSlot>(bad);
        ASSERT_TRUE(fallback);
        EXPECT_EQ(fallback->level, 0);
        std::vector<std::string> errors;
        for (const auto& entry : harness.Log().Entries())
        {
            if (entry.type == LogType_Error)
                errors.push_back(entry.message);
        }
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_NE(errors[0].find("Base64Json.FromText: cannot read a SaveSlot from the text: "), std::string::npos);
        EXPECT_EQ(errors[1], Utf8(bad));
    }

    // Encode never raises: an engine object logs one error and gives the empty text.
    harness.Log().Clear();
    EXPECT_EQ(Utf8(Brelloq::Base64Json::Encode(mr::New<OndrelEngine::GameObject>(u"engine object"_ms), true)), "");
    EXPECT_EQ(CountLog("Base64Json.Encode failed: "), 1);
}

TEST_F(SerialisationTest, RecordTables)
{
    using Records = System::Collections::Generic::Dictionary<mr::String, mr::Ref<GameFixture::ScoreRecord>>;
    mr::Ref<Records> records = mr::New<Records>();
    records->Add(u"b"_ms, mr::New<GameFixture::ScoreRecord>(2.5f));
    records->Add(u"a"_ms, mr::New<GameFixture::ScoreRecord>(1.0f));
    EXPECT_EQ(Utf8(Brelloq::RecordJson::FromDictionary<GameFixture::ScoreRecord>(records)->Print(false)), R"({"b":2.5,"a":1})");

    using RecordList = System::Collections::Generic::List<mr::Ref<GameFixture::ScoreRecord>>;
    mr::Ref<RecordList> list = mr::New<RecordList>();
    list->Add(mr::New<GameFixture::ScoreRecord>(3.0f));
    list->Add(mr::New<GameFixture::ScoreRecord>(-1.0f));
    EXPECT_EQ(Utf8(Brelloq::RecordJson::FromCollection<GameFixture::ScoreRecord>(list)->Print(false)), "[3,-1]");

    EXPECT_THROW(Brelloq::RecordJson::FromDictionary<GameFixture::ScoreRecord>(mr::Ref<Records>()), mr::MirrakExceptionWrapper);
}

TEST_F(SerialisationTest, DelayedInvokeWaitsForRealTimeAlsoAtTimeScaleZero)
{
    TimeManager& time = harness.UseTimeManager();
    time.SetTimeScale(0.0f);
    GameObject& holder = harness.NewGameObject("holder");
    auto behaviour = mr::Ref<OndrelEngine::MonoBehaviour>::FromObject(
        static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(harness.AddScript<GameFixture::Registry>(holder))));
    auto record = mr::New<System::Action<mr::String>>(mr::FromLambda([](mr::String tag) { ScriptFixture::Record(tag.ToUtf8().c_str()); }));

    const float dt = 0.125f; // each frame 0.125 s of real time
    harness.Step(dt);
    TakeFrames();
    // Started after frame 1 (real time 0.125 s): due at 0.625 s, frame 5.
    behaviour->StartCoroutine(Brelloq::GameServicesRegistry::DelayedInvoke<mr::String>(record, u"Invoked"_ms, 0.5f));
    // A delay of 0 calls in the first step, inside StartCoroutine; a missing action never calls.
    behaviour->StartCoroutine(Brelloq::GameServicesRegistry::DelayedInvoke<mr::String>(record, u"Immediate"_ms, 0.0f));
    behaviour->StartCoroutine(Brelloq::GameServicesRegistry::DelayedInvoke<mr::String>(nullptr, u"Never"_ms, 0.0f));
    for (int i = 0; i < 8; ++i)
        harness.Step(dt);
    EXPECT_EQ(TakeFrames(), (std::vector<std::string>{"1 Immediate", "5 Invoked"}));
    EXPECT_EQ(time.GetCurTime(), 0.0);

    // Disposing while it waits ends it without the call; Reset is not supported.
    mr::Ref<System::Collections::IEnumerator> routine = Brelloq::GameServicesRegistry::DelayedInvoke<mr::String>(record, u"Disposed"_ms, 10.0f);
    EXPECT_TRUE(routine->MoveNext());
    mr::Ref<System::IDisposable>::FromObject(routine.ObjectStart())->Dispose();
    EXPECT_FALSE(routine->MoveNext());
    EXPECT_THROW(routine->Reset(), mr::MirrakExceptionWrapper);
    EXPECT_TRUE(TakeFrames().empty());
}
} // namespace

// The small helpers: the frame-rate meter's colours, its pause and a zero-length frame, the
// device identifier (a 5-character platform id, a fresh home, a second Init), and the parent step
// relay with and without a parent step.
#include <cmath>
#include <string>

#include "Game/Behaviours/ParentStepRelay.h"
#include "Game/Behaviours/SceneMarkers.h"
#include "Game/UI/FpsMeter.h"
#include "Game/UI/LanguageListPanel.h"
#include "Tests/Game/Services/ServicesTestSupport.h"

namespace
{
using namespace Brelloq;
using ServicesTestSupport::ServicesTest;
using ScriptingTestHarness::FakeInternalCall;

class SmallHelperTest : public ServicesTest
{
protected:
    static inline std::string s_PlatformId;
    FakeInternalCall deviceId{"OndrelEngine.SystemInfo::get_deviceUniqueIdentifier", +[]() { return mr::String::FromUtf8(s_PlatformId.c_str()); }};

    template <class T>
    mr::Ref<T> Add(GameObject& object)
    {
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(harness.AddScript<T>(object)->GetInstance()));
    }
    mr::Ref<FpsMeter> Meter()
    {
        GameObject& object = harness.NewGameObject("Meter");
        GameTestSupport::Wrap<OndrelEngine::GameObject>(object)->AddComponent(mr::TypeOf<OndrelEngine::UI::TextGraphic>());
        mr::Ref<FpsMeter> meter = Add<FpsMeter>(object);
        harness.Step(0.02f);
        return meter;
    }
};

TEST_F(SmallHelperTest, TheMeterColoursItsRateAndSkipsFramesWithoutTime)
{
    const struct
    {
        float rate;
        OndrelEngine::Color colour;
    } rows[] = {{9.0f, OndrelEngine::Color::get_red()}, {29.0f, OndrelEngine::Color::get_yellow()}, {30.0f, OndrelEngine::Color::get_green()}};
    for (const auto& row : rows)
    {
        mr::Ref<FpsMeter> meter = Meter();
        ASSERT_TRUE(OndrelEngine::Object::op_Implicit(meter->label));
        // Just under 1/rate, so that the float rate is not a rounding below the boundary.
        const float frame = std::nextafter(1.0f / row.rate, 0.0f);
        for (int i = 0; i < 60; ++i)
            meter->Advance(frame, 1.0f);
        const OndrelEngine::Color shown = meter->label->get_color();
        EXPECT_TRUE(shown == row.colour) << row.rate;
        EXPECT_NE(meter->label->get_Text().ToUtf8().find("FPS"), std::string::npos);
        // A steady rate keeps the text it has (no new text each interval); a changed one replaces it.
        meter->label->set_Text(u"kept"_ms);
        for (int i = 0; i < 60; ++i)
            meter->Advance(frame, 1.0f);
        EXPECT_EQ(meter->label->get_Text().ToUtf8(), "kept") << row.rate;
        for (int i = 0; i < 60; ++i)
            meter->Advance(frame / 2.0f, 1.0f);
        EXPECT_NE(meter->label->get_Text().ToUtf8(), "kept") << row.rate;
    }
    // Paused (no frame time): nothing changes; a zero-length frame leaves the average a number.
    mr::Ref<FpsMeter> meter = Meter();
    meter->label->set_Text(u"before"_ms);
    for (int i = 0; i < 100; ++i)
        meter->Advance(0.0f, 0.0f);
    EXPECT_EQ(meter->label->get_Text().ToUtf8(), "before");
    EXPECT_EQ(meter->frames, 0);
    for (int i = 0; i < 30; ++i)
        meter->Advance(i == 3 ? 0.0f : 1.0f / 50.0f, 1.0f);
    EXPECT_TRUE(std::isfinite(meter->accumulated));
    EXPECT_NE(meter->label->get_Text().ToUtf8(), "before");
    EXPECT_TRUE(meter->label->get_color() == OndrelEngine::Color::get_green());
}

TEST_F(SmallHelperTest, AMeterWithoutTextSwitchesItselfOff)
{
    mr::Ref<FpsMeter> meter = Add<FpsMeter>(harness.NewGameObject("Bare"));
    harness.Step(0.02f);
    EXPECT_FALSE(meter->get_enabled());
    EXPECT_EQ(CountLog("FpsMeter: the object has no text to show the frame rate in"), 1);
}

TEST_F(SmallHelperTest, TheDeviceIdIsThePlatformsWhenLongerThanFiveCharacters)
{
    DeviceIdProvider::Init();
    const std::string stored = DeviceIdProvider::StoredId().ToUtf8();
    EXPECT_EQ(stored.size(), 32u) << "a fresh home makes one";
    DeviceIdProvider::Init();
    EXPECT_EQ(DeviceIdProvider::StoredId().ToUtf8(), stored);
    Restart();
    DeviceIdProvider::S().storedId = nullptr;
    DeviceIdProvider::Init();
    EXPECT_EQ(DeviceIdProvider::StoredId().ToUtf8(), stored) << "a second run keeps it";
    const struct
    {
        const char* platform;
        bool own;
    } rows[] = {{"", false}, {"ABCDE", false}, {"ABCDEF", true}};
    for (const auto& row : rows)
    {
        s_PlatformId = row.platform;
        EXPECT_EQ(DeviceIdProvider::GetDeviceId().ToUtf8(), row.own ? std::string(row.platform) : stored) << row.platform;
    }
}

TEST_F(SmallHelperTest, TheRelayRaisesOnItsParentsStepAndLogsWithoutOne)
{
    GameObject& lone = harness.NewGameObject("Lone");
    mr::Ref<ParentStepRelay> orphan = Add<ParentStepRelay>(lone);
    EXPECT_EQ(CountLog("ParentStepRelay: no step on the parent of Lone"), 1);
    int raised = 0;
    int* count = &raised;
    orphan->add_Triggered(mr::New<System::Action<>>(mr::FromLambda([count] { ++*count; })));
    EXPECT_FALSE(orphan->IsParentRunning());
    EXPECT_EQ(raised, 0);

    GameObject& parent = harness.NewGameObject("Step");
    mr::Ref<PassThroughStep> step = Add<PassThroughStep>(parent);
    GameObject& child = harness.NewGameObject("Relay");
    GameTestSupport::Wrap<OndrelEngine::GameObject>(child)->get_transform()->SetParent(
        GameTestSupport::Wrap<OndrelEngine::GameObject>(parent)->get_transform());
    mr::Ref<ParentStepRelay> relay = Add<ParentStepRelay>(child);
    relay->add_Triggered(mr::New<System::Action<>>(mr::FromLambda([count] { ++*count; })));
    step->set_State(true);
    Steps(5);
    EXPECT_GE(raised, 1);
    EXPECT_EQ(CountLog("ParentStepRelay"), 1);
}
TEST_F(SmallHelperTest, TheLanguageListLeavesLanguagesWithoutANameOut)
{
    auto texts = [](std::initializer_list<const char*> items) {
        mr::Array<mr::String> array = mr::Array<mr::String>::New(static_cast<int32_t>(items.size()));
        int32_t i = 0;
        for (const char* item : items)
            array[i++] = item ? mr::String::FromUtf8(item) : mr::String();
        return array;
    };
    mr::String built = LanguageListPanel::BuildText(u"Languages"_ms, texts({"English", "", "Deutsch", nullptr}), texts({"en", "fr", "de", "ar"}),
        texts({"EN", "FR", "DE", "AR"}), OndrelEngine::Color::get_red());
    EXPECT_EQ(built.ToUtf8(), "Languages\nEN: <color=#FF0000FF>English</color>\nDE: <color=#FF0000FF>Deutsch</color>\n");
    EXPECT_FALSE(LanguageListPanel::BuildText(u"Languages"_ms, texts({"English"}), texts({"en", "de"}), texts({"EN", "DE"}), OndrelEngine::Color::get_red()));
    EXPECT_EQ(CountLog("LanguageListPanel: the language names and codes do not match"), 1);
}

TEST_F(SmallHelperTest, WithoutAConfigurationTheDeviceIdIsWorkedOut)
{
    s_PlatformId = "PLATFORM-ID";
    EXPECT_EQ(mr::New<DeviceIdCache>()->GetId().ToUtf8(), "PLATFORM-ID");
    mr::Ref<AnalyticsConfig> anonymous = Keep(OndrelEngine::ScriptableObject::CreateInstance<AnalyticsConfig>());
    anonymous->anonymous = true;
    AppServiceRoot::set_Instance(anonymous);
    EXPECT_EQ(mr::New<DeviceIdCache>()->GetId().ToUtf8(), "") << "under the anonymous switch none is made";
    mr::Ref<DeviceIdCache> cache = mr::New<DeviceIdCache>();
    anonymous->anonymous = false;
    EXPECT_EQ(cache->GetId().ToUtf8(), "PLATFORM-ID");
    s_PlatformId = "OTHER-ID";
    EXPECT_EQ(cache->GetId().ToUtf8(), "PLATFORM-ID") << "worked out once";
}
} // namespace

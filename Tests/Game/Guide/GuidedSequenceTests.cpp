// The guided sequence in the harness on the time manager, with scripted taps (a single tap that
// ends in the chosen frame) and mouse releases: equal step numbers, one step, the indicator codes,
// the progress flags, the delayed reveal and its stop, quick clicks, a missing companion and codes
// missing from the step list; the selection-list helpers and the current-entry marker.
#include <algorithm>
#include <string>
#include <vector>

#include "Game/Guide/CurrentItemMarker.h"
#include "Game/Guide/GuidedSequence.h"
#include "Game/Guide/SelectableEntry.h"
#include "Game/Localization/LocalizedTextTable.h"
#include "Game/Localization/TextTableLoader.h"
#include "Game/Services/CloudSyncController.h"
#include "Managed/OndrelEngine/CoreModule/Input.h"
#include "Tests/Game/App/FlowTestSupport.h"

namespace
{
using Brelloq::GuidedSequence;
using Brelloq::SceneEntry;
using GameFixture::StepProbe;
using GameTestSupport::Utf8;

class GuidedSequenceTest : public FlowTestSupport::FlowTest
{
protected:
    static inline bool s_TapEnds = false;
    static inline bool s_MouseUp0 = false;
    FlowTestSupport::FakeInternalCall touchCount{"OndrelEngine.Input::get_touchCount()", +[]() { return s_TapEnds ? 1 : 0; }};
    FlowTestSupport::FakeInternalCall getTouch{"OndrelEngine.Input::INTERNAL_CALL_GetTouch", +[](int32_t, OndrelEngine::Touch& value) {
        value = OndrelEngine::Touch{};
        value.m_TapCount = 1;
        value.m_Phase = OndrelEngine::TouchPhase::Ended;
    }};
    FlowTestSupport::FakeInternalCall keyDown{"OndrelEngine.Input::GetKeyDownInt(System.Int32)", +[](int32_t) { return false; }};
    FlowTestSupport::FakeInternalCall mouseUp{"OndrelEngine.Input::GetMouseButtonUp(System.Int32)", +[](int32_t button) { return button == 0 && s_MouseUp0; }};

    mr::Ref<GuidedSequence> guide;
    mr::Ref<OndrelEngine::UI::TextGraphic> label;
    mr::Ref<StepProbe> companion, closing, reveal;
    mr::Ref<OndrelEngine::GameObject> indicators[4]; // idle, code 3, code 2, code 5

    void SetUp() override
    {
        FlowTest::SetUp();
        s_TapEnds = false;
        s_MouseUp0 = false;
        harness.UseTimeManager();
        LoadConfig();
        Brelloq::TextTableLoader::StaticsStorage().cache = mr::New<Brelloq::TextTableLoader::TextCache>();
        mr::Ref<Brelloq::LocalizedTextTable> table;
        ASSERT_TRUE(Brelloq::LocalizedTextTable::TryCreate(u"Guide"_ms,
            u"TEXTS;en\n1;English\nguide.step.1;First\nguide.step.2;Second\nguide.step.-1;Unnamed\nguide.step.7;Seven"_ms, u';', table));
        table->SetLanguage(u"en"_ms);
        GameTestSupport::UseLanguage("en");
        Brelloq::LocalizationManager::set_Table(table);
        GuidedSequence::S().tapDetector->Reset();
        // The progress flags go to the controller's backend; one exists, as at start-up.
        Add<Brelloq::CloudSyncController>(harness.NewGameObject("Cloud"));
        // The progress flags on the device alone: the guide's flags are no platform achievements.
        Brelloq::CloudSyncController::LockedSingletonInstance()->backend = mr::New<Brelloq::CloudBackend>();
    }
    void TearDown() override
    {
        Brelloq::LocalizationManager::set_Table(nullptr);
        Brelloq::LocalizationManager::ResetStatics();
        Brelloq::TextTableLoader::StaticsStorage().cache = mr::New<Brelloq::TextTableLoader::TextCache>();
        GuidedSequence::S().tapDetector->Reset();
        FlowTest::TearDown();
    }

    // The current entry with these steps (names and codes may differ in length).
    void Entry(std::vector<const char*> names, std::vector<int32_t> codes)
    {
        mr::Ref<SceneEntry> entry = mr::New<SceneEntry>();
        entry->id = u"01.1.Garden"_ms;
        entry->steps->names->Clear();
        entry->steps->codes->Clear();
        for (const char* name : names)
            entry->steps->names->Add(mr::String::FromUtf8(name));
        for (int32_t code : codes)
            entry->steps->codes->Add(code);
        SceneEntry::set_Current(entry);
    }
    // The sequence, its label, its four indicators, a companion, a reveal target and the closing
    // step on its own object.
    void MakeGuide(bool withCompanion = true)
    {
        GameObject& object = harness.NewGameObject("Guide", false);
        guide = Add<GuidedSequence>(object);
        closing = Add<StepProbe>(object);
        closing->bodyFrames = 3;
        ::GameObject& labelObject = harness.NewGameObject("Label", false);
        label = mr::Ref<OndrelEngine::UI::TextGraphic>::FromObject(
            static_cast<mr::Object*>(harness.AddScript<OndrelEngine::UI::TextGraphic>(labelObject, false)->GetInstance()));
        guide->label = label;
        const char* names[4] = {"Idle", "Code3", "Code2", "Code5"};
        for (int i = 0; i < 4; ++i)
        {
            indicators[i] = GameTestSupport::Wrap<OndrelEngine::GameObject>(harness.NewGameObject(names[i], false));
        }
        guide->indicatorIdle = indicators[0];
        guide->indicatorCode3 = indicators[1];
        guide->indicatorCode2 = indicators[2];
        guide->indicatorCode5 = indicators[3];
        if (withCompanion)
        {
            companion = Add<StepProbe>(harness.NewGameObject("Companion"));
            companion->bodyFrames = 2;
            guide->companion = companion;
        }
        reveal = Add<StepProbe>(harness.NewGameObject("Reveal"));
        guide->revealTargets->Add(reveal);
        object.Activate();
    }
    std::string Lit()
    {
        std::string lit;
        for (auto& indicator : indicators)
            lit += indicator->get_activeSelf() ? '1' : '0';
        return lit;
    }
    void Frames(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 0.05f)
            harness.Step(0.05f);
    }
    void Tap()
    {
        s_TapEnds = true;
        harness.Step(0.05f);
        s_TapEnds = false;
    }
    // Whether the progress flag is kept as reached (the cloud-sync backend's achievement flags).
    static bool Reached(const char* flag) { return Brelloq::CloudBackend::S().unlockFlags->GetFlag(mr::String::FromUtf8(flag), false); }
    int Count(const std::vector<std::string>& frames, const std::string& tag)
    {
        return static_cast<int>(std::count_if(frames.begin(), frames.end(), [&](const std::string& f) { return f.find(tag) != std::string::npos; }));
    }
};

TEST_F(GuidedSequenceTest, EqualNumbersKeepTextAndIndicatorsThenTheClosingStepRuns)
{
    Entry({"1.intro", "1.again"}, {0, 3});
    MakeGuide();
    EXPECT_EQ(Lit(), "1111"); // the set-up lights all four
    guide->Activate();
    Frames(0.3f);
    EXPECT_EQ(Utf8(label->get_Text()), "First\n");
    EXPECT_EQ(Lit(), "1000");
    Frames(1.0f);
    Tap();
    Frames(1.0f);
    // The second step has the same number: text and indicators stay.
    EXPECT_EQ(Utf8(label->get_Text()), "First\n");
    EXPECT_EQ(Lit(), "1000");
    std::vector<std::string> frames = TakeFrames();
    EXPECT_EQ(Count(frames, "Companion.CanActivate(off)"), 1); // switched on
    EXPECT_EQ(Count(frames, "Companion.CanActivate(on)"), 1);  // and off again
    EXPECT_EQ(Count(frames, "Guide.Body"), 0);
    Tap();
    Frames(0.5f);
    frames = TakeFrames();
    EXPECT_EQ(Count(frames, "Guide.Body 0"), 1); // the closing step on the sequence's object
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
    EXPECT_FALSE(guide->get_IsRunning());
}

TEST_F(GuidedSequenceTest, OneStepEndsAtTheFirstTap)
{
    Entry({"2.only"}, {5});
    MakeGuide();
    guide->Activate();
    Frames(1.5f);
    EXPECT_EQ(Utf8(label->get_Text()), "Second\n");
    EXPECT_EQ(Lit(), "0001");
    EXPECT_TRUE(guide->get_IsRunning());
    TakeFrames();
    Tap();
    Frames(0.5f);
    const std::vector<std::string> frames = TakeFrames();
    EXPECT_EQ(Count(frames, "Guide.Body 0"), 1);
    EXPECT_EQ(Count(frames, "Companion."), 0);
    EXPECT_FALSE(guide->get_IsRunning());
    // The tap that went on is a progress flag.
    EXPECT_TRUE(Reached("guide.continued"));
}

TEST_F(GuidedSequenceTest, IndicatorCodesAndProgressFlags)
{
    Entry({"1.a"}, {0});
    MakeGuide();
    const struct
    {
        const char* name;
        int32_t code;
        const char* lit;
    } cases[] = {{"0", 0, "1000"}, {"3", 3, "0100"}, {"2", 2, "0010"}, {"5", 5, "0001"}, {"4", 4, "0000"}, {"-7", -7, "0000"}};
    auto list = mr::New<Brelloq::StepList>();
    list->names->set_Item(0, u"1.a"_ms);
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        label->set_Text(u""_ms); // so that the text changes
        list->codes->set_Item(0, row.code);
        guide->ShowEntry(list, 0);
        EXPECT_EQ(Lit(), row.lit);
    }
    // A name without a code: all off. A name without a number: the text of -1, logged.
    list->names->Add(u"2.b"_ms);
    guide->ShowEntry(list, 1);
    EXPECT_EQ(Lit(), "0000");
    EXPECT_EQ(Utf8(label->get_Text()), "Second\n");
    harness.Log().Clear();
    list->names->Add(u"nonumber"_ms);
    guide->ShowEntry(list, 2);
    EXPECT_EQ(Utf8(label->get_Text()), "Unnamed\n");
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
    guide->ShowEntry(list, 9); // not a step: nothing
    EXPECT_EQ(Utf8(label->get_Text()), "Unnamed\n");

    EXPECT_FALSE(Reached("guide.seen.7"));
    for (int32_t number : {7, 8, 32, 9})
        guide->ShowText(number);
    EXPECT_TRUE(Reached("guide.seen.7"));
    EXPECT_TRUE(Reached("guide.seen.8"));
    EXPECT_TRUE(Reached("guide.seen.32"));
    EXPECT_FALSE(Reached("guide.seen.9"));
    EXPECT_EQ(Utf8(label->get_Text()), ""); // 9 has no text
}

TEST_F(GuidedSequenceTest, TheRevealFollowsAfterItsDelayAndStopsBeforeTheNextStep)
{
    Entry({"1.a", "2.b", "1.c"}, {0, 2, 3});
    MakeGuide();
    guide->Activate();
    Frames(1.6f); // shown, one second, then the reveal waits its own second
    EXPECT_EQ(Count(TakeFrames(), "Reveal.CanActivate"), 0);
    Frames(1.0f);
    std::vector<std::string> frames = TakeFrames();
    EXPECT_EQ(Count(frames, "Reveal.CanActivate(off)"), 1);
    // The next step stops the reveal; a tap soon after the next show keeps the reveal away.
    Tap();
    Frames(0.6f);
    EXPECT_EQ(Utf8(label->get_Text()), "Second\n");
    EXPECT_EQ(Lit(), "0010");
    Tap();
    Frames(0.6f);
    EXPECT_EQ(Utf8(label->get_Text()), "First\n");
    Tap();
    Frames(2.0f);
    frames = TakeFrames();
    EXPECT_EQ(Count(frames, "Reveal.CanActivate"), 0);
    EXPECT_EQ(Count(frames, "Guide.Body 0"), 1);
}

TEST_F(GuidedSequenceTest, WithoutACompanionOrAnEntry)
{
    // No current entry: refused with one error.
    MakeGuide(false);
    harness.Log().Clear();
    guide->Activate();
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
    EXPECT_FALSE(guide->get_IsRunning());

    // No companion: its calls are skipped with one error, the steps still go on.
    Entry({"1.a", "2.b", "1.c"}, {0, 2, 3});
    harness.Log().Clear();
    guide->Activate();
    Frames(1.5f);
    Tap();
    Frames(0.6f);
    Tap();
    Frames(0.6f);
    EXPECT_EQ(Utf8(label->get_Text()), "First\n");
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
    Tap();
    Frames(0.5f);
    EXPECT_FALSE(guide->get_IsRunning());

    // An entry with no steps: one error naming it.
    Entry({}, {});
    harness.Log().Clear();
    guide->Activate();
    Frames(0.3f);
    EXPECT_EQ(CountLog("01.1.Garden"), 1);
}

TEST_F(GuidedSequenceTest, FiveQuickClicksRecordTheirFlag)
{
    const auto click = [&](float gap) {
        for (float t = 0.05f; t < gap; t += 0.05f)
            harness.Step(0.05f);
        s_MouseUp0 = true;
        harness.Step(0.05f);
        const bool done = GuidedSequence::QuickClicksDetected();
        s_MouseUp0 = false;
        return done;
    };
    EXPECT_FALSE(click(0.1f));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(click(0.15f));
    EXPECT_FALSE(Reached("guide.quickclicks"));
    EXPECT_TRUE(click(0.15f));
    EXPECT_TRUE(Reached("guide.quickclicks"));
    // A pause longer than 0.2 s inside the last five breaks the series.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(click(i == 2 ? 0.5f : 0.1f));
    EXPECT_FALSE(click(0.1f));
}

TEST_F(GuidedSequenceTest, SelectionNamesAndTheCurrentEntryMarker)
{
    auto entries = mr::New<Brelloq::SelectableEntry::EntryList>();
    for (const char* name : {"Map", "Map"})
    {
        auto entry = mr::New<Brelloq::SelectableEntry>();
        entry->name = mr::String::FromUtf8(name);
        entry->subNames = mr::New<Brelloq::SelectableEntry::TextList>();
        entry->subNames->Add(u"North"_ms);
        entries->Add(entry);
    }
    mr::Array<mr::String> names = Brelloq::SelectableEntry::BuildNames(entries);
    ASSERT_EQ(names.get_Length(), 3);
    EXPECT_EQ(Utf8(names.Data()[0]), "-");
    EXPECT_NE(Utf8(names.Data()[1]), Utf8(names.Data()[2])); // equal names stay distinct
    EXPECT_EQ(Utf8(names.Data()[1]).rfind("Map", 0), 0u);
    EXPECT_EQ(Brelloq::SelectableEntry::BuildNames(nullptr).get_Length(), 1);
    EXPECT_EQ(Brelloq::SelectableEntry::BuildSubNames(1, entries).get_Length(), 2);
    EXPECT_EQ(Brelloq::SelectableEntry::BuildSubNames(5, entries).get_Length(), 1);

    mr::Ref<Brelloq::CurrentItemMarker> marker = Add<Brelloq::CurrentItemMarker>(harness.NewGameObject("Marker"));
    marker->id = u"01.1.Garden"_ms;
    EXPECT_FALSE(marker->IsCurrent());
    Entry({"1.a"}, {0});
    EXPECT_TRUE(marker->IsCurrent());
    marker->id = u"02.1.Lake"_ms;
    EXPECT_FALSE(marker->IsCurrent());
}
} // namespace

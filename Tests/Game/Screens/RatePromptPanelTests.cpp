// The store review prompt on the fake clock: the six conditions of the scene-ready event each
// stopping it alone, one prompt per launch and none offline, the platform's own rating dialog
// taking the prompt's place, the rate action (its saved counter, the review request through the
// recorded stand-ins, the thanks message by platform) and the question's colours.
#include <algorithm>
#include <functional>

#include "Game/Scenes/LevelGroup.h"
#include "Game/Services/PlatformServices.h"
#include "Platform/StoreKit/SKStoreReviewController.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "Platform/UIKit/UIApplication.h"
#include "Tests/Game/Screens/ScreenTestSupport.h"

namespace
{
using Brelloq::ProgressCounters;
using Brelloq::RatePromptPanel;
using Brelloq::UiScreenManager;

class RatePromptTest : public ScreenTestSupport::PanelTest
{
protected:
    static inline bool s_Online = true;
    static inline int s_Checks = 0;
    static inline int32_t s_Platform = 8;
    FlowTestSupport::FakeInternalCall platform{"OndrelEngine.Application::get_platform()", +[]() { return s_Platform; }};

    void SetUp() override
    {
        PanelTest::SetUp();
        s_Online = true;
        s_Checks = 0;
        s_Platform = 8;
        UseSystemVersion("10.2"); // no rating dialog of the system's own
        SKStoreReviewController::Reset();
        UIApplication::ResetOpenedURLs();
        ProgressCounters::S().reviewAgreements->set_Value(0);
        // Counts the check and answers before returning, ignoring the address and the time limit
        // passed in. s_Checks is therefore already final when SceneReady returns, without any
        // Wait.
        Brelloq::Task::StaticsStorage().onlineCheck = mr::New<Brelloq::Task::OnlineCheck>(
            mr::FromLambda([](mr::String, float, mr::Ref<System::Action<bool>> done) { ++s_Checks, done->Invoke(s_Online); }));
        catalog = OndrelEngine::ScriptableObject::CreateInstance<Brelloq::LevelCatalog>();
        Brelloq::AssetSingleton<Brelloq::LevelCatalog>::StaticsStorage().instance = catalog;
        // The first group gets two entries and the second one. Entry(0, 1) thus exists as a level
        // that is in the first group but is not the first entry of the catalogue.
        for (int count : {2, 1})
        {
            mr::Ref<Brelloq::LevelGroup> group = mr::New<Brelloq::LevelGroup>();
            for (int i = 0; i < count; ++i)
                group->levels->Add(mr::New<Brelloq::SceneEntry>());
            catalog->groups->Add(group);
        }
        Brelloq::SceneEntry::S().current = Entry(0, 0);
        Brelloq::ProgressRecord::get_Current()->reviewDelaySeconds = 1;
        flow = Add<Brelloq::AppFlowManager>(harness.NewGameObject("Flow"));
        // Disabling the component does not get in the way of SceneReady, which invokes the event
        // on it directly.
        flow->set_enabled(false); // its start-up and scene set-up are not part of these tests
        panel = Panel<RatePromptPanel>("RatePrompt");
        panel->messageText = Add<OndrelEngine::UI::TextGraphic>(Child("Question", *Native(panel->get_gameObject())));
        // Must come before any SceneReady: until Start has run, nothing of the panel listens and
        // the event would pass without effect.
        harness.Step(kFrame); // the panel's Start subscribes to the scene-ready event
        Wait(1.0f);           // the play time the record asks for
        TakeCalls();
    }
    // The statics that may refer to the catalogue are emptied before it is destroyed, so the next
    // test cannot pick up a dead object through them. The base class goes last, as it came first
    // in SetUp.
    void TearDown() override
    {
        ProgressCounters::S().reviewAgreements->set_Value(0);
        Brelloq::PlatformServices::StaticsStorage().instance = nullptr;
        SKStoreReviewController::Reset();
        UIApplication::ResetOpenedURLs();
        ResetDeviceProfile();
        Brelloq::AssetSingleton<Brelloq::LevelCatalog>::StaticsStorage().instance = nullptr;
        Brelloq::LevelGroup::StaticsStorage().initialisedCatalog = nullptr;
        OndrelEngine::Object::DestroyImmediate(catalog);
        PanelTest::TearDown();
    }
    static GameObject* Native(mr::Ref<OndrelEngine::GameObject> object) { return static_cast<GameObject*>(GameTestSupport::NativeOf(object)); }
    // Starts from the defaults each time, so a second call replaces the first and no other profile
    // setting carries over.
    static void UseSystemVersion(const char* version)
    {
        DeviceProfile profile = DeviceProfile::Defaults();
        profile.systemVersion = version;
        SetDeviceProfile(profile);
    }
    void SceneReady() { flow->sceneReady.Invoke(); }
    bool PromptOnTop() { return UiScreenManager::IsTop(panel->Panel); }

public:
    using PanelTest::config;
    // Public, like config above, because the condition table's lambdas use a RatePromptTest
    // reference. A TEST_F body belongs to a derived class, and C++ lets that class reach protected
    // members only through its own type, not through the base.
    mr::Ref<Brelloq::SceneEntry> Entry(int group, int index) { return catalog->groups->get_Item(group)->levels->get_Item(index); }
    mr::Ref<Brelloq::LevelCatalog> catalog;
    mr::Ref<Brelloq::AppFlowManager> flow;
    mr::Ref<RatePromptPanel> panel;
};

// The first row is the control that shows the prompt does come; each later row breaks one
// condition. What a row changes must be undone at the end of the loop, or it would also stop the
// rows after it and hide their own result.
TEST_F(RatePromptTest, EachConditionAloneStopsThePrompt)
{
    const struct
    {
        const char* name;
        std::function<void(RatePromptTest&)> change;
    } rows[] = {
        {"all hold", [](RatePromptTest&) {}},
        {"not the first catalogue entry", [](RatePromptTest& t) { Brelloq::SceneEntry::S().current = t.Entry(0, 1); }},
        {"restricted mode", [](RatePromptTest& t) { t.config->restrictedMode = true; }},
        {"review unavailable",
            [](RatePromptTest&) { Brelloq::PlatformServices::StaticsStorage().instance = mr::New<GameFixture::NoReviewServices>(); }},
        {"too little play time", [](RatePromptTest&) { Brelloq::ProgressRecord::get_Current()->reviewDelaySeconds = 100; }},
        {"shown this launch", [](RatePromptTest&) { RatePromptPanel::S().shownThisLaunch = true; }},
        {"agreed once", [](RatePromptTest&) { ProgressCounters::S().reviewAgreements->set_Value(1); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        row.change(*this);
        s_Checks = 0;
        SceneReady();
        // The control row is recognised by its name, so this text and the one in the table must
        // stay equal.
        const bool scheduled = std::string(row.name) == "all hold";
        // A failed condition stops the event before the online check, not merely before the
        // prompt.
        EXPECT_EQ(s_Checks, scheduled ? 1 : 0);
        Wait(0.4f);
        EXPECT_FALSE(PromptOnTop()); // half a second after the check
        // Together 0.6 seconds: the two looks lie on either side of the half second.
        Wait(0.2f);
        EXPECT_EQ(PromptOnTop(), scheduled);
        // Back to a launch where every condition holds.
        if (PromptOnTop())
            RatePromptPanel::Close();
        // The control row sets this flag itself, so without the reset every later row would be
        // stopped by it.
        RatePromptPanel::S().shownThisLaunch = false;
        Brelloq::SceneEntry::S().current = Entry(0, 0);
        config->restrictedMode = false;
        Brelloq::PlatformServices::StaticsStorage().instance = nullptr;
        Brelloq::ProgressRecord::get_Current()->reviewDelaySeconds = 1;
        ProgressCounters::S().reviewAgreements->set_Value(0);
    }
    EXPECT_EQ(ProgressCounters::S().reviewAgreements->get_Value(), 0); // dismissing does not count
}

TEST_F(RatePromptTest, OnePromptPerLaunchAndNoneOffline)
{
    SceneReady();
    // No time passes between the two events, so the flag must be set when the first is handled,
    // not when the prompt opens.
    SceneReady();
    EXPECT_EQ(s_Checks, 1);
    RatePromptPanel::S().shownThisLaunch = false;
    s_Online = false;
    SceneReady();
    Wait(1.0f);
    EXPECT_EQ(s_Checks, 2);
    // An offline answer uses up the launch too: the flag is set, and the event below leaves the
    // count at 2.
    EXPECT_TRUE(RatePromptPanel::S().shownThisLaunch);
    SceneReady();
    EXPECT_EQ(s_Checks, 2);
}

TEST_F(RatePromptTest, ThePlatformsOwnDialogTakesThePromptsPlace)
{
    UseSystemVersion("11.4");
    SceneReady();
    Wait(0.6f);
    EXPECT_EQ(SKStoreReviewController::RequestCount(), 1);
    EXPECT_FALSE(PromptOnTop());
    // The request went out without RateNow, so no agreement is counted.
    EXPECT_EQ(ProgressCounters::S().reviewAgreements->get_Value(), 0);
}

TEST_F(RatePromptTest, RateNowCountsTheAgreementRequestsTheReviewAndCloses)
{
    // Value 8 must leave no line from the message dialog and 13 exactly one; the log and the
    // opened addresses are cleared each round so that counts do not add up. The second round also
    // shows that Open ignores shownThisLaunch, which the first left true.
    for (int32_t platformValue : {8, 13})
    {
        SCOPED_TRACE(platformValue);
        s_Platform = platformValue;
        UIApplication::ResetOpenedURLs();
        harness.Log().Clear();
        ProgressCounters::S().reviewAgreements->set_Value(0);
        RatePromptPanel::Open();
        ASSERT_TRUE(PromptOnTop());
        panel->RateNow();
        EXPECT_FALSE(PromptOnTop());
        EXPECT_EQ(ProgressCounters::S().reviewAgreements->get_Value(), 1);
        EXPECT_TRUE(RatePromptPanel::S().shownThisLaunch);
        // No rating dialog on 10.2: the store page, through the waiting screen's order.
        EXPECT_EQ(UIApplication::OpenedURLs(), std::vector<std::string>{"itms-apps://apps.apple.com/app/id1000000000"});
        const std::vector<std::string> calls = TakeCalls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "WaitingScreen.RunBehind"), calls.end());
        // The thanks message goes to the dialog, which this scene does not hold: one debug line.
        EXPECT_EQ(CountLog("MessageDialog: no dialog in the scene; the message is not shown"), platformValue == 8 ? 0 : 1);
    }
    // Saved at once: a new launch reads 1 and offers nothing.
    Restart();
    // Cleared so that the saved counter, not this flag, is what stops the event.
    RatePromptPanel::S().shownThisLaunch = false;
    EXPECT_EQ(ProgressCounters::S().reviewAgreements->get_Value(), 1);
    SceneReady();
    EXPECT_EQ(s_Checks, 0);
}

TEST_F(RatePromptTest, InRestrictedModeARequestOnlyLogs)
{
    config->restrictedMode = true;
    // Called directly, without the prompt. On 10.2 the request would otherwise open the store
    // page, so both that route and the system dialog are checked to be unused.
    panel->RequestReview();
    EXPECT_EQ(CountLog("RatePromptPanel: no review is asked for in restricted mode"), 1);
    EXPECT_TRUE(UIApplication::OpenedURLs().empty());
    EXPECT_EQ(SKStoreReviewController::RequestCount(), 0);
}

TEST_F(RatePromptTest, TheQuestionCarriesTheNameAndTheFirstBracketInTheHighlight)
{
    config->displayName = u"Lumen"_ms;
    // Becomes FF0000FF in the tags: red, green, blue and alpha as two hex digits each.
    panel->highlightColour = OndrelEngine::Color(1.0f, 0.0f, 0.0f, 1.0f);
    // In the first row [0] becomes the coloured name, then [Rate it], the first bracket left,
    // loses its brackets and is coloured, while [please] stays as written.
    const struct
    {
        const char* text;
        const char* shown;
    } rows[] = {
        {"Do you enjoy [0]? [Rate it] in the store, [please].",
            "Do you enjoy <color=#FF0000FF>Lumen</color>? <color=#FF0000FF>Rate it</color> in the store, [please]."},
        // No placeholder: the first bracketed segment is still coloured; a repeated one is filled twice.
        {"Enjoying it? [Rate it] now.", "Enjoying it? <color=#FF0000FF>Rate it</color> now."},
        {"[0] loves [0]", "<color=#FF0000FF>Lumen</color> loves <color=#FF0000FF>Lumen</color>"},
        {"No brackets at all", "No brackets at all"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        // Set before Open, since the question is read from the panel right after opening.
        GameTestSupport::UseText(u"rate.question"_ms, mr::String::FromUtf8(row.text));
        RatePromptPanel::Open();
        EXPECT_EQ(ScreenTestSupport::Text(panel->messageText), row.shown);
        RatePromptPanel::Close();
    }
}
} // namespace

// The screen controller base over the real screen stack: a new controller's empty lists, the
// awake (screen found or logged, both item groups off, empty slots warned), shown and active
// switches with their event, the class operations Open, Close and IsCurrent, and a scene load.
#include <string>
#include <vector>

#include "Tests/Game/App/FlowTestSupport.h"
#include "Tests/Support/Managed/GameFixture/ScreenFixture.h"

namespace
{
using Brelloq::UiScreenManager;
using FlowTestSupport::TakeCalls;
using GameFixture::GuideScreen;
using GameFixture::StepProbe;
using UtilTestSupport::Thrown;

class ScreenPanelTest : public FlowTestSupport::FlowTest
{
protected:
    void TearDown() override
    {
        Brelloq::Singleton<GuideScreen>::StaticsStorage().instance = nullptr;
        FlowTest::TearDown();
    }
    mr::Ref<StepProbe> Probe(const char* name, bool state)
    {
        mr::Ref<StepProbe> probe = Add<StepProbe>(harness.NewGameObject(name));
        probe->state = state;
        return probe;
    }
    static mr::Array<mr::Ref<Brelloq::GameBehaviourBase>> Items(std::initializer_list<mr::Ref<StepProbe>> probes)
    {
        auto items = mr::Array<mr::Ref<Brelloq::GameBehaviourBase>>::New(static_cast<int64_t>(probes.size()));
        int32_t i = 0;
        for (mr::Ref<StepProbe> probe : probes)
            items.Data()[i++] = probe;
        return items;
    }
    // A screen with its controller, woken with the given items.
    mr::Ref<GuideScreen> Controller(const char* name, bool withScreen, mr::Array<mr::Ref<Brelloq::GameBehaviourBase>> primary,
        mr::Array<mr::Ref<Brelloq::GameBehaviourBase>> secondary, mr::Array<mr::Ref<Brelloq::GameBehaviourBase>> reset)
    {
        GameObject& gameObject = harness.NewGameObject(name, false);
        if (withScreen)
            screen = Add<UiScreenManager>(gameObject);
        mr::Ref<GuideScreen> controller = Add<GuideScreen>(gameObject);
        EXPECT_EQ(controller->PrimaryItems.get_Length(), 0);
        EXPECT_EQ(controller->SecondaryItems.get_Length(), 0);
        EXPECT_EQ(controller->ResetItems.get_Length(), 0);
        controller->PrimaryItems = primary;
        controller->SecondaryItems = secondary;
        controller->ResetItems = reset;
        gameObject.Activate();
        if (withScreen)
        {
            screen->Initialize();
            GroupFor(screen);
        }
        return controller;
    }
    mr::Ref<UiScreenManager> screen;
};

TEST_F(ScreenPanelTest, AwakeSwitchesBothGroupsOffAndTheSwitchesFollow)
{
    mr::Ref<StepProbe> p1 = Probe("p1", true), p2 = Probe("p2", true), s1 = Probe("s1", true), r1 = Probe("r1", false);
    mr::Ref<GuideScreen> controller = Controller("Guide", true, Items({p1, p2}), Items({s1}), Items({r1}));
    EXPECT_EQ(controller->Panel.ObjectStart(), screen.ObjectStart());
    EXPECT_FALSE(p1->state);
    EXPECT_FALSE(p2->state);
    EXPECT_FALSE(s1->state);
    EXPECT_FALSE(r1->state);
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
    EXPECT_EQ(GuideScreen::Instance().ObjectStart(), controller.ObjectStart());

    // SetShown: the primary items, then the event (with and without handlers).
    controller->SetShown(true);
    EXPECT_TRUE(p1->state);
    EXPECT_FALSE(s1->state);
    static std::vector<bool> s_Shown;
    s_Shown.clear();
    controller->add_ShownChanged(mr::New<System::Action<bool>>(mr::FromLambda([](bool shown) { s_Shown.push_back(shown); })));
    controller->SetShown(false);
    EXPECT_FALSE(p1->state);
    EXPECT_EQ(s_Shown, std::vector<bool>{false});

    // SetActive(true) starts no reset item and switches the secondary ones on; false starts them.
    TakeFrames();
    controller->SetActive(true);
    EXPECT_TRUE(s1->state);
    EXPECT_FALSE(r1->state);
    controller->SetActive(false);
    EXPECT_FALSE(s1->state);
    EXPECT_TRUE(r1->state);
    std::vector<std::string> gates;
    for (const std::string& frame : TakeFrames())
        if (frame.find("CanActivate") != std::string::npos)
            gates.push_back(frame);
    // The reset items start before the secondary ones switch off.
    EXPECT_EQ(gates, (std::vector<std::string>{"0 s1.CanActivate(on)", "0 r1.CanActivate(off)", "0 s1.CanActivate(off)"}));
}

TEST_F(ScreenPanelTest, OpenCloseAndIsCurrentGoThroughTheScreenStack)
{
    mr::Ref<GuideScreen> controller = Controller("Guide", true, Items({}), Items({}), Items({}));
    TakeCalls();
    EXPECT_FALSE(GuideScreen::IsCurrent());
    GuideScreen::Open();
    EXPECT_TRUE(GuideScreen::IsCurrent());
    EXPECT_TRUE(UiScreenManager::IsTop(screen));
    GuideScreen::Close();
    EXPECT_FALSE(GuideScreen::IsCurrent());
    EXPECT_EQ(UiScreenManager::get_Count(), 0);
    const std::vector<std::string> calls = TakeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Guide.SetShown true"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Guide.SetShown false"), calls.end());

    // Scene-bound: a scene load takes the controller with it.
    harness.UnloadScene();
    EXPECT_FALSE(Brelloq::Singleton<GuideScreen>::SingletonExists());
    (void)controller;
}

TEST_F(ScreenPanelTest, WithoutAScreenTheOperationsFailAfterOneError)
{
    mr::Ref<StepProbe> p1 = Probe("p1", true);
    auto primary = Items({p1, nullptr});
    mr::Ref<GuideScreen> controller = Controller("Bare", false, primary, Items({nullptr}), Items({}));
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
    EXPECT_EQ(CountLogOfType(LogType_Warning), 2); // one per empty slot
    EXPECT_FALSE(p1->state);
    controller->SetShown(true); // the empty slot is skipped
    EXPECT_TRUE(p1->state);
    controller->SetActive(true);
    EXPECT_EQ(Thrown([] { GuideScreen::Open(); }), "NullReferenceException");
    EXPECT_EQ(Thrown([] { GuideScreen::Close(); }), "NullReferenceException");
    EXPECT_EQ(Thrown([] { GuideScreen::IsCurrent(); }), "NullReferenceException");
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
}
} // namespace

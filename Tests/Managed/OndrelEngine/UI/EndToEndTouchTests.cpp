// The event system through real components: fingers on the shell's touch path (TouchScreenStage),
// the input manager, Input.GetTouch, the touch-only and desktop modules on one hub, the fixture's
// rectangle raycaster over two sibling buttons and recorders of every kind, frame by frame in the
// script harness. Also the gesture-style module on the same scene, and a steady frame that
// allocates no managed memory.
#include <gc/gc.h>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Events/DesktopInputModule.h"
#include "Managed/OndrelEngine/UI/Events/TouchOnlyInputModule.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Managed/OndrelEngine/UI/UiTestSupport.h"
#include "Tests/Support/TouchScreenStage.h"

namespace
{
using namespace UiTestSupport;
using UIFixture::EventRecorder;
using UIFixture::GestureTapModule;
using UIFixture::RectRaycaster;
using UIFixture::ScriptedInput;

constexpr float kFrame = 0.05f;

// The stage is 320 x 480 points on 640 x 960 pixels; the buttons fill the top half, A on the
// left and B on the right (screen pixels, y up).
class EndToEndTouch : public UiTest, protected TestSupport::TouchScreenStage
{
protected:
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    GameManager* m_PreviousInput = nullptr;
    InputManager* m_Input = nullptr;

    void SetUp() override
    {
        Install();
        m_PreviousInput = GetGameManager(kInputManagerIndex);
        m_Input = static_cast<InputManager*>(Object::Produce(&ClassType::InputManager, &ClassType::InputManager, 0, kMemManager, kCreateObjectDefault));
        m_Input->Reset();
        SetGameManager(kInputManagerIndex, m_Input);
        ResetInput();
    }
    void TearDown() override
    {
        UiTest::TearDown();
        Restore();
        SetGameManager(kInputManagerIndex, m_PreviousInput);
        DeleteObjectInternal(m_Input);
    }

    // The hub with its modules (touch-only first, then desktop, or the gesture module alone).
    void Scene(bool gesture)
    {
        GameObject& hubObject = Make("EventHub");
        Add<UiEventSystem>(hubObject);
        GameObject& panel = Make("Panel");
        a = &Make("A", &panel);
        b = &Make("B", &panel);
        Add<EventRecorder>(*a);
        Add<EventRecorder>(*b);
        mr::Ref<RectRaycaster> raycaster = Add<RectRaycaster>(hubObject);
        raycaster->Add(W(*a), 0, 480, 320, 960);
        raycaster->Add(W(*b), 320, 480, 640, 960);
        if (gesture)
        {
            Add<GestureTapModule>(hubObject);
        }
        else
        {
            Add<TouchOnlyInputModule>(hubObject);
            Add<DesktopInputModule>(hubObject);
        }
        Frame(); // a module is taken; it processes from the next frame
        harness.TakeEvents();
    }
    // The touches of this frame reach the input manager, then the scripts run.
    void Frame()
    {
        UpdateTouchesForFrame();
        harness.Step(kFrame);
        g_UnscaledTime += kFrame;
    }
    void Tap(CGPoint point)
    {
        NSRef<UITouch> finger = Began(point);
        Frame();
        Change(finger.Get(), UITouchPhaseEnded, point);
        Frame();
    }
};

const std::vector<std::string> kTapOnA = {"OnPointerEntered:A", "OnPointerPressed:A", "OnPotentialDrag:A", "OnPointerReleased:A",
    "OnPointerClicked:A#1", "OnPointerExited:A"};

TEST_F(EndToEndTouch, TapDoubleTapAndDragAcross)
{
    Scene(false);
    Tap({80, 120});
    EXPECT_EQ(harness.TakeEvents(), kTapOnA);

    g_UnscaledTime += 1.0f;
    Tap({80, 120});
    Tap({81, 121});
    std::vector<std::string> clicks;
    for (const std::string& e : harness.TakeEvents())
        if (e.rfind("OnPointerClicked", 0) == 0)
            clicks.push_back(e);
    EXPECT_EQ(clicks, (std::vector<std::string>{"OnPointerClicked:A#1", "OnPointerClicked:A#2"}));

    // 2 points are 4 pixels: no drag yet; 2.5 points are exactly the 5-pixel threshold.
    NSRef<UITouch> finger = Began({80, 120});
    Frame();
    Change(finger.Get(), UITouchPhaseMoved, {82, 120});
    Frame();
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"OnPointerEntered:A", "OnPointerPressed:A", "OnPotentialDrag:A"}));
    Change(finger.Get(), UITouchPhaseMoved, {82.5, 120});
    Frame();
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"OnDragStarted:A", "OnDragged:A"}));
    Change(finger.Get(), UITouchPhaseMoved, {240, 120});
    Frame();
    Change(finger.Get(), UITouchPhaseEnded, {240, 120});
    Frame();
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"OnPointerExited:A", "OnPointerEntered:B", "OnDragged:A",
                                        "OnPointerReleased:A", "OnDropped:B", "OnDragEnded:A", "OnPointerExited:B"}));
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(EndToEndTouch, TheGestureStyleModuleTapsTheSameWay)
{
    Scene(true);
    Tap({80, 120});
    EXPECT_EQ(harness.TakeEvents(), kTapOnA);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

using SteadyFrame = UiTest;

TEST_F(SteadyFrame, AHeldFingerAllocatesNoManagedMemory)
{
    GameObject& hubObject = Make("EventHub");
    Add<UiEventSystem>(hubObject);
    mr::Ref<ScriptedInput> input = Add<ScriptedInput>(hubObject);
    GameObject& a = Make("A");
    Add<EventRecorder>(a);
    mr::Ref<RectRaycaster> raycaster = Add<RectRaycaster>(hubObject);
    raycaster->Add(W(a), 0, 0, 100, 100);
    mr::Ref<TouchOnlyInputModule> module = Add<TouchOnlyInputModule>(hubObject);
    module->set_InputOverride(input);
    auto frame = [&](int32_t phase) {
        input->AddTouch(0, 50, 50, phase);
        harness.Step(kFrame);
        input->NextFrame();
    };
    frame(0);
    for (int i = 0; i < 10; ++i)
        frame(2); // warm: records, lists and pools reach their sizes
    harness.TakeEvents();
    const size_t before = GC_get_total_bytes();
    for (int i = 0; i < 100; ++i)
        frame(2);
    EXPECT_EQ(GC_get_total_bytes(), before);
}
} // namespace

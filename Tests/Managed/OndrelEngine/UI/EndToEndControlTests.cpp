// A tinted interactive control driven end to end by a finger on the shell's touch path
// (TouchScreenStage), the input manager, the touch-only module and the canvas graphic raycaster
// of a stand-in overlay canvas: press, drag off, drag back and release. After each step has had
// its fade (0.1 s on the fake clock) the renderer shows pressed, highlighted, pressed,
// highlighted.
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Controls/InteractiveControl.h"
#include "Managed/OndrelEngine/UI/Events/TouchOnlyInputModule.h"
#include "Managed/OndrelEngine/UI/Graphics/CanvasGraphicRaycaster.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Managed/OndrelEngine/UI/UiStandIns.h"
#include "Tests/Support/Managed/UIFixture/GraphicFixture.h"
#include "Tests/Support/TouchScreenStage.h"

namespace EndToEndControlTesting
{
using namespace UiStandIns;
using OndrelEngine::UI::ControlColors;
using OndrelEngine::UI::InteractiveControl;

constexpr float kFrame = 0.05f;
Color g_Tint = Color(1, 1, 1, 1);

class EndToEndControl : public StandInTest, protected TestSupport::TouchScreenStage
{
protected:
    Fake getColor{"OndrelEngine.CanvasRenderer::INTERNAL_CALL_GetColor", +[](ScriptingObjectPtr, Color& out) { out = g_Tint; }};
    Fake setColor{"OndrelEngine.CanvasRenderer::INTERNAL_CALL_SetColor", +[](ScriptingObjectPtr, Color& value) { g_Tint = value; }};
    Fake delta{"OndrelEngine.Time::get_unscaledDeltaTime()", +[]() { return kFrame; }};
    GameManager* m_PreviousInput = nullptr;
    InputManager* m_Input = nullptr;

    void SetUp() override
    {
        g_Tint = Color(1, 1, 1, 1);
        Install();
        m_PreviousInput = GetGameManager(kInputManagerIndex);
        m_Input = static_cast<InputManager*>(Object::Produce(&ClassType::InputManager, &ClassType::InputManager, 0, kMemManager, kCreateObjectDefault));
        m_Input->Reset();
        SetGameManager(kInputManagerIndex, m_Input);
        ResetInput();
        g_ScreenWidth = 640;
        g_ScreenHeight = 960;
    }
    void TearDown() override
    {
        StandInTest::TearDown();
        InteractiveControl::GetActiveControls()->Clear();
        Restore();
        SetGameManager(kInputManagerIndex, m_PreviousInput);
        DeleteObjectInternal(m_Input);
    }
    void Frame()
    {
        UpdateTouchesForFrame();
        harness.Step(kFrame);
        g_UnscaledTime += kFrame;
    }
    // The step's frame, then two more so that the 0.1 s fade has run out.
    Color Settled()
    {
        Frame();
        Frame();
        Frame();
        return g_Tint;
    }
};

TEST_F(EndToEndControl, ATouchDragsTheTintThroughTheStates)
{
    GameObject& hubObject = Make("EventHub");
    Add<UiEventSystem>(hubObject);
    Add<TouchOnlyInputModule>(hubObject);
    GameObject& root = RectNode("Canvas", nullptr, 640, 960);
    mr::Ref<OndrelEngine::Canvas> canvas = CanvasOn(root);
    Add<CanvasGraphicRaycaster>(root)->cachedCanvas = canvas;
    GameObject& node = RectNode("Button", &root, 200, 100);
    g_ScreenRects[RectOf(node).ObjectStart()] = Rect(100, 250, 200, 100);
    GraphicCanvasTable::RegisterGraphic(canvas, GraphicOn<UIFixture::TestGraphic>(node, 1));
    mr::Ref<InteractiveControl> control = Add<InteractiveControl>(node, false);
    ControlColors colours = ControlColors::get_DefaultColors();
    colours.normalColor = Color(1, 1, 1, 1);
    colours.highlightedColor = Color(0.5f, 0.5f, 1, 1);
    colours.pressedColor = Color(0.25f, 0.25f, 0.25f, 1);
    colours.fadeDuration = 0.1f;
    control->colors = colours;
    NativeOf(control)->SetEnabled(true);
    EXPECT_EQ(Settled(), colours.normalColor); // the module is taken; it processes from the next frame
    harness.TakeEvents();

    // Screen points (pixels, y up) from stage points (y down, two pixels each).
    NSRef<UITouch> finger = Began({100, 320}); // pixel (200, 320): inside
    Frame(); // the press, half way through the fade
    EXPECT_GT(g_Tint.r, colours.pressedColor.r);
    EXPECT_LT(g_Tint.r, colours.normalColor.r);
    EXPECT_EQ(Settled(), colours.pressedColor);
    Change(finger.Get(), UITouchPhaseMoved, {250, 320}); // pixel (500, 320): off the button
    EXPECT_EQ(Settled(), colours.highlightedColor);
    Change(finger.Get(), UITouchPhaseMoved, {110, 320});
    EXPECT_EQ(Settled(), colours.pressedColor);
    Change(finger.Get(), UITouchPhaseEnded, {110, 320});
    EXPECT_EQ(Settled(), colours.highlightedColor);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}
} // namespace EndToEndControlTesting

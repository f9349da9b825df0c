// The controls end to end on the engine's own canvas: a 640 x 960 overlay built through the
// managed API with a button, a check toggle, a slider and a scroll view of 20 sprite rows clipped
// to its viewport with a vertical bar, driven by fingers on the shell's touch path
// (TouchScreenStage), the input manager, the touch-only module and the canvas graphic raycaster,
// 60 frames a second. A tap clicks once, a tap on the toggle flips it once, a drag along the
// slider from 10 % to 70 % of its track ends at 0.7, and a 200-pixel flick on the scroll view
// coasts and settles within its limits with the bar showing its position; the settled frame,
// drawn on Mesa, matches Tests/Golden/UI/controls.png (every channel within 2, at most 0.5 %
// beyond). A frame of one finger dragging the slider allocates no managed memory.
#include <gc/gc.h>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Events/TouchOnlyInputModule.h"
#include "Managed/OndrelEngine/UI/Graphics/CanvasGraphicRaycaster.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Managed/OndrelEngine/UI/UiMesaFixture.h"
#include "Tests/Support/TouchScreenStage.h"

namespace UiGoldenTests
{
inline int g_ControlsClicks = 0;
inline int g_ControlsFlips = 0;
inline std::vector<float> g_ControlsSliderValues;

class ControlsCanvas : public UiControlsGoldenMesa, protected TestSupport::TouchScreenStage
{
protected:
    Fake playing{"OndrelEngine.Application::get_isPlaying", +[]() { return true; }};
    // The play flag under both spellings other tests fake it by.
    Fake playingCall{"OndrelEngine.Application::get_isPlaying()", +[]() { return true; }};
    GameManager* previousInput = nullptr;
    InputManager* input = nullptr;
    mr::Ref<CheckToggle> toggle;
    mr::Ref<SliderControl> slider;
    mr::Ref<ScrollPanel> panel;
    mr::Ref<ScrollBarControl> bar;
    mr::Ref<ManagedRect> content;

    void SetUp() override
    {
        UiControlsGoldenMesa::SetUp();
        g_ControlsClicks = g_ControlsFlips = 0;
        g_ControlsSliderValues.clear();
        Install();
        screen.width = 640; // the stage's screen, for the overlay and the back buffer
        screen.height = 960;
        previousInput = GetGameManager(kInputManagerIndex);
        input = static_cast<InputManager*>(Object::Produce(&ClassType::InputManager, &ClassType::InputManager, 0, kMemManager, kCreateObjectDefault));
        input->Reset();
        SetGameManager(kInputManagerIndex, input);
        ResetInput();
    }
    void TearDown() override
    {
        harness.DestroyAllObjects();
        Restore();
        SetGameManager(kInputManagerIndex, previousInput);
        DeleteObjectInternal(input);
        UiControlsGoldenMesa::TearDown();
    }
    void Frame(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            UpdateTouchesForFrame();
            Frames(1);
            // The canvases batched as before drawing: their renderers' depths are what hits sort by.
            if (UI::CanvasManager* manager = UI::GetCanvasManager())
                manager->UpdateCanvases();
        }
    }
    // Stage points (y down, two pixels each) of a screen pixel (y up).
    static CGPoint At(float x, float y) { return CGPoint{x / 2.0f, (960.0f - y) / 2.0f}; }
    void Tap(float x, float y)
    {
        NSRef<UITouch> finger = Began(At(x, y));
        Frame();
        Change(finger.Get(), UITouchPhaseEnded, At(x, y));
        Frame(2);
    }
    // A node of width x height with its lower left corner at (x, y) of its parent's lower left.
    GameObject& Place(const char* name, GameObject& parent, float x, float y, float width, float height)
    {
        GameObject& node = Node(name, &parent, 0, 0, width, height);
        mr::Ref<ManagedRect> rect = Rect(node);
        rect->set_anchorMin(Vector2(0, 0));
        rect->set_anchorMax(Vector2(0, 0));
        rect->set_pivot(Vector2(0, 0));
        rect->set_anchoredPosition(Vector2(x, y));
        return node;
    }

    void Build()
    {
        GameObject& hubObject = Node("EventHub", nullptr, 0, 0, 1, 1);
        Add<UiEventSystem>(hubObject);
        Add<OndrelEngine::UI::TouchOnlyInputModule>(hubObject);
        GameObject& root = OverlayCanvas();
        Add<OndrelEngine::UI::CanvasGraphicRaycaster>(root);

        GameObject& buttonNode = Place("Button", root, 40, 820, 200, 80);
        Graphic<MaskableUiGraphic>(buttonNode, Color(0.95f, 0.55f, 0.15f, 1));
        mr::Ref<PushButton> button = Add<PushButton>(buttonNode);
        button->get_onClick()->AddListener(mr::New<OndrelEngine::Events::ActionDelegate>(mr::FromLambda([] { ++g_ControlsClicks; })));

        GameObject& toggleNode = Place("Toggle", root, 300, 820, 80, 80);
        Graphic<MaskableUiGraphic>(toggleNode, Color(0.8f, 0.8f, 0.85f, 1));
        mr::Ref<MaskableUiGraphic> mark = Graphic<MaskableUiGraphic>(Node("Mark", &toggleNode, 0, 0, 44, 44), Color(0.2f, 0.75f, 0.3f, 1));
        toggle = Add<CheckToggle>(toggleNode);
        toggle->markGraphic = mark;
        toggle->set_isChecked(false);
        toggle->ShowMark(true);
        toggle->valueChanged->AddListener(mr::New<System::Action<bool>>(mr::FromLambda([](bool) { ++g_ControlsFlips; })));

        GameObject& sliderNode = Place("Slider", root, 40, 700, 400, 40);
        Graphic<MaskableUiGraphic>(sliderNode, Color(0.25f, 0.25f, 0.3f, 1));
        GameObject& fill = Inset("Fill", Inset("FillArea", sliderNode, 0, 0), 0, 0);
        Graphic<MaskableUiGraphic>(fill, Color(0.2f, 0.45f, 0.95f, 1));
        GameObject& handle = Node("Handle", &Inset("HandleArea", sliderNode, 0, 0), 0, 0, 24, 12);
        Graphic<MaskableUiGraphic>(handle, Color(1, 1, 1, 1));
        slider = Add<SliderControl>(sliderNode);
        slider->set_fillBar(Rect(fill));
        slider->set_handle(Rect(handle));
        slider->get_valueChanged()->AddListener(
            mr::New<System::Action<float>>(mr::FromLambda([](float v) { g_ControlsSliderValues.push_back(v); })));

        GameObject& scroll = Place("Scroll", root, 40, 200, 320, 400);
        GameObject& viewport = Inset("Viewport", scroll, 0, 20);
        Graphic<MaskableUiGraphic>(viewport, Color(0.15f, 0.15f, 0.2f, 1));
        Add<RectClipMask>(viewport);
        GameObject& contentNode = Node("Content", &viewport, 0, 0, 300, 800);
        content = Rect(contentNode);
        content->set_anchorMin(Vector2(0, 1));
        content->set_anchorMax(Vector2(0, 1));
        content->set_pivot(Vector2(0, 1));
        content->set_anchoredPosition(Vector2(0, 0));
        for (int i = 0; i < 20; ++i)
        {
            GameObject& row = Node(("Row" + std::to_string(i)).c_str(), &contentNode, 0, 380.0f - 40.0f * float(i), 292, 34);
            Graphic<SpriteGraphic>(row, i % 2 == 0 ? Color(0.85f, 0.3f, 0.35f, 1) : Color(0.9f, 0.8f, 0.3f, 1));
        }
        GameObject& barNode = Place("Bar", scroll, 300, 0, 20, 400);
        Graphic<MaskableUiGraphic>(barNode, Color(0.3f, 0.3f, 0.35f, 1));
        GameObject& thumb = Inset("Thumb", Inset("SlidingArea", barNode, 3, 3), 0, 0);
        Graphic<MaskableUiGraphic>(thumb, Color(0.9f, 0.9f, 0.95f, 1));
        bar = Add<ScrollBarControl>(barNode);
        bar->set_thumbRect(Rect(thumb));
        bar->set_growDirection(ScrollBarDirection::IncreasesUp);
        panel = Add<ScrollPanel>(scroll);
        panel->set_contentRect(content);
        panel->set_viewportRect(Rect(viewport));
        panel->set_allowHorizontal(false);
        panel->set_verticalBar(bar);
        Frame(3); // the module is taken, the layout runs
    }
};

TEST_F(ControlsCanvas, FingersDriveTheControlsAndTheSettledFrameMatchesItsGolden)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    Build();
    Tap(140, 860);
    EXPECT_EQ(g_ControlsClicks, 1);
    Tap(340, 860);
    EXPECT_EQ(g_ControlsFlips, 1);
    EXPECT_TRUE(toggle->isChecked);

    // Along the slider: pressed at 10 % of its 400-pixel track, moved to 70 % in six frames.
    NSRef<UITouch> finger = Began(At(80, 720));
    Frame();
    for (int i = 1; i <= 6; ++i)
    {
        Change(finger.Get(), UITouchPhaseMoved, At(80.0f + 40.0f * float(i), 720));
        Frame();
    }
    Change(finger.Get(), UITouchPhaseEnded, At(320, 720));
    Frame(2);
    ASSERT_FALSE(g_ControlsSliderValues.empty());
    EXPECT_NEAR(g_ControlsSliderValues.front(), 0.1f, 0.01f);
    EXPECT_NEAR(g_ControlsSliderValues.back(), 0.7f, 0.01f);
    EXPECT_NEAR(slider->get_Value(), 0.7f, 0.01f);

    // A 200-pixel flick up the scroll view: it coasts on after the release and settles.
    NSRef<UITouch> flick = Began(At(190, 300));
    Frame();
    for (int i = 1; i <= 4; ++i)
    {
        Change(flick.Get(), UITouchPhaseMoved, At(190, 300.0f + 50.0f * float(i)));
        Frame();
    }
    Change(flick.Get(), UITouchPhaseEnded, At(190, 500));
    Frame();
    const float released = content->get_anchoredPosition().y;
    EXPECT_GE(released, 150.0f);
    Frame();
    EXPECT_GT(content->get_anchoredPosition().y, released); // coasting
    Frame(300);
    const float rest = content->get_anchoredPosition().y;
    EXPECT_GE(rest, 0.0f);
    EXPECT_LE(rest, 400.01f); // the content's 800 less the view's 400
    EXPECT_EQ(panel->get_scrollVelocity(), Vector2(0, 0));
    EXPECT_NEAR(bar->get_steppedValue(), panel->get_verticalFraction(), 1e-4f);
    EXPECT_NEAR(bar->get_thumbFraction(), 0.5f, 1e-4f);

    const std::vector<uint8_t> pixels = Draw();
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
    const GoldenImage::Comparison golden = GoldenImage::Compare(
        TestSupport::SourcePath("Tests/Golden/UI"), "controls", screen.width, screen.height, pixels.data(), GoldenImage::Tolerance{2, 255, 5});
    EXPECT_TRUE(golden.matches) << golden.message;
}

TEST_F(ControlsCanvas, AFrameOfOneFingerDraggingTheSliderAllocatesNothing)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    Build();
    NSRef<UITouch> finger = Began(At(80, 720));
    Frame();
    float x = 80;
    auto frame = [&] {
        x = x >= 400 ? 80 : x + 10;
        Change(finger.Get(), UITouchPhaseMoved, At(x, 720));
        Frame();
    };
    for (int i = 0; i < 40; ++i)
        frame(); // warm: records, lists and pools reach their sizes
    const size_t before = GC_get_total_bytes();
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(GC_get_total_bytes(), before);
    EXPECT_GT(g_ControlsSliderValues.size(), 40u);
    Change(finger.Get(), UITouchPhaseEnded, At(x, 720));
    Frame();
}
} // namespace UiGoldenTests

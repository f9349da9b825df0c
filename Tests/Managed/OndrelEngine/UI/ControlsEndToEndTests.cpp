// The controls end to end: a 640 x 960 overlay canvas (a stand-in) built through the managed API
// with a button, a check toggle, a slider and a scroll view of 20 rows with a vertical bar, driven
// by fingers on the shell's touch path (TouchScreenStage), the input manager, the touch-only module
// and the canvas graphic raycaster, 60 frames a second on the fake clock. A tap clicks once, a tap
// on the toggle flips it once, a drag along the slider from 10 % to 70 % of its track ends at 0.7,
// and a 200-pixel flick on the scroll view coasts and settles within its limits with the bar
// showing its position. A frame of one finger dragging the slider allocates no managed memory.
#include <gc/gc.h>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Controls/CheckToggle.h"
#include "Managed/OndrelEngine/UI/Controls/PushButton.h"
#include "Managed/OndrelEngine/UI/Controls/ScrollPanel.h"
#include "Managed/OndrelEngine/UI/Controls/SliderControl.h"
#include "Managed/OndrelEngine/UI/Events/TouchOnlyInputModule.h"
#include "Managed/OndrelEngine/UI/Graphics/CanvasGraphicRaycaster.h"
#include "Managed/OndrelEngine/UI/Graphics/SpriteGraphic.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Managed/OndrelEngine/UI/ControlsTestSupport.h"
#include "Tests/Support/TouchScreenStage.h"

namespace ControlsEndToEndTesting
{
using namespace ControlsTestSupport;
using OndrelEngine::UI::CheckToggle;
using OndrelEngine::UI::PushButton;
using OndrelEngine::UI::ScrollBarControl;
using OndrelEngine::UI::ScrollBarDirection;
using OndrelEngine::UI::ScrollPanel;
using OndrelEngine::UI::SliderControl;
using OndrelEngine::UI::SpriteGraphic;

inline int g_Clicks = 0;
inline int g_Flips = 0;
inline std::vector<float> g_SliderValues;

class ControlsEndToEnd : public ControlCase, protected TestSupport::TouchScreenStage
{
protected:
    Fake playing{"OndrelEngine.Application::get_isPlaying()", +[]() { return true; }};
    GameManager* m_PreviousInput = nullptr;
    InputManager* m_Input = nullptr;
    mr::Ref<OndrelEngine::Canvas> canvas;
    GameObject* root = nullptr;
    mr::Ref<PushButton> button;
    mr::Ref<CheckToggle> toggle;
    mr::Ref<SliderControl> slider;
    mr::Ref<ScrollPanel> panel;
    mr::Ref<ScrollBarControl> bar;
    GameObject* content = nullptr;
    int32_t depth = 0;

    void SetUp() override
    {
        g_Clicks = g_Flips = 0;
        g_SliderValues.clear();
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
        ControlCase::TearDown();
        Restore();
        SetGameManager(kInputManagerIndex, m_PreviousInput);
        DeleteObjectInternal(m_Input);
    }
    void Step()
    {
        UpdateTouchesForFrame();
        harness.Step(g_FrameTime);
        g_UnscaledTime += g_FrameTime;
    }
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            Step();
    }
    // Stage points (y down, two pixels each) of a screen pixel.
    static CGPoint At(float x, float y) { return CGPoint{x / 2.0f, (960.0f - y) / 2.0f}; }

    // A node of the canvas at (x, y) of width x height (pixels, lower left corner) in its parent.
    GameObject& Node(const char* name, GameObject& parent, float x, float y, float width, float height)
    {
        GameObject& node = RectNode(name, &parent, width, height);
        mr::Ref<OndrelEngine::RectTransform> rect = RectOf(node);
        rect->set_anchorMin(Vector2(0, 0));
        rect->set_anchorMax(Vector2(0, 0));
        rect->set_anchoredPosition(Vector2(x, y));
        return node;
    }
    template <class T = UIFixture::TestGraphic>
    mr::Ref<T> Graphic(GameObject& node)
    {
        mr::Ref<T> graphic = GraphicOn<T>(node, ++depth);
        OndrelEngine::UI::GraphicCanvasTable::RegisterGraphic(canvas, graphic);
        return graphic;
    }
    void Build()
    {
        GameObject& hubObject = Make("EventHub");
        hub = Add<UiEventSystem>(hubObject);
        Add<OndrelEngine::UI::TouchOnlyInputModule>(hubObject);
        root = &RectNode("Canvas", nullptr, 640, 960);
        canvas = CanvasOn(*root);
        Add<CanvasGraphicRaycaster>(*root)->cachedCanvas = canvas;

        GameObject& buttonNode = Node("Button", *root, 40, 820, 200, 80);
        Graphic(buttonNode);
        button = Add<PushButton>(buttonNode);
        button->get_onClick()->AddListener(mr::New<OndrelEngine::Events::ActionDelegate>(mr::FromLambda([] { ++g_Clicks; })));

        GameObject& toggleNode = Node("Toggle", *root, 300, 820, 80, 80);
        Graphic(toggleNode);
        GameObject& mark = Filling("Mark", toggleNode);
        mr::Ref<UIFixture::TestGraphic> markGraphic = Graphic(mark);
        toggle = Add<CheckToggle>(toggleNode, false);
        toggle->markGraphic = markGraphic;
        toggle->valueChanged->AddListener(mr::New<System::Action<bool>>(mr::FromLambda([](bool) { ++g_Flips; })));
        NativeOf(toggle)->SetEnabled(true);

        GameObject& sliderNode = Node("Slider", *root, 40, 700, 400, 40);
        Graphic(sliderNode);
        GameObject& fillArea = Filling("FillArea", sliderNode);
        GameObject& fill = Filling("Fill", fillArea);
        Graphic(fill);
        GameObject& handleArea = Filling("HandleArea", sliderNode);
        GameObject& handle = RectNode("Handle", &handleArea, 40, 0);
        RectOf(handle)->set_pivot(Vector2(0.5f, 0.5f));
        RectOf(handle)->set_anchoredPosition(Vector2(0, 0));
        Graphic(handle);
        slider = Add<SliderControl>(sliderNode, false);
        slider->fillBar = RectOf(fill);
        slider->handle = RectOf(handle);
        slider->get_valueChanged()->AddListener(mr::New<System::Action<float>>(mr::FromLambda([](float v) { g_SliderValues.push_back(v); })));
        NativeOf(slider)->SetEnabled(true);

        GameObject& panelNode = Node("Scroll", *root, 40, 200, 320, 400);
        GameObject& viewport = Node("Viewport", panelNode, 0, 0, 300, 400);
        content = &RectNode("Content", &viewport, 300, 800);
        mr::Ref<OndrelEngine::RectTransform> contentRect = RectOf(*content);
        contentRect->set_anchorMin(Vector2(0, 1));
        contentRect->set_anchorMax(Vector2(0, 1));
        contentRect->set_pivot(Vector2(0, 1));
        contentRect->set_anchoredPosition(Vector2(0, 0));
        for (int i = 0; i < 20; ++i)
        {
            GameObject& row = Node(("Row" + std::to_string(i)).c_str(), *content, 0, 760.0f - 40.0f * i, 300, 38);
            Graphic<SpriteGraphic>(row);
        }
        GameObject& barNode = Node("Bar", panelNode, 300, 0, 20, 400);
        Graphic(barNode);
        GameObject& area = Filling("SlidingArea", barNode);
        GameObject& thumb = Filling("Thumb", area);
        Graphic(thumb);
        bar = Add<ScrollBarControl>(barNode, false);
        bar->thumbRect = RectOf(thumb);
        bar->growDirection = ScrollBarDirection::IncreasesUp;
        NativeOf(bar)->SetEnabled(true);
        panel = Add<ScrollPanel>(panelNode, false);
        panel->contentRect = contentRect;
        panel->viewportRect = RectOf(viewport);
        panel->allowHorizontal = false;
        panel->verticalBar = bar;
        NativeOf(panel)->SetEnabled(true);
        Steps(3); // the module is taken, the layout runs once
    }
    void Tap(float x, float y)
    {
        NSRef<UITouch> finger = Began(At(x, y));
        Step();
        Change(finger.Get(), UITouchPhaseEnded, At(x, y));
        Steps(2);
    }
};

TEST_F(ControlsEndToEnd, FingersDriveTheButtonTheToggleTheSliderAndTheScrollView)
{
    Build();
    Tap(140, 860);
    EXPECT_EQ(g_Clicks, 1);
    Tap(340, 860);
    EXPECT_EQ(g_Flips, 1);
    EXPECT_TRUE(toggle->isChecked);

    // Along the slider: pressed at 10 % of its 400-pixel track, moved to 70 % in six frames.
    NSRef<UITouch> finger = Began(At(80, 720));
    Step();
    for (int i = 1; i <= 6; ++i)
    {
        Change(finger.Get(), UITouchPhaseMoved, At(80.0f + 40.0f * i, 720));
        Step();
    }
    Change(finger.Get(), UITouchPhaseEnded, At(320, 720));
    Steps(2);
    ASSERT_FALSE(g_SliderValues.empty());
    EXPECT_NEAR(g_SliderValues.front(), 0.1f, 0.01f);
    EXPECT_NEAR(g_SliderValues.back(), 0.7f, 0.01f);
    EXPECT_NEAR(slider->get_Value(), 0.7f, 0.01f);

    // A 200-pixel flick up the scroll view: it coasts on after the release and settles.
    NSRef<UITouch> flick = Began(At(190, 300));
    Step();
    for (int i = 1; i <= 4; ++i)
    {
        Change(flick.Get(), UITouchPhaseMoved, At(190, 300.0f + 50.0f * i));
        Step();
    }
    Change(flick.Get(), UITouchPhaseEnded, At(190, 500));
    Step();
    const float released = RectOf(*content)->get_anchoredPosition().y;
    EXPECT_GE(released, 150.0f);
    Step();
    EXPECT_GT(RectOf(*content)->get_anchoredPosition().y, released); // coasting
    Steps(300);
    const float rest = RectOf(*content)->get_anchoredPosition().y;
    EXPECT_GE(rest, 0.0f);
    EXPECT_LE(rest, 400.01f); // it reached the end and sprang back to it
    EXPECT_EQ(panel->get_scrollVelocity(), Vector2(0, 0));
    EXPECT_NEAR(bar->get_steppedValue(), panel->get_verticalFraction(), 1e-4f);
    EXPECT_NEAR(bar->get_thumbFraction(), 0.5f, 1e-4f);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(ControlsEndToEnd, AFrameOfOneFingerDraggingTheSliderAllocatesNothing)
{
    Build();
    NSRef<UITouch> finger = Began(At(80, 720));
    Step();
    float x = 80;
    auto frame = [&] {
        x = x >= 400 ? 80 : x + 10;
        Change(finger.Get(), UITouchPhaseMoved, At(x, 720));
        Step();
        OndrelEngine::Canvas::SendWillRenderCanvases();
    };
    for (int i = 0; i < 40; ++i)
        frame(); // warm: records, lists and pools reach their sizes
    const size_t before = GC_get_total_bytes();
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(GC_get_total_bytes(), before);
    EXPECT_GT(g_SliderValues.size(), 40u);
    Change(finger.Get(), UITouchPhaseEnded, At(x, 720));
    Step();
}
} // namespace ControlsEndToEndTesting

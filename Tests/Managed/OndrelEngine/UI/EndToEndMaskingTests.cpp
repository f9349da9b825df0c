// A rect clip mask decides a tap end to end: fingers on the shell's touch path (TouchScreenStage),
// the input manager, the touch-only module, the canvas graphic raycaster over two overlapping
// graphics of a stand-in overlay canvas, the upper one inside a rect clip mask. A tap outside the
// mask clicks the lower graphic; inside it, the upper one.
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Events/TouchOnlyInputModule.h"
#include "Managed/OndrelEngine/UI/Graphics/CanvasGraphicRaycaster.h"
#include "Managed/OndrelEngine/UI/Masking/MaskableUiGraphic.h"
#include "Managed/OndrelEngine/UI/Masking/RectClipMask.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Managed/OndrelEngine/UI/UiStandIns.h"
#include "Tests/Support/TouchScreenStage.h"

namespace
{
using namespace UiStandIns;
using UIFixture::EventRecorder;

constexpr float kTapFrame = 0.05f;

// The stage is 320 x 480 points on 640 x 960 pixels (screen pixels, y up). The mask covers the
// top half; both graphics cover the whole screen, the upper one drawn later (deeper).
class EndToEndMasking : public StandInTest, protected TestSupport::TouchScreenStage
{
protected:
    GameManager* m_PreviousInput = nullptr;
    InputManager* m_Input = nullptr;
    mr::Ref<RectClipMask> mask;

    void SetUp() override
    {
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
        Restore();
        SetGameManager(kInputManagerIndex, m_PreviousInput);
        DeleteObjectInternal(m_Input);
    }
    void Scene()
    {
        GameObject& hubObject = Make("EventHub");
        Add<UiEventSystem>(hubObject);
        Add<TouchOnlyInputModule>(hubObject);
        GameObject& root = RectNode("Canvas", nullptr, 640, 960);
        mr::Ref<OndrelEngine::Canvas> canvas = CanvasOn(root);
        mr::Ref<CanvasGraphicRaycaster> raycaster = Add<CanvasGraphicRaycaster>(root);
        raycaster->cachedCanvas = canvas;

        GameObject& lower = RectNode("Lower", &root, 640, 960);
        GameObject& clip = RectNode("Clip", &root, 640, 480);
        GameObject& upper = RectNode("Upper", &clip, 640, 960);
        mask = Add<RectClipMask>(clip);
        g_ScreenRects[RectOf(lower).ObjectStart()] = Rect(0, 0, 640, 960);
        g_ScreenRects[RectOf(upper).ObjectStart()] = Rect(0, 0, 640, 960);
        g_ScreenRects[RectOf(clip).ObjectStart()] = Rect(0, 480, 640, 480);
        for (auto [node, depth] : {std::pair<GameObject*, int32_t>{&lower, 1}, {&upper, 2}})
        {
            GraphicCanvasTable::RegisterGraphic(canvas, GraphicOn<MaskableUiGraphic>(*node, depth));
            Add<EventRecorder>(*node);
        }
        Frame(); // the module is taken; it processes from the next frame
        harness.TakeEvents();
    }
    void Frame()
    {
        UpdateTouchesForFrame();
        harness.Step(kTapFrame);
        g_UnscaledTime += kTapFrame;
    }
    std::vector<std::string> Clicks(CGPoint point)
    {
        NSRef<UITouch> finger = Began(point);
        Frame();
        Change(finger.Get(), UITouchPhaseEnded, point);
        Frame();
        g_UnscaledTime += 1.0f;
        std::vector<std::string> clicks;
        for (const std::string& e : harness.TakeEvents())
            if (e.rfind("OnPointerClicked", 0) == 0)
                clicks.push_back(e);
        return clicks;
    }
};

TEST_F(EndToEndMasking, TheClipMaskDecidesWhichGraphicATapClicks)
{
    Scene();
    EXPECT_EQ(Clicks({80, 400}), std::vector<std::string>{"OnPointerClicked:Lower#1"}); // outside the mask
    EXPECT_EQ(Clicks({80, 120}), std::vector<std::string>{"OnPointerClicked:Upper#1"}); // inside it
    // A disabled mask lets every point through to the upper graphic.
    NativeOf(mask)->SetEnabled(false);
    EXPECT_EQ(Clicks({80, 400}), std::vector<std::string>{"OnPointerClicked:Upper#1"});
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}
} // namespace

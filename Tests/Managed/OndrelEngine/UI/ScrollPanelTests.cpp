// The scroll view on a 100 x 100 panel at the screen's origin with a viewport filling it and a
// content hanging from the viewport's top left: its boxes and limits, the stretch resistance of a
// pull, inertia and the spring back on the fake 60 Hz clock (the spring against the closed form of
// a critically damped motion), wheel scrolling, its bars' size, value, visibility and layout, and
// values from scripts and scenes that are not numbers.
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Controls/ScrollPanel.h"
#include "Tests/Managed/OndrelEngine/UI/ControlsTestSupport.h"

namespace ScrollPanelTesting
{
using namespace ControlsTestSupport;
using OndrelEngine::UI::CanvasRebuildPhase;
using OndrelEngine::UI::MovementKind;
using OndrelEngine::UI::ScrollBarControl;
using OndrelEngine::UI::ScrollBarDirection;
using OndrelEngine::UI::ScrollBarVisibility;
using OndrelEngine::UI::ScrollPanel;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline bool g_Playing = true;

class ScrollCase : public ControlCase
{
protected:
    Fake playing{"OndrelEngine.Application::get_isPlaying()", +[]() { return g_Playing; }};
    GameObject* panelObject = nullptr;
    GameObject* viewport = nullptr;
    GameObject* content = nullptr;
    int panelEvents = 0;
    int barEvents = 0;

    ScrollCase() { g_Playing = true; }

    // The panel and its content of width x height (top-left pivot unless given); `before` runs
    // before the panel is enabled.
    mr::Ref<ScrollPanel> Panel(float width, float height, std::function<void(mr::Ref<ScrollPanel>)> before = nullptr, Vector2 pivot = Vector2(0, 1))
    {
        panelObject = &RectNode("Panel", nullptr, 100, 100);
        viewport = &Filling("Viewport", *panelObject);
        content = &RectNode("Content", viewport, width, height);
        mr::Ref<OndrelEngine::RectTransform> rect = RectOf(*content);
        rect->set_anchorMin(Vector2(0, 1));
        rect->set_anchorMax(Vector2(0, 1));
        rect->set_pivot(pivot);
        rect->set_anchoredPosition(Vector2(0, 0));
        mr::Ref<ScrollPanel> panel = Add<ScrollPanel>(*panelObject, false);
        panel->contentRect = rect;
        panel->viewportRect = RectOf(*viewport);
        panel->get_valueChanged()->AddListener(mr::New<System::Action<Vector2>>(mr::FromLambda([this](Vector2) { ++panelEvents; })));
        if (before)
            before(panel);
        NativeOf(panel)->SetEnabled(true);
        return panel;
    }
    // A bar child of the panel: 20 wide along the right edge (vertical) or 20 tall along the bottom.
    mr::Ref<ScrollBarControl> BarOn(GameObject& parent, bool vertical, const char* name)
    {
        GameObject& root = RectNode(name, &parent, vertical ? 20.0f : 100.0f, vertical ? 100.0f : 20.0f);
        GameObject& area = Filling("SlidingArea", root);
        GameObject& handle = RectNode("Handle", &area, 0, 0);
        mr::Ref<ScrollBarControl> bar = Add<ScrollBarControl>(root, false); // no graphic: nothing to rebuild
        bar->thumbRect = RectOf(handle);
        bar->growDirection = vertical ? ScrollBarDirection::IncreasesUp : ScrollBarDirection::IncreasesRight;
        bar->get_valueChanged()->AddListener(mr::New<System::Action<float>>(mr::FromLambda([this](float) { ++barEvents; })));
        NativeOf(bar)->SetEnabled(true);
        return bar;
    }
    Vector2 At() { return RectOf(*content)->get_anchoredPosition(); }
    void Drag(mr::Ref<ScrollPanel> panel, Vector2 from, Vector2 to, bool end = true)
    {
        mr::Ref<PointerEventRecord> drag = Pointer(PointerButton::Left, from);
        panel->OnPotentialDrag(drag);
        panel->OnDragStarted(drag);
        drag->position = to;
        panel->OnDragged(drag);
        if (end)
            panel->OnDragEnded(drag);
    }
    void Wheel(mr::Ref<ScrollPanel> panel, Vector2 delta)
    {
        mr::Ref<PointerEventRecord> wheel = Pointer();
        wheel->scrollDelta = delta;
        panel->OnScrolled(wheel);
    }
};

TEST_F(ScrollCase, BoxesLimitsAndThePullsResistance)
{
    Hub();
    // A content lower than the view, pivot at its top: treated as the view's size, grown down.
    mr::Ref<ScrollPanel> small = Panel(100, 50);
    Frame();
    EXPECT_EQ(small->LimitCorrection(Vector2(0, 0)), Vector2(0, 0));
    Drag(small, Vector2(50, 50), Vector2(50, 20));
    EXPECT_LT(At().y, -1.0f);
    Frame(120);
    EXPECT_NEAR(At().y, 0.0f, 0.01f); // sprung back to the top

    // Pulling one view size past the top edge leaves the content 0.355 view sizes past it.
    mr::Ref<ScrollPanel> panel = Panel(100, 400);
    Frame();
    Drag(panel, Vector2(50, 50), Vector2(50, -50), false);
    EXPECT_NEAR(At().y, -35.48f, 0.01f);
    EXPECT_NEAR(ScrollPanel::StretchResistance(-100, 100), -35.48f, 0.01f);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(ScrollCase, WheelScrollingStopsAtTheEndOrGoesOnAndNeverCoasts)
{
    Hub();
    mr::Ref<ScrollPanel> panel = Panel(100, 400, [](mr::Ref<ScrollPanel> p) { p->movementKind = MovementKind::HardStop; });
    Frame();
    Wheel(panel, Vector2(0, -1000));
    EXPECT_EQ(At().y, 300.0f); // exactly the end
    Wheel(panel, Vector2(0, kNaN));
    EXPECT_EQ(At().y, 300.0f);
    Wheel(panel, Vector2(0, 1e30f)); // a huge delta: to the other end, exactly
    EXPECT_EQ(At().y, 0.0f);
    Wheel(panel, Vector2(0, -1e30f));
    EXPECT_EQ(At().y, 300.0f);
    Frame(10);
    EXPECT_EQ(At().y, 300.0f);
    EXPECT_EQ(panel->get_scrollVelocity(), Vector2(0, 0));
    EXPECT_EQ(panel->get_verticalFraction(), 0.0f); // the low edges together

    panel->set_movementKind(MovementKind::Unbounded);
    EXPECT_EQ(panel->LimitCorrection(Vector2(0, 5000)), Vector2(0, 0));
    Wheel(panel, Vector2(0, -1000));
    Frame(10);
    EXPECT_EQ(At().y, 1300.0f);

    // A vertical-only panel takes a larger x delta.
    panel->set_allowHorizontal(false);
    Wheel(panel, Vector2(5, 1));
    EXPECT_EQ(At(), Vector2(0, 1305));
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(ScrollCase, NormalisedPositions)
{
    Hub();
    mr::Ref<ScrollPanel> panel = Panel(100, 400);
    Frame();
    EXPECT_EQ(panel->get_horizontalFraction(), 0.0f); // fits: low edges together
    RectOf(*content)->set_anchoredPosition(Vector2(-10, 0));
    EXPECT_EQ(panel->get_horizontalFraction(), 1.0f); // fits, low edge below the view's
    RectOf(*content)->set_anchoredPosition(Vector2(0, 0));
    EXPECT_EQ(panel->get_verticalFraction(), 1.0f);
    panel->set_verticalFraction(0.5f);
    EXPECT_FLOAT_EQ(At().y, 150.0f);
    EXPECT_FLOAT_EQ(panel->get_verticalFraction(), 0.5f);
    panel->set_scrollVelocity(Vector2(0, 50));
    panel->set_verticalFraction(0.5f); // nothing to move: the speed stays
    EXPECT_EQ(panel->get_scrollVelocity(), Vector2(0, 50));
    panel->set_verticalFraction(kNaN);
    EXPECT_FLOAT_EQ(At().y, 150.0f);
    panel->set_verticalFraction(0.0f);
    EXPECT_FLOAT_EQ(At().y, 300.0f);
    EXPECT_EQ(panel->get_scrollVelocity(), Vector2(0, 0));

    // A viewport given later takes the place of the one resolved before.
    GameObject& lower = Filling("Lower", *panelObject);
    panel->set_viewportRect(RectOf(lower));
    EXPECT_TRUE(SameObject(panel->get_effectiveViewRect(), RectOf(lower)));
}

TEST_F(ScrollCase, InertiaDecaysPerSecondAndStopsBelowOneUnit)
{
    Hub();
    mr::Ref<ScrollPanel> panel = Panel(100, 400, [](mr::Ref<ScrollPanel> p) { p->movementKind = MovementKind::Unbounded; });
    Frame();
    panel->set_scrollVelocity(Vector2(0, 1000));
    Frame(60);
    EXPECT_NEAR(panel->get_scrollVelocity().y, 135.0f, 0.05f);
    Frame(150);
    EXPECT_EQ(panel->get_scrollVelocity().y, 0.0f);
    const float rest = At().y;
    Frame(5);
    EXPECT_EQ(At().y, rest);
    EXPECT_GT(rest, 400.0f);

    // A drag's measured speed becomes the coasting speed.
    Drag(panel, Vector2(50, 50), Vector2(50, 60), false);
    Frame();
    EXPECT_GT(panel->get_scrollVelocity().y, 50.0f);
    mr::Ref<PointerEventRecord> end = Pointer();
    panel->OnDragEnded(end);
    const float released = At().y;
    Frame();
    EXPECT_GT(At().y, released);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(ScrollCase, TheSpringBackFollowsACriticallyDampedMotion)
{
    Hub();
    Panel(100, 400);
    Frame();
    const float x0 = 100.0f; // pushed 100 units below the top limit, at rest
    RectOf(*content)->set_anchoredPosition(Vector2(0, -x0));
    const double omega = 2.0 / 0.1;
    double worst = 0.0;
    for (int step = 1; step <= 200; ++step)
    {
        Frame();
        const double t = step / 60.0;
        const double exact = (x0 + omega * x0 * t) * std::exp(-omega * t);
        worst = std::max(worst, std::fabs(-At().y - exact));
    }
    EXPECT_LT(worst, 0.01 * x0);
    EXPECT_NEAR(At().y, 0.0f, 0.01f);
}

TEST_F(ScrollCase, ValuesThatAreNotNumbersAndFramesWithoutTime)
{
    Hub();
    mr::Ref<ScrollPanel> panel = Panel(100, 400, [](mr::Ref<ScrollPanel> p) {
        p->springTime = kNaN;
        p->speedKeptPerSecond = kNaN;
    });
    Frame();
    RectOf(*content)->set_anchoredPosition(Vector2(0, -50));
    Frame();
    EXPECT_NEAR(At().y, 0.0f, 0.01f); // a spring without delay
    panel->set_movementKind(MovementKind::Unbounded);
    const Vector2 still = At();
    panel->set_scrollVelocity(Vector2(0, 500));
    Frame();
    EXPECT_EQ(panel->get_scrollVelocity(), Vector2(0, 0)); // nothing kept
    EXPECT_EQ(At(), still);
    panel->set_movementKind(MovementKind::Springy);

    // No frame time: no spring, no coasting and no speed measured; then on from where it was.
    panel->set_springTime(0.1f);
    panel->set_speedKeptPerSecond(0.135f);
    g_FrameTime = 0.0f;
    RectOf(*content)->set_anchoredPosition(Vector2(0, -50));
    panel->set_scrollVelocity(Vector2(0, 500));
    Frame(3);
    EXPECT_EQ(At().y, -50.0f);
    EXPECT_EQ(panel->get_scrollVelocity(), Vector2(0, 500));
    Drag(panel, Vector2(50, 50), Vector2(50, 60), false); // the press stops the content
    Frame();
    EXPECT_EQ(panel->get_scrollVelocity(), Vector2(0, 0)); // no speed measured over no time
    panel->OnDragEnded(Pointer());
    g_FrameTime = 1.0f / 60.0f;
    panel->set_scrollVelocity(Vector2(kNaN, kNaN));
    Frame(120);
    EXPECT_TRUE(std::isfinite(At().y));
    EXPECT_NEAR(At().y, 0.0f, 0.01f);

    // A content whose size is not a number has no box: it rests as if it fitted.
    RectOf(*content)->set_sizeDelta(Vector2(kNaN, kNaN));
    Frame(3);
    EXPECT_TRUE(std::isfinite(At().y));
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(ScrollCase, BarsShowHideAndFollowTheContent)
{
    Hub();
    mr::Ref<ScrollBarControl> vertical;
    mr::Ref<ScrollPanel> panel = Panel(100, 400, [&](mr::Ref<ScrollPanel> p) {
        vertical = BarOn(*panelObject, true, "Vertical");
        p->verticalBar = vertical;
        p->verticalBarVisibility = ScrollBarVisibility::HideWhenFits;
    });
    Frame(2);
    EXPECT_FLOAT_EQ(vertical->get_thumbFraction(), 0.25f);
    EXPECT_EQ(vertical->get_steppedValue(), 1.0f);

    // The bar and the panel feed each other once each way.
    panelEvents = barEvents = 0;
    vertical->SetValue(0.5f, true);
    EXPECT_FLOAT_EQ(At().y, 150.0f);
    Frame(3);
    EXPECT_EQ(barEvents, 1);
    EXPECT_EQ(panelEvents, 1);

    // Content 0.005 larger than the view needs no scrolling: the bar hides; outside play it shows.
    RectOf(*content)->set_sizeDelta(Vector2(100, 100.005f));
    Frame();
    EXPECT_FALSE(vertical->get_gameObject()->get_activeSelf());
    g_Playing = false;
    Frame();
    EXPECT_TRUE(panel->get_horizontalScrollingNeeded());
    EXPECT_TRUE(vertical->get_gameObject()->get_activeSelf());
    g_Playing = true;

    // Always shown follows the axis flag.
    panel->set_verticalBarVisibility(ScrollBarVisibility::AlwaysShown);
    panel->set_allowVertical(false);
    Frame();
    EXPECT_FALSE(vertical->get_gameObject()->get_activeSelf());
    panel->set_allowVertical(true);
    Frame();
    EXPECT_TRUE(vertical->get_gameObject()->get_activeSelf());

    // A content without size gives a full handle.
    RectOf(*content)->set_sizeDelta(Vector2(0, 0));
    panel->RecomputeBoxes();
    panel->SyncBars(Vector2(0, 0));
    EXPECT_EQ(vertical->get_thumbFraction(), 1.0f);

    // A replaced bar no longer moves the content; the new one does.
    RectOf(*content)->set_sizeDelta(Vector2(100, 400));
    mr::Ref<ScrollBarControl> replacement = BarOn(*panelObject, true, "Replacement");
    panel->set_verticalBar(replacement);
    Frame();
    const Vector2 before = At();
    vertical->SetValue(vertical->get_steppedValue() > 0.5f ? 0.1f : 0.9f, true);
    EXPECT_EQ(At(), before);
    replacement->SetValue(0.5f, true);
    EXPECT_FLOAT_EQ(At().y, 150.0f);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(ScrollCase, HidingBarsGrowTheViewportAndStopShortOfEachOther)
{
    Hub();
    mr::Ref<ScrollBarControl> vertical, horizontal;
    mr::Ref<ScrollPanel> panel = Panel(400, 400, [&](mr::Ref<ScrollPanel> p) {
        vertical = BarOn(*panelObject, true, "Vertical");
        horizontal = BarOn(*panelObject, false, "Horizontal");
        p->verticalBar = vertical;
        p->horizontalBar = horizontal;
        p->verticalBarVisibility = ScrollBarVisibility::HideAndGrowViewport;
        p->horizontalBarVisibility = ScrollBarVisibility::HideAndGrowViewport;
        p->verticalBarSpacing = 2;
        p->horizontalBarSpacing = 3;
    });
    panel->RunRebuildPhase(CanvasRebuildPhase::BeforeLayout);
    panel->ApplyHorizontalLayout();
    panel->ApplyVerticalLayout();
    EXPECT_EQ(RectOf(*viewport)->get_sizeDelta(), Vector2(-22, -23));
    mr::Ref<OndrelEngine::RectTransform> hRect = mr::As<OndrelEngine::RectTransform>(horizontal->get_transform());
    mr::Ref<OndrelEngine::RectTransform> vRect = mr::As<OndrelEngine::RectTransform>(vertical->get_transform());
    EXPECT_EQ(hRect->get_sizeDelta().x, -22.0f);
    EXPECT_EQ(vRect->get_sizeDelta().y, -23.0f);
    EXPECT_EQ(hRect->get_anchorMin().x, 0.0f);
    EXPECT_EQ(vRect->get_anchorMax().y, 1.0f);

    // Content that fits: the viewport fills the panel and the bars reach the corners.
    RectOf(*content)->set_sizeDelta(Vector2(50, 50));
    panel->ApplyHorizontalLayout();
    panel->ApplyVerticalLayout();
    EXPECT_EQ(RectOf(*viewport)->get_sizeDelta(), Vector2(0, 0));
    EXPECT_EQ(hRect->get_sizeDelta().x, 0.0f);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}
} // namespace ScrollPanelTesting

namespace ScrollPanelTesting
{
inline int g_CanvasUpdates = 0;

TEST_F(ScrollCase, APositionReadDuringTheRebuildDoesNotRunTheQueueAgain)
{
    Hub();
    mr::Ref<OndrelEngine::Canvas::WillRenderCanvasesHandler> counter =
        mr::New<OndrelEngine::Canvas::WillRenderCanvasesHandler>(mr::FromLambda([] { ++g_CanvasUpdates; }));
    OndrelEngine::Canvas::add_onWillRenderCanvases(counter);
    g_CanvasUpdates = 0;
    mr::Ref<ScrollPanel> panel = Panel(100, 400);
    mr::Ref<OndrelEngine::UI::CanvasRebuildQueue> queue = OndrelEngine::UI::CanvasRebuildQueue::get_Instance();
    // A graphic's rebuild (or a layout pass) that sets the position: no forced update inside it.
    for (bool* phase : {&queue->performingGraphicUpdate, &queue->performingLayoutUpdate})
    {
        *phase = true;
        panel->set_verticalFraction(0.5f);
        *phase = false;
        EXPECT_EQ(g_CanvasUpdates, 0);
    }
    // Outside the rebuild the first position forces the one update the panel waits for.
    panel->set_verticalFraction(0.25f);
    EXPECT_EQ(g_CanvasUpdates, 1);
    panel->set_verticalFraction(0.75f);
    EXPECT_EQ(g_CanvasUpdates, 1);
    OndrelEngine::Canvas::remove_onWillRenderCanvases(counter);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}
} // namespace ScrollPanelTesting

// The canvas scale controller over a recording canvas (root flag, render mode, target display
// and a count of the writes) and the screen stand-in: the screen-size blends, the physical units,
// world-space and nested canvases, the setters' clamps, quiet frames, disabling, and computed
// factors that are not positive numbers.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Layout/CanvasScaleController.h"
#include "Tests/Managed/OndrelEngine/UI/Layout/LayoutTestSupport.h"

namespace CanvasScaleControllerTests
{
using namespace LayoutTestSupport;

// Each test takes a controller from Controller(), changes its settings or the shared globals for
// the screen and canvas, runs it by a direct Update() or a harness frame, and reads the result
// back from g_Canvas. g_Width, g_Height, g_Dpi and g_Canvas carry state between the steps of a
// test, so a step that changes one must allow for what later steps expect of it. The expected
// factors rest on a 1600 x 900 screen, which the fixture does not set itself. The write count
// tells a value that was written again from one that was left alone, which the scale alone cannot
// show.
class ScaleControllerCase : public LayoutCase
{
protected:
    RecordingCanvasFakes fakes;

    void TearDown() override
    {
        // The canvas fakes are detached while everything LayoutCase set up is still in place.
        fakes.Detach();
        LayoutCase::TearDown();
    }
    // A controller on an object whose canvas is the recording one.
    mr::Ref<CanvasScaleController> Controller()
    {
        GameObject& owner = Node("canvas", nullptr, 100, 100);
        mr::Ref<CanvasScaleController> controller = Add<CanvasScaleController>(owner);
        // The canvas goes straight into the field because this helper puts no canvas component on
        // the object; the controller's reads and writes then land in g_Canvas.
        controller->canvas = fakes.Canvas();
        return controller;
    }
};

TEST_F(ScaleControllerCase, ScreenSizeAndPhysicalSizeTable)
{
    using M = ScreenMatchMode;
    using U = PhysicalUnit;
    struct Row
    {
        const char* name;
        CanvasScaleMode scaleMode;
        M match;
        // Position between the width ratio (0) and the height ratio (1), taken in log space: 0.5
        // gives 2^((log2 2 + log2 1.5) / 2) = sqrt(2 * 1.5), about 1.732, and not the plain mean
        // 1.75.
        float blend;
        U unit;
        // Expected on the canvas after one Update(). For points, 96 dots over 72 points to the
        // inch give a scale of 1.3333, and the pixels per unit become 100 * 72 / 96 = 75. The
        // other two modes leave the pixels per unit at 100.
        float scale, pixelsPerUnit;
    };
    // 1600 x 900 against 800 x 600: rx 2, ry 1.5; DPI 0 falls back to 96.
    const Row rows[] = {
        {"blend 0", CanvasScaleMode::FollowScreenSize, M::LogBlend, 0, U::Points, 2, 100},
        {"blend 1", CanvasScaleMode::FollowScreenSize, M::LogBlend, 1, U::Points, 1.5f, 100},
        {"blend 0.5", CanvasScaleMode::FollowScreenSize, M::LogBlend, 0.5f, U::Points, std::sqrt(3.0f), 100},
        {"blend 1.7 used as 1", CanvasScaleMode::FollowScreenSize, M::LogBlend, 1.7f, U::Points, 1.5f, 100},
        {"smaller", CanvasScaleMode::FollowScreenSize, M::UseSmallerRatio, 0, U::Points, 1.5f, 100},
        {"larger", CanvasScaleMode::FollowScreenSize, M::UseLargerRatio, 0, U::Points, 2, 100},
        {"points", CanvasScaleMode::FixedPhysicalSize, M::LogBlend, 0, U::Points, 96.0f / 72, 75},
        {"centimetres", CanvasScaleMode::FixedPhysicalSize, M::LogBlend, 0, U::Centimeters, 96.0f / 2.54f, 100 * 2.54f / 96},
        {"millimetres", CanvasScaleMode::FixedPhysicalSize, M::LogBlend, 0, U::Millimeters, 96.0f / 25.4f, 100 * 25.4f / 96},
        {"inches", CanvasScaleMode::FixedPhysicalSize, M::LogBlend, 0, U::Inches, 96, 100.0f / 96},
        {"picas", CanvasScaleMode::FixedPhysicalSize, M::LogBlend, 0, U::Picas, 16, 100 * 6.0f / 96},
        {"fixed", CanvasScaleMode::FixedPixelSize, M::LogBlend, 0, U::Points, 1, 100},
    };
    for (const Row& row : rows)
    {
        // A new controller per row starts from the default settings, so no row depends on the one
        // before it.
        mr::Ref<CanvasScaleController> controller = Controller();
        controller->set_scaleMode(row.scaleMode);
        controller->set_matchMode(row.match);
        controller->set_widthHeightBlend(row.blend);
        controller->set_physicalUnit(row.unit);
        controller->Update();
        // A tolerance is needed because the logarithms and quotients such as 96 / 2.54 have no
        // exact float value.
        EXPECT_NEAR(g_Canvas.scaleFactor, row.scale, 1e-4) << row.name;
        EXPECT_NEAR(g_Canvas.pixelsPerUnit, row.pixelsPerUnit, 1e-4) << row.name;
        EXPECT_EQ(controller->get_widthHeightBlend(), row.blend) << row.name; // stored unclamped
        // Disabling puts the canvas back to scale 1 and 100 pixels per unit, so a row cannot pass
        // on its predecessor's values and no two enabled controllers share the canvas.
        NativeOf(controller)->SetEnabled(false);
    }
}

TEST_F(ScaleControllerCase, WorldNestedAndDisplayCanvases)
{
    mr::Ref<CanvasScaleController> controller = Controller();
    controller->set_scaleMode(CanvasScaleMode::FollowScreenSize);
    controller->set_worldCanvasScaleFactor(0.25f);
    g_Canvas.renderMode = 2; // world space: the world factor whatever the mode
    controller->Update();
    EXPECT_EQ(g_Canvas.scaleFactor, 0.25f);

    g_Canvas.renderMode = 0;
    g_Canvas.targetDisplay = 1; // only one display: the screen's size
    controller->Update();
    // Out of world space the screen ratio counts again. With the default blend and reference the
    // width decides: 1600 / 800 = 2.
    EXPECT_EQ(g_Canvas.scaleFactor, 2.0f);

    g_Canvas.root = false; // a nested canvas is never written
    g_Canvas.writes = 0;
    // Twice the width would give a scale of 4, so a write to the nested canvas would show in the
    // scale as well as in the count.
    g_Width = 3200;
    controller->Update();
    EXPECT_EQ(g_Canvas.writes, 0);
    EXPECT_EQ(g_Canvas.scaleFactor, 2.0f);
}

TEST_F(ScaleControllerCase, SetterClampsQuietFramesAndDisabling)
{
    mr::Ref<CanvasScaleController> controller = Controller();
    controller->set_fixedScaleFactor(0);
    EXPECT_EQ(controller->get_fixedScaleFactor(), 0.01f);
    controller->set_defaultSpriteDpi(0);
    EXPECT_EQ(controller->get_defaultSpriteDpi(), 1.0f);
    // Only the component too close to 0 is moved. The screen size is divided by the reference, so
    // a 0 would make the ratio infinite.
    controller->set_referenceResolution(Vector2(0, 600));
    EXPECT_EQ(controller->get_referenceResolution().x, 0.00001f);
    EXPECT_EQ(controller->get_referenceResolution().y, 600.0f);
    // The sign survives the clamp: -0.000001 is pushed out to -0.00001. Negative zero is not less
    // than zero, so it takes the positive limit.
    controller->set_referenceResolution(Vector2(-0.0f, -0.000001f));
    EXPECT_EQ(controller->get_referenceResolution().x, 0.00001f);
    EXPECT_EQ(controller->get_referenceResolution().y, -0.00001f);

    controller->set_fixedScaleFactor(3);
    harness.Step(0.02f); // "Update"
    EXPECT_EQ(g_Canvas.scaleFactor, 3.0f);
    EXPECT_EQ(g_Canvas.writes, 1); // the pixels per unit were 100 already
    for (int frame = 0; frame < 3; ++frame)
        harness.Step(0.02f);
    EXPECT_EQ(g_Canvas.writes, 1);

    // Disabling restores the neutral scale at once, without waiting for a frame. The pixels per
    // unit are 100 already, so this adds a single write, from 1 to 2.
    NativeOf(controller)->SetEnabled(false);
    EXPECT_EQ(g_Canvas.scaleFactor, 1.0f);
    EXPECT_EQ(g_Canvas.pixelsPerUnit, 100.0f);
    EXPECT_EQ(g_Canvas.writes, 2);
    harness.Step(0.02f);
    EXPECT_EQ(g_Canvas.writes, 2);
}

TEST_F(ScaleControllerCase, AFactorThatIsNotAPositiveNumberKeepsThePreviousOneAndLogsOnceUntilItRecovers)
{
    mr::Ref<CanvasScaleController> controller = Controller();
    controller->set_scaleMode(CanvasScaleMode::FollowScreenSize);
    controller->Update();
    ASSERT_EQ(g_Canvas.scaleFactor, 2.0f);
    // The count after the first good update; neither the faults nor the recoveries below may raise
    // it.
    const int32_t writes = g_Canvas.writes;
    struct Bad
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. They set the
        // controller's fields directly, so no setter can clamp the bad value first.
        void (*apply)(CanvasScaleController&);
    };
    // NaN fails every ordered comparison, so a check for "factor <= 0" would let it through; the
    // NaN rows hold the controller to requiring a factor above 0.
    const Bad bad[] = {
        {"zero screen", [](CanvasScaleController&) { g_Width = 0; }},
        {"negative reference", [](CanvasScaleController& c) { c.referenceResolution = Vector2(-800, 600); }},
        {"NaN reference", [](CanvasScaleController& c) { c.referenceResolution = Vector2(std::numeric_limits<float>::quiet_NaN(), 600); }},
        {"unknown match mode", [](CanvasScaleController& c) { c.matchMode = static_cast<ScreenMatchMode>(9); }},
        {"smaller with a zero screen", [](CanvasScaleController& c) {
             // The ratios are now 1600 / 800 = 2 and 0 / 600 = 0, and the smaller one makes the
             // factor 0.
             g_Height = 0;
             c.matchMode = ScreenMatchMode::UseSmallerRatio;
         }},
        {"negative DPI", [](CanvasScaleController& c) {
             c.scaleMode = CanvasScaleMode::FixedPhysicalSize;
             // Only a DPI of 0 is replaced by 96. A negative one goes into the division and gives
             // a negative factor.
             g_Dpi = -96;
         }},
        {"NaN DPI", [](CanvasScaleController& c) {
             c.scaleMode = CanvasScaleMode::FixedPhysicalSize;
             g_Dpi = std::numeric_limits<float>::quiet_NaN();
         }},
    };
    for (const Bad& b : bad)
    {
        b.apply(*controller.get());
        controller->Update();
        // The second update with the same fault must not log again.
        controller->Update();
        EXPECT_EQ(g_Canvas.scaleFactor, 2.0f) << b.name;
        EXPECT_EQ(g_Canvas.writes, writes) << b.name;
        // Back to a good state, which writes nothing new either.
        g_Width = 1600;
        // No Update() runs on the restored values inside the loop, so the controller sees one
        // unbroken fault through all seven rows. That is why 14 faulty updates leave a single log
        // entry below.
        g_Height = 900;
        g_Dpi = 0;
        controller->scaleMode = CanvasScaleMode::FollowScreenSize;
        controller->referenceResolution = Vector2(800, 600);
        controller->matchMode = ScreenMatchMode::LogBlend;
    }
    EXPECT_EQ(Logged("not a positive number"), 1u);
    controller->Update(); // recovered: the next fault is reported again
    g_Width = 0;
    controller->Update();
    EXPECT_EQ(Logged("not a positive number"), 2u);
    // The recovering update computed 2 again, which the canvas still held, so it wrote nothing.
    EXPECT_EQ(g_Canvas.writes, writes);
}
} // namespace CanvasScaleControllerTests

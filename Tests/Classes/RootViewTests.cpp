// The root view, the view controllers and the orientation handling of the application controller,
// on the Metal stand-in with a recording surface device and the UIKit stand-in's scripted rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Classes/ApplicationShell.h"
#include "Classes/Ondrel/MetalHelper.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/UI/OndrelView.h"
#include "Classes/UI/OndrelViewControllerBase+iOS.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/SplashScreen.h"
#include "Platform/Foundation/NSAssertionHandler.h"
#include "Platform/Metal/CAMetalLayer.h"
#include "Platform/QuartzCore/Transaction.h"
#include "Platform/UIKit/InterfaceRotation.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/Math/Color.h"
#include "Tests/Classes/DisplayTestSupport.h"
#include "Tests/Classes/ViewTestSupport.h"
#include "Tests/Platform/Foundation/NSLogCapture.h"
#include "Tests/Runtime/Core/LabelAllocationCounter.h"

namespace
{
// Runs what the main queue holds (layouts, transition completions).
void DrainMainQueue()
{
    // The time limit is the present moment, so a turn does not wait for work. The loop ends at the
    // first turn that reports nothing done, and after 16 turns at the latest, so work that keeps
    // queueing more cannot hang a test.
    NSRunLoop& loop = NSRunLoop::Main();
    for (int turn = 0; turn < 16 && loop.RunOnce(NSDefaultRunLoopMode, loop.Now()); ++turn)
    {
    }
}

bool Near(double a, double b)
{
    // Rotated sizes and angles pass through sine and cosine, where a quarter turn does not give an
    // exact zero, so they are compared with a small absolute tolerance.
    return std::fabs(a - b) < 1e-9;
}

// Covers the plain functions without any view: conversion of values, turning by a transform, the
// transform between two orientations, and reading an orientation from an origin.
TEST(OrientationSupport, ConversionsMasksAndTransformsFollowTheirTables)
{
    // 1 to 4 map to themselves and anything else becomes 1. Both directions of the conversion
    // share the table.
    const struct
    {
        int64_t value;
        int converted;
    } conversions[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 1}, {-1, 1}, {99, 1}};
    for (const auto& row : conversions)
    {
        EXPECT_EQ(ToScreenOrientation(row.value), row.converted) << row.value;
        EXPECT_EQ(ToInterfaceOrientation(static_cast<int>(row.value)), row.converted) << row.value;
    }

    // Positive quarter turns go 1, 3, 2, 4 and back to 1, and negative ones run the other way. So
    // 4 turned by 180 passes 1 and ends at 3, and 4 turned by -90 is 2.
    const struct
    {
        int64_t orientation;
        double degrees;
        int64_t after;
    } turns[] = {{1, 90, 3}, {4, -90, 2}, {3, 180, 4}, {2, -180, 1}, {1, -90, 4}, {2, 90, 4}, {3, 90, 2}, {4, 180, 3}, {1, 0, 1}, {3, 0, 3}};
    for (const auto& row : turns)
        EXPECT_EQ(OrientationAfterTransform(row.orientation, CGAffineTransformMakeRotation(row.degrees * M_PI / 180.0)), row.after)
            << row.orientation << " by " << row.degrees;
    EXPECT_EQ(OrientationAfterTransform(2, CGAffineTransform{0, 0, 0, 0, 0, 0}), 2) << "no coordinator: no rotation";

    // 7 is not one of the four orientations: the value comes back unchanged and the angle is
    // printed. `GetCapturedStdout` also ends the capture, so the two calls must stay paired.
    testing::internal::CaptureStdout();
    EXPECT_EQ(OrientationAfterTransform(7, CGAffineTransformMakeRotation(M_PI_2)), 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "rotation unhandled: 90\n");

    NSAssertionHandler& handler = NSAssertionHandler::CurrentHandler();
    const int before = handler.FailureCount();
    // 45 degrees is not a quarter turn. The assertion is counted and execution goes on, returning
    // the orientation it was given.
    EXPECT_EQ(OrientationAfterTransform(1, CGAffineTransformMakeRotation(M_PI / 4)), 1);
    EXPECT_EQ(handler.FailureCount(), before + 1);
    EXPECT_EQ(handler.LastDescription(), "rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");

    // Turning between two orientations is undoing one and applying the other.
    const CGAffineTransform between = TransformBetweenOrientations(3, 2);
    EXPECT_EQ(OrientationAfterTransform(3, between), 2);
    EXPECT_TRUE(CGAffineTransformIsIdentity(TransformForOrientation(1)));
    // An unknown orientation gets the identity, the same as orientation 1.
    EXPECT_TRUE(CGAffineTransformIsIdentity(TransformForOrientation(9)));

    constexpr double kEpsilon = 1.1920928955078125e-7;
    // Only whether x and y are zero matters: neither is 1, both are 2, x alone is 3 and y alone is
    // 4. Half of `kEpsilon` still counts as zero, while `kEpsilon` itself does not.
    const struct
    {
        CGPoint origin;
        int64_t orientation;
    } origins[] = {{{0, 0}, 1}, {{kEpsilon / 2, -kEpsilon / 2}, 1}, {{375, 667}, 2}, {{375, 0}, 3}, {{0, 667}, 4}, {{kEpsilon, 0}, 3},
        {{0, kEpsilon}, 4}};
    for (const auto& row : origins)
        EXPECT_EQ(InterfaceOrientationFromFixedOrigin(row.origin), row.orientation) << row.origin.x << ", " << row.origin.y;
}

// Sets up Metal and a screen manager of its own for tests that need a real root view. A test calls
// `MakeRootView` for the screen it wants; the view does not exist before that.
class RootViewTest : public DisplayFixture
{
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        // The interface is chosen before rendering is initialized, and the layer class is set
        // last, still ahead of the first view, because a view takes its layer from it.
        ASSERT_TRUE(Select(apiMetal));
        InitRenderingMTL();
        // The previous manager is kept because `screen` is a member and dies with the fixture.
        m_PreviousScreen = SetScreenManager(&screen);
        OndrelRenderingView::InitializeForAPI(apiMetal);
    }
    void TearDown() override
    {
        // Window and view are released while the display and the screen manager they work with are
        // still in place.
        window.Reset();
        view.Reset();
        SetActiveColorSpaceQuery(nullptr);
        SetScreenManager(m_PreviousScreen);
        ResetScreenManagerIPhoneState();
        DisplayFixture::TearDown();
    }
    /// A device of the screen (points at scale), the root view over it and the main display.
    void MakeRootView(double width, double height, double scale, UIEdgeInsets insets = UIEdgeInsets(), const char* system = "11.4")
    {
        // The profile must be in force before the view and the window are made, since both take
        // their size from the main screen.
        DeviceProfile profile = MakeViewProfile(width, height, scale, 0, system, insets);
        profile.metal = true;
        UseDeviceProfile(profile);
        view = OndrelView::InitFromMainScreen();
        window = MakeNSRef<UIWindow>(UIScreen::MainScreen()->Bounds());
        DisplayManager::Instance()->MainDisplay()->CreateWithWindowAndView(window.Get(), view.Get());
    }
    OndrelDisplaySurfaceMTL* Surface() const { return DisplayManager::Instance()->MainDisplay()->SurfaceMTL(); }

    ScreenManagerIPhone screen;
    NSRef<OndrelView> view;
    NSRef<UIWindow> window;

private:
    ScreenManager* m_PreviousScreen = nullptr;
};

// Records the render delegate's calls; may change the sample count it is offered.
class CountingDelegate : public RenderPluginDelegate
{
public:
    bool RespondsToSelector(const char* name) const override
    {
        return std::string(name) == "onBeforeMainDisplaySurfaceRecreate:" || std::string(name) == "onAfterMainDisplaySurfaceRecreate"
               || RenderPluginDelegate::RespondsToSelector(name);
    }
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override
    {
        // Width is noted as it was offered, before the sample count is changed.
        ++before;
        seenWidth = params->renderWidth;
        if (sampleCount >= 0)
            params->sampleCount = sampleCount;
    }
    void OnAfterMainDisplaySurfaceRecreate() override { ++after; }
    int before = 0;
    int after = 0;
    int seenWidth = 0;
    // Negative means leave the offered value alone; 0 or more is written into the parameters.
    int sampleCount = -1;
};

// Follows one size from points to the drawable, including the correction of an orientation that
// does not fit the size.
TEST_F(RootViewTest, SurfaceSizeTruncatesKeepsTheAgreeingOrientationAndSizesTheMetalDrawable)
{
    MakeRootView(375, 667, 2);
    EXPECT_TRUE(view->IsMultipleTouchEnabled());
    EXPECT_TRUE(view->IsExclusiveTouch());
    ASSERT_NE(dynamic_cast<CAMetalLayer*>(view->Layer()), nullptr);
    EXPECT_FALSE(dynamic_cast<CAMetalLayer*>(view->Layer())->FramebufferOnly());
    EXPECT_EQ(view->ContentOrientation(), 0) << "unknown until the first orientation";

    // A previous orientation of 0 means there was none, so the content orientation is set to 1
    // outright.
    view->WillRotateToOrientation(1, 0);
    // At scale 2 this is 201.4 by 100.4 pixels, cut to 201 by 100. Rounding up or truncating the
    // points first would give other numbers.
    view->OnUpdateSurfaceSize(CGSize{100.7, 50.2});
    int width = 0, height = 0;
    GetRenderingSurfaceSize(width, height);
    EXPECT_EQ(width, 201);
    EXPECT_EQ(height, 100);
    // The size is wider than high while the content is portrait, so the content orientation moves
    // from 1 to 3.
    EXPECT_EQ(view->ContentOrientation(), 3) << "a landscape size turns portrait content";
    auto* layer = static_cast<CAMetalLayer*>(view->Layer());
    EXPECT_EQ(layer->DrawableWidth(), 201u);
    EXPECT_EQ(layer->DrawableHeight(), 100u);

    // Under OpenGL ES the layer is not a Metal layer and no drawable size is set.
    OndrelRenderingView::InitializeForAPI(apiOpenGLES3);
    NSRef<OndrelView> gles = MakeNSRef<OndrelView>(CGRect{{0, 0}, {10, 10}}, 2.0);
    EXPECT_NE(dynamic_cast<CAEAGLLayer*>(gles->Layer()), nullptr);
}

TEST_F(RootViewTest, LayerClassIsNilUntilTheInterfaceIsKnown)
{
    // The fixture has already set the class for Metal, so it is cleared to reach the unset state.
    OndrelRenderingView::ResetLayerClass();
    EXPECT_EQ(OndrelRenderingView::LayerClass(), nullptr);
    OndrelRenderingView::InitializeForAPI(2);
    ASSERT_NE(OndrelRenderingView::LayerClass(), nullptr);
    EXPECT_STREQ(OndrelRenderingView::LayerClass()->name, "CAEAGLLayer");
    OndrelRenderingView::InitializeForAPI(3);
    EXPECT_STREQ(OndrelRenderingView::LayerClass()->name, "CAEAGLLayer");
    OndrelRenderingView::InitializeForAPI(4);
    ASSERT_NE(OndrelRenderingView::LayerClass(), nullptr);
    EXPECT_STREQ(OndrelRenderingView::LayerClass()->name, "CAMetalLayer");
    // An unknown interface clears the class; the Metal class of the previous call must not remain.
    OndrelRenderingView::InitializeForAPI(7);
    EXPECT_EQ(OndrelRenderingView::LayerClass(), nullptr);
}

// Insets are given in points from the top, while the result is in pixels with the origin at the
// bottom left.
TEST_F(RootViewTest, SafeAreaIsInPixelsFromTheBottomLeftAndTheWholeViewBeforeEleven)
{
    MakeRootView(375, 812, 3, UIEdgeInsets{44, 0, 34, 0});
    const CGRect area = ComputeSafeArea(view.Get());
    EXPECT_EQ(area.origin.x, 0);
    // The bottom inset sets the origin: 34 * 3 = 102. The height loses both insets, (812 - 44 -
    // 34) * 3 = 2202, and the width none, 375 * 3 = 1125.
    EXPECT_EQ(area.origin.y, 102);
    EXPECT_EQ(area.size.width, 1125);
    EXPECT_EQ(area.size.height, 2202);
    // The screen manager has to report the same area as the direct computation.
    const Rectf reported = screen.GetSafeArea();
    EXPECT_EQ(reported.y, 102.0f);
    EXPECT_EQ(reported.height, 2202.0f);

    // The old window and view go before the profile changes under them.
    window.Reset();
    view.Reset();
    MakeRootView(375, 812, 3, UIEdgeInsets{44, 0, 34, 0}, "10.3");
    const CGRect whole = ComputeSafeArea(view.Get());
    EXPECT_EQ(whole.origin.y, 0);
    // The insets are still in the profile but do not count on 10.3: 812 * 3 = 2436.
    EXPECT_EQ(whole.size.height, 2436);
}

// Walks one view through the cases in order: graphics not ready, first creation, nothing changed,
// and a changed setting. Each step builds on the surface left by the one before.
TEST_F(RootViewTest, RecreationFollowsSizeAndSettingsAndTheDelegatesChanges)
{
    MakeRootView(160, 120, 2);
    // Landscape content matches the wide view, so the size update has no orientation to correct.
    view->WillRotateToOrientation(3, 0);
    view->OnUpdateSurfaceSize(view->Bounds().size);
    NSRef<CountingDelegate> delegate = MakeNSRef<CountingDelegate>();
    AppController->SetRenderDelegate(delegate.Get());

    // Before graphics only the flag clears.
    view->SetBounds(CGRect{{0, 0}, {160, 100}});
    view->LayoutIfNeeded();
    EXPECT_TRUE(view->ShouldRecreateView());
    view->RecreateRenderingSurfaceIfNeeded();
    EXPECT_FALSE(view->ShouldRecreateView());
    EXPECT_EQ(delegate->before, 0);

    // From here on a recreation really builds a surface and calls the delegate.
    gfxInitialized = true;
    delegate->sampleCount = 4;
    // A query result of 1 selects the linear colour space, which shows up as `srgbFormat` 1 on the
    // surface.
    SetActiveColorSpaceQuery([] { return 1; });
    view->RecreateRenderingSurface();
    ASSERT_NE(Surface(), nullptr);
    EXPECT_EQ(delegate->before, 1);
    EXPECT_EQ(delegate->after, 1);
    // 160 points at scale 2 are 320 pixels. The height below is 100 * 2 = 200, taken from the
    // bounds set above and not from the 120 of the screen.
    EXPECT_EQ(delegate->seenWidth, 320);
    EXPECT_EQ(Surface()->targetWidth, 320u);
    EXPECT_EQ(Surface()->targetHeight, 200u);
    EXPECT_EQ(Surface()->sampleCount, 4) << "the delegate's value";
    EXPECT_EQ(Surface()->srgbFormat, 1) << "linear colour space";

    // An unchanged layout sets nothing, and nothing is recreated while the settings hold.
    view->SetNeedsLayout();
    view->LayoutIfNeeded();
    EXPECT_FALSE(view->ShouldRecreateView());
    delegate->sampleCount = -1;
    // The delegate's 4 differs from the engine's setting of 0. Left in place, that difference
    // alone would count as a changed setting and trigger a recreation.
    Surface()->sampleCount = 0; // as the engine's own setting (no quality settings: 0)
    {
        // These two checks are meant to be run again and again with nothing to do, so they must
        // leave no allocation behind. The expectation sits inside the scope because it reads the
        // counter.
        LabelAllocationCounter allocations(kMemNewDelete);
        view->RecreateRenderingSurfaceIfNeeded();
        AppController->CheckOrientationRequest();
        EXPECT_EQ(allocations.Live(), 0);
    }
    EXPECT_EQ(delegate->before, 1);

    // A changed setting recreates.
    SetActiveColorSpaceQuery(nullptr);
    view->RecreateRenderingSurfaceIfNeeded();
    EXPECT_EQ(delegate->before, 2);
    EXPECT_EQ(Surface()->srgbFormat, 0);
    // Detached before the local reference to the delegate ends.
    AppController->SetRenderDelegate(nullptr);
}

// Once the engine has started, a new surface is filled by an extra frame that is not presented.
// Pausing drops that frame but not the recreation.
TEST_F(RootViewTest, AfterTheStartARecreationFillsTheSurfaceWithAnUnpresentedFrameUnlessPaused)
{
    MakeRootView(100, 100, 1);
    gfxInitialized = true;
    isEngineStarted = true;
    std::vector<bool> presentBlocked;
    // Read inside the frame, because the flag is set just for that time and is false again
    // afterwards.
    engine.onPlayerLoopStep = [&] { presentBlocked.push_back(repaintWithoutPresent); };
    view->RecreateRenderingSurface();
    EXPECT_EQ(presentBlocked, std::vector<bool>{true});
    EXPECT_FALSE(repaintWithoutPresent);

    engine.paused = true;
    // The changed height makes a recreation due, so that `DidRotate` has something to do.
    view->SetBounds(CGRect{{0, 0}, {100, 90}});
    view->LayoutIfNeeded();
    view->DidRotate();
    // The count is still the single frame from the first recreation.
    EXPECT_EQ(presentBlocked.size(), 1u) << "paused: no frame";
    EXPECT_FALSE(view->ShouldRecreateView());
}

// Content turns by the same angle as the interface, whichever orientation it had before. It is not
// simply set to the new interface orientation.
TEST_F(RootViewTest, ContentOrientationTurnsWithTheInterface)
{
    MakeRootView(100, 200, 1);
    // In the last row the interface goes from 1 to 4, a turn of -90 degrees; content at 2 turned
    // by -90 is 3. With `from` 0 there is no turn and `to` is taken directly, where the unknown 9
    // becomes 1.
    const struct
    {
        int64_t content, to, from, after;
    } rows[] = {{1, 2, 1, 2}, {0, 4, 0, 4}, {3, 9, 0, 1}, {1, 3, 1, 3}, {3, 1, 3, 1}, {2, 4, 1, 3}};
    for (const auto& row : rows)
    {
        // Brings the content to the row's starting value by way of a call without a previous
        // orientation.
        view->WillRotateToOrientation(row.content, 0);
        view->WillRotateToOrientation(row.to, row.from);
        EXPECT_EQ(view->ContentOrientation(), row.after) << row.content << ": " << row.from << " -> " << row.to;
    }
}

// Runs without the fixture, so the version flag and the rotation state are set by hand and the
// flags are put back at the end.
TEST(OrientationSupportView, ApplyOrientationTurnsTheBoundsAndTheTransform)
{
    g_SystemVersionFlags.ios80orNewer = true;
    ResetInterfaceRotation();
    NSRef<UIViewController> controller = MakeNSRef<UIViewController>();
    NSRef<UIView> view = MakeNSRef<UIView>(CGRect{{0, 0}, {320, 480}});
    // Orientation 3 is a quarter turn: the bounds change from 320 by 480 to 480 by 320 and the
    // transform carries the 90 degrees.
    ApplyOrientationToView(controller.Get(), view.Get(), 3);
    EXPECT_TRUE(Near(view->Bounds().size.width, 480));
    EXPECT_TRUE(Near(view->Bounds().size.height, 320));
    // For a pure rotation the angle is the arc tangent of `b` over `a`.
    EXPECT_TRUE(Near(std::atan2(view->Transform().b, view->Transform().a), M_PI_2));
    g_SystemVersionFlags = ShellSystemVersionFlags();
}

// Listens to some of the controller notifications.
class AppearanceListener : public NSObject, public ViewControllerListener
{
public:
    // Answers the names in `selectors` and whatever the base object answers, so a test picks its
    // notifications without a new class.
    bool RespondsToSelector(const char* name) const override
    {
        for (const std::string& s : selectors)
            if (s == name)
                return true;
        return NSObject::RespondsToSelector(name);
    }
    void ViewWillAppear(const NSNotification& n) override { seen.push_back("willAppear"), objects.push_back(n.object); }
    void ViewDidAppear(const NSNotification& n) override { seen.push_back("didAppear"), objects.push_back(n.object); }
    void InterfaceWillChangeOrientation(const NSNotification&) override { seen.push_back("interfaceWill"); }
    void InterfaceDidChangeOrientation(const NSNotification&) override { seen.push_back("interfaceDid"); }
    // Fill this before registering: registration subscribes for the selectors answered at that
    // time.
    std::vector<std::string> selectors;
    std::vector<std::string> seen;
    // Plain pointers for comparing the sender; they do not keep the objects alive.
    std::vector<NSObject*> objects;
};

// The controller with the orientation calls recorded.
class OrientationRecordingController : public OndrelAppController
{
public:
    NSRef<UIViewController> CreateOndrelViewControllerForOrientation(int64_t orientation) override
    {
        // Noted before the base call, so a request is recorded even when the base refuses the
        // orientation.
        calls.push_back("create " + std::to_string(orientation));
        return OndrelAppController::CreateOndrelViewControllerForOrientation(orientation);
    }
    // Records the call without passing it to the base class.
    void WillTransitionToViewController(UIViewController* to, UIViewController* from) override
    {
        calls.push_back(std::string("transition to ") + (to != nullptr ? to->ClassName() : "nil"));
    }
    std::vector<std::string> calls;
};

// Adds a controller that records its calls, plus helpers to launch it and to run single ticks.
// Tests here go through the whole path from an orientation request to the turned interface.
class ViewHandlingTest : public RootViewTest
{
protected:
    void SetUp() override
    {
        RootViewTest::SetUp();
        controller = OndrelAppController::Create<OrientationRecordingController>();
        // 15 sets the four lowest bits, enabling the four orientations, so that a test narrows
        // them itself.
        screen.SetOrientationEnabled(15, true);
    }
    OrientationRecordingController& App() { return static_cast<OrientationRecordingController&>(*controller); }
    /// Launch as the system does, with the engine asking for `orientation` (5: autorotation).
    void Launch(int orientation, double width = 320, double height = 480)
    {
        // At scale 1 points and pixels are equal, which keeps the expected sizes readable.
        DeviceProfile profile = MakeViewProfile(width, height, 1);
        profile.metal = true;
        UseDeviceProfile(profile);
        // The request is in place before the launch, since the start picks its root controller by
        // it.
        screen.RequestOrientation(orientation);
        App().ApplicationDidFinishLaunching(nullptr, PropertyListValue());
        App().SetPaused(false);
        App().StartOndrel(nullptr);
        // Layouts and transition completions wait on the main queue, so the checks after a launch
        // need them done.
        DrainMainQueue();
    }
    void Tick()
    {
        // One pass of the display-link work, which is where a pending orientation request is taken
        // up, followed by what it queued.
        App().Repaint();
        DrainMainQueue();
    }
    // The bundle's property list names portrait alone as supported. As a member it stays in force
    // for the whole test.
    ScopedTestBundle bundle{"<key>UISupportedInterfaceOrientations</key><array><string>UIInterfaceOrientationPortrait</string></array>"};
};

// A fixed controller for orientation n has the mask `1 << n`, so 1 to 4 give 2, 4, 8 and 16.
TEST_F(ViewHandlingTest, FixedControllersAllowTheirOrientationAndReportItBeforeAppearing)
{
    const struct
    {
        int64_t orientation;
        const char* name;
        uint64_t mask;
    } rows[] = {{1, "OndrelPortraitOnlyViewController", 2}, {2, "OndrelPortraitUpsideDownOnlyViewController", 4},
        {3, "OndrelLandscapeRightOnlyViewController", 8}, {4, "OndrelLandscapeLeftOnlyViewController", 16}};
    for (const auto& row : rows)
    {
        NSRef<UIViewController> fixed = App().CreateOndrelViewControllerForOrientation(row.orientation);
        ASSERT_TRUE(fixed);
        EXPECT_STREQ(fixed->ClassName(), row.name);
        EXPECT_EQ(fixed->SupportedInterfaceOrientations(), row.mask);
    }
    NSAssertionHandler& handler = NSAssertionHandler::CurrentHandler();
    // 5 asks for autorotation and is not an orientation to fix, so the result is null and an
    // assertion is reported. 0 is refused by the root controller variant in the same way.
    EXPECT_FALSE(App().CreateOndrelViewControllerForOrientation(5));
    EXPECT_EQ(handler.LastDescription(), "bad UIInterfaceOrientation provided");
    EXPECT_EQ(App().CreateRootViewControllerForOrientation(0), nullptr);
    EXPECT_EQ(handler.LastDescription(), "bad UIInterfaceOrientation provided");

    screen.RequestOrientation(1);
    // The autorotating controller can be made at any time; its mask is what must not be asked for
    // while a fixed orientation is requested.
    NSRef<UIViewController> autorotating = App().CreateOndrelViewControllerDefault();
    autorotating->SupportedInterfaceOrientations();
    EXPECT_EQ(handler.LastDescription(), "OndrelDefaultViewController should be used only if ondrel is set to autorotate");
    screen.RequestOrientation(5);
    screen.SetOrientationEnabled(ScreenOrientationBit(2), false);
    // Orientation 2 is switched off, so its bit 4 is missing: 2 + 8 + 16 = 26.
    EXPECT_EQ(autorotating->SupportedInterfaceOrientations(), 2u | 8u | 16u);

    // A fixed controller tells the application controller its orientation before the notification.
    NSRef<AppearanceListener> listener = MakeNSRef<AppearanceListener>();
    listener->selectors = {"viewWillAppear:"};
    RegisterViewControllerListener(listener.Get());
    NSRef<UIViewController> landscape = App().CreateOndrelViewControllerForOrientation(4);
    int64_t orientationAtNotification = 0;
    NSNotificationCenter::DefaultCenter().AddObserver(listener.Get(), kOndrelViewWillAppear, nullptr,
        [&](const NSNotification&) { orientationAtNotification = App().InterfaceOrientation(); });
    landscape->ViewWillAppear(false);
    EXPECT_EQ(orientationAtNotification, 4);
    EXPECT_EQ(listener->seen, std::vector<std::string>{"willAppear"});
    UnregisterViewControllerListener(listener.Get());
}

// The status bar answers are read from the bundle once and then kept, so the test clears them by
// hand between bundles.
TEST_F(ViewHandlingTest, StatusBarAndEdgeAnswersReadOnce)
{
    NSRef<OndrelViewControllerBase> base = MakeNSRef<OndrelViewControllerBase>();
    EXPECT_TRUE(base->PrefersStatusBarHidden()) << "missing key: hidden";
    EXPECT_EQ(base->PreferredStatusBarStyle(), 0);
    EXPECT_TRUE(base->ShouldAutorotate());
    // The four screen edges fill the four lowest bits, so no answer may exceed 15.
    EXPECT_LE(base->PreferredScreenEdgesDeferringSystemGestures(), 15u);
    ResetViewControllerState();
    {
        ScopedTestBundle styled("<key>UIStatusBarHidden</key><false/><key>UIStatusBarStyle</key><string>UIStatusBarStyleLightContent</string>");
        EXPECT_FALSE(base->PrefersStatusBarHidden());
        EXPECT_EQ(base->PreferredStatusBarStyle(), 1);
    }
    // The bundle with the false value is gone by now, and the fixture's has no such key, so the
    // answer can only come from the stored one.
    EXPECT_FALSE(base->PrefersStatusBarHidden()) << "cached for the process";
    ResetViewControllerState();
    ScopedTestBundle other("<key>UIStatusBarStyle</key><string>UIStatusBarStyleDarkContent</string>");
    // A style name other than the light one gives the default, 0.
    EXPECT_EQ(base->PreferredStatusBarStyle(), 0);
}

// A listener gets one subscription for each selector it answers, here one, and unregistering
// clears them whatever was subscribed.
TEST_F(ViewHandlingTest, ListenersGetOnlyTheirNotificationsAndUnregisteringRemovesAllEight)
{
    NSRef<AppearanceListener> listener = MakeNSRef<AppearanceListener>();
    listener->selectors = {"viewDidAppear:"};
    RegisterViewControllerListener(listener.Get());
    EXPECT_EQ(NSNotificationCenter::DefaultCenter().ObserverCount(listener.Get()), 1u);
    EXPECT_EQ(NSNotificationCenter::DefaultCenter().ObserverCount(listener.Get(), kOndrelViewDidAppear), 1u);
    // The launch makes the root controller appear, which posts the notifications the listener
    // waits for.
    Launch(1);
    EXPECT_FALSE(listener->seen.empty());
    for (const std::string& seen : listener->seen)
        EXPECT_EQ(seen, "didAppear");
    for (NSObject* object : listener->objects)
        EXPECT_EQ(object, App().RootViewController()) << "posted with the root view controller";
    UnregisterViewControllerListener(listener.Get());
    // The second call has nothing left to remove and must still end at a count of zero.
    UnregisterViewControllerListener(listener.Get());
    EXPECT_EQ(NSNotificationCenter::DefaultCenter().ObserverCount(listener.Get()), 0u);

    // A destroyed listener is never called.
    NSRef<AppearanceListener> gone = MakeNSRef<AppearanceListener>();
    gone->selectors = {"viewWillAppear:"};
    RegisterViewControllerListener(gone.Get());
    const AppearanceListener* address = gone.Get();
    gone.Reset();
    EXPECT_EQ(NSNotificationCenter::DefaultCenter().ObserverCount(address), 0u);
    // Had a subscription outlived the listener, this post would call into the destroyed object.
    PostRootViewControllerNotification(kOndrelViewWillAppear);
}

// Checks the state after a complete launch and start, then the assertions that `CreateUI` raises
// when it is called without one.
TEST_F(ViewHandlingTest, LaunchBuildsTheUIInOrderAndTheGameViewShowsWithTheFirstPresentedFrameLast)
{
    Launch(1);
    EXPECT_EQ(App().Window()->RootViewController(), App().RootViewController());
    EXPECT_STREQ(App().RootViewController()->ClassName(), "OndrelPortraitOnlyViewController");
    EXPECT_EQ(App().OndrelView()->Superview(), App().Window());
    // The last subview is drawn on top, so the root view covers the others.
    EXPECT_EQ(App().Window()->Subviews().back().Get(), App().RootView()) << "in front";
    EXPECT_EQ(SplashScreen::Instance(), nullptr) << "the splash went";
    EXPECT_TRUE(isEngineStarted);
    EXPECT_TRUE(UIView::AreAnimationsEnabled());
    EXPECT_EQ(App().InterfaceOrientation(), 1);
    EXPECT_EQ(GetContentOrientation(), 1);
    // The unpresented frame, then the presented one.
    std::vector<std::string> frames;
    // Filters the trace down to the frames, which leaves out the input and start-up calls between
    // them.
    for (const std::string& call : engine.trace)
        if (call == "PlayerLoopStep 0")
            frames.push_back(call);
    EXPECT_EQ(frames.size(), 2u);

    // createUI's assertions name what is missing.
    NSAssertionHandler& handler = NSAssertionHandler::CurrentHandler();
    const int failures = handler.FailureCount();
    // Creating a controller also makes it the `AppController`, which has to be undone at the end
    // of the test.
    NSRef<UIApplicationDelegate> bare = OndrelAppController::Create<OndrelAppController>();
    // No launch has run on this controller, so both the view and the window are missing. Each
    // raises its own assertion, and the window's comes last.
    static_cast<OndrelAppController&>(*bare).CreateUI();
    EXPECT_EQ(handler.FailureCount(), failures + 2) << "the view and the window";
    EXPECT_EQ(handler.LastDescription(), "_window should be inited at this point");
    controller.Swap(bare); // the recording controller stays the AppController until the end
    controller.Swap(bare);
    // Points the global back at the recording controller, as `bare` is released when the test
    // ends.
    AppController = &App();
}

// A request has to be consumed even when there is nothing to do, or it would stay pending on later
// ticks.
TEST_F(ViewHandlingTest, RequestForTheShownOrientationChangesNothingAndIsCleared)
{
    Launch(1);
    UIViewController* shown = App().RootViewController();
    // The launch has recorded calls of its own, so the list starts empty for the tick.
    App().calls.clear();
    const int commits = CATransaction::CommitCount();
    screen.RequestOrientation(1);
    // No transaction, no new controller and no transition may come of this tick.
    Tick();
    EXPECT_FALSE(IsOrientationRequestPending());
    EXPECT_EQ(App().RootViewController(), shown);
    EXPECT_TRUE(App().calls.empty());
    EXPECT_EQ(CATransaction::CommitCount(), commits);

    // Another fixed orientation goes through a transaction and turns the interface.
    screen.RequestOrientation(3);
    Tick();
    EXPECT_STREQ(App().RootViewController()->ClassName(), "OndrelLandscapeRightOnlyViewController");
    // Exactly one commit for the change, and the depth of 0 below shows that each begin had its
    // commit.
    EXPECT_EQ(CATransaction::CommitCount(), commits + 1);
    EXPECT_EQ(CATransaction::Depth(), 0);
    EXPECT_EQ(App().InterfaceOrientation(), 3);
    EXPECT_EQ(StatusBarOrientation(), 3);
    EXPECT_EQ(CurrentInterfaceOrientation(), 3);
    // Controller 3 is made when it is first needed; the launch had made the one for orientation 1.
    EXPECT_EQ(App().calls, (std::vector<std::string>{"create 3", "transition to OndrelLandscapeRightOnlyViewController"}));
    EXPECT_EQ(GetContentOrientation(), 3);
    // The former height of the 320 by 480 screen is now the width.
    EXPECT_EQ(App().OndrelView()->Bounds().size.width, 480);

    // Refused engine requests.
    NSLogCapture log;
    // 7 is refused with a log line, and the controller shown before stays.
    App().OrientOndrel(7);
    EXPECT_TRUE(log.Has("orientOndrel: orientation 7 is not 1 to 4; refused"));
    EXPECT_STREQ(App().RootViewController()->ClassName(), "OndrelLandscapeRightOnlyViewController");
}

TEST_F(ViewHandlingTest, AutorotationFollowsTheDeviceAndDisablingTheShownOrientationSwapsControllers)
{
    Launch(1);
    // The result tells that the device orientation was accepted, not that the interface turned.
    // The device stays at 4, which the autorotating controller takes up below.
    EXPECT_TRUE(RotateDevice(4));
    EXPECT_EQ(CurrentInterfaceOrientation(), 1) << "a fixed portrait controller does not turn";

    // Fixed to autorotation: the autorotating controller, turned to the device.
    screen.RequestOrientation(5);
    Tick();
    // Index 0 holds the autorotating controller; the fixed ones go by their orientation.
    UIViewController* autorotating = App().ViewControllerForOrientation(0);
    ASSERT_NE(autorotating, nullptr);
    EXPECT_EQ(App().RootViewController(), autorotating);
    EXPECT_EQ(CurrentInterfaceOrientation(), 4);
    EXPECT_EQ(App().InterfaceOrientation(), 4);
    EXPECT_EQ(GetContentOrientation(), 4);

    // Rotating the device turns it, through the transition and its completion on the next turn.
    NSRef<AppearanceListener> listener = MakeNSRef<AppearanceListener>();
    listener->selectors = {"interfaceWillChangeOrientation:", "interfaceDidChangeOrientation:"};
    RegisterViewControllerListener(listener.Get());
    EXPECT_TRUE(RotateDevice(2));
    EXPECT_EQ(CurrentInterfaceOrientation(), 2);
    // The completion of the transition is queued. Until it has run, animations and the recorded
    // orientations need not have their final values.
    DrainMainQueue();
    EXPECT_TRUE(UIView::AreAnimationsEnabled());
    EXPECT_EQ(App().InterfaceOrientation(), 2);
    EXPECT_EQ(GetContentOrientation(), 2);
    EXPECT_TRUE(listener->seen.empty()) << "never posted on 8.0 and newer";

    // Disabling the shown orientation swaps in the spare controller; a second time swaps back.
    screen.SetOrientationEnabled(ScreenOrientationBit(2), false);
    DrainMainQueue();
    // Swapping in another controller makes the system ask again for the allowed orientations. The
    // one that was shown is kept as the secondary, ready for the next swap.
    UIViewController* spare = App().ViewControllerForOrientation(0);
    EXPECT_NE(spare, autorotating);
    EXPECT_EQ(App().SecondaryAutorotatingViewController(), autorotating);
    EXPECT_EQ(App().RootViewController(), spare);
    EXPECT_NE(CurrentInterfaceOrientation(), 2);
    // The test does not fix which enabled orientation follows, so it reads the current one and
    // disables that.
    const int64_t shown = CurrentInterfaceOrientation();
    screen.SetOrientationEnabled(ScreenOrientationBit(static_cast<int>(shown)), false);
    DrainMainQueue();
    // After two swaps the first controller is back in the slot: the two take turns and no third is
    // made.
    EXPECT_EQ(App().ViewControllerForOrientation(0), autorotating);
    EXPECT_EQ(App().RootViewController(), autorotating);

    // Bad scripted orientations are reported and ignored.
    NSLogCapture log;
    EXPECT_FALSE(RotateDevice(0));
    EXPECT_FALSE(RotateDevice(6));
    EXPECT_TRUE(log.Has("rotate: orientation 6 is not 1 to 4; ignored"));
}

// The search for the topmost controller follows the chain of presented controllers to its end, so
// it returns `second`, which was presented by `first` and not by the root.
TEST_F(ViewHandlingTest, TopMostControllerAndTheOnlyOnElevenRefreshes)
{
    Launch(1);
    NSRef<UIViewController> first = MakeNSRef<UIViewController>();
    NSRef<UIViewController> second = MakeNSRef<UIViewController>();
    App().RootViewController()->PresentViewController(first.Get());
    first->PresentViewController(second.Get());
    EXPECT_EQ(App().TopMostController(), second.Get());
    // Dismissed from the inside out, after which the root is the topmost again.
    first->DismissViewController();
    App().RootViewController()->DismissViewController();
    EXPECT_EQ(App().TopMostController(), App().RootViewController());

    NotifyHideHomeButtonChange();
    NotifyDeferSystemGesturesChange();
    EXPECT_EQ(App().RootViewController()->HomeIndicatorUpdateCount(), 1);
    EXPECT_EQ(App().RootViewController()->DeferringUpdateCount(), 1);
    // With the flag off the same two notifications must do nothing, so both counts stay at 1.
    g_SystemVersionFlags.ios110orNewer = false;
    NotifyHideHomeButtonChange();
    NotifyDeferSystemGesturesChange();
    EXPECT_EQ(App().RootViewController()->HomeIndicatorUpdateCount(), 1);
    EXPECT_EQ(App().RootViewController()->DeferringUpdateCount(), 1);
}

// Older systems call a pair of rotation methods instead of the size transition, and there the
// orientation notifications are posted from that pair.
TEST_F(ViewHandlingTest, BeforeEightTheRotationPairPostsTheOrientationNotifications)
{
    DeviceProfile profile = MakeViewProfile(320, 480, 1, 0, "7.1");
    profile.metal = false;
    // Replaces the fixture's profile before the controller is made, so that the controller answers
    // for system 7.1.
    UseDeviceProfile(profile);
    NSRef<AppearanceListener> listener = MakeNSRef<AppearanceListener>();
    listener->selectors = {"interfaceWillChangeOrientation:", "interfaceDidChangeOrientation:"};
    RegisterViewControllerListener(listener.Get());
    NSRef<UIViewController> autorotating = App().CreateOndrelViewControllerDefault();
    // Exactly one of the two ways may be answered; answering both would have a rotation handled
    // twice.
    EXPECT_TRUE(autorotating->RespondsToSelector("willRotateToInterfaceOrientation:duration:"));
    EXPECT_FALSE(autorotating->RespondsToSelector("viewWillTransitionToSize:withTransitionCoordinator:"));
    // The first argument is the orientation turned to. The second call takes the one left behind,
    // so 3 is the final state.
    autorotating->WillRotateToInterfaceOrientation(3, 0.3);
    autorotating->DidRotateFromInterfaceOrientation(1);
    EXPECT_EQ(listener->seen, (std::vector<std::string>{"interfaceWill", "interfaceDid"}));
    EXPECT_EQ(App().InterfaceOrientation(), 3);
}

// The controller must compare the orientation a transition leads to with its own mask before it
// reports anything.
TEST_F(ViewHandlingTest, ATransitionToAnUnsupportedOrientationCallsNothing)
{
    Launch(1);
    NSRef<UIViewController> portrait = App().CreateOndrelViewControllerForOrientation(1);
    const int64_t before = App().InterfaceOrientation();
    // A 90 degree turn leads from 1 to 3, which a controller with portrait alone does not allow.
    NSRef<UIViewControllerTransitionCoordinator> coordinator =
        MakeNSRef<UIViewControllerTransitionCoordinator>(CGAffineTransformMakeRotation(M_PI_2));
    portrait->ViewWillTransitionToSize(CGSize{480, 320}, coordinator.Get());
    // Runs whatever the controller attached to the transition. The unchanged orientation
    // afterwards covers both the start and the completion.
    coordinator->Complete();
    EXPECT_EQ(App().InterfaceOrientation(), before);
}
} // namespace

// Display connections and the display manager, on contexts without a driver (no GL is drawn) or on
// the Metal stand-in, with a recording surface device.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Classes/ContextAutoRestore.h"
#include "Classes/Ondrel/CVTextureCache.h"
#include "Platform/Foundation/NSAssertionHandler.h"
#include "Tests/Classes/DisplayTestSupport.h"

namespace
{
class DisplayManagerTest : public DisplayFixture
{
protected:
    // A failed assertion is recorded and execution goes on, so tests can read its text afterwards.
    // This is the latest one only, and it may stem from an earlier call.
    std::string LastAssertion() const { return NSAssertionHandler::CurrentHandler().LastDescription(); }
};

// Global so that the captureless function put into the native scale slot can read it; the value
// can then change between calls.
double g_DisplayTestNativeScale = 2.0;
} // namespace

TEST_F(DisplayManagerTest, ConnectionTakesThePreferredModeAndSizesItsViews)
{
    ASSERT_TRUE(Select(apiOpenGLES3, true));
    UIScreen* external = UIScreen::ConnectVirtualScreen("tv", 1920, 1080, 1.0);
    NSRef<DisplayConnection> connection = DisplayConnection::Init(external);
    EXPECT_EQ(external->CurrentMode(), external->PreferredMode());
    EXPECT_EQ(external->OverscanCompensation(), 2);
    EXPECT_EQ(connection->ScreenSize().width, 1920.0);
    // A new connection reports -1 in both directions here, not the screen's size.
    EXPECT_EQ(connection->RequestedRenderingSize().width, -1.0);
    EXPECT_EQ(connection->RequestedRenderingSize().height, -1.0);

    // scale × roundf(bounds), in single precision.
    NSRef<UIView> view = MakeNSRef<UIView>(CGRect{{0, 0}, {375.4, 667.6}});
    // Rounding comes before scaling: 375.4 becomes 375 and then 750, 667.6 becomes 668 and then
    // 1336. Scaling first would give 751 and 1335.
    view->SetContentScaleFactor(2.0);
    connection->CreateWithWindowAndView(nullptr, view.Get());
    EXPECT_EQ(connection->ScreenSize().width, 750.0);
    EXPECT_EQ(connection->ScreenSize().height, 1336.0);

    // An external screen's own view: plain when not for rendering, kept on a second call.
    NSRef<DisplayConnection> fresh = DisplayConnection::Init(external);
    fresh->CreateView(false);
    UIView* first = fresh->View();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->ClassName(), "UIView");
    EXPECT_EQ(fresh->Window()->Screen(), external);
    // Asking for a rendering view now does not replace the plain one that already exists.
    fresh->CreateView(true);
    EXPECT_EQ(fresh->View(), first);

    // The main screen's connection is made with its window and view only.
    const int failures = NSAssertionHandler::CurrentHandler().FailureCount();
    DisplayManager::Instance()->MainDisplay()->CreateView(true);
    // The count is compared as well as the text, to show that this very call raised the assertion.
    EXPECT_EQ(NSAssertionHandler::CurrentHandler().FailureCount(), failures + 1);
    EXPECT_EQ(LastAssertion(), "DisplayConnection for mainScreen should be created with createWithWindow:andView:");
}

TEST_F(DisplayManagerTest, ScreenScaleFactorFallsBackToOneAndHonoursTheTargetScale)
{
    UIScreen* screen = UIScreen::MainScreen();
    EXPECT_EQ(ScreenScaleFactor(screen), 2.0f) << "the profile's native scale";
    // NaN needs its own case because every ordered comparison with it is false, so a plain test
    // for "zero or less" would let it through.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), 0.0})
    {
        g_DisplayTestNativeScale = bad;
        UIScreen::NativeScaleSlot().Replace([](const UIScreen*) { return g_DisplayTestNativeScale; });
        EXPECT_EQ(ScreenScaleFactor(screen), 1.0f) << bad;
    }
}

TEST_F(DisplayManagerTest, WrongRecordKindIsReported)
{
    ASSERT_TRUE(Select(apiOpenGLES3, true));
    DisplayConnection* main = MakeMainDisplay(40, 30, 1);
    main->InitRendering();
    // Asking for the wrong kind yields null and a recorded assertion, not a record cast to the
    // wrong type.
    EXPECT_EQ(main->SurfaceMTL(), nullptr);
    EXPECT_EQ(LastAssertion(), "_surface->api == apiMetal");
    EXPECT_NE(main->SurfaceGLES(), nullptr);
    // The manager and the shell's rendering state belong to the first interface, so both are reset
    // before Metal is selected.
    DisplayManager::ResetInstance();
    ResetShellRenderingState();
    ASSERT_TRUE(Select(apiMetal));
    DisplayConnection* metal = MakeMainDisplay(40, 30, 1);
    metal->InitRendering();
    EXPECT_EQ(metal->SurfaceGLES(), nullptr);
    EXPECT_EQ(LastAssertion(), "_surface->api != apiMetal");
    EXPECT_NE(metal->SurfaceMTL(), nullptr);
}

TEST_F(DisplayManagerTest, MetalRecordRecreatesItsSystemSurfaceWhileItHoldsNoDrawable)
{
    ASSERT_TRUE(Select(apiMetal));
    DisplayConnection* main = MakeMainDisplay(80, 60, 2);
    RenderingSurfaceParams params;
    for (int pass = 0; pass < 3; ++pass)
    {
        const SurfaceRecreation done = main->RecreateSurface(params);
        EXPECT_TRUE(done.system && done.handles) << "no drawable texture between frames, pass " << pass;
        // The parameters do not change between passes, so only the first pass builds the target,
        // while the system surface and handles are made anew each time.
        EXPECT_EQ(done.target, pass == 0);
    }
    params.sampleCount = 8;
    GetGlesSurfaceCaps().multisampleSupported = false;
    main->RecreateSurface(params);
    EXPECT_EQ(main->Surface()->sampleCount, 0) << "unsupported multisampling stores 0";
}

TEST_F(DisplayManagerTest, ContextBracketRestoresAndCountsEverySwitch)
{
    ASSERT_TRUE(Select(apiOpenGLES3, true));
    EAGLContext* outer = EAGLContext::CurrentContext();
    ASSERT_NE(outer, nullptr);
    NSRef<EAGLContext> inner = CreateSharedContext(outer);
    // Zeroed after the contexts are set up, so that only switches made by the brackets are
    // counted.
    device.contextNotifications = 0;
    {
        ContextAutoRestore bracket(inner.Get());
        EXPECT_EQ(EAGLContext::CurrentContext(), inner.Get());
        {
            ContextAutoRestore same(inner.Get());
        }
        // Entering the outer bracket counts one. The nested bracket for the context that is
        // already current adds nothing, either on entry or on exit, and leaving the outer one
        // makes it two.
        EXPECT_EQ(device.contextNotifications, 1);
    }
    EXPECT_EQ(EAGLContext::CurrentContext(), outer);
    EXPECT_EQ(device.contextNotifications, 2);
    // A Metal record has no GL context to switch to, so the bracket must leave the current one
    // alone.
    OndrelDisplaySurfaceMTL metal;
    metal.api = apiMetal;
    {
        ContextAutoRestore none(&metal);
        EXPECT_EQ(EAGLContext::CurrentContext(), outer);
    }
    EXPECT_EQ(device.contextNotifications, 2);
}

TEST_F(DisplayManagerTest, ManagerIsKeyedByScreenAndInitializeAfterInstanceIsReported)
{
    DisplayManager* manager = DisplayManager::Instance();
    // Comes after Instance on purpose: the late call is reported, and the existing manager stays
    // in use.
    DisplayManager::Initialize();
    EXPECT_EQ(LastAssertion(), "[DisplayManager Initialize] called after creating handler");
    EXPECT_EQ(DisplayManager::Instance(), manager);
    EXPECT_EQ(GetDisplayCount(), 1);
    EXPECT_TRUE(manager->DisplayAvailable(UIScreen::MainScreen()));
    EXPECT_EQ((*manager)[UIScreen::MainScreen()], manager->MainDisplay());
    NSRef<NSObject> notScreen = MakeNSRef<NSObject>();
    // A key of another class gives null and an assertion, and does not create a connection.
    EXPECT_EQ((*manager)[notScreen.Get()], nullptr);
    EXPECT_EQ(LastAssertion(), "DisplayManager allows only UIScreen as subscript");
    EXPECT_EQ(MainDisplayIndex(), 0);
    manager->UpdateDisplayListInOndrel();
    DeliverDisplayListChange();
    EXPECT_EQ(listsSent, (std::vector<uint32_t>{1}));
}

TEST_F(DisplayManagerTest, ConnectAndDisconnectUpdateTheEngineList)
{
    ASSERT_TRUE(Select(apiOpenGLES3, true));
    DisplayManager* manager = DisplayManager::Instance();
    UIScreen* tv = UIScreen::ConnectVirtualScreen("tv", 64, 48, 1.0);
    EXPECT_EQ(manager->DisplayCount(), 2u);
    ASSERT_EQ(GetDisplayListCount(), 2u);
    EXPECT_EQ(GetDisplay(0)->display, UIScreen::MainScreen());
    EXPECT_EQ(GetDisplay(1)->display, tv);
    // The first size query gives the display its view and surface at the screen's size.
    int width = 0, height = 0;
    GetDisplaySystemSize(tv, &width, &height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    DisplayConnection* connection = manager->Display(tv);
    ASSERT_NE(connection->Surface(), nullptr);
    EXPECT_NE(connection->View(), nullptr);
    EXPECT_EQ(connection->Surface()->targetWidth, 64u);
    RenderSurfaceBase* color = connection->Surface()->renderColorBuffer;
    RenderSurfaceBase* depth = connection->Surface()->renderDepthBuffer;
    // Labels are taken while the surfaces still exist, since disconnecting removes the connection
    // that holds them.
    const std::string dropped = "DropCameraTargets " + device.Label(color) + " " + device.Label(depth);
    device.trace.clear();
    UIScreen::DisconnectVirtualScreen("tv");
    // The device must finish its work first, and the camera targets are dropped next, so that
    // nothing still draws to the buffers being released.
    EXPECT_EQ(device.trace.front(), "Finish");
    EXPECT_EQ(device.trace[1], dropped);
    EXPECT_EQ(manager->DisplayCount(), 1u);
    EXPECT_EQ(GetDisplay(1), nullptr);
    // A screen that is gone leaves the outputs untouched.
    width = height = -7;
    GetDisplaySystemSize(tv, &width, &height);
    GetDisplayRenderingSize(nullptr, &width, &height);
    EXPECT_EQ(width, -7);
    EXPECT_EQ(height, -7);
}

TEST_F(DisplayManagerTest, NineScreensListTheMainScreenAndSevenOthers)
{
    DisplayManager* manager = DisplayManager::Instance();
    std::vector<UIScreen*> screens;
    for (int i = 0; i < 8; ++i)
        screens.push_back(UIScreen::ConnectVirtualScreen("s" + std::to_string(i), 32, 32, 1.0));
    EXPECT_EQ(manager->DisplayCount(), 9u);
    // The manager keeps all nine, but the list given to the engine stops at eight. The loop below
    // therefore covers s0 to s6, and s7 is left out.
    ASSERT_EQ(GetDisplayListCount(), 8u);
    EXPECT_EQ(GetDisplay(0)->display, UIScreen::MainScreen());
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(GetDisplay(i)->display, screens[static_cast<size_t>(i - 1)]);
}

TEST_F(DisplayManagerTest, DisplaysWithoutASurfaceAreSkipped)
{
    ASSERT_TRUE(Select(apiOpenGLES3, true));
    DisplayManager* manager = DisplayManager::Instance();
    UIScreen::ConnectVirtualScreen("a", 32, 32, 1.0);
    UIScreen* b = UIScreen::ConnectVirtualScreen("b", 16, 16, 1.0);
    int visited = 0;
    manager->EnumerateDisplaysWithBlock([&](DisplayConnection*) { ++visited; });
    EXPECT_EQ(visited, 0);
    int width = 0, height = 0;
    // Asking for the size gives b its surface, while a stays without one. The enumeration that
    // follows must therefore visit b alone.
    GetDisplayRenderingSize(b, &width, &height);
    EXPECT_EQ(EAGLContext::CurrentContext(), GetMainDisplayGLESContext()) << "the main display stays current";
    std::vector<DisplayConnection*> seen;
    manager->EnumerateDisplaysWithBlock([&](DisplayConnection* connection) { seen.push_back(connection); });
    EXPECT_EQ(seen, (std::vector<DisplayConnection*>{manager->Display(b)}));
    // A whole frame is run while a has no surface, so each of these steps has to pass over it.
    manager->StartFrameRendering();
    manager->EndFrameRendering();
    manager->Present();
    device.trace.clear();
    StartEngineDisplaysCleanup();
    // Cleanup releases the buffers but keeps the connection and its surface record, which can
    // still be read here.
    EXPECT_EQ(manager->Display(b)->Surface()->renderColorBuffer, nullptr);
    EXPECT_FALSE(device.trace.empty());
}

TEST(CVTextureCacheDeathTest, AskingForTheOtherInterfacesTextureAborts)
{
    // The pattern is a regular expression, so the parentheses are escaped for it, and each
    // backslash once more for C++.
    EXPECT_DEATH(GetMetalTextureFromCVTextureCache(nullptr), "OndrelSelectedRenderingAPI\\(\\) == apiMetal");
}

TEST_F(DisplayManagerTest, InitRenderingGLESUnderAnotherInterfaceIsReported)
{
    // Called without selecting a GLES interface first, which is the condition the assertion
    // reports.
    InitRenderingGLES();
    EXPECT_EQ(LastAssertion(), "api == apiOpenGLES2 || api == apiOpenGLES3");
}

/*
 * Drives the iOS screen manager and the free functions beside it, checking how reported sizes,
 * requested resolutions and orientations, and player settings combine into what the player renders
 * at. The methods and the free functions share state, so the fixture resets it around each test
 * and installs its own manager as the current one. Shell refreshes are recorded as a list of
 * orientation masks, which lets a test compare their order as well as their values. Tests that
 * need settings put a produced manager into the game manager table, where the functions under test
 * look it up. The last test works without the fixture, on the manager of the process itself.
 */
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/RuntimeMethods.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIScreen.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"

namespace
{
// Holds the mask seen at each shell refresh, in call order. It sits at namespace scope because the
// lambda that fills it captures nothing.
std::vector<int32_t> g_RefreshMasks;

// A screen manager of a chosen density, for the content-scale rule.
class DensityScreenManager final : public ScreenManager
{
public:
    int GetWidth() override { return 100; }
    int GetHeight() override { return 100; }
    float GetDPI() override { return dpi; }
    // Rewritten by the test between cases, so one installed object serves all the densities.
    float dpi = 0.0f;
};

class ScreenManagerIPhoneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Classes.IsIndexed());
        ResetScreenManagerIPhoneState();
        m_SavedShell = GetShellInterface();
        // A copy of the saved table with one entry replaced, so the other entries behave as they
        // did before the test.
        ShellInterface shell = m_SavedShell;
        // Reads the mask through the global pointer, which is m_Screen once SetUp has finished, so
        // the list shows what the shell would see at the moment of the refresh.
        shell.RefreshAutorotationOrientations = [] { g_RefreshMasks.push_back(GetScreenManager()->GetEnabledOrientations()); };
        SetShellInterface(shell);
        g_RefreshMasks.clear();
        m_Previous = SetScreenManager(&m_Screen);
        m_SavedIdleTimer = UIApplication::IsIdleTimerDisabled();
    }
    void TearDown() override
    {
        // m_Screen is destroyed with the fixture, so the global pointer has to leave it here.
        SetScreenManager(m_Previous);
        SetShellInterface(m_SavedShell);
        ResetScreenManagerIPhoneState();
        UIApplication::SetIdleTimerDisabled(m_SavedIdleTimer);
        // The table still refers to the objects in m_Made, so it is emptied before they are
        // deleted.
        ClearGameManagerTable();
        for (Object* made : m_Made)
            DeleteObjectInternal(made);
    }
    // Returns the same object that the code under test finds in the slot, so a field written
    // through the pointer takes effect at the next call. The fixture keeps ownership; callers must
    // not delete the result.
    template<class T>
    T* MakeManager(const TypeRecord& type, int slot)
    {
        T* manager = RegisteredClassesScope::Produce<T>(type);
        manager->Reset();
        m_Made.push_back(manager);
        SetGameManager(slot, manager);
        return manager;
    }
    // Joins the two output values in a pair, so that one comparison catches swapped sides, which
    // is exactly what a turn changes.
    static std::pair<int, int> SurfaceSize()
    {
        int width = 0, height = 0;
        GetRenderingSurfaceSize(width, height);
        return {width, height};
    }

    RegisteredClassesScope m_Classes;
    ScreenManagerIPhone m_Screen;
    ScreenManager* m_Previous = nullptr;
    ShellInterface m_SavedShell;
    bool m_SavedIdleTimer = false;
    // Deleted in TearDown: everything from MakeManager, plus the blit texture that one test adds
    // by hand.
    std::vector<Object*> m_Made;
};
} // namespace

TEST_F(ScreenManagerIPhoneTest, ResolutionsRefreshRateAndSleepTimeout)
{
    OnScreenOrientationChanged(750, 1334, 1);
    const Resolution current = m_Screen.GetCurrentResolution();
    EXPECT_EQ(current.width, 750);
    EXPECT_EQ(current.height, 1334);
    EXPECT_EQ(current.refreshRate, 60);
    dynamic_array<Resolution> list(kMemTempAlloc);
    // The entry put in beforehand proves that GetResolutions empties the list, and does not merely
    // add nothing to it.
    list.push_back(current);
    m_Screen.GetResolutions(list);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(m_Screen.SetResolutionImmediate(1, 1, 0, 30));
    EXPECT_EQ(m_Screen.GetWidth(), 750) << "the immediate change does nothing here";

    struct Case
    {
        int set, read;
        bool idleTimer;
    };
    // The value read back is not the value set: 0, 300 and -2 all read 15 with the idle timer on,
    // while -1 reads -1 and turns it off. Having -1 twice shows the switch working in both
    // directions.
    for (const Case& c : {Case{-1, -1, false}, Case{0, 15, true}, Case{-1, -1, false}, Case{300, 15, true}, Case{-2, 15, true}})
    {
        m_Screen.SetSleepTimeout(c.set);
        EXPECT_EQ(m_Screen.GetSleepTimeout(), c.read) << c.set;
        EXPECT_EQ(IsIdleTimerEnabled(), c.idleTimer) << c.set;
        // UIKit's flag has the opposite sense: after -1 the timer is off, so IsIdleTimerDisabled()
        // answers true.
        EXPECT_EQ(UIApplication::IsIdleTimerDisabled(), !c.idleTimer);
    }
}

TEST_F(ScreenManagerIPhoneTest, RequestsBecomeTargetsTurnedToTheOrientation)
{
    // Portrait: a landscape request becomes a portrait target.
    OnScreenOrientationChanged(750, 1334, 1);
    m_Screen.RequestResolution(1920, 1080, 1, 60);
    // The surface size follows the request while it is still pending, already turned to 1080 x
    // 1920.
    EXPECT_EQ(SurfaceSize(), std::make_pair(1080, 1920));
    EXPECT_TRUE(m_Screen.ApplyRequestedResolution());
    EXPECT_FALSE(m_Screen.HasResolutionRequest());
    EXPECT_FALSE(m_Screen.ApplyRequestedResolution()) << "nothing requested any more";
    EXPECT_EQ(SurfaceSize(), std::make_pair(1080, 1920)) << "the target stays";
    // Turning to landscape turns the target and the rendering size with it.
    EXPECT_EQ(OnScreenOrientationChanged(1334, 750, 3), 3);
    EXPECT_EQ(SurfaceSize(), std::make_pair(1920, 1080));
    // The width comes from the turned target, not from the 1334 just reported.
    EXPECT_EQ(m_Screen.GetWidth(), 1920);
    // Landscape keeps a landscape request; a pending request's orientation wins over the current one.
    m_Screen.RequestResolution(1920, 1080, -1, -1);
    EXPECT_EQ(SurfaceSize(), std::make_pair(1920, 1080));
    m_Screen.RequestOrientation(1);
    EXPECT_EQ(SurfaceSize(), std::make_pair(1080, 1920));
    // The screen itself is still at orientation 3, so only the pending orientation 1 can explain
    // the turned result.
    m_Screen.RequestResolution(1920, 1080, -1, -1);
    EXPECT_EQ(SurfaceSize(), std::make_pair(1080, 1920));
    // A request for the current resolution fills every field that is not requested.
    m_Screen.ApplyRequestedResolution();
    // Drops the target and the pending orientation left by the steps above, so that the 640 x 960
    // reported next is the current size.
    ResetScreenManagerIPhoneState();
    OnScreenOrientationChanged(640, 960, 1);
    // Only the height is requested, with -1 marking the other fields as open. The width is then
    // filled with the current 640, which gives 640 x 1200.
    m_Screen.RequestResolution(-1, 1200, -1, -1);
    m_Screen.RequestCurrentResolution();
    EXPECT_EQ(SurfaceSize(), std::make_pair(640, 1200));
}

TEST_F(ScreenManagerIPhoneTest, ReportedSizesCorrectTheOrientation)
{
    struct Case
    {
        unsigned width, height;
        int reported, kept;
    };
    // The size wins over an orientation that contradicts it. On a wide screen 1 becomes 3 and 2
    // becomes 4; on a tall one 3 becomes 2 and 4 becomes 1, so the mapping is not its own inverse.
    // Equal sides contradict nothing, and 1024 x 1024 keeps 2.
    const Case kCases[] = {{1024, 768, 1, 3}, {1024, 768, 2, 4}, {768, 1024, 3, 2}, {768, 1024, 4, 1}, {768, 1024, 1, 1},
        {1024, 768, 3, 3}, {1024, 1024, 2, 2}};
    for (const Case& c : kCases)
    {
        EXPECT_EQ(OnScreenOrientationChanged(c.width, c.height, c.reported), c.kept) << c.width << "x" << c.height << " " << c.reported;
        EXPECT_EQ(m_Screen.GetScreenOrientation(), c.kept);
        EXPECT_EQ(m_Screen.GetWidth(), static_cast<int>(c.width));
        EXPECT_EQ(GetRequestedOrientation(), c.kept) << "no request pending";
    }
    // Orientation 0: stored, answered, and the rendering size is left alone.
    SetRenderingSize(320, 480);
    EXPECT_EQ(OnScreenOrientationChanged(1024, 768, 0), 0);
    EXPECT_EQ(m_Screen.GetScreenOrientation(), 0);
    EXPECT_EQ(m_Screen.GetWidth(), 320);
    EXPECT_EQ(m_Screen.GetHeight(), 480);
    SetSafeArea(1.0f, 2.0f, 300.0f, 400.0f);
    EXPECT_EQ(m_Screen.GetSafeArea().y, 2.0f);
    EXPECT_EQ(m_Screen.GetSafeArea().height, 400.0f);
}

TEST_F(ScreenManagerIPhoneTest, OrientationMaskRequestsAndTheRefusedSetter)
{
    // The two masks: the screen manager's 1 << (o - 1), UIKit's 1 << o.
    EXPECT_EQ(ScreenOrientationBit(4), 8);
    EXPECT_EQ(ScreenOrientationBit(1), 1);
    // Orientation 0 needs its own answer, since 1 << (0 - 1) would shift by a negative count.
    EXPECT_EQ(ScreenOrientationBit(0), 0);
    EXPECT_EQ(InterfaceOrientationMaskBit(4), 16u);
    // 5 lies outside the four orientations and gives an empty mask instead of 1 << 5 = 32.
    EXPECT_EQ(InterfaceOrientationMaskBit(5), 0u);
    // The setter takes a mask bit, but IsOrientationEnabled below takes the orientation number:
    // orientation 4 is bit 8.
    m_Screen.SetOrientationEnabled(ScreenOrientationBit(4), true);
    EXPECT_EQ(m_Screen.GetEnabledOrientations(), 8);
    EXPECT_TRUE(IsOrientationEnabled(4));
    EXPECT_FALSE(IsOrientationEnabled(3));
    EXPECT_EQ(g_RefreshMasks, std::vector<int32_t>{8}) << "the shell refreshes after each change";
    m_Screen.SetOrientationEnabled(ScreenOrientationBit(4), false);
    EXPECT_EQ(m_Screen.GetEnabledOrientations(), 0);

    // From the player settings: portrait, upside down, landscape right, landscape left.
    g_RefreshMasks.clear();
    m_Screen.InitOrientationsFromPlayerSettings();
    EXPECT_TRUE(g_RefreshMasks.empty()) << "no settings loaded";
    PlayerSettings* settings = MakeManager<PlayerSettings>(ClassType::PlayerSettings, kPlayerSettingsIndex);
    settings->m_AllowedAutorotateToPortraitUpsideDown = false;
    m_Screen.InitOrientationsFromPlayerSettings();
    // Each of the four settings causes a refresh, even the one that changes nothing. Portrait
    // gives 1, the disallowed upside down leaves 1, landscape right adds 8 for 9, and landscape
    // left adds 4 for 13.
    EXPECT_EQ(g_RefreshMasks, (std::vector<int32_t>{1, 1, 9, 13}));

    // The default-orientation setting maps 0..3 to requests 1, 2, 4, 3.
    const std::pair<int, int> kDefaults[] = {{0, 1}, {1, 2}, {2, 4}, {3, 3}};
    for (auto [setting, requested] : kDefaults)
    {
        // Without this, a request left from the previous round could satisfy the pending check.
        ClearOrientationRequest();
        m_Screen.RequestDefaultOrientation(setting);
        EXPECT_TRUE(IsOrientationRequestPending());
        EXPECT_EQ(GetRequestedOrientation(), requested) << setting;
        EXPECT_FALSE(IsAutoRotationRequested());
    }
    for (int other : {4, 5, -1})
    {
        ClearOrientationRequest();
        m_Screen.RequestDefaultOrientation(other);
        EXPECT_FALSE(IsOrientationRequestPending()) << other;
    }
    m_Screen.RequestOrientation(kAutoRotation);
    EXPECT_TRUE(IsAutoRotationRequested());
    ClearOrientationRequest();
    EXPECT_FALSE(IsOrientationRequestPending());
    // With no request pending, the getter falls back to the current orientation.
    EXPECT_EQ(GetRequestedOrientation(), m_Screen.GetScreenOrientation());

    OnScreenOrientationChanged(750, 1334, 1);
    ConsoleCapture console;
    // This setter only logs. The orientation stays at the 1 reported above.
    m_Screen.SetScreenOrientation(3);
    EXPECT_EQ(console.console, "DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
    EXPECT_EQ(m_Screen.GetScreenOrientation(), 1);
}

TEST_F(ScreenManagerIPhoneTest, TargetContentScaleKeepsThePlayersPixelDensity)
{
    DensityScreenManager density;
    SetScreenManager(&density);
    UIScreen* screen = UIScreen::MainScreen();
    const float nativeScale = static_cast<float>(screen->NativeScale());
    ASSERT_GT(nativeScale, 0.0f);
    EXPECT_EQ(GetTargetContentScale(screen), -1.0f) << "no player settings";
    PlayerSettings* settings = MakeManager<PlayerSettings>(ClassType::PlayerSettings, kPlayerSettingsIndex);
    QualitySettings* quality = MakeManager<QualitySettings>(ClassType::QualitySettings, 11);
    struct Case
    {
        int mode, pixelDensity;
        float factor, dpi, expected;
    };
    // A scale results only in mode 1, with a positive density that stays below the screen's after
    // the factor: native scale * density * factor / dpi. For 200, 0.5 and 400 that is a quarter of
    // the native scale. At 200 dpi the ratio reaches 1 and at 150 dpi it exceeds 1, so both answer
    // -1, meaning no scale to apply.
    const Case kCases[] = {
        {1, 200, 1.0f, 400.0f, 0.5f * nativeScale}, {1, 200, 0.5f, 400.0f, 0.25f * nativeScale}, {1, 200, 1.0f, 200.0f, -1.0f},
        {1, 200, 1.0f, 150.0f, -1.0f}, {0, 200, 1.0f, 400.0f, -1.0f}, {1, 0, 1.0f, 400.0f, -1.0f}, {1, -5, 1.0f, 400.0f, -1.0f},
        {2, 200, 1.0f, 400.0f, -1.0f},
    };
    for (const Case& c : kCases)
    {
        settings->m_ResolutionScalingMode = c.mode;
        settings->m_TargetPixelDensity = c.pixelDensity;
        // Set on every level, so the result does not depend on which quality level is current.
        for (QualitySetting& level : quality->GetLevels())
            level.resolutionScalingFixedDPIFactor = c.factor;
        density.dpi = c.dpi;
        EXPECT_FLOAT_EQ(GetTargetContentScale(screen), c.expected) << c.mode << " " << c.pixelDensity << " " << c.factor << " " << c.dpi;
    }
    // density is a local object, so the global pointer must leave it before the test returns.
    SetScreenManager(&m_Screen);
}

TEST_F(ScreenManagerIPhoneTest, PlayerSettingReadsAndTheBlitTexture)
{
    // With no player settings in the table, each getter answers a fixed default.
    EXPECT_TRUE(GetUseOSAutorotation());
    EXPECT_EQ(GetDeferSystemGesturesEdges(), 0);
    EXPECT_FALSE(GetHideHomeButton());
    EXPECT_EQ(GetAccelerometerFrequency(), 60);
    PlayerSettings* settings = MakeManager<PlayerSettings>(ClassType::PlayerSettings, kPlayerSettingsIndex);
    settings->m_UseOSAutorotation = false;
    settings->m_DeferSystemGesturesMode = 0x1F;
    settings->m_HideHomeButton = true;
    settings->m_IosAppInBackgroundBehavior = 1;
    // A stored 0 comes back as 0; the default of 60 applies only when there are no settings at
    // all.
    settings->m_AccelerometerFrequency = 0;
    EXPECT_FALSE(GetUseOSAutorotation());
    EXPECT_EQ(GetDeferSystemGesturesEdges(), 15) << "four edge bits";
    EXPECT_TRUE(GetHideHomeButton());
    EXPECT_EQ(GetIOSAppInBackgroundBehavior(), 1);
    EXPECT_EQ(GetAccelerometerFrequency(), 0);

    // One blit texture, made on the first call and kept.
    Texture* texture = m_Screen.GetLowerResBlitTexture();
    ASSERT_NE(texture, nullptr);
    // Handed to the fixture for deletion as soon as it is known not to be null.
    m_Made.push_back(texture);
    EXPECT_EQ(m_Screen.GetLowerResBlitTexture(), texture);
    EXPECT_EQ(texture->GetHideFlags(), 61u);
    EXPECT_EQ(texture->GetType(), &ClassType::LowerResBlitTexture);
    EXPECT_EQ(texture->GetDimension(), 2);
    EXPECT_EQ(texture->GetImageCount(), 1);
    static_cast<LowerResBlitTexture*>(texture)->SetSize(200, 100, true);
    EXPECT_EQ(texture->GetDataWidth(), 200);
    // One texel is 1/200 = 0.005 wide and 1/100 = 0.01 high, with the height negated for this
    // call.
    EXPECT_EQ(texture->GetTexelSize(), Vector2f(0.005f, -0.01f));
}

TEST(ScreenManagerLifecycle, InitOnceAndReleaseTwice)
{
    ScreenManager* previous = GetScreenManager();
    ScreenManagerIPhone* made = InitScreenManager();
    ASSERT_NE(made, nullptr);
    // InitScreenManager returns an existing manager instead of making a second one, so getting the
    // earlier pointer back means the manager was there before the test. The cleanup at the end
    // depends on this.
    const bool processOwned = made == previous; // made by the program's start-up
    if (!processOwned)
        EXPECT_EQ(GetScreenManager(), made);
    EXPECT_EQ(InitScreenManager(), made);
    ReleaseScreenManager();
    EXPECT_EQ(GetScreenManager(), nullptr);
    ReleaseScreenManager(); // nothing the second time
    EXPECT_EQ(GetScreenManager(), nullptr);
    // A screen manager installed by someone else is left alone by a release.
    DensityScreenManager other;
    SetScreenManager(&other);
    ReleaseScreenManager();
    EXPECT_EQ(GetScreenManager(), &other);
    // other is about to go out of scope, so it is uninstalled first.
    SetScreenManager(nullptr);
    // The release above gave up the process's own manager, so a new one is made rather than the
    // old pointer put back. In the other case the earlier pointer, which may be null, is restored.
    if (processOwned)
        InitScreenManager();
    else
        SetScreenManager(previous);
}

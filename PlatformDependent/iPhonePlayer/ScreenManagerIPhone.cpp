/*
 * Keeps the process's one screen in a single global state that two sides write: the engine through
 * the manager's requests, and the shell through the plain functions that report rotations, surface
 * sizes and the safe area. A resolution request is stored as a target size and an orientation
 * request as a value with a pending flag; neither changes the current size or orientation at once.
 * Those change when the shell reports back through OnScreenOrientationChanged or SetRenderingSize.
 * The manager class adds no fields of its own, so releasing it leaves the sizes and requests in
 * place.
 */
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIScreen.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"

namespace ScreenManagerIPhoneDetail
{
// The one screen's state, shared by the shell's reports and the manager.
struct ScreenState
{
    int32_t systemWidth = 0;
    int32_t systemHeight = 0;
    int32_t width = 0;
    int32_t height = 0;
    Rectf safeArea = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t orientation = 0;
    // Zero or less in either dimension means there is no complete target: SwapTargetForOrientation
    // then leaves the pair alone, and readers fall back to another size for the dimension that is
    // missing.
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    int32_t requestedOrientation = 0;
    // While true, requestedOrientation outranks orientation, both in GetRequestedOrientation and
    // when a new target size is turned.
    bool orientationRequestPending = false;
    bool autoRotationRequested = false;
};
ScreenState g_Screen;
ScreenManagerIPhone* g_ProcessScreenManager = nullptr;

constexpr int kRefreshRate = 60;
constexpr int kSleepTimeoutWhileIdleTimerRuns = 15;

// The target size follows the orientation: taller than wide in portrait, wider in landscape.
void SwapTargetForOrientation(int orientation)
{
    ScreenState& s = g_Screen;
    if (s.targetWidth <= 0 || s.targetHeight <= 0)
        return;
    const bool portrait = orientation == kPortrait || orientation == kPortraitUpsideDown;
    const bool landscape = orientation == kLandscapeLeft || orientation == kLandscapeRight;
    // Swaps only when the shape contradicts the orientation, so repeated calls change nothing
    // more: 1280x720 becomes 720x1280 in portrait and then stays. A square target, or an
    // orientation outside these four such as kAutoRotation, keeps its size.
    if ((portrait && s.targetHeight < s.targetWidth) || (landscape && s.targetWidth < s.targetHeight))
    {
        const int32_t width = s.targetWidth;
        s.targetWidth = s.targetHeight;
        s.targetHeight = width;
    }
}
} // namespace ScreenManagerIPhoneDetail

ScreenManagerIPhone::~ScreenManagerIPhone()
{
}

void ScreenManagerIPhone::RequestResolution(int width, int height, int fullscreen, int preferredRefreshRate)
{
    using ScreenManagerIPhoneDetail::g_Screen;
    ScreenManager::RequestResolution(width, height, fullscreen, preferredRefreshRate);
    g_Screen.targetWidth = width;
    g_Screen.targetHeight = height;
    // A pending orientation wins over the current one, because the target should already fit the
    // screen as it will be after the rotation. A request for 1280x720 while portrait is pending is
    // therefore stored as 720x1280.
    ScreenManagerIPhoneDetail::SwapTargetForOrientation(g_Screen.orientationRequestPending ? g_Screen.requestedOrientation : g_Screen.orientation);
}

bool ScreenManagerIPhone::SetResolutionImmediate(int, int, int, int)
{
    return true;
}

Resolution ScreenManagerIPhone::GetCurrentResolution()
{
    return Resolution{ScreenManagerIPhoneDetail::g_Screen.width, ScreenManagerIPhoneDetail::g_Screen.height, ScreenManagerIPhoneDetail::kRefreshRate};
}

int ScreenManagerIPhone::GetSleepTimeout()
{
    return IsIdleTimerEnabled() ? ScreenManagerIPhoneDetail::kSleepTimeoutWhileIdleTimerRuns : -1;
}

void ScreenManagerIPhone::SetSleepTimeout(int timeout)
{
    // The number itself is not kept, only whether it is -1: after SetSleepTimeout(30),
    // GetSleepTimeout answers 15.
    SetIdleTimerEnabled(timeout != -1);
}

int ScreenManagerIPhone::GetWidth()
{
    return ScreenManagerIPhoneDetail::g_Screen.width;
}

int ScreenManagerIPhone::GetHeight()
{
    return ScreenManagerIPhoneDetail::g_Screen.height;
}

Rectf ScreenManagerIPhone::GetSafeArea()
{
    return ScreenManagerIPhoneDetail::g_Screen.safeArea;
}

float ScreenManagerIPhone::GetDPI()
{
    return GetDeviceDPI();
}

void ScreenManagerIPhone::RequestOrientation(int orientation)
{
    using ScreenManagerIPhoneDetail::g_Screen;
    ScreenManager::RequestOrientation(orientation);
    g_Screen.requestedOrientation = orientation;
    g_Screen.autoRotationRequested = orientation == kAutoRotation;
    // Stays set until ClearOrientationRequest; a rotation reported through
    // OnScreenOrientationChanged does not clear it.
    g_Screen.orientationRequestPending = true;
    // Turns an existing target at once, so GetRenderingSurfaceSize already answers the rotated
    // size before the shell has rotated. The current width and height keep their values until the
    // shell reports.
    ScreenManagerIPhoneDetail::SwapTargetForOrientation(orientation);
}

int ScreenManagerIPhone::GetScreenOrientation()
{
    return ScreenManagerIPhoneDetail::g_Screen.orientation;
}

void ScreenManagerIPhone::SetScreenOrientation(int)
{
    PrintfConsole("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

void ScreenManagerIPhone::SetOrientationEnabled(int bit, bool enabled)
{
    ScreenManager::SetOrientationEnabled(bit, enabled);
    // Comes after the base class has taken the change, so the shell refreshes against the new set
    // of orientations. InitOrientationsFromPlayerSettings passes here once per orientation, which
    // makes four refreshes.
    Shell::RefreshAutorotationOrientations();
}

void ScreenManagerIPhone::InitOrientationsFromPlayerSettings()
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    // Without loaded settings the enabled orientations stay as they were, rather than all being
    // turned off.
    if (settings == nullptr)
        return;
    SetOrientationEnabled(ScreenOrientationBit(kPortrait), settings->m_AllowedAutorotateToPortrait);
    SetOrientationEnabled(ScreenOrientationBit(kPortraitUpsideDown), settings->m_AllowedAutorotateToPortraitUpsideDown);
    SetOrientationEnabled(ScreenOrientationBit(kLandscapeRight), settings->m_AllowedAutorotateToLandscapeRight);
    SetOrientationEnabled(ScreenOrientationBit(kLandscapeLeft), settings->m_AllowedAutorotateToLandscapeLeft);
}

void ScreenManagerIPhone::RequestDefaultOrientation(int setting)
{
    // Indexed by the setting, and the landscape entries are not in numeric order: setting 2 gives
    // kLandscapeRight (4) and setting 3 gives kLandscapeLeft (3). The range check below keeps the
    // index inside the table.
    static const int kRequested[] = {kPortrait, kPortraitUpsideDown, kLandscapeRight, kLandscapeLeft};
    if (setting >= 0 && setting < 4)
        RequestOrientation(kRequested[setting]);
}

ScreenManagerIPhone* InitScreenManager()
{
    using ScreenManagerIPhoneDetail::g_ProcessScreenManager;
    // A repeated call returns the existing manager and does not install it again, even if another
    // manager has been installed since.
    if (g_ProcessScreenManager == nullptr)
    {
        g_ProcessScreenManager = new ScreenManagerIPhone(); // the engine's global new (label NewDelete)
        SetScreenManager(g_ProcessScreenManager);
    }
    return g_ProcessScreenManager;
}

void ReleaseScreenManager()
{
    using ScreenManagerIPhoneDetail::g_ProcessScreenManager;
    if (g_ProcessScreenManager == nullptr)
        return;
    // Uninstalls before deleting, so GetScreenManager never hands out the deleted object. If
    // another manager has been installed meanwhile, that one stays. Clearing the pointer
    // afterwards lets InitScreenManager make a new one.
    if (GetScreenManager() == g_ProcessScreenManager)
        SetScreenManager(nullptr);
    delete g_ProcessScreenManager;
    g_ProcessScreenManager = nullptr;
}

void ResetScreenManagerIPhoneState()
{
    // Assigning a fresh ScreenState restores every field's default initialiser. The manager
    // pointer is separate and stays installed.
    ScreenManagerIPhoneDetail::g_Screen = ScreenManagerIPhoneDetail::ScreenState();
}

void GetRenderingSurfaceSize(int& width, int& height)
{
    using ScreenManagerIPhoneDetail::g_Screen;
    // Each dimension falls back on its own. With a target of 0x0 and a current size of 1170x2532
    // the answer is 1170x2532.
    width = g_Screen.targetWidth > 0 ? g_Screen.targetWidth : g_Screen.width;
    height = g_Screen.targetHeight > 0 ? g_Screen.targetHeight : g_Screen.height;
}

// Takes the shell's size and orientation and settles on one consistent pair. For 1920x1080
// reported with kPortrait, the wide size wins and the orientation becomes kLandscapeLeft; a
// 720x1280 target is then swapped, so the current size becomes 1280x720. Without a target the
// current size is the reported 1920x1080. A square size contradicts no orientation, so nothing is
// corrected.
int OnScreenOrientationChanged(unsigned screenWidth, unsigned screenHeight, int orientation)
{
    using ScreenManagerIPhoneDetail::g_Screen;
    g_Screen.systemWidth = static_cast<int32_t>(screenWidth);
    g_Screen.systemHeight = static_cast<int32_t>(screenHeight);
    g_Screen.orientation = orientation;
    // An unknown orientation is stored along with the system size, but the target and the current
    // size keep their last values.
    if (orientation == kScreenOrientationUnknown)
        return kScreenOrientationUnknown;
    // The size's aspect decides between portrait and landscape.
    if (screenHeight < screenWidth && (orientation == kPortrait || orientation == kPortraitUpsideDown))
        orientation = orientation == kPortrait ? kLandscapeLeft : kLandscapeRight;
    else if (screenWidth < screenHeight && (orientation == kLandscapeLeft || orientation == kLandscapeRight))
        orientation = orientation == kLandscapeLeft ? kPortraitUpsideDown : kPortrait;
    g_Screen.orientation = orientation;
    // Must run before the current size is taken below, since that size is copied from the target
    // when there is one.
    ScreenManagerIPhoneDetail::SwapTargetForOrientation(orientation);
    g_Screen.width = g_Screen.targetWidth > 0 ? g_Screen.targetWidth : static_cast<int32_t>(screenWidth);
    g_Screen.height = g_Screen.targetHeight > 0 ? g_Screen.targetHeight : static_cast<int32_t>(screenHeight);
    return orientation;
}

void SetSafeArea(float x, float y, float width, float height)
{
    ScreenManagerIPhoneDetail::g_Screen.safeArea = Rectf{x, y, width, height};
}

void SetRenderingSize(int width, int height)
{
    // Stored before the cameras are updated, so that an aspect computed from the screen size sees
    // the new one. The target size is not touched.
    ScreenManagerIPhoneDetail::g_Screen.width = width;
    ScreenManagerIPhoneDetail::g_Screen.height = height;
    // Screen cameras that follow the screen's aspect take the new one.
    GetRenderManager().UpdateImplicitAspects();
}

int GetRequestedOrientation()
{
    using ScreenManagerIPhoneDetail::g_Screen;
    // For a pending autorotation request this answers kAutoRotation itself, not one of the four
    // concrete orientations.
    return g_Screen.orientationRequestPending ? g_Screen.requestedOrientation : g_Screen.orientation;
}

bool IsOrientationRequestPending()
{
    return ScreenManagerIPhoneDetail::g_Screen.orientationRequestPending;
}

bool IsAutoRotationRequested()
{
    return ScreenManagerIPhoneDetail::g_Screen.autoRotationRequested;
}

void ClearOrientationRequest()
{
    // autoRotationRequested is left alone, so IsAutoRotationRequested keeps describing the last
    // request after it has been handled.
    ScreenManagerIPhoneDetail::g_Screen.orientationRequestPending = false;
    ScreenManagerIPhoneDetail::g_Screen.requestedOrientation = kScreenOrientationUnknown;
}

bool IsOrientationEnabled(int orientation)
{
    const ScreenManager* manager = GetScreenManager();
    // Asks the installed manager, which need not be the one made by InitScreenManager. With none
    // installed, no orientation counts as enabled.
    return manager != nullptr && (manager->GetEnabledOrientations() & ScreenOrientationBit(orientation)) != 0;
}

// Shrinks the native scale by the ratio of wanted to real density. With a target density of 300, a
// factor of 1, a 460 DPI screen and a native scale of 3, the answer is 300 / 460 * 3, about 1.96.
float GetTargetContentScale(UIScreen* screen)
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    ScreenManager* manager = GetScreenManager();
    if (settings == nullptr || manager == nullptr || screen == nullptr)
        return -1.0f;
    if (settings->m_ResolutionScalingMode != 1 || settings->m_TargetPixelDensity <= 0)
        return -1.0f;
    const QualitySettings* quality = GetQualitySettingsIfExists();
    const float factor = quality != nullptr ? quality->GetCurrent().resolutionScalingFixedDPIFactor : 1.0f;
    const float density = static_cast<float>(settings->m_TargetPixelDensity) * factor;
    const float dpi = manager->GetDPI();
    // Rendering is only ever scaled down: a screen at or below the wanted density keeps its native
    // scale. The negated comparison also catches a NaN, which would fail a plain "dpi <= density"
    // test and reach the division.
    if (!(dpi > density))
        return -1.0f;
    return density / dpi * static_cast<float>(screen->NativeScale());
}

bool GetUseOSAutorotation()
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings != nullptr ? settings->m_UseOSAutorotation : true;
}

int GetDeferSystemGesturesEdges()
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    // The mask keeps the four edge bits and drops anything above them: 18 becomes 2.
    return settings != nullptr ? settings->m_DeferSystemGesturesMode & 15 : 0;
}

bool GetHideHomeButton()
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings != nullptr && settings->m_HideHomeButton;
}

int GetIOSAppInBackgroundBehavior()
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings != nullptr ? settings->m_IosAppInBackgroundBehavior : 0;
}

int GetAccelerometerFrequency()
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings != nullptr ? settings->m_AccelerometerFrequency : 60;
}

bool IsIdleTimerEnabled()
{
    return !UIApplication::IsIdleTimerDisabled();
}

void SetIdleTimerEnabled(bool enabled)
{
    // UIKit's flag says "disabled", hence the negation here and in IsIdleTimerEnabled; the two
    // must stay opposite for a set value to read back unchanged.
    UIApplication::SetIdleTimerDisabled(!enabled);
}

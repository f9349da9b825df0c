#include "Classes/ApplicationShell.h"

#include <string>

#include "Platform/Console/Console.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NumericCompare.h"
#include "Platform/QuartzCore/DisplayLink.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"

ShellSystemVersionFlags g_SystemVersionFlags;

namespace
{
void (*g_CrashReporterSetupHook)() = nullptr;
std::string g_ProcessStatusPath = "/proc/self/status";

// The methods added where the system lacks them.
void AddedSetPreferredFramesPerSecond(CADisplayLink* link, int64_t framesPerSecond)
{
    // Older systems only know the frame interval: every n-th refresh of a 60 Hz screen. A rate of
    // 0 or less (no valid interval) or above 60 asks for every refresh.
    const float interval = framesPerSecond > 0 ? 60.0f / static_cast<float>(framesPerSecond) : 1.0f;
    link->SetFrameInterval(interval >= 1.0f ? static_cast<int64_t>(interval) : 1);
}

double AddedNativeScale(const UIScreen* screen)
{
    return screen->Scale();
}

int64_t AddedMaximumFramesPerSecond(const UIScreen*)
{
    return 60;
}

UIEdgeInsets AddedSafeAreaInsets(const UIView*)
{
    return UIEdgeInsetsZero;
}
} // namespace

void SetCrashReporterSetupHook(void (*hook)())
{
    g_CrashReporterSetupHook = hook;
}

void SetProcessStatusPath(const char* path)
{
    g_ProcessStatusPath = path != nullptr ? path : "/proc/self/status";
}

int LogToSystemConsole(int, const char* format, va_list args)
{
    // Standard output prints the message too (the answer 1): the system log only records it.
    NSLogRecordv(format, args);
    return 1;
}

void InitApplicationShell()
{
    // 1. The crash reporter first, so that everything after it is covered.
    if (g_CrashReporterSetupHook != nullptr)
        g_CrashReporterSetupHook();

    // 2. Behaviour of systems older than any this shell runs on.
    ShellSystemVersionFlags& flags = g_SystemVersionFlags;
    flags.ios43orNewer = flags.ios50orNewer = flags.ios60orNewer = flags.ios70orNewer = flags.ios71orNewer = true;

    // 3. The flags of the device's system version.
    const std::string version = UIDevice::CurrentDevice()->SystemVersion();
    const struct
    {
        const char* version;
        bool* flag;
    } versionFlags[] = {{"8.0", &flags.ios80orNewer}, {"8.1", &flags.ios81orNewer}, {"8.2", &flags.ios82orNewer}, {"8.3", &flags.ios83orNewer},
        {"9.0", &flags.ios90orNewer}, {"9.1", &flags.ios91orNewer}, {"10.0", &flags.ios100orNewer}, {"10.1", &flags.ios101orNewer},
        {"10.2", &flags.ios102orNewer}, {"10.3", &flags.ios103orNewer}, {"11.0", &flags.ios110orNewer}, {"11.1", &flags.ios111orNewer},
        {"11.2", &flags.ios112orNewer}};
    for (const auto& entry : versionFlags)
        *entry.flag = IsVersionAtLeast(version, entry.version);

    // 4. Methods older systems lack, added only where they are missing.
    if (!CADisplayLink::InstancesRespondToSelector("setPreferredFramesPerSecond:"))
        CADisplayLink::SetPreferredFramesPerSecondSlot().Replace(&AddedSetPreferredFramesPerSecond);
    if (!UIScreen::InstancesRespondToSelector("nativeScale"))
        UIScreen::NativeScaleSlot().Replace(&AddedNativeScale);
    if (!UIScreen::InstancesRespondToSelector("maximumFramesPerSecond"))
        UIScreen::MaximumFramesPerSecondSlot().Replace(&AddedMaximumFramesPerSecond);
    if (!UIView::InstancesRespondToSelector("safeAreaInsets"))
        UIView::SafeAreaInsetsSlot().Replace(&AddedSafeAreaInsets);

    // 5. Engine messages also go to the system log, unless a debugger shows them already. A
    // process status that cannot be read means no debugger.
    int tracer = 0;
    GetTracerPid(g_ProcessStatusPath.c_str(), tracer);
    if (tracer == 0)
        SetConsolePrintHook(&LogToSystemConsole);
}

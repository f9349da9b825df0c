/*
 * Passes a finished frame to the installed hook or, failing that, to the shell, and keeps the
 * selected API and last statistics in unlocked globals.
 */
#include "PlatformDependent/iPhonePlayer/PresentFrameGLES.h"

#include "PlatformDependent/iPhonePlayer/RenderSurfaceGlue.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"

namespace PresentFrameGLESLocal
{
int g_SelectedAPI = 3;
PresentFrameGLESHook g_Hook = nullptr;
PresentFrameStatsGLES g_LastStats;
} // namespace PresentFrameGLESLocal

int GetSelectedRenderingAPI()
{
    return PresentFrameGLESLocal::g_SelectedAPI;
}

void SetSelectedRenderingAPI(int api)
{
    PresentFrameGLESLocal::g_SelectedAPI = api;
}

void PresentFrameGLES(GfxDevice& device, const PresentFrameStatsGLES& stats)
{
    // Recorded before presenting, so a hook that asks for the last statistics gets this frame's.
    PresentFrameGLESLocal::g_LastStats = stats;
    // The shell path does not forward `stats`: PresentFrameStatistics reads the counters from the
    // display surface device itself.
    if (PresentFrameGLESLocal::g_Hook != nullptr)
        PresentFrameGLESLocal::g_Hook(device, stats);
    else if (GetShellInterface().NotifyPresent != nullptr)
        PresentFrameStatistics(); // the shell presents its main display
}

PresentFrameGLESHook SetPresentFrameGLESHook(PresentFrameGLESHook hook)
{
    PresentFrameGLESHook previous = PresentFrameGLESLocal::g_Hook;
    PresentFrameGLESLocal::g_Hook = hook;
    return previous;
}

const PresentFrameStatsGLES& GetLastPresentFrameStatsGLES()
{
    return PresentFrameGLESLocal::g_LastStats;
}

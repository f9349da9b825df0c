// The display layer's side of the OpenGL ES device: which rendering API the display chose at
// start-up and the present of a finished frame: through a hook when one is installed (tests),
// else to the shell's present callback when there is a shell (which presents its main display);
// the frame's statistics are recorded either way. Called on the thread that drives the device;
// hooks are installed before the device starts.
#pragma once

#include <cstdint>

class GfxDevice;

/// The frame's draw statistics handed to the display at present.
struct PresentFrameStatsGLES
{
    uint64_t frame = 0;
    int32_t drawCalls = 0;
    int32_t batches = 0;
    int64_t triangles = 0;
    int64_t vertices = 0;
    int32_t setPassCalls = 0;
    int32_t renderTargetChanges = 0;
};

using PresentFrameGLESHook = void (*)(GfxDevice& device, const PresentFrameStatsGLES& stats);

/// 2 OpenGL ES 2, 3 OpenGL ES 3 (the default here), 4 Metal.
int GetSelectedRenderingAPI();
void SetSelectedRenderingAPI(int api);

/// Presents the device's back buffer through the hook or the shell (the statistics are recorded).
void PresentFrameGLES(GfxDevice& device, const PresentFrameStatsGLES& stats);
/// Installs the display's present; null restores the default. Returns the previous hook.
PresentFrameGLESHook SetPresentFrameGLESHook(PresentFrameGLESHook hook);
/// The statistics of the last present.
const PresentFrameStatsGLES& GetLastPresentFrameStatsGLES();

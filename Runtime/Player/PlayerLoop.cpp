#include "Runtime/Player/PlayerLoop.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/DeferredReleaseQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsSyncPool.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Shaders/ShaderValueLookup.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/CommandLine.h"

namespace PlayerLoopDetail
{
bool g_InsidePlayerLoop = false;
bool g_WorldPlayingThisFrame = false;
bool g_RenderingEnabled = true;
bool g_FramePending = true;
bool g_FirstFrame = true;
int g_TargetFrameRate = -1;
FrameRateChangeHook g_FrameRateChangeHook = nullptr;
const uint64_t g_FrameStats[kPlayerFrameStatsWordCount] = {};
PlayerDisplayQueries g_DisplayQueries;

constexpr int kRecursionMessageLine = 47;
constexpr int kDeviceLostMessageLine = 805;
constexpr double kSleepForLoadingSeconds = 0.01;
constexpr int kPresentToAllDisplays = -1;
constexpr int kMainDisplay = 0;

// Clears the recursion flag on every way out of the frame, a managed exception passing through
// included.
struct InsidePlayerLoopScope
{
    InsidePlayerLoopScope() { g_InsidePlayerLoop = true; }
    ~InsidePlayerLoopScope() { g_InsidePlayerLoop = false; }
    InsidePlayerLoopScope(const InsidePlayerLoopScope&) = delete;
    InsidePlayerLoopScope& operator=(const InsidePlayerLoopScope&) = delete;
};

// Each slot is read when it is reached, so one a phase clears is skipped at once.
inline void CallSlots(const PlayerLoopCallbacks& table, int first, int end)
{
    for (int slot = first; slot < end; ++slot)
        if (PlayerLoopPhaseFunction function = table.phases[slot])
            function();
}

void SetCurrentDisplay(int displayIndex)
{
    if (g_DisplayQueries.setCurrentDisplay != nullptr)
        g_DisplayQueries.setCurrentDisplay(displayIndex);
}

// The display's GUI: sRGB writes off around the repaint, once per eye on a stereo device.
void RenderDisplayGUI(GfxDevice& device, int displayIndex)
{
    const bool sRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    IVRDevice* stereo = GetVRDevice();
    if (stereo != nullptr && stereo->IsStereoRendering())
    {
        for (int eye = 0; eye < 2; ++eye)
        {
            device.SetStereoTarget(eye);
            CallPlayerLoopIntSubSlot(kPlayerLoopSubSlotGUIRepaint, displayIndex);
        }
        device.SetStereoTarget(0);
    }
    else
        CallPlayerLoopIntSubSlot(kPlayerLoopSubSlotGUIRepaint, displayIndex);
    device.SetSRGBWrite(sRGBWrite);
}
} // namespace PlayerLoopDetail

void PlayerLoop()
{
    using namespace PlayerLoopDetail;
    if (g_InsidePlayerLoop)
    {
        ReportLogMessage("An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. "
                         "Please contact Customer Support with a sample project so that we can reproduce the problem and "
                         "troubleshoot it.",
            0, "", kRecursionMessageLine, kLogModeError);
        return;
    }
    InsidePlayerLoopScope inside;
    g_WorldPlayingThisFrame = IsWorldPlaying();

    const PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    CallSlots(table, 0, kPlayerLoopFirstFixedSlot);
    // The time manager takes each step itself; the loop neither counts nor limits them. It is
    // looked up once: project-wide managers are made at start-up and go at shutdown, never
    // inside a frame.
    if (TimeManager* time = GetTimeManagerIfExists())
        while (time->StepFixedTime())
            CallSlots(table, kPlayerLoopFirstFixedSlot, kPlayerLoopFirstAfterFixedSlot);
    CallSlots(table, kPlayerLoopFirstAfterFixedSlot, kPlayerLoopCalledSlotCount);
}

bool IsInsidePlayerLoop()
{
    return PlayerLoopDetail::g_InsidePlayerLoop;
}

bool IsWorldPlayingThisFrame()
{
    return PlayerLoopDetail::g_WorldPlayingThisFrame;
}

bool IsRenderingEnabled()
{
    return PlayerLoopDetail::g_RenderingEnabled;
}

void SetRenderingEnabled(bool enabled)
{
    PlayerLoopDetail::g_RenderingEnabled = enabled;
}

namespace PlayerLoopDetail
{
// The back buffer as the render target (a device without back-buffer surfaces keeps its own).
void MakeBackBufferActive(GfxDevice& device)
{
    if (device.GetBackBufferColorSurface() != nullptr)
        RenderTexture::SetActive(nullptr, 0, -1);
}
} // namespace PlayerLoopDetail

void PlayerRender(bool present)
{
    using namespace PlayerLoopDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // One recovery attempt per frame: a device that claims recovery but stays invalid is
    // skipped like one whose recovery failed, instead of being asked again and again.
    if (!device->IsValidState() && (!device->HandleInvalidState() || !device->IsValidState()))
    {
        ReportLogMessage("Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0, "",
            kDeviceLostMessageLine, kLogModeLog);
        return;
    }

    // The frame's shader time values from the game clock, before any camera draws.
    SetShaderTimeValues(-1.0f);
    RenderManager& cameras = GetRenderManager();
    cameras.RenderOffscreenCameras();
    MakeBackBufferActive(*device);
    if (!device->IsInsideFrame())
        device->BeginFrame();

    const int displayCount = g_DisplayQueries.getDisplayCount != nullptr ? g_DisplayQueries.getDisplayCount() : 1;
    for (int displayIndex = 0; displayIndex < displayCount; ++displayIndex)
    {
        if (g_DisplayQueries.isDisplayActive != nullptr && !g_DisplayQueries.isDisplayActive(displayIndex))
            continue;
        SetCurrentDisplay(displayIndex);
        device->SetActiveDisplay(displayIndex);
        cameras.RenderCameras(displayIndex);
        CallPlayerLoopIntSubSlot(kPlayerLoopSubSlotCanvasRender, displayIndex);
        RenderDisplayGUI(*device, displayIndex);
    }

    device->InsertCPUFence();
    // The per-frame device step: geometry jobs end, the dynamic buffers start their next frame
    // and releases waiting for the GPU are processed.
    device->EndGeometryJobFrame();
    if (device->UsesPlayerFrameEnd())
    {
        device->AdvanceDynamicVBOFrame(DynamicVBO::AdvanceMainThreadFrame());
        if (DeferredReleaseQueue* queue = GetDeferredReleaseQueue())
            queue->Process();
    }
    if (GraphicsSyncPool* syncPool = GetGraphicsSyncPool())
        syncPool->Poll(*device);

    MakeBackBufferActive(*device);
    g_FramePending = true;
    if (present)
    {
        device->EndFrame();
        PresentFrame();
    }
    SetCurrentDisplay(kMainDisplay);
}

void PresentFrame()
{
    using namespace PlayerLoopDetail;
    CallPlayerLoopIntSubSlot(kPlayerLoopSubSlotPresentHook, 1);
    IVRDevice* stereo = GetVRDevice();
    if (stereo != nullptr && stereo->PresentsFrame())
        return;
    if (GfxDevice* device = GetGfxDevice())
    {
        device->SetInvertProjectionMatrix(false);
        device->QueuePresentFrame(kPresentToAllDisplays);
    }
    g_FramePending = false;
    CallPlayerLoopIntSubSlot(kPlayerLoopSubSlotPresentHook, 0);
}

void PresentFrameChecked()
{
    using namespace PlayerLoopDetail;
    if (!g_RenderingEnabled || IsBatchMode())
        return;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const bool ready = device->QueryFrameReady();
    if (device->IsInsideFrame())
        device->EndFrame();
    if (ready || g_FirstFrame)
        PresentFrame();
    g_FirstFrame = false;
}

void SetTargetFrameRate(int framesPerSecond)
{
    PlayerLoopDetail::g_TargetFrameRate = framesPerSecond;
    if (PlayerLoopDetail::g_FrameRateChangeHook != nullptr)
        PlayerLoopDetail::g_FrameRateChangeHook(framesPerSecond);
}

int GetTargetFrameRate()
{
    return PlayerLoopDetail::g_TargetFrameRate;
}

FrameRateChangeHook SetFrameRateChangeHook(FrameRateChangeHook hook)
{
    FrameRateChangeHook previous = PlayerLoopDetail::g_FrameRateChangeHook;
    PlayerLoopDetail::g_FrameRateChangeHook = hook;
    return previous;
}

const uint64_t* GetPlayerFrameStats()
{
    return PlayerLoopDetail::g_FrameStats;
}

void SleepForLoading()
{
    Thread::Sleep(PlayerLoopDetail::kSleepForLoadingSeconds);
}

PlayerDisplayQueries& GetPlayerDisplayQueries()
{
    return PlayerLoopDetail::g_DisplayQueries;
}

bool IsFramePending()
{
    return PlayerLoopDetail::g_FramePending;
}

bool IsFirstFrame()
{
    return PlayerLoopDetail::g_FirstFrame;
}

void ResetPlayerFrameState()
{
    using namespace PlayerLoopDetail;
    g_FramePending = true;
    g_FirstFrame = true;
    g_TargetFrameRate = -1;
}

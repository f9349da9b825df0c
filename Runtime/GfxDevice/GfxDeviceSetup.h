// The process-wide graphics device globals (the main device, the real device and its owner
// thread), the threading mode with its command-line options and automatic choice, creation of
// the real device by renderer kind through the backends' registered factories, and graphics
// start-up and teardown. The globals are written on the main thread during start-up and
// shutdown and read without locks afterwards.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class CommandLine;
class GfxDevice;
class GfxThreadableDevice;

enum GfxThreadingMode : int
{
    kGfxThreadingModeDirect = 0,
    kGfxThreadingModeNonThreadedClient = 1,
    kGfxThreadingModeThreadedClient = 2,
    kGfxThreadingModeThreadedClientAlt = 3, // what mode 4 becomes on renderers that do not keep it
    kGfxThreadingModeDirectAlt = 4,         // created like mode 0
    kGfxThreadingModeAutomatic = 6,
};

// A number that changes whenever the main or the real device is replaced or a device is
// destroyed: caches of device objects made for an earlier number are stale. Any thread.
namespace GfxDeviceSetupDetail
{
extern std::atomic<uint32_t> g_DeviceGeneration;
}
inline uint32_t GetGfxDeviceGeneration()
{
    return GfxDeviceSetupDetail::g_DeviceGeneration.load(std::memory_order_acquire);
}
void AdvanceGfxDeviceGeneration();

// The main device (GetGfxDevice) and the same device when it is a threadable one, null when it
// is not, read inline by paths that run once a draw. Compare the two before using the second: a
// read while the main device is being replaced may see them from different devices.
namespace GfxDeviceSetupDetail
{
extern GfxDevice* g_MainDevice;
extern GfxThreadableDevice* g_MainThreadableDevice;
}
inline GfxDevice* PeekMainGfxDevice()
{
    return GfxDeviceSetupDetail::g_MainDevice;
}
inline GfxThreadableDevice* PeekMainThreadableGfxDevice()
{
    return GfxDeviceSetupDetail::g_MainThreadableDevice;
}

bool IsGfxDeviceCreated();
GfxDevice* GetUncheckedGfxDevice();
GfxDevice* GetBackendGfxDevice();
GfxDevice* GetUncheckedBackendGfxDevice();
// Whether the calling thread is the real device's owner; false while no real device exists.
bool IsRealGfxDeviceThreadOwner();
void SetRealGfxDevice(GfxDevice* device);
// Records the owner and tells an existing real device (GfxDevice::SetThreadOwner).
void SetRealGfxDeviceThreadOwnership(uint64_t threadId);

// The requested mode (6, automatic, until an option says otherwise) and the active one.
int GetRequestedGfxThreadingMode();
void SetRequestedGfxThreadingMode(int mode);
int GetActiveGfxThreadingMode();
void SetActiveGfxThreadingMode(int mode);

// Reads "force-gfx-direct", "force-gfx-st", "force-gfx-mt" (first present wins) into the
// requested mode; nothing changes without one.
void ParseGfxThreadingOptions();
void ParseGfxThreadingOptions(const CommandLine& commandLine);
// The mode a requested one becomes before any device exists: automatic is 1 for batch, test and
// automated runs, 0 when the player settings exist and turn multithreaded rendering off
// ("mobileMTRenderingBaked"), else 2 on more than one processor and 0 on one.
int ResolveGfxThreadingMode(int requested, const CommandLine& commandLine, bool haveSettings, bool mtRenderingBaked, int processorCount);
// The mode a renderer runs `mode` in (the OpenGL ES kinds always run direct).
int AdjustThreadingModeForRenderer(int mode, int renderer);
// Graphics API of the shell (2, 3, 4) to renderer kind (8, 11, 16); any other gives 4.
int GetRendererForGraphicsAPI(int api);

// A backend's creation function for the renderer kinds it serves; null when it cannot create.
// The device must be made with ONDREL_NEW under kMemGfxDevice (teardown frees it so).
using RealGfxDeviceFactory = GfxDevice* (*)(int renderer);
inline constexpr int kMaxGfxRendererKinds = 32;
void RegisterRealGfxDeviceFactory(const int* renderers, int count, RealGfxDeviceFactory create);
RealGfxDeviceFactory GetRealGfxDeviceFactory(int renderer);

// Registers `create` for every renderer kind while it lives, then restores what was there.
class ScopedRealGfxDeviceFactory
{
public:
    explicit ScopedRealGfxDeviceFactory(RealGfxDeviceFactory create);
    ~ScopedRealGfxDeviceFactory();
    ScopedRealGfxDeviceFactory(const ScopedRealGfxDeviceFactory&) = delete;
    ScopedRealGfxDeviceFactory& operator=(const ScopedRealGfxDeviceFactory&) = delete;

private:
    RealGfxDeviceFactory m_Previous[kMaxGfxRendererKinds];
};

// Records the calling thread as owner, then asks the renderer's factory; null without one.
GfxDevice* CreateRealGfxDevice(int renderer);
// The device for the active threading mode: the real device in modes 0 and 4, else a device
// client in front of it (with the render thread in modes 2 and 3); null when the real device
// cannot be made (nothing is left behind then).
GfxDevice* CreateGfxDevice(int renderer, int flags);
// Adjusts the active mode for the renderer and creates; a failure restores the previous mode.
GfxDevice* CreateGfxDeviceWithRenderer(int renderer, int flags);
// Graphics start-up: the main device for the shell's interface (the null device with "-nographics"),
// or null (nothing is left changed then).
GfxDevice* InitializeGfxDevice();
// Frees the main device, then the caches that live as long as it.
void DestroyGfxDevice();
// Frees the real device (the render thread, when it stops).
void DestroyRealGfxDevice();

// SyncPendingJobFences on the main device, before data jobs may read is changed.
void SyncGfxDevicePendingJobFences();
// The engine's deferred end-of-frame step (nothing while the device says the player does it).
void DeferredFrameEnd();
// What InitializeGfxDevice registered as the deferred end-of-frame step (null before).
using DeferredFrameEndFunc = void (*)();
DeferredFrameEndFunc GetDeferredFrameEndCallback();
// The real device's GPU fences, for the deferred-release queue (done when there is no device).
bool IsRealGPUFenceDone(GPUFence fence);
void ReleaseRealGPUFence(GPUFence fence);

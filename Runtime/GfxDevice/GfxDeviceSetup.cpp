/*
 * Builds the graphics device at start-up, holds the process-wide pointers to it and tears it down.
 * InitializeGfxDevice resolves the requested threading mode, lets CreateGfxDeviceWithRenderer
 * adjust it for the renderer, and stores as main device either the real device itself or a client
 * in front of it. Backends have to register their factories, and the threading options have to be
 * parsed, before that call. In the direct modes the main and real pointers name one object, so
 * both destroy functions compare them before deleting. DeferredFrameEnd then does the per-frame
 * upkeep on the main device.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <atomic>

#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/GfxDevice/DeferredReleaseQueue.h"
#include "Platform/Console/Console.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/Format.h"

namespace GfxDeviceSetupDetail
{
GfxDevice* g_MainDevice = nullptr;
GfxThreadableDevice* g_MainThreadableDevice = nullptr;
// The device a backend factory made: the same object as g_MainDevice in the direct modes, the one
// behind the client otherwise.
GfxDevice* g_RealDevice = nullptr;
// Static initialisation runs on the main thread: it is the owner until creation says otherwise.
std::atomic<uint64_t> g_RealDeviceOwner{GetCurrentThreadID()};
int g_RequestedThreadingMode = kGfxThreadingModeAutomatic;
int g_ActiveThreadingMode = kGfxThreadingModeDirect;
// Indexed by renderer kind; a null entry means that no backend serves the kind, and creation then
// yields null.
RealGfxDeviceFactory g_Factories[kMaxGfxRendererKinds] = {};
DeferredFrameEndFunc g_DeferredFrameEnd = nullptr;
// Starts at 1, so a cache whose stamp is still 0 does not match the first device.
std::atomic<uint32_t> g_DeviceGeneration{1};

// Every change of the main device goes through here so that its threadable companion follows.
void StoreMainDevice(GfxDevice* device)
{
    g_MainDevice = device;
    // The cast gives null for a null device too, so storing null at teardown clears both pointers.
    g_MainThreadableDevice = dynamic_cast<GfxThreadableDevice*>(device);
}
} // namespace GfxDeviceSetupDetail

void AdvanceGfxDeviceGeneration()
{
    GfxDeviceSetupDetail::g_DeviceGeneration.fetch_add(1, std::memory_order_acq_rel);
}

GfxDevice* GetGfxDevice()
{
    return GfxDeviceSetupDetail::g_MainDevice;
}

// Swaps the main device and hands back the old one without deleting it, so the caller can restore
// it later. Setting the device that is already there leaves the generation alone and keeps caches
// valid.
GfxDevice* SetGfxDevice(GfxDevice* device)
{
    GfxDevice* previous = GfxDeviceSetupDetail::g_MainDevice;
    GfxDeviceSetupDetail::StoreMainDevice(device);
    if (previous != device)
        AdvanceGfxDeviceGeneration();
    return previous;
}

bool IsGfxDeviceCreated()
{
    return GfxDeviceSetupDetail::g_MainDevice != nullptr;
}

GfxDevice* GetUncheckedGfxDevice()
{
    return GfxDeviceSetupDetail::g_MainDevice;
}

GfxDevice* GetBackendGfxDevice()
{
    return GfxDeviceSetupDetail::g_RealDevice;
}

GfxDevice* GetUncheckedBackendGfxDevice()
{
    return GfxDeviceSetupDetail::g_RealDevice;
}

// The acquire load pairs with the release store in SetRealGfxDeviceThreadOwnership.
bool IsRealGfxDeviceThreadOwner()
{
    return GfxDeviceSetupDetail::g_RealDevice != nullptr &&
        GfxDeviceSetupDetail::g_RealDeviceOwner.load(std::memory_order_acquire) == GetCurrentThreadID();
}

void SetRealGfxDevice(GfxDevice* device)
{
    if (GfxDeviceSetupDetail::g_RealDevice != device)
        AdvanceGfxDeviceGeneration();
    GfxDeviceSetupDetail::g_RealDevice = device;
}

// With no real device yet, only the id is recorded. That is why CreateGfxDevice calls this again
// after SetRealGfxDevice in the direct modes: the second call reaches the new device.
void SetRealGfxDeviceThreadOwnership(uint64_t threadId)
{
    GfxDeviceSetupDetail::g_RealDeviceOwner.store(threadId, std::memory_order_release);
    if (GfxDevice* real = GfxDeviceSetupDetail::g_RealDevice)
        real->SetThreadOwner(threadId);
}

int GetRequestedGfxThreadingMode()
{
    return GfxDeviceSetupDetail::g_RequestedThreadingMode;
}

void SetRequestedGfxThreadingMode(int mode)
{
    GfxDeviceSetupDetail::g_RequestedThreadingMode = mode;
}

int GetActiveGfxThreadingMode()
{
    return GfxDeviceSetupDetail::g_ActiveThreadingMode;
}

void SetActiveGfxThreadingMode(int mode)
{
    GfxDeviceSetupDetail::g_ActiveThreadingMode = mode;
}

void ParseGfxThreadingOptions()
{
    ParseGfxThreadingOptions(GetCommandLine());
}

// Writes only the requested mode, which InitializeGfxDevice reads once, so parsing after start-up
// does not alter the running device.
void ParseGfxThreadingOptions(const CommandLine& commandLine)
{
    if (commandLine.HasArgument("force-gfx-direct"))
        SetRequestedGfxThreadingMode(kGfxThreadingModeDirect);
    else if (commandLine.HasArgument("force-gfx-st"))
        SetRequestedGfxThreadingMode(kGfxThreadingModeNonThreadedClient);
    else if (commandLine.HasArgument("force-gfx-mt"))
        SetRequestedGfxThreadingMode(kGfxThreadingModeThreadedClient);
}

// The tests run from strongest to weakest: an explicit request beats automation, which beats the
// player settings, which beat the processor count. For example, automatic with baked
// multithreading and 8 processors gives 2, but 0 with one processor; a requested 2 stays 2 even
// there.
int ResolveGfxThreadingMode(int requested, const CommandLine& commandLine, bool haveSettings, bool mtRenderingBaked, int processorCount)
{
    if (requested != kGfxThreadingModeAutomatic)
        return requested;
    if (!commandLine.IsNotAutomated())
        return kGfxThreadingModeNonThreadedClient;
    if (haveSettings && !mtRenderingBaked)
        return kGfxThreadingModeDirect;
    return processorCount > 1 ? kGfxThreadingModeThreadedClient : kGfxThreadingModeDirect;
}

// Renderer kinds outside the first case list fall back to direct whatever the mode. Mode 4
// survives on kinds 13, 18, 21 and 23; on 16 it becomes 3, while on 22 the earlier test has
// already made it 2.
int AdjustThreadingModeForRenderer(int mode, int renderer)
{
    switch (renderer)
    {
        case 2: case 4: case 12: case 13: case 14: case 16: case 18: case 20: case 21: case 22: case 23:
            break;
        default:
            return kGfxThreadingModeDirect;
    }
    int result = mode;
    if ((renderer == 8 || renderer == 11 || renderer == 22) && (result == 3 || result == 4 || result == 5))
        result = kGfxThreadingModeThreadedClient;
    if (result == kGfxThreadingModeDirectAlt && renderer != 13 && renderer != 18 && renderer != 21 && renderer != 23)
        result = kGfxThreadingModeThreadedClientAlt;
    return result;
}

int GetRendererForGraphicsAPI(int api)
{
    switch (api)
    {
        case 2: return kGfxRendererOpenGLES20;
        case 3: return kGfxRendererOpenGLES3x;
        case 4: return kGfxRendererMetal;
        default: return kGfxRendererNull;
    }
}

// A later registration for the same kind replaces the earlier one. A kind out of range is logged
// and skipped without stopping the loop: {8, 40, 11} registers 8 and 11.
void RegisterRealGfxDeviceFactory(const int* renderers, int count, RealGfxDeviceFactory create)
{
    for (int i = 0; i < count; ++i)
    {
        if (renderers[i] < 0 || renderers[i] >= kMaxGfxRendererKinds)
        {
            ErrorString(Format("RegisterRealGfxDeviceFactory: renderer kind %d is out of range", renderers[i]));
            continue;
        }
        GfxDeviceSetupDetail::g_Factories[renderers[i]] = create;
    }
}

RealGfxDeviceFactory GetRealGfxDeviceFactory(int renderer)
{
    return renderer >= 0 && renderer < kMaxGfxRendererKinds ? GfxDeviceSetupDetail::g_Factories[renderer] : nullptr;
}

// Each entry is saved before it is overwritten. Nested scopes have to end in reverse order, or an
// inner scope's factory would be put back after the outer one has gone.
ScopedRealGfxDeviceFactory::ScopedRealGfxDeviceFactory(RealGfxDeviceFactory create)
{
    for (int i = 0; i < kMaxGfxRendererKinds; ++i)
    {
        m_Previous[i] = GfxDeviceSetupDetail::g_Factories[i];
        GfxDeviceSetupDetail::g_Factories[i] = create;
    }
}

// Restores the whole table, so a registration made while the scope was alive is lost here.
ScopedRealGfxDeviceFactory::~ScopedRealGfxDeviceFactory()
{
    for (int i = 0; i < kMaxGfxRendererKinds; ++i)
        GfxDeviceSetupDetail::g_Factories[i] = m_Previous[i];
}

GfxDevice* CreateRealGfxDevice(int renderer)
{
    // Ownership is recorded before the factory runs, so backend code that asks for the owner
    // during creation finds the calling thread.
    SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
    RealGfxDeviceFactory create = GetRealGfxDeviceFactory(renderer);
    return create != nullptr ? create(renderer) : nullptr;
}

GfxDevice* CreateGfxDevice(int renderer, int)
{
    const int mode = GetActiveGfxThreadingMode();
    // Masking out bit 4 lets modes 0 and 4 both take the direct path.
    if ((mode & ~4) == kGfxThreadingModeDirect)
    {
        GfxDevice* device = CreateRealGfxDevice(renderer);
        SetRealGfxDevice(device);
        SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
        return device;
    }
    // Setting the low bit maps 2 and 3 to 3, so both are threaded; mode 1 stays 1 and gets a
    // client without a thread.
    const bool threaded = (mode | 1) == kGfxThreadingModeThreadedClientAlt;
    ConsoleWrite(0, "GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    GfxDeviceClient* client = ONDREL_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(threaded, kMemGfxDevice, GfxDeviceClient::kCommandBufferSize);
    GfxDevice* real = CreateRealGfxDevice(renderer);
    // The client was made first, so it has to be freed here when the backend gives no device.
    if (real == nullptr)
    {
        ONDREL_DELETE(client, kMemGfxDevice);
        return nullptr;
    }
    client->GetWorker()->SetRealDevice(real);
    client->AttachRealDevice(real);
    SetRealGfxDevice(real);
    // The thread starts only once the worker, the client and the global pointer all have the real
    // device.
    if (threaded)
        client->GetWorker()->StartThread();
    client->AcquireThreadOwnership();
    // The static_cast makes no check: a factory serving a kind that keeps a client mode must
    // return a GfxThreadableDevice.
    static_cast<GfxThreadableDevice*>(real)->OnDeviceCreated(false);
    client->ReleaseThreadOwnership();
    return client;
}

GfxDevice* CreateGfxDeviceWithRenderer(int renderer, int flags)
{
    const int previous = GetActiveGfxThreadingMode();
    // CreateGfxDevice takes its path from the active mode, so the adjusted mode has to be stored
    // first. Resolved mode 2 on renderer 11, for instance, becomes 0 and creates the real device
    // directly.
    SetActiveGfxThreadingMode(AdjustThreadingModeForRenderer(previous, renderer));
    GfxDevice* device = CreateGfxDevice(renderer, flags);
    if (device == nullptr)
        SetActiveGfxThreadingMode(previous);
    return device;
}

GfxDevice* InitializeGfxDevice()
{
    using namespace GfxDeviceSetupDetail;
    const int previousMode = GetActiveGfxThreadingMode();
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    const int mode = ResolveGfxThreadingMode(GetRequestedGfxThreadingMode(), GetCommandLine(), settings != nullptr,
        settings != nullptr && settings->GetMobileMTRenderingBaked(), GetProcessorCount());
    SetActiveGfxThreadingMode(mode);
    // Callbacks run after the active mode is set but before the main device is stored, so they can
    // read the resolved mode, which the renderer may still change.
    EngineCallbackLists::Get().beforeGfxDeviceCreated.Invoke();
    // Remembers whether this call makes the map, so that a failure does not destroy one that
    // existed before.
    const bool createdMap = GetTextureIdMap() == nullptr;
    CreateTextureIdMap();

    // "-nographics" asks for the null device; an interface the shell could not select has none.
    const bool noGraphics = GetCommandLine().HasArgument("nographics");
    const int renderer = noGraphics ? kGfxRendererNull : GetRendererForGraphicsAPI(Shell::OndrelSelectedRenderingAPI());
    GfxDevice* device = noGraphics || renderer != kGfxRendererNull ? CreateGfxDeviceWithRenderer(renderer, 0) : nullptr;
    if (device == nullptr)
    {
        // Nothing stays changed: the mode and the map go back to what they were.
        SetActiveGfxThreadingMode(previousMode);
        if (createdMap)
            DestroyTextureIdMap();
        return nullptr;
    }

    StoreMainDevice(device);
    // The mode is read again because creation may have changed it since it was resolved. Repeating
    // the same real device here does not advance the generation.
    if (GetActiveGfxThreadingMode() == kGfxThreadingModeDirect)
    {
        SetRealGfxDevice(device);
        SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
    }
    GraphicsCaps& caps = GetGraphicsCaps();
    // Derived flags are updated before usesDeferredReleaseQueue is read below.
    UpdateGraphicsCapsDerivedFlags(caps);
    CreateRenderTextureList();
    if (caps.usesDeferredReleaseQueue)
        CreateDeferredReleaseQueue();
    RenderTexture::SetActive(nullptr, 0, -1);
    g_DeferredFrameEnd = &DeferredFrameEnd;
    Shell::NotifyGfxInited();
    return device;
}

// Can be called without a main device: the caches are still released. Behind a client the real
// device is a different object and is left for DestroyRealGfxDevice.
void DestroyGfxDevice()
{
    using namespace GfxDeviceSetupDetail;
    if (g_MainDevice != nullptr)
    {
        GfxDevice* device = g_MainDevice;
        // The pointers are cleared before the delete, so code that runs during destruction finds
        // no device instead of one half destroyed.
        StoreMainDevice(nullptr);
        if (g_RealDevice == device)
            g_RealDevice = nullptr;
        ONDREL_DELETE(device, kMemGfxDevice);
    }
    FreeGraphicsCapsContents(GetGraphicsCaps());
    DestroyTextureIdMap();
    DestroyRenderTextureList();
    DestroyDeferredReleaseQueue();
    g_DeferredFrameEnd = nullptr;
}

void DestroyRealGfxDevice()
{
    using namespace GfxDeviceSetupDetail;
    if (g_RealDevice == nullptr)
        return;
    GfxDevice* device = g_RealDevice;
    g_RealDevice = nullptr;
    // In the direct modes this also clears the main pointer, so a later DestroyGfxDevice does not
    // delete the same object twice.
    if (g_MainDevice == device)
        StoreMainDevice(nullptr);
    ONDREL_DELETE(device, kMemGfxDevice);
}

void SyncGfxDevicePendingJobFences()
{
    if (GfxDevice* device = GetGfxDevice())
        device->SyncPendingJobFences();
}

void DeferredFrameEnd()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || device->UsesPlayerFrameEnd())
        return;
    // Pending job fences are synced before the dynamic vertex buffers move on to the next frame.
    device->SyncPendingJobFences();
    device->AdvanceDynamicVBOFrame(DynamicVBO::AdvanceMainThreadFrame());
    if (DeferredReleaseQueue* queue = GetDeferredReleaseQueue())
        queue->Process();
}

DeferredFrameEndFunc GetDeferredFrameEndCallback()
{
    return GfxDeviceSetupDetail::g_DeferredFrameEnd;
}

// Reporting done without a real device keeps a caller from waiting on a fence that nothing could
// signal any more.
bool IsRealGPUFenceDone(GPUFence fence)
{
    GfxDevice* real = GetUncheckedBackendGfxDevice();
    return real == nullptr || real->IsGPUFenceDone(fence);
}

void ReleaseRealGPUFence(GPUFence fence)
{
    if (GfxDevice* real = GetUncheckedBackendGfxDevice())
        real->ReleaseGPUFence(fence);
}

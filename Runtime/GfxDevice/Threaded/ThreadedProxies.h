// The main-thread stand-ins of the threaded device: records that the client hands out at once
// and that commands refer to, whose real objects the render thread creates (or the client, when
// it forwards) and stores into them. Created and freed by the client on the main thread; the
// real-object slots are written once by whichever thread creates the real object, with release
// stores that the other thread reads with acquire loads.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

class PlatformSemaphore;
struct GpuProgramCreateInfo;

// A client render-surface record: the common head, then the real surface behind it.
struct ClientRenderSurface : RenderSurfaceBase
{
    std::atomic<RenderSurfaceBase*> realSurface{nullptr};
    int32_t value = 0;
    // 0 none, 1 cleared, 2 drawn, 3 left with contents; kept only while frame statistics run.
    int32_t contentsState = 0;
};

// A buffer of the client: the description and the real buffer.
class ThreadedBuffer final : public GfxBuffer
{
public:
    explicit ThreadedBuffer(const GfxBufferDesc& desc) : GfxBuffer(desc) {}
    void* stagingData = nullptr;
    size_t stagingOffset = 0;
    size_t stagingSize = 0;
    std::atomic<GfxBuffer*> realBuffer{nullptr};
};

struct ThreadedGPUSkinPoseBuffer
{
    std::atomic<GPUSkinPoseBuffer*> realPoseBuffer{nullptr};
};

struct ThreadedComputeProgramHolder
{
    std::atomic<ComputeProgramHandle> realProgram{nullptr};
};

struct ThreadedComputeConstantBufferHolder
{
    std::atomic<ComputeConstantBufferHandle> realBuffer{nullptr};
    uint32_t size = 0;
};

// A state object of the client: its description as key words, then the real state.
template <typename Description, typename Real>
struct ClientDeviceState
{
    Description description;
    std::atomic<Real*> realState{nullptr};
};
using ClientBlendState = ClientDeviceState<GfxBlendState, DeviceBlendState>;
using ClientDepthState = ClientDeviceState<GfxDepthState, DeviceDepthState>;
using ClientStencilState = ClientDeviceState<GfxStencilState, DeviceStencilState>;
using ClientRasterState = ClientDeviceState<GfxRasterState, DeviceRasterState>;

// A vertex declaration of the client: its layout and the real device's declaration, looked up
// by the thread that calls the real device when it first needs it.
struct ThreadedVertexDeclaration
{
    VertexChannelsLayout layout;
    std::atomic<void*> realDeclaration{nullptr};
};

// The declarations of every client, shared and reference-counted (main thread only).
class ThreadedVertexDeclarationCache final : public VertexDeclarationCache
{
public:
    ~ThreadedVertexDeclarationCache() override { DestroyAllDeclarations(); }
    int32_t m_RefCount = 1;

protected:
    void* CreateVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyVertexDeclaration(void* declaration) override;
};
// The shared cache, null while no client lives.
ThreadedVertexDeclarationCache* GetThreadedVertexDeclarationCache();
// Creates the cache or adds a reference; drops one (clearing and freeing it with the last).
ThreadedVertexDeclarationCache* AcquireThreadedVertexDeclarationCache();
void ReleaseThreadedVertexDeclarationCache();

// A GPU program the main thread asks the render thread to build.
struct GpuProgramCreationRequest
{
    explicit GpuProgramCreationRequest(int type);
    ~GpuProgramCreationRequest();
    int32_t programType;
    dynamic_array<uint8_t> source;
    GpuProgramCreateInfo* parameters = nullptr;
    GpuProgram** result = nullptr;
    PlatformSemaphore* semaphore = nullptr;
};

// The real object behind a client proxy; null for null. Every buffer, surface and declaration
// the client hands out is one of its proxies.
inline GfxBuffer* GetRealBuffer(GfxBuffer* buffer)
{
    return buffer != nullptr ? static_cast<ThreadedBuffer*>(buffer)->realBuffer.load(std::memory_order_acquire) : nullptr;
}
inline RenderSurfaceBase* GetRealSurface(RenderSurfaceBase* surface)
{
    return surface != nullptr ? static_cast<ClientRenderSurface*>(surface)->realSurface.load(std::memory_order_acquire) : nullptr;
}

// The real declaration behind a client one, made through `real` on first use by the thread that
// calls the real device (every path checks the slot first, so one is never made twice).
inline void* GetRealVertexDeclaration(GfxDevice& real, void* clientDeclaration)
{
    if (clientDeclaration == nullptr)
        return nullptr;
    ThreadedVertexDeclaration* declaration = static_cast<ThreadedVertexDeclaration*>(clientDeclaration);
    void* result = declaration->realDeclaration.load(std::memory_order_acquire);
    if (result == nullptr)
    {
        result = real.GetVertexDeclaration(declaration->layout);
        declaration->realDeclaration.store(result, std::memory_order_release);
    }
    return result;
}

// The real objects behind the client's pose-buffer proxies and compute holders; null for null.
inline GPUSkinPoseBuffer* GetRealPoseBuffer(GPUSkinPoseBuffer* proxy)
{
    return proxy != nullptr ? reinterpret_cast<ThreadedGPUSkinPoseBuffer*>(proxy)->realPoseBuffer.load(std::memory_order_acquire) : nullptr;
}
inline ComputeProgramHandle GetRealComputeProgram(ComputeProgramHandle holder)
{
    return holder != nullptr ? static_cast<ThreadedComputeProgramHolder*>(holder)->realProgram.load(std::memory_order_acquire) : nullptr;
}
inline ComputeConstantBufferHandle GetRealComputeConstantBuffer(ComputeConstantBufferHandle holder)
{
    return holder != nullptr ? static_cast<ThreadedComputeConstantBufferHolder*>(holder)->realBuffer.load(std::memory_order_acquire) : nullptr;
}

// A pass description's client surfaces replaced by the real ones of `real` (resolve partners too);
// an attachment without a real surface logs an error and binds the back buffer.
void TranslateRenderPassAttachments(GfxDevice& real, RenderPassSetup& setup);

// Frees a client render-surface record (main or render thread, after its last command).
void FreeClientRenderSurface(RenderSurfaceBase* surface);
// A zeroed client surface record (sample count 1) without a real surface.
RenderSurfaceBase* NewClientRenderSurface(bool isColor);
// The real record behind a client surface, allocated on first use, with the client's head copied
// into it. Called by the thread that uses the real device.
RenderSurfaceBase* EnsureRealRenderSurface(GfxDevice& real, RenderSurfaceBase* clientSurface);

// The Metal backend's command buffer and encoders, the process-wide frame counters, the
// frames-in-flight semaphore and the record of the active render targets. One command buffer is
// open at a time on the device's thread; it is created on demand and committed at frame end,
// flush, read-back and buffer waits, and when the queue changes. The completion handler runs on
// the GPU's completion thread: it only publishes the completed frame index and signals the
// semaphore. Everything else: the thread that drives the device.
#pragma once

#include <atomic>
#include <cstdint>
#include <semaphore>

#include "Platform/Metal/MTLCommands.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Metal/MetalTextures.h"

class GfxDeviceMetal;

/// The counting semaphore of the frames in flight: a count, a maximum and the platform semaphore
/// waiters sleep on. A count of kDisabled makes waits return at once.
struct MetalSemaphore
{
    static constexpr int32_t kDisabled = int32_t(0x80000001u);
    std::atomic<int32_t> count{0};
    int64_t maximum = 4;
    std::counting_semaphore<0x7FFFFFFF> platform{0};
};
void SemaphoreWait(MetalSemaphore& semaphore);
void SemaphoreSignal(MetalSemaphore& semaphore, int n);

/// The queue the last command buffer was taken from (strong reference; none at start).
extern NSRef<MTLCommandQueue> gMetalCommandQueue;
/// The device's frame index: 1 at start, one more at every frame start.
extern std::atomic<int32_t> gMetalFrameIndex;
/// The frame index of the most recently completed frame command buffer (0 at start); written by
/// the completion thread (release), read by the device thread (acquire).
extern std::atomic<int32_t> gMetalCompletedFrameIndex;
extern MetalSemaphore gMetalFrameSemaphore;

/// The render targets last set, with the clear values, viewport and scissor applied to the pass.
struct MetalActiveTargetsRecord
{
    RenderTargetSetup setup;
    float clearColors[RenderTargetSetup::kMaxColorSurfaces][4] = {};
    float clearDepth = 0.0f;
    uint32_t clearStencil = 0;
    int32_t viewport[4] = {};
    int32_t scissor[4] = {};
    bool m_PassOpen = false;

    RenderColorSurfaceMetal* Color(int i) const { return static_cast<RenderColorSurfaceMetal*>(setup.color[i]); }
    RenderDepthSurfaceMetal* Depth() const { return static_cast<RenderDepthSurfaceMetal*>(setup.depth); }
};
extern MetalActiveTargetsRecord MetalActiveTargets;

/// Level, slice and depth plane of one attachment from the targets' mip, cube face and depth
/// slice (mip clamped to the texture's levels, face to 0..5, by the surface's texture kind).
void SetAttachmentSlice(const RenderSurfaceBase* surface, int mipLevel, int cubeFace, int depthSlice,
    MTLRenderPassAttachmentDescriptor& attachment);

class MetalCommandContext
{
public:
    explicit MetalCommandContext(GfxDeviceMetal& device) : m_Device(device) {}

    void CreateCommandBuffer();
    /// Selects the queue (committing the open buffer when it changes) and opens a buffer when none is.
    void EnsureCommandBuffer();
    /// Commits the open buffer (ending the compute encoder first), waiting for it when asked.
    void Submit(bool waitUntilCompleted);
    void EndComputeEncoder();
    void BeginRenderEncoder(MTLRenderPassDescriptor* descriptor);
    void EndRenderEncoder();
    MTLComputeCommandEncoder* GetComputeEncoder() const { return m_ComputeEncoder.Get(); }
    void SetComputeEncoder(NSRef<MTLComputeCommandEncoder> encoder) { m_ComputeEncoder = std::move(encoder); }
    /// A new blit encoder of the open command buffer (null when refused); the caller ends it.
    NSRef<MTLBlitCommandEncoder> NewBlitEncoder();

    MTLCommandBuffer* GetCommandBuffer() const { return m_CommandBuffer.Get(); }
    MTLRenderCommandEncoder* GetRenderEncoder() const { return m_RenderEncoder.Get(); }
    MTLRenderPassDescriptor* GetPassDescriptor() const { return m_PassDescriptor.Get(); }
    bool TargetsBackBuffer() const { return m_TargetsBackBuffer; }
    /// Drops every object (device destruction); encoders still open are ended first.
    void ReleaseAll();

private:
    GfxDeviceMetal& m_Device;
    NSRef<MTLCommandBuffer> m_CommandBuffer;
    NSRef<MTLRenderCommandEncoder> m_RenderEncoder;
    NSRef<MTLComputeCommandEncoder> m_ComputeEncoder;
    bool m_TargetsBackBuffer = false;
    NSRef<MTLRenderPassDescriptor> m_PassDescriptor;
};

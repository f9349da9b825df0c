/*
 * Records GPU work into one open command buffer, builds render passes from the active targets and
 * paces frames against the GPU. StartRenderPass turns the MetalActiveTargets record into a pass
 * descriptor and has MetalCommandContext open an encoder on the right queue; EndCurrentRenderPass
 * closes it and resets the viewport. SubmitFrame takes a semaphore slot, and its completion
 * handler publishes the frame index that scratch memory reuse depends on. WaitForCommandBuffer
 * lets the CPU touch a buffer the GPU wrote, submitting open work first where needed. Metal allows
 * one open encoder per command buffer, which explains the order of the end and begin calls.
 */
#include "Runtime/GfxDevice/Metal/MetalCommandContext.h"

#include <algorithm>

#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalDisplay.h"

// The queue that the open command buffer came from, as last chosen by EnsureCommandBuffer.
NSRef<MTLCommandQueue> gMetalCommandQueue;
// Starts one above the completed index, so memory stamped in frame 1 is not taken for finished.
std::atomic<int32_t> gMetalFrameIndex{1};
std::atomic<int32_t> gMetalCompletedFrameIndex{0};
MetalSemaphore gMetalFrameSemaphore;
MetalActiveTargetsRecord MetalActiveTargets;

// ---- the frames-in-flight semaphore --------------------------------------------------------------
void SemaphoreWait(MetalSemaphore& semaphore)
{
    // The count goes below zero while threads wait. From 2, two calls pass and leave 0; a third
    // moves it to -1 and blocks on the platform semaphore. A failed exchange reloads old, so the
    // disabled check runs again.
    int32_t old = semaphore.count.load(std::memory_order_acquire);
    do
    {
        if (old == MetalSemaphore::kDisabled)
            return;
    } while (!semaphore.count.compare_exchange_weak(old, old - 1, std::memory_order_acq_rel, std::memory_order_acquire));
    if (old <= 0)
        semaphore.platform.acquire();
}

void SemaphoreSignal(MetalSemaphore& semaphore, int n)
{
    int32_t old = semaphore.count.load(std::memory_order_acquire);
    int32_t next;
    do
    {
        // Added in 64 bits and capped, so that n can neither overflow the count nor raise it above
        // the maximum.
        next = int32_t(std::min<int64_t>(int64_t(old) + n, semaphore.maximum));
        if (next == old)
            return;
    } while (!semaphore.count.compare_exchange_weak(old, next, std::memory_order_acq_rel, std::memory_order_acquire));
    // The threads to wake are the part of the rise that lies below zero: from -2 with n = 3 the
    // count becomes 1 and 2 threads wake.
    const int32_t woken = std::min(next, 0) - std::min(old, 0);
    if (woken > 0)
        semaphore.platform.release(woken);
}

// ---- MetalCommandContext -------------------------------------------------------------------------
void MetalCommandContext::CreateCommandBuffer()
{
    m_CommandBuffer = gMetalCommandQueue ? gMetalCommandQueue->CommandBuffer() : nullptr;
    // Enqueued at once, so that command buffers execute in creation order.
    if (m_CommandBuffer)
        m_CommandBuffer->Enqueue();
}

// Chooses the queue for the coming work and opens a command buffer on it. Without a display or
// queue m_CommandBuffer stays null, so callers have to test it.
void MetalCommandContext::EnsureCommandBuffer()
{
    MetalDisplayInterface* display = GetMetalDisplayInterface();
    MTLCommandQueue* queue = nullptr;
    if (display != nullptr)
        queue = display->UsesDrawableQueue() && m_TargetsBackBuffer ? display->GetMainDisplayDrawableQueue() : display->GetMainDisplayCommandQueue();
    // A command buffer belongs to the queue that made it, so a switch submits the open one before
    // another is created.
    if (gMetalCommandQueue && m_CommandBuffer && queue != gMetalCommandQueue.Get())
    {
        m_Device.InvalidateState();
        Submit(false);
    }
    gMetalCommandQueue = NSRef<MTLCommandQueue>(queue);
    if (!m_CommandBuffer)
        CreateCommandBuffer();
}

// Ends the compute encoder itself, but a render encoder must be ended by the caller, since Metal
// does not accept a commit while an encoder is open.
void MetalCommandContext::Submit(bool waitUntilCompleted)
{
    if (!m_CommandBuffer)
        return;
    EndComputeEncoder();
    m_Device.OnCommandBufferSubmit();
    // Moved out so that the next EnsureCommandBuffer makes a new one, while this reference keeps
    // the buffer alive through the wait.
    NSRef<MTLCommandBuffer> buffer = std::move(m_CommandBuffer);
    buffer->Commit();
    if (waitUntilCompleted)
        buffer->WaitUntilCompleted();
}

void MetalCommandContext::EndComputeEncoder()
{
    if (m_ComputeEncoder)
        m_ComputeEncoder->EndEncoding();
    m_ComputeEncoder.Reset();
}

void MetalCommandContext::BeginRenderEncoder(MTLRenderPassDescriptor* descriptor)
{
    m_PassDescriptor = NSRef<MTLRenderPassDescriptor>(descriptor);
    const auto& color0 = descriptor != nullptr ? descriptor->colorAttachments[0] : NSRef<MTLRenderPassColorAttachmentDescriptor>();
    const RenderColorSurfaceMetal& back = GetBackBufferColorSurfaceMetal();
    // Set before EnsureCommandBuffer, which picks the queue by it. The last test covers a pass
    // that StartRenderPass draws straight into the resolve texture.
    m_TargetsBackBuffer = color0 && color0->texture &&
        (color0->texture == back.texture || (color0->resolveTexture && color0->resolveTexture == back.resolveTexture) ||
            (back.resolveTexture && color0->texture == back.resolveTexture));
    EnsureCommandBuffer();
    m_RenderEncoder = m_CommandBuffer && descriptor != nullptr ? m_CommandBuffer->RenderCommandEncoderWithDescriptor(descriptor) : nullptr;
}

void MetalCommandContext::EndRenderEncoder()
{
    m_PassDescriptor.Reset();
    if (m_RenderEncoder)
        m_RenderEncoder->EndEncoding();
    m_RenderEncoder.Reset();
}

// The caller must have ended the render encoder before this, and must end the returned encoder
// before another is opened.
NSRef<MTLBlitCommandEncoder> MetalCommandContext::NewBlitEncoder()
{
    EnsureCommandBuffer();
    return m_CommandBuffer ? m_CommandBuffer->BlitCommandEncoder() : nullptr;
}

// Drops the open command buffer without committing it. The encoders end first, because Metal
// asserts when one is released unended.
void MetalCommandContext::ReleaseAll()
{
    EndComputeEncoder();
    EndRenderEncoder();
    m_CommandBuffer.Reset();
}

// ---- passes --------------------------------------------------------------------------------------
namespace MetalCommandContextDetail
{
void SetAttachmentSlice(const RenderSurfaceBase* surface, int32_t dimension, int mipLevel, int cubeFace, int depthSlice,
    MTLRenderPassAttachmentDescriptor& attachment)
{
    (void)surface;
    // The attachment's texture must be set before this call. A level past the last one is clamped:
    // with 5 levels, mip 7 gives 4.
    attachment.level = attachment.texture ? uint32_t(std::clamp(mipLevel, 0, int(attachment.texture->MipmapLevelCount()) - 1)) : 0;
    attachment.slice = 0;
    attachment.depthPlane = 0;
    if (dimension == kSurfaceDimension3D)
        attachment.depthPlane = uint32_t(std::max(depthSlice, 0));
    else if (dimension == kSurfaceDimension2DArray)
        attachment.slice = uint32_t(std::max(depthSlice, 0));
    else if (dimension == kSurfaceDimensionCube)
        attachment.slice = uint32_t(std::clamp(cubeFace, 0, 5));
}

uint32_t LoadActionOf(uint8_t recorded)
{
    // A recorded value other than clear or don't-care loads, so the old contents are kept by
    // default.
    return recorded == kGfxLoadActionClear ? MTLLoadActionClear : recorded == kGfxLoadActionDontCare ? MTLLoadActionDontCare : MTLLoadActionLoad;
}
} // namespace MetalCommandContextDetail

void SetAttachmentSlice(const RenderSurfaceBase* surface, int mipLevel, int cubeFace, int depthSlice, MTLRenderPassAttachmentDescriptor& attachment)
{
    // colorSurface decides the cast, so it has to match the surface's real type. No surface counts
    // as 2D.
    const int32_t dimension = surface == nullptr ? kSurfaceDimension2D
        : surface->colorSurface != 0 ? static_cast<const RenderColorSurfaceMetal*>(surface)->dimension
                                     : static_cast<const RenderDepthSurfaceMetal*>(surface)->dimension;
    MetalCommandContextDetail::SetAttachmentSlice(surface, dimension, mipLevel, cubeFace, depthSlice, attachment);
}

void GfxDeviceMetal::StartRenderPass(uint32_t clearFlags, const float clearColor[4], uint32_t clearStencil, float clearDepth)
{
    using namespace MetalCommandContextDetail;
    const GraphicsCapsMetal& caps = GetGraphicsCaps().metal;
    MetalActiveTargetsRecord& targets = MetalActiveTargets;
    if (!MTLClassNamed("MTLRenderPassDescriptor"))
        return;
    NSRef<MTLRenderPassDescriptor> pass = MakeNSRef<MTLRenderPassDescriptor>();
    const RenderTargetSetup& setup = targets.setup;
    const int count = std::clamp(setup.colorCount, 0, RenderTargetSetup::kMaxColorSurfaces);
    for (int i = 0; i < count; ++i)
    {
        RenderColorSurfaceMetal* surface = targets.Color(i);
        // Empty targets are skipped without moving later ones, so attachment i stays target i.
        if (surface == nullptr || !surface->texture)
            continue;
        NSRef<MTLRenderPassColorAttachmentDescriptor> a = MakeNSRef<MTLRenderPassColorAttachmentDescriptor>();
        NSRef<MTLTexture> render = surface->texture;
        NSRef<MTLTexture> resolve;
        if (surface->samples >= 2)
        {
            resolve = surface->resolveTexture;
            // Where the device cannot both store and resolve, such a surface is drawn straight
            // into its resolve texture and the pass has no resolve step.
            if (resolve && (surface->metalFlags & kSurfaceRenderSingleSample) != 0 && !caps.hasStoreAndMultisampleResolve)
            {
                render = resolve;
                resolve.Reset();
            }
        }
        // The drawable is acquired when a pass first draws to the surface. If none comes,
        // pendingDisplaySurface stays set and the next pass asks again.
        if (surface->pendingDisplaySurface != nullptr)
        {
            MetalDisplayInterface* display = GetMetalDisplayInterface();
            MTLTexture* drawable = display != nullptr ? display->AcquireNextDrawable(surface->pendingDisplaySurface) : nullptr;
            if (drawable != nullptr)
            {
                NSRef<MTLTexture> acquired(drawable);
                // Surface and pass are updated separately, because the branch above may have made
                // the resolve texture the one drawn into. The drawable then becomes render here
                // while the surface keeps it as resolveTexture.
                if (surface->resolveTexture)
                    surface->resolveTexture = acquired;
                else
                    surface->texture = acquired;
                if (resolve)
                    resolve = acquired;
                else
                    render = acquired;
                surface->pendingDisplaySurface = nullptr;
            }
        }
        a->texture = render;
        SetAttachmentSlice(surface, setup.mipLevel, setup.cubemapFace, setup.depthSlice, *a);
        // A clear request applies to each bound colour target. Without one, the target's recorded
        // colour serves a recorded clear action.
        const float* color = (clearFlags & kGfxClearColor) != 0 ? clearColor : targets.clearColors[i];
        for (int c = 0; c < 4; ++c)
            a->clearColor[c] = double(color[c]);
        a->loadAction = (clearFlags & kGfxClearColor) != 0 ? uint32_t(MTLLoadActionClear) : LoadActionOf(setup.colorLoadAction[i]);
        // Don't-care is tested first, so it wins even when there is a resolve texture.
        if (setup.colorStoreAction[i] == kGfxStoreActionDontCare)
            a->storeAction = MTLStoreActionDontCare;
        else if (resolve)
            a->storeAction = caps.hasStoreAndMultisampleResolve ? MTLStoreActionStoreAndMultisampleResolve : MTLStoreActionMultisampleResolve;
        else
            a->storeAction = MTLStoreActionStore;
        a->resolveTexture = resolve;
        a->resolveLevel = a->level, a->resolveSlice = a->slice, a->resolveDepthPlane = a->depthPlane;
        // The resolve goes to level 0 and slice 0, whichever mip or slice was chosen for drawing.
        if (resolve)
            a->resolveLevel = 0, a->resolveSlice = 0, a->resolveDepthPlane = 0;
        pass->colorAttachments[i] = a;
    }

    RenderDepthSurfaceMetal* depth = targets.Depth();
    uint8_t depthStore = setup.depthStoreAction;
    const bool singleSampleMode = depth != nullptr && (depth->metalFlags & kSurfaceRenderSingleSample) != 0 && !caps.hasStoreAndMultisampleResolve;
    if (depth != nullptr && depth->samples >= 2)
    {
        // Created on first use and then kept on the surface.
        if (singleSampleMode && !depth->singleSampleDepthTexture)
            CreateSingleSampleDepthTextures(m_Device.Get(), depth, depth->depthFormat != 0 ? depth->depthFormat : 2);
        depthStore = kGfxStoreActionDontCare; // multisampled depth is never stored
        // Written to the shared record as well, so that later readers of the setup see the action
        // chosen here.
        targets.setup.depthStoreAction = kGfxStoreActionDontCare;
    }
    if (depth != nullptr && depth->texture)
    {
        NSRef<MTLRenderPassDepthAttachmentDescriptor> a = MakeNSRef<MTLRenderPassDepthAttachmentDescriptor>();
        a->texture = singleSampleMode && depth->singleSampleDepthTexture ? depth->singleSampleDepthTexture : depth->texture;
        // Called after the texture is set, because the level is clamped to that texture's mips. A
        // depth clear of 1.0 reaches Metal as 0.0.
        SetAttachmentSlice(depth, setup.mipLevel, setup.cubemapFace, setup.depthSlice, *a);
        // Depth is stored reversed: every clear value is written as 1 - depth.
        if ((clearFlags & kGfxClearDepth) != 0)
            a->clearDepth = 1.0 - double(clearDepth), a->loadAction = MTLLoadActionClear;
        else
            a->clearDepth = 1.0 - double(targets.clearDepth), a->loadAction = LoadActionOf(setup.depthLoadAction);
        a->storeAction = depthStore == kGfxStoreActionDontCare ? MTLStoreActionDontCare : MTLStoreActionStore;
        // Overrides a don't-care chosen above: the samples are dropped, but their resolved depth
        // goes to the single-sample texture.
        if (depth->singleSampleDepthTexture && (depth->metalFlags & kSurfaceRenderSingleSample) == 0 && caps.hasDepthResolve &&
            !caps.hasStoreAndMultisampleResolve)
        {
            a->storeAction = MTLStoreActionMultisampleResolve;
            a->resolveTexture = depth->singleSampleDepthTexture;
        }
        pass->depthAttachment = a;
    }
    if (depth != nullptr && depth->stencilTexture)
    {
        NSRef<MTLRenderPassStencilAttachmentDescriptor> a = MakeNSRef<MTLRenderPassStencilAttachmentDescriptor>();
        a->texture = singleSampleMode && depth->singleSampleStencilTexture ? depth->singleSampleStencilTexture : depth->stencilTexture;
        SetAttachmentSlice(depth, setup.mipLevel, setup.cubemapFace, setup.depthSlice, *a);
        // Stencil follows the load and store actions recorded for depth.
        if ((clearFlags & kGfxClearStencil) != 0)
            a->clearStencil = clearStencil, a->loadAction = MTLLoadActionClear;
        else
            a->clearStencil = targets.clearStencil, a->loadAction = LoadActionOf(setup.depthLoadAction);
        a->storeAction = depthStore == kGfxStoreActionDontCare ? MTLStoreActionDontCare : MTLStoreActionStore;
        if (depth->singleSampleStencilTexture && (depth->metalFlags & kSurfaceRenderSingleSample) != 0 && caps.hasDepthResolve &&
            !caps.hasStoreAndMultisampleResolve)
            a->loadAction = MTLLoadActionClear;
        pass->stencilAttachment = a;
    }

    // A compute encoder has to end before a render encoder starts on the same command buffer.
    // BeginRenderEncoder may still switch queues once it has compared the targets with the back
    // buffer.
    m_Context.EnsureCommandBuffer();
    m_Context.EndComputeEncoder();
    m_Context.BeginRenderEncoder(pass.Get());
    // A new encoder starts with nothing bound, so cached state is dropped and the textures,
    // viewport and scissor are sent again below.
    InvalidateState();
    // Set even when no encoder was created, so that EndCurrentRenderPass still resets the targets.
    targets.m_PassOpen = true;
    if (MTLRenderCommandEncoder* encoder = m_Context.GetRenderEncoder())
    {
        RebindAllTextures(encoder);
        encoder->SetViewport(double(targets.viewport[0]), double(targets.viewport[1]), double(targets.viewport[2]),
            double(targets.viewport[3]), 0.0, 1.0);
        // Negative values become 0, since the unsigned cast would turn them into huge ones.
        if (IsScissorEnabled())
            encoder->SetScissorRect(uint32_t(std::max(targets.scissor[0], 0)), uint32_t(std::max(targets.scissor[1], 0)),
                uint32_t(std::max(targets.scissor[2], 0)), uint32_t(std::max(targets.scissor[3], 0)));
    }
}

void GfxDeviceMetal::EndCurrentRenderPass(bool keepTargets)
{
    MetalActiveTargetsRecord& targets = MetalActiveTargets;
    if (!targets.m_PassOpen)
        return;
    // Comes first because the mipmap blits below need an encoder of their own on the command
    // buffer.
    m_Context.EndRenderEncoder();
    const int count = std::clamp(targets.setup.colorCount, 0, RenderTargetSetup::kMaxColorSurfaces);
    for (int i = 0; i < count; ++i)
    {
        RenderColorSurfaceMetal* surface = targets.Color(i);
        if (surface == nullptr || !surface->texture || (surface->flags & kSurfaceHasMips) == 0 || (surface->flags & kSurfaceAutoGenerateMips) == 0)
            continue;
        if (NSRef<MTLBlitCommandEncoder> blit = m_Context.NewBlitEncoder())
        {
            blit->GenerateMipmapsForTexture(surface->texture.Get());
            blit->EndEncoding();
        }
    }
    // Without keepTargets the back buffer becomes the target again. WaitForCommandBuffer passes
    // true, so a pass it interrupts keeps its targets.
    if (!keepTargets)
    {
        targets.setup.color[0] = &GetBackBufferColorSurfaceMetal();
        targets.setup.depth = &GetBackBufferDepthSurfaceMetal();
        targets.setup.mipLevel = 0;
    }
    const RenderSurfaceBase* color0 = targets.setup.color[0];
    // Viewport and scissor return to the full size of the bound mip, replacing values set during
    // the pass: a width of 1024 at mip 2 gives 256. The clamp to 31 keeps the shift defined.
    const int mip = std::clamp(targets.setup.mipLevel, 0, 31);
    const int32_t width = color0 != nullptr ? color0->width >> mip : 0;
    const int32_t height = color0 != nullptr ? color0->height >> mip : 0;
    targets.viewport[0] = targets.viewport[1] = 0, targets.viewport[2] = width, targets.viewport[3] = height;
    targets.scissor[0] = targets.scissor[1] = 0, targets.scissor[2] = width, targets.scissor[3] = height;
    targets.m_PassOpen = false;
    InvalidateRenderTargetFormats();
}

void GfxDeviceMetal::SubmitFrame()
{
    // Blocks while the permitted number of frames is in flight. The slot comes back from the
    // completion handler, or at once when there is no command buffer to complete.
    SemaphoreWait(gMetalFrameSemaphore);
    if (MTLCommandBuffer* buffer = m_Context.GetCommandBuffer())
    {
        // Captured by value, as the index may have moved on when the GPU finishes. The handler is
        // added before Submit because Metal takes none after the commit, and it stores the frame
        // before signalling, so a thread woken by the signal sees the frame as completed.
        const int32_t frame = gMetalFrameIndex.load(std::memory_order_acquire);
        // MetalFrameCompletedHandler: publishes the frame and frees its slot (completion thread).
        buffer->AddCompletedHandler([frame](MTLCommandBuffer*) {
            gMetalCompletedFrameIndex.store(frame, std::memory_order_release);
            SemaphoreSignal(gMetalFrameSemaphore, 1);
        });
    }
    else
        SemaphoreSignal(gMetalFrameSemaphore, 1);
    m_Context.Submit(false);
}

void GfxDeviceMetal::WaitForCommandBuffer(BufferMetal& buffer, MTLCommandBuffer* commandBuffer)
{
    if (commandBuffer == nullptr)
        return;
    // A reference of its own keeps the object alive through the submits below, whatever happens to
    // the others.
    NSRef<MTLCommandBuffer> keep(commandBuffer);
    const int status = commandBuffer->Status();
    // The writer is not committed yet, so a wait would not end. Buffers from CreateCommandBuffer
    // are in the enqueued state until Submit. An open render encoder has to end before that
    // commit.
    if (status == MTLCommandBufferStatusNotEnqueued || status == MTLCommandBufferStatusEnqueued)
    {
        if (m_Context.GetRenderEncoder() != nullptr)
            EndCurrentRenderPass(true);
        buffer.SetGpuWritten(false);
        m_Context.Submit(false);
        m_Context.EnsureCommandBuffer();
    }
    // Completed and failed command buffers have higher status values and are not waited for.
    if (commandBuffer->Status() <= MTLCommandBufferStatusScheduled)
        commandBuffer->WaitUntilCompleted();
    // Still set when the branch above was not taken, as the writer had been committed earlier. The
    // open command buffer may hold a newer write, so it is submitted and waited for as well.
    if (buffer.IsGpuWritten())
    {
        if (m_Context.GetRenderEncoder() != nullptr)
            EndCurrentRenderPass(true);
        m_Context.Submit(true);
        m_Context.EnsureCommandBuffer();
        buffer.SetGpuWritten(false);
    }
}

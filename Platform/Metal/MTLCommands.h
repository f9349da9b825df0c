// Command recording of the Metal-shaped stand-in: queues, command buffers, render-pass
// descriptors, the render, blit and compute encoders and the pipeline states they bind. Encoders
// record and validate: every command is appended to its command buffer's log (draws and dispatches
// with a snapshot of the bound state), and nothing is shaded. Memory operations are executed when
// they are encoded: load actions when a render encoder is made, store actions and resolves at its
// endEncoding, blit copies and mip generation at once. Committed command buffers complete in
// their queue's enqueue order on one stand-in GPU thread, which runs their completion handlers and marks their
// drawables presented. Encoding: one thread per command buffer; status and waits: any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Metal/MTLResources.h"

class MTLCommandQueue;
class MTLCommandBuffer;
class MTLDrawable;

enum MTLLoadAction : uint32_t
{
    MTLLoadActionDontCare = 0,
    MTLLoadActionLoad = 1,
    MTLLoadActionClear = 2,
};

enum MTLStoreAction : uint32_t
{
    MTLStoreActionDontCare = 0,
    MTLStoreActionStore = 1,
    MTLStoreActionMultisampleResolve = 2,
    MTLStoreActionStoreAndMultisampleResolve = 3,
    MTLStoreActionUnknown = 4,
};

enum MTLCommandBufferStatus : int
{
    MTLCommandBufferStatusNotEnqueued = 0,
    MTLCommandBufferStatusEnqueued = 1,
    MTLCommandBufferStatusCommitted = 2,
    MTLCommandBufferStatusScheduled = 3,
    MTLCommandBufferStatusCompleted = 4,
    MTLCommandBufferStatusError = 5,
};

/// Indices an encoder accepts.
inline constexpr uint32_t kMTLMaxBufferBindings = 31;
inline constexpr uint32_t kMTLMaxTextureBindings = 31;
inline constexpr uint32_t kMTLMaxSamplerBindings = 16;
inline constexpr uint32_t kMTLMaxColorAttachments = 8;

class MTLRenderPassAttachmentDescriptor : public MTLObject
{
public:
    explicit MTLRenderPassAttachmentDescriptor(const char* className = "MTLRenderPassAttachmentDescriptor") : MTLObject(className) {}
    NSRef<MTLTexture> texture;
    uint32_t level = 0, slice = 0, depthPlane = 0;
    uint32_t loadAction = MTLLoadActionDontCare;
    uint32_t storeAction = MTLStoreActionDontCare;
    NSRef<MTLTexture> resolveTexture;
    uint32_t resolveLevel = 0, resolveSlice = 0, resolveDepthPlane = 0;
};

class MTLRenderPassColorAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    MTLRenderPassColorAttachmentDescriptor() : MTLRenderPassAttachmentDescriptor("MTLRenderPassColorAttachmentDescriptor") {}
    double clearColor[4] = {0.0, 0.0, 0.0, 1.0};
};

class MTLRenderPassDepthAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    MTLRenderPassDepthAttachmentDescriptor() : MTLRenderPassAttachmentDescriptor("MTLRenderPassDepthAttachmentDescriptor") {}
    double clearDepth = 1.0;
};

class MTLRenderPassStencilAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    MTLRenderPassStencilAttachmentDescriptor() : MTLRenderPassAttachmentDescriptor("MTLRenderPassStencilAttachmentDescriptor") {}
    uint32_t clearStencil = 0;
};

class MTLRenderPassDescriptor : public MTLObject
{
public:
    MTLRenderPassDescriptor() : MTLObject("MTLRenderPassDescriptor") {}
    NSRef<MTLRenderPassColorAttachmentDescriptor> colorAttachments[kMTLMaxColorAttachments];
    NSRef<MTLRenderPassDepthAttachmentDescriptor> depthAttachment;
    NSRef<MTLRenderPassStencilAttachmentDescriptor> stencilAttachment;
};

inline constexpr uint32_t kMTLMaxVertexAttributes = 31;

enum MTLCompareFunction : uint32_t
{
    MTLCompareFunctionNever = 0,
    MTLCompareFunctionLess = 1,
    MTLCompareFunctionEqual = 2,
    MTLCompareFunctionLessEqual = 3,
    MTLCompareFunctionGreater = 4,
    MTLCompareFunctionNotEqual = 5,
    MTLCompareFunctionGreaterEqual = 6,
    MTLCompareFunctionAlways = 7,
};

enum MTLVertexStepFunction : uint32_t
{
    MTLVertexStepFunctionConstant = 0,
    MTLVertexStepFunctionPerVertex = 1,
};

/// Blending of one colour attachment of a render pipeline (Metal's enumeration values).
struct MTLColorAttachmentBlend
{
    uint32_t pixelFormat = MTLPixelFormatInvalid;
    bool blendingEnabled = false;
    uint32_t rgbBlendOperation = 0;
    uint32_t alphaBlendOperation = 0;
    uint32_t sourceRGBBlendFactor = 1;
    uint32_t destinationRGBBlendFactor = 0;
    uint32_t sourceAlphaBlendFactor = 1;
    uint32_t destinationAlphaBlendFactor = 0;
    uint32_t writeMask = 15;
};

/// One vertex attribute or buffer layout of a vertex descriptor (`used` once set).
struct MTLVertexAttributeRecord
{
    bool used = false;
    uint32_t format = 0;
    uint32_t offset = 0;
    uint32_t bufferIndex = 0;
};
struct MTLVertexLayoutRecord
{
    bool used = false;
    uint32_t stride = 0;
    uint32_t stepFunction = MTLVertexStepFunctionPerVertex;
    uint32_t stepRate = 1;
};

/// One face of a depth-stencil state.
struct MTLStencilRecord
{
    bool used = false;
    uint32_t stencilCompareFunction = MTLCompareFunctionAlways;
    uint32_t stencilFailureOperation = 0;
    uint32_t depthFailureOperation = 0;
    uint32_t depthStencilPassOperation = 0;
    uint32_t readMask = 0xFF;
    uint32_t writeMask = 0xFF;
};

/// What a render pipeline was built from; draws check the pass's attachments and the bound
/// vertex buffers against it.
class MTLRenderPipelineState : public MTLObject
{
public:
    MTLRenderPipelineState() : MTLObject("MTLRenderPipelineState") {}
    uint32_t colorFormats[kMTLMaxColorAttachments] = {};
    uint32_t depthFormat = MTLPixelFormatInvalid;
    uint32_t stencilFormat = MTLPixelFormatInvalid;
    uint32_t sampleCount = 1;
    MTLColorAttachmentBlend colorAttachments[kMTLMaxColorAttachments];
    bool alphaToCoverageEnabled = false;
    MTLVertexAttributeRecord attributes[kMTLMaxVertexAttributes];
    MTLVertexLayoutRecord layouts[kMTLMaxBufferBindings];
    std::string vertexFunctionName;
    std::string fragmentFunctionName;
    std::vector<std::string> fragmentRemapDefines;
};

class MTLComputePipelineState : public MTLObject
{
public:
    MTLComputePipelineState() : MTLObject("MTLComputePipelineState") {}
    uint32_t maxTotalThreadsPerThreadgroup = 1024;
};

/// The bindings a draw or dispatch was recorded with.
struct MTLBoundState
{
    const void* pipeline = nullptr;
    const void* depthStencil = nullptr;
    const void* buffers[3][kMTLMaxBufferBindings] = {}; // vertex, fragment, compute
    uint64_t bufferOffsets[3][kMTLMaxBufferBindings] = {};
    const void* textures[3][kMTLMaxTextureBindings] = {};
    const void* samplers[3][kMTLMaxSamplerBindings] = {};
};

/// One recorded command: its name, integer arguments, objects named by address, and for draws
/// and dispatches the state bound at that moment.
struct MTLCommandRecord
{
    std::string name;
    std::vector<int64_t> args;
    std::vector<const void*> objects;
    std::shared_ptr<const MTLBoundState> state;
};

/// Common part of the three encoders: the open/ended state and the log it writes to.
class MTLCommandEncoder : public MTLObject
{
public:
    void EndEncoding();
    bool IsEnded() const { return m_Ended; }

protected:
    MTLCommandEncoder(const char* className, MTLCommandBuffer* commandBuffer);
    ~MTLCommandEncoder() override;
    /// False (and reported) once ended or when the command buffer was committed.
    bool CheckOpen(const char* command);
    void Record(const char* name, std::vector<int64_t> args = {}, std::vector<const void*> objects = {},
        std::shared_ptr<const MTLBoundState> state = nullptr);
    virtual void OnEnd() {}
    /// Binds a texture or sampler of a stage (0 vertex, 1 fragment, 2 compute), checking the index.
    void BindTexture(int stage, MTLTexture* texture, uint32_t index, const char* command);
    void BindSampler(int stage, NSObject* sampler, uint32_t index, const char* command);
    MTLCommandBuffer* m_CommandBuffer; // weak: the command buffer outlives its encoding
    MTLBoundState m_State;

private:
    bool m_Ended = false;
};

class MTLRenderCommandEncoder : public MTLCommandEncoder
{
public:
    MTLRenderCommandEncoder(MTLCommandBuffer* commandBuffer, const MTLRenderPassDescriptor& descriptor);

    void SetRenderPipelineState(MTLRenderPipelineState* state);
    void SetDepthStencilState(NSObject* state);
    void SetVertexBuffer(MTLBuffer* buffer, uint64_t offset, uint32_t index);
    void SetVertexBufferOffset(uint64_t offset, uint32_t index);
    void SetFragmentBuffer(MTLBuffer* buffer, uint64_t offset, uint32_t index);
    void SetFragmentBufferOffset(uint64_t offset, uint32_t index);
    void SetVertexTexture(MTLTexture* texture, uint32_t index);
    void SetFragmentTexture(MTLTexture* texture, uint32_t index);
    void SetVertexSamplerState(NSObject* sampler, uint32_t index);
    void SetFragmentSamplerState(NSObject* sampler, uint32_t index);
    void SetViewport(double x, double y, double width, double height, double znear, double zfar);
    void SetScissorRect(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    void SetStencilReferenceValue(uint32_t value);
    void SetCullMode(uint32_t mode);
    void SetFrontFacingWinding(uint32_t winding);
    void SetDepthBias(float bias, float slope, float clamp);
    void SetTriangleFillMode(uint32_t mode);
    /// 0 clip, 1 clamp; only on systems whose encoder responds to setDepthClipMode: (profile).
    void SetDepthClipMode(uint32_t mode);
    bool RespondsToSelector(const char* name) const override;
    void DrawPrimitives(uint32_t primitive, uint32_t vertexStart, uint32_t vertexCount, uint32_t instanceCount = 1,
        uint32_t baseInstance = 0);
    /// indexType 0: 16-bit, 1: 32-bit.
    void DrawIndexedPrimitives(uint32_t primitive, uint32_t indexCount, uint32_t indexType, MTLBuffer* indexBuffer,
        uint64_t indexBufferOffset, uint32_t instanceCount = 1, int32_t baseVertex = 0, uint32_t baseInstance = 0);
    void DrawPrimitivesIndirect(uint32_t primitive, MTLBuffer* argumentBuffer, uint64_t argumentOffset);
    void DrawIndexedPrimitivesIndirect(uint32_t primitive, uint32_t indexType, MTLBuffer* indexBuffer, uint64_t indexBufferOffset,
        MTLBuffer* argumentBuffer, uint64_t argumentOffset);

    const MTLRenderPassDescriptor& Descriptor() const { return *m_Descriptor; }

private:
    void OnEnd() override;
    bool CheckDraw(const char* command);
    void MarkAttachmentsDrawn();
    void BindBuffer(int stage, MTLBuffer* buffer, uint64_t offset, uint32_t index, const char* command);

    NSRef<MTLRenderPassDescriptor> m_Descriptor; // a copy of the attachments as given
    MTLRenderPipelineState* m_Pipeline = nullptr;
    NSRef<MTLRenderPipelineState> m_PipelineRef;
    uint32_t m_Width = 0, m_Height = 0;
};

class MTLBlitCommandEncoder : public MTLCommandEncoder
{
public:
    explicit MTLBlitCommandEncoder(MTLCommandBuffer* commandBuffer) : MTLCommandEncoder("MTLBlitCommandEncoder", commandBuffer) {}

    void CopyFromTexture(MTLTexture* source, uint32_t sourceSlice, uint32_t sourceLevel, const MTLRegion& sourceRegion,
        MTLTexture* destination, uint32_t destinationSlice, uint32_t destinationLevel, uint32_t destinationX, uint32_t destinationY,
        uint32_t destinationZ);
    void CopyFromBuffer(MTLBuffer* source, uint64_t sourceOffset, MTLBuffer* destination, uint64_t destinationOffset, uint64_t size);
    void CopyFromTextureToBuffer(MTLTexture* source, uint32_t sourceSlice, uint32_t sourceLevel, const MTLRegion& sourceRegion,
        MTLBuffer* destination, uint64_t destinationOffset, uint64_t bytesPerRow, uint64_t bytesPerImage);
    /// Box-filters each level from the one above (8-bit unorm and 32-bit float formats; other
    /// uncompressed formats take the top-left texel of each 2x2; compressed formats are refused).
    void GenerateMipmapsForTexture(MTLTexture* texture);
};

class MTLComputeCommandEncoder : public MTLCommandEncoder
{
public:
    explicit MTLComputeCommandEncoder(MTLCommandBuffer* commandBuffer) : MTLCommandEncoder("MTLComputeCommandEncoder", commandBuffer) {}

    void SetComputePipelineState(MTLComputePipelineState* state);
    void SetBuffer(MTLBuffer* buffer, uint64_t offset, uint32_t index);
    void SetTexture(MTLTexture* texture, uint32_t index);
    void SetSamplerState(NSObject* sampler, uint32_t index);
    void DispatchThreadgroups(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ, uint32_t threadsX, uint32_t threadsY,
        uint32_t threadsZ);
    /// The group counts are three 32-bit values the GPU reads from the buffer at the offset.
    void DispatchThreadgroupsWithIndirectBuffer(MTLBuffer* buffer, uint64_t offset, uint32_t threadsX, uint32_t threadsY,
        uint32_t threadsZ);

private:
    MTLComputePipelineState* m_Pipeline = nullptr;
    NSRef<MTLComputePipelineState> m_PipelineRef;
};

class MTLCommandBuffer : public MTLObject
{
public:
    explicit MTLCommandBuffer(MTLCommandQueue* queue);

    MTLCommandQueue* Queue() const { return m_Queue.Get(); }
    int Status() const { return m_Status.load(std::memory_order_acquire); }
    void Enqueue();
    void Commit();
    /// Returns once completed; reported (and returns at once) for a buffer never committed.
    void WaitUntilCompleted();
    /// Called on the stand-in GPU thread once the buffer completed.
    void AddCompletedHandler(std::function<void(MTLCommandBuffer*)> handler);
    void PresentDrawable(MTLDrawable* drawable);

    /// New encoders; null when another encoder is open, after commit, or when the profile refuses.
    NSRef<MTLRenderCommandEncoder> RenderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor* descriptor);
    NSRef<MTLBlitCommandEncoder> BlitCommandEncoder();
    NSRef<MTLComputeCommandEncoder> ComputeCommandEncoder();

    /// What was encoded (read after completion, or on the encoding thread).
    const std::vector<MTLCommandRecord>& Log() const { return m_Log; }
    int EncoderCount() const { return m_EncoderCount; }
    const std::vector<NSRef<MTLDrawable>>& PresentedDrawables() const { return m_Drawables; }

protected:
    ~MTLCommandBuffer() override;

private:
    friend class MTLCommandEncoder;
    friend struct MTLStandInGPU;
    bool BeginEncoder(const char* kind);
    void Complete();

    NSRef<MTLCommandQueue> m_Queue;
    std::atomic<int> m_Status{MTLCommandBufferStatusNotEnqueued};
    std::vector<MTLCommandRecord> m_Log;
    std::vector<std::function<void(MTLCommandBuffer*)>> m_Handlers;
    std::vector<NSRef<MTLDrawable>> m_Drawables;
    MTLCommandEncoder* m_OpenEncoder = nullptr;
    int m_EncoderCount = 0;
    std::mutex m_WaitMutex;
    std::condition_variable m_WaitCondition;
    bool m_Done = false; // completed and its handlers ran
};

class MTLCommandQueue : public MTLObject
{
public:
    MTLCommandQueue() : MTLObject("MTLCommandQueue") {}
    /// A new command buffer of this queue; null when the profile refuses command buffers.
    NSRef<MTLCommandBuffer> CommandBuffer();
};

/// A presentable texture of a layer.
class MTLDrawable : public MTLObject
{
public:
    MTLDrawable() : MTLObject("MTLDrawable") {}
    MTLTexture* Texture() const { return m_Texture.Get(); }
    bool IsPresented() const { return m_Presented.load(std::memory_order_acquire); }

    NSRef<MTLTexture> m_Texture;
    std::atomic<bool> m_Presented{false};
    std::atomic<bool> m_Scheduled{false}; // presentDrawable: was asked for it in this acquisition
    std::function<void(MTLDrawable*)> m_OnPresented; // the layer's bookkeeping (GPU thread)
};

// ---- the stand-in GPU, for tests ----
/// While held, committed command buffers wait instead of completing.
void MTLStandInHoldCompletion(bool hold);
/// Lets `count` held command buffers complete (in order).
void MTLStandInReleaseCompletions(int count);
/// Blocks until every committed command buffer completed (returns at once while held with
/// buffers waiting: it never waits for a release).
void MTLStandInWaitIdle();
/// Command buffers committed and not yet completed.
int MTLStandInPendingCompletions();

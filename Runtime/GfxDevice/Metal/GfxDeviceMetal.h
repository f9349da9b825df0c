// The Metal device: the engine's device interface on Metal (here on the Metal-shaped stand-in).
// It keeps the current targets and state on the CPU side, opens render passes lazily (a clear
// with no pass open becomes the next pass's load actions), records GPU work into one command
// buffer at a time and paces frames with a four-frame semaphore. Created by CreateGfxDeviceMetal
// when the display layer offers a Metal device; one thread drives it at a time.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "Platform/Metal/MTLDevice.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/MetalBuffers.h"
#include "Runtime/GfxDevice/Metal/MetalCommandContext.h"
#include "Runtime/GfxDevice/Metal/MetalConstants.h"
#include "Runtime/GfxDevice/Metal/MetalGpuProgram.h"
#include "Runtime/GfxDevice/Metal/MetalSamplers.h"
#include "Runtime/GfxDevice/Metal/MetalStates.h"

/// Fills the capability record from the device (the general fields and the Metal sub-record).
void InitMetalCaps(GraphicsCaps& caps, MTLDevice* device);
/// The OS version as major * 10000 + minor * 100 + patch (of the stand-in profile's version).
int GetMetalOSVersionNumber();
/// Null unless the display layer offers a Metal device and every descriptor class is found.
GfxDevice* CreateGfxDeviceMetal();
/// The device's open command buffer, for the display layer and plug-ins (null without a device).
MTLCommandBuffer* GetCurrentMetalCommandBuffer();
/// The device object the backend runs on (null without a device).
MTLDevice* GetMetalBackendDevice();

/// One texture copy: source and destination textures with their slices, levels and origins, the
/// region, how many slices and levels, the smallest region edge the format allows, and whether a
/// plain copy is allowed (otherwise each level is drawn with the blit shader).
struct MetalCopyDescription
{
    NSRef<MTLTexture> source;
    uint32_t sourceSlice = 0, sourceLevel = 0, sourceX = 0, sourceY = 0, sourceZ = 0;
    NSRef<MTLTexture> destination;
    uint32_t destinationSlice = 0, destinationLevel = 0, destinationX = 0, destinationY = 0, destinationZ = 0;
    uint32_t width = 0, height = 0, depth = 1;
    uint32_t sliceCount = 1, levelCount = 1;
    uint32_t blockSize = 1;
    bool plainCopy = true;
};

/// A compute program: its pipeline and threadgroup size.
struct MetalComputeProgram
{
    NSRef<MTLComputePipelineState> pipeline;
    uint32_t threadsX = 1, threadsY = 1, threadsZ = 1;
};

/// A CPU copy of a read rectangle: sizes, row bytes, engine format and the pixels.
struct MetalReadImage
{
    int32_t width = 0, height = 0, rowBytes = 0, format = 0;
    std::vector<uint8_t> pixels;
};

class MetalClearShader;

class GfxDeviceMetal : public GfxThreadableDevice, public ISinglePassStereoImpl
{
public:
    explicit GfxDeviceMetal(MTLDevice* device);
    ~GfxDeviceMetal() override;

    // ---- frames ----
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void Flush() override;
    void Finish() override;
    bool QueryFrameReady() override { return true; }
    bool IsReadyToRender() const override { return true; }
    void BeginFrameOnDrawable(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    void SubmitFrame();
    void OnFrameStart();
    void OnCommandBufferSubmit();

    // ---- passes ----
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    /// Installs a setup (ending the open pass) with its clear colours (colour count x 4 floats)
    /// and depth and stencil clear values, when given.
    void ApplyRenderTargets(const RenderTargetSetup& setup, const float (*clearColors)[4], const float* depthClear,
        const uint32_t* stencilClear);
    void BeginRenderPassImpl(const RenderPassSetup& setup) override;
    void NextSubPassImpl() override;
    void EndRenderPassImpl() override;
    void InvalidateRenderTargetFormats() { m_CurrentFormatSet = -1; }
    uint64_t GetFragmentRemapKey() const { return m_FragmentRemapKey; }
    int32_t GetDepthAttachmentIndex() const { return m_DepthAttachmentIndex; }
    uint32_t GetRenderTargetChangeCount() const { return m_RenderTargetChanges; }
    void StartRenderPass(uint32_t clearFlags, const float clearColor[4], uint32_t clearStencil, float clearDepth);
    void EndCurrentRenderPass(bool keepTargets);
    /// Waits until a command buffer that wrote the buffer has completed (see the .cpp).
    void WaitForCommandBuffer(BufferMetal& buffer, MTLCommandBuffer* commandBuffer);
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    RenderSurfaceBase* GetBackBufferColorSurface() override;
    RenderSurfaceBase* GetBackBufferDepthSurface() override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override;

    // ---- render surfaces ----
    size_t GetRenderSurfaceStructSize(bool isColor) const override;
    RenderSurfaceBase* AllocRenderSurface(bool isColor) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int backendArgument) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int backendArgument) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void RetargetRenderSurface(RenderSurfaceBase* surface, TextureID previousTexture) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* depth, RenderSurfaceBase* texture) override;

    // ---- copies, resolves and mips (MetalCopies.cpp) ----
    void GenerateMips(RenderSurfaceBase* surface) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
        int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, const RectInt& sourceRect, TextureID destination,
        int destinationElement, int destinationMip, int destinationX, int destinationY) override;
    void CopyTextureImpl(const MetalCopyDescription& copy);
    void DiscardContents(RenderSurfaceBase* surface) override;
    void SetRenderSurfaceUsageFlags(RenderSurfaceBase* surface, uint32_t flags) override;

    // ---- buffers and dynamic geometry ----
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    DynamicVBO* CreateDynamicVBO() override;
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset) override;
    void SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;

    // ---- textures (the least the passes and the plug-in update need) ----
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height, int format,
        int mipCount, uint32_t uploadFlags) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, const RectInt& rect,
        int format) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize, int format,
        int mipCount, uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth, int format,
        int mipCount, uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize, size_t elementSize, int width, int height,
        int sliceCount, int format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize,
        int cubeCount, int format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void IssuePluginTextureUpdate(const GfxPluginTextureUpdate& update) override;

    // ---- debug names, formats, native objects ----
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override { return 2; }
    void* GetNativeDevicePointer() override { return m_Device.Get(); }
    int SetActiveDisplay(int) override { return 0; }

    // ---- state objects and pipeline caches (MetalStates.cpp) ----
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    /// The interned blend state of a full description (equal bytes: the same object).
    const MetalBlendDescription* InternBlendDescription(const MetalBlendDescription& description);
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool on) override { m_SRGBWrite = on; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int cullMode) override;
    void SetWireframe(bool on) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetOddNegativeScale(bool odd) override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void DestroyGpuProgram(const GpuProgram* program) override;
    /// The cached pipeline of the key, built on a miss (null: no vertex or fragment program, or
    /// the build failed, which is reported once and cached).
    MTLRenderPipelineState* GetRenderPipelineState(const MetalPipelineKey& key);
    MTLDepthStencilState* GetDepthStencilState(const MetalDepthStencilKey& key);
    MTLComputePipelineState* GetComputePipelineState(MTLFunction* function);
    /// The index of a format set, added on first sight.
    int32_t FindOrAddFormatSet(const MetalRenderTargetFormats& formats);
    const MetalRenderTargetFormats* GetFormatSet(int32_t index) const;
    uint32_t GetRenderPipelineCount() const { return m_PipelineCache.Size(); }
    size_t GetDepthStencilStateCount() const { return m_DepthStencilCache.size(); }
    bool IsRasterDirty() const { return m_RasterDirty; }
    bool IsDepthStencilDirty() const { return m_DepthStencilDirty; }
    void ClearStateDirtyFlags() { m_RasterDirty = m_DepthStencilDirty = false; }

    // ---- programs and constant buffers (MetalGpuProgram.cpp, MetalConstants.cpp) ----
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    bool IsShaderActive(int stage) const override;
    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override;
    void SetShadersThreadable(GpuProgram* const programs[kGfxShaderStageCount],
        const GpuProgramParameters* const parameters[kGfxShaderStageCount], const uint8_t* const values[kGfxShaderStageCount]) override;
    void ApplyShaderProperties(const ShaderPropertySheet& properties) override;
    using GfxThreadableDevice::UpdateConstantBuffer;
    void UpdateConstantBuffer(ConstantBufferKey key, const void* data, size_t size) override;
    void SetConstantBuffers(const ConstantBufferKey* oldKeys, const ConstantBufferKey* newKeys, int count, int instanceCount) override;
    void BeforeDrawCall() override;
    /// Eye index and stereo constants, then binds the laid-out blocks (flags bit 0: only the per-draw block).
    void ApplyConstantBuffers(int eye, uint32_t flags);
    void SetDrawCallInfo(int firstInstance, int instanceCount);
    void BuildBuiltinMatrixBindings();
    MetalConstantBufferState& GetConstantBufferState() { return *m_Constants; }
    const MetalBuiltinMatrixBinding& GetBuiltinMatrixBinding(int slot) const { return m_BuiltinMatrices[slot]; }
    /// The two 1088-byte stereo constant blocks (block 0 serves eye 2); zero until stereo rendering fills them.
    uint8_t* GetStereoConstantBlock(int block) { return m_StereoConstants[block & 1]; }
    GpuProgram* GetCurrentProgram(int stage) const { return m_Programs[stage]; }

    // ---- draw submission and encoder state (MetalDraw.cpp) ----
    void EnsureRenderPass();
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectInt GetScissorRect() const override { return m_Scissor; }
    void ApplyViewport(const RectInt& rect);
    void EnableScissor() { m_ScissorEnabled = true; }
    void ApplyScissorRect(const RectInt& rect);
    /// Binds a buffer of a stage (0 compute, 1 vertex, 2 fragment) through the binding cache.
    void SetStageBuffer(int stage, MTLRenderCommandEncoder* encoder, MTLBuffer* buffer, uint32_t offset, int index);
    void BindComputeBufferToStage(ComputeBufferID id, int index, int stage, bool written);
    /// Builds the pipeline key and applies pipeline, depth-stencil and raster state; false when
    /// nothing may be drawn.
    bool ApplyRenderState(void* vertexDeclaration, const VertexStreamSource* streams, int streamCount, uint32_t channelMask,
        MetalPipelineKey& key);
    void DrawBuffers(GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount,
        const DrawBuffersRange* ranges, int rangeCount, void* vertexDeclaration, uint32_t channelMask) override;
    void DrawBuffersImpl(GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount,
        const DrawBuffersRange* ranges, int rangeCount, void* vertexDeclaration, uint32_t channelMask, int instanceShift);
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, void* vertexDeclaration,
        uint32_t channelMask, int topology, GfxBuffer* argumentBuffer, uint32_t argumentOffset) override;
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override;
    void DrawNullGeometryIndirect(int topology, GfxBuffer* argumentBuffer, uint32_t offset) override;
    void DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int firstIndex) override;
    void DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, GfxBuffer* argumentBuffer, uint32_t offset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() const override { return m_RandomWriteHighest != -1; }
    void InvalidateState() override;

    // ---- the families later work completes (least bodies) ----
    // ---- samplers and texture binding (MetalSamplers.cpp) ----
    void SetTextures(int stage, int count, const GfxTextureParam* textures) override;
    void SetTextureParams(TextureID texture, const GfxTextureSamplingParams& params) override;
    /// Binds a texture (and with a sampler index of 0 or more its sampler) of a stage (0 compute,
    /// 1 vertex, 2 fragment); vertex and fragment skip what is bound already.
    void BindTextureMetal(int stage, int textureIndex, int samplerIndex, TextureID id, MTLRenderCommandEncoder* encoder);
    /// Sets every remembered texture and all sixteen samplers of both stages on a new encoder.
    void RebindAllTextures(MTLRenderCommandEncoder* encoder);
    MTLSamplerState* GetSamplerState(const MetalSamplerKey& key);
    const TextureRecordMetal& GetFallbackTextureRecord();
    void ClearSamplerCache();
    size_t GetSamplerStateCount() const { return m_TextureBindings.samplers.size(); }
    const MetalTextureBindings& GetTextureBindings() const { return m_TextureBindings; }
    // ---- read-back (MetalReadback.cpp) ----
    bool CaptureScreenshot(uint8_t* rgba32, const RectInt& area) override;
    bool ReadbackImage(ImageRef& image, const RectInt& area, int destinationX, int destinationY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, const RectInt& area) override;
    /// Ends the pass, waits for the GPU and reads a rectangle of the surface (rows as the texture holds them).
    MetalReadImage ReadPixelsMetal(RenderSurfaceBase* surface, int x, int y, int width, int height);
    /// Ends the pass and waits for the GPU; returns the texture read and moves y to its rows.
    MTLTexture* FinishWorkForRead(RenderSurfaceBase* surface, int& y, int height);
    void ReadPixelsIntoImage(ImageRef& destination, RenderSurfaceBase* surface, const RectInt& area);

    // ---- compute (MetalCompute.cpp) ----
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeConstantBufferHandle* outBuffers) override;
    void DestroyComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers) override;
    void UpdateComputeConstantBuffers(int count, const ComputeConstantBufferHandle* buffers, const uint32_t* bindPoints,
        const uint32_t* sizes, const uint8_t* data) override;
    void BeginComputeEncoding(ComputeProgramHandle program) override;
    void UpdateComputeResources(const ComputeTextureBinding* textures, int textureCount, const ComputeSamplerBinding* samplers,
        int samplerCount, const ComputeBufferBinding* buffers, int bufferCount, const ComputeRandomWriteBinding* randomWriteTargets,
        int randomWriteCount) override;
    void DispatchComputeProgram(ComputeProgramHandle program, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, GfxBuffer* argumentBuffer, uint32_t offset) override;
    void CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset) override;
    bool ApplyComputePipeline();
    /// Binds a compute buffer at a compute index; written buffers make reads wait for this command buffer.
    void BindComputeBuffer(ComputeBufferID id, int index, bool written);

    // ---- clears (MetalBlitClear.cpp) ----
    void ClearImpl(uint32_t flags, const ColorRGBAf& color, float depth, int stencil);
    void ClearWithDraw(uint32_t flags, const ColorRGBAf& color, float depth, int stencil);

    // ---- single-pass stereo hooks (stereo rendering is not built for Metal yet: one mono pass) ----
    void OnScissorRectsChanged() override {}
    void SetCurrentEye(int, bool) override {}
    void CreateConstantBuffer(int, int32_t, uint32_t, const void*) override {}
    void UpdateConstantBuffer(int, const void*) override {}
    void UpdateMatrix(int, uint32_t, const Matrix4x4f&) override {}
    void UpdateVector(int, uint32_t, const float*) override {}
    void Draw(GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
        int rangeCount, void* vertexDeclaration, uint32_t channelMask, uint8_t) override
    {
        DrawBuffersImpl(indexBuffer, indexSize, streams, streamCount, ranges, rangeCount, vertexDeclaration, channelMask, 0);
    }

    // ---- for the backend's own parts ----
    MTLDevice* GetMTLDevice() const { return m_Device.Get(); }
    MetalCommandContext& GetCommandContext() { return m_Context; }
    MetalScratchBuffer& GetScratchBuffer() { return *m_ScratchBuffer; }
    std::map<ComputeBufferID, BufferMetal*>& GetComputeBufferMap() { return m_ComputeBuffers; }
    std::deque<ScratchPage*>& GetRetiredPages() { return m_RetiredPages; }
    /// Dynamic-geometry statistics the dynamic VBO adds to.
    void AddDynamicGeometryUpload(uint64_t bytes) { ++m_DynamicUploads, m_DynamicUploadBytes += bytes; }
    uint64_t GetDynamicUploadCount() const { return m_DynamicUploads; }
    uint64_t GetDynamicUploadBytes() const { return m_DynamicUploadBytes; }

private:
    void ResetTargetsToBackBuffer();
    void FreeRetiredPages(bool all);
    void DrawRanges(const MetalPipelineKey& key, GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount,
        const DrawBuffersRange* ranges, int rangeCount, int instanceShift);
    void DrawIndirectArgs(MTLRenderCommandEncoder* encoder, uint32_t primitive, BufferMetal* indexBuffer, BufferMetal* arguments,
        uint32_t byteOffset);
    void BindStreams(const MetalPipelineKey& key, const VertexStreamSource* streams, int streamCount, uint32_t baseVertex);
    void AddDrawStatistics(int topology, uint32_t count, uint32_t instances, bool countBatch);
    void WriteBuiltinMatrix(int slot, const Matrix4x4f& matrix);
    void ReleasePipelineCaches();

    NSRef<MTLDevice> m_Device;
    MetalCommandContext m_Context;
    MetalStateObjectSets m_StateObjects;
    const MetalBlendDescription* m_BlendState = nullptr;
    const GfxRasterState* m_RasterState = nullptr;
    const GfxDepthState* m_DepthState = nullptr;
    const GfxStencilState* m_StencilState = nullptr;
    int m_StencilRef = 0;
    bool m_RasterDirty = true;
    bool m_DepthStencilDirty = true;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    bool m_OddNegativeScale = false;
    bool m_UserBackface = false;
    int m_ForceCullMode = -1;
    bool m_ScissorEnabled = false;
    RectInt m_Viewport;
    RectInt m_Scissor;

    // pipeline caches
    HashMap<MetalPipelineKey, NSRef<MTLRenderPipelineState>, MetalPipelineKeyHasher> m_PipelineCache;
    std::map<MetalDepthStencilKey, NSRef<MTLDepthStencilState>, MetalRawLess<MetalDepthStencilKey>> m_DepthStencilCache;
    std::map<MTLFunction*, NSRef<MTLComputePipelineState>> m_ComputePipelineCache;
    dynamic_array<MetalRenderTargetFormats> m_FormatSets;
    std::map<MetalRenderTargetFormats, int32_t, MetalRenderTargetFormatsLess> m_FormatSetMap;
    int32_t m_CurrentFormatSet = -1;
    uint64_t m_FragmentRemapKey = kNoRemapKey;
    int32_t m_DepthAttachmentIndex = -1;
    uint32_t m_RenderTargetChanges = 0;
    dynamic_array<RenderSubPass> m_PassSubPasses;
    MetalTextureBindings m_TextureBindings;
    MetalComputeProgram* m_CurrentComputeProgram = nullptr;
    std::unique_ptr<MetalClearShader> m_ClearShader;
    bool m_ReportedTooManyBuffers = false;

    // programs and constants
    GpuProgram* m_Programs[kGfxShaderStageCount] = {};
    const GpuProgramParameters* m_Parameters[kGfxShaderStageCount] = {};
    std::unique_ptr<MetalConstantBufferState> m_Constants;
    MetalBuiltinMatrixBinding m_BuiltinMatrices[kBuiltinMatrixSlotCount];
    uint8_t m_StereoConstants[2][MetalConstantBufferState::kStereoGlobalsSize] = {};

    // encoder state
    static constexpr int kBindingStages = 3;
    MTLBuffer* m_BoundBuffers[kBindingStages][kMTLMaxBufferBindings] = {};
    int64_t m_BoundOffsets[kBindingStages][kMTLMaxBufferBindings] = {};
    bool m_ForceBufferRebind = true;
    MTLRenderPipelineState* m_LastPipeline = nullptr;
    MTLComputePipelineState* m_LastComputePipeline = nullptr;
    TextureID m_RandomWriteTextures[8];
    GfxBuffer* m_RandomWriteBuffers[8] = {};
    int m_RandomWriteHighest = -1;
    std::map<ComputeBufferID, BufferMetal*> m_ComputeBuffers;
    MetalScratchBuffer* m_ScratchBuffer = nullptr;
    std::deque<ScratchPage*> m_RetiredPages;
    VertexDeclarationCacheMetal m_VertexDeclarations;
    NSRef<MTLBuffer> m_DefaultAttributes; // four 1.0 floats
    uint64_t m_DynamicUploads = 0;
    uint64_t m_DynamicUploadBytes = 0;
};

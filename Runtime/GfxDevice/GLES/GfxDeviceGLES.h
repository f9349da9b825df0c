// The OpenGL ES device: the engine's device interface on OpenGL ES 2.0 / 3.x (and desktop core
// GL) through one GLWrapperGLES. It follows the current native context through its context map,
// keeps the render state in DeviceStateGLES and the framebuffers per context in FramebufferGLES,
// starts, ends and presents frames and reads pixels back. Created by CreateGfxDeviceGLES for
// renderers 8, 11 and 17; one thread at a time drives it (the one that holds the context). The
// process-wide current wrapper, device state and context level assume one such device.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GLES/ComputeGLES.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES.h"
#include "Runtime/GfxDevice/GLES/FramebufferGLES.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"

class BlitterGLES;
class BufferGLES;
class ConstantBufferSetGLES;
class GlslGpuProgramGLES;
struct GfxDrawStateGLES;

/// The context level a renderer asks for (renderer 11 reads the display's rendering API).
int GetGLContextLevelForRenderer(int renderer);
/// The device for a renderer code (8, 11, 17), or null when it cannot start.
GfxDevice* CreateGfxDeviceGLES(int renderer);
/// The start-up log's text for a context level (" (no extensions)" with "force-clamped").
const char* GetGLContextLevelString(int level);
/// The level of the device that runs (0 without one).
int GetCurrentGLContextLevel();

class GfxDeviceGLES : public GfxThreadableDevice, public ISinglePassStereoImpl
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    /// Starts the device on the master context for the level; false when no context exists.
    virtual bool Init(int level);

    // ---- life, plug-ins, info ----
    void InvalidateState() override;
    void BeginPluginRendering() override;
    void EndPluginRendering() override;
    int GetNativeDeviceInfo() override;
    void SetInvertProjectionMatrix(bool) override {}
    void BlendBarrier();

    // ---- render state ----
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool on) override;
    bool GetSRGBWrite() override;
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int cullMode) override;
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetOddNegativeScale(bool odd) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override;
    RectInt GetScissorRect() const override;
    void SetTextures(int stage, int count, const GfxTextureParam* textures) override;
    void SetTextureParams(TextureID texture, const GfxTextureSamplingParams& params) override;
    /// Dimensions 2 to 6 only: makes the texture's record (and GL name) when missing, then writes
    /// the sampling parameters into the texture object.
    void SetTextureParamsForDimension(TextureID texture, int dimension, const GfxTextureSamplingParams& params);

    // ---- programs and draws ----
    void ApplyShaderProperties(const ShaderPropertySheet& properties) override;
    bool IsShaderActive(int stage) const override;
    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override;
    void DestroyGpuProgram(const GpuProgram* program) override;
    void SetShadersThreadable(GpuProgram* const programs[kGfxShaderStageCount],
        const GpuProgramParameters* const parameters[kGfxShaderStageCount],
        const uint8_t* const parameterValues[kGfxShaderStageCount]) override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateViewProjectionMatrix() override;
    void UpdateConstantBuffer(ConstantBufferKey key, const void* data, size_t size) override;
    void SetConstantBuffers(const ConstantBufferKey* oldKeys, const ConstantBufferKey* newKeys, int count, int bindingState) override;
    void LinkStereoConstantBuffers(int32_t leftNameId, int32_t rightNameId, int32_t sharedNameId, uint32_t size) override;
    void* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DrawBuffers(GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount,
        const DrawBuffersRange* ranges, int rangeCount, void* vertexDeclaration, uint32_t channelMask) override;
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override;
    void DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int startIndex) override;
    /// Indirect draws read their counts from an arguments buffer at a byte offset: 16 bytes for
    /// arrays (count, instances, first, 0), 20 for elements (count, instances, first index, base
    /// vertex, 0). A device without indirect draws, a null or short buffer, or an unaligned offset
    /// is reported and nothing is drawn; indirect draws add nothing to the statistics.
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, void* vertexDeclaration,
        uint32_t channelMask, int topology, GfxBuffer* argumentBuffer, uint32_t argumentOffset) override;
    void DrawNullGeometryIndirect(int topology, GfxBuffer* argumentBuffer, uint32_t offset) override;
    void DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, GfxBuffer* argumentBuffer, uint32_t offset) override;
    void BeforeDrawCall() override;
    void AfterDrawStereo() override;
    /// The draws of DrawBuffers for one pass of the stereo support.
    void DrawBuffersStereo(GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount,
        const DrawBuffersRange* ranges, int rangeCount, void* vertexDeclaration, uint32_t channelMask, bool stereoInstancing);

    // ---- buffers and textures ----
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    DynamicVBO* CreateDynamicVBO() override;
    // Textures (TextureOpsGLES.cpp). Formats are texture formats; upload flag bit 0 asks for sRGB.
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height, int format,
        int mipCount, uint32_t uploadFlags) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, const RectInt& rect, int format) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize, int format,
        int mipCount, uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth, int format,
        int mipCount, uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize, size_t elementSize, int width, int height,
        int sliceCount, int format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize, int cubeCount,
        int format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    /// GenerateMips on the texture of an id that has a record of more than one level.
    void GenerateTextureMips(TextureID texture);
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
        int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, const RectInt& sourceRect, TextureID destination,
        int destinationElement, int destinationMip, int destinationX, int destinationY) override;
    SparseTextureInfo CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* data, size_t dataSize) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture) override;
    /// Registers a GL texture of a dimension made outside the engine.
    void RegisterNativeTextureForDimension(TextureID texture, GLuint name, int dimension);
    void UnregisterNativeTexture(TextureID texture) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;
    void IssuePluginTextureUpdate(const GfxPluginTextureUpdate& update) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    /// Whether the finish-before-upload workaround already ran this frame.
    bool HasFinishedBeforeUploadThisFrame() const { return m_FinishedBeforeUpload; }

    // ---- compute, memory barriers and random-write targets (BarriersGLES.cpp, ComputeGLES.cpp) ----
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset) override;
    void SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value) override;
    void CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() const override;
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernel& kernel,
        dynamic_array<ComputeConstantBufferHandle>& constantBuffers, ComputeShaderResources& resources) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeConstantBufferHandle* outBuffers) override;
    void DestroyComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers) override;
    void SetComputeUniform(ComputeProgramHandle program, const ComputeUniformParam& parameter, size_t size, const void* data) override;
    void UpdateComputeConstantBuffers(int count, const ComputeConstantBufferHandle* buffers, const uint32_t* bindPoints,
        const uint32_t* sizes, const uint8_t* data) override;
    /// The buffers whose bit is set in the dirty mask are uploaded from data + offset (refused with an
    /// error when that lies outside the `dataSize`-byte block); every buffer with a binding is bound.
    void UpdateComputeConstantBuffersWithLayout(int count, const ComputeConstantBufferHandle* buffers, uint32_t dirtyMask,
        const uint8_t* data, size_t dataSize, const uint32_t* sizes, const uint32_t* offsets, const int32_t* bindings);
    GLuint GetComputeConstantBufferName(ComputeConstantBufferHandle buffer) const;
    void UpdateComputeResources(const ComputeTextureBinding* textures, int textureCount, const ComputeSamplerBinding* samplers,
        int samplerCount, const ComputeBufferBinding* buffers, int bufferCount, const ComputeRandomWriteBinding* randomWriteTargets,
        int randomWriteCount) override;
    void DispatchComputeProgram(ComputeProgramHandle program, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, GfxBuffer* argumentBuffer, uint32_t offset) override;
    /// A barrier of the kind now unless one went out after the write (resolves, copies, reads).
    void IssueBarrierIfWritten(uint64_t writeTime, int kind);
    /// The pending barriers the next operation's mask selects (before every draw and dispatch).
    void FlushPendingBarriers() { m_Compute.barriers.Flush(m_Wrapper); }
    /// Binds a texture as an image (sRGB ones through a linear view); it counts as written next.
    void BindImage(TextureID texture, int unit);
    /// Binds a compute buffer by its binding word (0x7FFFFFFF none; bit 31 a texture-buffer view for
    /// sampling, bit 30 as an image) and counter word; marks it read or written.
    void BindComputeBuffer(GfxBuffer* buffer, int32_t binding, int64_t counter, bool read, bool written);
    void BindRandomWriteTargetsForDraw();
    /// A texture bound for sampling: texture fetch goes pending when a shader wrote it since.
    void MarkTextureRead(const TextureGLES& texture);
    /// A buffer about to be deleted leaves the random-write slots and counter slots.
    void ForgetComputeBuffer(GfxBuffer* buffer);
    ComputeStateGLES& GetComputeState() { return m_Compute; }

    // ---- render targets and surfaces ----
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override;
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    size_t GetRenderSurfaceStructSize(bool isColor) const override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int backendArgument) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int backendArgument) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    /// A clone shares the storage of the surface it was copied from (an alias of `previousTexture`).
    void RetargetRenderSurface(RenderSurfaceBase* surface, TextureID previousTexture) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void DiscardContents(RenderSurfaceBase* surface) override;
    void DiscardBackBufferContents(uint32_t parameter) override;
    void SetStereoTarget(int eye) override;
    bool CaptureScreenshot(uint8_t* rgba32, const RectInt& area) override;
    bool ReadbackImage(ImageRef& image, const RectInt& area, int destinationX, int destinationY) override;
    /// Copies the rectangle of the active target into the render texture's level 0 at (0, 0): a
    /// negative origin shrinks it and it is cut at the source's and the destination's edges.
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, const RectInt& area) override;
    /// Blits the depth of the applied target (or of `depth` when it is not applied) into `texture`.
    void ResolveDepthIntoTexture(RenderSurfaceBase* depth, RenderSurfaceBase* texture) override;
    /// glGenerateMipmap for formats the driver filters and renders; a renderable format it cannot
    /// filter gets each level blitted (nearest) from the one above; others are reported.
    void GenerateMips(RenderSurfaceBase* surface) override;
    /// Labels every compiled variant of a GL ES program (a no-op without debug labels).
    void SetGpuProgramName(GpuProgram* program, const char* name) override;

    // ---- frames, contexts, threads ----
    bool IsReadyToRender() const override { return true; }
    bool QueryFrameReady() override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void Flush() override;
    void Finish() override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    /// Switches to a native context (the marker 1: the one current on this thread).
    void SetActiveContext(GLContextHandle context);
    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override;

    // ---- single-pass stereo hooks (the stereo draws come with the draw work) ----
    using GfxThreadableDevice::UpdateConstantBuffer;
    void OnScissorRectsChanged() override {}
    void SetCurrentEye(int eye, bool onlyIfDifferent) override;
    void CreateConstantBuffer(int block, int32_t nameId, uint32_t size, const void* initialData) override;
    void UpdateConstantBuffer(int block, const void* data) override;
    void UpdateMatrix(int block, uint32_t byteOffset, const Matrix4x4f& matrix) override;
    void UpdateVector(int block, uint32_t byteOffset, const float* vector) override;
    void Draw(GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
        int rangeCount, void* vertexDeclaration, uint32_t channelMask, uint8_t drawEyeFlag) override;

    // ---- for the backend's own parts and the display layer ----
    GLWrapperGLES& GetWrapper() { return m_Wrapper; }
    DeviceStateGLES& GetState() { return m_State; }
    GfxContextMapGLES& GetContextMap() { return *m_Contexts; }
    FramebufferGLES& GetCurrentFramebuffer() { return m_Contexts->CurrentFramebuffer(); }
    int GetRenderTargetChangeCount() const { return m_RenderTargetChanges; }
    void CountRenderTargetChange() { ++m_RenderTargetChanges; }
    // The surfaces whose mips are generated after rendering (ClearGLES.h adds and removes).
    std::vector<RenderSurfaceGLES*>& GetPendingMipmapSurfaces() { return m_MipRegeneration; }
    void RegenerateListedMips();
    size_t GetMipRegenerationCount() const { return m_MipRegeneration.size(); }
    /// Recomputes whether the current target needs no sRGB conversion, then the sRGB write.
    void UpdateSRGBWrite();

    // ---- programs, buffers and draws (DrawsGLES.cpp) ----
    GfxDrawStateGLES& GetDrawState() { return *m_Draw; }
    ConstantBufferSetGLES& GetConstantBufferSet();
    GlslGpuProgramGLES* GetBoundProgram() const;

private:
    void ApplyFrontFace();
    /// The arguments buffer of an indirect draw of `bytes` bytes at `offset`, with the command
    /// barrier made pending when a shader wrote it; null (reported) when the draw cannot happen.
    BufferGLES* PrepareIndirectArguments(GfxBuffer* argumentBuffer, uint32_t offset, uint32_t bytes, bool procedural);
    // Read-back helpers (ReadbackGLES.cpp).
    /// Whether reads from the colour surface need an explicit resolve first.
    bool IsMultisampledSource(const RenderSurfaceGLES& source);
    /// A single-sample surface of the render-texture format holding the bound framebuffer's
    /// resolved colour; null when it cannot be made.
    RenderSurfaceBase* ResolveIntoTemporarySurface(const RenderSurfaceGLES& source, int renderTextureFormat);
    void ReleaseTemporarySurface(RenderSurfaceBase*& surface);
    std::unique_ptr<BlitterGLES> m_GrabBlitter;
    void ReleaseGLResources();

    GLWrapperGLES m_Wrapper;
    DeviceStateGLES m_State;
    std::unique_ptr<GfxContextMapGLES> m_Contexts;
    std::vector<RenderSurfaceGLES*> m_MipRegeneration;
    bool m_UserBackface = false;
    int m_ForcedCullMode = -1;
    const DeviceRasterState* m_RequestedRaster = nullptr;
    int m_RenderTargetChanges = 0;
    bool m_Initialized = false;
    std::unique_ptr<GfxDrawStateGLES> m_Draw;
    // Texture operations (TextureOpsGLES.cpp).
    struct SparseTextureGLES
    {
        int width = 0, height = 0, tileWidth = 1, tileHeight = 1, firstTailLevel = 0, format = 0;
    };
    TextureGLES* PrepareTextureUpload(TextureID texture, GLenum target);
    bool FindCopyTextures(TextureID source, TextureID destination, TextureGLES*& sourceRecord, TextureGLES*& destinationRecord);
    std::map<uint32_t, SparseTextureGLES> m_SparseTextures;
    // Compute (BarriersGLES.cpp, ComputeGLES.cpp).
    void BindComputeCounter(BufferGLES& buffer, int64_t counter);
    /// Binds a compute program; the bound draw program is bound again at the next draw.
    void UseComputeProgram(GLuint program);
    void ReleaseComputeResources();
    ComputeStateGLES m_Compute;
    bool m_FinishedBeforeUpload = false;
    // What SetTextures last bound on each unit: binding it again needs no texture-id lookup while
    // the unit still holds the record's GL name and no record was removed since.
    struct BoundTextureGLES
    {
        TextureID id;
        const TextureGLES* record = nullptr;
        uint32_t epoch = 0;
    };
    BoundTextureGLES m_BoundTextures[DeviceStateGLES::kTextureUnitCount];
};

// The Metal device: the engine's device interface on Metal (here on the Metal-shaped stand-in).
// It keeps the current targets and state on the CPU side, opens render passes lazily (a clear
// with no pass open becomes the next pass's load actions), records GPU work into one command
// buffer at a time and paces frames with a four-frame semaphore. Created by CreateGfxDeviceMetal
// when the display layer offers a Metal device; one thread drives it at a time.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Platform/Metal/MTLDevice.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/MetalBuffers.h"
#include "Runtime/GfxDevice/Metal/MetalCommandContext.h"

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
    void BeforeDrawCall() override;
    void ApplyShaderProperties(const ShaderPropertySheet& properties) override;
    void SetShadersThreadable(GpuProgram* const programs[kGfxShaderStageCount],
        const GpuProgramParameters* const parameters[kGfxShaderStageCount], const uint8_t* const values[kGfxShaderStageCount]) override;

    // ---- render surfaces ----
    size_t GetRenderSurfaceStructSize(bool isColor) const override;
    RenderSurfaceBase* AllocRenderSurface(bool isColor) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int backendArgument) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int backendArgument) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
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

    // ---- state, viewport and the families later work completes (least bodies) ----
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override { m_BlendState = state; }
    void SetRasterState(const DeviceRasterState* state) override { m_RasterState = state; }
    void SetDepthState(const DeviceDepthState* state) override { m_DepthState = state; }
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override { m_StencilState = state, m_StencilRef = stencilRef; }
    void SetSRGBWrite(bool on) override { m_SRGBWrite = on; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool) override {}
    void SetForceCullMode(int) override {}
    void SetWireframe(bool on) override { m_Wireframe = on; }
    bool GetWireframe() const override { return m_Wireframe; }
    void SetOddNegativeScale(bool odd) override { m_OddNegativeScale = odd; }
    void SetViewport(const RectInt& rect) override { m_Viewport = rect; }
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override { m_Scissor = rect, m_ScissorEnabled = true; }
    void DisableScissor() override { m_ScissorEnabled = false; }
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectInt GetScissorRect() const override { return m_Scissor; }
    void SetTextures(int, int, const GfxTextureParam*) override {}
    void SetTextureParams(TextureID, const GfxTextureSamplingParams&) override {}
    bool IsShaderActive(int) const override { return false; }
    void DestroyGpuProgramParameters(GpuProgramParameters*) override {}
    bool CaptureScreenshot(uint8_t*, const RectInt&) override;
    bool ReadbackImage(ImageRef&, const RectInt&, int, int) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, const RectInt& area) override;
    void DrawBuffers(GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount,
        const DrawBuffersRange* ranges, int rangeCount, void* vertexDeclaration, uint32_t channelMask) override;

    // ---- single-pass stereo hooks (the stereo paths are not built for Metal yet) ----
    using GfxThreadableDevice::UpdateConstantBuffer;
    void OnScissorRectsChanged() override {}
    void SetCurrentEye(int, bool) override {}
    void CreateConstantBuffer(int, int32_t, uint32_t, const void*) override {}
    void UpdateConstantBuffer(int, const void*) override {}
    void UpdateMatrix(int, uint32_t, const Matrix4x4f&) override {}
    void UpdateVector(int, uint32_t, const float*) override {}
    void Draw(GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
        int rangeCount, void* vertexDeclaration, uint32_t channelMask, uint8_t) override
    {
        DrawBuffers(indexBuffer, indexSize, streams, streamCount, ranges, rangeCount, vertexDeclaration, channelMask);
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
    struct StateObjects;
    void ResetTargetsToBackBuffer();
    void FreeRetiredPages(bool all);

    NSRef<MTLDevice> m_Device;
    MetalCommandContext m_Context;
    std::unique_ptr<StateObjects> m_StateObjects;
    const DeviceBlendState* m_BlendState = nullptr;
    const DeviceRasterState* m_RasterState = nullptr;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceStencilState* m_StencilState = nullptr;
    int m_StencilRef = 0;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    bool m_OddNegativeScale = false;
    bool m_ScissorEnabled = false;
    RectInt m_Viewport;
    RectInt m_Scissor;
    std::map<ComputeBufferID, BufferMetal*> m_ComputeBuffers;
    MetalScratchBuffer* m_ScratchBuffer = nullptr;
    std::deque<ScratchPage*> m_RetiredPages;
    VertexDeclarationCacheMetal m_VertexDeclarations;
    NSRef<MTLBuffer> m_DefaultAttributes; // four 1.0 floats
    uint64_t m_DynamicUploads = 0;
    uint64_t m_DynamicUploadBytes = 0;
};

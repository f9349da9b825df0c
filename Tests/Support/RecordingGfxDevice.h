// The test device of every renderer test: a threadable device that draws nothing. Each pure
// slot (and the frame operations the player loop drives) records {slot, copied arguments};
// buffers, the dynamic vertex buffer and render surfaces live in host memory so that tests can
// read what was written. It validates what a real device would refuse: a write past a mapped
// range, ending an unmapped buffer, deleting an unknown buffer, or a call from a thread other
// than the owner each log an error and change nothing. Owner thread only (the constructing one
// until SetThreadOwner moves it); geometry jobs write into the memory they were handed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// One recorded call: the slot and its arguments copied in order, by kind.
struct RecordedGfxCall
{
    int slot = -1;
    std::vector<int64_t> ints;         // integers, booleans, ids and flags
    std::vector<float> floats;
    std::vector<const void*> pointers; // objects passed by address (not owned)
    std::vector<uint8_t> bytes;        // copied records and arrays
};

// What a DrawChunk of the recording dynamic buffer drew, with the device state it drew with.
struct RecordedChunkDraw
{
    DynamicVBOChunkHandle chunk;
    uint32_t requestedChannels = 0;
    uint32_t availableChannels = 0;
    void* vertexDeclaration = nullptr;
    std::vector<DynamicVBOChunkRange> ranges;
    Matrix4x4f worldMatrix;
    int propertySheetsApplied = 0; // ApplyShaderProperties calls since the previous draw
};

class RecordingGfxDevice;

// A host-memory dynamic vertex buffer: each chunk is its own block (ids and frames from the
// base's handle domain), freed when the frame turns.
class RecordingDynamicVBO final : public DynamicVBO
{
public:
    explicit RecordingDynamicVBO(RecordingGfxDevice& device) : m_Device(device) {}
    ~RecordingDynamicVBO() override;

    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexSize, uint32_t indexCount, int topology,
        DynamicVBOChunkHandle& chunk) override;
    void ReleaseChunk(DynamicVBOChunkHandle& chunk, uint32_t verticesUsed, uint32_t indicesUsed) override;
    void DrawChunk(const DynamicVBOChunkHandle& chunk, uint32_t requestedChannels, uint32_t availableChannels, void* vertexDeclaration,
        const DynamicVBOChunkRange* ranges, int rangeCount) override;
    void NewFrame(uint32_t frame) override;

    // The chunk's vertices once the jobs that fill it are done; null for an empty or stale handle.
    const uint8_t* GetChunkVertices(const DynamicVBOChunkHandle& chunk);
    size_t GetChunkVertexBytes(const DynamicVBOChunkHandle& chunk) const;
    int GetChunkTopology(const DynamicVBOChunkHandle& chunk) const;
    // Vertices and indices the chunk was released with (-1 while not released).
    int64_t GetChunkReleasedVertices(const DynamicVBOChunkHandle& chunk) const;
    size_t GetChunkCount() const { return m_Chunks.size(); }
    // The handle the last GetChunk gave out (without its pointers).
    DynamicVBOChunkHandle GetLastChunk() const { return m_LastChunk; }
    const std::vector<RecordedChunkDraw>& GetDraws() const { return m_Draws; }
    void ClearDraws() { m_Draws.clear(); }

protected:
    void* AllocateVertexMemory(uint32_t, DynamicVBOChunkHandle&) override { return nullptr; }
    void* AllocateIndexMemory(uint32_t, DynamicVBOChunkHandle&) override { return nullptr; }
    void DrawChunkRanges(const DynamicVBOChunkHandle&, uint32_t, uint32_t, void*, DrawBuffersRange*, int, uint32_t, uint32_t) override {}
    void CommitChunk(DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}

private:
    struct Chunk
    {
        std::vector<uint8_t> memory;
        size_t vertexBytes;
        int topology;
        int64_t releasedVertices;
    };
    Chunk* Find(const DynamicVBOChunkHandle& chunk);
    const Chunk* Find(const DynamicVBOChunkHandle& chunk) const;
    void FreeChunks();

    RecordingGfxDevice& m_Device;
    std::map<int32_t, Chunk> m_Chunks;
    DynamicVBOChunkHandle m_LastChunk;
    std::vector<RecordedChunkDraw> m_Draws;
};

// A host-memory buffer.
class RecordingGfxBuffer final : public GfxBuffer
{
public:
    explicit RecordingGfxBuffer(const GfxBufferDesc& desc) : GfxBuffer(desc), data(static_cast<size_t>(desc.size)) {}
    std::vector<uint8_t> data;
    bool mapped = false;
    size_t mappedOffset = 0;
    size_t mappedSize = 0;
};

// A render surface record of this device: the common head and a serial number.
struct RecordingRenderSurface : RenderSurfaceBase
{
    int32_t serial;
};

class RecordingGfxDevice : public GfxThreadableDevice
{
public:
    explicit RecordingGfxDevice(int renderer = kGfxRendererOpenGLES3x);
    ~RecordingGfxDevice() override;

    // A factory for ScopedRealGfxDeviceFactory: a recording device for the renderer kind.
    static GfxDevice* Create(int renderer);
    // Sets the caps a device of the renderer kind reports (8, 11, 16, 17; others: 11's).
    static void ApplyCapsProfile(GraphicsCaps& caps, int renderer);

    // ---- what was recorded ----
    const std::vector<RecordedGfxCall>& GetCalls() const { return m_Calls; }
    size_t Count(int slot) const;
    // The last call of the slot (a call with slot -1 when there is none).
    const RecordedGfxCall& Last(int slot) const;
    void ClearCalls() { m_Calls.clear(); }
    RecordingDynamicVBO& GetRecordingDynamicVBO() { return static_cast<RecordingDynamicVBO&>(GetDynamicVBO()); }

    // ---- set by tests ----
    // Simulates a lost device; `recoverable` says whether HandleInvalidState brings it back.
    void SimulateDeviceLoss(bool recoverable)
    {
        m_Valid = false;
        m_Recoverable = recoverable;
    }
    void SetFailSurfaceCreation(bool fail) { m_FailSurfaceCreation = fail; }
    void SetFrameReady(bool ready) { m_FrameReady = ready; }
    // Uploads handed over by reference are recorded by address only, unless this asks for
    // their bytes too (for tests that read pixels released right after the upload).
    void SetCopyReferencedUploads(bool copy) { m_CopyReferencedUploads = copy; }
    uint64_t GetOwnerThread() const { return m_Owner; }
    int GetPendingPropertySheets() const { return m_PendingSheets; }
    int TakePendingPropertySheets()
    {
        const int n = m_PendingSheets;
        m_PendingSheets = 0;
        return n;
    }
    size_t GetLiveBufferCount() const { return m_Buffers.size(); }

    // ---- slots: the pure ones record (and keep what getters answer) ----
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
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
    void SetWireframe(bool on) override;
    bool GetWireframe() const override;
    void SetOddNegativeScale(bool odd) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override;
    RectInt GetScissorRect() const override;
    void SetTextures(int stage, int count, const GfxTextureParam* textures) override;
    void SetTextureParams(TextureID texture, const GfxTextureSamplingParams& params) override;
    void ApplyShaderProperties(const ShaderPropertySheet& properties) override;
    bool IsShaderActive(int stage) const override;
    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override;
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void DiscardContents(RenderSurfaceBase* surface) override;
    void OnReleaseTemporarySurface(RenderSurfaceBase* surface, uint32_t flags) override;
    void OnReleaseTemporaryResolveSurface(RenderSurfaceBase* surface, uint32_t flags) override;
    void OnAcquireTemporarySurface(RenderSurfaceBase* surface, int setting0, int setting1, int setting2) override;
    void OnAcquireTemporaryResolveSurface(RenderSurfaceBase* surface, int which, int setting0, int setting1, int setting2) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override;
    size_t GetRenderSurfaceStructSize(bool isColor) const override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int backendArgument) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int backendArgument) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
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
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize, int cubeCount,
        int format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
        int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, const RectInt& sourceRect, TextureID destination,
        int destinationElement, int destinationMip, int destinationX, int destinationY) override;
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override;
    void FreeTextureID(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void ReleaseSharedTextureData(SharedTextureData* data) override;
    bool QueryFrameReady() override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void Finish() override;
    bool CaptureScreenshot(uint8_t* rgba32, const RectInt& area) override;
    bool ReadbackImage(ImageRef& image, const RectInt& area, int destinationX, int destinationY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, const RectInt& area) override;
    void BeforeDrawCall() override;
    DynamicVBO* CreateDynamicVBO() override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;

    // The frame operations the player loop drives: recorded, then the base behaviour.
    bool IsValidState() override;
    bool HandleInvalidState() override;
    CPUFence InsertCPUFence() override;
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, int setting) override;
    int SetActiveDisplay(int displayIndex) override;
    void SetStereoTarget(int eye) override;
    void QueuePresentFrame(int presentArgument) override;
    void EndGeometryJobFrame() override;
    void AdvanceDynamicVBOFrame(uint32_t frameNumber) override;
    void SetInvertProjectionMatrix(bool invert) override;
    void SetThreadOwner(uint64_t threadId) override;
    void OnDeviceCreated(bool isThreaded) override;
    // Recorded with the programs and parameters as pointers and each stage's first value word.
    void SetShadersThreadable(GpuProgram* const programs[kGfxShaderStageCount], const GpuProgramParameters* const parameters[kGfxShaderStageCount],
        const uint8_t* const parameterValues[kGfxShaderStageCount]) override;
    // Recorded with the stream and range counts, the index buffer and the declaration.
    void DrawBuffers(GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
        int rangeCount, void* vertexDeclaration, uint32_t channelMask) override;
    void AddGPUResourceUse(void* object, uint32_t value) override;
    void RemoveGPUResourceUse(void* object, uint32_t value) override;

    // GPU skinning without compute: pose buffers hold the uploaded matrices in host memory and
    // SkinOnGPU deforms the source buffer's bytes into the destination by the reference rule,
    // so that tests can compare a device pass with a CPU one. Each call is recorded; a pose
    // buffer this device did not make, or buffers too small for the vertex count, log an error
    // and write nothing.
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const VertexSkinningInfo& skin) override;
    void SkinOnGPU(const VertexSkinningInfo& skin) override;
    size_t GetLivePoseBufferCount() const { return m_PoseBuffers.size(); }

private:
    friend class RecordingDynamicVBO;
    // Records the call; null (with an error, nothing recorded) off the owner thread.
    RecordedGfxCall* Record(int slot);
    RecordingGfxBuffer* FindBuffer(GfxBuffer* buffer) const;
    bool RecordSurfaceCreation(int slot, RenderSurfaceBase* surface, int backendArgument);

    std::vector<RecordedGfxCall> m_Calls;
    std::vector<std::unique_ptr<RecordingGfxBuffer>> m_Buffers;
    std::vector<std::unique_ptr<std::vector<Matrix4x4f>>> m_PoseBuffers;
    std::vector<std::unique_ptr<uint8_t[]>> m_StateObjects;
    RenderSurfaceBase* m_ActiveColor[RenderTargetSetup::kMaxColorSurfaces] = {};
    RenderSurfaceBase* m_ActiveDepth = nullptr;
    int m_ActiveCount = 0;
    RectInt m_Viewport = {0, 0, 0, 0};
    RectInt m_Scissor = {0, 0, 0, 0};
    uint64_t m_Owner;
    int m_PendingSheets = 0;
    int32_t m_NextSurfaceSerial = 1;
    bool m_ScissorEnabled = false;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    bool m_Valid = true;
    bool m_Recoverable = true;
    bool m_FailSurfaceCreation = false;
    bool m_FrameReady = true;
    bool m_CopyReferencedUploads = false;
};

// Saves the process-wide caps and restores them when it goes.
class ScopedGraphicsCaps
{
public:
    ScopedGraphicsCaps();
    ~ScopedGraphicsCaps();
    ScopedGraphicsCaps(const ScopedGraphicsCaps&) = delete;
    ScopedGraphicsCaps& operator=(const ScopedGraphicsCaps&) = delete;

private:
    std::unique_ptr<GraphicsCaps> m_Saved;
};

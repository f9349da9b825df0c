// The device the main thread uses whenever the threading mode is not direct: it implements the
// whole device interface and either forwards a call to the real device on the calling thread or
// writes it as a command for the render thread's worker. It keeps every piece of state callers
// read back, hands out proxies for resources the render thread creates later, and paces frames,
// fences and ownership hand-overs with the worker. Main thread (the client's owner) only.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/Threaded/ThreadedProxies.h"

class GfxDeviceWorker;
class ThreadedStreamBuffer;
class ThreadedDisplayList;

// One place commands go: the threaded ring (context 0) or a growable recording stream (1), with
// what a display list being recorded carries besides its commands.
struct ClientDeviceRecordingContext
{
    ClientDeviceRecordingContext();
    // Clears everything but the stream (whose bytes the caller rewinds).
    void Reset();

    ThreadedStreamBuffer* commandQueue = nullptr;
    // Places of the recorded bytes whose values each call of the list fills in.
    GfxPatchInfo patchInfo;
    // The recording cannot be replayed with other property values.
    bool invalid = false;
    bool shadersSet = false;
    bool activeStages[kGfxShaderStageCount] = {};
    uint32_t stencilRefBits = 0;
    // Lists called while this one was recorded: one reference each, kept by the new list.
    dynamic_array<ThreadedDisplayList*> calledLists;
};

// A state description as words, ordered from the last word to the first.
struct GfxClientStateKey
{
    uint32_t words[17] = {};
    uint32_t count = 0;
    bool operator<(const GfxClientStateKey& other) const
    {
        for (uint32_t i = count; i-- > 0;)
            if (words[i] != other.words[i])
                return words[i] < other.words[i];
        return false;
    }
};

class GfxDeviceClient : public GfxDevice
{
public:
    static constexpr uint32_t kCommandBufferSize = 8388608;

    // `threaded` (mode 2) starts with serialising on and a ring of `commandBufferSize` bytes.
    GfxDeviceClient(bool threaded, MemLabelId label, uint32_t commandBufferSize = kCommandBufferSize);
    ~GfxDeviceClient() override;

    // Links the client to the real device (null: renderer 4, one buffered frame, frame key 0).
    void AttachRealDevice(GfxDevice* real);
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    GfxDeviceWorker* GetWorker() const { return m_DeviceWorker; }
    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serialize; }
    int GetThreadOwnershipCount() const { return m_ThreadOwnershipCount; }
    ThreadedStreamBuffer* GetCommandQueue() const { return m_CurrentCommandQueue; }
    ThreadedStreamBuffer* GetThreadedStream() const { return m_RecordingContexts[0].commandQueue; }
    ThreadedStreamBuffer* GetRecordingStream() const { return m_RecordingContexts[1].commandQueue; }
    // The context commands go to (1 while a display list is recorded).
    ClientDeviceRecordingContext& GetCurrentContext() { return *m_CurrentContext; }
    bool IsRecording() const { return m_RecordingDepth > 0; }

    // Display lists: from BeginRecording on, every command goes into a private stream (also in
    // the non-threaded mode); EndRecording wraps the bytes into a list, calls it once with
    // `properties` and hands it out, or null when the recording cannot be replayed (a texture
    // upload, a program created or destroyed...). A second BeginRecording while one is open is
    // refused with an error (false).
    virtual bool BeginRecording();
    virtual bool EndRecording(ThreadedDisplayList** outList, const ShaderPropertySheet* properties);
    // The call of a list: a command for the render thread when serialising, else the list's bytes
    // replayed at once on the worker object.
    void CallDisplayList(ThreadedDisplayList& list, const ShaderPropertySheet* properties);
    // Tests: serialise every recorded operation into `stream` (null returns to normal).
    void CaptureCommandsForTesting(ThreadedStreamBuffer* stream);
    // The fence after `current`: 0 is skipped.
    static CPUFence NextCPUFenceAfter(CPUFence current) { return current == 0xFFFFFFFFu ? 1u : current + 1u; }
    // -1 before any scissor call, 1 after SetScissorRect, 0 after DisableScissor.
    int GetScissorEnabledState() const;
    // Process-wide time the main thread waited for ring space (ticks).
    static uint64_t GetCommandBufferWaitTicks();

    // ---- operations with their own client behaviour ----
    void InvalidateState() override;
    int GetNativeDeviceInfo() override;
    void SetMaxBufferedFrames(int count) override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool invert) override;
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
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateViewProjectionMatrix() override;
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
    void ApplySharedShaderProperties(const ShaderPropertySheet& properties) override;
    GpuProgram* CreateGpuProgram(int programType, const dynamic_array<uint8_t>& source, GpuProgramCreateInfo& info) override;
    void SetShadersMainThread(GpuProgram* const programs[kGfxShaderStageCount], const GpuProgramParameters* const parameters[kGfxShaderStageCount],
        const ShaderPropertySheet* perDrawSheet = nullptr, const ShaderPropertySheet* passSheet = nullptr) override;
    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override;
    void DestroyGpuProgram(const GpuProgram* program) override;
    void UpdateConstantBuffer(ConstantBufferKey key, const void* data, size_t size) override;
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    GfxBuffer* GetGrowableScratchBuffer(int kind, uint32_t elementCount, uint32_t& outStride) override;
    void DrawBuffers(GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges, int rangeCount, void* vertexDeclaration, uint32_t channelMask) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void DiscardContents(RenderSurfaceBase* surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override;
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    size_t GetRenderSurfaceStructSize(bool isColor) const override;
    RenderSurfaceBase* AllocRenderSurface(bool isColor) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int backendArgument) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int backendArgument) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height, int format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, const RectInt& rect, int format) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize, int format, int mipCount, uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth, int format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void SetDefaultStencilRef(int stencilRef) override;
    int GetActiveRenderTargetWidth() const override;
    int GetActiveRenderTargetHeight() const override;
    void GenerateMips(RenderSurfaceBase* surface) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    SparseTextureInfo CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* data, size_t dataSize) override;
    bool QueryFrameReady() override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void QueuePresentFrame(int presentArgument) override;
    void Flush() override;
    void Finish() override;
    CPUFence InsertCPUFence() override;
    CPUFence GetNextCPUFence() override;
    void WaitOnCPUFence(CPUFence fence) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    bool CaptureScreenshot(uint8_t* rgba32, const RectInt& area) override;
    bool ReadbackImage(ImageRef& image, const RectInt& area, int destinationX, int destinationY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, const RectInt& area) override;
    void BeforeDrawCall() override;
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveDrawStats() override;
    void RestoreDrawStats() override;
    void SynchronizeStats() override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void SetObjectName(void* object, const char* name) override;
    void* GetNativeDevicePointer() override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;
    RenderSurfaceBase* GetRealRenderSurface(RenderSurfaceBase* surface) override;
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() const override;
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override;
    uint32_t GetFrameKey() const override;
    void CopyStateFrom(const GfxDevice& other) override;
    void AddGPUResourceUse(void* object, uint32_t value) override;
    void RemoveGPUResourceUse(void* object, uint32_t value) override;
    DynamicVBO* CreateDynamicVBO() override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    // Compute programs and constant buffers are handed out as holders, pose buffers as proxies.
    void AllocateConstantBufferData(void** outData, const ConstantBufferKey* keys, const uint64_t* sizes, int count) override;
    void UpdateConstantBuffers(JobFence& fence, void* const* data, const ConstantBufferKey* keys, const uint64_t* sizes, int count) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, void* vertexDeclaration, uint32_t channelMask, int topology, GfxBuffer* argumentBuffer, uint32_t argumentOffset) override;
    void BeginDynamicBatching(uint32_t channelMask, uint32_t drawValue, uint32_t stride, void* vertexDeclaration, uint32_t vertexCount, uint32_t indexCount, int topology) override;
    void DynamicBatchMesh(const void* transformSource, const void* vertexData, uint32_t firstVertex, uint32_t vertexCount, const void* indexData, uint32_t indexCount, uint32_t channelFlags, const Matrix4x4f& transform) override;
    void EndDynamicBatching(uint32_t transformType) override;
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer) override;
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeConstantBufferHandle* outBuffers) override;
    void DestroyComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers) override;
    void UpdateComputeConstantBuffers(int count, const ComputeConstantBufferHandle* buffers, const uint32_t* bindPoints, const uint32_t* sizes, const uint8_t* data) override;
    // Resource bindings are refused above the kGfxMax...PerCall counts of the command stream.
    void UpdateComputeResources(const ComputeTextureBinding* textures, int textureCount, const ComputeSamplerBinding* samplers, int samplerCount, const ComputeBufferBinding* buffers, int bufferCount, const ComputeRandomWriteBinding* randomWriteTargets, int randomWriteCount) override;
    void BeginComputeEncoding(ComputeProgramHandle program) override;
    void DispatchComputeProgram(ComputeProgramHandle program, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, GfxBuffer* argumentBuffer, uint32_t offset) override;
    void BeginRenderPassImpl(const RenderPassSetup& setup) override;
    void NextSubPassImpl() override;
    void EndRenderPassImpl() override;
    // Buffer-write batches: handles come from the client's own table, which the two end
    // operations update first; the render thread maps the real buffers and runs the batches by
    // index. Dynamic-VBO jobs get a chunk number at once and a chunk on the render thread.
    void ScheduleGeometryJobs(GeometryJobFunc job, const GeometryJobRecord* records, int count) override;
    void ScheduleDynamicVBOGeometryJobs(DynamicVBOGeometryJobFunc job, GeometryJobCombineFunc combine, GeometryJobCompletionFunc completion, void* userData, DynamicVBOJobRecord* records, int count, int topology, DynamicVBOChunkHandle* chunkOut) override;
    void EndGeometryJob(GeometryJobHandle handle) override;
    void EndGeometryJobFrame() override;
    // True without a real device. Recovery ends the batches and the open frame, recovers the real
    // device while the main thread holds it, and opens the frame again when it came back.
    bool IsValidState() override;
    bool HandleInvalidState() override;

    // ---- operations forwarded on the calling thread ----
    void BeginPluginRendering() override;
    void EndPluginRendering() override;
    void SetActiveTier(int tier) override;
    void InvokeGLESHook() override;
    int GetRenderJobCount() const override;
    int GetMinRenderNodesPerJob() const override;
    void UpdateStereoViewProjection(int eye) override;
    void SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix) override;
    void SetStereoViewport(int eye, const RectInt& rect) override;
    void SetStereoScissorRects(const RectInt rects[2]) override;
    void LinkStereoConstantBuffers(int32_t leftNameId, int32_t rightNameId, int32_t sharedNameId, uint32_t size) override;
    void SetStereoActiveEye(int mask) override;
    void SaveStereoMatrices() override;
    void RestoreStereoMatrices() override;
    void SetSamplers(int stage, int count, const GfxSamplerParam* samplers) override;
    bool IsShaderActive(int stage) const override;
    void SetConstantBuffers(const ConstantBufferKey* oldKeys, const ConstantBufferKey* newKeys, int count, int instanceCount) override;
    void SyncPendingJobFences() override;
    void RecordSetPassCall() override;
    void ReleaseSharedMeshData(SharedMeshData* data) override;
    void ReleaseSharedTextureData(SharedTextureData* data) override;
    void ReleaseAsyncCommandArg(AsyncCommandArg* argument) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const VertexSkinningInfo& skin) override;
    void SkinOnGPU(const VertexSkinningInfo& skin) override;
    void SkinOnGPUCompute(GfxBuffer* sourceVertices, GfxBuffer* skinBuffer, GfxBuffer* poseBuffer, GfxBuffer* output, uint32_t vertexCount, uint32_t bonesPerVertex, uint32_t channelMask) override;
    void UpdateSkinBonePoses(GfxBuffer* poseBuffer, SkinningData* skin) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* depth, RenderSurfaceBase* texture) override;
    void HintRenderTargetSwitch() override;
    void HintRenderSurfaceSwitch(RenderSurfaceBase* surface) override;
    void SetDynamicResolutionScale(const DynamicResolutionScale& scale) override;
    void OnReleaseTemporarySurface(RenderSurfaceBase* surface, uint32_t flags) override;
    void OnReleaseTemporaryResolveSurface(RenderSurfaceBase* surface, uint32_t flags) override;
    void OnAcquireTemporarySurface(RenderSurfaceBase* surface, int setting0, int setting1, int setting2) override;
    void OnAcquireTemporaryResolveSurface(RenderSurfaceBase* surface, int which, int setting0, int setting1, int setting2) override;
    void ScaleRenderSurface(RenderSurfaceBase* surface, float widthScale, float heightScale) override;
    void RetargetRenderSurface(RenderSurfaceBase* surface, TextureID previousTexture) override;
    bool IsSampleCountSupported(int sampleCount, int secondSampleCount) const override;
    void SetRenderSurfaceUsageFlags(RenderSurfaceBase* surface, uint32_t flags) override;
    void FreeTextureID(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize, size_t elementSize, int width, int height, int sliceCount, int format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize, int cubeCount, int format, int mipCount, uint32_t uploadFlags) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement, int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, const RectInt& sourceRect, TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY) override;
    void CommitVertexDeclarationCache() override;
    void AdvanceDynamicVBOFrame(uint32_t frameNumber) override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(int topology, uint32_t channelMask) override;
    void ImmediateEnd() override;
    void AfterDrawStereo() override;
    void ResyncState(int mode) override;
    void ReservedSlot185() override;
    void ReservedSlot186() override;
    void ReservedSlot187() override;
    int ReservedSlot188() override;
    void ReservedSlot189() override;
    void ReservedSlot190() override;
    void ReservedSlot191() override;
    int ReservedSlot192() override;
    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override;
    void IssuePluginEventAndData(GfxPluginEventFunc callback, int first, intptr_t second, int third) override;
    void IssuePluginEvent(GfxPluginEventFunc callback, int eventId) override;
    void IssuePluginTextureUpdate(const GfxPluginTextureUpdate& update) override;
    void IssuePluginRenderCallbacks(int eventId) override;
    void InvokePluginCallback(GfxPluginCallbackFunc callback, void* userData) override;
    void FreeComputeBufferID(ComputeBufferID id) override;
    void SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value) override;
    void CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset) override;
    void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernel& kernel, dynamic_array<ComputeConstantBufferHandle>& constantBuffers, ComputeShaderResources& resources) override;
    void SetComputeUniform(ComputeProgramHandle program, const ComputeUniformParam& parameter, size_t size, const void* data) override;
    void SetComputeOption(uint32_t option) override;
    void DrawNullGeometryIndirect(int topology, GfxBuffer* argumentBuffer, uint32_t offset) override;
    void DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int baseVertex) override;
    void DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, GfxBuffer* argumentBuffer, uint32_t offset) override;
    void SetStereoTarget(int eye) override;
    void DiscardBackBufferContents(uint32_t parameter) override;
    void SetSinglePassStereo(int mode) override;
    void PassToVRDevice(int first, intptr_t second) override;
    bool IsReadyToRender() const override;
    uint64_t GetRenderCacheKey() const override;
    int SetActiveDisplay(int displayIndex) override;
    void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, int setting) override;
    void SyncAsyncResourceUpload(int timeSliceMs, AsyncUploadCommand* command, int expectedState, int setting) override;
    void RestoreDeviceState(const DeviceStateRecord& record) override;
    bool UsesPlayerFrameEnd() const override;
    void ExecuteJobsWithDevice(int count, GfxDeviceJobFunc job, GfxDeviceJob* const* jobs, void* userData, JobFence& fence) override;
    bool IsGPUFenceDone(GPUFence fence) override;
    void ReleaseGPUFence(GPUFence fence) override;

private:
    friend class GfxDeviceClientForwardScope;
    friend class ThreadedDynamicVBO;
    ThreadedStreamBuffer& Queue() { return *m_CurrentCommandQueue; }
    // The common shape of a recorded operation: its command and values when serialising, else
    // the call on the real device.
    template <typename Forward, typename... Values>
    void RecordOrForward(GfxCommand id, Forward forward, const Values&... values)
    {
        if (m_Serialize)
        {
            GfxCommandStream::WriteCommand(*m_CurrentCommandQueue, id);
            GfxCommandStream::WriteValues(*m_CurrentCommandQueue, values...);
        }
        else if (m_RealDevice != nullptr)
            forward(*m_RealDevice);
    }
    void Submit();
    void WaitForCallDone();
    // The class-T operations forward while the main thread holds the real device.
    bool RecordsClassT() const { return m_Threaded && m_ThreadOwnershipCount == 0; }
    // Draws are class T, but a display list being recorded takes them like the state before them.
    bool RecordsDraw() const { return RecordsClassT() || m_RecordingDepth > 0; }
    // Marks the recording (if any) as not replayable.
    void SpoilRecording() { m_CurrentContext->invalid = true; }
    // The stream commands go to when no recording is open (the capture stream in tests).
    ThreadedStreamBuffer* IdleCommandQueue() const;
    // m_Serialize and the current stream after a change of recording, ownership or capture.
    void UpdateSerializeFlag();
    void ForwardShaders(GpuProgram* const programs[kGfxShaderStageCount], const GpuProgramParameters* const parameters[kGfxShaderStageCount],
        const ShaderPropertySheet* perDrawSheet, const ShaderPropertySheet* passSheet);
    bool RecordsClassTS() const { return m_Serialize || RecordsClassT(); }
    template <typename State, typename Create>
    State* FindOrCreateState(std::map<GfxClientStateKey, State*>& map, const GfxClientStateKey& key, const decltype(State::description)& description,
        GfxCommand id, Create createReal);
    // The real render-target setup of a client one (null entries become the real back buffer).
    void ForwardRenderTargets(const RenderTargetSetup& setup);
    static void WriterWaitHook(int sleeping);

    GfxDeviceWorker* m_DeviceWorker = nullptr;
    GfxDevice* m_RealDevice = nullptr;
    bool m_Threaded = false;
    bool m_Serialize = false;
    int32_t m_RecordingDepth = 0;
    ThreadedStreamBuffer* m_CurrentCommandQueue = nullptr;
    ClientDeviceRecordingContext m_RecordingContexts[2];
    ClientDeviceRecordingContext* m_CurrentContext = nullptr;
    ThreadedStreamBuffer* m_CaptureStream = nullptr;
    std::map<GfxClientStateKey, ClientBlendState*> m_BlendStateMap;
    std::map<GfxClientStateKey, ClientDepthState*> m_DepthStateMap;
    std::map<GfxClientStateKey, ClientStencilState*> m_StencilStateMap;
    std::map<GfxClientStateKey, ClientRasterState*> m_RasterStateMap;
    RectInt m_Viewport = {0, 0, 0, 0};
    RectInt m_ScissorRect = {0, 0, 0, 0};
    int32_t m_ScissorEnabled = -1;
    RenderSurfaceBase* m_ActiveRenderColorSurfaces[RenderTargetSetup::kMaxColorSurfaces] = {};
    RenderSurfaceBase* m_ActiveRenderDepthSurface = nullptr;
    int32_t m_ActiveRenderTargetCount = 1;
    bool m_HasRandomWriteTarget = false;
    int32_t m_ThreadOwnershipCount = 0;
    uint32_t m_CurrentCPUFence = 0;
    uint32_t m_FrameKey = 0;
    int32_t m_PresentFrameID = 0;
    bool m_PresentPending = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    GfxBuffer* m_ScratchProxies[2] = {};
    MemLabelId m_Label;
};

// Forwarded calls hold the real device for the call when the render thread owns it.
class GfxDeviceClientForwardScope
{
public:
    explicit GfxDeviceClientForwardScope(GfxDeviceClient& client);
    ~GfxDeviceClientForwardScope();
    GfxDeviceClientForwardScope(const GfxDeviceClientForwardScope&) = delete;
    GfxDeviceClientForwardScope& operator=(const GfxDeviceClientForwardScope&) = delete;

private:
    GfxDeviceClient& m_Client;
    bool m_Acquired;
};

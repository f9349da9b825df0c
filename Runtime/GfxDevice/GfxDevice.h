// The engine's single abstract GPU device: every renderer, upload and read-back goes through it.
// It is both the interface (263 virtual operations in the fixed order of GfxDeviceSlots.h; keep
// the declarations below in that order) and the base class that keeps the device-independent
// state on the CPU side: matrices and built-in shader values, render-target bookkeeping, the
// immediate-mode record, geometry jobs, statistics and the stereo record. A real device is used
// by one thread at a time, its recorded owner; the id counters and the DynamicVBO creation are
// safe from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/GfxDevice/StereoSupport.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/IndexFreeList.h"

class ImageRef;
class ShaderPropertySheet;
class GpuProgram;
class GpuProgramParameters;
struct GpuProgramCreateInfo;
struct ChannelInfoArray;
using VertexChannelsLayout = ChannelInfoArray;
struct GPUSkinPoseBuffer;
struct VertexSkinningInfo;
struct SkinningData;
class ComputeShader;
struct GfxPluginTextureUpdate;
struct AsyncUploadCommand;
struct ComputeShaderKernel;
struct ComputeShaderResources;
struct ComputeUniformParam;
struct ComputeTextureBinding;
struct ComputeSamplerBinding;
struct ComputeBufferBinding;
struct ComputeRandomWriteBinding;

// Device state objects; each backend defines them (cached per distinct description).
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceStencilState;
struct DeviceRasterState;

// Descriptions the state objects are made from.
struct GfxBlendState
{
    uint8_t renderTargetWriteMask = 0xF;
    uint8_t sourceBlend = 1;
    uint8_t destinationBlend = 0;
    uint8_t blendOperation = 0;
    uint8_t alphaToMask = 0;
    uint8_t separateMRTBlend = 0;
};
struct GfxDepthState
{
    uint8_t depthWrite = 1;
    int8_t depthFunction = 4;
};
struct GfxStencilState
{
    uint8_t stencilEnable = 0;
    uint8_t readMask = 0xFF;
    uint8_t writeMask = 0xFF;
    uint8_t functionFront = 8, passFront = 0, failFront = 0, zFailFront = 0;
    uint8_t functionBack = 8, passBack = 0, failBack = 0, zFailBack = 0;
};
struct GfxRasterState
{
    int32_t cullMode = 2;
    int32_t depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
    uint8_t depthClip = 1;
    // The tail is explicit and zeroed: the record is copied byte for byte through the threaded
    // command stream and compared by its bytes, so no byte of it may be left undefined.
    uint8_t reservedTail[3] = {};
};

// One texture of a stage: which texture, at which unit, with which sampler.
struct GfxTextureParam
{
    TextureID textureID;
    int32_t textureDimension = 2;
    int32_t bindPoint = 0;
    int32_t samplerBindPoint = -1;
};
struct GfxSamplerParam
{
    int32_t bindPoint = 0;
    uint32_t sampler = 0;
};
// The sampler state of a texture as the texture code hands it to SetTextureParams: dimension (2
// 2D, 3 3D, 4 cube, 5 2D array, 6 cube array); filter 0 point, 1 bilinear, 2 trilinear; wraps 0
// repeat, 1 clamp, 2 mirror, 3 mirror once; the effective anisotropy; whether the texture has
// mips; the stored colour space (non-zero only while the project is in linear space); shadow
// sampling 0 compare (less-or-equal), 1 raw depth (comparison off), 2 not a shadow sampler.
struct GfxTextureParams
{
    int32_t textureDimension = 2;
    int32_t filterMode = 1;
    int32_t wrapU = 0, wrapV = 0, wrapW = 0;
    int32_t anisotropy = 1;
    float mipBias = 0.0f;
    uint8_t hasMipMaps = 0;
    // Explicit and zeroed, as in GfxRasterState.
    uint8_t reservedTail[3] = {};
    int32_t colorSpace = 0;
    int32_t shadowSamplingMode = 2;
};
using GfxTextureSamplingParams = GfxTextureParams;

// One geometry job of GfxDevice::ScheduleGeometryJobs: it writes into mapped buffer ranges.
struct GeometryJobOutput
{
    void* mappedVertexData = nullptr;
    void* mappedIndexData = nullptr;
    uint32_t vertexBytes = 0;
    uint32_t indexBytes = 0;
};
struct GeometryJobRecord
{
    GeometryJobHandle handle = 0;
    GeometryJobOutput* output = nullptr;
    GfxBuffer* vertexBuffer = nullptr;
    uint32_t vertexOffset = 0;
    uint32_t vertexBytes = 0;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t indexOffset = 0;
    uint32_t indexBytes = 0;
};
using GeometryJobFunc = void (*)(GeometryJobOutput* output);

// One job of GfxDevice::ScheduleDynamicVBOGeometryJobs: its room in the shared chunk. The device
// fills the two write pointers (null where a count is 0, both null without a chunk).
struct DynamicVBOJobRecord
{
    void* vertexWritePointer = nullptr;
    void* indexWritePointer = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t vertexStride = 0;
    uint32_t indexStride = 0;
};
// Called once per record index on a job worker; the combine function once after all of them.
using DynamicVBOGeometryJobFunc = void (*)(void* userData, unsigned index);
using GeometryJobCombineFunc = void (*)(void* userData);
using GeometryJobCompletionFunc = void (*)(void* userData, const JobFence& fence);

// What GfxDevice::SaveDeviceState copies.
struct GfxDeviceStateBlock
{
    uint8_t insideFrame = 0;
    int32_t cubemapFace = -1;
    int32_t mipLevel = 0;
    int32_t depthSlice = 0;
    int32_t singlePassStereo = 0;
    int32_t stereoActiveEye = kStereoActiveEyeBoth;
    uint8_t invertProjectionMatrix = 0;
    uint8_t passMarker = 0;
    int32_t passValueMarker = -1;
    float globalDepthBias = 0.0f;
    float globalSlopeDepthBias = 0.0f;
    uint8_t stateChanged = 0;

    bool operator==(const GfxDeviceStateBlock& o) const
    {
        return insideFrame == o.insideFrame && cubemapFace == o.cubemapFace && mipLevel == o.mipLevel &&
            depthSlice == o.depthSlice && singlePassStereo == o.singlePassStereo && stereoActiveEye == o.stereoActiveEye &&
            invertProjectionMatrix == o.invertProjectionMatrix && passMarker == o.passMarker &&
            passValueMarker == o.passValueMarker && globalDepthBias == o.globalDepthBias &&
            globalSlopeDepthBias == o.globalSlopeDepthBias && stateChanged == o.stateChanged;
    }
};

struct DeviceStateRecord
{
    BuiltinShaderParamValues builtinValues;
    Matrix4x4f worldMatrix;
    Matrix4x4f projectionMatrix;
    Matrix4x4f worldViewMatrix;
    uint8_t worldViewDirty = 0;
    GfxDeviceStateBlock state;
};

// The render-pass description GfxDevice::BeginRenderPass takes.
struct RenderSubPass
{
    dynamic_array<int32_t> inputAttachments;
    dynamic_array<int32_t> colorAttachments;
    bool readOnlyDepth = false;
};
struct RenderPassAttachment
{
    RenderSurfaceBase* surface = nullptr;
    int32_t loadAction = kGfxLoadActionLoad;
    int32_t storeAction = kGfxStoreActionStore;
    float clearValue[4] = {};
    int32_t packedTargetElement = 0; // cube face bits 28-31, mip 20-27, slice 0-19 (signed)
};
struct RenderPassSetup
{
    dynamic_array<RenderSubPass> subPasses;
    dynamic_array<RenderPassAttachment> attachments;
    int32_t depthAttachmentIndex = -1;
};

class GfxDevice
{
public:
    // The bits of a transform type the device reads.
    enum : uint32_t
    {
        kTransformOddNegativeScale = 4,
    };
    // Bits of the matrix change set that backends read and clear.
    enum : uint32_t
    {
        kMatrixChangedView = 1,
        kMatrixChangedProjection = 2,
    };

    explicit GfxDevice(int renderer);
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // ---- slots 0 to 262, in order ----
    virtual ~GfxDevice();
    virtual void InvalidateState();
    virtual void BeginPluginRendering();
    virtual void EndPluginRendering();
    virtual int GetNativeDeviceInfo();
    virtual void SetActiveTier(int tier);
    virtual void SetMaxBufferedFrames(int count);
    virtual void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) = 0;
    virtual void SetInvertProjectionMatrix(bool invert);
    virtual void InvokeGLESHook();
    virtual int GetRenderJobCount() const;
    virtual int GetMinRenderNodesPerJob() const;
    virtual DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    virtual void SetBlendState(const DeviceBlendState* state) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    virtual void SetDefaultStencilRef(int stencilRef);
    virtual void SetSRGBWrite(bool on) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetUserBackfaceMode(bool enable) = 0;
    virtual void SetForceCullMode(int cullMode) = 0;
    virtual void SetWireframe(bool on) = 0;
    virtual bool GetWireframe() const = 0;
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType);
    virtual void SetWorldMatrix(const Matrix4x4f& matrix);
    virtual void SetViewMatrix(const Matrix4x4f& matrix);
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix);
    virtual void UpdateViewProjectionMatrix();
    virtual void UpdateStereoViewProjection(int eye);
    virtual void SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix);
    virtual void GetStereoMatrix(int eye, int kind, Matrix4x4f& out) const;
    virtual void SetStereoViewport(int eye, const RectInt& rect);
    virtual void SetStereoScissorRects(const RectInt rects[2]);
    virtual void LinkStereoConstantBuffers(int32_t leftNameId, int32_t rightNameId, int32_t sharedNameId, uint32_t size);
    virtual void SetStereoActiveEye(int mask);
    virtual void SaveStereoMatrices();
    virtual void RestoreStereoMatrices();
    virtual const Matrix4x4f& GetWorldViewMatrix() const;
    virtual const Matrix4x4f& GetWorldMatrix() const;
    virtual const Matrix4x4f& GetViewMatrix() const;
    virtual const Matrix4x4f& GetProjectionMatrix() const;
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const;
    virtual void CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool keepsGLDepth, bool invert) const;
    virtual void SetOddNegativeScale(bool odd) = 0;
    virtual void SetViewport(const RectInt& rect) = 0;
    virtual RectInt GetViewport() const = 0;
    virtual RectInt GetEyeViewport(int eye) const;
    virtual void SetScissorRect(const RectInt& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual RectInt GetScissorRect() const = 0;
    virtual void SetTextures(int stage, int count, const GfxTextureParam* textures) = 0;
    virtual void SetSamplers(int stage, int count, const GfxSamplerParam* samplers);
    virtual void SetTextureParams(TextureID texture, const GfxTextureSamplingParams& params) = 0;
    virtual void ApplyShaderProperties(const ShaderPropertySheet& properties) = 0;
    virtual void ApplySharedShaderProperties(const ShaderPropertySheet& properties);
    virtual GpuProgram* CreateGpuProgram(int programType, const dynamic_array<uint8_t>& source, GpuProgramCreateInfo& info);
    // The values come from the per-draw sheet, then the pass context's sheet (either may be null),
    // then the globals and built-ins.
    virtual void SetShadersMainThread(GpuProgram* const programs[kGfxShaderStageCount],
        const GpuProgramParameters* const parameters[kGfxShaderStageCount], const ShaderPropertySheet* perDrawSheet = nullptr,
        const ShaderPropertySheet* passSheet = nullptr) = 0;
    virtual bool IsShaderActive(int stage) const = 0;
    virtual void DestroyGpuProgramParameters(GpuProgramParameters* parameters) = 0;
    virtual void DestroyGpuProgram(const GpuProgram* program);
    virtual void UpdateConstantBuffer(ConstantBufferKey key, const void* data, size_t size);
    virtual void SetConstantBuffers(const ConstantBufferKey* oldKeys, const ConstantBufferKey* newKeys, int count, int instanceCount);
    virtual void AllocateConstantBufferData(void** outData, const ConstantBufferKey* keys, const uint64_t* sizes, int count);
    virtual void UpdateConstantBuffers(JobFence& fence, void* const* data, const ConstantBufferKey* keys, const uint64_t* sizes, int count);
    virtual GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags) = 0;
    virtual void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) = 0;
    virtual void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) = 0;
    virtual void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) = 0;
    virtual void DeleteBuffer(GfxBuffer* buffer) = 0;
    virtual void* GetVertexDeclaration(const VertexChannelsLayout& layout);
    virtual GfxBuffer* GetGrowableScratchBuffer(int kind, uint32_t elementCount, uint32_t& outStride);
    virtual void DrawBuffers(GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount,
        const DrawBuffersRange* ranges, int rangeCount, void* vertexDeclaration, uint32_t channelMask);
    virtual void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
        void* vertexDeclaration, uint32_t channelMask, int topology, GfxBuffer* argumentBuffer, uint32_t argumentOffset);
    virtual void ScheduleGeometryJobs(GeometryJobFunc job, const GeometryJobRecord* records, int count);
    virtual void ScheduleDynamicVBOGeometryJobs(DynamicVBOGeometryJobFunc job, GeometryJobCombineFunc combine,
        GeometryJobCompletionFunc completion, void* userData, DynamicVBOJobRecord* records, int count, int topology,
        DynamicVBOChunkHandle* chunkOut);
    virtual void EndGeometryJob(GeometryJobHandle handle);
    virtual void EndGeometryJobFrame();
    virtual void SyncPendingJobFences();
    virtual void BeginDynamicBatching(uint32_t channelMask, uint32_t drawValue, uint32_t stride, void* vertexDeclaration,
        uint32_t vertexCount, uint32_t indexCount, int topology);
    virtual void DynamicBatchMesh(const void* transformSource, const void* vertexData, uint32_t firstVertex, uint32_t vertexCount,
        const void* indexData, uint32_t indexCount, uint32_t channelFlags, const Matrix4x4f& transform);
    virtual void EndDynamicBatching(uint32_t transformType);
    virtual void RecordSetPassCall();
    virtual void ReleaseSharedMeshData(SharedMeshData* data);
    virtual void ReleaseSharedTextureData(SharedTextureData* data);
    virtual void ReleaseAsyncCommandArg(AsyncCommandArg* argument);
    virtual GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer();
    virtual void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer);
    virtual void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const VertexSkinningInfo& skin);
    virtual void SkinOnGPU(const VertexSkinningInfo& skin);
    virtual void SkinOnGPUCompute(GfxBuffer* sourceVertices, GfxBuffer* skinBuffer, GfxBuffer* poseBuffer, GfxBuffer* output,
        uint32_t vertexCount, uint32_t bonesPerVertex, uint32_t channelMask);
    virtual void UpdateSkinBonePoses(GfxBuffer* poseBuffer, SkinningData* skin);
    virtual RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int volumeDepth,
        int format, int backendArgument, uint32_t flags);
    virtual RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int volumeDepth,
        int format, int backendArgument, uint32_t flags);
    virtual void DestroyRenderSurface(RenderSurfaceBase*& surface);
    virtual void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) = 0;
    virtual void ResolveDepthIntoTexture(RenderSurfaceBase* depth, RenderSurfaceBase* texture);
    virtual void DiscardContents(RenderSurfaceBase* surface) = 0;
    virtual void HintRenderTargetSwitch();
    virtual void HintRenderSurfaceSwitch(RenderSurfaceBase* surface);
    virtual RenderSurfaceBase* GetActiveRenderColorSurface(int index) const = 0;
    virtual RenderSurfaceBase* GetActiveRenderDepthSurface() const = 0;
    virtual int GetActiveRenderTargetCount() const = 0;
    virtual int GetActiveRenderColorSurfaces(RenderSurfaceBase** outColor, RenderSurfaceBase** outDepth) const;
    virtual int GetActiveRenderTargetWidth() const;
    virtual int GetActiveRenderTargetHeight() const;
    virtual bool IsActiveRenderTargetBackBuffer() const;
    virtual RenderSurfaceBase* GetBackBufferColorSurface();
    virtual RenderSurfaceBase* GetBackBufferDepthSurface();
    virtual void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    virtual void SetDynamicResolutionScale(const DynamicResolutionScale& scale);
    virtual size_t GetRenderSurfaceStructSize(bool isColor) const = 0;
    virtual RenderSurfaceBase* AllocRenderSurface(bool isColor);
    virtual void DeallocRenderSurface(RenderSurfaceBase* surface);
    virtual bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, int backendArgument) = 0;
    virtual bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, int backendArgument) = 0;
    virtual void OnReleaseTemporarySurface(RenderSurfaceBase* surface, uint32_t flags);
    virtual void OnReleaseTemporaryResolveSurface(RenderSurfaceBase* surface, uint32_t flags);
    virtual void OnAcquireTemporarySurface(RenderSurfaceBase* surface, int setting0, int setting1, int setting2);
    virtual void OnAcquireTemporaryResolveSurface(RenderSurfaceBase* surface, int which, int setting0, int setting1, int setting2);
    virtual void ScaleRenderSurface(RenderSurfaceBase* surface, float widthScale, float heightScale);
    virtual void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) = 0;
    virtual void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source);
    virtual void RetargetRenderSurface(RenderSurfaceBase* surface, TextureID previousTexture);
    virtual bool IsSampleCountSupported(int sampleCount, int secondSampleCount) const;
    virtual void SetRenderSurfaceUsageFlags(RenderSurfaceBase* surface, uint32_t flags);
    virtual TextureID CreateTextureID();
    virtual void FreeTextureID(TextureID texture);
    virtual void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture);
    virtual void UnregisterNativeTexture(TextureID texture);
    virtual void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height,
        int format, int mipCount, uint32_t uploadFlags) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, const RectInt& rect,
        int format) = 0;
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize,
        int format, int mipCount, uint32_t uploadFlags) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth,
        int format, int mipCount, uint32_t uploadFlags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    virtual void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize, size_t elementSize, int width,
        int height, int sliceCount, int format, int mipCount, uint32_t uploadFlags);
    virtual void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize,
        int cubeCount, int format, int mipCount, uint32_t uploadFlags);
    virtual void GenerateMips(RenderSurfaceBase* surface);
    virtual void CopyTexture(TextureID source, TextureID destination);
    virtual void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination,
        int destinationElement, int destinationMip);
    virtual void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, const RectInt& sourceRect,
        TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY);
    virtual SparseTextureInfo CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount);
    virtual void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* data, size_t dataSize);
    virtual bool QueryFrameReady() = 0;
    virtual void CommitVertexDeclarationCache();
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    virtual void QueuePresentFrame(int presentArgument);
    // The dynamic VBO's frame turn: `frameNumber` is the old main-thread frame
    // (DynamicVBO::AdvanceMainThreadFrame); the VBO's NewFrame runs with it.
    virtual void AdvanceDynamicVBOFrame(uint32_t frameNumber);
    virtual bool IsValidState();
    virtual bool HandleInvalidState();
    virtual void Flush();
    virtual void Finish() = 0;
    virtual CPUFence InsertCPUFence();
    virtual CPUFence GetNextCPUFence();
    virtual void WaitOnCPUFence(CPUFence fence);
    virtual void AcquireThreadOwnership();
    virtual void ReleaseThreadOwnership();
    virtual void ImmediateVertex(float x, float y, float z);
    virtual void ImmediateNormal(float x, float y, float z);
    virtual void ImmediateColor(float r, float g, float b, float a);
    virtual void ImmediateTexCoordAll(float x, float y, float z);
    virtual void ImmediateTexCoord(int unit, float x, float y, float z);
    virtual void ImmediateBegin(int topology, uint32_t channelMask);
    virtual void ImmediateEnd();
    virtual bool CaptureScreenshot(uint8_t* rgba32, const RectInt& area) = 0;
    virtual bool ReadbackImage(ImageRef& image, const RectInt& area, int destinationX, int destinationY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, const RectInt& area) = 0;
    virtual void BeforeDrawCall() = 0;
    virtual void AfterDrawStereo();
    virtual void ResyncState(int mode);
    virtual void ResetFrameStats();
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual void SaveDrawStats();
    virtual void RestoreDrawStats();
    virtual void SynchronizeStats();
    virtual void SetGlobalDepthBias(float bias, float slopeBias);
    virtual void GetGlobalDepthBias(float& bias, float& slopeBias) const;
    virtual void ReservedSlot185();
    virtual void ReservedSlot186();
    virtual void ReservedSlot187();
    virtual int ReservedSlot188();
    virtual void ReservedSlot189();
    virtual void ReservedSlot190();
    virtual void ReservedSlot191();
    virtual int ReservedSlot192();
    virtual void SetTextureName(TextureID texture, const char* name);
    virtual void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name);
    virtual void SetBufferName(GfxBuffer* buffer, const char* name);
    virtual void SetGpuProgramName(GpuProgram* program, const char* name);
    virtual void SetObjectName(void* object, const char* name);
    virtual int GetDefaultRTFormat() const;
    virtual int GetDefaultHDRRTFormat() const;
    virtual void* GetNativeDevicePointer();
    virtual void* GetNativeTexturePointer(TextureID texture);
    virtual void* GetNativeBufferPointer(GfxBuffer* buffer);
    virtual RenderSurfaceBase* GetRealRenderSurface(RenderSurfaceBase* surface);
    virtual void IssuePluginEventAndData(GfxPluginEventFunc callback, int first, intptr_t second, int third);
    virtual void IssuePluginEvent(GfxPluginEventFunc callback, int eventId);
    virtual void IssuePluginTextureUpdate(const GfxPluginTextureUpdate& update);
    virtual void IssuePluginRenderCallbacks(int eventId);
    virtual void InvokePluginCallback(GfxPluginCallbackFunc callback, void* userData);
    virtual ComputeBufferID CreateComputeBufferID();
    virtual void FreeComputeBufferID(ComputeBufferID id);
    virtual void SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset);
    virtual void GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset);
    virtual void SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value);
    virtual void CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset);
    virtual void SetRandomWriteTargetTexture(int index, TextureID texture);
    virtual void SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer);
    virtual void ClearRandomWriteTargets();
    virtual bool HasActiveRandomWriteTarget() const;
    virtual ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size);
    virtual void DestroyComputeProgram(ComputeProgramHandle& program);
    virtual void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernel& kernel,
        dynamic_array<ComputeConstantBufferHandle>& constantBuffers, ComputeShaderResources& resources);
    virtual void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeConstantBufferHandle* outBuffers);
    virtual void DestroyComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers);
    virtual void SetComputeUniform(ComputeProgramHandle program, const ComputeUniformParam& parameter, size_t size, const void* data);
    virtual void UpdateComputeConstantBuffers(int count, const ComputeConstantBufferHandle* buffers, const uint32_t* bindPoints,
        const uint32_t* sizes, const uint8_t* data);
    virtual void UpdateComputeResources(const ComputeTextureBinding* textures, int textureCount, const ComputeSamplerBinding* samplers,
        int samplerCount, const ComputeBufferBinding* buffers, int bufferCount, const ComputeRandomWriteBinding* randomWriteTargets,
        int randomWriteCount);
    virtual void BeginComputeEncoding(ComputeProgramHandle program);
    virtual void DispatchComputeProgram(ComputeProgramHandle program, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ);
    virtual void DispatchComputeProgramIndirect(ComputeProgramHandle program, GfxBuffer* argumentBuffer, uint32_t offset);
    virtual void SetComputeOption(uint32_t option);
    virtual void DrawNullGeometry(int topology, int vertexCount, int instanceCount);
    virtual void DrawNullGeometryIndirect(int topology, GfxBuffer* argumentBuffer, uint32_t offset);
    virtual void DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int baseVertex);
    virtual void DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, GfxBuffer* argumentBuffer, uint32_t offset);
    virtual void SetStereoTarget(int eye);
    virtual void DiscardBackBufferContents(uint32_t parameter);
    virtual void SetSinglePassStereo(int mode);
    virtual void PassToVRDevice(int first, intptr_t second);
    virtual bool IsReadyToRender() const;
    virtual uint64_t GetRenderCacheKey() const;
    virtual uint32_t GetFrameKey() const;
    virtual int SetActiveDisplay(int displayIndex);
    /// One upload slice of the asynchronous upload manager, with this device.
    virtual void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, int stopTextureID);
    /// Slices until the command (an upload request) is no longer in the expected state.
    virtual void SyncAsyncResourceUpload(int bufferSizeMB, AsyncUploadCommand* command, int expectedState, int textureID);
    virtual void SaveDeviceState(DeviceStateRecord& record) const;
    virtual void RestoreDeviceState(const DeviceStateRecord& record);
    virtual void CopyStateFrom(const GfxDevice& other);
    virtual bool UsesPlayerFrameEnd() const;
    virtual void SetThreadOwner(uint64_t threadId);
    virtual void ExecuteJobsWithDevice(int count, GfxDeviceJobFunc job, GfxDeviceJob* const* jobs, void* userData, JobFence& fence);
    virtual RenderSurfaceBase* AllocRenderSurfaceAlias();
    virtual void SetRenderSurfaceAlias(RenderSurfaceBase*& alias, RenderSurfaceBase* surface);
    virtual void FreeRenderSurfaceAlias(RenderSurfaceBase*& alias);
    virtual void AddGPUResourceUse(void* object, uint32_t value);
    virtual void RemoveGPUResourceUse(void* object, uint32_t value);
    virtual DynamicVBO* CreateDynamicVBO() = 0;
    virtual void SetRenderTargetsImpl(const RenderTargetSetup& setup) = 0;
    virtual bool IsGPUFenceDone(GPUFence fence);
    virtual void ReleaseGPUFence(GPUFence fence);
    virtual void BeginRenderPassImpl(const RenderPassSetup& setup);
    virtual void NextSubPassImpl();
    virtual void EndRenderPassImpl();
    // ---- end of the slot table ----

    int GetRenderer() const { return m_Renderer; }

    // The device's DynamicVBO, created on first use (any thread; two asking at once create one).
    DynamicVBO& GetDynamicVBO();
    // Deletes the DynamicVBO (backends: from their destructors and on context loss).
    void ReleaseDynamicVBO();
    // Deletes the immediate-mode record and the scratch buffers; backends call it from their
    // destructors while the native device still exists.
    void ReleaseBaseResources();
    // Both scratch buffers with room for one element.
    void CreateScratchBuffers();

    // A new surface copied from the source with the new texture id; the backend is told through
    // RetargetRenderSurface. Null for a null source.
    RenderSurfaceBase* CloneRenderSurface(TextureID texture, const RenderSurfaceBase* source);

    // Validates the setup, remembers mip, face and slice, and binds through SetRenderTargetsImpl.
    void SetRenderTargets(const RenderTargetSetup& setup);
    // Validate the pass and drive the Impl slots (emulated on plain render targets by default).
    void BeginRenderPass(const RenderPassSetup& setup);
    void NextSubPass();
    void EndRenderPass();
    int GetCurrentSubPass() const { return m_CurrentSubPass; }
    // The actions the emulation computed for one subpass of the open pass.
    struct RenderSubPassActions
    {
        uint8_t colorLoad[RenderTargetSetup::kMaxColorSurfaces] = {};
        uint8_t colorStore[RenderTargetSetup::kMaxColorSurfaces] = {};
        uint8_t depthLoad = kGfxLoadActionLoad;
        uint8_t depthStore = kGfxStoreActionStore;
    };
    const dynamic_array<RenderSubPassActions>& GetSubPassActions() const { return m_SubPassActions; }

    // A geometry-job handle for a job scheduled through ScheduleGeometryJobs (0 when none is free).
    GeometryJobHandle AllocateGeometryJobHandle() { return m_GeometryJobHandles.Allocate(); }
    bool IsGeometryJobHandleValid(GeometryJobHandle handle) const { return handle != 0 && m_GeometryJobHandles.IsValid(handle); }
    // The buffer-write batches behind the geometry-job slots, addressed by the 24-bit index of a
    // handle that another table handed out (the device client checks its own handles and sends
    // the index): maps the records' buffers and schedules their jobs, or ends one batch (waits
    // for its job, ends both buffer writes). Index 0 names no batch.
    void BeginBufferWriteBatches(GeometryJobFunc job, const GeometryJobRecord* records, int count);
    void EndBufferWriteBatch(uint32_t index);
    // What ScheduleDynamicVBOGeometryJobs asks of the DynamicVBO for these records: both totals
    // with each record's room aligned to its own stride, and the counts in the last record's strides.
    struct DynamicVBOJobChunkSize
    {
        uint64_t vertexBytes = 0;
        uint64_t indexBytes = 0;
        uint64_t vertexCount = 0;
        uint64_t indexCount = 0;
        uint32_t vertexStride = 0;
        uint32_t indexStride = 0;
        bool WantsChunk() const { return vertexCount != 0 || indexCount != 0; }
        bool FitsChunk() const { return vertexBytes <= DynamicVBO::kMaxChunkBytes && indexBytes <= DynamicVBO::kMaxChunkBytes; }
    };
    static DynamicVBOJobChunkSize MeasureDynamicVBOJobs(const DynamicVBOJobRecord* records, int count);
    // Slots of the geometry-job table (grown by ScheduleGeometryJobs for valid handles only).
    size_t GetGeometryJobSlotCount() const { return m_GeometryJobSlots.size(); }
    // A fence of frame work that reads device data; SyncPendingJobFences waits for it.
    void AddPendingJobFence(const JobFence& fence) { m_JobFences.push_back(fence); }

    // DrawBuffers with the index size of the buffer's description (2 without a buffer).
    void DrawBuffersFromIndexBuffer(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
        const DrawBuffersRange* ranges, int rangeCount, void* vertexDeclaration, uint32_t channelMask);

    // The device's buffer list; backends call these from CreateBuffer and DeleteBuffer.
    void LinkBuffer(GfxBuffer* buffer);
    void UnlinkBuffer(GfxBuffer* buffer);
    // Live buffers (walks the list).
    size_t GetLinkedBufferCount() const;

    // False only in single-pass mode 1 for an eye whose mask bit is clear.
    bool ShouldRenderEye(int eye, int eyeMask, bool useOtherEye) const;
    void SetStereoActive(bool active) { m_Stereo.SetFollowMono(active); }
    RectInt GetStereoViewport(int eye) const { return m_Stereo.GetEyeViewport(eye); }
    int GetStereoActiveEye() const { return m_State.stereoActiveEye; }
    int GetSinglePassStereo() const { return m_State.singlePassStereo; }
    StereoSupport& GetStereoSupport() { return m_Stereo; }

    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinValues; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinValues; }
    const GfxDeviceStateBlock& GetStateBlock() const { return m_State; }
    bool IsStateChanged() const { return m_State.stateChanged != 0; }
    void ClearStateChanged() { m_State.stateChanged = 0; }
    bool GetInvertProjectionMatrix() const { return m_State.invertProjectionMatrix != 0; }
    bool IsInsideFrame() const { return m_State.insideFrame != 0; }
    uint32_t GetMatrixChanges() const { return m_MatrixChanges; }
    void ClearMatrixChanges() { m_MatrixChanges = 0; }
    int GetDefaultStencilRef() const { return m_StencilRefDefault; }
    int GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const ImmediateModeState* GetImmediateModeState() const { return m_Immediate; }
    // The framebuffer-input property id of input attachment `index` (0 to 7).
    int32_t GetFramebufferInputNameId(int index) const { return m_FramebufferInputIds[index]; }

protected:
    void SetInsideFrame(bool inside) { m_State.insideFrame = inside ? 1 : 0; }
    void SetStateChanged() { m_State.stateChanged = 1; }
    // The device client ends geometry jobs through its own handle table.
    void ReleaseGeometryJobHandle(GeometryJobHandle handle) { m_GeometryJobHandles.Free(handle); }
    void ReleaseAllGeometryJobHandles() { m_GeometryJobHandles.FreeAll(); }
    // Backends call it at the end of their construction with themselves.
    void InitStereoSupport(ISinglePassStereoImpl* implementation) { m_Stereo.Init(implementation, this); }
    // The device client mirrors the real device's renderer and keeps back-buffer records of its
    // own (freed with the device, like any back-buffer record).
    void SetRenderer(int renderer) { m_Renderer = renderer; }
    void SetBackBufferSurfaceRecords(RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        m_BackBufferColor = color;
        m_BackBufferDepth = depth;
    }
    void SetScratchBuffer(int kind, GfxBuffer* buffer) { m_ScratchBuffers[kind == 1 ? 1 : 0] = buffer; }
    GfxBuffer* GetScratchBuffer(int kind) const { return m_ScratchBuffers[kind == 1 ? 1 : 0]; }

private:
    struct GeometryJobSlot
    {
        GfxBuffer* vertexBuffer = nullptr;
        GfxBuffer* indexBuffer = nullptr;
        uint32_t vertexBytes = 0;
        uint32_t indexBytes = 0;
        JobFence fence;
    };
    struct DynamicVBOJob
    {
        DynamicVBOChunkHandle chunk;
        uint32_t vertexCount = 0;
        uint32_t indexCount = 0;
        JobFence fence;
        uint32_t scheduled = 0;
        uint32_t finished = 0;
    };

    void FinishGeometryJobSlot(GeometryJobSlot& slot);
    // Handles are checked against this device's table unless another table handed them out.
    void BeginGeometryJobs(GeometryJobFunc job, const GeometryJobRecord* records, int count, bool checkHandles);
    // The framebuffer-input property id, registered on first use when the registry came late.
    int32_t ResolveFramebufferInputId(int index);
    // Waits for and releases the pending job-filled chunk (DynamicVBO calls it before a chunk is
    // opened or drawn).
    void FinishDynamicVBOJob();
    friend class DynamicVBO;
    static void ReleaseThreadShared(void (*release)(void*), void* data);

    StereoSupport m_Stereo;
    int32_t m_Renderer;
    BuiltinShaderParamValues m_BuiltinValues;
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldViewMatrix;
    mutable uint8_t m_WorldViewDirty = 0;
    GfxDeviceStateBlock m_State;
    uint32_t m_MatrixChanges = 0;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    GfxBuffer* m_ScratchBuffers[2] = {};
    int32_t m_StencilRefDefault = 0;
    int32_t m_MaxBufferedFrames = 1;
    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;
    ImmediateModeState* m_Immediate = nullptr;
    dynamic_array<GeometryJobSlot> m_GeometryJobSlots;
    Mutex m_GeometryJobMutex;
    DynamicVBOJob m_DynamicVBOJob;
    IndexFreeList m_GeometryJobHandles;
    dynamic_array<JobFence> m_JobFences;
    int32_t m_CurrentSubPass = -1;
    dynamic_array<RenderSubPass> m_SubPasses;
    dynamic_array<RenderPassAttachment> m_Attachments;
    int32_t m_DepthAttachmentIndex = -1;
    dynamic_array<RenderSubPassActions> m_SubPassActions;
    std::atomic<DynamicVBO*> m_DynamicVBO{nullptr};
    GfxBuffer* m_BufferListHead = nullptr; // sentinel
    int32_t m_FramebufferInputIds[8] = {};
    // The skinning compute shader, once found, and its five property ids, once resolved.
    ComputeShader* m_SkinningShader = nullptr;
    int32_t m_SkinningNameIds[5] = {-1, -1, -1, -1, -1};
    DynamicBatchingState m_Batching;
};

// Recreates device resources after a lost context: bit 0 the back buffer and render textures,
// bit 1 shaders (not possible here: reported), bit 2 textures.
void ReloadGfxResources(uint32_t flags);

// The main-thread device: the client in client mode, else the real device; null before
// graphics start and after DestroyGfxDevice. Tests install their own with SetGfxDevice.
GfxDevice* GetGfxDevice();
// Stores the main device and returns the previous one.
GfxDevice* SetGfxDevice(GfxDevice* device);

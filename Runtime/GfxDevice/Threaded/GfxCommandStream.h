// The byte format of the threaded device's command stream: command ids, the value rules every
// record follows (each value aligned to 4, or 8 when it holds 64-bit members, its size rounded
// up to 4, padding never written), the fixed records, and bulk data (by reference, inline, or
// streamed in 4096-byte chunks past the stream's largest inline block). Writers run on the
// client's thread, readers on the render thread; the functions keep no state of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

enum GfxCommand : uint32_t
{
    kGfxCmd_InvalidateState = 10001,
    kGfxCmd_SetMaxBufferedFrames = 10002,
    kGfxCmd_Clear = 10003,
    kGfxCmd_SetUserBackfaceMode = 10004,
    kGfxCmd_SetForceCullMode = 10005,
    kGfxCmd_SetInvertProjectionMatrix = 10006,
    kGfxCmd_BlendBarrier = 10007,
    kGfxCmd_CreateBlendState = 10008,
    kGfxCmd_CreateDepthState = 10009,
    kGfxCmd_CreateStencilState = 10010,
    kGfxCmd_CreateRasterState = 10011,
    kGfxCmd_SetBlendState = 10012,
    kGfxCmd_SetDepthState = 10013,
    kGfxCmd_SetStencilState = 10014,
    kGfxCmd_SetRasterState = 10015,
    kGfxCmd_SetSRGBWrite = 10016,
    kGfxCmd_SetWorldMatrix = 10017,
    kGfxCmd_SetViewMatrix = 10018,
    kGfxCmd_SetProjectionMatrix = 10019,
    kGfxCmd_UpdateViewProjectionMatrix = 10020,
    kGfxCmd_SetStereoMatrix = 10021,
    kGfxCmd_UpdateStereoViewProjection = 10022,
    kGfxCmd_SetStereoActiveEye = 10023,
    kGfxCmd_SaveStereoMatrices = 10024,
    kGfxCmd_RestoreStereoMatrices = 10025,
    kGfxCmd_SetOddNegativeScale = 10026,
    kGfxCmd_SetViewport = 10027,
    kGfxCmd_SetStereoEyeVector = 10028,
    kGfxCmd_SetStereoVectorPair = 10029,
    kGfxCmd_SetScissorRect = 10030,
    kGfxCmd_DisableScissor = 10031,
    kGfxCmd_SetTextures = 10032,
    kGfxCmd_SetStageBindings = 10033,
    kGfxCmd_SetTextureParams = 10034,
    kGfxCmd_ApplyShaderProperties = 10035,
    kGfxCmd_ApplySharedShaderProperties = 10036,
    kGfxCmd_SetShadersMainThread = 10037,
    kGfxCmd_DestroyGpuProgramParameters = 10038,
    kGfxCmd_UpdateConstantBuffer = 10039,
    kGfxCmd_SetConstantBuffers = 10040,
    kGfxCmd_UpdateConstantBuffers = 10041,
    kGfxCmd_LinkStereoConstantBuffers = 10042,
    kGfxCmd_EndAllBufferWriteBatches = 10043,
    kGfxCmd_EndBufferWriteBatch = 10044,
    kGfxCmd_BeginBufferWriteBatches = 10045,
    kGfxCmd_ScheduleBufferWriteJobs = 10046,
    kGfxCmd_BeginDynamicBatching = 10048,
    kGfxCmd_DynamicBatchMesh = 10049,
    kGfxCmd_EndDynamicBatching = 10050,
    kGfxCmd_IncrementDeviceCounter = 10051,
    kGfxCmd_ReleaseSharedRenderData = 10052,
    kGfxCmd_ReleaseSharedArrayData = 10053,
    kGfxCmd_ReleaseAsyncCommandArg = 10054,
    kGfxCmd_CreateGPUSkinPoseBuffer = 10055,
    kGfxCmd_DeleteGPUSkinPoseBuffer = 10056,
    kGfxCmd_CreateColorRenderSurfacePlatform = 10060,
    kGfxCmd_CreateDepthRenderSurfacePlatform = 10061,
    kGfxCmd_SetRenderSurfaceOption = 10062,
    kGfxCmd_SetRenderSurfaceSecondOption = 10063,
    kGfxCmd_SetRenderSurfaceSampling = 10064,
    kGfxCmd_SetRenderSurfaceSamplingOptions = 10065,
    kGfxCmd_SetRenderSurfaceScaleBias = 10066,
    kGfxCmd_AliasRenderSurfacePlatform = 10067,
    kGfxCmd_DestroyRenderSurfacePlatform = 10068,
    kGfxCmd_NotifyRenderSurfaceEvent = 10069,
    kGfxCmd_DiscardContents = 10070,
    kGfxCmd_SetRenderTargets = 10071,
    kGfxCmd_ResolveColorSurface = 10072,
    kGfxCmd_ResolveDepthIntoTexture = 10073,
    kGfxCmd_SetBackBufferColorDepthSurface = 10074,
    kGfxCmd_SetRenderSurfaceFlags = 10075,
    kGfxCmd_GenerateMips = 10076,
    kGfxCmd_RegisterNativeTexture = 10077,
    kGfxCmd_UnregisterNativeTexture = 10078,
    kGfxCmd_UploadTexture2D = 10079,
    kGfxCmd_UploadTextureSubData2D = 10080,
    kGfxCmd_UploadTextureCube = 10081,
    kGfxCmd_UploadTexture3D = 10082,
    kGfxCmd_UploadTexture2DArray = 10083,
    kGfxCmd_UploadTextureCubeArray = 10084,
    kGfxCmd_DeleteTexture = 10085,
    kGfxCmd_CreateSparseTexture = 10086,
    kGfxCmd_UploadSparseTextureTile = 10087,
    kGfxCmd_CopyTexture = 10088,
    kGfxCmd_CopyTextureElement = 10089,
    kGfxCmd_CopyTextureRegion = 10090,
    kGfxCmd_BeginFrame = 10091,
    kGfxCmd_EndFrame = 10092,
    kGfxCmd_QueuePresentFrame = 10093,
    kGfxCmd_Flush = 10095,
    kGfxCmd_Finish = 10096,
    kGfxCmd_InsertCPUFence = 10097,
    kGfxCmd_ImmediateVertex = 10098,
    kGfxCmd_ImmediateNormal = 10099,
    kGfxCmd_ImmediateColor = 10100,
    kGfxCmd_ImmediateTexCoordAll = 10101,
    kGfxCmd_ImmediateTexCoord = 10102,
    kGfxCmd_ImmediateBegin = 10103,
    kGfxCmd_ImmediateEnd = 10104,
    kGfxCmd_CaptureScreenshot = 10105,
    kGfxCmd_ReadbackImage = 10106,
    kGfxCmd_GrabIntoRenderTexture = 10107,
    kGfxCmd_SetActiveContext = 10108,
    kGfxCmd_ResetFrameStats = 10109,
    kGfxCmd_BeginFrameStats = 10110,
    kGfxCmd_EndFrameStats = 10111,
    kGfxCmd_SaveDrawStats = 10112,
    kGfxCmd_RestoreDrawStats = 10113,
    kGfxCmd_SynchronizeStats = 10114,
    kGfxCmd_SetGlobalDepthBias = 10115,
    kGfxCmd_SetWireframe = 10116,
    kGfxCmd_Quit = 10117,
    kGfxCmd_CreateBuffer = 10118,
    kGfxCmd_DeleteBuffer = 10119,
    kGfxCmd_UpdateBuffer = 10120,
    kGfxCmd_EndBufferWrite = 10121,
    kGfxCmd_DrawBuffers = 10123,
    kGfxCmd_DrawBuffersIndirect = 10124,
    kGfxCmd_DynamicVBOReleaseChunk = 10125,
    kGfxCmd_DynamicVBODrawChunk = 10126,
    kGfxCmd_DynamicVBONewFrame = 10127,
    kGfxCmd_CallDisplayList = 10128,
    kGfxCmd_EndDisplayList = 10129,
    kGfxCmd_AllocRenderSurface = 10138,
    kGfxCmd_CopyRenderSurfaceDesc = 10139,
    kGfxCmd_DeallocRenderSurface = 10140,
    kGfxCmd_ReleaseThreadOwnership = 10141,
    kGfxCmd_AcquireThreadOwnership = 10142,
    kGfxCmd_IssuePluginRenderCallbacks = 10152,
    kGfxCmd_IssuePluginTextureUpdate = 10153,
    kGfxCmd_IssuePluginEvent = 10154,
    kGfxCmd_IssuePluginEventAndData = 10155,
    kGfxCmd_InvokePluginCallback = 10156,
    kGfxCmd_SetComputeBufferData = 10157,
    kGfxCmd_GetComputeBufferData = 10158,
    kGfxCmd_SetComputeBufferCounterValue = 10159,
    kGfxCmd_CopyComputeBufferCount = 10160,
    kGfxCmd_SetRandomWriteTargetTexture = 10161,
    kGfxCmd_SetRandomWriteTargetBuffer = 10162,
    kGfxCmd_ClearRandomWriteTargets = 10163,
    kGfxCmd_CreateComputeProgram = 10164,
    kGfxCmd_DestroyComputeProgram = 10165,
    kGfxCmd_ResolveComputeProgramResources = 10166,
    kGfxCmd_CreateComputeConstantBuffers = 10167,
    kGfxCmd_DestroyComputeConstantBuffers = 10168,
    kGfxCmd_UpdateComputeConstantBuffers = 10169,
    kGfxCmd_BeginComputeEncoding = 10170,
    kGfxCmd_UpdateComputeResources = 10171,
    kGfxCmd_DispatchComputeProgram = 10172,
    kGfxCmd_DispatchComputeProgramIndirect = 10173,
    kGfxCmd_DrawNullGeometry = 10174,
    kGfxCmd_DrawNullGeometryIndirect = 10175,
    kGfxCmd_DrawIndexedNullGeometry = 10176,
    kGfxCmd_DrawIndexedNullGeometryIndirect = 10177,
    kGfxCmd_DestroyGpuProgram = 10179,
    kGfxCmd_SetBackBufferEye = 10180,
    kGfxCmd_DiscardBackBufferContents = 10181,
    kGfxCmd_SetSinglePassStereo = 10182,
    kGfxCmd_PassToVRDevice = 10183,
    kGfxCmd_BeginRenderPass = 10184,
    kGfxCmd_NextSubPass = 10185,
    kGfxCmd_EndRenderPass = 10186,
    kGfxCmd_RunProgramRequests = 10189,
    kGfxCmd_SetTextureName = 10190,
    kGfxCmd_SetRenderSurfaceName = 10191,
    kGfxCmd_SetBufferName = 10192,
    kGfxCmd_SetGpuProgramName = 10193,
    kGfxCmd_SetObjectName = 10194,
    kGfxCmd_SetActiveDisplay = 10195,
    kGfxCmd_AsyncResourceUpload = 10196,
    kGfxCmd_SyncAsyncResourceUpload = 10197,
    kGfxCmd_SetComputeOption = 10198,
    kGfxCmd_AddGPUResourceUse = 10199,
    kGfxCmd_RemoveGPUResourceUse = 10200,
    // Worker-only: ends a run without a reply (no writer of the system produces it).
    kGfxCmd_EndRun = 10188,
};

inline constexpr uint32_t kGfxCommandFirst = 10001;
inline constexpr uint32_t kGfxCommandLast = 10200;

// Ids inside the range that the reader has no case for.
bool IsUnhandledGfxCommand(uint32_t id);

namespace GfxCommandStream
{
// Chunk size of streamed bulk data.
inline constexpr uint32_t kStreamChunkSize = 4096;

// 8 for values holding 64-bit members (pointers, 64-bit integers), else 4. A matrix holds only
// floats: 4, whatever its in-memory alignment.
template <typename T>
constexpr uint32_t ValueAlignment()
{
    if constexpr (std::is_same_v<T, Matrix4x4f>)
        return 4;
    else
        return alignof(T) >= 8 ? 8 : 4;
}
template <typename T>
constexpr uint32_t ValueSize()
{
    return (static_cast<uint32_t>(sizeof(T)) + 3u) & ~3u;
}

inline void WriteCommand(ThreadedStreamBuffer& stream, GfxCommand id)
{
    if (void* p = stream.ReserveWrite(4, 4))
        std::memcpy(p, &id, 4);
}

// One value in its own reservation; only sizeof(T) bytes are written.
template <typename T>
inline void WriteValue(ThreadedStreamBuffer& stream, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "stream values are copied as bytes");
    if (void* p = stream.ReserveWrite(ValueSize<T>(), ValueAlignment<T>()))
        std::memcpy(p, &value, sizeof(T));
}

template <typename... T>
inline void WriteValues(ThreadedStreamBuffer& stream, const T&... values)
{
    (WriteValue(stream, values), ...);
}

// A value as the stream type of its field (WriteValues(stream, ValueAs<uint32_t>(flag), ...)).
template <typename T>
inline T ValueAs(const T& value)
{
    return value;
}

// One reservation for the whole array, aligned like its element.
template <typename T>
inline void WriteArray(ThreadedStreamBuffer& stream, const T* values, uint32_t count)
{
    static_assert(std::is_trivially_copyable_v<T>, "stream values are copied as bytes");
    const uint64_t bytes = uint64_t(sizeof(T)) * count;
    if (count == 0 || values == nullptr || bytes > 0x7FFFFFFFu)
        return;
    if (void* p = stream.ReserveWrite((static_cast<uint32_t>(bytes) + 3u) & ~3u, ValueAlignment<T>()))
        std::memcpy(p, values, static_cast<size_t>(bytes));
}

// A command whose record carries `size` bulk bytes in a 32-bit field, or any bulk data at all,
// must stay below 4 GiB: false (with an error naming the operation and the size) otherwise.
bool CheckBulkDataSize(const char* operation, uint64_t size);

// Bulk data after a record: one pointer when by reference; inline (submit, reserve, copy,
// submit) up to the stream's largest inline block; else a u32 length and 4096-byte chunks, each
// submitted, then a final submission.
void WriteBulkData(ThreadedStreamBuffer& stream, const void* data, uint64_t size, bool byReference);
// Always the streamed form (the dynamic vertex buffer's chunk release).
void WriteStreamedBulkData(ThreadedStreamBuffer& stream, const void* data, uint32_t size);
// A zero-terminated name: {length + 1} was written by the caller; the bytes with their zero.
void WriteName(ThreadedStreamBuffer& stream, const char* name, uint32_t lengthPlusOne);

template <typename T>
inline T ReadValue(ThreadedStreamBuffer& stream)
{
    T value;
    if (const void* p = stream.ReserveRead(ValueSize<T>(), ValueAlignment<T>()))
        std::memcpy(static_cast<void*>(&value), p, sizeof(T));
    else
        std::memset(static_cast<void*>(&value), 0, sizeof(T));
    // The value is a copy: its bytes in the stream may be reused.
    stream.MarkReadSafePoint();
    return value;
}

// The array in place: valid until the read position is published, which a reader that waits for
// a later value may do. Read it last, or copy it before the next read. Null for a count of 0.
template <typename T>
inline const T* ReadArray(ThreadedStreamBuffer& stream, uint32_t count)
{
    const uint64_t bytes = uint64_t(sizeof(T)) * count;
    if (count == 0 || bytes > 0x7FFFFFFFu)
        return nullptr;
    return static_cast<const T*>(stream.ReserveRead((static_cast<uint32_t>(bytes) + 3u) & ~3u, ValueAlignment<T>()));
}
} // namespace GfxCommandStream

// ---- fixed records (copied whole) ----

struct GfxCmdClearRecord
{
    uint32_t clearFlags;
    float color[4];
    float depth;
    uint32_t stencil;
};
static_assert(sizeof(GfxCmdClearRecord) == 28, "the clear record is 28 bytes");

struct GfxCmdPresentRecord
{
    uint8_t signalWhenPresented;
    uint8_t unused[3];
    int32_t presentArgument;
    int32_t presentID;
};
static_assert(sizeof(GfxCmdPresentRecord) == 12, "the present record is 12 bytes");

struct GfxCmdPair
{
    uint32_t first, second;
};

struct GfxCmdQuad
{
    int32_t x, y, width, height;
};

struct GfxCmdUploadTexture2DRecord
{
    uint32_t texture;
    uint32_t dimension;
    uint32_t dataSize;
    int32_t width;
    int32_t height;
    uint32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
    uint32_t lastParameter;
};
static_assert(sizeof(GfxCmdUploadTexture2DRecord) == 36, "the 2D upload record is 36 bytes");

struct GfxCmdUploadTextureSubData2DRecord
{
    uint32_t texture;
    uint32_t dataSize;
    int32_t mipLevel;
    int32_t x, y, width, height;
    uint32_t format;
};

struct GfxCmdUploadTextureCubeRecord
{
    uint32_t texture;
    uint32_t dataSize;
    uint32_t faceDataSize;
    int32_t faceSize;
    uint32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
};

struct GfxCmdUploadTexture3DRecord
{
    uint32_t texture;
    uint32_t dataSize;
    int32_t width, height, depth;
    uint32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
};

struct GfxCmdSparseTextureRecord
{
    uint32_t texture;
    int32_t width, height;
    uint32_t format;
    int32_t mipCount;
    void* result; // SparseTextureInfo, preset 1 x 1
};
static_assert(sizeof(GfxCmdSparseTextureRecord) == 32, "the sparse-texture record is 32 bytes");

struct GfxCmdSparseTileRecord
{
    uint32_t texture;
    int32_t tileX, tileY, mipLevel;
    uint32_t dataSize;
    uint32_t lastParameter;
};

struct GfxCmdScreenshotRecord
{
    int32_t x, y, width, height;
    uint8_t* destination;
    bool* result;
};
static_assert(sizeof(GfxCmdScreenshotRecord) == 32, "the screenshot record is 32 bytes");

struct GfxCmdReadbackRecord
{
    void* image;
    int32_t x, y, width, height;
    int32_t destinationX, destinationY;
    bool* result;
};
static_assert(sizeof(GfxCmdReadbackRecord) == 40, "the read-back record is 40 bytes");

struct GfxCmdGrabRecord
{
    void* color;
    void* depth;
    int32_t x, y, width, height;
};

struct GfxCmdUpdateBufferRecord
{
    void* buffer;
    uint32_t flags;
    uint32_t hasData;
};

struct GfxCmdEndBufferWriteRecord
{
    void* buffer;
    uint64_t offset;
    uint64_t bytesWritten;
};

struct GfxCmdDrawBuffersRecord
{
    void* indexBuffer;
    int32_t indexFormat;
    int32_t streamCount;
    int32_t rangeCount;
    void* vertexDeclaration;
    int32_t lastParameter;
};
static_assert(sizeof(GfxCmdDrawBuffersRecord) == 40, "the draw record is 40 bytes");

struct GfxCmdNamedObjectRecord
{
    const void* object;
    uint32_t lengthPlusOne;
};
static_assert(sizeof(GfxCmdNamedObjectRecord) == 16, "a named-object record is 16 bytes");

struct GfxCmdTexturesRecord
{
    int32_t stage;
    int32_t count;
};

struct GfxCmdShadersRecord
{
    const void* programs[6];
    const void* parameters[6];
};
static_assert(sizeof(GfxCmdShadersRecord) == 96, "the shader record is 96 bytes");

// 10041: the job fence the blocks wait on, then the count; three arrays of the count follow.
struct GfxCmdUpdateConstantBuffersRecord
{
    void* fenceGroup;
    int32_t fenceVersion;
    uint32_t unused;
    uint64_t count;
};
static_assert(sizeof(GfxCmdUpdateConstantBuffersRecord) == 24, "the constant-buffer update record is 24 bytes");

// 10045: the batches' job function and their number; the GeometryJobRecords follow, one value
// each (48 bytes, client proxies for the buffers).
struct GfxCmdBeginBufferWriteBatchesRecord
{
    GeometryJobFunc job;
    uint32_t count;
    uint32_t unused;
};
static_assert(sizeof(GfxCmdBeginBufferWriteBatchesRecord) == 16, "the batch record is 16 bytes");
static_assert(sizeof(GeometryJobRecord) == 48, "a buffer-write request is 48 bytes");

// 10046: the dynamic-VBO jobs as the caller gave them, and the chunk the client handed out
// (number and frame only: the render thread fills a chunk of its own and draws that one for it).
struct GfxCmdScheduleBufferWriteJobsRecord
{
    DynamicVBOGeometryJobFunc job;
    GeometryJobCombineFunc combine;
    GeometryJobCompletionFunc completion;
    uint32_t count;
    uint32_t unused0;
    DynamicVBOJobRecord* records;
    void* userData;
    int32_t topology;
    uint32_t unused1;
    DynamicVBOChunkHandle chunk;
};
static_assert(sizeof(GfxCmdScheduleBufferWriteJobsRecord) == 80, "the dynamic-VBO job record is 80 bytes");

// 10124: the stream array follows.
struct GfxCmdDrawBuffersIndirectRecord
{
    void* indexBuffer;
    int32_t streamCount;
    int32_t topology;
    void* vertexDeclaration;
    void* argumentBuffer;
    uint32_t argumentOffset;
    uint32_t channelMask;
};
static_assert(sizeof(GfxCmdDrawBuffersIndirectRecord) == 40, "the indirect draw record is 40 bytes");

struct GfxCmdBeginDynamicBatchingRecord
{
    uint32_t channelMask;
    uint32_t drawValue;
    uint32_t stride;
    void* vertexDeclaration;
    uint64_t vertexCount;
    uint64_t indexCount;
    int32_t topology;
};
static_assert(sizeof(GfxCmdBeginDynamicBatchingRecord) == 48, "the batching record is 48 bytes");

// The mesh's memory is read by the render thread: its owner keeps it until the batch has run.
struct GfxCmdDynamicBatchMeshRecord
{
    Matrix4x4f transform;
    const void* transformSource;
    const void* vertexData;
    const void* indexData;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t channelFlags;
};

// 10169, one per buffer.
struct GfxCmdComputeConstantBufferEntry
{
    void* holder;
    uint32_t size;
    uint32_t offset;
    int32_t binding;
};
static_assert(sizeof(GfxCmdComputeConstantBufferEntry) == 24, "a compute constant-buffer entry is 24 bytes");

// Vertex streams of one draw: the render thread gathers them in a table of this size.
inline constexpr int kGfxMaxDrawStreams = 16;
// The constant buffers one compute call may name: the render thread gathers them in tables of this size.
inline constexpr int kGfxMaxComputeConstantBuffersPerCall = 16;
// The compute resources one binding call may name, per group: the render thread gathers them in
// tables of these sizes, so the client refuses more. They cover what a compute kernel can bind on
// the backends (texture units, storage buffers and images).
inline constexpr int kGfxMaxComputeTexturesPerCall = 64;
inline constexpr int kGfxMaxComputeSamplersPerCall = 64;
inline constexpr int kGfxMaxComputeBuffersPerCall = 32;
inline constexpr int kGfxMaxComputeRandomWritesPerCall = 32;

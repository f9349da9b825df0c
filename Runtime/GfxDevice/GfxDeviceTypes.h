// The values and small records that cross the graphics device interface: codes shared by every
// renderer, texture and compute-buffer ids, constant-buffer keys, fences, geometry-job handles,
// the common head of a render surface, the buffer object base and the reference-counted data
// shared with the render thread. Plain types; any thread may copy them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Threads/ThreadSharedObject.h"

class GfxDevice;

// Primitive kinds of draws, immediate mode and batching.
enum GfxPrimitiveType : int
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

enum GfxClearFlags : uint32_t
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7,
};

enum RenderBufferLoadAction : uint8_t
{
    kGfxLoadActionLoad = 0,
    kGfxLoadActionClear = 1,
    kGfxLoadActionDontCare = 2,
};

enum RenderBufferStoreAction : uint8_t
{
    kGfxStoreActionStore = 0,
    kGfxStoreActionResolve = 1,
    kGfxStoreActionStoreAndResolve = 2,
    kGfxStoreActionDontCare = 3,
};

// Stereo eye indices, and the device's active-eye mask bits.
enum StereoscopicEye : int
{
    kStereoscopicEyeLeft = 0,
    kStereoscopicEyeRight = 1,
    kStereoscopicEyeShared = 2,
};
enum : int
{
    kStereoActiveEyeLeft = 1,
    kStereoActiveEyeRight = 2,
    kStereoActiveEyeBoth = 3,
};

// Renderer kinds (what the device reports and creation is asked for).
enum GfxDeviceRenderer : int
{
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17,
};

// Shader stages of a pass; a program array of the device has one entry per stage.
inline constexpr int kGfxShaderStageCount = 6;

// 32-bit texture handle; 0 is no texture. New ids come from GfxDevice::CreateTextureID.
struct TextureID
{
    uint32_t m_ID = 0;

    constexpr TextureID() = default;
    constexpr explicit TextureID(uint32_t id) : m_ID(id) {}
    constexpr bool IsValid() const { return m_ID != 0; }
    constexpr bool operator==(const TextureID& other) const { return m_ID == other.m_ID; }
    constexpr bool operator!=(const TextureID& other) const { return m_ID != other.m_ID; }
};

// Bits of the upload flags of UploadTexture2D and its kin.
enum TextureUploadFlags : uint32_t
{
    // The caller keeps the pixels alive until it hands them back with ReleaseSharedTextureData,
    // so a threaded device may pass the pointer instead of copying the bytes.
    kUploadTextureDataByReference = 0x1,
    // The texture keeps its CPU copy after the upload (it is readable); no device acts on it.
    kUploadTextureKeepsCPUData = 0x2,
    // The pixels are sRGB-encoded: the device takes the sRGB form of the texture format.
    kUploadTextureSRGB = 0x100,
};

using ComputeBufferID = uint32_t;

// A constant buffer's identity: property name id in the low 32 bits, size in bytes in the high.
using ConstantBufferKey = uint64_t;
constexpr ConstantBufferKey MakeConstantBufferKey(int32_t nameId, uint32_t size)
{
    return uint64_t(uint32_t(nameId)) | (uint64_t(size) << 32);
}
constexpr int32_t GetConstantBufferKeyName(ConstantBufferKey key)
{
    return int32_t(uint32_t(key & 0xFFFFFFFFu));
}
constexpr uint32_t GetConstantBufferKeySize(ConstantBufferKey key)
{
    return uint32_t(key >> 32);
}

// The main thread waits for the render thread by these counters; 0 is no fence.
using CPUFence = uint32_t;
// A backend's GPU fence (deferred releases wait for it); 0 is none.
using GPUFence = uint64_t;

// Low 24 bits index, high 8 bits version; 0 never names a job.
using GeometryJobHandle = uint32_t;

// A backend-owned handle the compute operations pass around; null is none.
using ComputeProgramHandle = void*;
using ComputeConstantBufferHandle = void*;

// Flags of a render surface.
enum RenderSurfaceFlags : uint32_t
{
    kSurfaceCreateFailed = 0x40,
    kSurfaceCreateDynamicScale = 0x100,
    kSurfaceCreateNoDepthScale = 0x1000,
    kSurfaceCreateMemoryless = 0x2000,
    kSurfaceCreateFlipped = 0x8000,
    kSurfaceKeepsPendingActions = 0x10000, // a binding leaves the pending load and store actions
};

// The common head of every render surface record; a backend's own fields follow it, and its
// record size comes from GfxDevice::GetRenderSurfaceStructSize.
struct RenderSurfaceBase
{
    TextureID textureID;
    int32_t width = 0;
    int32_t height = 0;
    int32_t volumeDepth = 0;
    int32_t samples = 1;
    uint32_t flags = 0;
    int32_t format = 0;
    uint8_t loadAction = kGfxLoadActionLoad;
    uint8_t storeAction = kGfxStoreActionStore;
    uint8_t colorSurface = 0;
    uint8_t backBuffer = 0;
    RenderSurfaceBase* resolveSurface = nullptr;
};
using RenderSurface = RenderSurfaceBase;

// What GfxDevice::SetRenderTargets binds.
struct RenderTargetSetup
{
    static constexpr int kMaxColorSurfaces = 8;
    enum : uint32_t
    {
        kFlagEmulatedPass = 0x20,
        kFlagReadOnlyDepth = 0x40,
    };

    RenderSurfaceBase* color[kMaxColorSurfaces] = {};
    RenderSurfaceBase* depth = nullptr;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t cubemapFace = -1;
    int32_t depthSlice = 0;
    uint32_t flags = 0;
    uint8_t colorLoadAction[kMaxColorSurfaces] = {};
    uint8_t colorStoreAction[kMaxColorSurfaces] = {};
    uint8_t depthLoadAction = kGfxLoadActionLoad;
    uint8_t depthStoreAction = kGfxStoreActionStore;
};

// Target flags of a buffer.
enum GfxBufferTarget : uint32_t
{
    kGfxBufferTargetVertex = 1 << 0,
    kGfxBufferTargetIndex = 1 << 1,
    kGfxBufferTargetCopySource = 1 << 2,
    kGfxBufferTargetCopyDestination = 1 << 3,
    kGfxBufferTargetStructured = 1 << 4,
    kGfxBufferTargetRaw = 1 << 5,
    kGfxBufferTargetAppend = 1 << 6,
    kGfxBufferTargetCounter = 1 << 7,
    kGfxBufferTargetIndirectArgs = 1 << 8,
    kGfxBufferTargetConstant = 1 << 9,
};

enum GfxBufferUsage : int32_t
{
    kGfxBufferUsageStatic = 0,
    kGfxBufferUsageDynamic = 1,
    kGfxBufferUsageStream = 2,
    kGfxBufferUsageGPUWritten = 3, // filled by the device (GPU skinning output)
};

struct GfxBufferDesc
{
    uint64_t size = 0;
    uint32_t target = 0; // GfxBufferTarget bits
    int32_t usage = kGfxBufferUsageStatic;
    uint32_t stride = 0; // bytes per element; the index size of an index buffer
    uint32_t secondHint = 0; // 1 when the owner asks for a second, alternate-use buffer layout
    ComputeBufferID computeBufferID = 0;
};

// A vertex, index, compute or argument buffer created by a device. The device keeps every live
// buffer in an intrusive list (GfxDevice::LinkBuffer / UnlinkBuffer).
class GfxBuffer
{
public:
    explicit GfxBuffer(const GfxBufferDesc& desc) : m_Desc(desc) {}
    virtual ~GfxBuffer() {}
    GfxBuffer(const GfxBuffer&) = delete;
    GfxBuffer& operator=(const GfxBuffer&) = delete;

    const GfxBufferDesc& GetDesc() const { return m_Desc; }
    bool IsLinked() const { return m_Next != nullptr; }

protected:
    GfxBufferDesc m_Desc;

private:
    friend class GfxDevice;
    GfxBuffer* m_Prev = nullptr;
    GfxBuffer* m_Next = nullptr;
};

// One vertex stream of a draw.
struct VertexStreamSource
{
    GfxBuffer* buffer = nullptr;
    uint32_t stride = 0;
};

// One range of a draw (or of a dynamic buffer chunk).
struct DrawBuffersRange
{
    int32_t topology = kPrimitiveTriangles;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t instanceCount = 0;
    uint32_t baseInstance = 0;
};

// Data the main thread shares with the render thread is reference counted and released through
// the device's release slots, so that the free is ordered after the commands that use it; the
// last release destroys the record (its destructor frees what it owns) under its own label.
// Mesh data a render command reads (vertex and index data, submeshes): the mesh's shared
// geometry record (Runtime/Graphics/Mesh/SharedMeshData.h).
struct SharedMeshData;
// Texture pixels an upload command reads; filled by the texture.
struct SharedTextureData : ThreadSharedObject<SharedTextureData>
{
    using ThreadSharedObject::ThreadSharedObject;
    ~SharedTextureData() override {}
};
// The arguments of an asynchronous render-loop command.
struct AsyncCommandArg : ThreadSharedObject<AsyncCommandArg>
{
    using ThreadSharedObject::ThreadSharedObject;
    ~AsyncCommandArg() override {}
};

// A job run by GfxDevice::ExecuteJobsWithDevice: the device sets `device` before the job runs
// and calls Complete after it.
class GfxDeviceJob
{
public:
    virtual ~GfxDeviceJob() {}
    virtual void Complete() {}

    GfxDevice* device = nullptr;
};
using GfxDeviceJobFunc = void (*)(GfxDeviceJob* job, void* userData);

// Native plug-in callbacks: an event callback receives (first, second) argument.
using GfxPluginEventFunc = void (*)(int eventOrKind, intptr_t data);
using GfxPluginCallbackFunc = void (*)(void* userData);

// The tile size a sparse texture is made of.
struct SparseTextureInfo
{
    int32_t tileWidth = 1;
    int32_t tileHeight = 1;
};

// What the dynamic-resolution state sends the device once.
struct DynamicResolutionScale
{
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    int32_t vSyncCount = 0;
};

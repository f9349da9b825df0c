// Interned vertex layouts and what every mesh draw shares. Each drawable eight-channel layout is
// made once as a MeshVertexFormat by the MeshVertexFormatManager; a format answers which device
// vertex declaration draws it for a requested channel set, through a per-format cache that any
// thread reads without a lock. Beside it: the GPU buffers of a mesh (MeshBuffers, reference
// counted), the buffers of one draw (MeshDrawBuffers), the rule that supplies a default stream
// for channels a mesh lacks, and the StaticVertexFormat handles of fixed layouts.
// Threads: GetVertexDeclaration from any thread; the manager and the static handles from the
// code that creates meshes and at graphics start and shutdown (the main thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ThreadSharedObject.h"

class EndOfFrameCallbackQueue;
class GfxDevice;

// requested channels (bits 0-23) | float-default flag << 24 | the extra format's id << 32.
using VertexDeclarationKey = uint64_t;

class MeshVertexFormat
{
public:
    static constexpr VertexDeclarationKey kEmptyKey = 0xFEFEFEFEFEFEFEFEull;
    static constexpr VertexDeclarationKey kDeletedKey = 0xFFFFFFFFFFFFFFFFull;
    // Texture coordinates: a missing set reads the nearest lower present set, so they are never
    // restricted away.
    static constexpr ShaderChannelMask kAlwaysRequestable = kShaderChannelMaskTexCoords;

    /// `retireQueue` receives the cache's retired tables (null: the process-wide end-of-frame
    /// queue); `label` serves the format's cache tables.
    MeshVertexFormat(int32_t id, const ChannelInfoArray& layout, EndOfFrameCallbackQueue* retireQueue = nullptr,
        MemLabelId label = kMemGfxDevice);
    MeshVertexFormat(const MeshVertexFormat&) = delete;
    MeshVertexFormat& operator=(const MeshVertexFormat&) = delete;

    /// The device declaration for drawing this layout with a shader reading `requested`, with the
    /// streams of `extra` placed after this format's own and, with `floatDefaults`, float default
    /// normals and tangents. Owned by the device; null without a device. Any thread, lock-free on a hit.
    void* GetVertexDeclaration(ShaderChannelMask requested, const MeshVertexFormat* extra, bool floatDefaults);

    /// The key a request caches under (after the channel restriction).
    VertexDeclarationKey MakeDeclarationKey(ShaderChannelMask requested, const MeshVertexFormat* extra, bool floatDefaults) const;
    /// The channel description handed to the device for a restricted request.
    ChannelInfoArray BuildDeclarationLayout(ShaderChannelMask mask, const MeshVertexFormat* extra, bool floatDefaults) const;

    int32_t GetID() const { return m_ID; }
    ShaderChannelMask GetAvailableChannels() const { return m_AvailableChannels; }
    const ChannelInfoArray& GetLayout() const { return m_Layout; }
    /// One more than the highest stream of a present channel; 1 when none is present.
    uint32_t GetStreamCount() const;
    void SetUseBackendDevice(bool use) { m_UseBackendDevice = use; }
    /// Cached declarations (for tests and statistics; no writer may run).
    uint32_t GetCachedDeclarationCount() const { return m_Cache.GetLiveCount(); }
    uint32_t GetCacheBucketCount() const { return m_Cache.GetBucketCount(); }

private:
    void* CreateAndCache(VertexDeclarationKey key, ShaderChannelMask mask, const MeshVertexFormat* extra, bool floatDefaults);

    int32_t m_ID;
    ShaderChannelMask m_AvailableChannels;
    ChannelInfoArray m_Layout;
    // The device generation the cached declarations belong to (see GetGfxDeviceGeneration).
    std::atomic<uint32_t> m_Generation{0};
    // The channels a request keeps for that device (available, the device's defaults, texture coordinates).
    std::atomic<ShaderChannelMask> m_RequestableChannels{0};
    GfxDoubleCache<VertexDeclarationKey, void*> m_Cache;
    Mutex m_Mutex;
    bool m_UseBackendDevice = false;
};

// Every interned layout, by its 32 bytes; formats live as long as the manager, ids from 1 in
// creation order, never reused.
class MeshVertexFormatManager
{
public:
    MeshVertexFormatManager() = default;
    ~MeshVertexFormatManager();
    MeshVertexFormatManager(const MeshVertexFormatManager&) = delete;
    MeshVertexFormatManager& operator=(const MeshVertexFormatManager&) = delete;

    /// The format of the layout, made on first request; never null.
    MeshVertexFormat* GetMeshVertexFormat(const ChannelInfoArray& layout);
    size_t GetFormatCount() const { return m_Formats.size(); }

private:
    std::map<ChannelInfoArray, MeshVertexFormat*> m_Formats;
    int32_t m_NextID = 0;
    Mutex m_Mutex;
};

// The process-wide manager (made at start-up, or on first use before it).
MeshVertexFormatManager& GetMeshVertexFormatManager();

class StaticVertexFormat;

// The table the static handles register in: capacity 20, never shrunk. The process-wide table
// is filled during static construction; tests make their own.
class StaticVertexFormatTable
{
public:
    static constexpr int kCapacity = 20;

    /// False when full (the handle is then never resolved, and InitializeAll reports it).
    bool Register(StaticVertexFormat* handle);
    /// Resolves every handle to the manager's format of its default single-stream layout.
    void InitializeAll(MeshVertexFormatManager& manager);
    /// Clears every handle's format.
    void CleanupAll();
    int GetCount() const { return m_Count; }
    int GetRefusedCount() const { return m_Refused; }

private:
    StaticVertexFormat* m_Handles[kCapacity] = {};
    int m_Count = 0;
    int m_Refused = 0;
};

StaticVertexFormatTable& GetStaticVertexFormatTable();

// A fixed layout declared as a static object: its channel mask, and its format while graphics runs.
class StaticVertexFormat
{
public:
    explicit StaticVertexFormat(ShaderChannelMask channels, StaticVertexFormatTable& table = GetStaticVertexFormatTable());
    StaticVertexFormat(const StaticVertexFormat&) = delete;
    StaticVertexFormat& operator=(const StaticVertexFormat&) = delete;

    ShaderChannelMask GetChannelMask() const { return m_ChannelMask; }
    /// Null before graphics start, after graphics shutdown, and for a handle the full table refused.
    MeshVertexFormat* GetVertexFormat() const { return m_Format; }

    /// Graphics start and shutdown of the process-wide table.
    static void InitializeAll();
    static void CleanupAll();

private:
    friend class StaticVertexFormatTable;
    ShaderChannelMask m_ChannelMask;
    MeshVertexFormat* m_Format = nullptr;
};

/// Which of four handles registered in the order base, + normal, + tangent, + both a request
/// takes: 1 for the normal bit, plus 2 for the tangent bit (other bits do not count).
inline int SelectNormalTangentVariant(ShaderChannelMask requested)
{
    return ((requested & kShaderChannelMaskNormal) != 0 ? 1 : 0) + ((requested & kShaderChannelMaskTangent) != 0 ? 2 : 0);
}

// The GPU buffers of a mesh or sprite mesh, shared with the render code by reference. The
// destructor deletes nothing: buffers go through ReleaseBuffers (main thread).
struct MeshBuffers : ThreadSharedObject<MeshBuffers>
{
    struct Stream
    {
        GfxBuffer* buffer = nullptr;
        uint32_t stride = 0;
    };

    explicit MeshBuffers(MemLabelId label) : ThreadSharedObject(label) {}
    ~MeshBuffers() override {}

    /// Deletes the index and vertex buffers through the main-thread device and clears the format.
    void ReleaseBuffers();
    void ReleaseIndexBuffer();
    void ReleaseVertexBuffer(int stream);
    /// Replaces the index buffer's contents in place when its description equals `desc` and it
    /// is dynamic or streamed; else deletes it and creates one with the data.
    void UpdateIndexBuffer(const GfxBufferDesc& desc, const void* data);
    /// The same rule for the vertex buffer of one stream.
    void UpdateVertexBuffer(int stream, const GfxBufferDesc& desc, const void* data);

    GfxBuffer* indexBuffer = nullptr;
    Stream vertexStreams[kMaxVertexStreams];
    MeshVertexFormat* vertexFormat = nullptr;
};

// The buffers of one draw: index buffer, streams in stream order (a mesh's own, extra ones and
// a default stream), and the declaration.
struct MeshDrawBuffers
{
    static constexpr int kMaxStreams = 2 * kMaxVertexStreams + 2;

    GfxBuffer* indexBuffer = nullptr;
    uint32_t vertexStreamCount = 0;
    VertexStreamSource vertexStreams[kMaxStreams];
    void* vertexDeclaration = nullptr;

    void Clear() { *this = MeshDrawBuffers(); }
    /// False (nothing appended) when every slot is taken.
    bool AppendStream(GfxBuffer* buffer, uint32_t stride);
};

/// Appends the device's default-value stream (the scratch buffer of kind 0, sized for
/// vertexCount) when the request holds default-able channels the mesh lacks.
void AddDefaultVertexStream(GfxDevice& device, MeshDrawBuffers& buffers, uint32_t vertexCount, ShaderChannelMask requested,
    ShaderChannelMask available);
/// The same for a draw range: first vertex + vertex count + base vertex vertices.
void AddDefaultVertexStreamForRange(GfxDevice& device, MeshDrawBuffers& buffers, const DrawBuffersRange& range, ShaderChannelMask requested,
    ShaderChannelMask available);
/// The channels a dynamic batch of shader request A over mesh channels B must supply itself.
ShaderChannelMask GetBatchedVertexChannels(ShaderChannelMask requested, ShaderChannelMask available);

// Dynamic vertex buffer: the device's per-frame streaming buffer. The caller asks for a chunk (a
// piece of mapped vertex memory and, optionally, index memory), writes it, releases it with the
// counts written and draws it, in one or several ranges. Chunks live for one frame: a handle
// carries the frame it belongs to and becomes invalid when the frame turns.
//
// The base holds the chunk protocol (GetChunk / ReleaseChunk / DrawChunk), quad emulation for
// devices without quads, and the handle domains; a variant supplies the memory side through the
// four hooks (AllocateVertexMemory, AllocateIndexMemory, CommitChunk, DrawChunkRanges) and keeps
// its per-chunk records (GetChunkRecord). GenericDynamicVBO builds the hooks on ordinary device
// buffers; the Metal device and the threaded client have their own. Each device makes its one
// instance (GfxDevice::CreateDynamicVBO).
//
// Handle domains: a VBO made on the main thread takes its chunk ids and frame number from the
// main-thread domain, one made on another thread from the render-thread domain (its handles set
// bit 31 of the frame word). At a frame end the main thread calls AdvanceMainThreadFrame and
// passes the old frame to the device (GfxDevice::AdvanceDynamicVBOFrame), which calls NewFrame
// on its VBO on the thread that owns it; both domains are then one frame on.
//
// Thread use: chunk ids are taken atomically, so handles may be made on several threads of one
// domain; every other operation runs on the thread that owns the device. Geometry jobs write into
// chunk memory they were given; a chunk that jobs fill carries their fence, which its release and
// draws wait for, and the owning device's pending job chunk is completed before a chunk is opened
// or drawn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobTypes.h"

class GfxDevice;

// The caller's handle of one chunk; a new one has both pointers null and chunk id -1.
struct DynamicVBOChunkHandle
{
    void* vertexPointer = nullptr;
    void* indexPointer = nullptr; // device index memory, or the quad scratch
    int32_t chunkId = -1;
    uint32_t frame = 0; // bits 0-30 the frame number; bit 31 for a render-thread-domain handle

    bool IsEmpty() const { return chunkId == -1; }
};

// What a VBO keeps per chunk id and frame.
struct DynamicVBOChunkRecord
{
    bool hasIndices = false; // the index count at GetChunk was not 0
    uint32_t vertexStride = 0;
    uint32_t indexSize = 0; // 2 or 4
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    int32_t renderMode = -1; // topology (kPrimitive*)
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t vertexByteOffset = 0; // where the chunk starts in its buffers
    uint32_t indexByteOffset = 0;
};
static_assert(sizeof(DynamicVBOChunkRecord) == 48, "a chunk record is 48 bytes");

// One draw range of DrawChunk. The stride and index size of the first range apply to the draw.
struct DynamicVBOChunkRange
{
    uint32_t vertexStride = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t indexSize = 0;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
};
static_assert(sizeof(DynamicVBOChunkRange) == 24, "a chunk range is 24 bytes");

class DynamicVBO
{
public:
    static constexpr uint32_t kRenderThreadFrameBit = 0x80000000u;
    static constexpr uint32_t kFrameMask = 0x7FFFFFFFu;
    // Larger chunks are refused.
    static constexpr uint64_t kMaxChunkBytes = 64u * 1024u * 1024u;
    // DrawChunk builds the device draw records of up to this many ranges on the stack.
    static constexpr int kMaxStackRanges = 62;

    virtual ~DynamicVBO();

    // Room for `vertexCount` vertices of `vertexStride` bytes and `indexCount` indices of
    // `indexSize` bytes, drawn as `renderMode`. A handle valid for the current frame keeps its id
    // (and its record is overwritten); another one is replaced by a new handle. A request with
    // no bytes succeeds with both pointers null. On failure the chunk is committed empty, the
    // pointers are null and the answer false. Quads on a device without them take 16-bit indices
    // into a scratch (32-bit ones fail) and become triangles at release.
    virtual bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexSize, uint32_t indexCount, int renderMode,
        DynamicVBOChunkHandle& handle);
    // GetChunk with 16-bit indices.
    bool GetChunkDefaultMode(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, int renderMode, DynamicVBOChunkHandle& handle)
    {
        return GetChunk(vertexStride, vertexCount, 2, indexCount, renderMode, handle);
    }
    // Ends writing with the counts written (at most those asked for).
    virtual void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount);
    // Draws ranges of a released chunk (the whole chunk without ranges): `requestedChannels` are
    // those the shader reads, `availableChannels` those the chunk's vertices hold (a default
    // stream supplies the rest). Nothing is drawn for a chunk without vertices, or with indices
    // but none written.
    virtual void DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t requestedChannels, uint32_t availableChannels, void* vertexDeclaration,
        const DynamicVBOChunkRange* ranges, int rangeCount);
    // Starts the frame after `frame` (the old frame number): render-thread domain ids start
    // again and its frame becomes frame + 1. Variants also recycle their memory.
    virtual void NewFrame(uint32_t frame);
    // The chunk's record, made on request with `create`; the base keeps none.
    virtual DynamicVBOChunkRecord* GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create) { return nullptr; }

    // Id not -1 and frame bits equal to the current frame of this VBO's domain.
    bool IsHandleValid(const DynamicVBOChunkHandle& handle) const;
    // A new handle: null pointers, the domain's next id and its frame word.
    DynamicVBOChunkHandle AllocateChunkHandle() const;
    // The current frame of this VBO's domain (31 bits).
    uint32_t GetFrame() const;
    bool IsRenderThreadDomain() const { return m_RenderThreadDomain; }
    // Whether the last GetChunk succeeded.
    bool GetLastResult() const { return m_LastResult; }

    // Main thread, at a frame end: main-thread ids start again and its frame number grows by
    // one; returns the old frame number (to hand to the device).
    static uint32_t AdvanceMainThreadFrame();
    static uint32_t GetMainThreadFrame();
    static uint32_t GetRenderThreadFrame();

    // The device whose pending job chunk GetChunk and DrawChunk complete first (set by the device).
    void SetOwnerDevice(GfxDevice* device) { m_Owner = device; }
    // Later releases and draws of the chunk wait for the fence of the jobs that fill it.
    void SetChunkFence(const DynamicVBOChunkHandle& chunk, const JobFence& fence);
    // Waits for the fence set for the chunk (nothing when none is pending for it).
    void SyncChunkFence(const DynamicVBOChunkHandle& chunk);
    // Waits for whatever jobs still fill a chunk (before memory is freed or reused).
    void SyncAllChunkFences();
    // Whether a chunk's fence is still held (waited for or not).
    bool HasChunkFence() const { return !m_ChunkFence.IsEmpty(); }

protected:
    // The domain is decided here, by the thread that makes the VBO.
    DynamicVBO();
    // A variant that always belongs to the render-thread domain sets this at construction.
    void SetRenderThreadDomain(bool renderThread) { m_RenderThreadDomain = renderThread; }

    // `bytes` of vertex (index) memory for the handle's chunk; null on failure.
    virtual void* AllocateVertexMemory(uint32_t bytes, DynamicVBOChunkHandle& handle) = 0;
    virtual void* AllocateIndexMemory(uint32_t bytes, DynamicVBOChunkHandle& handle) = 0;
    // Draws the device draw records (built from the ranges) of the handle's chunk.
    virtual void DrawChunkRanges(const DynamicVBOChunkHandle& handle, uint32_t requestedChannels, uint32_t availableChannels,
        void* vertexDeclaration, DrawBuffersRange* drawRecords, int count, uint32_t stride, uint32_t indexSize) = 0;
    // The chunk is complete with these counts: offsets advance and the mapped memory is ended.
    virtual void CommitChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) = 0;

    // Waits for and releases the owning device's pending job chunk.
    void CompletePendingChunk();
    // A quad chunk's indices (from the scratch, or 4k..4k+3 without indices) become triangles.
    void TriangulateQuads(DynamicVBOChunkHandle& handle, DynamicVBOChunkRecord& record);
    bool EmulatesQuads(int renderMode) const;

private:
    dynamic_array<uint16_t> m_QuadScratch;
    bool m_LastResult = false;
    bool m_RenderThreadDomain = false;
    GfxDevice* m_Owner = nullptr;
    int32_t m_FencedChunk = -1;
    uint32_t m_FencedFrame = 0;
    JobFence m_ChunkFence;
};

// Writes (i0, i1, i2, i0, i2, i3) for each whole quad of `n` indices (`quadIndices`, or 4k..4k+3
// when null); returns the indices written, (n / 4) x 6.
uint32_t WriteQuadTriangleIndices(uint16_t* out, const uint16_t* quadIndices, uint32_t n);

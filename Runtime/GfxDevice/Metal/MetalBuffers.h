// CPU-written GPU memory of the Metal backend. `MetalScratchBuffer` is a pool of buffer pages that
// ranges are bumped from; a page serves one frame and is reused once the GPU completed that frame.
// On it sit `BufferMetal` (vertex, index, compute and argument buffers; dynamic ones move to a
// fresh range when written while the GPU may still read them), `MetalDynamicVBO` (per-frame
// geometry chunks from the device-wide scratch) and the vertex declarations. A scratch buffer
// serialises its own allocation; the rest runs on the thread that drives the device.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Metal/MTLCommands.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

class GfxDeviceMetal;
class MTLDevice;

/// One sub-allocated range.
struct ScratchAllocation
{
    NSRef<MTLBuffer> buffer;
    uint8_t* contents = nullptr; // the buffer's contents; the range starts at contents + offset
    uint32_t offset = 0;
    uint32_t size = 0;
    int32_t frame = 0;           // frame index at allocation or last use
};

/// One pooled buffer.
struct ScratchPage
{
    int32_t kind = 0;
    NSRef<MTLBuffer> buffer;
    int32_t frame = 0;
    uint32_t committedOffset = 0;
    uint32_t usedOffset = 0;
    uint32_t length = 0;
    uint8_t* contents = nullptr;
};

class MetalScratchBuffer
{
public:
    /// The largest request a page can be made for (a power of two that fits 32 bits).
    static constexpr uint64_t kMaxPageBytes = 1ull << 31;

    MetalScratchBuffer(GfxDeviceMetal& device, int32_t kind, uint32_t pageSize, int32_t maxFreePages, int32_t minFreePages);
    virtual ~MetalScratchBuffer();
    MetalScratchBuffer(const MetalScratchBuffer&) = delete;
    MetalScratchBuffer& operator=(const MetalScratchBuffer&) = delete;

    /// The CPU address of a new range (filling `allocation` when given), or null (reported when
    /// the request is too large for any page).
    void* Allocate(uint64_t size, ScratchAllocation* allocation, uint32_t alignment);
    /// Once per frame index: statistics and trimming.
    void FrameUpdate();
    /// Before a command buffer is committed.
    void CommitWrites();
    /// Drops every page (pages the GPU may still use go to the device's retired list).
    void Reset();

    // ---- for tests and statistics ----
    int32_t GetKind() const { return m_Kind; }
    size_t GetFreePageCount();
    const ScratchPage* GetCurrentPage() const { return m_Current; }
    int32_t GetTargetFreePages() const { return m_TargetFreePages; }
    int32_t GetTrimCounter() const { return m_TrimCounter; }
    /// Pages created over the buffer's life.
    int32_t GetPagesCreated() const { return m_LabelCounter + 1; }

private:
    void NewPage(uint64_t minimumSize);
    NSRef<MTLBuffer> NewPageBuffer(uint64_t minimumSize);
    void Trim();
    void FreePage(ScratchPage* page);

    GfxDeviceMetal& m_Device;
    int32_t m_Kind;
    int32_t m_LabelCounter = -1;
    int32_t m_LastFrame = -1;
    uint32_t m_PageSize;
    int32_t m_MaxFreePages;
    int32_t m_MinFreePages;
    int32_t m_TargetFreePages = 0;
    int32_t m_WindowFrames = 0;
    int32_t m_WindowPages = 0;
    int32_t m_PagesTaken = 0;
    int32_t m_AveragePages = 0;
    double m_WindowStart = 0.0;
    int32_t m_TrimLimit;
    int32_t m_TrimCounter = 0;
    ScratchPage* m_Current = nullptr;
    std::deque<ScratchPage*> m_FreePages;
    std::recursive_mutex m_Mutex;
};

class BufferMetal : public GfxBuffer
{
public:
    static constexpr uint32_t kComputeTargets = 0x7Cu; // target bits 2..6
    static constexpr uint32_t kCounterTargets = 0x30u; // target bits 4..5

    /// `borrow`: a wrapper over a range owned elsewhere (no private scratch).
    BufferMetal(GfxDeviceMetal& device, const GfxBufferDesc& desc, const void* initialData, bool borrow);
    ~BufferMetal() override;

    /// The CPU address to write `length` bytes at `offset` (0: to the end), renaming a dynamic
    /// buffer the GPU may still read; null (reported) when the range passes the buffer.
    void* BeginWrite(uint64_t offset, uint64_t length);
    void EndWrite();
    void Update(const void* data, uint64_t length);
    void SetLabel(const char* label);
    void WaitForGpuWrites();
    void WaitForCounterWrites();
    /// Compute data: set at the data start + offset, get (clamped to the data), set the counter.
    void SetComputeData(const void* data, uint64_t length, uint64_t offset);
    void GetComputeData(void* destination, uint64_t length, uint64_t offset);
    void SetCounter(uint32_t value);
    /// The bindings a command buffer makes: stamps the frame, and for writes records the writer.
    void MarkBound(MTLCommandBuffer* commandBuffer, bool forWriting);

    ScratchAllocation& GetRange() { return m_Range; }
    void SetRange(const ScratchAllocation& range) { m_Range = range; }
    MTLBuffer* GetMTLBuffer() const { return m_Range.buffer.Get(); }
    bool IsDynamic() const { return m_Dynamic; }
    bool IsGpuWritten() const { return m_GpuWritten; }
    void SetGpuWritten(bool written) { m_GpuWritten = written; }
    uint64_t GetCounterSize() const { return m_CounterSize; }
    uint64_t GetSize() const { return m_Size; }
    const std::string& GetLabel() const { return m_Label; }
    MetalScratchBuffer* GetPrivateScratch() const { return m_Scratch; }
    /// False when the buffer could not get its memory (the device then deletes it).
    bool IsValid() const { return m_Valid; }

private:
    void Rename();

    GfxDeviceMetal& m_Device;
    ScratchAllocation m_Range;
    MetalScratchBuffer* m_Scratch = nullptr;
    std::string m_Label;
    bool m_Dynamic = false;
    bool m_GpuWritten = false;
    bool m_Valid = true;
    uint64_t m_Size = 0;        // bytes of the range: the data and the counter
    uint64_t m_CounterSize = 0;
    NSRef<MTLCommandBuffer> m_LastWriter;
    NSRef<MTLCommandBuffer> m_LastCounterWriter;
};

/// The per-chunk record of the dynamic VBO: the base record and the chunk's two scratch ranges.
struct DynamicChunkRecord : DynamicVBOChunkRecord
{
    ScratchAllocation vertices;
    ScratchAllocation indices;
};

// The chunk protocol is the base's; chunks live in the device-wide scratch buffer. Always of
// the render-thread handle domain (bit 31 of every frame word).
class MetalDynamicVBO : public DynamicVBO
{
public:
    static constexpr uint32_t kRenderThreadFrameTag = kRenderThreadFrameBit;

    explicit MetalDynamicVBO(GfxDeviceMetal& device);
    ~MetalDynamicVBO() override;

    /// Starts the frame after `frame`: every chunk record is released and the array emptied.
    void NewFrame(uint32_t frame) override;
    /// The handle's record (grown into existence with `create`); null for another frame's handle
    /// or an index the array does not reach.
    DynamicChunkRecord* GetChunkRecord(const DynamicVBOChunkHandle& chunk, bool create) override;
    size_t GetRecordCount() const { return m_Records.size(); }

protected:
    /// Scratch memory for the chunk's vertices or indices, aligned to their stride (counted as an upload).
    void* AllocateVertexMemory(uint32_t bytes, DynamicVBOChunkHandle& chunk) override { return AllocateRange(bytes, chunk, false); }
    void* AllocateIndexMemory(uint32_t bytes, DynamicVBOChunkHandle& chunk) override { return AllocateRange(bytes, chunk, true); }
    /// Draws the record's ranges through the device, with each range's vertices made relative
    /// to the range's buffer offset.
    void DrawChunkRanges(const DynamicVBOChunkHandle& chunk, uint32_t requestedChannels, uint32_t availableChannels, void* vertexDeclaration,
        DrawBuffersRange* drawRecords, int count, uint32_t stride, uint32_t indexSize) override;
    void CommitChunk(DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}

private:
    void* AllocateRange(uint32_t bytes, const DynamicVBOChunkHandle& chunk, bool indices);

    GfxDeviceMetal& m_Device;
    std::vector<DynamicChunkRecord> m_Records;
};

class VertexDeclarationMetal
{
public:
    explicit VertexDeclarationMetal(const VertexChannelsLayout& layout) : m_Layout(layout) {}
    virtual ~VertexDeclarationMetal() {}
    const VertexChannelsLayout& GetLayout() const { return m_Layout; }

private:
    VertexChannelsLayout m_Layout;
};

class VertexDeclarationCacheMetal : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheMetal() override { DestroyAllDeclarations(); }

protected:
    void* CreateVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyVertexDeclaration(void* declaration) override;
};

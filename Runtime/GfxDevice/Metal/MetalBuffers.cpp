/*
 * Hands out CPU-visible GPU memory from pooled pages and lets buffers change while the GPU still
 * reads older contents. Allocate bumps a range from the current page and calls NewPage when the
 * frame index has moved or the page is full; FrameUpdate turns page use into a pool target and
 * lets Trim shrink the pool. A write to a BufferMetal goes BeginWrite, copy, EndWrite, and
 * BeginWrite renames a dynamic buffer whose last frame is not yet behind the completed one. The
 * dynamic VBO takes chunk ranges from the device's shared scratch and draws them through borrowed
 * BufferMetal wrappers.
 */
#include "Runtime/GfxDevice/Metal/MetalBuffers.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include "Platform/Console/Console.h"
#include "Platform/Metal/MTLDevice.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

namespace MetalBuffersDetail
{
// Steady clock, so that a change of the system time cannot stretch or cut the ten-second window in
// FrameUpdate.
double NowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The acquire load pairs with the release store in SubmitFrame's completion handler. Pages and
// ranges count as finished when their frame is strictly below this value.
int32_t CompletedFrame()
{
    return gMetalCompletedFrameIndex.load(std::memory_order_acquire);
}

int32_t CurrentFrame()
{
    return gMetalFrameIndex.load(std::memory_order_acquire);
}

// Smallest power of two not below v: 1500 gives 2048, and 0 or 1 gives 1. v must not exceed 2^63,
// or p would shift out to 0 and the loop would not end; Allocate's limit of 2^31 keeps requests
// far below that.
uint64_t NextPowerOfTwo(uint64_t v)
{
    uint64_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}
} // namespace MetalBuffersDetail

// ---- MetalScratchBuffer --------------------------------------------------------------------------
MetalScratchBuffer::MetalScratchBuffer(GfxDeviceMetal& device, int32_t kind, uint32_t pageSize, int32_t maxFreePages, int32_t minFreePages)
    : m_Device(device), m_Kind(kind), m_PageSize(pageSize), m_MaxFreePages(maxFreePages), m_MinFreePages(minFreePages),
      m_WindowStart(MetalBuffersDetail::NowSeconds()), m_TrimLimit(maxFreePages)
{
    Reset();
}

MetalScratchBuffer::~MetalScratchBuffer()
{
    Reset();
}

void* MetalScratchBuffer::Allocate(uint64_t size, ScratchAllocation* allocation, uint32_t alignment)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (size > kMaxPageBytes)
    {
        ErrorString(Format("Metal: a scratch allocation of %llu bytes is larger than the largest page (%llu bytes)",
            (unsigned long long)size, (unsigned long long)kMaxPageBytes));
        return nullptr;
    }
    // Divides rather than masks, because the alignment may be a vertex stride that is no power of
    // two: offset 100 with alignment 12 gives 108. An alignment of 0 leaves the offset alone.
    auto aligned = [alignment](uint64_t offset) { return alignment != 0 ? (offset + alignment - 1) / alignment * alignment : offset; };
    uint64_t start = aligned(m_Current != nullptr ? m_Current->usedOffset : 0);
    // A page is filled during one frame index, so its single frame stamp covers the ranges
    // allocated from it.
    if (m_Current == nullptr || m_Current->frame != MetalBuffersDetail::CurrentFrame() || m_Current->length < start + size)
    {
        NewPage(size);
        start = 0;
    }
    // NewPage leaves a page of length 0 when Metal gives no buffer, so the size is checked again.
    if (m_Current == nullptr || m_Current->length < start + size)
        return nullptr;
    if (allocation != nullptr)
    {
        allocation->buffer = m_Current->buffer;
        allocation->contents = m_Current->contents;
        allocation->offset = uint32_t(start);
        allocation->size = uint32_t(size);
        allocation->frame = MetalBuffersDetail::CurrentFrame();
    }
    m_Current->usedOffset = uint32_t(start + size);
    return m_Current->contents + start;
}

// Requests up to the page size get a standard page and larger ones are rounded up: with 1024-byte
// pages, 600 gives 1024 and 1500 gives 2048.
NSRef<MTLBuffer> MetalScratchBuffer::NewPageBuffer(uint64_t minimumSize)
{
    const uint64_t length = minimumSize > m_PageSize ? MetalBuffersDetail::NextPowerOfTwo(minimumSize) : m_PageSize;
    NSRef<MTLBuffer> buffer = m_Device.GetMTLDevice()->NewBufferWithLength(size_t(length), 0);
    ++m_LabelCounter;
    if (buffer)
        buffer->SetLabel(Format("ScratchBuffer%d_%i", m_Kind, m_LabelCounter).c_str());
    return buffer;
}

// Moves the current page to the back of the pool and picks its successor: a finished page from the
// front, a new one while the pool is below its maximum, or an old page given a new buffer. The
// caller holds m_Mutex.
void MetalScratchBuffer::NewPage(uint64_t minimumSize)
{
    const int32_t completed = MetalBuffersDetail::CompletedFrame();
    if (m_Current != nullptr)
    {
        m_Current->committedOffset = m_Current->usedOffset;
        m_FreePages.push_back(m_Current);
        m_Current = nullptr;
    }
    // Counted after the current page joined the pool and before one is popped, so both limits
    // below compare the same number.
    const int32_t n = int32_t(m_FreePages.size());
    ScratchPage* popped = nullptr;
    ScratchPage* page = nullptr;
    // Below its target the pool grows instead of reusing: with a target of 6 and 4 free pages
    // nothing is popped here. Otherwise the front page alone is tried, and it must be finished.
    if (!(m_TargetFreePages != 0 && n < m_TargetFreePages) && !m_FreePages.empty() && m_FreePages.front()->frame < completed)
    {
        popped = m_FreePages.front();
        m_FreePages.pop_front();
        popped->usedOffset = popped->committedOffset = 0;
        if (popped->length >= minimumSize)
            page = popped;
    }
    if (page == nullptr)
    {
        if (n < m_MaxFreePages)
        {
            // A completed page too small for this request stays in the pool.
            if (popped != nullptr)
                m_FreePages.push_back(popped);
            page = ONDREL_NEW(ScratchPage, kMemGfxDevice)();
            page->kind = m_Kind;
        }
        else
        {
            // The pool is at its maximum. Without a popped page the front one is taken even if its
            // frame is still running, which works because its buffer is replaced before anything
            // new is written.
            page = popped;
            if (page == nullptr)
            {
                page = m_FreePages.front();
                m_FreePages.pop_front();
            }
        }
        // Command buffers that still use a recycled page's old buffer hold their own references.
        page->buffer = NewPageBuffer(minimumSize);
        page->length = page->buffer ? uint32_t(page->buffer->Length()) : 0;
        page->contents = page->buffer ? static_cast<uint8_t*>(page->buffer->Contents()) : nullptr;
    }
    m_Current = page;
    page->usedOffset = page->committedOffset = 0;
    page->frame = MetalBuffersDetail::CurrentFrame();
    ++m_PagesTaken;
}

void MetalScratchBuffer::FrameUpdate()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    const int32_t frame = MetalBuffersDetail::CurrentFrame();
    if (m_LastFrame == frame)
        return;
    m_LastFrame = frame;
    const double now = MetalBuffersDetail::NowSeconds();
    // The averages start again after ten seconds, so the target follows recent load. The old
    // target stays in use until a frame that took pages replaces it.
    if (now - m_WindowStart >= 10.0)
    {
        m_WindowStart = now;
        m_WindowFrames = 0;
        m_WindowPages = 0;
    }
    // Frames that took no page are left out, which keeps the average at 1 or more. 10 pages over 4
    // frames average 2 in whole numbers and give a target of 6 free pages.
    if (m_PagesTaken != 0)
    {
        m_WindowFrames += 1;
        m_WindowPages += m_PagesTaken;
        m_PagesTaken = 0;
        m_AveragePages = m_WindowPages / m_WindowFrames;
        m_TargetFreePages = 3 * m_AveragePages;
    }
    Trim();
}

void MetalScratchBuffer::Trim()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Does its work on one call in 60. FrameUpdate already holds the lock when it calls this, so
    // the mutex has to be recursive.
    if (++m_TrimCounter < 60)
        return;
    const int32_t completed = MetalBuffersDetail::CompletedFrame();
    const int32_t done = int32_t(std::count_if(m_FreePages.begin(), m_FreePages.end(), [&](const ScratchPage* p) { return p->frame < completed; }));
    m_TrimLimit = std::min(done, m_TrimLimit);
    if (m_TrimLimit >= 2)
    {
        // Frees about a third of the finished pages at a time: a limit of 16 gives 5, and 2 gives
        // 1.
        const int32_t toFree = std::max(1, (m_TrimLimit - 1) / 3);
        int32_t freed = 0;
        for (auto it = m_FreePages.begin(); it != m_FreePages.end() && freed < toFree;)
        {
            const int32_t size = int32_t(m_FreePages.size());
            if (size <= m_MinFreePages || (m_TargetFreePages != 0 && size <= m_TargetFreePages))
                break;
            // Unfinished pages are stepped over rather than ending the loop, as a page put back by
            // NewPage can leave the queue out of frame order.
            if ((*it)->frame >= completed)
            {
                ++it;
                continue;
            }
            FreePage(*it);
            it = m_FreePages.erase(it);
            ++freed;
        }
    }
    m_TrimLimit = m_MaxFreePages;
    m_TrimCounter = 0;
}

void MetalScratchBuffer::CommitWrites()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // NewPage sets the committed offset of a page that stops being current, so just the current
    // one is left to bring up to date.
    if (m_Current != nullptr)
        m_Current->committedOffset = m_Current->usedOffset;
}

void MetalScratchBuffer::FreePage(ScratchPage* page)
{
    ONDREL_DELETE(page, kMemGfxDevice);
}

void MetalScratchBuffer::Reset()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    for (ScratchPage* page : m_FreePages)
        FreePage(page);
    m_FreePages.clear();
    if (m_Current != nullptr)
    {
        // The current page may hold ranges of a running frame. Unless that frame is below the
        // completed index, the device's list takes over the pointer, and with it the page.
        if (m_Current->frame < MetalBuffersDetail::CompletedFrame())
            FreePage(m_Current);
        else
            m_Device.GetRetiredPages().push_back(m_Current);
        m_Current = nullptr;
    }
    m_TrimLimit = m_MaxFreePages;
    m_TrimCounter = 0;
}

size_t MetalScratchBuffer::GetFreePageCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_FreePages.size();
}

// ---- BufferMetal ---------------------------------------------------------------------------------
BufferMetal::BufferMetal(GfxDeviceMetal& device, const GfxBufferDesc& desc, const void* initialData, bool borrow)
    : GfxBuffer(desc), m_Device(device)
{
    uint64_t size = desc.size;
    if (size == 0)
    {
        ConsoleWrite(0, "Metal: buffer with 0 size was requested\n");
        size = 1;
    }
    const bool compute = (desc.target & kComputeTargets) != 0;
    // Compute buffers carry a 4-byte counter in front of their data, so 256 bytes of data make a
    // range of 260.
    m_CounterSize = compute ? 4 : 0;
    // The counter is taken off the limit instead of added to the size, which could wrap for a huge
    // request.
    if (size > MetalScratchBuffer::kMaxPageBytes - m_CounterSize)
    {
        ErrorString(Format("Metal: a buffer of %llu bytes was requested; the largest is %llu bytes", (unsigned long long)size,
            (unsigned long long)(MetalScratchBuffer::kMaxPageBytes - m_CounterSize)));
        m_Valid = false;
        return;
    }
    m_Size = size + m_CounterSize;
    // Compute buffers are dynamic whatever usage was asked for. Borrowed ones are not, because
    // Rename needs the private scratch.
    m_Dynamic = !borrow && (desc.usage != kGfxBufferUsageStatic || compute);
    if (!borrow)
    {
        // The page size equals the range size, so a rename takes a whole page of this private
        // pool.
        m_Scratch = ONDREL_NEW(MetalScratchBuffer, kMemGfxDevice)(device, compute ? 4 : 1, uint32_t(m_Size), m_Dynamic ? 16 : 1,
            m_Dynamic ? 4 : 1);
        // A dynamic buffer with initial data gets no range here: BeginWrite finds none and has
        // Rename allocate the first.
        if ((!m_Dynamic || initialData == nullptr) && m_Scratch->Allocate(m_Size, &m_Range, 1) == nullptr)
        {
            m_Valid = false;
            return;
        }
    }
    if (compute)
    {
        m_Label = Format("Compute_%d", int(desc.computeBufferID)).c_str();
        if (m_Range.buffer)
        {
            m_Range.buffer->SetLabel(m_Label);
            std::memset(m_Range.contents + m_Range.offset, 0, m_Range.size);
        }
        if (!borrow)
            device.GetComputeBufferMap()[desc.computeBufferID] = this;
    }
    if (initialData != nullptr && !borrow)
    {
        void* target = BeginWrite(0, desc.size);
        if (target == nullptr)
        {
            m_Valid = false;
            return;
        }
        std::memcpy(target, initialData, size_t(desc.size));
        EndWrite();
    }
}

BufferMetal::~BufferMetal()
{
    m_Range = ScratchAllocation();
    m_LastWriter.Reset();
    m_LastCounterWriter.Reset();
    if (m_Scratch != nullptr)
        ONDREL_DELETE(m_Scratch, kMemGfxDevice);
    if ((m_Desc.target & kComputeTargets) != 0 && m_Scratch != nullptr)
    {
        auto& map = m_Device.GetComputeBufferMap();
        auto it = map.find(m_Desc.computeBufferID);
        // The entry is erased only if it still names this buffer; another one registered under the
        // same ID stays.
        if (it != map.end() && it->second == this)
            map.erase(it);
        m_Device.FreeComputeBufferID(m_Desc.computeBufferID);
    }
}

void BufferMetal::Rename()
{
    // Drives the private pool's statistics and trimming. Repeated calls within one frame index
    // return early.
    m_Scratch->FrameUpdate();
    ScratchAllocation old = m_Range;
    ScratchAllocation fresh;
    if (m_Scratch->Allocate(m_Size, &fresh, 1) == nullptr)
        return;
    // The old bytes come along because the write that follows may cover just part of the buffer.
    if (old.buffer)
        std::memcpy(fresh.contents + fresh.offset, old.contents + old.offset, std::min(fresh.size, old.size));
    // A scratch page arrives with the pool's own label, so the buffer's name is put back.
    if (!m_Label.empty() && fresh.buffer)
        fresh.buffer->SetLabel(m_Label);
    m_Range = fresh;
}

void* BufferMetal::BeginWrite(uint64_t offset, uint64_t length)
{
    const uint64_t dataSize = m_Size - m_CounterSize;
    if (length == 0)
        length = offset <= m_Size ? m_Size - offset : 0;
    // The offset is tested first, so the subtraction cannot wrap. In a range of 260 bytes, offset
    // 200 with length 100 fails because 60 remain.
    if (offset > m_Size || length > m_Size - offset)
    {
        ErrorString(Format("Metal: a buffer write of %llu bytes at offset %llu passes the buffer's %llu bytes", (unsigned long long)length,
            (unsigned long long)offset, (unsigned long long)dataSize));
        return nullptr;
    }
    // With completed frame 4, a range last used in frame 5 is renamed and one from frame 3 is
    // written in place. Static and borrowed buffers skip this step.
    if (m_Dynamic && (!m_Range.buffer || m_Range.frame >= MetalBuffersDetail::CompletedFrame()))
        Rename();
    if (!m_Range.buffer)
        return nullptr;
    return m_Range.contents + m_Range.offset + offset;
}

void BufferMetal::EndWrite()
{
    // The stamp makes a later write in this frame rename again, since draws recorded in between
    // may use these bytes.
    m_Range.frame = MetalBuffersDetail::CurrentFrame();
}

void BufferMetal::Update(const void* data, uint64_t length)
{
    // A length of 0 means "to the end" to BeginWrite, yet the copy below then moves no bytes.
    void* target = BeginWrite(0, length);
    if (target == nullptr || data == nullptr)
        return;
    std::memcpy(target, data, size_t(length));
    EndWrite();
}

void BufferMetal::SetLabel(const char* label)
{
    m_Label = label != nullptr ? label : "";
    if (m_Range.buffer)
        m_Range.buffer->SetLabel(m_Label);
}

// Waits for the command buffer that MarkBound last recorded as writer, then forgets it, so a
// second call returns at once.
void BufferMetal::WaitForGpuWrites()
{
    if (m_LastWriter)
        m_Device.WaitForCommandBuffer(*this, m_LastWriter.Get());
    m_LastWriter.Reset();
}

void BufferMetal::WaitForCounterWrites()
{
    if (m_LastCounterWriter)
        m_Device.WaitForCommandBuffer(*this, m_LastCounterWriter.Get());
    m_LastCounterWriter.Reset();
}

void BufferMetal::SetComputeData(const void* data, uint64_t length, uint64_t offset)
{
    // Both waits come before BeginWrite: a rename copies the whole range and must find the GPU's
    // data and counter finished.
    WaitForGpuWrites();
    WaitForCounterWrites();
    // Checked before the counter size is added, so a huge offset cannot wrap. With a counter, data
    // offset 8 lands at range offset 12.
    if (offset > m_Size - m_CounterSize)
    {
        ErrorString(Format("Metal: compute buffer data at offset %llu passes the buffer", (unsigned long long)offset));
        return;
    }
    void* target = BeginWrite(m_CounterSize + offset, length);
    if (target == nullptr || data == nullptr)
        return;
    std::memcpy(target, data, size_t(length));
    EndWrite();
}

void BufferMetal::GetComputeData(void* destination, uint64_t length, uint64_t offset)
{
    WaitForGpuWrites();
    if (!m_Range.buffer || destination == nullptr)
        return;
    // The bytes behind the counter from the offset on; none once the offset passes the data.
    const uint64_t data = m_Range.size > m_CounterSize ? m_Range.size - m_CounterSize : 0;
    const uint64_t available = offset < data ? data - offset : 0;
    // With 256 data bytes, offset 240 and length 64 copy 16 bytes.
    const uint64_t bytes = std::min(length, available);
    if (bytes != 0)
        std::memcpy(destination, m_Range.contents + m_Range.offset + m_CounterSize + offset, size_t(bytes));
}

void BufferMetal::SetCounter(uint32_t value)
{
    if ((m_Desc.target & kCounterTargets) == 0)
        return;
    WaitForCounterWrites();
    // The counter is the first 4 bytes of the range. The counter targets are a subset of
    // kComputeTargets, so the space exists.
    void* target = BeginWrite(0, 4);
    if (target == nullptr)
        return;
    std::memcpy(target, &value, 4);
    EndWrite();
}

void BufferMetal::MarkBound(MTLCommandBuffer* commandBuffer, bool forWriting)
{
    m_Range.frame = MetalBuffersDetail::CurrentFrame();
    if (forWriting)
    {
        m_GpuWritten = true;
        m_LastWriter = NSRef<MTLCommandBuffer>(commandBuffer);
    }
    // Such a buffer counts as written under any binding, even one not for writing, so SetCounter
    // waits for this command buffer.
    if ((m_Desc.target & kCounterTargets) != 0)
    {
        m_GpuWritten = true;
        m_LastCounterWriter = NSRef<MTLCommandBuffer>(commandBuffer);
    }
}

// ---- MetalDynamicVBO -----------------------------------------------------------------------------
MetalDynamicVBO::MetalDynamicVBO(GfxDeviceMetal& device) : m_Device(device)
{
    m_Records.reserve(64);
    SetRenderThreadDomain(true);
}

MetalDynamicVBO::~MetalDynamicVBO()
{
    SyncAllChunkFences();
}

void MetalDynamicVBO::NewFrame(uint32_t frame)
{
    // Fences are synced while the records still hold their ranges.
    SyncAllChunkFences();
    DynamicVBO::NewFrame(frame);
    m_Records.clear(); // each record releases its vertex and index buffers
}

DynamicChunkRecord* MetalDynamicVBO::GetChunkRecord(const DynamicVBOChunkHandle& chunk, bool create)
{
    if (!IsHandleValid(chunk) || chunk.chunkId < 0)
        return nullptr;
    const size_t index = size_t(chunk.chunkId);
    if (index >= m_Records.size())
    {
        if (!create)
            return nullptr;
        // Growing past the 64 reserved records can move them, so a record pointer must not be kept
        // across a creating call.
        m_Records.resize(index + 1);
    }
    return &m_Records[index];
}

void* MetalDynamicVBO::AllocateRange(uint32_t bytes, const DynamicVBOChunkHandle& chunk, bool indices)
{
    // The record must exist already, with its stride or index size set. Aligning to the stride
    // puts the range a whole number of vertices from the page start, which DrawChunkRanges relies
    // on.
    DynamicChunkRecord* record = GetChunkRecord(chunk, false);
    if (record == nullptr)
        return nullptr;
    void* memory = m_Device.GetScratchBuffer().Allocate(bytes, indices ? &record->indices : &record->vertices,
        indices ? record->indexSize : record->vertexStride);
    if (memory != nullptr)
        m_Device.AddDynamicGeometryUpload(bytes);
    return memory;
}

void MetalDynamicVBO::DrawChunkRanges(const DynamicVBOChunkHandle& chunk, uint32_t requestedChannels, uint32_t availableChannels,
    void* vertexDeclaration, DrawBuffersRange* drawRecords, int count, uint32_t stride, uint32_t indexSize)
{
    DynamicChunkRecord* record = GetChunkRecord(chunk, false);
    if (record == nullptr || drawRecords == nullptr || count <= 0 || stride == 0)
        return;
    // The wrappers start at the start of the page buffers (the draw records carry the chunk's
    // offsets): wrappers starting at the ranges would count each offset twice.
    auto fromPageStart = [](ScratchAllocation range) {
        range.size += range.offset;
        range.offset = 0;
        return range;
    };
    GfxBufferDesc vertexDesc;
    vertexDesc.size = uint64_t(record->vertices.offset) + record->vertices.size;
    vertexDesc.target = kGfxBufferTargetVertex;
    vertexDesc.usage = kGfxBufferUsageDynamic;
    vertexDesc.stride = 1;
    // Borrowed, so it allocates nothing and frees no page. DrawBuffers gets its address, so it has
    // to live until that call returns.
    BufferMetal vertexWrapper(m_Device, vertexDesc, nullptr, true);
    vertexWrapper.SetRange(fromPageStart(record->vertices));
    std::optional<BufferMetal> indexWrapper;
    if (record->hasIndices)
    {
        GfxBufferDesc indexDesc = vertexDesc;
        indexDesc.size = uint64_t(record->indices.offset) + record->indices.size;
        indexDesc.target = kGfxBufferTargetIndex;
        indexDesc.stride = indexSize;
        indexWrapper.emplace(m_Device, indexDesc, nullptr, true);
        indexWrapper->SetRange(fromPageStart(record->indices));
    }

    // Vertex numbers move by the whole vertices the range's byte offset spans.
    const uint32_t vertexShift = (record->vertices.offset + stride - 1) / stride;
    uint32_t vertexCount = 0;
    // Offset 240 with stride 24 shifts by 10 vertices. The draw records are changed in place, so
    // passing the same ones again would shift them twice.
    for (int i = 0; i < count; ++i)
    {
        DrawBuffersRange& range = drawRecords[i];
        if (record->hasIndices)
        {
            range.firstIndexByte += record->indices.offset;
            range.baseVertex += vertexShift;
        }
        else
            range.firstVertex += vertexShift;
        vertexCount = std::max(vertexCount, range.baseVertex + range.firstVertex + range.vertexCount);
    }
    MeshDrawBuffers buffers;
    buffers.AppendStream(&vertexWrapper, stride);
    // vertexCount is counted from the page start, shift included, because the default stream has
    // to reach the highest vertex number drawn.
    AddDefaultVertexStream(m_Device, buffers, vertexCount, requestedChannels, availableChannels);
    m_Device.DrawBuffers(indexWrapper ? &*indexWrapper : nullptr, int(indexSize), buffers.vertexStreams, int(buffers.vertexStreamCount), drawRecords,
        count, vertexDeclaration, requestedChannels);
}

// ---- vertex declarations -------------------------------------------------------------------------
void* VertexDeclarationCacheMetal::CreateVertexDeclaration(const VertexChannelsLayout& layout)
{
    return ONDREL_NEW(VertexDeclarationMetal, kMemGfxDevice)(layout);
}

void VertexDeclarationCacheMetal::DestroyVertexDeclaration(void* declaration)
{
    // The cache passes a bare void*, so the cast must name the type that CreateVertexDeclaration
    // made, and the memory label must match too.
    ONDREL_DELETE(static_cast<VertexDeclarationMetal*>(declaration), kMemGfxDevice);
}

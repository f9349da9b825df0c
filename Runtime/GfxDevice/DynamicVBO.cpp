/*
 * Runs the life of a streaming chunk: GetChunk validates or replaces the handle and obtains
 * memory, ReleaseChunk fixes the final counts, and DrawChunk turns ranges into device draw
 * records. The chunk's record carries stride, counts and topology between these steps, while
 * virtual hooks do the actual memory and draw work. Handles are checked against a frame counter
 * shared by all VBOs of the same domain. Each VBO has a single quad scratch and a single job
 * fence, so only one emulated quad chunk can be open at a time.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"

#include <algorithm>
#include <atomic>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Threads/Thread.h"

namespace DynamicVBODetail
{
// One pair of counters per handle domain: the next chunk id and the current frame number.
struct HandleDomain
{
    // Starts again at 0 every frame, so an id identifies a chunk only together with its frame
    // number.
    std::atomic<int32_t> nextId{0};
    std::atomic<uint32_t> frame{0};
};

HandleDomain g_MainThreadDomain;
HandleDomain g_RenderThreadDomain;

HandleDomain& DomainOf(bool renderThread)
{
    return renderThread ? g_RenderThreadDomain : g_MainThreadDomain;
}
} // namespace DynamicVBODetail

uint32_t WriteQuadTriangleIndices(uint16_t* out, const uint16_t* quadIndices, uint32_t n)
{
    const uint32_t quads = n / 4;
    for (uint32_t k = 0; k < quads; ++k)
    {
        // Ten indices give 2 quads and 12 output indices; the last two are ignored. Generated
        // indices fit 16 bits only up to n = 65536.
        uint16_t i[4];
        for (uint32_t j = 0; j < 4; ++j)
            i[j] = quadIndices != nullptr ? quadIndices[k * 4 + j] : static_cast<uint16_t>(k * 4 + j);
        uint16_t* triangles = out + k * 6;
        triangles[0] = i[0];
        triangles[1] = i[1];
        triangles[2] = i[2];
        triangles[3] = i[0];
        triangles[4] = i[2];
        triangles[5] = i[3];
    }
    return quads * 6;
}

DynamicVBO::DynamicVBO()
    : m_QuadScratch(kMemTempAlloc)
    , m_RenderThreadDomain(!CurrentThreadIsMainThread())
{
}

DynamicVBO::~DynamicVBO()
{
    // A variant's own destructor has already finished when this runs, so a variant that frees
    // chunk memory there must wait for the jobs itself first.
    SyncFence(m_ChunkFence);
}

uint32_t DynamicVBO::AdvanceMainThreadFrame()
{
    DynamicVBODetail::g_MainThreadDomain.nextId.store(0, std::memory_order_relaxed);
    // fetch_add returns the value before the increment: with the counter at 7 it becomes 8 and 7
    // is returned, from which NewFrame(7) also arrives at 8.
    return DynamicVBODetail::g_MainThreadDomain.frame.fetch_add(1, std::memory_order_acq_rel);
}

uint32_t DynamicVBO::GetMainThreadFrame()
{
    return DynamicVBODetail::g_MainThreadDomain.frame.load(std::memory_order_acquire) & kFrameMask;
}

uint32_t DynamicVBO::GetRenderThreadFrame()
{
    return DynamicVBODetail::g_RenderThreadDomain.frame.load(std::memory_order_acquire) & kFrameMask;
}

uint32_t DynamicVBO::GetFrame() const
{
    return m_RenderThreadDomain ? GetRenderThreadFrame() : GetMainThreadFrame();
}

bool DynamicVBO::IsHandleValid(const DynamicVBOChunkHandle& handle) const
{
    // GetFrame returns only the 31 frame bits, so bit 31 must be masked off or no render-thread
    // handle would ever match.
    return handle.chunkId != -1 && (handle.frame & kFrameMask) == GetFrame();
}

DynamicVBOChunkHandle DynamicVBO::AllocateChunkHandle() const
{
    DynamicVBODetail::HandleDomain& domain = DynamicVBODetail::DomainOf(m_RenderThreadDomain);
    DynamicVBOChunkHandle handle;
    handle.chunkId = domain.nextId.fetch_add(1, std::memory_order_relaxed);
    // Frame 5 gives the word 0x80000005 in the render-thread domain and 5 in the main-thread one.
    handle.frame = (domain.frame.load(std::memory_order_acquire) & kFrameMask) | (m_RenderThreadDomain ? kRenderThreadFrameBit : 0u);
    return handle;
}

void DynamicVBO::NewFrame(uint32_t frame)
{
    DynamicVBODetail::g_RenderThreadDomain.nextId.store(0, std::memory_order_relaxed);
    // Storing frame + 1 instead of incrementing ties this domain to the main thread's number, and
    // a repeated call with the same frame does not advance it twice.
    DynamicVBODetail::g_RenderThreadDomain.frame.store(frame + 1, std::memory_order_release);
}

void DynamicVBO::CompletePendingChunk()
{
    if (m_Owner != nullptr)
        m_Owner->FinishDynamicVBOJob();
}

bool DynamicVBO::EmulatesQuads(int renderMode) const
{
    return renderMode == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuads;
}

bool DynamicVBO::GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexSize, uint32_t indexCount, int renderMode,
    DynamicVBOChunkHandle& handle)
{
    CompletePendingChunk();
    if (!IsHandleValid(handle))
        handle = AllocateChunkHandle();
    handle.vertexPointer = handle.indexPointer = nullptr;
    // Stands in when the variant returns no record, so the code below can write its fields
    // unconditionally; its contents are lost on return.
    DynamicVBOChunkRecord unrecorded;
    DynamicVBOChunkRecord* found = GetChunkRecord(handle, true);
    DynamicVBOChunkRecord& record = found != nullptr ? *found : unrecorded;
    // A reused handle may find an old record, whose buffers and offsets must not carry over.
    record = DynamicVBOChunkRecord();
    record.hasIndices = indexCount != 0;
    record.vertexStride = vertexStride;
    record.indexSize = indexSize;
    record.vertexCount = vertexCount;
    record.indexCount = indexCount;
    record.renderMode = renderMode;

    // The products are taken in 64 bits, since 65536 x 65536 would wrap to 0 in 32 bits and pass
    // the limit. Sizes within the limit then fit the 32-bit casts below.
    const uint64_t vertexBytes = uint64_t(vertexStride) * vertexCount;
    uint64_t indexBytes = uint64_t(indexSize) * indexCount;
    bool ok = vertexBytes <= kMaxChunkBytes && indexBytes <= kMaxChunkBytes;
    if (ok && EmulatesQuads(renderMode))
    {
        // The caller's 16-bit quad indices go to the scratch; device indices come at release.
        ok = indexCount == 0 || indexSize == 2;
        if (ok)
        {
            m_QuadScratch.resize_uninitialized(indexCount);
            handle.indexPointer = indexCount != 0 ? m_QuadScratch.data() : nullptr;
        }
        // Zero here skips the device index allocation, which would otherwise replace the scratch
        // pointer.
        indexBytes = 0;
    }
    if (ok && vertexBytes != 0)
    {
        handle.vertexPointer = AllocateVertexMemory(static_cast<uint32_t>(vertexBytes), handle);
        ok = handle.vertexPointer != nullptr;
        if (ok && indexBytes != 0)
        {
            handle.indexPointer = AllocateIndexMemory(static_cast<uint32_t>(indexBytes), handle);
            ok = handle.indexPointer != nullptr;
        }
    }
    if (!ok)
    {
        // Closes whatever was allocated before the failure, for example vertex memory when the
        // index allocation failed. It also runs when nothing was allocated, so CommitChunk must
        // accept that. The zeroed counts make a later DrawChunk return early.
        CommitChunk(handle, 0, 0);
        record.vertexCount = record.indexCount = 0;
        handle.vertexPointer = handle.indexPointer = nullptr;
    }
    m_LastResult = ok;
    return ok;
}

void DynamicVBO::TriangulateQuads(DynamicVBOChunkHandle& handle, DynamicVBOChunkRecord& record)
{
    // Without indices, the vertices themselves are taken four at a time: 8 vertices make 12
    // indices, or 24 bytes.
    const uint32_t n = record.hasIndices ? record.indexCount : record.vertexCount;
    if (n == 0)
        return;
    uint32_t written = 0;
    if (n >= 4)
    {
        const uint32_t bytes = (n / 4) * 6 * static_cast<uint32_t>(sizeof(uint16_t));
        record.indexSize = 2; // the allocation aligns to the index size
        uint16_t* indices = static_cast<uint16_t*>(AllocateIndexMemory(bytes, handle));
        handle.indexPointer = indices;
        if (indices != nullptr)
            written = WriteQuadTriangleIndices(indices, record.hasIndices ? m_QuadScratch.data() : nullptr, n);
    }
    record.indexSize = 2;
    record.indexCount = written;
    record.renderMode = kPrimitiveTriangles;
    // Set even when nothing was written, so that fewer than 4 elements or a failed allocation
    // leaves an indexed chunk with 0 indices, which DrawChunk skips.
    record.hasIndices = true;
}

void DynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount)
{
    // Jobs may still be writing to the chunk or the scratch, so they must finish before either is
    // read or committed.
    SyncChunkFence(handle);
    DynamicVBOChunkRecord* record = IsHandleValid(handle) ? GetChunkRecord(handle, false) : nullptr;
    if (record == nullptr)
        return;
    // The counts can only shrink, so a caller's larger number never reaches past the memory
    // requested.
    record->vertexCount = std::min(vertexCount, record->vertexCount);
    record->indexCount = std::min(indexCount, record->indexCount);
    if (EmulatesQuads(record->renderMode))
    {
        // Must come before CommitChunk, because it allocates the device index memory and replaces
        // the index count that is committed. The scratch is cleared only after it has been read.
        TriangulateQuads(handle, *record);
        m_QuadScratch.clear();
    }
    CommitChunk(handle, record->vertexCount, record->indexCount);
    handle.vertexPointer = handle.indexPointer = nullptr;
}

void DynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t requestedChannels, uint32_t availableChannels, void* vertexDeclaration,
    const DynamicVBOChunkRange* ranges, int rangeCount)
{
    CompletePendingChunk();
    SyncChunkFence(handle);
    const DynamicVBOChunkRecord* record = IsHandleValid(handle) ? GetChunkRecord(handle, false) : nullptr;
    if (record == nullptr || record->vertexCount == 0 || (record->hasIndices && record->indexCount == 0))
        return;
    DynamicVBOChunkRange whole;
    // Replacing missing ranges with one that covers the chunk also guarantees that ranges[0]
    // exists for the call at the end.
    if (ranges == nullptr || rangeCount <= 0)
    {
        whole.vertexStride = record->vertexStride;
        whole.vertexCount = record->vertexCount;
        whole.indexSize = record->indexSize;
        whole.indexCount = record->indexCount;
        ranges = &whole;
        rangeCount = 1;
    }
    DrawBuffersRange stackRecords[kMaxStackRanges];
    dynamic_array<DrawBuffersRange> heapRecords(kMemTempAlloc);
    DrawBuffersRange* draws = stackRecords;
    if (rangeCount > kMaxStackRanges)
    {
        // Past kMaxStackRanges the records move to a temporary array, which lives until the draw
        // call below has returned.
        heapRecords.resize_initialized(static_cast<size_t>(rangeCount), DrawBuffersRange());
        draws = heapRecords.data();
    }
    for (int i = 0; i < rangeCount; ++i)
    {
        const DynamicVBOChunkRange& range = ranges[i];
        DrawBuffersRange draw;
        draw.topology = record->renderMode;
        if (record->hasIndices)
        {
            draw.firstIndexByte = range.firstIndexByte;
            draw.indexCount = range.indexCount;
            // In an indexed draw the range's first vertex becomes the base vertex added to each
            // index, so the indices count from the start of the range.
            draw.baseVertex = range.firstVertex;
        }
        else
            draw.firstVertex = range.firstVertex;
        draw.vertexCount = range.vertexCount;
        draws[i] = draw;
    }
    DrawChunkRanges(handle, requestedChannels, availableChannels, vertexDeclaration, draws, rangeCount, ranges[0].vertexStride, ranges[0].indexSize);
}

void DynamicVBO::SetChunkFence(const DynamicVBOChunkHandle& chunk, const JobFence& fence)
{
    // One chunk at a time is filled by jobs; an older one's jobs finish first.
    SyncFence(m_ChunkFence);
    m_ChunkFence = fence;
    m_FencedChunk = chunk.chunkId;
    m_FencedFrame = chunk.frame;
}

void DynamicVBO::SyncChunkFence(const DynamicVBOChunkHandle& chunk)
{
    // Both id and the whole frame word must match, domain bit included, because ids repeat between
    // frames and domains. Another chunk's jobs are not waited for.
    if (m_ChunkFence.IsEmpty() || chunk.chunkId != m_FencedChunk || chunk.frame != m_FencedFrame)
        return;
    SyncFence(m_ChunkFence);
    m_FencedChunk = -1;
}

// Waits without comparing handles, unlike SyncChunkFence, so it serves callers that are about to
// touch memory of any chunk.
void DynamicVBO::SyncAllChunkFences()
{
    SyncFence(m_ChunkFence);
    m_FencedChunk = -1;
}

// Geometry jobs of the device: jobs that write into mapped buffer ranges (one slot per handle)
// and the batch that fills one DynamicVBO chunk; the job fences the device waits for.
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/DeferredReleaseQueue.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"

namespace GfxDeviceGeometryJobsDetail
{
constexpr int kGeometryJobsPerKick = 64;
// The slot array starts at this size, so indices 0 to 127 cause no further growth; a larger index
// grows it one step at a time in BeginGeometryJobs.
constexpr size_t kMinGeometryJobSlots = 128;

// Rounds up by division rather than by masking, so the stride need not be a power of two: 100 with
// stride 12 gives 111 / 12 = 9, times 12 = 108. Strides 0 and 1 return the value unchanged, which
// also avoids dividing by zero.
uint64_t AlignUpToStride(uint64_t value, uint32_t stride)
{
    return stride > 1 ? (value + stride - 1) / stride * stride : value;
}

// Carries one job's arguments to a worker. BeginGeometryJobs allocates it and RunMappedJob frees
// it, but the output still belongs to the caller and must stay alive until the job has run.
struct MappedJob
{
    GeometryJobFunc function;
    GeometryJobOutput* output;
};

void RunMappedJob(void* userData)
{
    MappedJob* job = static_cast<MappedJob*>(userData);
    // Without an output there is nothing to hand over, so the function is skipped, but the job
    // data is still freed below.
    if (job->output != nullptr)
        job->function(job->output);
    ONDREL_FREE(kMemTempJobAlloc, job);
}
} // namespace GfxDeviceGeometryJobsDetail

void GfxDevice::ScheduleGeometryJobs(GeometryJobFunc job, const GeometryJobRecord* records, int count)
{
    BeginGeometryJobs(job, records, count, true);
}

void GfxDevice::BeginBufferWriteBatches(GeometryJobFunc job, const GeometryJobRecord* records, int count)
{
    BeginGeometryJobs(job, records, count, false);
}

// Maps each record's ranges on the calling thread, stores the results in the caller's output and
// then schedules the job that fills them. With checkHandles the handle must be allocated in
// m_GeometryJobHandles; without it the handle is a plain batch index, and only index 0 is refused.
void GfxDevice::BeginGeometryJobs(GeometryJobFunc job, const GeometryJobRecord* records, int count, bool checkHandles)
{
    using namespace GfxDeviceGeometryJobsDetail;
    if (job == nullptr || records == nullptr || count <= 0)
        return;
    // Held for the whole loop because the slots are shared with the functions that end them. The
    // batch is declared after the lock, so it is destroyed first, while the mutex is still held.
    Mutex::AutoLock lock(m_GeometryJobMutex);
    // The jobs start as soon as 64 are pending; the rest when the batch goes.
    JobBatchDispatcher batch(0, kGeometryJobsPerKick);
    if (m_GeometryJobSlots.size() < kMinGeometryJobSlots)
        m_GeometryJobSlots.resize_initialized(kMinGeometryJobSlots, GeometryJobSlot());
    for (int i = 0; i < count; ++i)
    {
        const GeometryJobRecord& record = records[i];
        const uint32_t index = record.handle & IndexFreeList::kIndexMask;
        // A handle that is not allocated names no slot: it must not grow the slot array.
        if (checkHandles ? !m_GeometryJobHandles.IsValid(record.handle) : index == 0)
        {
            ErrorString(checkHandles ? "ScheduleGeometryJobs: invalid geometry job handle" : "BeginBufferWriteBatches: batch index 0 names no batch");
            // Overwrites whatever an earlier use left there, so the caller can't mistake old
            // pointers for a new mapping.
            if (record.output != nullptr)
                *record.output = GeometryJobOutput();
            continue;
        }
        if (index >= m_GeometryJobSlots.size())
            m_GeometryJobSlots.resize_initialized(index + 1, GeometryJobSlot());
        // Taken only after the resize, which may move the array's elements.
        GeometryJobSlot& slot = m_GeometryJobSlots[index];
        GeometryJobOutput out;
        if (record.vertexBuffer != nullptr)
        {
            out.mappedVertexData = BeginBufferWrite(record.vertexBuffer, record.vertexOffset, record.vertexBytes);
            // The slot remembers a buffer only if its mapping succeeded, so FinishGeometryJobSlot
            // ends just the writes that really began.
            if (out.mappedVertexData != nullptr)
            {
                slot.vertexBuffer = record.vertexBuffer;
                slot.vertexBytes = record.vertexBytes;
            }
        }
        if (record.indexBuffer != nullptr)
        {
            out.mappedIndexData = BeginBufferWrite(record.indexBuffer, record.indexOffset, record.indexBytes);
            if (out.mappedIndexData != nullptr)
            {
                slot.indexBuffer = record.indexBuffer;
                slot.indexBytes = record.indexBytes;
            }
        }
        // A range that was not mapped reports zero bytes. The job is scheduled all the same, so
        // its function has to cope with a missing range.
        out.vertexBytes = out.mappedVertexData != nullptr ? record.vertexBytes : 0;
        out.indexBytes = out.mappedIndexData != nullptr ? record.indexBytes : 0;
        // Must come before scheduling, since the job reads the output and may start while this
        // loop is still running.
        if (record.output != nullptr)
            *record.output = out;
        MappedJob* data = static_cast<MappedJob*>(ONDREL_MALLOC(kMemTempJobAlloc, sizeof(MappedJob)));
        data->function = job;
        data->output = record.output;
        batch.ScheduleJobDepends(slot.fence, &RunMappedJob, data, JobFence());
    }
}

// Waits for the slot's job and then ends its buffer writes. Callers hold m_GeometryJobMutex.
// Clearing the buffers at the end lets a second call, such as the one at the end of the frame, do
// no more than wait.
void GfxDevice::FinishGeometryJobSlot(GeometryJobSlot& slot)
{
    if (slot.vertexBuffer == nullptr && slot.indexBuffer == nullptr)
    {
        SyncFence(slot.fence);
        return;
    }
    // The job writes through the mapped pointers, so it has to finish before EndBufferWrite is
    // called.
    SyncFence(slot.fence);
    if (slot.vertexBuffer != nullptr)
        EndBufferWrite(slot.vertexBuffer, slot.vertexBytes);
    if (slot.indexBuffer != nullptr)
        EndBufferWrite(slot.indexBuffer, slot.indexBytes);
    slot.vertexBuffer = nullptr;
    slot.indexBuffer = nullptr;
}

void GfxDevice::FinishDynamicVBOJob()
{
    // Equal counters mean that no job has been scheduled since the last finish.
    if (m_DynamicVBOJob.scheduled == m_DynamicVBOJob.finished)
        return;
    SyncFence(m_DynamicVBOJob.fence);
    DynamicVBO* vbo = m_DynamicVBO.load(std::memory_order_acquire);
    // The chunk is released only if its handle is still valid; the job is marked finished either
    // way.
    if (vbo != nullptr && vbo->IsHandleValid(m_DynamicVBOJob.chunk))
        vbo->ReleaseChunk(m_DynamicVBOJob.chunk, m_DynamicVBOJob.vertexCount, m_DynamicVBOJob.indexCount);
    m_DynamicVBOJob.chunk = DynamicVBOChunkHandle();
    m_DynamicVBOJob.finished = m_DynamicVBOJob.scheduled;
}

// Adds up the bytes of all records laid end to end, each start aligned to its own stride, and
// expresses the total in elements of the last record's stride. Ten vertices of stride 12 take 120
// bytes; four of stride 32 then start at 128 and end at 256, giving a vertex count of 8.
GfxDevice::DynamicVBOJobChunkSize GfxDevice::MeasureDynamicVBOJobs(const DynamicVBOJobRecord* records, int count)
{
    using namespace GfxDeviceGeometryJobsDetail;
    DynamicVBOJobChunkSize size;
    if (records == nullptr || count <= 0)
        return size;
    // 64-bit sums: many large records must not wrap around.
    for (int i = 0; i < count; ++i)
    {
        const DynamicVBOJobRecord& r = records[i];
        size.vertexBytes = AlignUpToStride(size.vertexBytes, r.vertexStride) + uint64_t(r.vertexStride) * r.vertexCount;
        size.indexBytes = AlignUpToStride(size.indexBytes, r.indexStride) + uint64_t(r.indexStride) * r.indexCount;
    }
    size.vertexStride = records[count - 1].vertexStride;
    size.indexStride = records[count - 1].indexStride;
    size.vertexCount = size.vertexStride > 0 ? (size.vertexBytes + size.vertexStride - 1) / size.vertexStride : 0;
    size.indexCount = size.indexStride > 0 ? (size.indexBytes + size.indexStride - 1) / size.indexStride : 0;
    return size;
}

void GfxDevice::ScheduleDynamicVBOGeometryJobs(DynamicVBOGeometryJobFunc job, GeometryJobCombineFunc combine,
    GeometryJobCompletionFunc completion, void* userData, DynamicVBOJobRecord* records, int count, int topology,
    DynamicVBOChunkHandle* chunkOut)
{
    using namespace GfxDeviceGeometryJobsDetail;
    DynamicVBOChunkHandle chunk;
    if (chunkOut != nullptr)
        *chunkOut = chunk;
    // m_DynamicVBOJob has room for one job, so the previous one is waited for and its chunk
    // released before it is overwritten.
    FinishDynamicVBOJob();
    if (records == nullptr || count <= 0)
    {
        // With no records both callbacks still run, directly on this thread, and completion
        // receives an empty fence.
        if (combine != nullptr)
            combine(userData);
        if (completion != nullptr)
            completion(userData, JobFence());
        return;
    }
    const DynamicVBOJobChunkSize size = MeasureDynamicVBOJobs(records, count);
    const uint64_t vertexCount = size.vertexCount;
    const uint64_t indexCount = size.indexCount;
    bool haveChunk = false;
    if (size.WantsChunk())
    {
        // Tested before the counts are narrowed to 32 bits. On failure the jobs still run, but
        // with null write pointers.
        if (!size.FitsChunk())
            ErrorString("DynamicVBO: chunk request too large");
        else
            haveChunk = GetDynamicVBO().GetChunk(size.vertexStride, static_cast<uint32_t>(vertexCount), size.indexStride,
                static_cast<uint32_t>(indexCount), topology, chunk);
    }
    uint64_t vertexOffset = 0, indexOffset = 0;
    for (int i = 0; i < count; ++i)
    {
        DynamicVBOJobRecord& r = records[i];
        // These steps must match MeasureDynamicVBOJobs exactly, or the records would run past the
        // chunk it sized. In the example there, the second record's pointer is 128 bytes into the
        // chunk.
        vertexOffset = AlignUpToStride(vertexOffset, r.vertexStride);
        indexOffset = AlignUpToStride(indexOffset, r.indexStride);
        r.vertexWritePointer = haveChunk && r.vertexCount > 0 && chunk.vertexPointer != nullptr
            ? static_cast<uint8_t*>(chunk.vertexPointer) + vertexOffset : nullptr;
        r.indexWritePointer = haveChunk && r.indexCount > 0 && chunk.indexPointer != nullptr
            ? static_cast<uint8_t*>(chunk.indexPointer) + indexOffset : nullptr;
        vertexOffset += uint64_t(r.vertexStride) * r.vertexCount;
        indexOffset += uint64_t(r.indexStride) * r.indexCount;
    }
    JobFence fence;
    ScheduleJobForEach(fence, job, userData, count, combine);
    if (haveChunk)
    {
        GetDynamicVBO().SetChunkFence(chunk, fence);
        m_DynamicVBOJob.chunk = chunk;
        m_DynamicVBOJob.vertexCount = static_cast<uint32_t>(vertexCount);
        m_DynamicVBOJob.indexCount = static_cast<uint32_t>(indexCount);
        m_DynamicVBOJob.fence = fence;
        ++m_DynamicVBOJob.scheduled;
        if (chunkOut != nullptr)
            *chunkOut = chunk;
    }
    // Called once the jobs are scheduled, not once they are done; the callback gets the fence to
    // wait on.
    if (completion != nullptr)
        completion(userData, fence);
    if (!haveChunk)
        SyncFence(fence); // nothing else will wait for these jobs
}

void GfxDevice::EndGeometryJob(GeometryJobHandle handle)
{
    if (!IsGeometryJobHandleValid(handle))
        return;
    // Freeing makes the handle invalid, so a repeated call returns early. The index comes from the
    // handle's own bits and can still be used afterwards.
    m_GeometryJobHandles.Free(handle);
    EndBufferWriteBatch(handle & IndexFreeList::kIndexMask);
}

void GfxDevice::EndBufferWriteBatch(uint32_t index)
{
    Mutex::AutoLock lock(m_GeometryJobMutex);
    // An index beyond the array never had a slot, so there is nothing to finish.
    if (index != 0 && index < m_GeometryJobSlots.size())
        FinishGeometryJobSlot(m_GeometryJobSlots[index]);
}

void GfxDevice::EndGeometryJobFrame()
{
    {
        Mutex::AutoLock lock(m_GeometryJobMutex);
        for (GeometryJobSlot& slot : m_GeometryJobSlots)
            FinishGeometryJobSlot(slot);
    }
    FinishDynamicVBOJob();
    // Handles last for one frame at most: after this, those not ended individually are invalid
    // too.
    m_GeometryJobHandles.FreeAll();
}

void GfxDevice::SyncPendingJobFences()
{
    for (size_t i = m_JobFences.size(); i-- > 0;)
        SyncFence(m_JobFences[i]);
    m_JobFences.clear();
    // Every other fence the device keeps (its geometry slots', its dynamic VBO job's and the one
    // its dynamic VBO keeps for the last fenced chunk) is waited for and dropped here too, while
    // the job system that made them still exists: the device and its VBO go only after it.
    {
        Mutex::AutoLock lock(m_GeometryJobMutex);
        // Only the fence is waited for. The slot keeps its buffers, so their writes are still
        // ended by a later FinishGeometryJobSlot.
        for (GeometryJobSlot& slot : m_GeometryJobSlots)
            SyncFence(slot.fence);
    }
    // The counters and the chunk stay as they are, which leaves the release to
    // FinishDynamicVBOJob.
    SyncFence(m_DynamicVBOJob.fence);
    if (DynamicVBO* vbo = m_DynamicVBO.load(std::memory_order_acquire))
        vbo->SyncAllChunkFences();
    // Processed last, after the waits above, so the jobs behind those fences have ended by then.
    if (DeferredReleaseQueue* queue = GetDeferredReleaseQueue())
        queue->Process();
}

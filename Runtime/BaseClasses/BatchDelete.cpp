#include "Runtime/BaseClasses/BatchDelete.h"

#include <atomic>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace BatchDeleteDetail
{
// The deletion thread and the stream it reads: one int32 count per batch (0 stops the thread),
// then, 8-aligned, that many object pointers.
struct DeletionThread
{
    DeletionThread() : stream(ThreadedStreamBuffer::kModeThreaded, BatchDelete::kStreamSize, kMemGarbageCollector) {}

    Thread thread;
    ThreadedStreamBuffer stream;
    // The batch created in the stream and not yet committed (null when none).
    Object** openSlots = nullptr;
    uint32_t openCapacity = 0;
};

DeletionThread* g_DeletionThread = nullptr;
std::atomic<uint64_t> g_BatchesRead{0};
std::atomic<uint64_t> g_SlotsRead{0};
std::atomic<uint64_t> g_ObjectsDeleted{0};

void* DeletionThreadLoop(void* userData)
{
    ThreadedStreamBuffer& stream = static_cast<DeletionThread*>(userData)->stream;
    for (;;)
    {
        const int32_t count = stream.ReadValueType<int32_t>();
        if (count <= 0 || static_cast<uint32_t>(count) > BatchDelete::kMaxBatchCount)
            break; // 0 is the stop message; nothing else writes other counts
        Object* const* objects =
            static_cast<Object* const*>(stream.ReserveRead(static_cast<uint32_t>(count) * sizeof(Object*), alignof(Object*)));
        if (objects == nullptr)
            break;
        uint64_t deleted = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            if (objects[i] != nullptr)
            {
                DestructAndFreeObject(objects[i]);
                ++deleted;
            }
        }
        stream.ReleaseRead();
        g_SlotsRead.fetch_add(static_cast<uint64_t>(count), std::memory_order_relaxed);
        g_ObjectsDeleted.fetch_add(deleted, std::memory_order_relaxed);
        g_BatchesRead.fetch_add(1, std::memory_order_release);
    }
    stream.ReleaseRead();
    return nullptr;
}

// The objects already placed in one batch: open addressing over twice the batch capacity.
class BatchPointerSet
{
public:
    BatchPointerSet() : m_Slots{} {}
    // False when the object is already in the set.
    bool Insert(const Object* object)
    {
        uint32_t index = static_cast<uint32_t>((reinterpret_cast<uintptr_t>(object) >> 4) * 0x9E3779B1u) & (kSlotCount - 1);
        while (m_Slots[index] != nullptr)
        {
            if (m_Slots[index] == object)
                return false;
            index = (index + 1) & (kSlotCount - 1);
        }
        m_Slots[index] = object;
        return true;
    }

private:
    static constexpr uint32_t kSlotCount = BatchDelete::kMaxBatchCount * 2;
    const Object* m_Slots[kSlotCount];
};

// The registry part of every filled object, under the object-map lock: after it the objects are
// no longer reachable through the engine.
void RemoveFromRegistries(BatchDelete::Batch& batch)
{
    // The cache misses of one object overlap the work on the ones before it: an object is
    // fetched eight slots ahead, its instance-id map bucket four slots ahead.
    constexpr uint32_t kObjectAhead = 8;
    constexpr uint32_t kBucketAhead = 4;
    InstanceIDMap* map = GetInstanceIDMap();
    LockObjectCreation();
    for (uint32_t i = 0; i < batch.filled; ++i)
    {
        if (i + kObjectAhead < batch.filled && batch.objects[i + kObjectAhead] != nullptr)
            __builtin_prefetch(batch.objects[i + kObjectAhead]);
        if (map != nullptr && i + kBucketAhead < batch.filled && batch.objects[i + kBucketAhead] != nullptr)
            map->Prefetch(batch.objects[i + kBucketAhead]->GetInstanceID());
        if (batch.objects[i] != nullptr)
            DeleteObjectInternalStep1(batch.objects[i]);
    }
    UnlockObjectCreation();
}
} // namespace BatchDeleteDetail

void BatchDelete::Initialize()
{
    using namespace BatchDeleteDetail;
    if (g_DeletionThread != nullptr)
        return;
    g_DeletionThread = ONDREL_NEW(DeletionThread, kMemGarbageCollector)();
    g_DeletionThread->thread.SetName("BatchDeleteObjects");
    g_DeletionThread->thread.SetPriority(kThreadPriority);
    g_DeletionThread->thread.Run(&DeletionThreadLoop, g_DeletionThread, 0, -1);
}

void BatchDelete::Cleanup()
{
    using namespace BatchDeleteDetail;
    if (g_DeletionThread == nullptr)
        return;
    if (g_DeletionThread->openSlots != nullptr)
    {
        // Published as empty: the reader must never see slots nobody filled.
        ErrorString("BatchDelete::Cleanup: a deletion batch was created and never committed; its objects are not deleted.");
        for (uint32_t i = 0; i < g_DeletionThread->openCapacity; ++i)
            g_DeletionThread->openSlots[i] = nullptr;
        g_DeletionThread->openSlots = nullptr;
    }
    // Everything committed before the stop message is read (and deleted) first.
    g_DeletionThread->stream.WriteValueType<int32_t>(0);
    g_DeletionThread->stream.SubmitWrite();
    g_DeletionThread->thread.WaitForExit(true);
    ONDREL_DELETE(g_DeletionThread, kMemGarbageCollector);
    g_DeletionThread = nullptr;
}

bool BatchDelete::IsRunning()
{
    return BatchDeleteDetail::g_DeletionThread != nullptr;
}

BatchDelete::Statistics BatchDelete::GetStatistics()
{
    using namespace BatchDeleteDetail;
    Statistics statistics;
    statistics.batches = g_BatchesRead.load(std::memory_order_acquire);
    statistics.slots = g_SlotsRead.load(std::memory_order_relaxed);
    statistics.deleted = g_ObjectsDeleted.load(std::memory_order_relaxed);
    return statistics;
}

uint64_t BatchDelete::GetWriterWaitCount()
{
    using namespace BatchDeleteDetail;
    return g_DeletionThread != nullptr ? g_DeletionThread->stream.GetWriterWaitCount() : 0;
}

BatchDelete::Batch BatchDelete::CreateBatch(uint32_t requestedCount)
{
    using namespace BatchDeleteDetail;
    Batch batch;
    batch.capacity = requestedCount == 0 ? 1 : (requestedCount < kMaxBatchCount ? requestedCount : kMaxBatchCount);
    if (g_DeletionThread == nullptr || g_DeletionThread->openSlots != nullptr)
    {
        // A second open batch would publish the first one's slots with its own commit.
        if (g_DeletionThread == nullptr)
            ErrorString("BatchDelete::CreateBatch was called while the deletion thread is not running; the objects are deleted on this thread.");
        batch.deletesInline = true;
        batch.objects = static_cast<Object**>(
            ONDREL_MALLOC_ALIGNED(kMemTempAlloc, batch.capacity * sizeof(Object*), alignof(Object*)));
        return batch;
    }
    ThreadedStreamBuffer& stream = g_DeletionThread->stream;
    stream.WriteValueType<int32_t>(static_cast<int32_t>(batch.capacity));
    batch.objects = static_cast<Object**>(stream.ReserveWrite(batch.capacity * sizeof(Object*), alignof(Object*)));
    g_DeletionThread->openSlots = batch.objects;
    g_DeletionThread->openCapacity = batch.capacity;
    return batch;
}

void BatchDelete::CommitBatch(Batch& batch)
{
    using namespace BatchDeleteDetail;
    if (batch.objects == nullptr)
        return;
    if (batch.filled > batch.capacity)
        batch.filled = batch.capacity;
    RemoveFromRegistries(batch);
    if (batch.deletesInline)
    {
        for (uint32_t i = 0; i < batch.filled; ++i)
        {
            if (batch.objects[i] != nullptr)
                DestructAndFreeObject(batch.objects[i]);
        }
        ONDREL_FREE(kMemTempAlloc, batch.objects);
    }
    else
    {
        for (uint32_t i = batch.filled; i < batch.capacity; ++i)
            batch.objects[i] = nullptr;
        if (g_DeletionThread != nullptr && g_DeletionThread->openSlots == batch.objects)
        {
            g_DeletionThread->openSlots = nullptr;
            g_DeletionThread->stream.SubmitWrite();
        }
    }
    batch = Batch();
}

void BatchDelete::DeleteObjectsByInstanceID(const int32_t* instanceIDs, uint32_t count)
{
    using namespace BatchDeleteDetail;
    constexpr uint32_t kLookupAhead = 4;
    InstanceIDMap* map = GetInstanceIDMap();
    while (count > 0)
    {
        Batch batch = CreateBatch(count);
        BatchPointerSet seen;
        for (uint32_t i = 0; i < batch.capacity; ++i)
        {
            if (map != nullptr && i + kLookupAhead < batch.capacity)
                map->Prefetch(instanceIDs[i + kLookupAhead]);
            Object* object = map != nullptr ? map->Find(instanceIDs[i]) : nullptr;
            // An id listed twice names one object, which must be deleted once.
            batch.objects[i] = object != nullptr && seen.Insert(object) ? object : nullptr;
        }
        batch.filled = batch.capacity;
        instanceIDs += batch.capacity;
        count -= batch.capacity;
        CommitBatch(batch);
    }
}

void BatchDeleteObjectsByInstanceID(const int32_t* instanceIDs, uint32_t count)
{
    BatchDelete::DeleteObjectsByInstanceID(instanceIDs, count);
}

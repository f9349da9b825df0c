// Device synchronisation records: a device object (a GPU fence) with a reference count and a
// completion counter, handed to the code that waits for the GPU (command buffers hold references)
// and polled once per frame. A record is created with no reference; Submit queues it with one
// reference that the poll drops once its device object reports completion (raising the counter).
// Dropping the last reference destroys the device object and returns the record to the free list.
// Records are released on the main thread and on the render thread: the counts are atomic and
// the free list and the pending queues lock-free. Polling runs on one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/Mutex.h"

class AtomicQueue;
class GfxDevice;

struct GraphicsSyncRecord
{
    AtomicNode freeListNode;
    GPUFence handle;
    std::atomic<int32_t> refCount;
    std::atomic<int32_t> completion;
};
static_assert(sizeof(GraphicsSyncRecord) == 48, "a synchronisation record is 48 bytes");

class GraphicsSyncPool
{
public:
    static constexpr int kInitialRecordCount = 32;

    GraphicsSyncPool();
    // Frees every record; records still referenced must not be used afterwards.
    ~GraphicsSyncPool();
    GraphicsSyncPool(const GraphicsSyncPool&) = delete;
    GraphicsSyncPool& operator=(const GraphicsSyncPool&) = delete;

    /// A record for the device object: no reference yet, completion counter 1.
    GraphicsSyncRecord* Create(GPUFence handle);
    static void AddRef(GraphicsSyncRecord& record);
    /// Drops one reference; the last destroys the device object through `device` (when given).
    void Release(GraphicsSyncRecord& record, GfxDevice* device);
    /// Queues the record for the next poll; the queue holds one reference.
    void Submit(GraphicsSyncRecord& record);
    /// Takes every pending record once: completed ones count up and drop the queue's reference,
    /// the others wait for the next poll.
    void Poll(GfxDevice& device);

    int32_t GetAllocatedCount() const { return m_AllocatedCount.load(std::memory_order_relaxed); }
    int32_t GetFreeCount() const { return m_FreeCount.load(std::memory_order_relaxed); }

private:
    GraphicsSyncRecord* AllocateRecord();
    AtomicNode* TakeCarrier();

    AtomicStack m_FreeRecords;
    // Queue nodes carry a record in their first payload word; a dequeue hands back another node
    // than the one queued, so carriers are kept apart from the records.
    AtomicStack m_SpareCarriers;
    AtomicQueue* m_Current;
    AtomicQueue* m_Next;
    std::atomic<int32_t> m_AllocatedCount{0};
    std::atomic<int32_t> m_FreeCount{0};
    Mutex m_BlocksMutex;
    dynamic_array<void*> m_Blocks; // every record allocated, freed with the pool
};

// The process-wide pool (made at runtime start-up; null before and after).
GraphicsSyncPool* GetGraphicsSyncPool();

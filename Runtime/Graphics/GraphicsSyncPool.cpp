/*
 * Keeps GPU fences in reference-counted records and finds out by polling which ones have
 * completed. Submit puts a record on the current queue inside a carrier node, and Poll drains that
 * queue, finishing completed records and moving the others to the second queue before the two swap
 * roles. Records and carriers are recycled through separate lock-free stacks, and their memory
 * goes back only with the pool.
 */
#include "Runtime/Graphics/GraphicsSyncPool.h"

#include <new>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace GraphicsSyncPoolDetail
{
GraphicsSyncPool* g_GraphicsSyncPool = nullptr;

void CreateGraphicsSyncPool(void*)
{
    if (g_GraphicsSyncPool == nullptr)
        g_GraphicsSyncPool = ONDREL_NEW(GraphicsSyncPool, kMemGfxDevice)();
}

void DestroyGraphicsSyncPool(void*)
{
    if (g_GraphicsSyncPool == nullptr)
        return;
    ONDREL_DELETE(g_GraphicsSyncPool, kMemGfxDevice);
    g_GraphicsSyncPool = nullptr;
}

// Constructing this static object registers the pair that makes and destroys the pool.
RegisterRuntimeInitializeAndCleanup s_GraphicsSyncPoolRegistration(&CreateGraphicsSyncPool, &DestroyGraphicsSyncPool);

GraphicsSyncRecord* RecordOf(AtomicNode* node)
{
    // The free-list node is the record's first member.
    return reinterpret_cast<GraphicsSyncRecord*>(node);
}
} // namespace GraphicsSyncPoolDetail

GraphicsSyncPool* GetGraphicsSyncPool()
{
    return GraphicsSyncPoolDetail::g_GraphicsSyncPool;
}

GraphicsSyncPool::GraphicsSyncPool()
    : m_Current(CreateAtomicQueue(kMemGfxDevice)), m_Next(CreateAtomicQueue(kMemGfxDevice)), m_Blocks(kMemGfxDevice)
{
    for (int i = 0; i < kInitialRecordCount; ++i)
    {
        m_FreeRecords.Push(&AllocateRecord()->freeListNode);
        m_FreeCount.fetch_add(1, std::memory_order_relaxed);
    }
}

GraphicsSyncPool::~GraphicsSyncPool()
{
    // Carriers and queue dummies are interchangeable 16-aligned nodes: what the queues hand back
    // and the spares are freed here, each queue's last dummy with the queue.
    for (AtomicQueue* queue : {m_Current, m_Next})
        while (AtomicNode* carrier = queue->Dequeue())
            FreeMemory(carrier, kMemGfxDevice);
    while (AtomicNode* carrier = m_SpareCarriers.Pop())
        FreeMemory(carrier, kMemGfxDevice);
    DestroyAtomicQueue(m_Current);
    DestroyAtomicQueue(m_Next);
    // Records are freed through this list, not the free stack, so those still in use go too.
    for (void* block : m_Blocks)
        FreeMemory(block, kMemGfxDevice);
}

GraphicsSyncRecord* GraphicsSyncPool::AllocateRecord()
{
    void* memory = AllocateMemory(sizeof(GraphicsSyncRecord), alignof(GraphicsSyncRecord), kMemGfxDevice, 0, __FILE__, __LINE__);
    GraphicsSyncRecord* record = new (memory) GraphicsSyncRecord();
    record->handle = 0;
    record->refCount.store(0, std::memory_order_relaxed);
    record->completion.store(1, std::memory_order_relaxed);
    {
        Mutex::AutoLock lock(m_BlocksMutex);
        m_Blocks.push_back(memory);
    }
    m_AllocatedCount.fetch_add(1, std::memory_order_relaxed);
    return record;
}

AtomicNode* GraphicsSyncPool::TakeCarrier()
{
    if (AtomicNode* carrier = m_SpareCarriers.Pop())
        return carrier;
    void* memory = AllocateMemory(sizeof(AtomicNode), 16, kMemGfxDevice, 0, __FILE__, __LINE__);
    return new (memory) AtomicNode();
}

// The count starts at 0, so AddRef or Submit must come before Release: a drop from 0 reads 0, not
// 1, and would not recycle the record.
GraphicsSyncRecord* GraphicsSyncPool::Create(GPUFence handle)
{
    GraphicsSyncRecord* record = nullptr;
    if (AtomicNode* node = m_FreeRecords.Pop())
    {
        m_FreeCount.fetch_sub(1, std::memory_order_relaxed);
        record = GraphicsSyncPoolDetail::RecordOf(node);
    }
    else
    {
        record = AllocateRecord();
    }
    record->handle = handle;
    record->refCount.store(0, std::memory_order_relaxed);
    record->completion.store(1, std::memory_order_relaxed);
    return record;
}

void GraphicsSyncPool::AddRef(GraphicsSyncRecord& record)
{
    record.refCount.fetch_add(1, std::memory_order_relaxed);
}

void GraphicsSyncPool::Release(GraphicsSyncRecord& record, GfxDevice* device)
{
    if (record.refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (device != nullptr)
        device->ReleaseGPUFence(record.handle);
    record.handle = 0;
    // The push comes after the last access to the record's fields, as another thread may pop and
    // refill it at once.
    m_FreeRecords.Push(&record.freeListNode);
    m_FreeCount.fetch_add(1, std::memory_order_relaxed);
}

void GraphicsSyncPool::Submit(GraphicsSyncRecord& record)
{
    // The queue's reference is taken before the record becomes visible to Poll, which may drop it
    // straight away.
    AddRef(record);
    AtomicNode* carrier = TakeCarrier();
    carrier->SetData(0, &record);
    m_Current->Enqueue(carrier);
}

void GraphicsSyncPool::Poll(GfxDevice& device)
{
    // Unfinished records go to the other queue, so this loop asks about each one once and does not
    // spin on a fence that is still pending.
    while (AtomicNode* carrier = m_Current->Dequeue())
    {
        GraphicsSyncRecord* record = static_cast<GraphicsSyncRecord*>(carrier->GetData(0));
        if (device.IsGPUFenceDone(record->handle))
        {
            m_SpareCarriers.Push(carrier);
            // Raised before Release, which may recycle the record. A fresh record goes from 1 to 2
            // here, so a waiter can compare with the value it saw earlier.
            record->completion.fetch_add(1, std::memory_order_acq_rel);
            Release(*record, &device);
        }
        else
        {
            m_Next->Enqueue(carrier);
        }
    }
    // The unfinished records become the next poll's work, and the drained queue collects those
    // left over from it.
    AtomicQueue* const drained = m_Current;
    m_Current = m_Next;
    m_Next = drained;
}

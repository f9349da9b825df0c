// DynamicHeapAllocator: TLSF pools taken from the system on demand, with requests of a pool size
// or more sent to the system one by one. The memory manager's "ALLOC_FALLBACK" is one. With
// internal locking every call is serialised; without it list changes still lock.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "Runtime/Allocator/AllocationHeader.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/Tlsf.h"
#include "Runtime/Memory/MemoryLogSink.h"
#include "Runtime/Threads/Mutex.h"

// Sleeps between the probes of a refused large allocation; tests install one that only counts.
using AllocatorProbeSleeper = void (*)(double seconds);
void DefaultAllocatorProbeSleeper(double seconds);
void SetAllocatorProbeSleeper(AllocatorProbeSleeper sleeper);
AllocatorProbeSleeper GetAllocatorProbeSleeper();

template <typename LLAlloc = LowLevelAllocator>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    static constexpr int kLargeAllocationProbes = 4;

    DynamicHeapAllocator(size_t poolSize, size_t splitLimit, bool useLocking, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, size_t align) override;
    void* Reallocate(void* ptr, size_t size, size_t align) override;
    // A pointer that belongs to neither a pool nor a large allocation is ignored here; call
    // TryDeallocate to learn of it.
    void Deallocate(void* ptr) override { TryDeallocate(ptr); }
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    bool CheckIntegrity() override;

    int GetPoolCount() const;
    size_t GetPoolSize() const { return m_PoolSize; }

private:
    // Link of a circular list whose head is a bare node inside the allocator. Only nodes other
    // than the head may be cast to Pool.
    struct PoolListNode
    {
        PoolListNode* prev;
        PoolListNode* next;
    };
    // The record is a system block of its own, apart from the memory it manages. The size is held
    // in 32 bits, so a pool must be smaller than 4 GiB. The pool is released when allocationCount
    // falls back to 0.
    struct Pool : PoolListNode
    {
        tlsf::Control* tlsf;
        void* memory;
        uint32_t size;
        int32_t allocationCount;
    };
    // One record for each block taken straight from the system: user is the key for lookups, while
    // raw and rawSize are what must be given back.
    struct LargeAllocation
    {
        LargeAllocation* next;
        void* raw;
        void* user;
        size_t rawSize;
        size_t requestedSize;
    };

    // Holds the mutex for a whole call when internal locking is on. Inner steps such as
    // CreatePool, and Allocate when called from Reallocate, then lock it again on the same thread,
    // so the mutex must be re-entrant. With locking off, callers must serialise allocating and
    // freeing themselves, because the inner locks cover the lists but not the pool contents or the
    // counters.
    class OptionalLock
    {
    public:
        OptionalLock(Mutex& mutex, bool lock) : m_Mutex(mutex), m_Locked(lock) { if (m_Locked) m_Mutex.Lock(); }
        ~OptionalLock() { if (m_Locked) m_Mutex.Unlock(); }
    private:
        Mutex& m_Mutex;
        bool m_Locked;
    };

    static void Unlink(PoolListNode* node)
    {
        node->prev->next = node->next;
        node->next->prev = node->prev;
    }
    static void InsertFront(PoolListNode& list, PoolListNode* node)
    {
        node->next = list.next;
        node->prev = &list;
        list.next->prev = node;
        list.next = node;
    }
    Pool* FindPool(const void* ptr) const;
    const LargeAllocation* FindLarge(const void* ptr) const;
    void* AllocateFromPools(size_t size, size_t rounded, size_t align);
    Pool* CreatePool(PoolListNode& list, size_t size);
    void ReleasePool(Pool* pool);
    void* AllocateLarge(size_t size, size_t align);

    PoolListNode m_SmallPools;
    PoolListNode m_LargePools;
    size_t m_SplitLimit;
    mutable Mutex m_Mutex;
    bool m_UseLocking;
    size_t m_PoolSize;
    LargeAllocation* m_LargeAllocations;
};

template <typename LLAlloc>
DynamicHeapAllocator<LLAlloc>::DynamicHeapAllocator(size_t poolSize, size_t splitLimit, bool useLocking, const char* name)
    : BaseAllocator(name)
    , m_SplitLimit(splitLimit)
    , m_UseLocking(useLocking)
    , m_PoolSize(poolSize)
    , m_LargeAllocations(nullptr)
{
    // An empty list is a head linked to itself, which lets Unlink and InsertFront work without
    // null checks.
    m_SmallPools.prev = m_SmallPools.next = &m_SmallPools;
    m_LargePools.prev = m_LargePools.next = &m_LargePools;
}

template <typename LLAlloc>
DynamicHeapAllocator<LLAlloc>::~DynamicHeapAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    for (PoolListNode* list : {&m_SmallPools, &m_LargePools})
    {
        while (list->next != list)
        {
            Pool* pool = static_cast<Pool*>(list->next);
            // Unlinking first moves list->next on, which is what ends the loop. The record goes
            // last because it holds the address and size of the pool memory.
            Unlink(pool);
            tlsf::Destroy(pool->tlsf);
            LLAlloc::Free(pool->memory, pool->size);
            LLAlloc::Free(pool, sizeof(Pool));
        }
    }
}

template <typename LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::Pool* DynamicHeapAllocator<LLAlloc>::CreatePool(PoolListNode& list, size_t size)
{
    // Halve the request after each refusal, never below what a pool needs nor the block asked for.
    size_t poolSize = m_PoolSize;
    void* memory = nullptr;
    for (;;)
    {
        memory = LLAlloc::Malloc(poolSize);
        if (memory)
            break;
        // Here size already includes the alignment, and a pool must stay larger than twice that.
        // With 1 MiB pools and a size of 100 KiB, 512 KiB and 256 KiB are tried after a refusal,
        // but 128 KiB is not.
        size_t half = poolSize / 2;
        if (half <= size * 2 || half < tlsf::MinimumPoolSize())
            return nullptr;
        poolSize = half;
    }
    tlsf::Control* control = tlsf::CreateWithPool(memory, poolSize);
    Pool* pool = control ? static_cast<Pool*>(LLAlloc::Malloc(sizeof(Pool))) : nullptr;
    if (!pool)
    {
        LLAlloc::Free(memory, poolSize);
        return nullptr;
    }
    pool->tlsf = control;
    pool->memory = memory;
    pool->size = static_cast<uint32_t>(poolSize);
    pool->allocationCount = 0;
    m_TotalReservedBytes += poolSize;
    // The pool is complete before it becomes visible to list walkers. It goes to the front, where
    // the next request of its list looks first.
    Mutex::AutoLock lock(m_Mutex);
    InsertFront(list, pool);
    return pool;
}

template <typename LLAlloc>
void DynamicHeapAllocator<LLAlloc>::ReleasePool(Pool* pool)
{
    {
        // Takes the pool off its list before its memory goes, so that a locked walk such as
        // Contains can't reach a pool being destroyed.
        Mutex::AutoLock lock(m_Mutex);
        Unlink(pool);
    }
    tlsf::Destroy(pool->tlsf);
    LLAlloc::Free(pool->memory, pool->size);
    m_TotalReservedBytes -= pool->size;
    LLAlloc::Free(pool, sizeof(Pool));
}

// Tries the front pool, then the other pools, then a new pool, each stage with its own size limit.
// With 1 MiB pools, a 200 KiB request may go through all three, 300 KiB skips the search of the
// other pools, and 600 KiB tries the front pool only. Null sends the caller on to AllocateLarge.
template <typename LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateFromPools(size_t size, size_t rounded, size_t align)
{
    PoolListNode& list = rounded < m_SplitLimit ? m_SmallPools : m_LargePools;
    Pool* hit = nullptr;
    void* p = nullptr;
    if (list.next != &list)
    {
        Pool* first = static_cast<Pool*>(list.next);
        if ((p = tlsf::AlignedAllocate(first->tlsf, align, rounded)))
            hit = first;
    }
    if (!p && size < m_PoolSize / 4)
    {
        // Walks from the back, so the front pool, which has just refused, comes last.
        for (PoolListNode* node = list.prev; node != &list; node = node->prev)
        {
            Pool* pool = static_cast<Pool*>(node);
            if ((p = tlsf::AlignedAllocate(pool->tlsf, align, rounded)))
            {
                hit = pool;
                Mutex::AutoLock lock(m_Mutex);
                // The pool that had room moves to the front for the next request. Relinking during
                // the walk is fine only because the loop ends here.
                Unlink(pool);
                InsertFront(list, pool);
                break;
            }
        }
    }
    if (!p && size * 2 < m_PoolSize)
    {
        if (Pool* pool = CreatePool(list, size + align))
        {
            // A new pool that can't serve the request is released at once; without a block in it,
            // no later free would bring its count to 0 and release it.
            if ((p = tlsf::AlignedAllocate(pool->tlsf, align, rounded)))
                hit = pool;
            else if (pool->allocationCount == 0)
                ReleasePool(pool);
        }
    }
    if (!p)
        return nullptr;
    hit->allocationCount++;
    // Counts the real block size, not the requested one; TryDeallocate subtracts the same measure,
    // so the total balances.
    m_TotalRequestedBytes += tlsf::BlockSize(p);
    m_PeakRequestedBytes = std::max(m_PeakRequestedBytes, m_TotalRequestedBytes);
    return p;
}

template <typename LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateLarge(size_t size, size_t align)
{
    size_t rawSize = allocation_header::RawSize(size, align);
    void* raw = LLAlloc::Malloc(rawSize);
    // The first refusal is followed by up to four sleeps of 0.05, 0.10, 0.15 and 0.20 seconds,
    // each with another attempt: five attempts and half a second in all. With internal locking on,
    // the mutex is held throughout.
    for (int probe = 1; !raw; ++probe)
    {
        if (probe > kLargeAllocationProbes)
        {
            printf("DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n", static_cast<unsigned long long>(size));
            return nullptr;
        }
        printf("DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation %llu.\n", probe, static_cast<unsigned long long>(size));
        GetAllocatorProbeSleeper()(probe * 0.05);
        raw = LLAlloc::Malloc(rawSize);
    }
    LargeAllocation* record = static_cast<LargeAllocation*>(LLAlloc::Malloc(sizeof(LargeAllocation)));
    if (!record)
    {
        LLAlloc::Free(raw, rawSize);
        return nullptr;
    }
    record->raw = raw;
    record->rawSize = rawSize;
    record->requestedSize = size;
    record->user = allocation_header::Write(raw, size, align);
    // Reserved and requested totals both grow by the user size, and the header and padding go to
    // bookkeeping below. TryDeallocate must undo exactly these amounts.
    m_TotalReservedBytes += size;
    {
        Mutex::AutoLock lock(m_Mutex);
        record->next = m_LargeAllocations;
        m_LargeAllocations = record;
    }
    m_TotalRequestedBytes += size;
    m_BookKeepingMemoryUsage += rawSize - size;
    m_PeakRequestedBytes = std::max(m_PeakRequestedBytes, m_TotalRequestedBytes);
    return record->user;
}

template <typename LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Allocate(size_t size, size_t align)
{
    OptionalLock lock(m_Mutex, m_UseLocking);
    if (align < 16)
        align = 16;
    if (size > SIZE_MAX - align)
    {
        MemoryLogSink("Size overflow in allocator.", __FILE__, __LINE__, kMemoryLogError);
        return nullptr;
    }
    // The mask works only for powers of two; other alignments take the division.
    size_t rounded = (align & (align - 1)) == 0 ? (size + align - 1) & ~(align - 1) : (size + align - 1) / align * align;
    // Rounds up to 1/32 of the highest power of two in the size, which adds less than about 3
    // percent. A size of 5000 with align 16 becomes 5008; its granule is 4096 / 32 = 128, giving
    // 5120. Sizes up to 32 are left out because 0 has no leading bit to find and 16 would make the
    // shift negative.
    if (rounded > 32)
    {
        size_t granule = size_t(1) << (63 - __builtin_clzll(rounded) - 5);
        if (rounded > SIZE_MAX - (granule - 1))
        {
            MemoryLogSink("Size overflow in allocator.", __FILE__, __LINE__, kMemoryLogError);
            return nullptr;
        }
        rounded = (rounded + granule - 1) & ~(granule - 1);
    }
    void* p = nullptr;
    if (size < m_PoolSize)
        p = AllocateFromPools(size, rounded, align);
    // Reached by sizes of a pool or more, and also by smaller ones that the pools refused.
    if (!p)
    {
        if (size > SIZE_MAX - align - 7)
        {
            MemoryLogSink("Size overflow in allocator.", __FILE__, __LINE__, kMemoryLogError);
            return nullptr;
        }
        p = AllocateLarge(size, align);
    }
    // Counted once for both paths. Reallocate leaves this count alone when the pool resizes the
    // block itself.
    if (p)
        ++m_NumAllocations;
    return p;
}

template <typename LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::Pool* DynamicHeapAllocator<LLAlloc>::FindPool(const void* ptr) const
{
    uintptr_t p = reinterpret_cast<uintptr_t>(ptr);
    for (const PoolListNode* list : {&m_SmallPools, &m_LargePools})
    {
        for (PoolListNode* node = list->next; node != list; node = node->next)
        {
            Pool* pool = static_cast<Pool*>(node);
            uintptr_t start = reinterpret_cast<uintptr_t>(pool->memory);
            // Accepts an address anywhere in the pool, not just the start of a block, whereas
            // FindLarge matches only the exact user pointer. Neither takes the lock itself.
            if (p >= start && p < start + pool->size)
                return pool;
        }
    }
    return nullptr;
}

template <typename LLAlloc>
const typename DynamicHeapAllocator<LLAlloc>::LargeAllocation* DynamicHeapAllocator<LLAlloc>::FindLarge(const void* ptr) const
{
    for (const LargeAllocation* r = m_LargeAllocations; r; r = r->next)
        if (r->user == ptr)
            return r;
    return nullptr;
}

// False means that the pointer belongs to no pool or large allocation here, so a caller can offer
// it elsewhere. Null counts as handled.
template <typename LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::TryDeallocate(void* ptr)
{
    if (!ptr)
        return true;
    OptionalLock lock(m_Mutex, m_UseLocking);
    if (Pool* pool = FindPool(ptr))
    {
        // Read before the free, after which the block's size can no longer be relied on.
        const size_t size = tlsf::BlockSize(ptr);
        if (!tlsf::Free(pool->tlsf, ptr))
        {
            // Counting it again would release the pool under live blocks.
            MemoryLogSink("A block was freed a second time; it was left as it is.", __FILE__, __LINE__, kMemoryLogError);
            return true;
        }
        m_TotalRequestedBytes -= size;
        --m_NumAllocations;
        --pool->allocationCount;
        if (pool->allocationCount == 0)
            ReleasePool(pool);
        return true;
    }
    Mutex::AutoLock listLock(m_Mutex);
    // link points at the pointer that leads to the record, so removing the first record needs no
    // special case.
    for (LargeAllocation** link = &m_LargeAllocations; *link; link = &(*link)->next)
    {
        LargeAllocation* r = *link;
        if (r->user != ptr)
            continue;
        m_TotalRequestedBytes -= r->requestedSize;
        m_BookKeepingMemoryUsage -= r->rawSize - r->requestedSize;
        --m_NumAllocations;
        *link = r->next;
        m_TotalReservedBytes -= r->requestedSize;
        // The raw block goes first, because its address and size are read from the record.
        LLAlloc::Free(r->raw, r->rawSize);
        LLAlloc::Free(r, sizeof(LargeAllocation));
        return true;
    }
    return false;
}

template <typename LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Reallocate(void* ptr, size_t size, size_t align)
{
    // Null acts as an allocation and size 0 as a free that returns null. Otherwise the block's own
    // pool is asked first; if that fails, or the block is a large one, the data moves to a new
    // block.
    if (!ptr)
        return Allocate(size, align);
    if (size == 0)
    {
        Deallocate(ptr);
        return nullptr;
    }
    OptionalLock lock(m_Mutex, m_UseLocking);
    if (align < 16)
        align = 16;
    size_t oldSize = 0;
    if (Pool* pool = FindPool(ptr))
    {
        size_t before = tlsf::BlockSize(ptr);
        if (size <= SIZE_MAX - align)
        {
            void* p = tlsf::Reallocate(pool->tlsf, ptr, align, (size + align - 1) / align * align);
            if (p)
            {
                // The new size is added before the old one is taken off, so the peak counts both:
                // with a total of 1000, growing a block from 112 to 208 records 1208, although the
                // total ends at 1096.
                m_TotalRequestedBytes += tlsf::BlockSize(p);
                m_PeakRequestedBytes = std::max(m_PeakRequestedBytes, m_TotalRequestedBytes);
                m_TotalRequestedBytes -= before;
                return p;
            }
        }
        // The copy below relies on the old block being intact after the pool's refusal.
        oldSize = before;
    }
    else if (const LargeAllocation* r = FindLarge(ptr))
        oldSize = r->requestedSize;
    else
        return nullptr; // not ours: nothing to copy from
    void* p = Allocate(size, align);
    // The old block is neither freed nor changed on failure, so the caller still owns it.
    if (!p)
        return nullptr;
    memcpy(p, ptr, std::min(size, oldSize));
    TryDeallocate(ptr);
    return p;
}

template <typename LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::Contains(const void* ptr) const
{
    if (!ptr)
        return false;
    // Locks even when internal locking is off, since the walk must not meet a list half changed.
    Mutex::AutoLock lock(m_Mutex);
    return FindPool(ptr) != nullptr || FindLarge(ptr) != nullptr;
}

template <typename LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::GetPtrSize(const void* ptr) const
{
    Mutex::AutoLock lock(m_Mutex);
    // A pool block reports its real size, which can exceed what was asked for; a large one reports
    // the exact request. Null and foreign pointers give 0.
    if (FindPool(ptr))
        return tlsf::BlockSize(ptr);
    if (const LargeAllocation* r = FindLarge(ptr))
        return r->requestedSize;
    return 0;
}

template <typename LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::CheckIntegrity()
{
    Mutex::AutoLock lock(m_Mutex);
    bool sound = true;
    for (PoolListNode* list : {&m_SmallPools, &m_LargePools})
    {
        for (PoolListNode* node = list->next; node != list; node = node->next)
        {
            Pool* pool = static_cast<Pool*>(node);
            // A bad pool doesn't stop the loop, so the remaining pools are still checked. The walk
            // that follows has an empty callback and doesn't affect the result.
            if (tlsf::Check(pool->tlsf) != 0)
                sound = false;
            tlsf::WalkPool(pool->tlsf, [](void*, size_t, bool, void*) {}, nullptr);
        }
    }
    return sound;
}

// Counts the pools of both lists; large allocations are not included.
template <typename LLAlloc>
int DynamicHeapAllocator<LLAlloc>::GetPoolCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    int n = 0;
    for (const PoolListNode* list : {&m_SmallPools, &m_LargePools})
        for (PoolListNode* node = list->next; node != list; node = node->next)
            ++n;
    return n;
}

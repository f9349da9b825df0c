// OndrelDefaultAllocator: blocks with a one-word header. Blocks of up to 4 KiB at 16-byte
// alignment come from the calling thread's heap (DefaultAllocatorThreadHeaps.h), without a lock;
// larger or more aligned blocks are system heap blocks, every one recorded in a four-level address
// table per 4 GiB region. Ownership questions are exact for both. Serves almost every label.
// Thread-safe (one short-hold lock guards the tables, the chunk supply and the locked path's
// statistics; each thread heap keeps its own statistics, summed when they are read).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "Runtime/Allocator/AllocationHeader.h"
#include "Runtime/Allocator/AllocatorLock.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/DefaultAllocatorThreadHeaps.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Memory/MemoryLogSink.h"

template <typename LLAlloc = LowLevelAllocator>
class OndrelDefaultAllocator : public BaseAllocator
{
public:
    // Bytes of bookkeeping charged for every block (header and table share).
    static constexpr size_t kBookKeepingPerBlock = 23;
    static constexpr size_t kRootTableSize = 1032;
    static constexpr size_t kSecondTableSize = 1032;
    static constexpr size_t kThirdTableSize = 264;
    static constexpr size_t kLeafTableSize = 136;
    static constexpr int kInitialRegionSlots = 5;
    // A system heap block resized within its raw block's room stays where it is while it leaves
    // less than this much of that room unused (see ResizeRecorded).
    static constexpr size_t kInPlaceSlack = 4096;

    explicit OndrelDefaultAllocator(const char* name);
    ~OndrelDefaultAllocator() override;

    void* Allocate(size_t size, size_t align) override;
    void* Reallocate(void* ptr, size_t size, size_t align) override;
    void Deallocate(void* ptr) override;
    // One lock for the ownership test and the release together.
    bool TryDeallocate(void* ptr) override;
    // One lock for the ownership test and the resize together.
    void* TryReallocate(void* ptr, size_t size, size_t align, bool& owned) override;
    bool Contains(const void* ptr) const override;
    // The block resized last resized again where it is, when its raw block has the room (as
    // ResizeRecorded decides) and the alignment is the one it was last resized with: the memory
    // manager's first try, before TryReallocate. Null, with nothing changed, when that does not
    // apply. align is at least 16.
    void* ResizeLastInPlace(void* ptr, size_t size, size_t align);
    size_t GetPtrSize(const void* ptr) const override { return ptr ? allocation_header::Size(ptr) : 0; }

    // The locked path's counters plus every thread heap's. The peak adds each heap's own peak
    // to the locked path's: exact while one thread allocates, an upper bound with several.
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;
    int GetNumberOfAllocations() const override;

    int GetRegionCount() const;
    // Thread heaps made so far (those of exited threads are kept for new threads).
    int GetThreadHeapCount() const;

private:
    struct Leaf
    {
        uint32_t bits[16];
        uint32_t count;
    };
    struct Third
    {
        Leaf* children[32];
        uint64_t count;
    };
    struct Second
    {
        Third* children[128];
        uint64_t count;
    };
    struct Root
    {
        Second* children[128];
        uint64_t count;
    };
    struct Region
    {
        uint32_t upperBits;
        Root* root;
    };

    static_assert(sizeof(Root) == kRootTableSize && sizeof(Second) == kSecondTableSize && sizeof(Third) == kThirdTableSize, "table sizes");
    static_assert(sizeof(Leaf) <= kLeafTableSize, "leaf table size");

    static int SpareIndex(size_t bytes)
    {
        return bytes == kLeafTableSize ? 0 : bytes == kThirdTableSize ? 1 : bytes == kSecondTableSize ? 2 : 3;
    }
    void* NewTable(size_t bytes, int level);
    void FreeTable(void* table, size_t bytes, int level);
    bool ReleaseBlock(void* ptr);
    Region* FindRegion(uint32_t upper) const;
    Region* FindOrAddRegion(uint32_t upper);
    bool Record(const void* ptr);
    // Under the lock: a spare table of every level and a free region slot, so that the next
    // Record cannot fail.
    bool ReserveRecordRoom();
    // A recorded system heap block resized through the low-level realloc (which may grow or
    // shrink it where it is); null, with the block unchanged, when that is not possible.
    void* ReallocateLarge(void* ptr, size_t size, size_t align);
    // The same under the lock, for a block known to be recorded. A block whose raw block already
    // has the room for the new size at its gap, and would keep less than kInPlaceSlack of it
    // unused, stays where it is without asking the system: what the system handed out may exceed
    // what was asked, and a small shrink keeps its tail for the next growth (as the system itself
    // does for a block it mapped on its own and whose page count stays).
    void* ResizeRecorded(void* ptr, size_t size, size_t align);
    // Usable bytes of a raw block as the system policy reports them; 0 (never resized in place
    // without the system) for a policy that cannot tell.
    static size_t RoomOf(void* raw)
    {
        if constexpr (requires { LLAlloc::UsableSize(raw); })
            return LLAlloc::UsableSize(raw);
        else
            return 0;
    }
    // Whether a block of `size` can stay a system heap block (and be resized where it is).
    static bool StaysLarge(size_t size, size_t align)
    {
        return size > default_heaps::kLargestSmallSize && size <= SIZE_MAX - align - 32;
    }
    // A new block, the kept bytes copied, the old block freed; null (the old block kept) when
    // no new block can be had.
    void* MoveToNewBlock(void* ptr, size_t size, size_t align);
    // Clears the block's bit and releases emptied tables; false when the block is not recorded.
    bool Unrecord(const void* ptr);
    bool IsRecorded(const void* ptr) const;
    // IsRecorded with the last resized block answered without the table walk (a block resized
    // again and again, as a growing array is, is asked about every time). Under the lock.
    bool IsRecordedOrLastResized(const void* ptr) const
    {
        return (ptr != nullptr && ptr == m_LastResized.load(std::memory_order_relaxed)) || IsRecorded(ptr);
    }

    Region m_InlineRegions[kInitialRegionSlots];
    Region* m_Regions;
    int m_RegionCapacity;
    mutable int m_LastRegion; // a hint for FindRegion (under the lock)
    mutable AllocatorLock m_Mutex;
    // The block the last resize left, known recorded; cleared when it is unrecorded. Written
    // under the lock; read without it only as a hint that the lock then confirms.
    std::atomic<const void*> m_LastResized{nullptr};
    // Of m_LastResized: the usable bytes of its raw block (RoomOf), so that its next resize needs
    // no system query; the alignment it was resized with, for which its gap is the right one;
    // and that gap plus the header. Under the lock.
    size_t m_LastResizedRoom = 0;
    size_t m_LastResizedAlign = 0;
    size_t m_LastResizedOffset = 0;
    // One emptied table per size is kept for the next block instead of going back to the
    // system at once, so that a block alone in its range does not make and free four tables
    // on every allocate/free pair. Spare tables are not counted as bookkeeping.
    void* m_SpareTables[4];

    // Thread heaps. Chunks and heap records are not counted as bookkeeping (blocks are
    // charged as on the locked path); they go back to the system with the allocator.
    struct Totals
    {
        int64_t bytes, blocks, peaks;
    };
    void* AllocateSmall(size_t size);
    void* AllocateSmallSlow(size_t size);
    bool FreeSmall(default_heaps::Chunk* chunk, void* ptr);
    static bool FreeRemote(default_heaps::ThreadHeap* heap, void* ptr, uint64_t word);
    default_heaps::ThreadHeap* CurrentHeap() const;
    default_heaps::ThreadHeap* AdoptHeap();
    // Blocks other threads freed go back onto the heap's class lists.
    static void TakeBackRemoteFrees(default_heaps::ThreadHeap* heap);
    bool AddChunk(default_heaps::ThreadHeap* heap, int classIndex);
    bool MapChunk(default_heaps::Chunk* chunk);
    Totals SumHeaps() const; // under the lock
    static void Retire(void* allocator, default_heaps::ThreadHeap* heap);

    int m_HeapSlot;
    default_heaps::ChunkMap m_ChunkMap;
    default_heaps::ThreadHeap* m_Heaps;
    default_heaps::ThreadHeap* m_AbandonedHeaps;
    default_heaps::Chunk* m_SpareChunks;
    void* m_Batches; // raw batch blocks, linked through a word at each batch's end
};

template <typename LLAlloc>
OndrelDefaultAllocator<LLAlloc>::OndrelDefaultAllocator(const char* name)
    : BaseAllocator(name)
    , m_Regions(m_InlineRegions)
    , m_RegionCapacity(kInitialRegionSlots)
    , m_LastRegion(0)
    , m_SpareTables{}
    , m_HeapSlot(-1)
    , m_Heaps(nullptr)
    , m_AbandonedHeaps(nullptr)
    , m_SpareChunks(nullptr)
    , m_Batches(nullptr)
{
    memset(m_InlineRegions, 0, sizeof(m_InlineRegions));
    m_HeapSlot = default_heaps::ClaimSlot(m_AllocatorIdentifier, this, &Retire);
}

template <typename LLAlloc>
OndrelDefaultAllocator<LLAlloc>::~OndrelDefaultAllocator()
{
    using namespace default_heaps;
    // After the release no exiting thread hands a heap back to this instance.
    ReleaseSlot(m_HeapSlot);
    while (ThreadHeap* heap = m_Heaps)
    {
        m_Heaps = heap->next;
        heap->~ThreadHeap();
        LLAlloc::Free(heap, sizeof(ThreadHeap));
    }
    while (void* batch = m_Batches)
    {
        memcpy(&m_Batches, static_cast<unsigned char*>(batch) + kBatchBytes - sizeof(void*), sizeof(void*));
        LLAlloc::Free(batch, kBatchBytes);
    }
    for (auto& top : m_ChunkMap.top)
    {
        ChunkMap::Middle* middle = top.load(std::memory_order_relaxed);
        if (!middle)
            continue;
        for (auto& leaf : middle->leaves)
            LLAlloc::Free(leaf.load(std::memory_order_relaxed), sizeof(ChunkMap::Leaf));
        LLAlloc::Free(middle, sizeof(ChunkMap::Middle));
    }
    // Blocks still recorded when the allocator goes (their owners outlive it at exit) keep their
    // region tables filled; the tables are the allocator's own and go with it.
    for (int i = 0; i < m_RegionCapacity; ++i)
    {
        Root* root = m_Regions[i].root;
        if (!root)
            continue;
        for (Second* second : root->children)
        {
            if (!second)
                continue;
            for (Third* third : second->children)
            {
                if (!third)
                    continue;
                for (Leaf* leaf : third->children)
                    if (leaf)
                        LLAlloc::Free(leaf, kLeafTableSize);
                LLAlloc::Free(third, kThirdTableSize);
            }
            LLAlloc::Free(second, kSecondTableSize);
        }
        LLAlloc::Free(root, kRootTableSize);
        m_Regions[i].root = nullptr;
    }
    if (m_Regions != m_InlineRegions)
        LLAlloc::Free(m_Regions, sizeof(Region) * m_RegionCapacity);
    const size_t sizes[4] = {kLeafTableSize, kThirdTableSize, kSecondTableSize, kRootTableSize};
    for (int i = 0; i < 4; ++i)
        LLAlloc::Free(m_SpareTables[i], sizes[i]);
}

template <typename LLAlloc>
void* OndrelDefaultAllocator<LLAlloc>::NewTable(size_t bytes, int level)
{
    void* table = m_SpareTables[level];
    if (table)
        m_SpareTables[level] = nullptr; // an emptied table is all zero again
    else
        table = LLAlloc::Calloc(1, bytes);
    if (table)
        m_BookKeepingMemoryUsage += bytes;
    return table;
}

template <typename LLAlloc>
void OndrelDefaultAllocator<LLAlloc>::FreeTable(void* table, size_t bytes, int level)
{
    // An emptied table is all zero: its count is 0 and every child or bit below it is clear.
    m_BookKeepingMemoryUsage -= bytes;
    if (!m_SpareTables[level])
        m_SpareTables[level] = table;
    else
        LLAlloc::Free(table, bytes);
}

template <typename LLAlloc>
typename OndrelDefaultAllocator<LLAlloc>::Region* OndrelDefaultAllocator<LLAlloc>::FindRegion(uint32_t upper) const
{
    if (upper == 0)
        return m_Regions[0].root ? &m_Regions[0] : nullptr;
    // Consecutive blocks nearly always share a region: try the last one found first.
    Region* last = &m_Regions[m_LastRegion];
    if (last->root && last->upperBits == upper)
        return last;
    for (int i = 1; i < m_RegionCapacity; ++i)
    {
        if (m_Regions[i].root && m_Regions[i].upperBits == upper)
        {
            m_LastRegion = i;
            return &m_Regions[i];
        }
    }
    return nullptr;
}

template <typename LLAlloc>
typename OndrelDefaultAllocator<LLAlloc>::Region* OndrelDefaultAllocator<LLAlloc>::FindOrAddRegion(uint32_t upper)
{
    if (Region* r = FindRegion(upper))
        return r;
    if (upper == 0)
        return &m_Regions[0];
    for (int i = 1; i < m_RegionCapacity; ++i)
    {
        if (!m_Regions[i].root)
        {
            m_Regions[i].upperBits = upper;
            return &m_Regions[i];
        }
    }
    // More distinct 4 GiB regions than slots: the directory grows, so every block stays known.
    int capacity = m_RegionCapacity * 2;
    Region* grown = static_cast<Region*>(LLAlloc::Calloc(static_cast<size_t>(capacity), sizeof(Region)));
    if (!grown)
        return nullptr;
    memcpy(grown, m_Regions, sizeof(Region) * m_RegionCapacity);
    if (m_Regions != m_InlineRegions)
        LLAlloc::Free(m_Regions, sizeof(Region) * m_RegionCapacity);
    m_Regions = grown;
    int slot = m_RegionCapacity;
    m_RegionCapacity = capacity;
    m_Regions[slot].upperBits = upper;
    return &m_Regions[slot];
}

template <typename LLAlloc>
bool OndrelDefaultAllocator<LLAlloc>::Record(const void* ptr)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(ptr);
    Region* region = FindOrAddRegion(static_cast<uint32_t>(static_cast<uint64_t>(a) >> 32));
    if (!region)
        return false;
    if (!region->root && !(region->root = static_cast<Root*>(NewTable(kRootTableSize, 3))))
        return false;
    Root* root = region->root;
    Second*& second = root->children[(a >> 25) & 127];
    if (!second && !(second = static_cast<Second*>(NewTable(kSecondTableSize, 2))))
        return false;
    Third*& third = second->children[(a >> 18) & 127];
    if (!third && !(third = static_cast<Third*>(NewTable(kThirdTableSize, 1))))
        return false;
    Leaf*& leaf = third->children[(a >> 13) & 31];
    if (!leaf && !(leaf = static_cast<Leaf*>(NewTable(kLeafTableSize, 0))))
        return false;
    leaf->bits[(a >> 9) & 15] |= 1u << ((a >> 4) & 31);
    ++leaf->count;
    ++third->count;
    ++second->count;
    ++root->count;
    return true;
}

template <typename LLAlloc>
bool OndrelDefaultAllocator<LLAlloc>::Unrecord(const void* ptr)
{
    if (ptr == m_LastResized.load(std::memory_order_relaxed))
        m_LastResized.store(nullptr, std::memory_order_relaxed);
    uintptr_t a = reinterpret_cast<uintptr_t>(ptr);
    if (a & 15)
        return false;
    Region* region = FindRegion(static_cast<uint32_t>(static_cast<uint64_t>(a) >> 32));
    if (!region)
        return false;
    Root* root = region->root;
    Second*& second = root->children[(a >> 25) & 127];
    if (!second)
        return false;
    Third*& third = second->children[(a >> 18) & 127];
    if (!third)
        return false;
    Leaf*& leaf = third->children[(a >> 13) & 31];
    uint32_t bit = 1u << ((a >> 4) & 31);
    if (!leaf || !(leaf->bits[(a >> 9) & 15] & bit))
        return false;
    leaf->bits[(a >> 9) & 15] &= ~bit;
    if (--leaf->count == 0)
    {
        FreeTable(leaf, kLeafTableSize, 0);
        leaf = nullptr;
    }
    if (--third->count == 0)
    {
        FreeTable(third, kThirdTableSize, 1);
        third = nullptr;
    }
    if (--second->count == 0)
    {
        FreeTable(second, kSecondTableSize, 2);
        second = nullptr;
    }
    if (--root->count == 0)
    {
        FreeTable(root, kRootTableSize, 3);
        region->root = nullptr;
    }
    return true;
}

template <typename LLAlloc>
bool OndrelDefaultAllocator<LLAlloc>::IsRecorded(const void* ptr) const
{
    uintptr_t a = reinterpret_cast<uintptr_t>(ptr);
    if (a & 15)
        return false;
    const Region* region = FindRegion(static_cast<uint32_t>(static_cast<uint64_t>(a) >> 32));
    if (!region)
        return false;
    const Second* second = region->root->children[(a >> 25) & 127];
    if (!second)
        return false;
    const Third* third = second->children[(a >> 18) & 127];
    if (!third)
        return false;
    const Leaf* leaf = third->children[(a >> 13) & 31];
    return leaf && (leaf->bits[(a >> 9) & 15] & (1u << ((a >> 4) & 31))) != 0;
}

template <typename LLAlloc>
__attribute__((always_inline)) inline default_heaps::ThreadHeap* OndrelDefaultAllocator<LLAlloc>::CurrentHeap() const
{
    if (m_HeapSlot < 0)
        return nullptr;
    const default_heaps::HeapSlot& slot = default_heaps::t_HeapSlots[m_HeapSlot];
    return slot.owner == m_AllocatorIdentifier ? slot.heap : nullptr;
}

template <typename LLAlloc>
__attribute__((always_inline)) inline void* OndrelDefaultAllocator<LLAlloc>::AllocateSmall(size_t size)
{
    using namespace default_heaps;
    ThreadHeap* heap = CurrentHeap();
    if (!heap)
        return AllocateSmallSlow(size);
    int c = ClassOf(size);
    void* p = heap->freeList[c];
    if (!p)
        return AllocateSmallSlow(size);
    void* next;
    memcpy(&next, p, sizeof(next));
    heap->freeList[c] = next;
    StoreWord(p, static_cast<uint64_t>(size) * 2);
    AddRelaxed(heap->bytes, static_cast<int64_t>(size));
    AddRelaxed(heap->blocks, 1);
    int64_t live = heap->bytes.load(std::memory_order_relaxed) - heap->remoteBytesSeen;
    if (live > heap->peak.load(std::memory_order_relaxed))
    {
        // Blocks freed on other threads may account for the difference: look before raising.
        heap->remoteBytesSeen = heap->remoteBytes.load(std::memory_order_relaxed);
        live = heap->bytes.load(std::memory_order_relaxed) - heap->remoteBytesSeen;
        if (live > heap->peak.load(std::memory_order_relaxed))
            heap->peak.store(live, std::memory_order_relaxed);
    }
    return p;
}

template <typename LLAlloc>
__attribute__((noinline)) void* OndrelDefaultAllocator<LLAlloc>::AllocateSmallSlow(size_t size)
{
    using namespace default_heaps;
    ThreadHeap* heap = CurrentHeap();
    if (!heap && !(heap = AdoptHeap()))
        return nullptr;
    int c = ClassOf(size);
    if (!heap->freeList[c])
        TakeBackRemoteFrees(heap);
    if (!heap->freeList[c] && !AddChunk(heap, c))
        return nullptr;
    return AllocateSmall(size);
}

template <typename LLAlloc>
default_heaps::ThreadHeap* OndrelDefaultAllocator<LLAlloc>::AdoptHeap()
{
    using namespace default_heaps;
    if (m_HeapSlot < 0 || !ArmThreadExit())
        return nullptr;
    ThreadHeap* heap;
    {
        AllocatorLock::AutoLock lock(m_Mutex);
        heap = m_AbandonedHeaps;
        if (heap)
            m_AbandonedHeaps = heap->nextAbandoned;
        else
        {
            void* memory = LLAlloc::Malloc(sizeof(ThreadHeap));
            if (!memory)
                return nullptr;
            heap = new (memory) ThreadHeap();
            memset(heap->freeList, 0, sizeof(heap->freeList));
            memset(heap->own, 0xFF, sizeof(heap->own));
            heap->next = m_Heaps;
            m_Heaps = heap;
        }
        heap->nextAbandoned = nullptr;
    }
    t_HeapSlots[m_HeapSlot] = HeapSlot{m_AllocatorIdentifier, heap};
    return heap;
}

template <typename LLAlloc>
void OndrelDefaultAllocator<LLAlloc>::Retire(void* allocator, default_heaps::ThreadHeap* heap)
{
    OndrelDefaultAllocator* self = static_cast<OndrelDefaultAllocator*>(allocator);
    AllocatorLock::AutoLock lock(self->m_Mutex);
    heap->nextAbandoned = self->m_AbandonedHeaps;
    self->m_AbandonedHeaps = heap;
}

template <typename LLAlloc>
void OndrelDefaultAllocator<LLAlloc>::TakeBackRemoteFrees(default_heaps::ThreadHeap* heap)
{
    using namespace default_heaps;
    void* p = heap->remoteFree.exchange(nullptr, std::memory_order_acquire);
    while (p)
    {
        void* next;
        memcpy(&next, p, sizeof(next));
        Chunk* chunk = reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(p) & kChunkMask);
        StoreWord(p, kFreeWord);
        memcpy(p, &heap->freeList[chunk->classIndex], sizeof(void*));
        heap->freeList[chunk->classIndex] = p;
        p = next;
    }
}

template <typename LLAlloc>
bool OndrelDefaultAllocator<LLAlloc>::MapChunk(default_heaps::Chunk* chunk)
{
    // Under the lock: levels are only added here.
    using namespace default_heaps;
    uintptr_t a = reinterpret_cast<uintptr_t>(chunk);
    if (a >> 48)
        return false;
    ChunkMap::Middle* middle = m_ChunkMap.top[a >> 40].load(std::memory_order_relaxed);
    if (!middle)
    {
        middle = static_cast<ChunkMap::Middle*>(LLAlloc::Calloc(1, sizeof(ChunkMap::Middle)));
        if (!middle)
            return false;
        m_ChunkMap.top[a >> 40].store(middle, std::memory_order_release);
    }
    ChunkMap::Leaf* leaf = middle->leaves[(a >> 28) & 4095].load(std::memory_order_relaxed);
    if (!leaf)
    {
        leaf = static_cast<ChunkMap::Leaf*>(LLAlloc::Calloc(1, sizeof(ChunkMap::Leaf)));
        if (!leaf)
            return false;
        middle->leaves[(a >> 28) & 4095].store(leaf, std::memory_order_release);
    }
    leaf->chunks[(a >> 16) & 4095].store(chunk, std::memory_order_release);
    return true;
}

template <typename LLAlloc>
bool OndrelDefaultAllocator<LLAlloc>::AddChunk(default_heaps::ThreadHeap* heap, int classIndex)
{
    using namespace default_heaps;
    Chunk* chunk;
    {
        AllocatorLock::AutoLock lock(m_Mutex);
        if (!m_SpareChunks)
        {
            void* batch = LLAlloc::Malloc(kBatchBytes);
            if (!batch)
                return false;
            memcpy(static_cast<unsigned char*>(batch) + kBatchBytes - sizeof(void*), &m_Batches, sizeof(void*));
            m_Batches = batch;
            uintptr_t first = (reinterpret_cast<uintptr_t>(batch) + kChunkSize - 1) & kChunkMask;
            for (int i = kChunksPerBatch - 1; i >= 0; --i)
            {
                Chunk* spare = reinterpret_cast<Chunk*>(first + static_cast<uintptr_t>(i) * kChunkSize);
                spare->next = m_SpareChunks;
                m_SpareChunks = spare;
            }
        }
        chunk = m_SpareChunks;
        uint32_t slotBytes = ClassSlotBytes(classIndex);
        chunk->heap = heap;
        chunk->slotBytes = slotBytes;
        chunk->slotCount = static_cast<uint32_t>((kChunkSize - kFirstSlotOffset) / slotBytes);
        chunk->reciprocal = static_cast<uint32_t>((uint64_t(1) << 32) / slotBytes + 1);
        chunk->classIndex = classIndex;
        // Every slot is free and on the class list before the chunk can be found.
        unsigned char* user = chunk->FirstUser();
        void* list = heap->freeList[classIndex];
        for (uint32_t i = chunk->slotCount; i-- > 0;)
        {
            unsigned char* p = user + static_cast<size_t>(i) * slotBytes;
            StoreWord(p, kFreeWord);
            memcpy(p, &list, sizeof(void*));
            list = p;
        }
        if (!MapChunk(chunk))
            return false;
        m_SpareChunks = chunk->next;
        chunk->next = heap->chunks;
        heap->chunks = chunk;
        heap->freeList[classIndex] = list;
        OwnChunk& own = heap->own[(reinterpret_cast<uintptr_t>(chunk) >> 16) & (kOwnChunkCount - 1)];
        own.base = reinterpret_cast<uintptr_t>(chunk);
        own.reciprocal = chunk->reciprocal;
        own.slotBytes = static_cast<uint16_t>(slotBytes);
        own.slotCount = static_cast<uint16_t>(chunk->slotCount);
        own.classIndex = classIndex;
    }
    return true;
}

template <typename LLAlloc>
__attribute__((always_inline)) inline bool OndrelDefaultAllocator<LLAlloc>::FreeSmall(default_heaps::Chunk* chunk, void* ptr)
{
    using namespace default_heaps;
    if (SlotIndex(chunk, ptr) < 0)
        return false;
    uint64_t word = LoadWord(ptr);
    if (word & 1)
        return false; // already free
    ThreadHeap* heap = chunk->heap;
    if (heap != CurrentHeap())
        return FreeRemote(heap, ptr, word);
    StoreWord(ptr, kFreeWord);
    memcpy(ptr, &heap->freeList[chunk->classIndex], sizeof(void*));
    heap->freeList[chunk->classIndex] = ptr;
    AddRelaxed(heap->bytes, -static_cast<int64_t>(word >> 1));
    AddRelaxed(heap->blocks, -1);
    return true;
}

template <typename LLAlloc>
__attribute__((noinline)) bool OndrelDefaultAllocator<LLAlloc>::FreeRemote(default_heaps::ThreadHeap* heap, void* ptr, uint64_t word)
{
    // Another thread's block (or one whose thread exited): counted off its heap, and handed
    // back through the heap's remote list.
    using namespace default_heaps;
    int64_t size = static_cast<int64_t>(word >> 1);
    StoreWord(ptr, word | 1);
    heap->remoteBytes.fetch_add(size, std::memory_order_relaxed);
    heap->remoteBlocks.fetch_add(1, std::memory_order_relaxed);
    void* head = heap->remoteFree.load(std::memory_order_relaxed);
    do
        memcpy(ptr, &head, sizeof(void*));
    while (!heap->remoteFree.compare_exchange_weak(head, ptr, std::memory_order_release, std::memory_order_relaxed));
    return true;
}

template <typename LLAlloc>
typename OndrelDefaultAllocator<LLAlloc>::Totals OndrelDefaultAllocator<LLAlloc>::SumHeaps() const
{
    Totals totals{0, 0, 0};
    for (const default_heaps::ThreadHeap* heap = m_Heaps; heap; heap = heap->next)
    {
        totals.bytes += heap->LiveBytes();
        totals.blocks += heap->LiveBlocks();
        totals.peaks += heap->peak.load(std::memory_order_relaxed);
    }
    return totals;
}

template <typename LLAlloc>
size_t OndrelDefaultAllocator<LLAlloc>::GetAllocatedMemorySize() const
{
    AllocatorLock::AutoLock lock(m_Mutex);
    return static_cast<size_t>(static_cast<int64_t>(m_TotalRequestedBytes) + SumHeaps().bytes);
}

template <typename LLAlloc>
size_t OndrelDefaultAllocator<LLAlloc>::GetReservedMemorySize() const
{
    AllocatorLock::AutoLock lock(m_Mutex);
    Totals totals = SumHeaps();
    return static_cast<size_t>(static_cast<int64_t>(m_TotalReservedBytes) + totals.bytes + totals.blocks * static_cast<int64_t>(kBookKeepingPerBlock));
}

template <typename LLAlloc>
size_t OndrelDefaultAllocator<LLAlloc>::GetBookKeepingMemorySize() const
{
    AllocatorLock::AutoLock lock(m_Mutex);
    return static_cast<size_t>(static_cast<int64_t>(m_BookKeepingMemoryUsage) + SumHeaps().blocks * static_cast<int64_t>(kBookKeepingPerBlock));
}

template <typename LLAlloc>
size_t OndrelDefaultAllocator<LLAlloc>::GetPeakAllocatedMemorySize() const
{
    AllocatorLock::AutoLock lock(m_Mutex);
    Totals totals = SumHeaps();
    int64_t combined = static_cast<int64_t>(m_PeakRequestedBytes);
    int64_t withHeaps = static_cast<int64_t>(m_TotalRequestedBytes) + totals.peaks;
    return static_cast<size_t>(withHeaps > combined ? withHeaps : combined);
}

template <typename LLAlloc>
int OndrelDefaultAllocator<LLAlloc>::GetNumberOfAllocations() const
{
    AllocatorLock::AutoLock lock(m_Mutex);
    return static_cast<int>(m_NumAllocations + SumHeaps().blocks);
}

template <typename LLAlloc>
int OndrelDefaultAllocator<LLAlloc>::GetThreadHeapCount() const
{
    AllocatorLock::AutoLock lock(m_Mutex);
    int n = 0;
    for (const default_heaps::ThreadHeap* heap = m_Heaps; heap; heap = heap->next)
        ++n;
    return n;
}

template <typename LLAlloc>
void* OndrelDefaultAllocator<LLAlloc>::Allocate(size_t size, size_t align)
{
    if (align <= 16 && size <= default_heaps::kLargestSmallSize)
        if (void* p = AllocateSmall(size))
            return p;
    if (align < 16)
        align = 16;
    if (size > SIZE_MAX - align - 7)
        return nullptr;
    size_t rawSize = allocation_header::RawSize(size, align);
    void* raw = LLAlloc::Malloc(rawSize);
    if (!raw)
        return nullptr;
    void* user = allocation_header::Write(raw, size, align);
    AllocatorLock::AutoLock lock(m_Mutex);
    if (!Record(user))
    {
        LLAlloc::Free(raw, rawSize);
        return nullptr;
    }
    RegisterAllocation(size, kBookKeepingPerBlock);
    return user;
}

template <typename LLAlloc>
bool OndrelDefaultAllocator<LLAlloc>::ReleaseBlock(void* ptr)
{
    if (!Unrecord(ptr))
        return false;
    RegisterDeallocation(allocation_header::Size(ptr), kBookKeepingPerBlock);
    return true;
}

template <typename LLAlloc>
void OndrelDefaultAllocator<LLAlloc>::Deallocate(void* ptr)
{
    // A block this allocator never recorded is left alone rather than misfreed.
    TryDeallocate(ptr);
}

template <typename LLAlloc>
bool OndrelDefaultAllocator<LLAlloc>::TryDeallocate(void* ptr)
{
    if (!ptr)
        return false;
    using namespace default_heaps;
    if (ThreadHeap* heap = CurrentHeap())
    {
        // The calling thread's own chunk: no walk through the chunk map.
        const uintptr_t a = reinterpret_cast<uintptr_t>(ptr);
        const OwnChunk& own = heap->own[(a >> 16) & (kOwnChunkCount - 1)];
        if (own.base == (a & kChunkMask))
        {
            const uintptr_t offset = a - own.base - (kFirstSlotOffset + 8);
            const uint32_t index = static_cast<uint32_t>((static_cast<uint64_t>(offset) * own.reciprocal) >> 32);
            if (offset >= kChunkSize || index >= own.slotCount || static_cast<uintptr_t>(index) * own.slotBytes != offset)
                return false;
            const uint64_t word = LoadWord(ptr);
            if (word & 1)
                return false; // already free
            StoreWord(ptr, kFreeWord);
            memcpy(ptr, &heap->freeList[own.classIndex], sizeof(void*));
            heap->freeList[own.classIndex] = ptr;
            AddRelaxed(heap->bytes, -static_cast<int64_t>(word >> 1));
            AddRelaxed(heap->blocks, -1);
            return true;
        }
    }
    if (Chunk* chunk = m_ChunkMap.Find(ptr))
        return FreeSmall(chunk, ptr);
    {
        AllocatorLock::AutoLock lock(m_Mutex);
        if (!ReleaseBlock(ptr))
            return false;
    }
    LLAlloc::Free(allocation_header::Raw(ptr), allocation_header::RawSize(allocation_header::Size(ptr), 16));
    return true;
}

template <typename LLAlloc>
bool OndrelDefaultAllocator<LLAlloc>::ReserveRecordRoom()
{
    static constexpr size_t kTableSizes[4] = {kLeafTableSize, kThirdTableSize, kSecondTableSize, kRootTableSize};
    for (int level = 0; level < 4; ++level)
        if (!m_SpareTables[level] && !(m_SpareTables[level] = LLAlloc::Calloc(1, kTableSizes[level])))
            return false;
    for (int i = 1; i < m_RegionCapacity; ++i)
        if (!m_Regions[i].root)
            return true;
    const int capacity = m_RegionCapacity * 2;
    Region* grown = static_cast<Region*>(LLAlloc::Calloc(static_cast<size_t>(capacity), sizeof(Region)));
    if (!grown)
        return false;
    memcpy(grown, m_Regions, sizeof(Region) * m_RegionCapacity);
    if (m_Regions != m_InlineRegions)
        LLAlloc::Free(m_Regions, sizeof(Region) * m_RegionCapacity);
    m_Regions = grown;
    m_RegionCapacity = capacity;
    return true;
}

template <typename LLAlloc>
void* OndrelDefaultAllocator<LLAlloc>::ReallocateLarge(void* ptr, size_t size, size_t align)
{
    AllocatorLock::AutoLock lock(m_Mutex);
    if (!IsRecordedOrLastResized(ptr))
        return nullptr;
    return ResizeRecorded(ptr, size, align);
}

template <typename LLAlloc>
void* OndrelDefaultAllocator<LLAlloc>::ResizeRecorded(void* ptr, size_t size, size_t align)
{
    using namespace allocation_header;
    const size_t oldSize = Size(ptr);
    const size_t oldOffset = Gap(ptr) + kHeaderSize;
    unsigned char* oldRaw = static_cast<unsigned char*>(ptr) - oldOffset;
    if (GapFor(oldRaw, align) + kHeaderSize == oldOffset)
    {
        const size_t room = ptr == m_LastResized.load(std::memory_order_relaxed) ? m_LastResizedRoom : RoomOf(oldRaw);
        const size_t end = oldOffset + size; // StaysLarge leaves room for the offset
        if (end <= room && room - end < kInPlaceSlack)
        {
            const uint64_t word = static_cast<uint64_t>(size) * 2 + (oldOffset != kHeaderSize ? 1 : 0);
            memcpy(oldRaw + oldOffset - kHeaderSize, &word, sizeof(word));
            RegisterResize(oldSize, size);
            m_LastResized.store(ptr, std::memory_order_relaxed);
            m_LastResizedRoom = room;
            m_LastResizedAlign = align;
            m_LastResizedOffset = oldOffset;
            return ptr;
        }
    }
    if (!ReserveRecordRoom())
        return nullptr;
    const size_t kept = oldSize < size ? oldSize : size;
    // Room for the new alignment, and for the kept bytes where they are now (a block of a
    // larger alignment may start further in than the new one needs).
    size_t rawSize = RawSize(size, align);
    if (rawSize < oldOffset + kept)
        rawSize = oldOffset + kept;
    unsigned char* raw = static_cast<unsigned char*>(LLAlloc::Realloc(oldRaw, rawSize, RawSize(oldSize, 16)));
    if (!raw)
        return nullptr;
    const size_t newOffset = GapFor(raw, align) + kHeaderSize;
    void* user;
    if (raw == oldRaw && newOffset == oldOffset)
    {
        // Resized where it was: the gap stays as written, only the size word changes.
        user = ptr;
        const uint64_t word = static_cast<uint64_t>(size) * 2 + (newOffset != kHeaderSize ? 1 : 0);
        memcpy(raw + newOffset - kHeaderSize, &word, sizeof(word));
    }
    else
    {
        if (newOffset != oldOffset)
            memmove(raw + newOffset, raw + oldOffset, kept);
        user = Write(raw, size, align);
    }
    if (user != ptr)
    {
        Record(user); // cannot fail after ReserveRecordRoom
        Unrecord(ptr);
    }
    RegisterResize(oldSize, size);
    m_LastResized.store(user, std::memory_order_relaxed);
    m_LastResizedRoom = RoomOf(raw);
    m_LastResizedAlign = align;
    m_LastResizedOffset = GapFor(raw, align) + kHeaderSize;
    return user;
}

template <typename LLAlloc>
void* OndrelDefaultAllocator<LLAlloc>::Reallocate(void* ptr, size_t size, size_t align)
{
    if (!ptr)
        return Allocate(size, align);
    // A system heap block that stays one is resized where it is when the system can.
    if (StaysLarge(size, align) && !m_ChunkMap.Find(ptr))
        if (void* p = ReallocateLarge(ptr, size, align < 16 ? 16 : align))
            return p;
    return MoveToNewBlock(ptr, size, align);
}

template <typename LLAlloc>
void* OndrelDefaultAllocator<LLAlloc>::MoveToNewBlock(void* ptr, size_t size, size_t align)
{
    // A new block is recorded before the old one is released, so a failure at any step leaves
    // the old block valid and recorded.
    void* p = Allocate(size, align);
    if (!p)
        return nullptr;
    size_t oldSize = allocation_header::Size(ptr);
    memcpy(p, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return p;
}

template <typename LLAlloc>
__attribute__((always_inline)) inline void* OndrelDefaultAllocator<LLAlloc>::ResizeLastInPlace(void* ptr, size_t size, size_t align)
{
    if (ptr != m_LastResized.load(std::memory_order_relaxed) || !StaysLarge(size, align))
        return nullptr;
    AllocatorLock::AutoLock lock(m_Mutex);
    if (ptr != m_LastResized.load(std::memory_order_relaxed) || align != m_LastResizedAlign)
        return nullptr;
    const size_t end = m_LastResizedOffset + size;
    if (end > m_LastResizedRoom || m_LastResizedRoom - end >= kInPlaceSlack)
        return nullptr;
    const uint64_t word = allocation_header::Word(ptr);
    const uint64_t resized = static_cast<uint64_t>(size) * 2 + (word & 1);
    memcpy(static_cast<unsigned char*>(ptr) - allocation_header::kHeaderSize, &resized, sizeof(resized));
    RegisterResize(static_cast<size_t>(word >> 1), size);
    return ptr;
}

template <typename LLAlloc>
void* OndrelDefaultAllocator<LLAlloc>::TryReallocate(void* ptr, size_t size, size_t align, bool& owned)
{
    owned = false;
    if (!ptr)
        return nullptr;
    if (ptr == m_LastResized.load(std::memory_order_relaxed))
    {
        // The block resized last, as a growing or shrinking array's is again and again: known
        // recorded once the lock confirms the hint, so the chunk map and the tables are not asked.
        {
            AllocatorLock::AutoLock lock(m_Mutex);
            if (ptr == m_LastResized.load(std::memory_order_relaxed))
            {
                owned = true;
                if (StaysLarge(size, align))
                    if (void* p = ResizeRecorded(ptr, size, align < 16 ? 16 : align))
                        return p;
            }
        }
        if (owned)
            return MoveToNewBlock(ptr, size, align);
    }
    if (default_heaps::Chunk* chunk = m_ChunkMap.Find(ptr))
    {
        // A thread heap block: ours when it is a live slot of one of our chunks.
        if (default_heaps::SlotIndex(chunk, ptr) < 0 || (default_heaps::LoadWord(ptr) & 1) != 0)
            return nullptr;
        owned = true;
        return MoveToNewBlock(ptr, size, align);
    }
    {
        AllocatorLock::AutoLock lock(m_Mutex);
        if (!IsRecordedOrLastResized(ptr))
            return nullptr;
        owned = true;
        if (StaysLarge(size, align))
            if (void* p = ResizeRecorded(ptr, size, align < 16 ? 16 : align))
                return p;
    }
    return MoveToNewBlock(ptr, size, align);
}

template <typename LLAlloc>
bool OndrelDefaultAllocator<LLAlloc>::Contains(const void* ptr) const
{
    if (!ptr)
        return false;
    if (default_heaps::Chunk* chunk = m_ChunkMap.Find(ptr))
        return default_heaps::SlotIndex(chunk, ptr) >= 0 && (default_heaps::LoadWord(ptr) & 1) == 0;
    AllocatorLock::AutoLock lock(m_Mutex);
    return IsRecorded(ptr);
}

template <typename LLAlloc>
int OndrelDefaultAllocator<LLAlloc>::GetRegionCount() const
{
    AllocatorLock::AutoLock lock(m_Mutex);
    int n = 0;
    for (int i = 0; i < m_RegionCapacity; ++i)
        if (m_Regions[i].root)
            ++n;
    return n;
}

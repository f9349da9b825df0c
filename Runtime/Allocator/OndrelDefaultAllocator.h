// OndrelDefaultAllocator: system heap blocks with a one-word header, every live block recorded in
// a four-level address table per 4 GiB region so that ownership questions are exact. Serves
// almost every label. Thread-safe (one short-hold lock guards the statistics and the tables).
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Allocator/AllocationHeader.h"
#include "Runtime/Allocator/AllocatorLock.h"
#include "Runtime/Allocator/BaseAllocator.h"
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

    explicit OndrelDefaultAllocator(const char* name);
    ~OndrelDefaultAllocator() override;

    void* Allocate(size_t size, size_t align) override;
    void* Reallocate(void* ptr, size_t size, size_t align) override;
    void Deallocate(void* ptr) override;
    // One lock for the ownership test and the release together.
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override { return ptr ? allocation_header::Size(ptr) : 0; }

    int GetRegionCount() const;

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
    // Clears the block's bit and releases emptied tables; false when the block is not recorded.
    bool Unrecord(const void* ptr);
    bool IsRecorded(const void* ptr) const;

    Region m_InlineRegions[kInitialRegionSlots];
    Region* m_Regions;
    int m_RegionCapacity;
    mutable int m_LastRegion; // a hint for FindRegion (under the lock)
    mutable AllocatorLock m_Mutex;
    // One emptied table per size is kept for the next block instead of going back to the
    // system at once, so that a block alone in its range does not make and free four tables
    // on every allocate/free pair. Spare tables are not counted as bookkeeping.
    void* m_SpareTables[4];
};

template <typename LLAlloc>
OndrelDefaultAllocator<LLAlloc>::OndrelDefaultAllocator(const char* name)
    : BaseAllocator(name)
    , m_Regions(m_InlineRegions)
    , m_RegionCapacity(kInitialRegionSlots)
    , m_LastRegion(0)
    , m_SpareTables{}
{
    memset(m_InlineRegions, 0, sizeof(m_InlineRegions));
}

template <typename LLAlloc>
OndrelDefaultAllocator<LLAlloc>::~OndrelDefaultAllocator()
{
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
void* OndrelDefaultAllocator<LLAlloc>::Allocate(size_t size, size_t align)
{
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
    {
        AllocatorLock::AutoLock lock(m_Mutex);
        if (!ReleaseBlock(ptr))
            return false;
    }
    LLAlloc::Free(allocation_header::Raw(ptr), allocation_header::RawSize(allocation_header::Size(ptr), 16));
    return true;
}

template <typename LLAlloc>
void* OndrelDefaultAllocator<LLAlloc>::Reallocate(void* ptr, size_t size, size_t align)
{
    if (!ptr)
        return Allocate(size, align);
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
bool OndrelDefaultAllocator<LLAlloc>::Contains(const void* ptr) const
{
    if (!ptr)
        return false;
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

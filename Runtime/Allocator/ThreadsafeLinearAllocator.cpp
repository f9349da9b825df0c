#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Memory/MemoryLogSink.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
    constexpr uint64_t kMagicMask = 0x0FFFFFFF;
    constexpr size_t kMaxOffset = (size_t(1) << 23) - 1;

    inline uint64_t ReadWord(const void* ptr)
    {
        uint64_t word;
        memcpy(&word, static_cast<const char*>(ptr) - 8, 8);
        return word;
    }
    inline void WriteWord(void* ptr, uint64_t word) { memcpy(static_cast<char*>(ptr) - 8, &word, 8); }
    inline uint64_t MagicOf(uint64_t word) { return (word >> 32) & kMagicMask; }
}

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlockCount, const char* name, MemoryManager* manager)
    : BaseAllocator(name)
    , m_Blocks(nullptr)
    , m_BlockMemory(nullptr)
    , m_CurrentBlock(-1)
    , m_NumBlocks(0)
    , m_OverflowCount(0)
    , m_BlockSize(blockSize)
    , m_MaxBlocks(maxBlockCount < 1 ? 1 : (maxBlockCount > 256 ? 256 : maxBlockCount)) // 8 bits of block index
    , m_FrameIndex(0)
    , m_Manager(manager ? manager : &GetMemoryManager())
{
    m_OverflowList.prev = m_OverflowList.next = &m_OverflowList;
    m_OverflowList.user = nullptr;
    for (FrameShard& shard : m_FrameLive)
        for (auto& live : shard.live)
            live.store(0, std::memory_order_relaxed);
    void* table = nullptr;
    m_BlockMemory = static_cast<char**>(LowLevelAllocator::Calloc(static_cast<size_t>(m_MaxBlocks), sizeof(char*)));
    if (!m_BlockMemory || posix_memalign(&table, alignof(Block), sizeof(Block) * static_cast<size_t>(m_MaxBlocks)) != 0)
    {
        LowLevelAllocator::Free(m_BlockMemory, 0);
        m_BlockMemory = nullptr;
        return;
    }
    m_Blocks = static_cast<Block*>(table);
    for (int i = 0; i < m_MaxBlocks; ++i)
        new (&m_Blocks[i]) Block{{0}};
    Mutex::AutoLock lock(m_Mutex);
    SelectBlock();
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    if (!m_Blocks)
        return;
    for (int i = 0; i < m_NumBlocks.load(); ++i)
        LowLevelAllocator::Free(m_BlockMemory[i], static_cast<size_t>(m_BlockSize));
    free(m_Blocks);
    LowLevelAllocator::Free(m_BlockMemory, 0);
    m_Blocks = nullptr;
}

int ThreadsafeLinearAllocator::ShardOfThisThread()
{
    static std::atomic<int> s_NextShard{0};
    thread_local int t_Shard = s_NextShard.fetch_add(1, std::memory_order_relaxed) % kFrameShards;
    return t_Shard;
}

bool ThreadsafeLinearAllocator::Recycle(int index)
{
    // Only a block with nothing live may be reset; a late allocation racing in makes the
    // exchange fail.
    uint64_t state = m_Blocks[index].state.load();
    while (LiveOf(state) == 0)
    {
        if (m_Blocks[index].state.compare_exchange_weak(state, 0))
        {
            m_CurrentBlock.store(index);
            return true;
        }
    }
    return false;
}

bool ThreadsafeLinearAllocator::SelectBlock()
{
    int current = m_CurrentBlock.load();
    int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
        if (i != current && Recycle(i))
            return true;
    if (count >= m_MaxBlocks)
        return false;
    char* memory = static_cast<char*>(LowLevelAllocator::Malloc(static_cast<size_t>(m_BlockSize)));
    if (!memory)
        return false;
    m_BlockMemory[count] = memory;
    m_Blocks[count].state.store(0);
    m_NumBlocks.fetch_add(1);
    m_CurrentBlock.store(count);
    return true;
}

void* ThreadsafeLinearAllocator::Finish(char* raw, size_t size, size_t align, int blockIndex, bool overflow)
{
    uintptr_t user = (reinterpret_cast<uintptr_t>(raw) + align + 15) / align * align;
    uint64_t offset = user - reinterpret_cast<uintptr_t>(raw);
    int frame = m_FrameIndex.load(std::memory_order_relaxed);
    uint64_t word = (overflow ? (uint64_t(1) << 8) : static_cast<uint64_t>(blockIndex & 0xFF)) | (offset << 9) | (kLiveMagic << 32) | (static_cast<uint64_t>(frame) << 60);
    void* p = reinterpret_cast<void*>(user);
    uint64_t size64 = size;
    memcpy(static_cast<char*>(p) - 16, &size64, 8);
    WriteWord(p, word);
    m_FrameLive[ShardOfThisThread()].live[frame].fetch_add(1, std::memory_order_relaxed);
    return p;
}

void* ThreadsafeLinearAllocator::Overflow(size_t total, size_t size, size_t align)
{
    m_OverflowCount.fetch_add(1);
    char* raw = total <= SIZE_MAX - sizeof(OverflowLink) ? static_cast<char*>(m_Manager->Allocate(total + sizeof(OverflowLink), 16, kMemTempOverflow, kAllocateOptionNone, __FILE__, __LINE__)) : nullptr;
    if (!raw)
    {
        m_OverflowCount.fetch_sub(1);
        return nullptr;
    }
    OverflowLink* link = reinterpret_cast<OverflowLink*>(raw);
    void* user = Finish(raw + sizeof(OverflowLink), size, align, 0, true);
    link->user = user;
    Mutex::AutoLock lock(m_OverflowMutex);
    link->next = m_OverflowList.next;
    link->prev = &m_OverflowList;
    m_OverflowList.next->prev = link;
    m_OverflowList.next = link;
    return user;
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t align)
{
    if (align < 16)
        align = 16;
    if (align + 15 > kMaxOffset || size > SIZE_MAX - align - 15 || !m_Blocks)
        return nullptr;
    size_t total = size + align + 15;
    if (total >= static_cast<size_t>(m_BlockSize))
        return Overflow(total, size, align);
    const uint64_t t = total;
    for (;;)
    {
        int index = m_CurrentBlock.load();
        if (index < 0)
            return Overflow(total, size, align);
        Block& block = m_Blocks[index];
        uint64_t before = block.state.fetch_add(kOneLive + t);
        // The block may have been retired and recycled since it was read as current: the space
        // is only used while it is still current (our live count keeps it from being reset).
        if (m_CurrentBlock.load() != index)
        {
            block.state.fetch_sub(kOneLive);
            continue;
        }
        uint64_t end = static_cast<uint64_t>(OffsetOf(before)) + t;
        if (end <= static_cast<uint64_t>(m_BlockSize))
            return Finish(m_BlockMemory[index] + end - t, size, align, index, false);
        block.state.fetch_sub(kOneLive);
        Mutex::AutoLock lock(m_Mutex);
        if (m_CurrentBlock.load() == index && !SelectBlock())
        {
            int expected = index;
            m_CurrentBlock.compare_exchange_strong(expected, -1);
            return Overflow(total, size, align);
        }
    }
}

void ThreadsafeLinearAllocator::Deallocate(void* ptr)
{
    if (!ptr)
        return;
    uint64_t word = ReadWord(ptr);
    if (MagicOf(word) != kLiveMagic)
    {
        MemoryLogSink("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!", __FILE__, __LINE__, kMemoryLogError);
        return;
    }
    WriteWord(ptr, (word & ~(kMagicMask << 32)) | (kFreedMagic << 32));
    m_FrameLive[ShardOfThisThread()].live[(word >> 60) & 3].fetch_sub(1, std::memory_order_relaxed);
    char* raw = static_cast<char*>(ptr) - ((word >> 9) & kMaxOffset);
    if (word & (uint64_t(1) << 8))
    {
        OverflowLink* link = reinterpret_cast<OverflowLink*>(raw - sizeof(OverflowLink));
        {
            Mutex::AutoLock lock(m_OverflowMutex);
            link->prev->next = link->next;
            link->next->prev = link->prev;
        }
        m_Manager->Deallocate(link, kMemTempOverflow);
        m_OverflowCount.fetch_sub(1);
        return;
    }
    int index = static_cast<int>(word & 0xFF);
    if (LiveOf(m_Blocks[index].state.fetch_sub(kOneLive)) == 1 && m_CurrentBlock.load() < 0)
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_CurrentBlock.load() < 0)
            Recycle(index);
    }
}

void* ThreadsafeLinearAllocator::Reallocate(void* ptr, size_t size, size_t align)
{
    if (!ptr)
        return Allocate(size, align);
    if (align < 16)
        align = 16;
    size_t oldSize = GetPtrSize(ptr);
    if (oldSize >= size && reinterpret_cast<uintptr_t>(ptr) % align == 0)
        return ptr;
    void* p = Allocate(size, align);
    if (!p)
        return nullptr;
    memcpy(p, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return p;
}

bool ThreadsafeLinearAllocator::InBlocks(const void* ptr) const
{
    if (!m_Blocks)
        return false;
    int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
    {
        const char* memory = m_BlockMemory[i];
        if (ptr >= memory && ptr < memory + m_BlockSize)
            return true;
    }
    return false;
}

bool ThreadsafeLinearAllocator::Contains(const void* ptr) const
{
    if (!ptr)
        return false;
    if (InBlocks(ptr))
        return true;
    if (m_OverflowCount.load() <= 0)
        return false;
    Mutex::AutoLock lock(m_OverflowMutex);
    for (const OverflowLink* link = m_OverflowList.next; link != &m_OverflowList; link = link->next)
        if (link->user == ptr)
            return true;
    return false;
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* ptr) const
{
    uint64_t size;
    memcpy(&size, static_cast<const char*>(ptr) - 16, 8);
    return static_cast<size_t>(size);
}

size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    size_t total = 0;
    int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
    {
        uint64_t state = m_Blocks[i].state.load(std::memory_order_relaxed);
        if (LiveOf(state) > 0)
            total += std::min<size_t>(OffsetOf(state), static_cast<size_t>(m_BlockSize));
    }
    return total;
}

size_t ThreadsafeLinearAllocator::GetReservedMemorySize() const
{
    return static_cast<size_t>(m_NumBlocks.load()) * static_cast<size_t>(m_BlockSize);
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    int next = (m_FrameIndex.load() + 1) % kFrameCount;
    int32_t stale = 0;
    for (FrameShard& shard : m_FrameLive)
        stale += shard.live[next].exchange(0);
    if (stale > 0)
        MemoryLogSink("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak", __FILE__, __LINE__, kMemoryLogWarning);
    m_FrameIndex.store(next);
    if (!cleanup || !m_Blocks)
        return;
    int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
    {
        if (LiveOf(m_Blocks[i].state.load()) != 0)
        {
            MemoryLogSink("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance", __FILE__, __LINE__, kMemoryLogWarning);
            return;
        }
    }
}

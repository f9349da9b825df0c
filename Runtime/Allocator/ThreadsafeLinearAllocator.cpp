/*
 * Bumps offsets through a few equal-sized blocks and resets a block only once nothing in it is
 * live. Small requests are carved from a chunk that the calling thread has reserved in the current
 * block, larger ones are taken from the block directly, and those that cannot be placed go to the
 * memory manager and are kept in a linked list. A block's state holds its live count in the upper
 * 32 bits and its offset in the lower 32, so one atomic operation changes both; a whole chunk
 * counts as one live reference. The 16 bytes below each user pointer tell a free which of these
 * routes the memory came by.
 */
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Memory/MemoryLogSink.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
    // The word 8 bytes below the user pointer holds the block index in bits 0-7, the overflow flag
    // in bit 8, the offset back to the raw start in bits 9-31, the magic in bits 32-59 and the
    // frame from bit 60. Block 3 with offset 16 gives 3 + 16 * 512 = 8195 in the low half. The
    // size lies 8 bytes further down.
    constexpr uint64_t kMagicMask = 0x0FFFFFFF;
    constexpr size_t kMaxOffset = (size_t(1) << 23) - 1;
    constexpr uint64_t kOverflowFlag = uint64_t(1) << 8;

    inline uint64_t ReadWord(const void* ptr)
    {
        uint64_t word;
        memcpy(&word, static_cast<const char*>(ptr) - 8, 8);
        return word;
    }
    inline void WriteWord(void* ptr, uint64_t word) { memcpy(static_cast<char*>(ptr) - 8, &word, 8); }
    inline uint64_t MagicOf(uint64_t word) { return (word >> 32) & kMagicMask; }
    inline uint64_t ReadSize(const void* ptr)
    {
        uint64_t size;
        memcpy(&size, static_cast<const char*>(ptr) - 16, 8);
        return size;
    }
    // Leaves at least 16 bytes for the header and moves at most align + 15 bytes, which is why
    // callers reserve size + align + 15. For raw 1000 and align 16 this is 1031 rounded down to
    // 1024, an offset of 24.
    inline uintptr_t UserFor(const char* raw, size_t align) { return (reinterpret_cast<uintptr_t>(raw) + align + 15) / align * align; }

    // Front slots are process-wide: a thread keeps one slot for every allocator with fronts.
    // Slots go back to a free list when their thread ends; the registry of allocators with fronts
    // lets the ending thread give back its chunks first. The lock is statically initialised so
    // that threads ending during process exit can still take it.
    constexpr int kUnassignedSlot = -1;
    // Unlike kUnassignedSlot, this is final for the thread: CurrentFront does not try to acquire a
    // slot again.
    constexpr int kNoSlot = -2;
    pthread_mutex_t g_SlotMutex = PTHREAD_MUTEX_INITIALIZER;
    // Cannot overflow, because a slot number is either held by one thread or listed here once.
    int g_FreeSlots[ThreadsafeLinearAllocator::kMaxFrontThreads];
    int g_FreeSlotCount = 0;
    int g_NextSlot = 0;
    ThreadsafeLinearAllocator* g_AllocatorsWithFronts = nullptr;

    struct SlotLock
    {
        SlotLock() { pthread_mutex_lock(&g_SlotMutex); }
        ~SlotLock() { pthread_mutex_unlock(&g_SlotMutex); }
    };
}

// Gives the thread's slot back when the thread ends.
struct ThreadFrontSlot
{
    bool held = false;
    ~ThreadFrontSlot()
    {
        int slot = ThreadsafeLinearAllocator::t_FrontSlot;
        ThreadsafeLinearAllocator::t_FrontSlot = kNoSlot; // frees made later on this thread take the shared paths
        if (!held || slot < 0)
            return;
        // Held for the whole walk: an allocator's destructor must take the same lock to unlink
        // itself before it frees its fronts. RetireFront may take an allocator's m_Mutex inside,
        // so the order is slot lock first, then m_Mutex.
        SlotLock lock;
        for (ThreadsafeLinearAllocator* a = g_AllocatorsWithFronts; a; a = a->m_NextWithFronts)
            a->RetireFront(&a->m_Fronts[slot]);
        // Returned only after every front at this index is retired, so the next thread to get the
        // slot starts without a chunk.
        g_FreeSlots[g_FreeSlotCount++] = slot;
    }
};

namespace
{
    thread_local ThreadFrontSlot t_SlotHolder;
}

__attribute__((noinline)) int ThreadsafeLinearAllocator::AcquireFrontSlot()
{
    int slot = kNoSlot;
    {
        SlotLock lock;
        if (g_FreeSlotCount > 0)
            slot = g_FreeSlots[--g_FreeSlotCount];
        else if (g_NextSlot < kMaxFrontThreads)
            slot = g_NextSlot++;
    }
    t_FrontSlot = slot;
    // Touching the thread-local holder makes its destructor run at thread end; a thread that got
    // no slot has nothing to give back.
    if (slot >= 0)
        t_SlotHolder.held = true;
    return slot;
}

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlockCount, const char* name, MemoryManager* manager)
    : BaseAllocator(name)
    , m_Blocks(nullptr)
    , m_BlockMemory(nullptr)
    , m_Fronts(nullptr)
    , m_BlockSize(blockSize)
    , m_MaxBlocks(maxBlockCount < 1 ? 1 : (maxBlockCount > 256 ? 256 : maxBlockCount)) // 8 bits of block index
    , m_FrameIndex(0)
    , m_Manager(manager ? manager : &GetMemoryManager())
    , m_NextWithFronts(nullptr)
    , m_CurrentBlock(-1)
    , m_NumBlocks(0)
    , m_OverflowCount(0)
    , m_FrameBaseline{}
{
    // The list is circular around this sentinel, so linking and unlinking need no case for an
    // empty list or for either end.
    m_OverflowList.prev = m_OverflowList.next = &m_OverflowList;
    m_OverflowList.user = nullptr;
    for (auto& live : m_SharedFrameLive)
        live.store(0, std::memory_order_relaxed);
    void* table = nullptr;
    m_BlockMemory = static_cast<char**>(LowLevelAllocator::Calloc(static_cast<size_t>(m_MaxBlocks), sizeof(char*)));
    // If either table fails, m_Blocks stays null and Allocate returns null for every request.
    if (!m_BlockMemory || posix_memalign(&table, alignof(Block), sizeof(Block) * static_cast<size_t>(m_MaxBlocks)) != 0)
    {
        LowLevelAllocator::Free(m_BlockMemory, 0);
        m_BlockMemory = nullptr;
        return;
    }
    m_Blocks = static_cast<Block*>(table);
    for (int i = 0; i < m_MaxBlocks; ++i)
        new (&m_Blocks[i]) Block{{0}};
    // Fronts are optional: without them small requests take the direct path too. The extra one at
    // index kMaxFrontThreads is shared, under m_SharedFrontMutex, by threads that have no slot.
    void* fronts = nullptr;
    if (blockSize >= kMinBlockSizeForChunks && posix_memalign(&fronts, alignof(Front), sizeof(Front) * (kMaxFrontThreads + 1)) == 0)
    {
        m_Fronts = static_cast<Front*>(fronts);
        for (int i = 0; i <= kMaxFrontThreads; ++i)
        {
            Front* f = new (&m_Fronts[i]) Front;
            f->cursor = f->end = nullptr;
            f->chunk.store(nullptr, std::memory_order_relaxed);
            f->block.store(0, std::memory_order_relaxed);
            f->allocations.store(0, std::memory_order_relaxed);
            f->ownFrees.store(0, std::memory_order_relaxed);
            for (auto& live : f->frameLive)
                live.store(0, std::memory_order_relaxed);
        }
        // Registered only once all fronts are initialised, because an ending thread may walk the
        // registry at once.
        SlotLock lock;
        m_NextWithFronts = g_AllocatorsWithFronts;
        g_AllocatorsWithFronts = this;
    }
    // SelectBlock and Recycle expect m_Mutex to be held. If no block can be had here,
    // m_CurrentBlock stays -1 and requests overflow to the manager.
    Mutex::AutoLock lock(m_Mutex);
    SelectBlock();
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    if (m_Fronts)
    {
        // Unlinking comes before the fronts are freed, so that an ending thread cannot reach them
        // through the registry.
        SlotLock lock;
        for (ThreadsafeLinearAllocator** link = &g_AllocatorsWithFronts; *link; link = &(*link)->m_NextWithFronts)
        {
            if (*link == this)
            {
                *link = m_NextWithFronts;
                break;
            }
        }
    }
    Mutex::AutoLock lock(m_Mutex);
    if (!m_Blocks)
        return;
    for (int i = 0; i < m_NumBlocks.load(); ++i)
        LowLevelAllocator::Free(m_BlockMemory[i], static_cast<size_t>(m_BlockSize));
    free(m_Blocks);
    free(m_Fronts);
    LowLevelAllocator::Free(m_BlockMemory, 0);
    m_Blocks = nullptr;
    m_Fronts = nullptr;
}

// Null sends the caller to the shared front and shared counters, either because there are no
// fronts or because this thread has no slot.
inline ThreadsafeLinearAllocator::Front* ThreadsafeLinearAllocator::CurrentFront() const
{
    if (!m_Fronts)
        return nullptr;
    int slot = t_FrontSlot;
    if (__builtin_expect(slot == kUnassignedSlot, 0))
        slot = AcquireFrontSlot();
    return slot >= 0 ? &m_Fronts[slot] : nullptr;
}

// A free is counted by the thread that frees, not the one that allocated, so a single counter can
// go negative. If thread A allocates and thread B frees, A holds 1 and B holds -1; only the sum
// over all fronts and the shared counter means anything.
inline __attribute__((always_inline)) void ThreadsafeLinearAllocator::CountFrame(Front* front, int frame, int delta)
{
    if (front)
        Bump(front->frameLive[frame], delta);
    else
        m_SharedFrameLive[frame].fetch_add(delta, std::memory_order_relaxed);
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
            // Made current only after the reset, so that threads reading the new index find the
            // offset back at 0.
            m_CurrentBlock.store(index);
            return true;
        }
    }
    return false;
}

// Prefers an idle block to a new one. The current block is skipped because callers come here when
// it is full or when there is none.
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
    // The memory pointer and state are in place before the count and the index are published,
    // since other threads read those without the mutex.
    m_BlockMemory[count] = memory;
    m_Blocks[count].state.store(0);
    m_NumBlocks.fetch_add(1);
    m_CurrentBlock.store(count);
    return true;
}

// True means "try again", also when another thread has already replaced the block. On failure the
// index becomes -1, which sends later requests straight to overflow until ReleaseBlockReference
// recycles a block.
bool ThreadsafeLinearAllocator::ReplaceFullBlock(int index)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_CurrentBlock.load() == index && !SelectBlock())
    {
        int expected = index;
        m_CurrentBlock.compare_exchange_strong(expected, -1);
        return false;
    }
    return true;
}

void ThreadsafeLinearAllocator::ReleaseBlockReference(int index)
{
    // An old count of 1 means this was the last reference. The block is recycled here only when
    // there is no current one; otherwise it waits for SelectBlock. The index is read again under
    // the mutex because another thread may have installed a block meanwhile.
    if (LiveOf(m_Blocks[index].state.fetch_sub(kOneLive)) == 1 && m_CurrentBlock.load() < 0)
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_CurrentBlock.load() < 0)
            Recycle(index);
    }
}

inline __attribute__((always_inline)) void* ThreadsafeLinearAllocator::Finish(char* raw, uintptr_t user, size_t size, int blockIndex, bool overflow, Front* counter)
{
    // Fits its 23 bits because Allocate rejects alignments where align + 15 exceeds kMaxOffset.
    uint64_t offset = user - reinterpret_cast<uintptr_t>(raw);
    int frame = m_FrameIndex.load(std::memory_order_relaxed);
    uint64_t word = (overflow ? kOverflowFlag : static_cast<uint64_t>(blockIndex & 0xFF)) | (offset << 9) | (kLiveMagic << 32) | (static_cast<uint64_t>(frame) << 60);
    void* p = reinterpret_cast<void*>(user);
    uint64_t size64 = size;
    memcpy(static_cast<char*>(p) - 16, &size64, 8);
    WriteWord(p, word);
    CountFrame(counter, frame, 1);
    return p;
}

void* ThreadsafeLinearAllocator::Overflow(size_t total, size_t size, size_t align)
{
    // Raised before linking and lowered only after unlinking, so the count is above zero whenever
    // the list has an entry and Contains can skip the lock when it is not.
    m_OverflowCount.fetch_add(1);
    char* raw = total <= SIZE_MAX - sizeof(OverflowLink) ? static_cast<char*>(m_Manager->Allocate(total + sizeof(OverflowLink), 16, kMemTempOverflow, kAllocateOptionNone, __FILE__, __LINE__)) : nullptr;
    if (!raw)
    {
        m_OverflowCount.fetch_sub(1);
        return nullptr;
    }
    // The link sits directly in front of the raw start, where Deallocate finds it by going back
    // the stored offset and then sizeof(OverflowLink).
    OverflowLink* link = reinterpret_cast<OverflowLink*>(raw);
    char* start = raw + sizeof(OverflowLink);
    void* user = Finish(start, UserFor(start, align), size, 0, true, CurrentFront());
    link->user = user;
    Mutex::AutoLock lock(m_OverflowMutex);
    link->next = m_OverflowList.next;
    link->prev = &m_OverflowList;
    m_OverflowList.next->prev = link;
    m_OverflowList.next = link;
    return user;
}

void ThreadsafeLinearAllocator::RetireFront(Front* front)
{
    ChunkHeader* chunk = front->chunk.load(std::memory_order_relaxed);
    if (!chunk)
        return;
    // While a chunk is current, its owner counts in the front and other threads subtract from
    // pending, which therefore stays at or below zero. Retiring merges the two: 10 allocations, 4
    // own frees and 3 foreign ones give -3 + 6 = 3, and the third later free sees an old value of
    // 1 and releases the block. If the sum is already 0 no free will follow, so the release
    // happens here.
    int64_t live = static_cast<int64_t>(front->allocations.load(std::memory_order_relaxed)) - front->ownFrees.load(std::memory_order_relaxed);
    front->chunk.store(nullptr, std::memory_order_release);
    front->cursor = front->end = nullptr;
    if (chunk->pending.fetch_add(live, std::memory_order_acq_rel) + live == 0)
        ReleaseBlockReference(front->block.load(std::memory_order_relaxed));
}

__attribute__((noinline)) bool ThreadsafeLinearAllocator::RefillFront(Front* front)
{
    // Leaves cursor and end null, so if no new chunk is found the next small request fails the
    // limit test and tries to refill again.
    RetireFront(front);
    for (;;)
    {
        int index = m_CurrentBlock.load();
        if (index < 0)
            return false;
        Block& block = m_Blocks[index];
        uint64_t state = block.state.load(std::memory_order_relaxed);
        bool reserved = false;
        uint32_t start = 0;
        for (;;)
        {
            // Direct allocations can leave the offset anywhere, so the start is rounded up to a
            // chunk boundary; the skipped bytes are lost until the block is reset. If kChunkSize
            // were 4096, offset 5000 would give a start of 8192.
            start = (OffsetOf(state) + kChunkSize - 1) & ~static_cast<uint32_t>(kChunkSize - 1);
            if (static_cast<uint64_t>(start) + kChunkSize > static_cast<uint64_t>(m_BlockSize))
                break;
            // Adds one live reference for the whole chunk, however many allocations it will hold.
            // A compare-exchange is needed because the new offset depends on the old one, and it
            // leaves a block that is too full unchanged.
            uint64_t desired = (static_cast<uint64_t>(LiveOf(state) + 1) << 32) | (start + kChunkSize);
            if (block.state.compare_exchange_weak(state, desired))
            {
                reserved = true;
                break;
            }
        }
        if (!reserved)
        {
            if (!ReplaceFullBlock(index))
                return false;
            continue;
        }
        // As for direct allocations: the block may have been retired and recycled since it was
        // read as current; the chunk is only used while the block is still current.
        if (m_CurrentBlock.load() != index)
        {
            block.state.fetch_sub(kOneLive);
            continue;
        }
        char* memory = m_BlockMemory[index] + start;
        ChunkHeader* chunk = reinterpret_cast<ChunkHeader*>(memory);
        // The chunk header and counters are reset before the release store of the chunk pointer,
        // which pairs with the acquire load in LiveAllocationsPerBlock.
        chunk->pending.store(0, std::memory_order_relaxed);
        front->cursor = memory + kChunkHeaderSize;
        front->end = memory + kChunkSize;
        front->block.store(index, std::memory_order_relaxed);
        front->allocations.store(0, std::memory_order_relaxed);
        front->ownFrees.store(0, std::memory_order_relaxed);
        front->chunk.store(chunk, std::memory_order_release);
        return true;
    }
}

inline __attribute__((always_inline)) void* ThreadsafeLinearAllocator::AllocateFromFront(Front* front, size_t size, size_t align)
{
    // The shared front serves many threads, so its frame counts go to the atomic shared counter.
    Front* counter = front == &m_Fronts[kMaxFrontThreads] ? nullptr : front;
    for (;;)
    {
        // The cursor stays 16-aligned; the header fills the 16 bytes below the user pointer.
        uintptr_t cursor = reinterpret_cast<uintptr_t>(front->cursor);
        // With the cursor at 0x1050, align 16 and size 20, user is 0x1060 and next is 0x1080.
        // Powers of two use a mask instead of a division.
        uintptr_t user = (align & (align - 1)) == 0 ? (cursor + 16 + align - 1) & ~(align - 1) : (cursor + 16 + align - 1) / align * align;
        uintptr_t next = (user + size + 15) & ~uintptr_t(15);
        if (next <= reinterpret_cast<uintptr_t>(front->end))
        {
            front->cursor = reinterpret_cast<char*>(next);
            // A separate load and store are enough because only the slot's thread, or the holder
            // of m_SharedFrontMutex, writes this counter.
            front->allocations.store(front->allocations.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            return Finish(reinterpret_cast<char*>(cursor), user, size, front->block.load(std::memory_order_relaxed), false, counter);
        }
        if (!RefillFront(front))
            return Overflow(size + align + 15, size, align);
    }
}

void* ThreadsafeLinearAllocator::AllocateDirect(size_t total, size_t size, size_t align)
{
    const uint64_t t = total;
    for (;;)
    {
        int index = m_CurrentBlock.load();
        if (index < 0)
            return Overflow(total, size, align);
        Block& block = m_Blocks[index];
        // Takes the space and the live reference in one step, so the block cannot be reset between
        // the two.
        uint64_t before = block.state.fetch_add(kOneLive + t);
        // The block may have been retired and recycled since it was read as current: the space
        // is only used while it is still current (our live count keeps it from being reset).
        if (m_CurrentBlock.load() != index)
        {
            // Only the live reference is given back. The offset stays advanced because other
            // threads may already have allocated beyond it, and the space returns with the next
            // reset.
            block.state.fetch_sub(kOneLive);
            continue;
        }
        // In a block of 65536 bytes at offset 60000, a total of 10000 ends at 70000 and does not
        // fit. The offset remains past the end, so later requests fail here too until the block is
        // replaced.
        uint64_t end = static_cast<uint64_t>(OffsetOf(before)) + t;
        if (end <= static_cast<uint64_t>(m_BlockSize))
        {
            char* raw = m_BlockMemory[index] + end - t;
            return Finish(raw, UserFor(raw, align), size, index, false, CurrentFront());
        }
        block.state.fetch_sub(kOneLive);
        if (!ReplaceFullBlock(index))
            return Overflow(total, size, align);
    }
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t align)
{
    if (align < 16)
        align = 16;
    // Also makes sure that size + align + 15 below cannot wrap.
    if (align + 15 > kMaxOffset || size > SIZE_MAX - align - 15 || !m_Blocks)
        return nullptr;
    size_t total = size + align + 15;
    if (m_Fronts && size <= kChunkSmallSize)
    {
        // Small requests always come from a chunk (or overflow), so that a free can tell them
        // from direct ones by their size alone.
        if (total > static_cast<size_t>(kChunkSize) - kChunkHeaderSize)
            return Overflow(total, size, align);
        if (Front* front = CurrentFront())
            return AllocateFromFront(front, size, align);
        Mutex::AutoLock lock(m_SharedFrontMutex);
        return AllocateFromFront(&m_Fronts[kMaxFrontThreads], size, align);
    }
    if (total >= static_cast<size_t>(m_BlockSize))
        return Overflow(total, size, align);
    return AllocateDirect(total, size, align);
}

bool ThreadsafeLinearAllocator::DeallocateIfOwned(void* ptr)
{
    if (FreeToOwnChunkIfThere(ptr))
        return true;
    // Ownership is settled before Deallocate reads the header below the pointer; for a foreign
    // pointer the result is false and nothing has been changed.
    if (!ThreadsafeLinearAllocator::Contains(ptr))
        return false;
    ThreadsafeLinearAllocator::Deallocate(ptr);
    return true;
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
    // Must precede the release of the memory, since another thread may reuse the block as soon as
    // the last reference is gone. A second free that still finds this header is reported instead
    // of being counted again.
    WriteWord(ptr, (word & ~(kMagicMask << 32)) | (kFreedMagic << 32));
    Front* mine = CurrentFront();
    // Uses the frame stored at allocation, not the current one, so that the pair cancels out in
    // the same frame's total.
    CountFrame(mine, static_cast<int>((word >> 60) & 3), -1);
    char* raw = static_cast<char*>(ptr) - ((word >> 9) & kMaxOffset);
    if (word & kOverflowFlag)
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
    // Repeats the size test of Allocate to learn whether the memory lies in a chunk; overflow
    // memory has already been handled above.
    if (m_Fronts && ReadSize(ptr) <= kChunkSmallSize)
    {
        ChunkHeader* chunk = ChunkOf(index, raw);
        if (mine && mine->chunk.load(std::memory_order_relaxed) == chunk)
        {
            FreeToOwnChunk(mine, chunk);
            return;
        }
        // An old value of 1 can only occur after the chunk was retired, so this was its last
        // allocation and the chunk's reference to the block can go.
        if (chunk->pending.fetch_sub(1, std::memory_order_acq_rel) == 1)
            ReleaseBlockReference(index);
        return;
    }
    ReleaseBlockReference(index);
}

void* ThreadsafeLinearAllocator::Reallocate(void* ptr, size_t size, size_t align)
{
    if (!ptr)
        return Allocate(size, align);
    if (align < 16)
        align = 16;
    size_t oldSize = GetPtrSize(ptr);
    // The recorded size is deliberately left as it was: Deallocate chooses between chunk and
    // direct by it, and writing a small size onto a direct allocation would send its free down the
    // wrong path.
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
    // Needs no lock, because blocks are only added while the allocator lives and are freed in the
    // destructor.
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
    // Most frees are of memory from the calling thread's own chunk: test its block first.
    int slot = t_FrontSlot;
    if (m_Fronts && slot >= 0 && m_Fronts[slot].chunk.load(std::memory_order_relaxed))
    {
        const char* memory = m_BlockMemory[m_Fronts[slot].block.load(std::memory_order_relaxed)];
        if (ptr >= memory && ptr < memory + m_BlockSize)
            return true;
    }
    if (InBlocks(ptr))
        return true;
    if (m_OverflowCount.load() <= 0)
        return false;
    Mutex::AutoLock lock(m_OverflowMutex);
    // Overflow memory matches only by its exact user pointer, whereas any address inside a block
    // counts as contained.
    for (const OverflowLink* link = m_OverflowList.next; link != &m_OverflowList; link = link->next)
        if (link->user == ptr)
            return true;
    return false;
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* ptr) const
{
    return static_cast<size_t>(ReadSize(ptr));
}

void ThreadsafeLinearAllocator::LiveAllocationsPerBlock(uint32_t* live, int count) const
{
    for (int i = 0; i < count; ++i)
        live[i] = LiveOf(m_Blocks[i].state.load(std::memory_order_relaxed));
    if (!m_Fronts)
        return;
    // A chunk that is still some thread's current one holds its block even when nothing in it
    // is live; that hold is not an allocation.
    for (int i = 0; i <= kMaxFrontThreads; ++i)
    {
        const Front& f = m_Fronts[i];
        const ChunkHeader* chunk = f.chunk.load(std::memory_order_acquire);
        if (!chunk)
            continue;
        int index = f.block.load(std::memory_order_relaxed);
        // Pending is zero or negative for a current chunk: 5 allocations, 2 own frees and 3
        // foreign ones give 5 - 2 - 3 = 0, so the block's count drops by one. The relaxed reads
        // make this a snapshot while other threads are running.
        int64_t outstanding = static_cast<int64_t>(f.allocations.load(std::memory_order_relaxed)) - f.ownFrees.load(std::memory_order_relaxed) + chunk->pending.load(std::memory_order_relaxed);
        if (outstanding == 0 && index >= 0 && index < count && live[index] > 0)
            --live[index];
    }
}

size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    if (!m_Blocks)
        return 0;
    uint32_t live[256];
    int count = m_NumBlocks.load();
    LiveAllocationsPerBlock(live, count);
    size_t total = 0;
    // A block with anything live counts up to its full offset, since freed space in it is not
    // reusable before a reset. The minimum is needed because failed direct requests push the
    // offset past the block's end.
    for (int i = 0; i < count; ++i)
        if (live[i] > 0)
            total += std::min<size_t>(OffsetOf(m_Blocks[i].state.load(std::memory_order_relaxed)), static_cast<size_t>(m_BlockSize));
    return total;
}

size_t ThreadsafeLinearAllocator::GetReservedMemorySize() const
{
    return static_cast<size_t>(m_NumBlocks.load()) * static_cast<size_t>(m_BlockSize);
}

void ThreadsafeLinearAllocator::ThreadCleanup()
{
    // Gives back only the chunk. The thread keeps its slot, and a later small request reserves a
    // new chunk.
    int slot = t_FrontSlot;
    if (m_Fronts && slot >= 0)
        RetireFront(&m_Fronts[slot]);
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    // Frame counts are kept per thread and never cleared under the threads' feet: clearing a
    // frame's count takes its total as the new baseline.
    int next = (m_FrameIndex.load() + 1) % kFrameCount;
    int64_t total = m_SharedFrameLive[next].load();
    if (m_Fronts)
        for (int i = 0; i <= kMaxFrontThreads; ++i)
            total += m_Fronts[i].frameLive[next].load(std::memory_order_relaxed);
    // The index about to be reused was last current kFrameCount calls ago, so whatever was added
    // to it since its baseline and not freed is stale. A total of 7 against a baseline of 5
    // reports a leak once and makes 7 the new baseline; later frees only make the difference
    // negative.
    int64_t stale = total - m_FrameBaseline[next];
    m_FrameBaseline[next] = total;
    if (stale > 0)
        MemoryLogSink("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak", __FILE__, __LINE__, kMemoryLogWarning);
    // Switched after the baseline is taken, so allocations tagged with the new frame are not
    // absorbed into it.
    m_FrameIndex.store(next);
    if (!cleanup || !m_Blocks)
        return;
    uint32_t live[256];
    int count = m_NumBlocks.load();
    LiveAllocationsPerBlock(live, count);
    for (int i = 0; i < count; ++i)
    {
        // Cleanup only reports: it frees nothing and stops at the first block that still has live
        // allocations.
        if (live[i] != 0)
        {
            MemoryLogSink("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance", __FILE__, __LINE__, kMemoryLogWarning);
            return;
        }
    }
}

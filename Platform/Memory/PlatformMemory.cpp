// Aligned heap blocks are tracked in a registry of their own (address -> raw block, size) so that
// the block-size query can answer for foreign or interior pointers without ever touching them.
#include "Platform/Memory/PlatformMemory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace platform
{
namespace
{
    // One slot of an open-addressed table: the aligned address handed out, the pointer free()
    // needs, and the recorded size.
    struct Entry
    {
        uintptr_t key;   // 0 = empty, 1 = removed
        void* raw;
        size_t size;
    };

    constexpr uintptr_t kEmpty = 0;
    constexpr uintptr_t kRemoved = 1;
    constexpr size_t kShardCount = 64;
    constexpr size_t kInitialCapacity = 256;

    // A spin lock keeps the registry free of any allocation and of static constructors.
    class SpinLock
    {
    public:
        void Lock()
        {
            // The inner loop only reads, so waiting threads do not keep stealing the cache line
            // from the holder; the exchange is tried again once the flag looks clear.
            while (m_Flag.exchange(true, std::memory_order_acquire))
                while (m_Flag.load(std::memory_order_relaxed))
                    __builtin_ia32_pause();
        }
        void Unlock() { m_Flag.store(false, std::memory_order_release); }
    private:
        std::atomic<bool> m_Flag{false};
    };

    // One independently locked part of the registry. Removed slots count in `used` but not in
    // `live`, because they still lengthen probe chains.
    struct Shard
    {
        SpinLock lock;
        Entry* entries = nullptr;
        size_t capacity = 0;  // power of two
        size_t used = 0;      // live + removed
        size_t live = 0;
        Entry* spare = nullptr;   // the table a same-size rebuild left behind, reused by the next one
        size_t spareCapacity = 0;
    };

    Shard g_Shards[kShardCount];

    inline size_t HashPointer(uintptr_t p)
    {
        // The low four bits are dropped because handed-out addresses are at least 16-byte aligned,
        // so those bits carry nothing.
        uint64_t x = p >> 4;
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        return static_cast<size_t>(x);
    }

    Entry* AllocateTable(size_t capacity)
    {
        void* p = mmap(nullptr, capacity * sizeof(Entry), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : static_cast<Entry*>(p);
    }

    // Returns true when the entry took a never-used slot (a reused removed slot adds no load).
    bool InsertNoGrow(Entry* entries, size_t capacity, const Entry& e)
    {
        // Capacity is a power of two, so the mask replaces a modulo. The loop has no other end
        // than a free slot, which Register guarantees by keeping the table at most half full.
        size_t mask = capacity - 1;
        for (size_t i = HashPointer(e.key) & mask;; i = (i + 1) & mask)
        {
            if (entries[i].key == kEmpty || entries[i].key == kRemoved)
            {
                const bool fresh = entries[i].key == kEmpty;
                entries[i] = e;
                return fresh;
            }
        }
    }

    bool Grow(Shard& s)
    {
        // The table doubles only when live entries pass a quarter of it. At capacity 256 with 129
        // slots wanted, 65 live entries lead to 512, while 64 or fewer rebuild at 256 and just
        // shed the removed slots.
        size_t newCapacity = s.capacity == 0 ? kInitialCapacity : (s.live * 4 > s.capacity ? s.capacity * 2 : s.capacity);
        // Allocate/free churn fills the table with removed slots and rebuilds it at the same size
        // again and again; the previous table is kept for that so the rebuild costs no system call.
        Entry* table;
        if (s.spare != nullptr && s.spareCapacity == newCapacity)
        {
            table = s.spare;
            // A reused table still holds its old entries, and zero means an empty slot. Tables
            // fresh from mmap are zeroed already.
            std::memset(table, 0, newCapacity * sizeof(Entry));
            s.spare = nullptr;
            s.spareCapacity = 0;
        }
        else
        {
            table = AllocateTable(newCapacity);
            if (!table)
                return false;
        }
        for (size_t i = 0; i < s.capacity; ++i)
            if (s.entries[i].key > kRemoved)
                InsertNoGrow(table, newCapacity, s.entries[i]);
        if (s.entries)
        {
            if (s.spare)
                munmap(s.spare, s.spareCapacity * sizeof(Entry));
            s.spare = s.entries;
            s.spareCapacity = s.capacity;
        }
        s.entries = table;
        s.capacity = newCapacity;
        // Only live entries were moved, so the removed slots no longer count towards the load.
        s.used = s.live;
        return true;
    }

    Entry* Find(Shard& s, uintptr_t key)
    {
        if (s.capacity == 0)
            return nullptr;
        size_t mask = s.capacity - 1;
        // Probing passes over removed slots and stops at an empty one. Emptying a freed slot
        // instead of marking it removed would cut off entries stored further along the chain.
        for (size_t i = HashPointer(key) & mask;; i = (i + 1) & mask)
        {
            if (s.entries[i].key == key)
                return &s.entries[i];
            if (s.entries[i].key == kEmpty)
                return nullptr;
        }
    }

    // The shard comes from bits 40 to 45 of the hash and the slot from the low bits, so addresses
    // that share a shard still spread over its table.
    inline Shard& ShardFor(uintptr_t key) { return g_Shards[(HashPointer(key) >> 40) & (kShardCount - 1)]; }

    bool Register(void* ptr, void* raw, size_t size)
    {
        uintptr_t key = reinterpret_cast<uintptr_t>(ptr);
        Shard& s = ShardFor(key);
        s.lock.Lock();
        // Keeps used slots, removed ones included, at or below half the capacity: with 256 slots
        // the 129th triggers Grow, since 129 * 2 exceeds 256. A failed Grow leaves the old table
        // as it was.
        if ((s.used + 1) * 2 > s.capacity && !Grow(s))
        {
            s.lock.Unlock();
            return false;
        }
        if (InsertNoGrow(s.entries, s.capacity, Entry{key, raw, size}))
            ++s.used;
        ++s.live;
        s.lock.Unlock();
        return true;
    }
}

void* AlignedAllocate(size_t size, size_t align)
{
    // A zero-byte request becomes one byte, and that is also the size the registry records for it.
    if (size == 0)
        size = 1;
    if (align <= 16)
        align = 16;
    bool powerOfTwo = (align & (align - 1)) == 0;
    // An alignment of 24 becomes 32 and 48 stays 48. `powerOfTwo` keeps its earlier answer, so 24
    // still takes the malloc path below.
    if (!powerOfTwo)
        align = (align + 15) & ~size_t(15);
    // Guards the sum `size + align` below against wrapping to a tiny allocation.
    if (size > SIZE_MAX - align)
        return nullptr;
    void* raw = nullptr;
    void* ptr = nullptr;
    if (powerOfTwo)
    {
        if (posix_memalign(&raw, align, size == 0 ? 1 : size) != 0)
            return nullptr;
        ptr = raw;
    }
    else
    {
        raw = malloc(size + align);
        if (!raw)
            return nullptr;
        uintptr_t p = reinterpret_cast<uintptr_t>(raw);
        // Rounds up by division, since a mask works only for powers of two: with align 48, address
        // 1000 becomes 1008. The `align` extra bytes cover the shift, which is at most align - 1.
        ptr = reinterpret_cast<void*>((p + align - 1) / align * align);
    }
    if (!Register(ptr, raw, size))
    {
        // A block missing from the registry could not be released through AlignedFree, so it is
        // given back here.
        free(raw);
        return nullptr;
    }
    return ptr;
}

bool AlignedFree(void* ptr)
{
    if (!ptr)
        return false;
    uintptr_t key = reinterpret_cast<uintptr_t>(ptr);
    Shard& s = ShardFor(key);
    s.lock.Lock();
    Entry* e = Find(s, key);
    if (!e)
    {
        s.lock.Unlock();
        return false;
    }
    void* raw = e->raw;
    // The entry is removed before free(raw). In the other order another thread could be given the
    // same address and register it while the old entry was still live.
    e->key = kRemoved;
    --s.live;
    s.lock.Unlock();
    free(raw);
    return true;
}

size_t AlignedBlockSize(const void* ptr)
{
    if (!ptr)
        return 0;
    uintptr_t key = reinterpret_cast<uintptr_t>(ptr);
    Shard& s = ShardFor(key);
    s.lock.Lock();
    Entry* e = Find(s, key);
    size_t size = e ? e->size : 0;
    s.lock.Unlock();
    return size;
}

size_t AlignedBlockCount()
{
    // Shards are locked one after another, so the total is exact only while no other thread
    // allocates or frees.
    size_t total = 0;
    for (Shard& s : g_Shards)
    {
        s.lock.Lock();
        total += s.live;
        s.lock.Unlock();
    }
    return total;
}

size_t PageSize()
{
    static const size_t kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return kPage;
}

void* MapAnonymous(void* hint, size_t length)
{
    void* p = mmap(hint, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

bool Unmap(void* address, size_t length)
{
    return munmap(address, length) == 0;
}

bool Protect(void* address, size_t length, PageAccess access)
{
    int prot = access == PageAccess::kNoAccess ? PROT_NONE : access == PageAccess::kReadOnly ? PROT_READ : PROT_READ | PROT_WRITE;
    return mprotect(address, length, prot) == 0;
}

bool AdviseNotNeeded(void* address, size_t length)
{
    // On Linux, private anonymous pages given up this way stay mapped and read as zeros when next
    // touched.
    return madvise(address, length, MADV_DONTNEED) == 0;
}
}

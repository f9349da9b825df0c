// ThreadsafeLinearAllocator: job memory that any thread allocates and frees within a few frames.
// Allocation bumps an offset in the current block; whole blocks are recycled once their last
// allocation is freed; overflow goes to TempOverflow. Thread-safe.
//
// Small requests are served from a per-thread front: each thread takes a chunk of the current
// block (one atomic operation on the shared block word) and bumps inside it with no atomic
// operation at all; frees by the chunk's own thread are plain counts, frees by other threads one
// atomic decrement on the chunk. A chunk keeps its block from being recycled until the thread
// has moved on from it and everything carved from it has been freed.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

class MemoryManager;

class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    static constexpr uint64_t kLiveMagic = 0x0D06F00D;
    static constexpr uint64_t kFreedMagic = 0x0DCDCDCD;
    static constexpr int kFrameCount = 4;
    static constexpr size_t kHeaderSize = 16;
    // Per-thread fronts: chunk size, the largest request a chunk serves, the smallest block
    // size that has fronts at all, and the number of threads that get a front of their own
    // (further threads share one front behind a lock).
    static constexpr int32_t kChunkSize = 32 * 1024;
    static constexpr size_t kChunkSmallSize = 4 * 1024;
    static constexpr int32_t kMinBlockSizeForChunks = 4 * kChunkSize;
    static constexpr int kMaxFrontThreads = 128;

    // A null manager means the process-wide one (it serves the TempOverflow label).
    ThreadsafeLinearAllocator(int blockSize, int maxBlockCount, const char* name, MemoryManager* manager = nullptr);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, size_t align) override;
    void* Reallocate(void* ptr, size_t size, size_t align) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override
    {
        Deallocate(ptr);
        return true;
    }
    bool Contains(const void* ptr) const override;
    // Contains, then Deallocate, in one call: false (nothing freed) for memory it does not own.
    bool DeallocateIfOwned(void* ptr);
    size_t GetPtrSize(const void* ptr) const override;
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    // Gives the calling thread's chunk back, so that an idle thread does not hold a block.
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    // The fast paths on the calling thread's own chunk: a 16-aligned request of 1 to
    // kChunkSmallSize bytes is carved with no atomic operation (null when the chunk has no room
    // or the thread has no front: use Allocate), and memory from that chunk is freed the same
    // way (false, nothing done, for any other pointer: use Deallocate).
    void* AllocateFromOwnChunk(size_t size)
    {
        int slot = t_FrontSlot;
        if (!m_Fronts || slot < 0 || size - 1 >= kChunkSmallSize)
            return nullptr;
        Front* front = &m_Fronts[slot];
        uintptr_t raw = reinterpret_cast<uintptr_t>(front->cursor);
        uintptr_t user = raw + kHeaderSize;
        uintptr_t next = user + ((size + 15) & ~size_t(15));
        if (next > reinterpret_cast<uintptr_t>(front->end))
            return nullptr;
        front->cursor = reinterpret_cast<char*>(next);
        Bump(front->allocations, 1);
        int frame = m_FrameIndex.load(std::memory_order_relaxed);
        WriteHeader(user, size, static_cast<uint64_t>(front->block.load(std::memory_order_relaxed) & 0xFF) | (uint64_t(kHeaderSize) << 9) | (kLiveMagic << 32) | (static_cast<uint64_t>(frame) << 60));
        Bump(front->frameLive[frame], 1);
        return reinterpret_cast<void*>(user);
    }
    bool FreeToOwnChunkIfThere(void* ptr)
    {
        int slot = t_FrontSlot;
        if (!m_Fronts || slot < 0)
            return false;
        Front* front = &m_Fronts[slot];
        char* chunk = reinterpret_cast<char*>(front->chunk.load(std::memory_order_relaxed));
        // A thread with no chunk owns nothing; the range is compared as integers so that no
        // pointer is formed outside the chunk.
        if (!chunk)
            return false;
        uintptr_t at = reinterpret_cast<uintptr_t>(ptr);
        uintptr_t base = reinterpret_cast<uintptr_t>(chunk);
        if (!(at > base && at < base + kChunkSize))
            return false;
        uint64_t word;
        memcpy(&word, static_cast<char*>(ptr) - 8, 8);
        if (((word >> 32) & 0x0FFFFFFF) != kLiveMagic)
            return false; // the slow path reports it
        word = (word & 0xF0000000FFFFFFFFull) | (kFreedMagic << 32);
        memcpy(static_cast<char*>(ptr) - 8, &word, 8);
        Bump(front->frameLive[(word >> 60) & 3], -1);
        FreeToOwnChunk(front, reinterpret_cast<ChunkHeader*>(chunk));
        return true;
    }

    int GetBlockCount() const { return m_NumBlocks.load(std::memory_order_relaxed); }
    int GetOverflowCount() const { return m_OverflowCount.load(std::memory_order_relaxed); }
    int GetCurrentBlockIndex() const { return m_CurrentBlock.load(std::memory_order_relaxed); }
    bool HasThreadFronts() const { return m_Fronts != nullptr; }

private:
    // A block's used offset (low 32 bits) and live count (high 32 bits) share one word, so that
    // an allocation is a single atomic add; each block's word has a cache line of its own, apart
    // from the read-mostly block addresses. The live count counts direct allocations and chunks.
    struct alignas(64) Block
    {
        std::atomic<uint64_t> state;
    };
    static constexpr uint64_t kOneLive = uint64_t(1) << 32;
    static uint32_t OffsetOf(uint64_t state) { return static_cast<uint32_t>(state); }
    static uint32_t LiveOf(uint64_t state) { return static_cast<uint32_t>(state >> 32); }

    // The first cache line of a chunk. `pending` is minus the frees made by other threads
    // while the chunk is some thread's current one; when the thread moves on it adds what is
    // still live by its own count, and whoever brings the sum to 0 releases the chunk's block.
    struct alignas(64) ChunkHeader
    {
        std::atomic<int64_t> pending;
    };
    static constexpr size_t kChunkHeaderSize = sizeof(ChunkHeader);

    // One thread's front. Cursor and end are touched by the owning thread only; the rest is
    // written by the owner only and read by statistics and clean-up checks.
    struct alignas(64) Front
    {
        char* cursor;
        char* end;
        std::atomic<ChunkHeader*> chunk;
        std::atomic<int32_t> block;
        std::atomic<uint32_t> allocations; // carved from the current chunk
        std::atomic<uint32_t> ownFrees;    // of those, freed by the owner while still current
        // Allocations minus frees per frame index, by this thread (may go negative).
        std::atomic<int32_t> frameLive[kFrameCount];
    };
    static_assert(sizeof(Front) == 64, "one cache line per front");

    // Overflow blocks are linked so that ownership is exact: their user pointers lie inside
    // blocks of the TempOverflow allocator, which cannot recognise them itself.
    struct OverflowLink
    {
        OverflowLink* prev;
        OverflowLink* next;
        void* user;
        uint64_t reserved;
    };

    // Makes block `index` empty and current if nothing in it is live (caller holds the mutex).
    bool Recycle(int index);
    bool SelectBlock();
    bool InBlocks(const void* ptr) const;
    // Called when the current block is full; false when the caller must overflow.
    bool ReplaceFullBlock(int index);
    void* AllocateDirect(size_t total, size_t size, size_t align);
    void* AllocateFromFront(Front* front, size_t size, size_t align);
    // Takes a fresh chunk of the current block for `front`; false when the blocks are exhausted.
    bool RefillFront(Front* front);
    void RetireFront(Front* front);
    void ReleaseBlockReference(int index);
    // A free by the owning thread of memory from its current chunk.
    void FreeToOwnChunk(Front* front, ChunkHeader* chunk)
    {
        uint32_t ownFrees = front->ownFrees.load(std::memory_order_relaxed) + 1;
        uint32_t allocations = front->allocations.load(std::memory_order_relaxed);
        // Everything carved from the chunk is free again (frees by other threads count
        // negative in `pending`): start it over, so that its memory stays warm in this thread's
        // cache instead of the thread walking on through the block.
        if (static_cast<int64_t>(allocations) - ownFrees + chunk->pending.load(std::memory_order_acquire) == 0)
        {
            chunk->pending.store(0, std::memory_order_relaxed);
            front->cursor = reinterpret_cast<char*>(chunk) + kChunkHeaderSize;
            front->allocations.store(0, std::memory_order_relaxed);
            ownFrees = 0;
        }
        front->ownFrees.store(ownFrees, std::memory_order_relaxed);
    }
    // Counters written by one thread only: a plain add, readable by others.
    template <typename T>
    static void Bump(std::atomic<T>& counter, int delta)
    {
        counter.store(static_cast<T>(counter.load(std::memory_order_relaxed) + delta), std::memory_order_relaxed);
    }
    static void WriteHeader(uintptr_t user, uint64_t size, uint64_t word)
    {
        memcpy(reinterpret_cast<char*>(user) - 16, &size, 8);
        memcpy(reinterpret_cast<char*>(user) - 8, &word, 8);
    }
    void* Overflow(size_t total, size_t size, size_t align);
    void* Finish(char* raw, uintptr_t user, size_t size, int blockIndex, bool overflow, Front* front);
    void CountFrame(Front* front, int frame, int delta);
    Front* CurrentFront() const;
    static int AcquireFrontSlot();
    // Live counts of the blocks without the holds of chunks that have nothing live in them.
    void LiveAllocationsPerBlock(uint32_t* live, int count) const;
    ChunkHeader* ChunkOf(int blockIndex, const char* raw) const
    {
        const char* base = m_BlockMemory[blockIndex];
        return reinterpret_cast<ChunkHeader*>(const_cast<char*>(base) + ((raw - base) & ~static_cast<ptrdiff_t>(kChunkSize - 1)));
    }

    // Read-mostly state.
    Block* m_Blocks;
    char** m_BlockMemory;
    Front* m_Fronts; // kMaxFrontThreads + 1 (the last one shared); null without fronts
    int32_t m_BlockSize;
    int32_t m_MaxBlocks;
    std::atomic<int32_t> m_FrameIndex;
    MemoryManager* m_Manager;
    ThreadsafeLinearAllocator* m_NextWithFronts; // registry of allocators with fronts

    alignas(64) std::atomic<int32_t> m_CurrentBlock;
    std::atomic<int32_t> m_NumBlocks;
    alignas(64) std::atomic<int32_t> m_OverflowCount;
    Mutex m_Mutex;
    OverflowLink m_OverflowList;
    mutable Mutex m_OverflowMutex;
    // The shared front's lock, and frame counts of threads without a front of their own.
    alignas(64) Mutex m_SharedFrontMutex;
    std::atomic<int32_t> m_SharedFrameLive[kFrameCount];
    // Frame totals at the last FrameMaintenance that cleared them (main thread only).
    int64_t m_FrameBaseline[kFrameCount];

    // The calling thread's front slot, shared by every allocator with fronts (-1 before the
    // thread's first use, -2 for threads without one). Initial-exec: the engine is linked into
    // its executables, so this is one %fs-relative load.
    static inline thread_local int t_FrontSlot __attribute__((tls_model("initial-exec"))) = -1;

    friend struct ThreadFrontSlot;
};

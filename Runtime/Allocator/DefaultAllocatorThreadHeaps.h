// The per-thread heaps of the default allocator: blocks of up to 4 KiB (header included) come from
// 64 KiB chunks that belong to one thread's heap, one size class per chunk, so that an
// allocate/free pair on one thread is a free-list pop and push with no lock and no atomic
// read-modify-write. A block freed on another thread (or after its thread exited) is pushed onto
// its heap's remote list, which the heap's thread takes back whole when a class list runs dry.
// The heap of an exited thread is kept, with its chunks, and handed to the next new thread.
//
// Block format is the allocator's own: the 64-bit word below the user pointer holds size × 2 for
// a live block; an odd word marks a free one (never a gap in these chunks), so the address
// lookup stays exact: a pointer is a live small block only when its chunk is mapped, it sits on a
// slot boundary, and its header word is even.
//
// This file holds what every instance shares: the size classes, the chunk and heap records, the
// calling thread's heap slots and the registry that retires a thread's heaps when it exits.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace default_heaps
{
    constexpr size_t kChunkSize = 64 * 1024;
    constexpr uintptr_t kChunkMask = ~uintptr_t(kChunkSize - 1);
    // The first slot's header word sits this far into the chunk (the chunk record is before it),
    // so that user pointers are 16-aligned.
    constexpr size_t kFirstSlotOffset = 72;
    constexpr size_t kLargestSlot = 4096;
    constexpr size_t kLargestSmallSize = kLargestSlot - 8;
    constexpr int kClassCount = 32;
    constexpr int kChunksPerBatch = 16;
    // A batch is one system block holding kChunksPerBatch aligned chunks, with room for the
    // alignment and, at its end, the word that links the allocator's batches.
    constexpr size_t kBatchBytes = (kChunksPerBatch + 1) * kChunkSize + 64;
    // Allocator instances that can have per-thread heaps at one time; further ones use the
    // locked path only.
    constexpr int kHeapSlotCount = 8;
    // Header word of a block on its heap's own free list (odd, and no valid size).
    constexpr uint64_t kFreeWord = ~uint64_t(14);

    constexpr uint32_t ClassSlotBytes(int c)
    {
        if (c < 16)
            return static_cast<uint32_t>(16 * (c + 1));
        int group = (c - 16) / 4; // 256 << group .. 512 << group in four steps
        int step = (c - 16) % 4 + 1;
        return static_cast<uint32_t>((256u << group) + step * (64u << group));
    }

    struct ClassTable
    {
        uint8_t classOfUnits[kLargestSlot / 16 + 1]; // indexed by slot bytes ÷ 16, rounded up
        constexpr ClassTable() : classOfUnits{}
        {
            int c = 0;
            for (size_t units = 0; units <= kLargestSlot / 16; ++units)
            {
                while (ClassSlotBytes(c) < units * 16)
                    ++c;
                classOfUnits[units] = static_cast<uint8_t>(c);
            }
        }
    };
    inline constexpr ClassTable kClasses{};
    static_assert(ClassSlotBytes(kClassCount - 1) == kLargestSlot, "the last class is the largest slot");

    // Size class of a block of `size` user bytes (size ≤ kLargestSmallSize).
    inline int ClassOf(size_t size) { return kClasses.classOfUnits[(size + 8 + 15) >> 4]; }

    struct ThreadHeap;

    // The record at the start of every 64 KiB chunk; fixed once the chunk is published.
    struct Chunk
    {
        ThreadHeap* heap;
        uint32_t slotBytes;
        uint32_t slotCount;
        uint32_t reciprocal; // 2^32 ÷ slotBytes, rounded up: exact slot index for chunk offsets
        int32_t classIndex;
        Chunk* next;         // the heap's chunks, or the allocator's spare chunks
        unsigned char* FirstUser() { return reinterpret_cast<unsigned char*>(this) + kFirstSlotOffset + 8; }
    };
    static_assert(sizeof(Chunk) <= kFirstSlotOffset, "chunk record fits before the first slot");

    // What a same-thread free needs of one of the heap's own chunks, kept in the heap so that it
    // takes no walk through the chunk map. base is the chunk's address, or all ones when empty.
    struct OwnChunk
    {
        uintptr_t base;
        uint32_t reciprocal;
        uint16_t slotBytes;
        uint16_t slotCount;
        int32_t classIndex;
    };
    constexpr int kOwnChunkCount = 256;

    struct ThreadHeap
    {
        // Written by the heap's thread only.
        void* freeList[kClassCount];
        // Statistics of the blocks this heap handed out, written by its thread only (relaxed
        // stores, read by any thread): bytes and blocks handed out and freed on this thread,
        // and the largest live total seen.
        std::atomic<int64_t> bytes{0};
        std::atomic<int64_t> blocks{0};
        std::atomic<int64_t> peak{0};
        int64_t remoteBytesSeen = 0;
        OwnChunk own[kOwnChunkCount]; // indexed by address bits 16–23; a newer chunk replaces
        Chunk* chunks = nullptr;
        ThreadHeap* next = nullptr;         // every heap of the allocator (under its lock)
        ThreadHeap* nextAbandoned = nullptr; // heaps of exited threads (under its lock)
        // Touched by other threads (a cache line apart from the fields above): blocks they
        // freed, and what those blocks counted.
        char separation[64];
        std::atomic<void*> remoteFree{nullptr};
        std::atomic<int64_t> remoteBytes{0};
        std::atomic<int64_t> remoteBlocks{0};

        int64_t LiveBytes() const { return bytes.load(std::memory_order_relaxed) - remoteBytes.load(std::memory_order_relaxed); }
        int64_t LiveBlocks() const { return blocks.load(std::memory_order_relaxed) - remoteBlocks.load(std::memory_order_relaxed); }
    };

    // The calling thread's heap for each slot, valid while `owner` matches the allocator
    // identifier of the slot's current instance (identifiers are never reused).
    struct HeapSlot
    {
        uint32_t owner;
        ThreadHeap* heap;
    };
    inline constinit thread_local HeapSlot t_HeapSlots[kHeapSlotCount] __attribute__((tls_model("initial-exec"))) = {};

    // Called under the registry's lock when a thread with a heap of `allocator` exits.
    using RetireHeap = void (*)(void* allocator, ThreadHeap* heap);

    // A free slot for an allocator instance, or -1 when all are taken.
    int ClaimSlot(uint32_t identifier, void* allocator, RetireHeap retire);
    void ReleaseSlot(int slot);
    // Makes sure the calling thread's heaps are retired when it exits; false once the thread is
    // past that point (its allocations then take the locked path).
    bool ArmThreadExit();

    inline uint64_t LoadWord(const void* user)
    {
        return __atomic_load_n(reinterpret_cast<const uint64_t*>(user) - 1, __ATOMIC_RELAXED);
    }
    inline void StoreWord(void* user, uint64_t word)
    {
        __atomic_store_n(reinterpret_cast<uint64_t*>(user) - 1, word, __ATOMIC_RELAXED);
    }
    inline void AddRelaxed(std::atomic<int64_t>& counter, int64_t delta)
    {
        counter.store(counter.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
    }

    // Chunk of address a when the chunk map knows it, lock-free. Covers 48-bit addresses with
    // three levels of 256, 4096 and 4096 entries; levels are added under the allocator's lock
    // and never removed while the allocator lives.
    struct ChunkMap
    {
        struct Leaf
        {
            std::atomic<Chunk*> chunks[4096];
        };
        struct Middle
        {
            std::atomic<Leaf*> leaves[4096];
        };
        std::atomic<Middle*> top[256] = {};

        Chunk* Find(const void* p) const
        {
            uintptr_t a = reinterpret_cast<uintptr_t>(p);
            if (a >> 48)
                return nullptr;
            Middle* middle = top[a >> 40].load(std::memory_order_acquire);
            if (!middle)
                return nullptr;
            Leaf* leaf = middle->leaves[(a >> 28) & 4095].load(std::memory_order_acquire);
            if (!leaf)
                return nullptr;
            return leaf->chunks[(a >> 16) & 4095].load(std::memory_order_acquire);
        }
    };

    // The slot index of user pointer p in chunk, or -1 when p is not on a slot boundary.
    inline int SlotIndex(Chunk* chunk, const void* p)
    {
        uintptr_t offset = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(chunk->FirstUser());
        if (offset >= kChunkSize)
            return -1;
        uint32_t index = static_cast<uint32_t>((static_cast<uint64_t>(offset) * chunk->reciprocal) >> 32);
        if (index >= chunk->slotCount || static_cast<uintptr_t>(index) * chunk->slotBytes != offset)
            return -1;
        return static_cast<int>(index);
    }
}

// ThreadsafeLinearAllocator: job memory that any thread allocates and frees within a few frames.
// Allocation bumps an offset in the current block with one atomic add; whole blocks are recycled
// once their last allocation is freed; overflow goes to TempOverflow. Thread-safe.
#pragma once

#include <atomic>
#include <cstdint>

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
    size_t GetPtrSize(const void* ptr) const override;
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    void FrameMaintenance(bool cleanup) override;

    int GetBlockCount() const { return m_NumBlocks.load(std::memory_order_relaxed); }
    int GetOverflowCount() const { return m_OverflowCount.load(std::memory_order_relaxed); }
    int GetCurrentBlockIndex() const { return m_CurrentBlock.load(std::memory_order_relaxed); }

private:
    // A block's used offset (low 32 bits) and live allocation count (high 32 bits) share one
    // word, so that an allocation is a single atomic add; each block's word has a cache line of
    // its own, apart from the read-mostly block addresses.
    struct alignas(64) Block
    {
        std::atomic<uint64_t> state;
    };
    static constexpr uint64_t kOneLive = uint64_t(1) << 32;
    static uint32_t OffsetOf(uint64_t state) { return static_cast<uint32_t>(state); }
    static uint32_t LiveOf(uint64_t state) { return static_cast<uint32_t>(state >> 32); }
    // Makes block `index` empty and current if nothing in it is live (caller holds the mutex).
    bool Recycle(int index);
    // Per-frame live counts are spread over shards picked by thread, so that allocating threads
    // do not all increment one counter; a frame's count is the sum of its shards.
    static constexpr int kFrameShards = 16;
    struct alignas(64) FrameShard
    {
        std::atomic<int32_t> live[kFrameCount];
    };
    static int ShardOfThisThread();

    // Overflow blocks are linked so that ownership is exact: their user pointers lie inside
    // blocks of the TempOverflow allocator, which cannot recognise them itself.
    struct OverflowLink
    {
        OverflowLink* prev;
        OverflowLink* next;
        void* user;
        uint64_t reserved;
    };

    bool SelectBlock();
    bool InBlocks(const void* ptr) const;
    void* Overflow(size_t total, size_t size, size_t align);
    void* Finish(char* raw, size_t size, size_t align, int blockIndex, bool overflow);

    Block* m_Blocks;
    char** m_BlockMemory;
    alignas(64) std::atomic<int32_t> m_CurrentBlock;
    std::atomic<int32_t> m_NumBlocks;
    std::atomic<int32_t> m_OverflowCount;
    int32_t m_BlockSize;
    int32_t m_MaxBlocks;
    Mutex m_Mutex;
    std::atomic<int32_t> m_FrameIndex;
    MemoryManager* m_Manager;
    FrameShard m_FrameLive[kFrameShards];
    OverflowLink m_OverflowList;
    mutable Mutex m_OverflowMutex;
};

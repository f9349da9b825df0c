// StackAllocator: one thread's private block from which TempAlloc memory is carved in stack
// order; frees out of order are reclaimed when the top is popped. Requests that do not fit go to
// the fallback label. Used only by its own thread (statistics may be read by any thread).
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Memory/MemoryLabels.h"

class MemoryManager;

class StackAllocator final : public BaseAllocator
{
public:
    static constexpr size_t kHeaderSize = 16;

    // A null manager means the process-wide one.
    StackAllocator(size_t blockSize, MemLabelId fallbackLabel, const char* name, MemoryManager* manager = nullptr);
    ~StackAllocator() override;

    void* Allocate(size_t size, size_t align) override
    {
        if (align <= 16)
            if (void* p = AllocateInBlock(size))
                return p;
        return AllocateSlow(size, align);
    }
    // The common case: a 16-aligned bump with the header in front; null when the block has no
    // room (nothing is asked of the fallback label).
    void* AllocateInBlock(size_t size)
    {
        uintptr_t user = reinterpret_cast<uintptr_t>(m_Top) + kHeaderSize;
        uintptr_t top = user + ((size + 15) & ~size_t(15));
        if (size < 0x80000000u && top <= reinterpret_cast<uintptr_t>(m_BlockEnd))
            return Push(reinterpret_cast<void*>(user), size, reinterpret_cast<char*>(top));
        return nullptr;
    }
    void* Reallocate(void* ptr, size_t size, size_t align) override;
    void Deallocate(void* ptr) override { TryDeallocate(ptr); }
    bool TryDeallocate(void* ptr) override
    {
        if (FreeTop(ptr))
            return true;
        return TryDeallocateSlow(ptr);
    }
    // Frees `ptr` when it is the top allocation; false (nothing done) otherwise.
    bool FreeTop(void* ptr)
    {
        if (!ptr || ptr != m_LastAlloc)
            return false;
        // The top is never marked freed: frees below it are, and pops skip them.
        Header* header = HeaderOf(ptr);
        RemoveStatistics(header->sizeWord >> 1);
        header->sizeWord |= 1;
        Pop(header->previous);
        return true;
    }
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    void FrameMaintenance(bool cleanup) override;

    size_t GetAllocatedMemorySize() const override { return m_Allocated.load(std::memory_order_relaxed); }
    size_t GetReservedMemorySize() const override { return m_Reserved.load(std::memory_order_relaxed); }
    size_t GetPeakAllocatedMemorySize() const override { return m_Peak.load(std::memory_order_relaxed); }
    // Every live block costs its header, nothing else.
    size_t GetBookKeepingMemorySize() const override { return static_cast<size_t>(m_Count.load(std::memory_order_relaxed)) * kHeaderSize; }
    int GetNumberOfAllocations() const override { return m_Count.load(std::memory_order_relaxed); }

    bool IsEmpty() const { return m_LastAlloc == nullptr; }
    bool InBlock(const void* ptr) const { return ptr >= m_Block && ptr < m_Block + m_BlockSize; }
    size_t GetBlockSize() const { return m_BlockSize; }
    MemLabelId GetFallbackLabel() const { return m_FallbackLabel; }

private:
    struct Header
    {
        void* previous;
        uint32_t sizeWord; // size × 2 + freed flag
        uint32_t reserved;
    };
    static Header* HeaderOf(const void* ptr) { return reinterpret_cast<Header*>(static_cast<char*>(const_cast<void*>(ptr)) - kHeaderSize); }
    static size_t SizeOf(const void* ptr) { return HeaderOf(ptr)->sizeWord >> 1; }
    static bool IsFreed(const void* ptr) { return (HeaderOf(ptr)->sizeWord & 1) != 0; }
    // The end of the last allocation rounded up to 16 (every request here is aligned to 16 or a
    // multiple of it, so nothing is lost); the block start when empty.
    char* TopAfter(void* last) const { return last ? reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(last) + SizeOf(last) + 15) & ~uintptr_t(15)) : m_Block; }
    BaseAllocator* FallbackAllocator() const;
    void* AllocateSlow(size_t size, size_t align);
    bool TryDeallocateSlow(void* ptr);
    void* Push(void* user, size_t size, char* top)
    {
        Header* header = HeaderOf(user);
        header->previous = m_LastAlloc;
        header->sizeWord = static_cast<uint32_t>(size * 2);
        header->reserved = 0;
        m_LastAlloc = user;
        m_Top = top;
        AddStatistics(static_cast<int64_t>(size), 1);
        return user;
    }
    // Makes `last` the top, skipping allocations below it that were already freed.
    void Pop(void* last)
    {
        while (last && IsFreed(last))
            last = HeaderOf(last)->previous;
        m_LastAlloc = last;
        m_Top = TopAfter(last);
    }
    // A free: the peak cannot rise.
    void RemoveStatistics(size_t bytes)
    {
        m_Allocated.store(m_Allocated.load(std::memory_order_relaxed) - bytes, std::memory_order_relaxed);
        m_Count.store(m_Count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    }
    void AddStatistics(int64_t bytes, int count)
    {
        uint64_t allocated = m_Allocated.load(std::memory_order_relaxed) + static_cast<uint64_t>(bytes);
        m_Allocated.store(allocated, std::memory_order_relaxed);
        m_Count.store(m_Count.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
        if (allocated > m_Peak.load(std::memory_order_relaxed))
            m_Peak.store(allocated, std::memory_order_relaxed);
    }

    char* m_Block;
    size_t m_BlockSize;
    size_t m_ConfiguredBlockSize;
    MemLabelId m_FallbackLabel;
    void* m_LastAlloc;
    char* m_Top;      // where the next allocation's header may start
    char* m_BlockEnd; // null without a block
    MemoryManager* m_Manager;

    // Owner-written, read by other threads for the totals: relaxed atomics.
    std::atomic<uint64_t> m_Allocated{0};
    std::atomic<uint64_t> m_Reserved{0};
    std::atomic<uint64_t> m_Peak{0};
    std::atomic<int32_t> m_Count{0};
};

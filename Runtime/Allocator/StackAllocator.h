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
        {
            // The common case inline: a 16-aligned bump with the header in front.
            uintptr_t p = (reinterpret_cast<uintptr_t>(Top()) + 15) & ~uintptr_t(15);
            uintptr_t end = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
            size_t need = (size + kHeaderSize + 15) & ~size_t(15);
            if (m_Block && size < 0x80000000u && p < end && end - p >= need)
                return Push(reinterpret_cast<void*>(p + kHeaderSize), size);
        }
        return AllocateSlow(size, align);
    }
    void* Reallocate(void* ptr, size_t size, size_t align) override;
    void Deallocate(void* ptr) override { TryDeallocate(ptr); }
    bool TryDeallocate(void* ptr) override
    {
        if (ptr && ptr == m_LastAlloc && !IsFreed(ptr))
        {
            AddStatistics(-static_cast<int64_t>(SizeOf(ptr)), -static_cast<int64_t>(kHeaderSize), -1);
            HeaderOf(ptr)->sizeWord |= 1;
            do
                m_LastAlloc = HeaderOf(m_LastAlloc)->previous;
            while (m_LastAlloc && IsFreed(m_LastAlloc));
            return true;
        }
        return TryDeallocateSlow(ptr);
    }
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    void FrameMaintenance(bool cleanup) override;

    size_t GetAllocatedMemorySize() const override { return m_Allocated.load(std::memory_order_relaxed); }
    size_t GetReservedMemorySize() const override { return m_Reserved.load(std::memory_order_relaxed); }
    size_t GetPeakAllocatedMemorySize() const override { return m_Peak.load(std::memory_order_relaxed); }
    size_t GetBookKeepingMemorySize() const override { return m_BookKeeping.load(std::memory_order_relaxed); }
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
    char* Top() const { return m_LastAlloc ? static_cast<char*>(m_LastAlloc) + SizeOf(m_LastAlloc) : m_Block; }
    BaseAllocator* FallbackAllocator() const;
    void* AllocateSlow(size_t size, size_t align);
    bool TryDeallocateSlow(void* ptr);
    void* Push(void* user, size_t size)
    {
        Header* header = HeaderOf(user);
        header->previous = m_LastAlloc;
        header->sizeWord = static_cast<uint32_t>(size * 2);
        header->reserved = 0;
        m_LastAlloc = user;
        AddStatistics(static_cast<int64_t>(size), kHeaderSize, 1);
        return user;
    }
    void AddStatistics(int64_t bytes, int64_t bookKeeping, int count)
    {
        uint64_t allocated = m_Allocated.load(std::memory_order_relaxed) + static_cast<uint64_t>(bytes);
        m_Allocated.store(allocated, std::memory_order_relaxed);
        m_BookKeeping.store(m_BookKeeping.load(std::memory_order_relaxed) + static_cast<uint64_t>(bookKeeping), std::memory_order_relaxed);
        m_Count.store(m_Count.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
        if (allocated > m_Peak.load(std::memory_order_relaxed))
            m_Peak.store(allocated, std::memory_order_relaxed);
    }

    char* m_Block;
    size_t m_BlockSize;
    size_t m_ConfiguredBlockSize;
    MemLabelId m_FallbackLabel;
    void* m_LastAlloc;
    MemoryManager* m_Manager;

    // Owner-written, read by other threads for the totals: relaxed atomics.
    std::atomic<uint64_t> m_Allocated{0};
    std::atomic<uint64_t> m_Reserved{0};
    std::atomic<uint64_t> m_Peak{0};
    std::atomic<uint64_t> m_BookKeeping{0};
    std::atomic<int32_t> m_Count{0};
};

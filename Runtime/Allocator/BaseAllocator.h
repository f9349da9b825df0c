// The interface every engine allocator implements, with the statistics each one keeps.
// Allocators are safe to call from any thread unless their own header says otherwise.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator() {}
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    // align is at least 16 and a multiple of 16 when called by the memory manager.
    virtual void* Allocate(size_t size, size_t align) = 0;
    virtual void* Reallocate(void* ptr, size_t size, size_t align) = 0;
    virtual void Deallocate(void* ptr) = 0;
    // Frees the block when this allocator owns it; false when it does not.
    virtual bool TryDeallocate(void* ptr);
    // Resizes the block when this allocator owns it, the ownership test and the resize in one
    // step; `owned` is false (and nothing is done) when it does not. Null with `owned` true: out
    // of memory, the old block kept.
    virtual void* TryReallocate(void* ptr, size_t size, size_t align, bool& owned);
    virtual bool Contains(const void* ptr) const = 0;
    virtual size_t GetPtrSize(const void* ptr) const = 0;
    // False while the allocator cannot serve the calling context (the thread-local allocator).
    virtual bool IsAssigned() const { return true; }
    virtual bool CheckIntegrity() { return true; }

    virtual size_t GetAllocatedMemorySize() const { return m_TotalRequestedBytes; }
    virtual size_t GetReservedMemorySize() const { return m_TotalReservedBytes; }
    virtual size_t GetPeakAllocatedMemorySize() const { return m_PeakRequestedBytes; }
    virtual size_t GetBookKeepingMemorySize() const { return m_BookKeepingMemoryUsage; }
    virtual int GetNumberOfAllocations() const { return m_NumAllocations; }

    // Per-thread set-up and clean-up and the once-per-frame pass (default: nothing).
    virtual void ThreadInitialize(BaseAllocator* allocator) {}
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool cleanup) {}

    const char* GetName() const { return m_Name; }
    uint32_t GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }

protected:
    void RegisterAllocation(size_t requested, size_t bookKeeping)
    {
        m_TotalRequestedBytes += requested;
        m_BookKeepingMemoryUsage += bookKeeping;
        m_TotalReservedBytes += requested + bookKeeping;
        ++m_NumAllocations;
        if (m_TotalRequestedBytes > m_PeakRequestedBytes)
            m_PeakRequestedBytes = m_TotalRequestedBytes;
    }
    void RegisterDeallocation(size_t requested, size_t bookKeeping)
    {
        m_TotalRequestedBytes -= requested;
        m_BookKeepingMemoryUsage -= bookKeeping;
        m_TotalReservedBytes -= requested + bookKeeping;
        --m_NumAllocations;
    }
    // A live block's size changing from oldRequested to newRequested: the same counters as its
    // deallocation followed by the allocation of the new size.
    void RegisterResize(size_t oldRequested, size_t newRequested)
    {
        m_TotalRequestedBytes += newRequested - oldRequested;
        m_TotalReservedBytes += newRequested - oldRequested;
        if (m_TotalRequestedBytes > m_PeakRequestedBytes)
            m_PeakRequestedBytes = m_TotalRequestedBytes;
    }

    const char* m_Name;
    uint32_t m_AllocatorIdentifier;
    int32_t m_NumAllocations;
    uint64_t m_TotalRequestedBytes;
    uint64_t m_TotalReservedBytes;
    uint64_t m_PeakRequestedBytes;
    uint64_t m_BookKeepingMemoryUsage;
};

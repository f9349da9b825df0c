// TLSAllocator: the one allocator registered for TempAlloc; forwards every call to the calling
// thread's own allocator (a StackAllocator bound by ThreadInitialize). Any thread; the table of
// bound allocators is locked only when threads start and end.
#pragma once

#include <atomic>
#include <cstring>

#include "Platform/Threads/PlatformThreads.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/TLSAllocatorCache.h"
#include "Runtime/Memory/MemoryLogSink.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"

template <typename UnderlyingAllocator>
class TLSAllocator : public BaseAllocator
{
public:
    static constexpr int kMaxThreads = 128;

    // A null manager means the process-wide one; bound allocators are freed through it.
    explicit TLSAllocator(const char* name, MemoryManager* manager = nullptr);
    ~TLSAllocator() override;

    void* Allocate(size_t size, size_t align) override
    {
        UnderlyingAllocator* a = Current();
        return a ? a->Allocate(size, align) : nullptr;
    }
    void* Reallocate(void* ptr, size_t size, size_t align) override
    {
        UnderlyingAllocator* a = Current();
        return a ? a->Reallocate(ptr, size, align) : nullptr;
    }
    void Deallocate(void* ptr) override
    {
        if (UnderlyingAllocator* a = Current())
            a->Deallocate(ptr);
    }
    bool TryDeallocate(void* ptr) override
    {
        UnderlyingAllocator* a = Current();
        return a ? a->TryDeallocate(ptr) : false;
    }
    bool Contains(const void* ptr) const override
    {
        UnderlyingAllocator* a = Current();
        return a ? a->Contains(ptr) : false;
    }
    size_t GetPtrSize(const void* ptr) const override
    {
        UnderlyingAllocator* a = Current();
        return a ? a->GetPtrSize(ptr) : 0;
    }
    bool IsAssigned() const override { return Current() != nullptr; }
    bool CheckIntegrity() override { return true; }

    size_t GetAllocatedMemorySize() const override { return Sum(&UnderlyingAllocator::GetAllocatedMemorySize); }
    size_t GetReservedMemorySize() const override { return Sum(&UnderlyingAllocator::GetReservedMemorySize); }
    size_t GetBookKeepingMemorySize() const override { return Sum(&UnderlyingAllocator::GetBookKeepingMemorySize); }

    void ThreadInitialize(BaseAllocator* allocator) override;
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override
    {
        if (UnderlyingAllocator* a = Current())
            a->FrameMaintenance(cleanup);
    }

    // The calling thread's allocator, or null.
    UnderlyingAllocator* Current() const
    {
        if (t_TLSAllocatorCache.owner == m_AllocatorIdentifier)
            return static_cast<UnderlyingAllocator*>(t_TLSAllocatorCache.allocator);
        return static_cast<UnderlyingAllocator*>(platform::TlsGet(m_Key));
    }

    // The calling thread's allocator when the thread-local cache holds it, else null (the
    // caller then takes the path through Current()).
    UnderlyingAllocator* CachedCurrent() const { return t_TLSAllocatorCache.owner == m_AllocatorIdentifier ? static_cast<UnderlyingAllocator*>(t_TLSAllocatorCache.allocator) : nullptr; }

    static int GetInstanceCount() { return s_InstanceCount.load(std::memory_order_relaxed); }

private:
    size_t Sum(size_t (UnderlyingAllocator::*getter)() const) const
    {
        Mutex::AutoLock lock(m_TableMutex);
        size_t total = 0;
        for (UnderlyingAllocator* a : m_Table)
            if (a)
                total += (a->*getter)();
        return total;
    }

    // The per-thread cache in front of the key (TLSAllocatorCache.h): one thread-local read on
    // the common path.
    static std::atomic<int> s_InstanceCount;

    UnderlyingAllocator* m_Table[kMaxThreads];
    platform::TlsKey m_Key;
    mutable Mutex m_TableMutex;
    MemoryManager* m_Manager;
};

template <typename U>
std::atomic<int> TLSAllocator<U>::s_InstanceCount{0};

template <typename U>
TLSAllocator<U>::TLSAllocator(const char* name, MemoryManager* manager)
    : BaseAllocator(name)
    , m_Manager(manager ? manager : &GetMemoryManager())
{
    if (s_InstanceCount.fetch_add(1, std::memory_order_relaxed) > 0)
        MemoryLogSink("Only one instance of the TLS allocator is allowed because of TLS implementation", __FILE__, __LINE__, kMemoryLogError);
    memset(m_Table, 0, sizeof(m_Table));
    // Each instance has its own key, so that a second instance (a test's manager) still works.
    platform::TlsCreate(&m_Key);
}

template <typename U>
TLSAllocator<U>::~TLSAllocator()
{
    {
        Mutex::AutoLock lock(m_TableMutex);
        for (U*& a : m_Table)
        {
            if (a)
            {
                a->~U();
                m_Manager->Deallocate(a, kMemManager);
                a = nullptr;
            }
        }
    }
    if (t_TLSAllocatorCache.owner == m_AllocatorIdentifier)
        t_TLSAllocatorCache = TLSAllocatorCache{0, nullptr};
    platform::TlsDestroy(m_Key);
    s_InstanceCount.fetch_sub(1, std::memory_order_relaxed);
}

template <typename U>
void TLSAllocator<U>::ThreadInitialize(BaseAllocator* allocator)
{
    U* a = static_cast<U*>(allocator);
    platform::TlsSet(m_Key, a);
    t_TLSAllocatorCache = TLSAllocatorCache{m_AllocatorIdentifier, a};
    Mutex::AutoLock lock(m_TableMutex);
    for (U*& slot : m_Table)
    {
        if (!slot)
        {
            slot = a;
            return;
        }
    }
}

template <typename U>
void TLSAllocator<U>::ThreadCleanup()
{
    U* a = Current();
    if (!a)
        return;
    platform::TlsSet(m_Key, nullptr);
    if (t_TLSAllocatorCache.owner == m_AllocatorIdentifier)
        t_TLSAllocatorCache = TLSAllocatorCache{0, nullptr};
    {
        Mutex::AutoLock lock(m_TableMutex);
        for (U*& slot : m_Table)
            if (slot == a)
                slot = nullptr;
    }
    a->~U();
    m_Manager->Deallocate(a, kMemManager);
}

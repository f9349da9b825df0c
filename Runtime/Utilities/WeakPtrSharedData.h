// The shared, reference-counted block behind weak pointers; derived blocks add what they track.
// Any thread may add and release references.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "Runtime/Memory/MemoryManager.h"

class WeakPtrSharedData
{
public:
    explicit WeakPtrSharedData(MemLabelId label) : m_Label(label), m_RefCount(1) {}
    virtual ~WeakPtrSharedData() {}
    WeakPtrSharedData(const WeakPtrSharedData&) = delete;
    WeakPtrSharedData& operator=(const WeakPtrSharedData&) = delete;

    // Makes a block of type T (derived from this) under label, with one reference.
    template <typename T, typename... Args>
    static T* Create(MemLabelId label, Args&&... args)
    {
        return ONDREL_NEW(T, label)(label, std::forward<Args>(args)...);
    }

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The release that drops the last reference destroys the block and frees it with its label.
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            const MemLabelId label = m_Label;
            ONDREL_DELETE(this, label);
        }
    }

    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount;
};

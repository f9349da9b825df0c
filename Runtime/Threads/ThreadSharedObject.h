// Base of objects shared between threads by reference: a memory label and an atomic reference
// count starting at 1. The thread that releases the last reference destroys the object and frees
// it with its label. Any thread may add or release references.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Memory/MemoryManager.h"

template <typename T>
class ThreadSharedObject
{
public:
    explicit ThreadSharedObject(MemLabelId label) : m_Label(label), m_RefCount(1) {}
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The object must have been made with ONDREL_NEW under its label.
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            const MemLabelId label = m_Label;
            ONDREL_DELETE(static_cast<T*>(this), label);
        }
    }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

protected:
    virtual ~ThreadSharedObject() = default;

private:
    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount;
};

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
    void AddRefs(int32_t count) { m_RefCount.fetch_add(count, std::memory_order_relaxed); }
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

// References a job takes on a run of equal objects, counted locally and added with one atomic
// step when the object changes or the batch is flushed: workers that reference one shared record
// for every node do not trade its cache line for each one. Until the flush the references are
// only promised, so the caller must flush before anything it handed them to can release them,
// and the objects must be kept alive by their owners meanwhile (as for any reference taken from
// an owner's pointer). One thread at a time.
template <typename T>
class ThreadSharedReferenceBatch
{
public:
    ThreadSharedReferenceBatch() = default;
    ~ThreadSharedReferenceBatch() { Flush(); }
    ThreadSharedReferenceBatch(const ThreadSharedReferenceBatch&) = delete;
    ThreadSharedReferenceBatch& operator=(const ThreadSharedReferenceBatch&) = delete;

    // One reference on `object` (null is ignored).
    void Take(T* object)
    {
        if (object == nullptr)
            return;
        if (object != m_Object)
        {
            Flush();
            m_Object = object;
        }
        ++m_Pending;
    }
    // Gives back one reference taken since the last flush on the current object, or releases one.
    void Give(T* object)
    {
        if (object != nullptr && object == m_Object && m_Pending > 0)
            --m_Pending;
        else if (object != nullptr)
            object->Release();
    }
    void Flush()
    {
        if (m_Object != nullptr && m_Pending > 0)
            m_Object->AddRefs(m_Pending);
        m_Object = nullptr;
        m_Pending = 0;
    }

private:
    T* m_Object = nullptr;
    int32_t m_Pending = 0;
};

// References a job takes on many different objects, one each (a walk's reference on every
// renderer's own property sheet), held back and added in groups of up to kCapacity. An atomic add
// waits for the stores before it, streamed ones included: one per node would make a walk that
// streams its nodes wait for each node to reach memory, where one group of adds waits once. The
// same rules as the batch above: the references are only promised until the flush.
template <typename T, int kCapacity = 32>
class ThreadSharedReferenceGroup
{
public:
    ThreadSharedReferenceGroup() = default;
    ~ThreadSharedReferenceGroup() { Flush(); }
    ThreadSharedReferenceGroup(const ThreadSharedReferenceGroup&) = delete;
    ThreadSharedReferenceGroup& operator=(const ThreadSharedReferenceGroup&) = delete;

    // One reference on `object` (null is ignored).
    void Take(T* object)
    {
        if (object == nullptr)
            return;
        if (m_Count == kCapacity)
            Flush();
        m_Objects[m_Count++] = object;
    }
    // Gives back the reference taken last when it is on `object` and still held back, or
    // releases one.
    void Give(T* object)
    {
        if (object != nullptr && m_Count > 0 && m_Objects[m_Count - 1] == object)
            --m_Count;
        else if (object != nullptr)
            object->Release();
    }
    void Flush()
    {
        for (int i = 0; i < m_Count; ++i)
            m_Objects[i]->AddRef();
        m_Count = 0;
    }

private:
    int m_Count = 0;
    T* m_Objects[kCapacity];
};

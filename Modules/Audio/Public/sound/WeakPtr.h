// Weak references of the audio objects. An object that others may refer to without owning it
// (a sound instance, a channel instance, a clip) owns one shared record holding a pointer back
// to it; references point to the record. The object clears the pointer when it goes away, so
// every reference then reads as empty, and the last reference frees the record with its label.
// The count is atomic (references are copied and dropped on any thread); the object pointer is
// written only on the main thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Memory/MemoryManager.h"

class WeakPtrSharedData
{
public:
    explicit WeakPtrSharedData(MemLabelId label) : m_Label(label) {}
    virtual ~WeakPtrSharedData() = default;
    WeakPtrSharedData(const WeakPtrSharedData&) = delete;
    WeakPtrSharedData& operator=(const WeakPtrSharedData&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    /// Frees the record when this was the last reference.
    void Release()
    {
        // Acquire-release, so that the last owner sees every other owner's writes before the free.
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            const MemLabelId label = m_Label;
            ONDREL_DELETE(this, label);
        }
    }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

private:
    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
};

template <class T>
class WeakPtr
{
public:
    class SharedData final : public WeakPtrSharedData
    {
    public:
        SharedData(MemLabelId label, T* object) : WeakPtrSharedData(label), m_Object(object) {}
        T* Get() const { return m_Object; }
        void Clear() { m_Object = nullptr; }

    private:
        T* m_Object;
    };

    /// The object's going away: every reference reads empty, and the object's own reference is dropped.
    static void ClearAndRelease(SharedData*& data)
    {
        if (data == nullptr)
            return;
        data->Clear();
        data->Release();
        data = nullptr;
    }

    /// A new record for the object, holding the object's own reference.
    static SharedData* CreateSharedData(MemLabelId label, T* object) { return ONDREL_NEW(SharedData, label)(label, object); }

    WeakPtr() = default;
    explicit WeakPtr(SharedData* data) : m_Data(data)
    {
        if (m_Data != nullptr)
            m_Data->AddRef();
    }
    WeakPtr(const WeakPtr& other) : WeakPtr(other.m_Data) {}
    WeakPtr& operator=(const WeakPtr& other)
    {
        if (m_Data != other.m_Data)
        {
            SharedData* old = m_Data;
            m_Data = other.m_Data;
            if (m_Data != nullptr)
                m_Data->AddRef();
            if (old != nullptr)
                old->Release();
        }
        return *this;
    }
    ~WeakPtr() { Reset(); }

    void Reset()
    {
        if (m_Data != nullptr)
        {
            SharedData* old = m_Data;
            m_Data = nullptr;
            old->Release();
        }
    }
    T* Get() const { return m_Data != nullptr ? m_Data->Get() : nullptr; }
    bool IsEmpty() const { return Get() == nullptr; }
    SharedData* GetSharedData() const { return m_Data; }

private:
    SharedData* m_Data = nullptr;
};

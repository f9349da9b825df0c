// An owning pointer that frees its memory with the label it was allocated under.
// Belongs to one thread at a time.
#pragma once

#include "Runtime/Memory/MemoryManager.h"

template<typename T>
class MemLabelOwnedPtr
{
public:
    explicit MemLabelOwnedPtr(MemLabelId label, T* pointer = nullptr) : m_Label(label), m_Pointer(pointer) {}
    ~MemLabelOwnedPtr() { reset(); }
    MemLabelOwnedPtr(const MemLabelOwnedPtr&) = delete;
    MemLabelOwnedPtr& operator=(const MemLabelOwnedPtr&) = delete;

    T* get() const { return m_Pointer; }
    T* operator->() const { return m_Pointer; }
    MemLabelId label() const { return m_Label; }
    /// Frees the current memory (no destructor runs: it holds raw memory) and takes `pointer`.
    void reset(T* pointer = nullptr)
    {
        if (m_Pointer != nullptr)
            FreeMemory(m_Pointer, m_Label);
        m_Pointer = pointer;
    }
    T* release()
    {
        T* pointer = m_Pointer;
        m_Pointer = nullptr;
        return pointer;
    }

private:
    MemLabelId m_Label;
    T* m_Pointer;
};

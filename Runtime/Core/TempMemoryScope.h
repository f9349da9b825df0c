// Scratch buffers: below kTempMemoryStackLimit bytes they live in the caller's stack frame,
// otherwise they come from TempAlloc and are freed when the scope ends. Any thread.
#pragma once

#include <alloca.h>
#include <cstddef>

#include "Runtime/Memory/MemoryManager.h"

constexpr size_t kTempMemoryStackLimit = 2000;

class TempMemoryScope
{
public:
    TempMemoryScope() : m_Pointer(nullptr), m_Label(kMemTempAlloc) {}
    ~TempMemoryScope()
    {
        if (m_Pointer != nullptr)
            FreeMemory(m_Pointer, m_Label);
    }
    TempMemoryScope(const TempMemoryScope&) = delete;
    TempMemoryScope& operator=(const TempMemoryScope&) = delete;

    /// The heap part of TEMP_MEMORY_SCOPE_ALLOC; one allocation per scope. `options` as for AllocateMemory.
    void* AllocateHeap(size_t bytes, int options = 0)
    {
        if (m_Pointer != nullptr)
            FreeMemory(m_Pointer, m_Label);
        m_Pointer = AllocateMemory(bytes, 16, m_Label, options, __FILE__, __LINE__);
        return m_Pointer;
    }
    void* GetHeapPointer() const { return m_Pointer; }

private:
    void* m_Pointer;
    MemLabelId m_Label;
};

/// Scratch memory of `bytes` for the calling function: its stack below the limit, else `scope`'s heap block.
#define TEMP_MEMORY_SCOPE_ALLOC(scope, bytes) \
    ((bytes) < kTempMemoryStackLimit ? alloca((bytes) ? (bytes) : 1) : (scope).AllocateHeap(bytes))

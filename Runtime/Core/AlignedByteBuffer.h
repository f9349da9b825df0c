// A labelled byte buffer whose data is aligned to 64 bytes. Copying allocates a new 64-aligned
// block under the source's label; the destructor frees it. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/MemoryManager.h"

struct AlignedByteBuffer
{
    static constexpr size_t kAlignment = 64;

    explicit AlignedByteBuffer(MemLabelId label) : m_Label(label.identifier), m_Data(nullptr), m_Capacity(0), m_Size(0), m_Extra(0) {}
    AlignedByteBuffer(const AlignedByteBuffer& other);
    AlignedByteBuffer& operator=(const AlignedByteBuffer&) = delete;
    ~AlignedByteBuffer();

    // Replaces the contents with a copy of size bytes (capacity grows to fit).
    void Assign(const void* bytes, size_t size);

    int32_t m_Label;
    uint8_t* m_Data;
    size_t m_Capacity;
    size_t m_Size;
    uint64_t m_Extra; // carried unchanged by copies
};

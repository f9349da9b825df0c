// The staging memory of the asynchronous texture upload: one contiguous block of a power-of-two
// capacity from which reservations are cut in order and released in the same order. A
// reservation that does not fit at the end but fits at the start wraps to position 0; the end
// mark then tells releases where the wrapped-over tail stops. Positions change by atomic
// operations; reservations and releases come from the thread that runs the upload slices.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Memory/MemoryLabels.h"

class UploadRingBuffer
{
public:
    UploadRingBuffer() = default;
    ~UploadRingBuffer() { Free(); }
    UploadRingBuffer(const UploadRingBuffer&) = delete;
    UploadRingBuffer& operator=(const UploadRingBuffer&) = delete;

    /// Memory of the smallest power of two not below `size` (aligned to 16); false when it is
    /// not there.
    bool Create(uint32_t size, MemLabelId label);
    void Free();
    bool IsCreated() const { return m_Memory != nullptr; }

    /// `size` contiguous bytes, or null when they do not fit now.
    uint8_t* Reserve(uint32_t size);
    /// Gives back the oldest reservation's `size` bytes.
    void Release(uint32_t size);

    uint8_t* GetMemory() const { return m_Memory; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetReadPosition() const { return m_Read.load(); }
    uint32_t GetWritePosition() const { return m_Write.load(); }
    uint32_t GetWrapCount() const { return m_Wrap.load(); }
    uint32_t GetEndMark() const { return m_End.load(); }

private:
    uint8_t* m_Memory = nullptr;
    bool m_OwnsMemory = false;
    MemLabelId m_Label = kMemGfxDevice;
    uint32_t m_Capacity = 0;
    std::atomic<uint32_t> m_Read{0};
    std::atomic<uint32_t> m_Write{0};
    std::atomic<uint32_t> m_Wrap{0};
    std::atomic<uint32_t> m_End{0};
};

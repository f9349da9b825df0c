// The bytes of a memory file, shared by reference between memory-file nodes and open files.
// Each data object has its own recursive mutex, held for every read, write, size query and resize
// and from LockContents to UnlockContents, so any thread may use shared data.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ThreadSharedObject.h"

// No memory file grows beyond this size: larger writes and lengths are refused. Far beyond any
// memory file the engine makes, and small enough that the block table of a sparse write stays
// a few megabytes.
inline constexpr uint64_t kMaxMemoryFileSize = uint64_t(64) << 30;
inline constexpr uint32_t kDefaultMemoryFileBlockSize = 8192;

class MemoryFileData : public ThreadSharedObject<MemoryFileData>
{
public:
    explicit MemoryFileData(MemLabelId label) : ThreadSharedObject<MemoryFileData>(label) {}
    ~MemoryFileData() override = default;

    // Takes the mutex and gives the whole contents as one buffer (null when empty); data of more
    // than one block give a fresh copy. Always pair with UnlockContents.
    virtual bool LockContents(void*& contents) = 0;
    virtual void UnlockContents(void* contents) = 0;
    // Bytes read: min(size, file size - position), 0 at or beyond the end.
    virtual uint64_t Read(uint64_t position, uint64_t size, void* destination) = 0;
    // Bytes written; fewer than size when memory ran out or a borrowed buffer is full.
    virtual uint64_t Write(uint64_t position, uint64_t size, const void* source) = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Size() = 0;
    // New data of the same kind with a copy of the bytes; null when memory ran out.
    virtual MemoryFileData* Clone() = 0;

protected:
    Mutex m_Mutex;
};

// One contiguous byte array, which may wrap a caller's buffer without copying it.
class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    // A buffer with size > 0 is wrapped (and freed with the data when takeOwnership is set, under
    // label); no buffer with size > 0 reserves size bytes; otherwise the data start empty.
    SingleBlockMemoryFileData(MemLabelId label, void* buffer, uint64_t size, bool takeOwnership);
    ~SingleBlockMemoryFileData() override;

    bool LockContents(void*& contents) override;
    void UnlockContents(void* contents) override;
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    bool SetLength(uint64_t length) override;
    uint64_t Size() override;
    MemoryFileData* Clone() override;

private:
    // Makes room for length bytes, turning a borrowed buffer into owned memory.
    bool Grow(uint64_t length);

    dynamic_array<uint8_t> m_Bytes;
    bool m_OwnsWrappedBuffer;
};

// Fixed-size blocks allocated when first written; absent blocks read as zeros.
class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    static constexpr size_t kReservedBlockPointers = 64;

    MultiBlocksMemoryFileData(MemLabelId label, uint32_t blockSize = kDefaultMemoryFileBlockSize);
    ~MultiBlocksMemoryFileData() override;

    bool LockContents(void*& contents) override;
    void UnlockContents(void* contents) override;
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    bool SetLength(uint64_t length) override;
    uint64_t Size() override;
    MemoryFileData* Clone() override;

    uint32_t GetBlockSize() const { return m_BlockSize; }
    // The number of block slots and whether a slot holds memory (for tests and diagnostics).
    size_t GetBlockSlotCount();
    bool IsBlockAllocated(size_t index);

private:
    void FreeBlocksFrom(size_t index);

    uint32_t m_BlockSize;
    dynamic_array<uint8_t*> m_Blocks;
    uint64_t m_Size;
    MemLabelId m_BlockLabel;
};

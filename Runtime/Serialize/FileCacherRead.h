#pragma once
// Reads a file through two block buffers, optionally reading the next block ahead into the
// other buffer through the async read manager. Serialized files are read through it.
// One thread at a time (the loading thread); the reads themselves run on the manager's worker.
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/CacheReaderBase.h"

class FileCacherRead : public CacheReaderBase
{
public:
    static constexpr int kSlotCount = 2;
    static constexpr size_t kBufferAlignment = 16;

    FileCacherRead(MemLabelId label, const core::string& path, size_t blockSize, bool readAhead);
    /// The same over a given manager (tests hand in a stand-in).
    FileCacherRead(MemLabelId label, const core::string& path, size_t blockSize, bool readAhead, AsyncReadManager& manager);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    void DirectRead(void* data, size_t position, size_t size) override;
    void LockCacheBlock(int block, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(int block) override;
    size_t GetCacheSize() const override { return m_BlockSize; }
    core::string GetPathName() const override { return m_Path; }
    size_t GetFileLength() const override { return m_FileLength; }

    /// The block held by a slot (-1 for none) and whether it is locked; for diagnostics and tests.
    int GetSlotBlock(int slot) const { return m_Slots[slot].block; }
    bool IsSlotLocked(int slot) const { return m_Slots[slot].locked != 0; }

private:
    struct Slot
    {
        uint8_t* buffer = nullptr;
        int block = -1;
        int locked = 0;
    };

    int FindOrLoad(int block);
    bool ReadBlock(int slot, int block, bool wait);
    void ReportFailedRead();

    MemLabelId m_Label;
    size_t m_BlockSize;
    size_t m_FileLength = 0;
    core::string m_Path;
    bool m_ReadAhead;
    Slot m_Slots[kSlotCount];
    AsyncReadCommand m_Commands[kSlotCount + 1];
    AsyncReadManager& m_Manager;
    bool m_ReportedFailure = false;
};

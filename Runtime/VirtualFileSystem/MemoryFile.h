// An open file on memory-file data: its own position and mode over data it holds a reference to.
// One thread uses a MemoryFile at a time; the data may be shared with other files and threads.
#pragma once

#include "Runtime/VirtualFileSystem/IFile.h"
#include "Runtime/VirtualFileSystem/MemoryFileData.h"

class MemoryFile : public IFile
{
public:
    // New multi-block data with 8,192-byte blocks.
    MemoryFile(MemLabelId label, FileOpenMode mode);
    // Takes a reference to data.
    MemoryFile(MemLabelId label, MemoryFileData* data, FileOpenMode mode);
    ~MemoryFile() override;

    bool IsOpen() const override { return m_Data != nullptr; }
    // Drops the reference to the data.
    bool Close() override;
    // At the size: true with 0 bytes; beyond it: false.
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool Read(uint64_t size, void* buffer, uint64_t& bytesRead) override;
    // False when position + size wraps or passes kMaxMemoryFileSize.
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    bool Write(uint64_t size, const void* data, uint64_t& bytesWritten) override;
    // kFileSeekEnd moves to size - offset (unlike the local handler's size + offset). The target
    // must lie in 0..size.
    bool Seek(int64_t offset, FileSeekOrigin origin) override;
    uint64_t Position() const override { return m_Position; }
    bool SetLength(uint64_t length) override;
    uint64_t Size() const override;

    MemoryFileData* GetData() const { return m_Data; }
    FileOpenMode GetMode() const { return m_Mode; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

private:
    MemoryFileData* m_Data;
    FileOpenMode m_Mode;
    MemLabelId m_Label;
    uint64_t m_Position;
};

// Wraps buffer (no copy) in single-block data, opens a MemoryFile on it in mode and returns an
// entry whose adapter owns that file. With takeOwnership the buffer is freed with the data,
// under label.
FileSystemEntry MakeMemoryFileEntry(MemLabelId label, FileOpenMode mode, void* buffer, uint64_t size, bool takeOwnership);

// Makes any IFile usable through a FileAccessor: the adapter is the accessor handler of an entry
// without a path. It lives until the accessor closes the file, and then frees itself.
#pragma once

#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/IFile.h"

class IFileAdapter : public FileAccessorHandler
{
public:
    // The adapter and, when ownsFile is set, the file are freed with label.
    IFileAdapter(MemLabelId label, IFile* file, bool ownsFile);
    ~IFileAdapter() override;

    bool Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    // Closes (and, when owned, destroys) the file, then destroys the adapter itself.
    bool Close(FileSystemEntry& entry) override;
    bool Seek(FileSystemEntry& entry, int64_t offset, FileSeekOrigin origin) override;
    uint64_t Position(FileSystemEntry& entry) override;
    bool SetLength(FileSystemEntry& entry, uint64_t length) override;
    uint64_t Size(FileSystemEntry& entry) override;

private:
    IFile* m_File;
    MemLabelId m_Label;
    bool m_OwnsFile;
};

// An empty-path entry whose accessor handler is a new adapter (allocated under label) for file.
FileSystemEntry MakeEntryForFile(MemLabelId label, IFile* file, bool ownsFile);

// An open file: a copy of the entry it was opened on, driven through that entry's accessor handler.
// One thread uses an accessor at a time. The destructor closes whatever Open left open.
#pragma once

#include <cstdint>

#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

class FileAccessor
{
public:
    FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;
    virtual ~FileAccessor();

    bool Open(const FileSystemEntry& entry, FileOpenMode mode, uint32_t flags = 0);
    bool Open(const char* path, FileOpenMode mode, uint32_t flags = 0);
    bool Read(uint64_t size, void* buffer, uint64_t& bytesRead);
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead);
    bool Write(uint64_t size, const void* data, uint64_t& bytesWritten);
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten);
    // Origin kFileSeekEnd differs by handler: the local handler moves to size + offset (as
    // SEEK_END does) while a memory file moves to size - offset. Portable callers seek from the
    // end only with offset 0, or compute the target and use kFileSeekBegin.
    bool Seek(int64_t offset, FileSeekOrigin origin);
    uint64_t Position();
    uint64_t Size();
    // Closing an accessor that was never opened, or closing twice, succeeds.
    bool Close();

    FileSystemEntry& Entry() { return m_Entry; }
    bool IsOpenAttempted() const { return m_IsOpen; }

private:
    // Takes an entry whose file is already open (a lock taken through FileSystemEntry::Lock).
    void AdoptOpenEntry(const FileSystemEntry& entry);

    FileSystemEntry m_Entry;
    bool m_IsOpen;

    friend class FileSystemEntry;
};

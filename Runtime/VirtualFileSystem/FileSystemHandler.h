// The interface every file-system handler implements: the open-file operations of
// FileAccessorHandler and the name-space operations of FileSystemHandler. Each handler guards its
// own state, so any thread may call any handler; an entry's open file belongs to the thread using it.
#pragma once

#include <cstdint>

#include "Runtime/Core/String.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

// The 16-byte answer of FileSystemHandler::ReservedB.
struct FileSystemOpaque128
{
    uint64_t low = 0;
    uint64_t high = 0;
    bool IsZero() const { return low == 0 && high == 0; }
};

class FileAccessorHandler
{
public:
    FileAccessorHandler() = default;
    FileAccessorHandler(const FileAccessorHandler&) = delete;
    FileAccessorHandler& operator=(const FileAccessorHandler&) = delete;
    virtual ~FileAccessorHandler() = default;

    // On success the entry's handler data describe the open file; on failure its error is set.
    virtual bool Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t flags) = 0;
    virtual bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) = 0;
    virtual bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead) = 0;
    virtual bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten) = 0;
    virtual bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten) = 0;
    virtual bool Close(FileSystemEntry& entry) = 0;
    virtual bool Seek(FileSystemEntry& entry, int64_t offset, FileSeekOrigin origin) = 0;
    virtual uint64_t Position(FileSystemEntry& entry) = 0;
    virtual bool SetLength(FileSystemEntry& entry, uint64_t length) = 0;
    // The file need not be open.
    virtual uint64_t Size(FileSystemEntry& entry) = 0;
};

class FileSystemHandler : public FileAccessorHandler
{
public:
    // This handler is responsible for the path; used to choose an entry's handler.
    virtual bool OwnsPath(const char* path) = 0;
    virtual core::string ToAbsolute(const char* path) = 0;
    virtual bool IsAbsolute(const char* path) = 0;
    // Every handler here stores itself as the entry's handler and accessor handler.
    virtual void AttachEntry(FileSystemEntry& entry) = 0;
    virtual void DetachEntry(FileSystemEntry& entry) = 0;
    // "Local", "Chain", "Archive", "Memory" or "AssetCatalog".
    virtual const char* GetName() const = 0;
    virtual bool GetParentPath(const char* path, core::string& parent) = 0;
    // Points into path, after its last separator.
    virtual const char* GetLastPathComponent(const char* path) = 0;
    virtual bool IsDirectory(FileSystemEntry& entry) = 0;
    // The entry carries file flag 4 (only the memory handler keeps flags).
    virtual bool HasFlag4(FileSystemEntry& entry) = 0;
    virtual bool IsSymbolicLink(FileSystemEntry& entry) = 0;
    virtual bool IsReadOnly(FileSystemEntry& entry);
    // Ticks as in FileEntryInfo; 0 when the handler keeps no time.
    virtual int64_t GetLastModified(FileSystemEntry& entry) = 0;
    // Another holder has the file (or, for a directory, any file under it) locked.
    virtual bool IsLocked(FileSystemEntry& entry) = 0;
    // A two-argument query no handler gives a meaning; false.
    virtual bool ReservedA(FileSystemEntry& entry, uint64_t argument);
    // Replaces the flag bits selected by mask with those of value.
    virtual bool SetFlags(FileSystemEntry& entry, uint32_t mask, uint32_t value) = 0;
    virtual bool CreateFile(FileSystemEntry& entry) = 0;
    virtual bool CreateDirectory(FileSystemEntry& entry) = 0;
    virtual bool Delete(FileSystemEntry& entry, bool recursive) = 0;
    // Delete(entry, true), then true.
    virtual bool DeleteRecursive(FileSystemEntry& entry);
    virtual bool GetCanonicalPath(FileSystemEntry& entry, FileSystemEntry& canonical) = 0;
    virtual bool Lock(FileSystemEntry& entry, FileLockOperation operation) = 0;
    virtual bool SetReadOnly(FileSystemEntry& entry, bool readOnly);
    virtual bool Copy(FileSystemEntry& source, FileSystemEntry& destination) = 0;
    virtual bool Move(FileSystemEntry& source, FileSystemEntry& destination);
    // A 16-byte query no handler gives a meaning; zero.
    virtual FileSystemOpaque128 ReservedB(FileSystemEntry& entry);
    // False when bit 0 of flag is set, otherwise Exists.
    virtual bool IsExistingUnlessFlagged(FileSystemEntry& entry, uint32_t flag) = 0;
    // Appends one record per entry under the directory; extra is passed on untouched.
    virtual bool Enumerate(FileSystemEntry& entry, FileEntryInfoList& list, bool recursive, void* extra, uint32_t flags) = 0;
    // Sets the last-modified time to now.
    virtual bool Touch(FileSystemEntry& entry) = 0;
    virtual bool Exists(FileSystemEntry& entry) = 0;
    // An operation no handler implements: error kFileSystemErrorNotSupported, false.
    virtual bool ReservedC(FileSystemEntry& entry);
    // The handler turns relative paths into its own absolute paths.
    virtual bool ResolvesRelativePaths();
};

// A path wrapped with the handler that serves it, plus the codes shared by every handler.
// Entries are plain records copied by value; any thread may use its own entries. The handler is
// chosen once, when the path is set, from the process-wide file system.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/MemoryManager.h"

class FileAccessor;
class FileAccessorHandler;
class FileSystemHandler;

// Size of every path buffer, terminator included: at most kMaxPathLength - 1 characters are kept.
inline constexpr size_t kMaxPathLength = 1040;

// Error of the last failed operation on an entry.
enum FileSystemError : int32_t
{
    kFileSystemErrorNone = 0,
    kFileSystemErrorNotFound = 1,      // ENOENT
    kFileSystemErrorAccessDenied = 9,  // EPERM, EACCES
    kFileSystemErrorCrossDevice = 10,  // EXDEV
    kFileSystemErrorOther = 14,
    kFileSystemErrorNotSupported = 15,
};

// Open modes; any other value is treated by each handler as its Part of the contract says.
enum FileOpenMode : int32_t
{
    kFileOpenRead = 0,
    kFileOpenWrite = 1,     // create, truncate
    kFileOpenReadWrite = 2, // create when missing
    kFileOpenAppend = 3,    // create when missing, position at the end
};

// Seek origins; any other value counts as kFileSeekBegin.
enum FileSeekOrigin : int32_t
{
    kFileSeekBegin = 1,
    kFileSeekCurrent = 2,
    kFileSeekEnd = 3,
};

// Lock operations: the flock codes.
enum FileLockOperation : int32_t
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockUnlock = 8,
};

// Enumeration filter bits: each set bit skips a kind of entry; 0 returns everything.
enum FileEnumerationFlags : uint32_t
{
    kFileEnumSkipHiddenFiles = 2,
    kFileEnumSkipHiddenDirectories = 4,
    kFileEnumSkipFiles = 8,         // files that are not hidden
    kFileEnumSkipDirectories = 16,  // directories that are not hidden
    kFileEnumSkipIgnoredNames = 32, // ".x", "cvs" (any case), "x~"
    kFileEnumSkipTempFiles = 64,    // files ending in ".tmp" (any case)
};

// Unix seconds to 100-nanosecond ticks since 1 January of year 1.
inline constexpr int64_t kTicksPerSecond = 10000000;
inline constexpr int64_t kUnixEpochTicks = 621355968000000000;
inline constexpr int64_t UnixTimeToTicks(int64_t seconds) { return seconds * kTicksPerSecond + kUnixEpochTicks; }

// True when a name of the given kind is skipped by the enumeration flags. The archive and memory
// handlers know no hidden entries and pass hidden = false.
bool IsSkippedByEnumerationFlags(const char* name, bool isDirectory, bool isHidden, uint32_t flags);

// Copies at most kMaxPathLength - 1 bytes of text into a path buffer and terminates it; answers
// false (leaving an empty buffer) when the text is longer, so a cut path never names another file.
bool CopyPathChecked(char (&destination)[kMaxPathLength], const char* text, size_t length);

class FileSystemEntry
{
public:
    FileSystemEntry();
    explicit FileSystemEntry(const char* path);
    FileSystemEntry(const char* path, size_t length);
    FileSystemEntry(const FileSystemEntry& other);
    FileSystemEntry& operator=(const FileSystemEntry& other);
    ~FileSystemEntry();

    // Re-points the entry. A path longer than kMaxPathLength - 1 characters is refused: the entry
    // is left without a handler and with error kFileSystemErrorOther, so every operation fails.
    // A NUL inside the first length bytes ends the path.
    void Set(const char* path);
    void Set(const char* path, size_t length);

    // Re-points the entry at path served by handler, without asking the file system; the
    // same length rule as Set. For a file system instance that is not the process-wide one.
    void SetForHandler(const char* path, size_t length, FileSystemHandler* handler);

    const char* Path() const { return m_Path; }
    FileSystemHandler* Handler() const { return m_Handler; }
    FileAccessorHandler* AccessorHandler() const { return m_AccessorHandler; }
    FileSystemError Error() const { return m_Error; }
    void SetError(FileSystemError error) { m_Error = error; }

    // Handler-owned word describing the open file (a descriptor cell, an IFile, ...).
    void* HandlerData() const { return m_HandlerData; }
    void SetHandlerData(void* data) { m_HandlerData = data; }

    // Handlers call this from AttachEntry; an IFile adapter sets only the accessor handler.
    void SetHandlers(FileSystemHandler* handler, FileAccessorHandler* accessorHandler)
    {
        m_Handler = handler;
        m_AccessorHandler = accessorHandler;
    }

    bool Exists();
    bool IsDirectory();
    bool IsExistingDirectory();
    bool CreateFile();
    bool CreateDirectory();
    bool Delete(bool recursive);
    bool SetFlags(uint32_t mask, uint32_t value);
    bool IsLocked();
    uint64_t Size();
    // Takes the lock; on success the open descriptor moves into the accessor (when one is given),
    // which then reads the locked file and releases it when it closes.
    bool Lock(FileLockOperation operation, FileAccessor* accessor);

private:
    void Detach();
    void AttachPath(FileSystemHandler* handler);
    void CopyFrom(const FileSystemEntry& other);

    char m_Path[kMaxPathLength];
    FileSystemHandler* m_Handler;
    FileAccessorHandler* m_AccessorHandler;
    void* m_HandlerData;
    FileSystemError m_Error;

    friend class FileAccessor;
};

// One enumeration result.
struct FileEntryInfo
{
    char path[kMaxPathLength];
    int64_t lastModified; // ticks (see UnixTimeToTicks); 0 when the handler keeps no time
    bool isDirectory;
    bool isSymbolicLink;
    bool isHidden;
};

// Append-only list of enumeration results, kept in blocks of kBlockSize records so that appending
// never moves a record already handed out.
class FileEntryInfoList
{
public:
    static constexpr size_t kBlockSize = 32;

    explicit FileEntryInfoList(MemLabelId label = kMemFile);
    ~FileEntryInfoList();
    FileEntryInfoList(const FileEntryInfoList&) = delete;
    FileEntryInfoList& operator=(const FileEntryInfoList&) = delete;

    // A record to fill, or null when memory ran out.
    FileEntryInfo* Append();
    size_t size() const { return m_Count; }
    FileEntryInfo& operator[](size_t index) { return (*m_Blocks[index / kBlockSize])[index % kBlockSize]; }
    const FileEntryInfo& operator[](size_t index) const { return (*m_Blocks[index / kBlockSize])[index % kBlockSize]; }
    void clear();

private:
    typedef dynamic_array<FileEntryInfo> Block;
    MemLabelId m_Label;
    dynamic_array<Block*> m_Blocks;
    size_t m_Count;
};

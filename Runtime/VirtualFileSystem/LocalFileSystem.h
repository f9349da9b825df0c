// The handler of the device's own files, over POSIX calls, and the answers to where the
// application's folders are. It has no lock of its own: operations on different entries are
// independent, and an entry's descriptor belongs to the thread using that entry.
#pragma once

#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class FileSystem;

// errno of a failed call as the entry records it: EPERM/EACCES 9, ENOENT 1, EXDEV 10, 0 none,
// anything else 14.
FileSystemError FileSystemErrorFromErrno(int error);

class LocalFileSystemHandler : public FileSystemHandler
{
};

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    // Relative paths are joined to owner's current directory (none when owner is null).
    explicit LocalFileSystemPosix(FileSystem* owner);

    bool Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    bool Close(FileSystemEntry& entry) override;
    // kFileSeekEnd moves to size + offset, as SEEK_END does.
    bool Seek(FileSystemEntry& entry, int64_t offset, FileSeekOrigin origin) override;
    uint64_t Position(FileSystemEntry& entry) override;
    bool SetLength(FileSystemEntry& entry, uint64_t length) override;
    uint64_t Size(FileSystemEntry& entry) override;

    bool OwnsPath(const char* path) override { return true; }
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override { return path && path[0] == '/'; }
    void AttachEntry(FileSystemEntry& entry) override { entry.SetHandlers(this, this); }
    void DetachEntry(FileSystemEntry&) override {}
    const char* GetName() const override { return "Local"; }
    bool GetParentPath(const char* path, core::string& parent) override;
    const char* GetLastPathComponent(const char* path) override;
    bool IsDirectory(FileSystemEntry& entry) override;
    bool HasFlag4(FileSystemEntry&) override { return false; }
    bool IsSymbolicLink(FileSystemEntry& entry) override;
    bool IsReadOnly(FileSystemEntry& entry) override;
    int64_t GetLastModified(FileSystemEntry& entry) override;
    bool IsLocked(FileSystemEntry& entry) override;
    bool SetFlags(FileSystemEntry& entry, uint32_t mask, uint32_t value) override;
    bool CreateFile(FileSystemEntry& entry) override;
    bool CreateDirectory(FileSystemEntry& entry) override;
    bool Delete(FileSystemEntry& entry, bool recursive) override;
    bool GetCanonicalPath(FileSystemEntry& entry, FileSystemEntry& canonical) override;
    bool Lock(FileSystemEntry& entry, FileLockOperation operation) override;
    bool SetReadOnly(FileSystemEntry& entry, bool readOnly) override;
    bool Copy(FileSystemEntry& source, FileSystemEntry& destination) override;
    bool Move(FileSystemEntry& source, FileSystemEntry& destination) override;
    bool IsExistingUnlessFlagged(FileSystemEntry& entry, uint32_t flag) override;
    bool Enumerate(FileSystemEntry& entry, FileEntryInfoList& list, bool recursive, void* extra, uint32_t flags) override;
    bool Touch(FileSystemEntry& entry) override;
    bool Exists(FileSystemEntry& entry) override;
    bool ResolvesRelativePaths() override { return true; }

    // Folders of the application and the user.
    virtual core::string GetApplicationPath();
    virtual core::string GetApplicationContentsPath();
    virtual core::string GetManagedPath();
    virtual core::string GetDataPath();
    virtual core::string GetExecutablePath();
    virtual core::string GetCachesPath();
    virtual core::string GetLibraryPath();
    // HOME joined with ".config/ondrel3d", created (mode 0700) when missing; empty without HOME.
    virtual core::string GetUserConfigPath();
    virtual core::string GetLastErrorText();
    virtual int GetLastErrorCode();
    // Available blocks times the fragment size of the file system holding path.
    virtual bool GetAvailableDiskSpace(const char* path, uint64_t& bytes);

    // The descriptor of an open entry, or -1.
    static int GetDescriptor(const FileSystemEntry& entry);

protected:
    // The home folder: cached HOME, or the password entry's home directory; empty when neither.
    core::string GetHomeFolder();
    // An entry for path through the process-wide file system, or through this handler when there
    // is none (a handler used on its own).
    void MakeEntry(FileSystemEntry& entry, const char* path);

private:
    bool EnumerateFolder(const char* path, FileEntryInfoList& list, bool recursive, uint32_t flags);
    static void FreeDescriptorCell(FileSystemEntry& entry);

    FileSystem* m_Owner;
    Mutex m_HomeMutex;
    core::string m_HomeFolder;
};

// The local handler the file system creates: folders come from the device's bundle and user
// domain, and file flags 1 and 8 map to the backup-exclusion attribute.
class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    explicit LocalFileSystemiPhone(FileSystem* owner);

    // When mask holds 1 or 8 and (value holds 1 or 8, or mask holds 8): sets the attribute when
    // value holds 1 or 8, else removes it, and answers whether that worked; otherwise true.
    bool SetFlags(FileSystemEntry& entry, uint32_t mask, uint32_t value) override;

    core::string GetApplicationPath() override;
    core::string GetApplicationContentsPath() override;
    // Fetched once from the platform and kept.
    core::string GetCachesPath() override;
    core::string GetLibraryPath() override;

private:
    Mutex m_FolderMutex;
    bool m_HasFolders;
    core::string m_CachesPath;
    core::string m_LibraryPath;
};

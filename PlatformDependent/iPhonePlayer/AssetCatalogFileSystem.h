// A read-only handler that serves the data assets of the application's asset catalog under a
// root ("res:"). It holds no lock: the root is fixed at construction, each open asset lives in
// its entry, which one caller uses at a time, and the count of open records is atomic.
#pragma once

#include <atomic>

#include "Runtime/Core/String.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class FileSystem;

class AssetCatalogFileSystemHandler : public FileSystemHandler
{
public:
    explicit AssetCatalogFileSystemHandler(const char* root);
    ~AssetCatalogFileSystemHandler() override;

    // Read mode only; a missing asset answers false without an error.
    bool Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t flags) override;
    // Past the end: true with 0 bytes.
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool WriteAt(FileSystemEntry&, uint64_t, uint64_t, const void*, uint64_t&) override { return false; }
    bool Write(FileSystemEntry&, uint64_t, const void*, uint64_t&) override { return false; }
    bool Close(FileSystemEntry& entry) override;
    // kFileSeekEnd counts back from the end (length - offset); an unknown origin rewinds to 0.
    bool Seek(FileSystemEntry& entry, int64_t offset, FileSeekOrigin origin) override;
    uint64_t Position(FileSystemEntry& entry) override;
    bool SetLength(FileSystemEntry&, uint64_t) override { return false; }
    // An unopened entry loads its asset to answer.
    uint64_t Size(FileSystemEntry& entry) override;

    bool OwnsPath(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override { return OwnsPath(path); }
    void AttachEntry(FileSystemEntry& entry) override { entry.SetHandlers(this, this); }
    void DetachEntry(FileSystemEntry&) override {}
    const char* GetName() const override { return "AssetCatalog"; }
    bool GetParentPath(const char*, core::string&) override { return false; }
    const char* GetLastPathComponent(const char*) override { return nullptr; }
    bool IsDirectory(FileSystemEntry&) override { return false; }
    bool HasFlag4(FileSystemEntry& entry) override { return NotSupported(entry); }
    bool IsSymbolicLink(FileSystemEntry& entry) override { return NotSupported(entry); }
    bool IsReadOnly(FileSystemEntry& entry) override { return NotSupported(entry); }
    int64_t GetLastModified(FileSystemEntry& entry) override { NotSupported(entry); return 0; }
    bool IsLocked(FileSystemEntry& entry) override { return NotSupported(entry); }
    bool ReservedA(FileSystemEntry&, uint64_t) override { return false; }
    bool SetFlags(FileSystemEntry&, uint32_t, uint32_t) override { return false; }
    bool CreateFile(FileSystemEntry&) override { return false; }
    bool CreateDirectory(FileSystemEntry&) override { return false; }
    bool Delete(FileSystemEntry&, bool) override { return false; }
    bool GetCanonicalPath(FileSystemEntry& entry, FileSystemEntry&) override { return NotSupported(entry); }
    bool Lock(FileSystemEntry&, FileLockOperation) override { return true; }
    bool SetReadOnly(FileSystemEntry& entry, bool) override { return NotSupported(entry); }
    bool Copy(FileSystemEntry& source, FileSystemEntry&) override { return NotSupported(source); }
    bool Move(FileSystemEntry& source, FileSystemEntry&) override { return NotSupported(source); }
    FileSystemOpaque128 ReservedB(FileSystemEntry&) override { return FileSystemOpaque128(); }
    bool IsExistingUnlessFlagged(FileSystemEntry& entry, uint32_t) override { return NotSupported(entry); }
    bool Enumerate(FileSystemEntry&, FileEntryInfoList&, bool, void*, uint32_t) override { return false; }
    bool Touch(FileSystemEntry& entry) override { return NotSupported(entry); }
    bool Exists(FileSystemEntry& entry) override;
    bool ReservedC(FileSystemEntry& entry) override { return NotSupported(entry); }

    const core::string& GetRoot() const { return m_Root; }
    // The asset a path names: the root walked off, then every leading '/' skipped.
    const char* AssetNameOf(const char* path) const;
    // Records of the entries open on this handler now.
    int GetOpenRecordCount() const { return m_OpenRecords.load(std::memory_order_relaxed); }

private:
    static bool NotSupported(FileSystemEntry& entry)
    {
        entry.SetError(kFileSystemErrorNotSupported);
        return false;
    }

    core::string m_Root;
    std::atomic<int> m_OpenRecords{0};
};

// The process-wide handler under "res:", between mounting and unmounting; null otherwise.
AssetCatalogFileSystemHandler* GetAssetCatalogHandler();
// Creates the handler and mounts it in fileSystem (engine start-up); false when already mounted.
bool MountAssetCatalogFileSystem(FileSystem& fileSystem);
// Unmounts and destroys it (engine clean-up).
void UnmountAssetCatalogFileSystem(FileSystem& fileSystem);

// The handler that serves the nodes of mounted archives as read-only files, under the folder it
// is named by. One recursive mutex guards the mounted readers and the node map, so any thread may
// open and read nodes; reads go to each archive's own reader.
#pragma once

#include <map>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/HashMap.h"
#include "Runtime/Core/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/DataArchiveHandler.h"
#include "Runtime/VirtualFileSystem/IFile.h"

// One open node: a window of its archive's data stream. Holds a reference to the reader and one
// count of its open file.
class ArchiveReadFile : public IFile
{
public:
    // Takes a reference to reader; Acquire must succeed before the file is handed out.
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node);
    ~ArchiveReadFile() override;

    bool IsOpen() const override { return m_Reader != nullptr; }
    // Releases the archive file and the reader reference.
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool Read(uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t& bytesWritten) override { bytesWritten = 0; return false; }
    bool Write(uint64_t, const void*, uint64_t& bytesWritten) override { bytesWritten = 0; return false; }
    // kFileSeekEnd counts back from the end (size - offset), as a memory file does. A target at
    // or beyond the size answers false, except 0 for an empty node.
    bool Seek(int64_t offset, FileSeekOrigin origin) override;
    uint64_t Position() const override { return m_Position; }
    bool SetLength(uint64_t) override { return false; }
    uint64_t Size() const override { return m_Node->size; }

    // Marks the reader's file as acquired, so Close releases it.
    void SetAcquired() { m_Acquired = true; }

private:
    ArchiveStorageReader* m_Reader;
    const ArchiveNode* m_Node;
    uint64_t m_Position;
    bool m_Acquired;
};

class ArchiveFileSystem : public DataArchiveHandler
{
public:
    // name: the folder whose paths this handler serves; one trailing '/' is dropped.
    ArchiveFileSystem(MemLabelId label, const char* name);
    ~ArchiveFileSystem() override;

    // Parses the archive file and maps its nodes under prefix + node path. False for a path
    // already mounted (the first mount stays) or an archive that does not parse.
    bool MountArchive(const char* archivePath, const char* prefix) override;

    // Only mode 0; a node whose archive file cannot be opened records error 14.
    bool Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    bool Close(FileSystemEntry& entry) override;
    bool Seek(FileSystemEntry& entry, int64_t offset, FileSeekOrigin origin) override;
    uint64_t Position(FileSystemEntry& entry) override;
    bool SetLength(FileSystemEntry&, uint64_t) override { return false; }
    uint64_t Size(FileSystemEntry& entry) override;

    // The path is the name or a mounted archive's folder, or lies under one of them.
    bool OwnsPath(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void AttachEntry(FileSystemEntry& entry) override { entry.SetHandlers(this, this); }
    void DetachEntry(FileSystemEntry&) override {}
    const char* GetName() const override { return "Archive"; }
    bool GetParentPath(const char* path, core::string& parent) override;
    const char* GetLastPathComponent(const char* path) override { return path; }
    bool IsDirectory(FileSystemEntry& entry) override;
    bool HasFlag4(FileSystemEntry&) override { return false; }
    bool IsSymbolicLink(FileSystemEntry&) override { return false; }
    int64_t GetLastModified(FileSystemEntry&) override { return 0; }
    bool IsLocked(FileSystemEntry&) override { return false; }
    bool ReservedA(FileSystemEntry&, uint64_t) override { return false; }
    bool SetFlags(FileSystemEntry&, uint32_t, uint32_t) override { return false; }
    bool CreateFile(FileSystemEntry&) override { return false; }
    bool CreateDirectory(FileSystemEntry&) override { return false; }
    bool Delete(FileSystemEntry&, bool) override { return false; }
    bool DeleteRecursive(FileSystemEntry&) override { return false; }
    bool GetCanonicalPath(FileSystemEntry&, FileSystemEntry&) override { return false; }
    bool Lock(FileSystemEntry&, FileLockOperation) override { return false; }
    bool Copy(FileSystemEntry&, FileSystemEntry&) override { return false; }
    FileSystemOpaque128 ReservedB(FileSystemEntry&) override { return FileSystemOpaque128(); }
    bool IsExistingUnlessFlagged(FileSystemEntry&, uint32_t) override { return false; }
    bool Enumerate(FileSystemEntry& entry, FileEntryInfoList& list, bool recursive, void* extra, uint32_t flags) override;
    bool Touch(FileSystemEntry&) override { return false; }
    bool Exists(FileSystemEntry& entry) override;

    const core::string& GetHandlerName() const { return m_Name; }
    // The node key a path looks up: the name or the first matching archive folder stripped,
    // then one leading '/'.
    core::string KeyOf(const char* path);
    // The reader mounted from archivePath (no reference taken), for tests and diagnostics.
    ArchiveStorageReader* FindReader(const char* archivePath);

private:
    struct NodeRef
    {
        ArchiveStorageReader* reader;
        const ArchiveNode* node;
    };
    struct MountedArchive
    {
        core::string path;
        ArchiveStorageReader* reader;
    };
    struct PathKeyHasher
    {
        uint32_t operator()(const char* key) const;
        bool Equal(const char* a, const char* b) const;
    };
    typedef std::map<core::string, NodeRef> NodeMap;

    const NodeRef* FindNodeLocked(const char* path);
    static ArchiveReadFile* FileOf(FileSystemEntry& entry) { return static_cast<ArchiveReadFile*>(entry.HandlerData()); }

    MemLabelId m_Label;
    core::string m_Name;
    dynamic_array<MountedArchive*> m_Readers;
    HashMap<const char*, MountedArchive*, PathKeyHasher> m_MountedPaths;
    NodeMap m_Nodes;
    Mutex m_Mutex;
};

// The factory the file system mounts its player-data archive with.
DataArchiveHandler* CreateArchiveFileSystem(MemLabelId label, const char* name);

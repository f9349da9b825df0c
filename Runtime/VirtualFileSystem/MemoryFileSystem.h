// A handler that keeps a directory of named memory files under a path prefix ("mem:/"). Names are
// case-insensitive for ASCII letters. One recursive mutex guards the map and the nodes; the data
// of each file guard themselves, so any thread may use it.
#pragma once

#include <map>

#include "Runtime/Core/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/MemoryFileData.h"

class MemoryFileSystem : public FileSystemHandler
{
public:
    enum NodeState : uint32_t
    {
        kNodeReading = 1,
        kNodeWriting = 2,
        kNodeClosed = 8,
    };

    // The prefix is kept without one trailing '/': "mem:/" becomes "mem:".
    explicit MemoryFileSystem(const char* prefix);
    ~MemoryFileSystem() override;

    // Reading needs an existing node not open for writing; writing (modes 1-3) creates the file
    // and refuses a directory or a second writer. A refused open records error 14.
    bool Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    bool Close(FileSystemEntry& entry) override;
    // kFileSeekEnd moves to size - offset.
    bool Seek(FileSystemEntry& entry, int64_t offset, FileSeekOrigin origin) override;
    uint64_t Position(FileSystemEntry& entry) override;
    bool SetLength(FileSystemEntry& entry, uint64_t length) override;
    uint64_t Size(FileSystemEntry& entry) override;

    // Paths that begin with the prefix.
    bool OwnsPath(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void AttachEntry(FileSystemEntry& entry) override { entry.SetHandlers(this, this); }
    void DetachEntry(FileSystemEntry&) override {}
    const char* GetName() const override { return "Memory"; }
    bool GetParentPath(const char* path, core::string& parent) override;
    const char* GetLastPathComponent(const char* path) override;
    bool IsDirectory(FileSystemEntry& entry) override;
    bool HasFlag4(FileSystemEntry& entry) override;
    bool IsSymbolicLink(FileSystemEntry&) override { return false; }
    int64_t GetLastModified(FileSystemEntry& entry) override;
    bool IsLocked(FileSystemEntry& entry) override;
    bool ReservedA(FileSystemEntry&, uint64_t) override { return false; }
    bool SetFlags(FileSystemEntry& entry, uint32_t mask, uint32_t value) override;
    bool CreateFile(FileSystemEntry& entry) override;
    bool CreateDirectory(FileSystemEntry& entry) override;
    bool Delete(FileSystemEntry& entry, bool recursive) override;
    bool DeleteRecursive(FileSystemEntry&) override { return false; }
    bool GetCanonicalPath(FileSystemEntry&, FileSystemEntry&) override { return false; }
    bool Lock(FileSystemEntry& entry, FileLockOperation operation) override;
    // The destination shares the source's data; both are copied before their next write.
    bool Copy(FileSystemEntry& source, FileSystemEntry& destination) override;
    bool Move(FileSystemEntry& source, FileSystemEntry& destination) override;
    FileSystemOpaque128 ReservedB(FileSystemEntry&) override { return FileSystemOpaque128(); }
    bool IsExistingUnlessFlagged(FileSystemEntry&, uint32_t) override { return false; }
    bool Enumerate(FileSystemEntry& entry, FileEntryInfoList& list, bool recursive, void* extra, uint32_t flags) override;
    bool Touch(FileSystemEntry& entry) override;
    bool Exists(FileSystemEntry& entry) override;

    const core::string& GetPrefix() const { return m_Prefix; }
    // The key of a path: the text after the prefix, leading '/' skipped, one trailing '/' removed,
    // ASCII lower-cased.
    core::string KeyOf(const char* path) const;
    // Node state for tests and diagnostics; 0 when there is no node.
    uint32_t GetNodeState(const char* path);
    // The node's data (no reference taken; null for a directory or a missing node).
    MemoryFileData* GetNodeData(const char* path);

private:
    struct Node
    {
        MemoryFileData* data = nullptr; // null for a directory
        int64_t lastModified = 0;
        uint32_t state = kNodeClosed;
        uint32_t flags = 0;
        bool copyOnWrite = false;
        core::string name; // the relative path as first given, when it differs from the key
    };
    typedef std::map<core::string, Node*> NodeMap;

    // The relative path: after the prefix, leading '/' skipped, one trailing '/' removed.
    core::string RelativeOf(const char* path) const;
    Node* Find(const char* path);
    Node* FindOrCreate(const char* relative, bool directory);
    void DestroyNode(NodeMap::iterator it);
    static bool IsChildKey(const core::string& key, const core::string& parent);

    core::string m_Prefix;
    NodeMap m_Nodes;
    Mutex m_Mutex;
};

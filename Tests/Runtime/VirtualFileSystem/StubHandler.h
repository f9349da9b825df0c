// A handler for tests that answers false or zero to everything except what a test sets: which
// paths it owns and which of them exist.
#pragma once

#include <cstring>
#include <string>

#include "Runtime/VirtualFileSystem/DataArchiveHandler.h"

// Test double over whichever handler interface Base supplies. Tests steer it through its public
// fields, which OwnsPath, Exists and GetName read afresh on each call, so a change shows on the
// next call. Close reports success and ToAbsolute hands the path back unchanged.
template <typename Base>
class StubHandlerOf : public Base
{
public:
    // Owns the paths that begin with prefix (every path for an empty prefix).
    explicit StubHandlerOf(const char* prefix = "", const char* name = "Stub") : m_Prefix(prefix), m_Name(name) {}

    // OwnsPath ignores this while m_OwnsBackslashPathsOnly is set.
    std::string m_Prefix;
    std::string m_Name;
    // Empty means that no path exists, not that the empty path does.
    std::string m_ExistingPath; // the one path Exists answers true for
    bool m_OwnsBackslashPathsOnly = false;

    bool Open(FileSystemEntry&, FileOpenMode, uint32_t) override { return false; }
    // The count is zeroed as well as false returned, so a caller that looks at n after the failure
    // finds no stale number. The three transfer methods below do the same.
    bool ReadAt(FileSystemEntry&, uint64_t, uint64_t, void*, uint64_t& n) override { n = 0; return false; }
    bool Read(FileSystemEntry&, uint64_t, void*, uint64_t& n) override { n = 0; return false; }
    bool WriteAt(FileSystemEntry&, uint64_t, uint64_t, const void*, uint64_t& n) override { n = 0; return false; }
    bool Write(FileSystemEntry&, uint64_t, const void*, uint64_t& n) override { n = 0; return false; }
    bool Close(FileSystemEntry&) override { return true; }
    bool Seek(FileSystemEntry&, int64_t, FileSeekOrigin) override { return false; }
    uint64_t Position(FileSystemEntry&) override { return 0; }
    bool SetLength(FileSystemEntry&, uint64_t) override { return false; }
    uint64_t Size(FileSystemEntry&) override { return 0; }
    bool OwnsPath(const char* path) override
    {
        // This mode replaces the prefix test altogether: a path with a backslash anywhere in it is
        // owned, even one that lacks the prefix.
        if (m_OwnsBackslashPathsOnly)
            return std::strchr(path, '\\') != nullptr;
        // Case-sensitive, and a path shorter than the prefix does not match: "ab:" owns "ab:/x"
        // but neither "AB:/x" nor "ab".
        return std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
    }
    core::string ToAbsolute(const char* path) override { return core::string(path); }
    bool IsAbsolute(const char*) override { return false; }
    void AttachEntry(FileSystemEntry& entry) override { entry.SetHandlers(this, this); }
    void DetachEntry(FileSystemEntry&) override {}
    const char* GetName() const override { return m_Name.c_str(); }
    bool GetParentPath(const char*, core::string&) override { return false; }
    // Answers null rather than an empty string, so code under test has to cope with a null
    // component.
    const char* GetLastPathComponent(const char*) override { return nullptr; }
    bool IsDirectory(FileSystemEntry&) override { return false; }
    bool HasFlag4(FileSystemEntry&) override { return false; }
    bool IsSymbolicLink(FileSystemEntry&) override { return false; }
    int64_t GetLastModified(FileSystemEntry&) override { return 0; }
    bool IsLocked(FileSystemEntry&) override { return false; }
    bool SetFlags(FileSystemEntry&, uint32_t, uint32_t) override { return false; }
    bool CreateFile(FileSystemEntry&) override { return false; }
    bool CreateDirectory(FileSystemEntry&) override { return false; }
    bool Delete(FileSystemEntry&, bool) override { return false; }
    bool GetCanonicalPath(FileSystemEntry&, FileSystemEntry&) override { return false; }
    bool Lock(FileSystemEntry&, FileLockOperation) override { return false; }
    bool Copy(FileSystemEntry&, FileSystemEntry&) override { return false; }
    bool IsExistingUnlessFlagged(FileSystemEntry&, uint32_t) override { return false; }
    bool Enumerate(FileSystemEntry&, FileEntryInfoList&, bool, void*, uint32_t) override { return false; }
    bool Touch(FileSystemEntry&) override { return false; }
    // The whole path has to match; a parent folder of m_ExistingPath does not count as existing.
    bool Exists(FileSystemEntry& entry) override { return !m_ExistingPath.empty() && m_ExistingPath == entry.Path(); }
};

typedef StubHandlerOf<FileSystemHandler> StubHandler;

// An archive handler that accepts or refuses every archive and records what it was given.
class FakeArchiveHandler : public StubHandlerOf<DataArchiveHandler>
{
public:
    // name becomes the prefix that OwnsPath compares, while GetName answers "Archive" for each
    // instance.
    FakeArchiveHandler(const char* name, bool accepts) : StubHandlerOf<DataArchiveHandler>(name, "Archive"), m_Accepts(accepts) {}
    bool MountArchive(const char* archivePath, const char* prefix) override
    {
        // Recorded before the answer is given, so refused mounts are seen too. Both pointers must
        // be non-null, since they are assigned to std::string.
        m_MountedPath = archivePath;
        m_MountedPrefix = prefix;
        ++m_MountCount;
        return m_Accepts;
    }
    bool m_Accepts;
    // This and m_MountedPrefix keep the latest call only; m_MountCount tells whether there were
    // earlier ones.
    std::string m_MountedPath;
    std::string m_MountedPrefix;
    int m_MountCount = 0;
};

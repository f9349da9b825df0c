/*
 * Answers one-off questions about paths and carries out single file operations, keeping no state
 * between calls. Most helpers build a ResolvedEntry on the stack, which makes the path absolute
 * and binds an entry to it, and then ask that entry. Because the path is looked up again on every
 * call, an existence answer can be outdated by the next call. Recursive directory creation climbs
 * to the nearest existing ancestor and creates downwards from there. The readers go through File
 * and count a failed close as a failed read.
 */
#include "Runtime/Utilities/FileUtilities.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

namespace
{
// The entry of a path made absolute; without a file system the entry has no handler and every
// operation on it fails.
struct ResolvedEntry
{
    explicit ResolvedEntry(const core::string& path)
    {
        FileSystem* fileSystem = GetFileSystemPtr();
        if (!fileSystem)
            return;
        // Kept as a member beside the entry because CreateDirectory prints the absolute path when
        // it fails.
        absolute = fileSystem->ToAbsolute(path.c_str());
        entry.Set(absolute.c_str(), absolute.size());
    }
    core::string absolute;
    FileSystemEntry entry;
};

// path without prefix and the slashes after it; the whole path when it does not begin with prefix.
core::string RelativeTo(const char* path, const core::string& prefix)
{
    const size_t length = prefix.size();
    // An empty prefix matches any text, and the slash loop below would then turn "/a/b" into
    // "a/b"; such a path is returned whole instead.
    if (length == 0 || std::strncmp(path, prefix.c_str(), length) != 0)
        return core::string(path);
    const char* rest = path + length;
    // With prefix "/data", both "/data/x.txt" and "/data//x.txt" become "x.txt", so the prefix may
    // be given with or without a trailing slash.
    while (*rest == '/')
        ++rest;
    return core::string(rest);
}
}

// Without a file system the path comes back unchanged, so the result is not guaranteed to be
// absolute.
core::string PathToAbsolutePath(const core::string& path)
{
    FileSystem* fileSystem = GetFileSystemPtr();
    return fileSystem ? fileSystem->ToAbsolute(path.c_str()) : path;
}

bool IsAbsoluteFilePath(const core::string& path)
{
    FileSystem* fileSystem = GetFileSystemPtr();
    return fileSystem && fileSystem->IsAbsolute(path.c_str());
}

bool IsDirectoryCreated(const core::string& path)
{
    ResolvedEntry resolved(path);
    return resolved.entry.Exists() && resolved.entry.IsDirectory();
}

bool IsFileCreated(const core::string& path)
{
    ResolvedEntry resolved(path);
    return resolved.entry.Exists() && !resolved.entry.IsDirectory();
}

bool IsFileOrDirectoryCreated(const core::string& path)
{
    // An empty path is answered here without being resolved, unlike in the two tests above, which
    // pass it on to the file system.
    if (path.empty())
        return false;
    ResolvedEntry resolved(path);
    return resolved.entry.Exists();
}

bool CreateDirectory(const core::string& path)
{
    ResolvedEntry resolved(path);
    // An existing directory counts as success, which makes repeated calls harmless; an existing
    // file gives false without the console message.
    if (resolved.entry.Exists())
        return resolved.entry.IsDirectory();
    if (resolved.entry.CreateDirectory())
        return true;
    // The error text is fetched straight after the failed call, before other file system work can
    // replace it.
    FileSystem* fileSystem = GetFileSystemPtr();
    const core::string error = fileSystem ? fileSystem->GetLastErrorText() : core::string();
    PrintfConsole("CreateDirectory '%s' failed: %s (current dir: %s)\n", resolved.absolute.c_str(), error.c_str(),
        fileSystem ? fileSystem->GetCurrentDirectoryText() : "");
    return false;
}

// Recurses towards the root until a parent exists, then creates on the way back. For "a/b/c" with
// just "a" present, the call for "a/b" finds its parent "a", creates "a/b" and returns, after
// which "a/b/c" is created. If a later level fails, the ancestors already created stay.
bool CreateDirectoryRecursive(const core::string& path)
{
    // Each round either finishes or creates one more ancestor, so the depth bounds the loop; the
    // path length bounds the depth.
    if (path.empty())
        return CreateDirectory(path);
    if (IsDirectoryCreated(path))
        return true;
    const core::string parent = DeleteLastPathNameComponent(path);
    if (IsDirectoryCreated(parent))
        return IsFileCreated(path) ? false : CreateDirectory(path);
    // A one-component relative path has no parent text: create it where it resolves.
    if (parent.empty())
        return CreateDirectory(path);
    // The parent text has to be strictly shorter than the path; otherwise the recursion might
    // never end.
    if (parent.size() >= path.size() || !CreateDirectoryRecursive(parent))
        return false;
    return IsFileCreated(path) ? false : CreateDirectory(path);
}

bool EnsureDirectoryExists(const core::string& path, bool recursive)
{
    ResolvedEntry resolved(path);
    if (resolved.entry.Exists())
        return resolved.entry.IsDirectory();
    // The non-recursive branch calls the entry directly, so its failure prints nothing, while the
    // recursive one reports through CreateDirectory.
    return recursive ? CreateDirectoryRecursive(path) : resolved.entry.CreateDirectory();
}

bool EnsureFileExists(const core::string& path)
{
    ResolvedEntry resolved(path);
    if (resolved.entry.Exists())
        return !resolved.entry.IsDirectory();
    return resolved.entry.CreateFile();
}

bool DeleteFileOrDirectory(const core::string& path, bool recursive)
{
    ResolvedEntry resolved(path);
    // A missing path gives false, the same answer as a failed deletion.
    if (!resolved.entry.Exists())
        return false;
    return resolved.entry.Delete(recursive);
}

bool DeleteFileOrDirectoryRecursive(const core::string& path)
{
    ResolvedEntry resolved(path);
    // Goes straight to the handler without an existence test, so the answer for a missing path is
    // the handler's own. The handler is null when there is no file system.
    return resolved.entry.Handler() && resolved.entry.Handler()->DeleteRecursive(resolved.entry);
}

uint64_t GetFileLength(const core::string& path)
{
    // A size that cannot be known (-1) reads as 0, as for a missing file.
    ResolvedEntry resolved(path);
    const uint64_t size = resolved.entry.Size();
    return size == static_cast<uint64_t>(-1) ? 0 : size;
}

bool SetFileFlags(const core::string& path, uint32_t mask, uint32_t flags)
{
    ResolvedEntry resolved(path);
    return resolved.entry.SetFlags(mask, flags);
}

bool IsFileLocked(const core::string& path)
{
    ResolvedEntry resolved(path);
    return resolved.entry.Exists() && resolved.entry.IsLocked();
}

bool ReadTextFile(const core::string& path, core::string& out)
{
    ResolvedEntry resolved(path);
    // The size is taken before the file is opened. A file that shrinks in between gives a short
    // read and fails; one that grows is read up to the old size.
    const uint64_t size = resolved.entry.Size();
    File file;
    if (!file.Open(resolved.entry, kFileOpenRead) || size == static_cast<uint64_t>(-1) || size >= core::string::npos / 2)
    {
        out.clear();
        return false;
    }
    out.resize(static_cast<size_t>(size));
    // An empty file skips the read and succeeds with an empty string.
    const uint64_t bytesRead = size ? file.Read(0, out.data(), size) : 0;
    // Closed before the byte count is judged, so a short read still closes the file.
    const bool closed = file.Close();
    if (bytesRead != size || !closed)
    {
        out.clear();
        return false;
    }
    return true;
}

// After a false result the buffer may hold part of the data, since a short read is not undone.
bool ReadFromFile(const core::string& path, void* buffer, uint64_t position, uint64_t size)
{
    File file;
    if (!file.Open(path, kFileOpenRead))
        return false;
    const uint64_t bytesRead = size ? file.Read(position, buffer, size) : 0;
    // Close stands first in the condition so that it also runs after a short read.
    return file.Close() && bytesRead == size;
}

// Names are added to what out already holds, and the set sorts them and drops duplicates. The
// result tells whether a file system was present, not whether entries were found.
bool GetDirectoryListing(const core::string& path, uint32_t flags, std::set<core::string>& out,
    DirectoryListingNaming naming, const core::string& base)
{
    FileSystem* fileSystem = GetFileSystemPtr();
    if (!fileSystem)
        return false;
    const core::string absolute = fileSystem->ToAbsolute(path.c_str());
    FileEntryInfoList list(kMemFile);
    fileSystem->Enumerate(absolute.c_str(), list, false, flags);
    const core::string current = fileSystem->GetCurrentDirectory();
    for (size_t i = 0; i < list.size(); ++i)
    {
        const char* entryPath = list[i].path;
        switch (naming)
        {
        case kListingRelativeToCurrentDirectory:
            // With current directory "/proj", the entry "/proj/sub/a.txt" is listed as
            // "sub/a.txt"; an entry outside it keeps its full path.
            out.insert(RelativeTo(entryPath, current));
            break;
        case kListingRelativeToBase:
            out.insert(RelativeTo(entryPath, base));
            break;
        default:
            out.insert(core::string(entryPath));
            break;
        }
    }
    return true;
}

core::string GetCurrentDirectory()
{
    FileSystem* fileSystem = GetFileSystemPtr();
    return fileSystem ? fileSystem->GetCurrentDirectory() : core::string();
}

core::string GetApplicationContentsFolder()
{
    FileSystem* fileSystem = GetFileSystemPtr();
    return fileSystem ? fileSystem->GetApplicationContentsPath() : core::string();
}

/*
 * Carries out the handler operations on the local disk with POSIX calls. An open file is a
 * descriptor in a small heap cell that hangs on the entry as its handler data: Open creates the
 * cell, the read, write, seek and lock calls fetch the descriptor from it, and Close frees it.
 * Queries such as Size and IsDirectory work from the path and need no open file. The folder
 * getters build on one another, from the application or home folder outward, and the iPhone class
 * replaces their roots with the platform's folders.
 */
#include "Runtime/VirtualFileSystem/LocalFileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utime.h>

#include "Platform/Folders/UserDomainFolders.h"
#include "Platform/Foundation/ExtendedAttributes.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemConsole.h"

namespace
{
constexpr size_t kCopyBufferSize = 65536;
constexpr size_t kCanonicalPathBufferSize = 1024;
// Larger requests are split by the kernel anyway; keeps the count inside ssize_t.
constexpr uint64_t kMaxTransfer = 0x7ffff000;

// A signal can interrupt open before it finishes, which is no real failure, so the call is
// repeated. The mode 0666 matters only when a file is created, and the process umask reduces it.
int OpenRetrying(const char* path, int flags)
{
    int fd;
    do
        fd = ::open(path, flags, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int FlockRetrying(int fd, int operation)
{
    int result;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

// Follows symbolic links, so info describes the target and a broken link fails. Null and empty
// paths are refused before the system call.
bool StatPath(const char* path, struct stat& info)
{
    return path && path[0] && ::stat(path, &info) == 0;
}

// Does not follow a final link: info describes the link itself, and a broken link still succeeds.
bool LstatPath(const char* path, struct stat& info)
{
    return path && path[0] && ::lstat(path, &info) == 0;
}

core::string ApplicationPathFromProcess()
{
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return core::string();
    return core::string(buffer, static_cast<size_t>(n), kMemString);
}

core::string WithoutLastComponent(const core::string& path)
{
    const char* text = path.c_str();
    // "/opt/app/run" becomes "/opt/app". Both "/run" and a name without a slash become empty.
    const char* slash = std::strrchr(text, '/');
    if (!slash)
        return core::string();
    return core::string(text, static_cast<size_t>(slash - text), path.get_memory_label());
}
}

FileSystemError FileSystemErrorFromErrno(int error)
{
    // Codes without a case of their own fall together into kFileSystemErrorOther, for example the
    // EBADF that Write reports for an entry without a descriptor.
    switch (error)
    {
        case 0: return kFileSystemErrorNone;
        case EPERM:
        case EACCES: return kFileSystemErrorAccessDenied;
        case ENOENT: return kFileSystemErrorNotFound;
        case EXDEV: return kFileSystemErrorCrossDevice;
        default: return kFileSystemErrorOther;
    }
}

LocalFileSystemPosix::LocalFileSystemPosix(FileSystem* owner) : m_Owner(owner), m_HomeFolder(kMemString)
{
}

int LocalFileSystemPosix::GetDescriptor(const FileSystemEntry& entry)
{
    const int* cell = static_cast<const int*>(entry.HandlerData());
    // -1 covers two states: no cell because the entry was never opened or is closed, and a cell
    // that holds -1 after a failed open.
    return cell ? *cell : -1;
}

// Frees only the cell, not the descriptor in it. The caller must fetch the descriptor first or it
// can no longer be closed.
void LocalFileSystemPosix::FreeDescriptorCell(FileSystemEntry& entry)
{
    int* cell = static_cast<int*>(entry.HandlerData());
    if (cell)
        ONDREL_FREE(kMemFile, cell);
    entry.SetHandlerData(nullptr);
}

void LocalFileSystemPosix::MakeEntry(FileSystemEntry& entry, const char* path)
{
    // With a file system present the entry is set up through it, so another handler may get the
    // path; without one the entry is bound to this handler.
    if (GetFileSystemPtr())
        entry.Set(path);
    else
        entry.SetForHandler(path, std::strlen(path), this);
}

bool LocalFileSystemPosix::Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t)
{
    // A second open of the same entry would otherwise leak the first descriptor.
    if (entry.HandlerData())
        Close(entry);

    const char* path = entry.Path();
    int fd;
    switch (mode)
    {
        case kFileOpenWrite:
            // Write mode empties an existing file at once, before anything is written.
            fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_TRUNC);
            break;
        case kFileOpenReadWrite:
            fd = OpenRetrying(path, O_RDWR);
            // Created when missing, never truncated: a file made by someone else between the
            // two calls keeps its contents.
            if (fd < 0)
                fd = OpenRetrying(path, O_RDWR | O_CREAT);
            break;
        case kFileOpenAppend:
            // With O_APPEND the kernel puts each write at the current end of the file. The seek
            // below only makes Position report the existing length before the first write.
            fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_APPEND);
            if (fd >= 0)
                ::lseek(fd, 0, SEEK_END);
            break;
        // Read mode and any value without a case open read-only and never create a file.
        default:
            fd = OpenRetrying(path, O_RDONLY);
            break;
    }
    // errno is saved right away because the allocation below may overwrite it.
    const int error = fd < 0 ? errno : 0;

    // The cell is made even when the open failed and then holds -1. After a failed Open the entry
    // must still go through Close, or the cell leaks.
    int* cell = static_cast<int*>(ONDREL_MALLOC(kMemFile, sizeof(int)));
    *cell = fd;
    entry.SetHandlerData(cell);
    AttachEntry(entry);
    // Success maps to kFileSystemErrorNone, which also clears an error left by an earlier
    // operation.
    entry.SetError(FileSystemErrorFromErrno(error));
    return entry.Error() == kFileSystemErrorNone;
}

namespace
{
// read, or pread at *position: a positive count is returned in bytesRead; the end of the file or an
// error records the mapped errno and answers false.
bool ReadLocalDescriptor(FileSystemEntry& entry, const off_t* position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    const int fd = LocalFileSystemPosix::GetDescriptor(entry);
    if (fd < 0)
        return false;
    // A larger request is cut, not refused, so the caller must go by bytesRead and ask again for
    // the rest.
    const size_t count = size < kMaxTransfer ? size : kMaxTransfer;
    ssize_t n;
    do
        n = position ? ::pread(fd, buffer, count, *position) : ::read(fd, buffer, count);
    while (n < 0 && errno == EINTR);
    if (n > 0)
    {
        bytesRead = static_cast<uint64_t>(n);
        return true;
    }
    // Both outcomes answer false, and the entry's error tells them apart: kFileSystemErrorNone
    // means the end of the file (or a request for zero bytes), anything else a failure.
    entry.SetError(FileSystemErrorFromErrno(n == 0 ? 0 : errno));
    return false;
}
} // namespace

bool LocalFileSystemPosix::ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    // One positioned read instead of a seek and a read; the descriptor's own position is left
    // alone (File keeps its position itself).
    bytesRead = 0;
    // A larger value would turn negative as off_t.
    if (position > static_cast<uint64_t>(INT64_MAX))
        return false;
    const off_t at = static_cast<off_t>(position);
    return ReadLocalDescriptor(entry, &at, size, buffer, bytesRead);
}

bool LocalFileSystemPosix::Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    return ReadLocalDescriptor(entry, nullptr, size, buffer, bytesRead);
}

bool LocalFileSystemPosix::WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    // Unlike ReadAt this moves the descriptor's own position, which ends up behind the bytes
    // written. A failed seek writes nothing.
    if (position > static_cast<uint64_t>(INT64_MAX) || !Seek(entry, static_cast<int64_t>(position), kFileSeekBegin))
        return false;
    return Write(entry, size, data, bytesWritten);
}

bool LocalFileSystemPosix::Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    const int fd = GetDescriptor(entry);
    if (fd < 0)
    {
        entry.SetError(FileSystemErrorFromErrno(EBADF));
        return false;
    }
    ssize_t n;
    do
        n = ::write(fd, data, size < kMaxTransfer ? size : kMaxTransfer);
    while (n < 0 && errno == EINTR);
    if (n < 0)
    {
        entry.SetError(FileSystemErrorFromErrno(errno));
        return false;
    }
    // The kernel may accept fewer bytes than asked and the answer is still true; bytesWritten is
    // the real count.
    bytesWritten = static_cast<uint64_t>(n);
    return true;
}

bool LocalFileSystemPosix::Close(FileSystemEntry& entry)
{
    if (!entry.HandlerData())
        return true;
    // The descriptor is read before the cell that holds it is freed.
    const int fd = GetDescriptor(entry);
    FreeDescriptorCell(entry);
    // This is the cleanup after a failed open. It returns without touching the error, so the
    // reason that Open recorded survives.
    if (fd < 0)
        return true;
    // close is not retried: after EINTR the descriptor is already gone and may be reused.
    if (::close(fd) != 0 && errno != EINTR)
    {
        entry.SetError(FileSystemErrorFromErrno(errno));
        return false;
    }
    entry.SetError(kFileSystemErrorNone);
    return true;
}

bool LocalFileSystemPosix::Seek(FileSystemEntry& entry, int64_t offset, FileSeekOrigin origin)
{
    const int fd = GetDescriptor(entry);
    if (fd < 0)
        return false;
    // Any origin other than current or end counts from the beginning. An offset of -10 from the
    // end of a 100-byte file leads to 90; a target before the start fails.
    const int whence = origin == kFileSeekCurrent ? SEEK_CUR : origin == kFileSeekEnd ? SEEK_END : SEEK_SET;
    return ::lseek(fd, static_cast<off_t>(offset), whence) >= 0;
}

uint64_t LocalFileSystemPosix::Position(FileSystemEntry& entry)
{
    // An entry without a cell is at 0, while a failed open or a failed lseek gives all bits set,
    // so a caller must check for that value before using the result.
    if (!entry.HandlerData())
        return 0;
    const int fd = GetDescriptor(entry);
    if (fd < 0)
        return static_cast<uint64_t>(-1);
    return static_cast<uint64_t>(::lseek(fd, 0, SEEK_CUR));
}

bool LocalFileSystemPosix::SetLength(FileSystemEntry& entry, uint64_t length)
{
    if (length > static_cast<uint64_t>(INT64_MAX))
        return false;
    // Works on the path, so the file need not be open but must exist. Growing a file fills the new
    // part with zeros, and the position of an open descriptor does not move.
    return ::truncate(entry.Path(), static_cast<off_t>(length)) == 0;
}

uint64_t LocalFileSystemPosix::Size(FileSystemEntry& entry)
{
    // -1 (all bits set) when the size cannot be known, so that a failed stat is not read as an
    // empty file.
    struct stat info;
    return StatPath(entry.Path(), info) ? static_cast<uint64_t>(info.st_size) : static_cast<uint64_t>(-1);
}

core::string LocalFileSystemPosix::ToAbsolute(const char* path)
{
    if (!path)
        return core::string();
    if (IsAbsolute(path))
        return core::string(path);
    // Only the tilde is replaced: with the home folder "/home/me", "~/save" becomes
    // "/home/me/save".
    if (path[0] == '~')
        return GetHomeFolder() + (path + 1);
    // Relative paths hang on the owner's current directory, not on that of the process.
    const char* current = m_Owner ? m_Owner->GetCurrentDirectoryText() : "";
    return AppendPathName(current, path);
}

bool LocalFileSystemPosix::GetParentPath(const char* path, core::string& parent)
{
    if (!path)
        return false;
    // The work is done on a copy, since backslashes are rewritten. For "a\b/" the copy reads
    // "a/b/", the trailing slash is left out of the length, and the parent is "a".
    core::string copy(path);
    for (size_t i = 0; i < copy.size(); ++i)
    {
        if (copy[i] == '\\')
            copy[i] = '/';
    }
    size_t length = copy.size();
    while (length > 0 && copy[length - 1] == '/')
        --length;
    const char* text = copy.c_str();
    const void* slash = length ? ::memrchr(text, '/', length) : nullptr;
    // A single component such as "a", or a path of separators only, has no parent. "/a" does have
    // one, the empty string.
    if (!slash)
        return false;
    parent.assign(text, static_cast<size_t>(static_cast<const char*>(slash) - text));
    return true;
}

const char* LocalFileSystemPosix::GetLastPathComponent(const char* path)
{
    if (!path)
        return nullptr;
    // A backslash counts only when the path has no slash at all: "a/b\c" gives "b\c", while "a\c"
    // gives "c". After a trailing slash the result is an empty string.
    if (const char* slash = std::strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

bool LocalFileSystemPosix::IsDirectory(FileSystemEntry& entry)
{
    struct stat info;
    // A link to a directory also answers true; code that must not follow links has to ask
    // IsSymbolicLink as well.
    return StatPath(entry.Path(), info) && S_ISDIR(info.st_mode);
}

bool LocalFileSystemPosix::IsSymbolicLink(FileSystemEntry& entry)
{
    struct stat info;
    return LstatPath(entry.Path(), info) && S_ISLNK(info.st_mode);
}

bool LocalFileSystemPosix::IsReadOnly(FileSystemEntry& entry)
{
    struct stat info;
    // Looks at the owner's write bit alone, not at whether this process could write. A missing
    // file answers false.
    return LstatPath(entry.Path(), info) && (info.st_mode & S_IWUSR) == 0;
}

int64_t LocalFileSystemPosix::GetLastModified(FileSystemEntry& entry)
{
    struct stat info;
    // st_mtime counts whole seconds, so two changes within one second give the same ticks.
    return StatPath(entry.Path(), info) ? UnixTimeToTicks(static_cast<int64_t>(info.st_mtime)) : 0;
}

bool LocalFileSystemPosix::IsLocked(FileSystemEntry& entry)
{
    struct stat info;
    if (!StatPath(entry.Path(), info))
        return false;
    if (S_ISDIR(info.st_mode))
    {
        FileEntryInfoList contents(kMemTempAlloc);
        // Lists one level only, because the IsLocked call on each child goes down into the
        // subfolders. One locked file anywhere below is enough for true.
        if (!EnumerateFolder(entry.Path(), contents, false, 0))
            return false;
        for (size_t i = 0; i < contents.size(); ++i)
        {
            // A link to a directory is not descended into: a link cycle would never end.
            if (contents[i].isDirectory && contents[i].isSymbolicLink)
                continue;
            FileSystemEntry child;
            child.SetForHandler(contents[i].path, std::strlen(contents[i].path), this);
            if (IsLocked(child))
                return true;
        }
        return false;
    }

    FileSystemEntry probe(entry);
    // A file that cannot be opened for reading is reported as locked, whatever the reason. Close
    // is still needed to free the cell of the failed open.
    if (!Open(probe, kFileOpenRead, 0))
    {
        Close(probe);
        return true;
    }
    const int fd = GetDescriptor(probe);
    // A trial lock, given back at once. flock locks belong to an open file description and the
    // probe opens its own, so a shared or exclusive lock held through another open fails the
    // trial, even one in this process.
    const bool locked = FlockRetrying(fd, LOCK_EX | LOCK_NB) != 0;
    if (!locked)
        FlockRetrying(fd, LOCK_UN | LOCK_NB);
    Close(probe);
    return locked;
}

bool LocalFileSystemPosix::SetFlags(FileSystemEntry&, uint32_t, uint32_t)
{
    // This class stores no flags, and true lets callers carry on.
    return true;
}

bool LocalFileSystemPosix::CreateFile(FileSystemEntry& entry)
{
    // Needed because fopen with "w" would empty an existing file.
    if (Exists(entry))
        return false;
    FILE* file = std::fopen(entry.Path(), "w");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

bool LocalFileSystemPosix::CreateDirectory(FileSystemEntry& entry)
{
    // Creates the last component only: the parent must exist, and a directory that is already
    // there gives false.
    return entry.Path()[0] && ::mkdir(entry.Path(), 0755) == 0;
}

bool LocalFileSystemPosix::Delete(FileSystemEntry& entry, bool recursive)
{
    const char* path = entry.Path();
    if (!path[0])
        return false;
    // A link to a directory must be removed as a link. Treated as a directory, it would have the
    // contents of its target deleted.
    const bool isLink = IsSymbolicLink(entry);
    if (IsDirectory(entry) && !isLink)
    {
        if (recursive)
        {
            FileEntryInfoList contents(kMemTempAlloc);
            // The listing is complete before the first deletion, so the folder is not changed
            // while it is being read.
            EnumerateFolder(path, contents, false, 0);
            for (size_t i = 0; i < contents.size(); ++i)
            {
                // Each child goes to the handler that owns its path.
                FileSystemEntry child;
                MakeEntry(child, contents[i].path);
                child.Delete(true);
            }
        }
        // rmdir refuses a folder that is not empty. That is how a child that could not be listed
        // or deleted shows up as false here, although the children's own results are ignored, and
        // why a non-recursive call removes only empty folders.
        return ::rmdir(path) == 0;
    }
    return ::unlink(path) == 0;
}

bool LocalFileSystemPosix::GetCanonicalPath(FileSystemEntry& entry, FileSystemEntry& canonical)
{
    // realpath resolves links and dot components and needs the path to exist. It allocates the
    // result with malloc, hence the plain free below.
    char* resolved = ::realpath(entry.Path(), nullptr);
    if (!resolved)
        return false;
    const size_t length = std::strlen(resolved);
    // The limit includes the terminating zero: 1023 characters fit, 1024 do not.
    const bool fits = length < kCanonicalPathBufferSize;
    if (fits)
        MakeEntry(canonical, resolved);
    std::free(resolved);
    return fits;
}

bool LocalFileSystemPosix::Lock(FileSystemEntry& entry, FileLockOperation operation)
{
    // The lock lives on the entry's descriptor, so a successful lock leaves the entry open, and
    // closing the entry gives the lock up.
    const int fd = GetDescriptor(entry);
    if (operation == kFileLockUnlock)
    {
        if (fd < 0 || FlockRetrying(fd, LOCK_UN) != 0)
            return false;
        return Close(entry);
    }
    if (fd < 0)
    {
        // Read-write mode creates a missing file, so locking a path that does not exist leaves an
        // empty file there.
        if (!Open(entry, kFileOpenReadWrite, 1))
        {
            Close(entry);
            return false;
        }
    }
    // The operation goes to flock as a number, so the values of FileLockOperation must equal the
    // flock constants. LOCK_NB makes a lock held elsewhere fail at once instead of waiting.
    if (FlockRetrying(GetDescriptor(entry), static_cast<int>(operation) | LOCK_NB) == 0)
        return true;
    // A refused lock closes the entry, including one that was open before the call.
    Close(entry);
    return false;
}

bool LocalFileSystemPosix::SetReadOnly(FileSystemEntry& entry, bool readOnly)
{
    // The mode comes from stat, like chmod follows a link: the link's own 0777 would otherwise
    // be written onto its target.
    struct stat info;
    if (!StatPath(entry.Path(), info))
        return false;
    // Read-only clears all three write bits, but the way back restores only the owner's: 0664
    // becomes 0444 and then 0644. The mask below drops the file type bits, which are not part of a
    // mode for chmod.
    const mode_t mode = readOnly ? (info.st_mode & ~mode_t(0222)) : (info.st_mode | S_IWUSR);
    return ::chmod(entry.Path(), mode & 07777) == 0;
}

bool LocalFileSystemPosix::Copy(FileSystemEntry& source, FileSystemEntry& destination)
{
    FileAccessor reader, writer;
    // Opening the destination for writing empties a file that is already there. Only contents are
    // copied, not the mode or the times.
    if (!reader.Open(source, kFileOpenRead, 0) || !writer.Open(destination, kFileOpenWrite, 0))
        return false;
    const uint64_t size = reader.Size();
    // An empty source is finished once the destination exists, and no zero-size buffer is
    // requested.
    if (size == 0)
        return writer.Close();

    // A 100-byte file gets a 100-byte buffer. A 200000-byte file gets 65536 bytes and needs at
    // least four rounds, the last one for 3392 bytes.
    const size_t bufferSize = size < kCopyBufferSize ? static_cast<size_t>(size) : kCopyBufferSize;
    void* buffer = ONDREL_MALLOC(kMemTempAlloc, bufferSize);
    uint64_t copied = 0;
    bool ok = true;
    while (copied < size)
    {
        uint64_t bytesRead = 0, bytesWritten = 0;
        if (!reader.Read(bufferSize, buffer, bytesRead))
        {
            // The file shrank or failed under us.
            writer.Close();
            ok = false;
            break;
        }
        if (!writer.Write(bytesRead, buffer, bytesWritten))
        {
            ok = false;
            break;
        }
        copied += bytesWritten;
    }
    ONDREL_FREE(kMemTempAlloc, buffer);
    // The result of closing counts, since some file systems report a failed write only then. After
    // a read error ok is false, so the writer is not closed a second time.
    return ok && writer.Close();
}

bool LocalFileSystemPosix::Move(FileSystemEntry& source, FileSystemEntry& destination)
{
    // rename would resolve relative paths against the process's directory, so both are made
    // absolute first.
    const core::string from = ToAbsolute(source.Path());
    const core::string to = ToAbsolute(destination.Path());
    // An existing destination file is replaced in one step. Between two file systems rename fails
    // with EXDEV, which reaches the source entry as kFileSystemErrorCrossDevice, so the caller can
    // recognise that case.
    const int error = ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    source.SetError(FileSystemErrorFromErrno(error));
    return error == 0;
}

bool LocalFileSystemPosix::IsExistingUnlessFlagged(FileSystemEntry& entry, uint32_t flag)
{
    return (flag & 1) == 0 && Exists(entry);
}

bool LocalFileSystemPosix::Enumerate(FileSystemEntry& entry, FileEntryInfoList& list, bool recursive, void*, uint32_t flags)
{
    return EnumerateFolder(entry.Path(), list, recursive, flags);
}

// Appends each record before the contents of that folder, all into the one list the recursion
// shares. On false, the records gathered so far stay in the list. An unreadable subfolder ends the
// whole recursive listing, because the loop runs only while ok holds.
bool LocalFileSystemPosix::EnumerateFolder(const char* path, FileEntryInfoList& list, bool recursive, uint32_t flags)
{
    DIR* folder = ::opendir(path);
    if (!folder)
        return false;
    core::string prefix(path, kMemTempAlloc);
    // "/data" becomes "/data/", while "/" stays as it is instead of growing a second slash.
    if (prefix.empty() || prefix[prefix.size() - 1] != '/')
        prefix += '/';

    bool ok = true;
    while (ok)
    {
        errno = 0;
        const dirent* item = ::readdir(folder);
        if (!item)
            break;
        const char* name = item->d_name;
        // These name the folder itself and its parent; following them would recurse without end
        // and let Delete climb upwards.
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const core::string full = prefix + name;
        // A path that does not fit a record cannot be named without cutting it into another
        // file's name: leave it out.
        if (full.size() > kMaxPathLength - 1)
            continue;

        struct stat info, linkInfo;
        // stat sees the target and lstat the link. A broken link fails the first only: it is
        // listed as a link, not as a directory, with the link's own time.
        const bool hasStat = ::stat(full.c_str(), &info) == 0;
        const bool hasLinkStat = ::lstat(full.c_str(), &linkInfo) == 0;
        const bool isDirectory = hasStat && S_ISDIR(info.st_mode);
        const bool isLink = hasLinkStat && S_ISLNK(linkInfo.st_mode);
        const bool hidden = name[0] == '.';
        // A skipped folder is not descended into either, so nothing below it is listed.
        if (IsSkippedByEnumerationFlags(name, isDirectory, hidden, flags))
            continue;

        FileEntryInfo* record = list.Append();
        if (!record)
        {
            ok = false;
            break;
        }
        // The extra byte is the terminating zero, for which the length check above leaves room.
        std::memcpy(record->path, full.c_str(), full.size() + 1);
        record->isDirectory = isDirectory;
        record->isSymbolicLink = isLink;
        record->isHidden = hidden;
        const time_t modified = hasStat ? info.st_mtime : hasLinkStat ? linkInfo.st_mtime : 0;
        record->lastModified = hasStat || hasLinkStat ? UnixTimeToTicks(static_cast<int64_t>(modified)) : 0;

        // Links to directories are listed but not descended into, so a cycle cannot recurse.
        if (isDirectory && recursive && !isLink && !EnumerateFolder(full.c_str(), list, recursive, flags))
            ok = false;
    }
    ::closedir(folder);
    return ok;
}

bool LocalFileSystemPosix::Touch(FileSystemEntry& entry)
{
    // A null time sets both access and modification time to now. A missing file is not created.
    return entry.Path()[0] && ::utime(entry.Path(), nullptr) == 0;
}

bool LocalFileSystemPosix::Exists(FileSystemEntry& entry)
{
    // access follows links, so a broken link does not exist by this test although IsSymbolicLink
    // finds it.
    return entry.Path()[0] && ::access(entry.Path(), F_OK) == 0;
}

core::string LocalFileSystemPosix::GetHomeFolder()
{
    // The lock covers both filling the cache and copying the result out. Once found, the folder
    // stays fixed even if HOME changes; a lookup that finds nothing leaves the cache empty and is
    // repeated on the next call.
    Mutex::AutoLock lock(m_HomeMutex);
    if (!m_HomeFolder.empty())
        return m_HomeFolder;
    const char* home = std::getenv("HOME");
    if (!home)
    {
        const passwd* user = ::getpwuid(::getuid());
        if (user)
            home = user->pw_dir;
    }
    if (home)
        m_HomeFolder.assign(home);
    return m_HomeFolder;
}

core::string LocalFileSystemPosix::GetApplicationPath()
{
    return ApplicationPathFromProcess();
}

core::string LocalFileSystemPosix::GetApplicationContentsPath()
{
    // With the executable at "/opt/game/player" this is "/opt/game", the data path adds "Data",
    // and the managed path adds "Managed" to that.
    return WithoutLastComponent(GetApplicationPath());
}

core::string LocalFileSystemPosix::GetManagedPath()
{
    return AppendPathName(GetDataPath(), core::string("Managed"));
}

core::string LocalFileSystemPosix::GetDataPath()
{
    return AppendPathName(GetApplicationContentsPath(), core::string("Data"));
}

core::string LocalFileSystemPosix::GetExecutablePath()
{
    return GetApplicationPath();
}

core::string LocalFileSystemPosix::GetCachesPath()
{
    const core::string library = GetLibraryPath();
    if (library.empty())
        return core::string();
    const core::string caches = AppendPathName(library, core::string("Caches"));
    struct stat info;
    // mkdir runs only when no directory is there yet. A failure is printed, and the path is
    // returned all the same, so a caller cannot take the folder for granted.
    if (!(StatPath(caches.c_str(), info) && S_ISDIR(info.st_mode)) && ::mkdir(caches.c_str(), 0755) != 0)
    {
        FileSystemPrintConsole("CreateDirectory '%s' failed: %s (current dir: %s)\n", caches.c_str(), GetLastErrorText().c_str(),
            m_Owner ? m_Owner->GetCurrentDirectoryText() : "");
    }
    return caches;
}

core::string LocalFileSystemPosix::GetLibraryPath()
{
    return GetUserConfigPath();
}

core::string LocalFileSystemPosix::GetUserConfigPath()
{
    // Read afresh on each call, without the cache or the user database that GetHomeFolder uses.
    // Without HOME the result is empty, and GetCachesPath then gives up too.
    const char* home = std::getenv("HOME");
    if (!home || !home[0])
        return core::string();
    const core::string folder = AppendPathName(core::string(home), core::string(".config/ondrel3d"));
    struct stat info;
    // Mode 0700 keeps a newly created folder private to the user. The path is returned whether or
    // not it could be created.
    if (!(StatPath(folder.c_str(), info) && S_ISDIR(info.st_mode)))
    {
        FileSystemPrintConsole("Creating user config folder: %s\n", folder.c_str());
        ::mkdir(folder.c_str(), 0700);
    }
    return folder;
}

core::string LocalFileSystemPosix::GetLastErrorText()
{
    return core::string();
}

int LocalFileSystemPosix::GetLastErrorCode()
{
    return 0;
}

bool LocalFileSystemPosix::GetAvailableDiskSpace(const char* path, uint64_t& bytes)
{
    bytes = 0;
    struct statvfs info;
    if (!path || ::statvfs(path, &info) != 0)
    {
        // A null path never reaches statvfs, so errno would be stale and EINVAL is printed in its
        // place.
        FileSystemPrintConsole("statvfs failed with errno=%d; path was %s\n", path ? errno : EINVAL, path ? path : "");
        return false;
    }
    // f_bavail counts the blocks open to ordinary users, without the reserve for root. Both
    // factors are widened before multiplying: 2000000 blocks of 4096 bytes make 8192000000, too
    // much for 32 bits.
    bytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return true;
}

LocalFileSystemiPhone::LocalFileSystemiPhone(FileSystem* owner)
    : LocalFileSystemPosix(owner), m_HasFolders(false), m_CachesPath(kMemString), m_LibraryPath(kMemString)
{
}

bool LocalFileSystemiPhone::SetFlags(FileSystemEntry& entry, uint32_t mask, uint32_t value)
{
    constexpr uint32_t kBackupFlags = 1 | 8;
    // Setting bit 1 or 8 writes the attribute, but only a mask with bit 8 can remove it. Mask 8
    // with value 0 removes it; mask 1 with value 0 does nothing and answers true, as do masks
    // without either bit.
    if ((mask & kBackupFlags) && ((value & kBackupFlags) || (mask & 8)))
    {
        if (value & kBackupFlags)
        {
            const unsigned char one = 1;
            return PlatformSetExtendedAttribute(entry.Path(), kBackupExclusionAttributeName, &one, 1) == 0;
        }
        return PlatformRemoveExtendedAttribute(entry.Path(), kBackupExclusionAttributeName) == 0;
    }
    return true;
}

core::string LocalFileSystemiPhone::GetApplicationPath()
{
    // Here the application path is the bundle folder, not the executable file, so the contents
    // path needs no component cut off.
    return core::string(PlatformGetBundleFolder().c_str());
}

core::string LocalFileSystemiPhone::GetApplicationContentsPath()
{
    return GetApplicationPath();
}

core::string LocalFileSystemiPhone::GetCachesPath()
{
    Mutex::AutoLock lock(m_FolderMutex);
    // Both folders are fetched together on the first call, so one flag covers both strings.
    if (!m_HasFolders)
    {
        m_CachesPath.assign(PlatformGetUserCachesFolder().c_str());
        m_LibraryPath.assign(PlatformGetUserLibraryFolder().c_str());
        m_HasFolders = true;
    }
    return m_CachesPath;
}

core::string LocalFileSystemiPhone::GetLibraryPath()
{
    // Called only to fill m_LibraryPath. It takes m_FolderMutex itself, so it has to finish before
    // the lock below is taken.
    GetCachesPath();
    Mutex::AutoLock lock(m_FolderMutex);
    return m_LibraryPath;
}

#include "Modules/OndrelWebRequest/CloudWebService/EventArchive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Modules/OndrelWebRequest/CloudWebService/CloudClock.h"
#include "Modules/OndrelWebRequest/CloudWebService/DataBlock.h"
#include "Modules/OndrelWebRequest/CloudWebService/EventFormats.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace OndrelEngine::CloudWebService::EventArchive
{
namespace
{
// Nested folders deeper than this inside a block folder are not ours; deletion gives up there.
constexpr int kMaxDeleteDepth = 32;
// The backup-exclusion mask and flags of the file system's SetFlags.
constexpr uint32_t kExcludeFromBackup = 10;

bool WriteAll(int fd, const void* data, size_t length)
{
    const char* bytes = static_cast<const char*>(data);
    while (length > 0)
    {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

bool DeleteRecursive(const char* path, int depth)
{
    struct stat info;
    if (::lstat(path, &info) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return ::unlink(path) == 0; // a file or a link: the link itself goes, never its target
    if (depth >= kMaxDeleteDepth)
        return false;
    if (DIR* dir = ::opendir(path))
    {
        while (const dirent* entry = ::readdir(dir))
        {
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            const core::string child = JoinPath(path, name);
            DeleteRecursive(child.c_str(), depth + 1);
        }
        ::closedir(dir);
    }
    return ::rmdir(path) == 0;
}

enum FileState
{
    kFileRead,
    kFileAbsent,
    kFileError,     // could not be read now
    kFileMalformed, // a link, not a plain file, or too large
};

int OpenForReading(const core::string& path, FileState& state)
{
    // Without blocking: a FIFO put in the archive must not hold the worker; it fails the test
    // for a plain file below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        state = errno == ENOENT ? kFileAbsent : errno == ELOOP ? kFileMalformed : kFileError;
        return -1;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        state = kFileMalformed;
        ::close(fd);
        return -1;
    }
    state = kFileRead;
    return fd;
}

FileState ReadSmallFile(const core::string& path, core::string& out)
{
    out.clear();
    FileState state;
    const int fd = OpenForReading(path, state);
    if (fd < 0)
        return state;
    char chunk[512];
    for (;;)
    {
        const ssize_t got = ::read(fd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            state = kFileError;
            break;
        }
        if (got == 0)
            break;
        if (out.size() + static_cast<size_t>(got) > kMaxSmallFileSize)
        {
            state = kFileMalformed;
            break;
        }
        out.append(chunk, static_cast<size_t>(got));
    }
    ::close(fd);
    if (state != kFileRead)
        out.clear();
    return state;
}

bool IsFileLockedNoFollow(const core::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true; // as the file system answers: a file that cannot be opened counts as locked
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!locked)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return locked;
}

bool IsValidGroupTag(std::string_view tag)
{
    return tag.empty() || tag == "2" || (tag.size() > 2 && tag[0] == '3' && tag[1] == '|');
}
} // namespace

core::string JoinPath(std::string_view folder, std::string_view name)
{
    core::string path(folder.data(), folder.size(), kMemCloudService);
    while (!path.empty() && path[path.size() - 1] == '/')
        path.resize(path.size() - 1);
    path.append("/", 1);
    while (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    path.append(name.data(), name.size());
    return path;
}

bool IsPathInside(std::string_view root, std::string_view path)
{
    while (root.size() > 1 && root.back() == '/')
        root.remove_suffix(1);
    if (root.empty() || path.size() <= root.size() + 1 || path.substr(0, root.size()) != root || path[root.size()] != '/')
        return false;
    std::string_view rest = path.substr(root.size() + 1);
    for (;;)
    {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        rest.remove_prefix(slash + 1);
    }
}

bool WriteFileDurably(const core::string& path, const void* data, size_t length)
{
    core::string temporary(path, kMemCloudService);
    temporary.append(kTemporarySuffix);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool good = WriteAll(fd, data, length);
    good = ::fsync(fd) == 0 && good;
    good = ::close(fd) == 0 && good;
    if (good && GetFileSystemPtr() != nullptr)
        SetFileFlags(temporary, kExcludeFromBackup, kExcludeFromBackup);
    if (good && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

bool CreateFolderWithParents(const core::string& folder)
{
    if (folder.empty())
        return false;
    struct stat info;
    if (::stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    size_t end = folder.size();
    while (end > 1 && folder[end - 1] != '/')
        --end;
    if (end > 1 && !CreateFolderWithParents(core::string(folder.c_str(), end - 1, kMemCloudService)))
        return false;
    return ::mkdir(folder.c_str(), 0755) == 0 || (errno == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

bool PathEntryExists(const core::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

bool DeleteInside(std::string_view root, const core::string& path)
{
    if (!IsPathInside(root, std::string_view(path.c_str(), path.size())))
    {
        ErrorString(Format("Refusing to delete '%s': it is not inside '%s'", LoggableName(std::string_view(path.c_str(), path.size())).c_str(),
            LoggableName(root).c_str()));
        return false;
    }
    DeleteRecursive(path.c_str(), 0);
    return !PathEntryExists(path);
}

bool WriteBlock(DataBlock& block, ICloudClock& clock)
{
    if (block.m_FolderName.empty())
    {
        if (!block.HasId())
        {
            block.m_CreationTime = clock.WallSeconds();
            block.m_Counter = NextBlockCounter();
            block.m_BlockId = MakeBlockId(block.m_CreationTime, block.m_Counter);
        }
        block.m_FolderName = BlockFolderName(block.m_BlockId, std::string_view(block.m_SessionHeader.c_str(), block.m_SessionHeader.size()));
    }
    const core::string folder = JoinPath(std::string_view(block.m_ArchiveFolder.c_str(), block.m_ArchiveFolder.size()),
        std::string_view(block.m_FolderName.c_str(), block.m_FolderName.size()));
    if (::mkdir(folder.c_str(), 0755) != 0)
    {
        bool made = false;
        if (errno == ENOENT) // the archive folder went away under us: make it again
            made = ::mkdir(block.m_ArchiveFolder.c_str(), 0755) == 0 && ::mkdir(folder.c_str(), 0755) == 0;
        struct stat info;
        if (!made && (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
            return false;
    }
    // Every file goes in synced and by rename, so neither a kill nor a power cut leaves a torn
    // one: a block whose header was lost would read as malformed and its events be deleted.
    bool headerWritten = true;
    if (block.m_HeaderChanged)
    {
        headerWritten = WriteFileDurably(JoinPath(folder.c_str(), kSessionFile), block.m_SessionHeader.c_str(), block.m_SessionHeader.size());
        if (!block.m_GroupTag.empty())
            headerWritten =
                WriteFileDurably(JoinPath(folder.c_str(), kGroupFile), block.m_GroupTag.c_str(), block.m_GroupTag.size()) && headerWritten;
    }
    size_t total = 0;
    for (const QueuedEvent* event : block.m_Events)
        total += event->m_Text.size() + 13;
    core::string records(kMemTempAlloc);
    records.reserve(total);
    for (const QueuedEvent* event : block.m_Events)
        AppendEventRecord(records, event->m_Flags, std::string_view(event->m_Text.c_str(), event->m_Text.size()));
    const bool eventsWritten = WriteFileDurably(JoinPath(folder.c_str(), kEventsFile), records.c_str(), records.size());
    if (headerWritten)
        block.m_HeaderChanged = false;
    if (eventsWritten)
        block.m_NeedsArchive = false;
    return headerWritten && eventsWritten;
}

LoadResult LoadBlock(const core::string& archiveFolder, const core::string& name, char* buffer, size_t bufferSize, DataBlock& block,
    LoadReport& report)
{
    block.Reset();
    uint64_t id = 0;
    if (!ParseBlockFolderName(std::string_view(name.c_str(), name.size()), id))
    {
        report.reason = "the name is not a block folder name";
        return kMalformed;
    }
    const core::string folder = JoinPath(std::string_view(archiveFolder.c_str(), archiveFolder.size()), std::string_view(name.c_str(), name.size()));
    core::string header(kMemCloudService), tag(kMemCloudService);
    const FileState headerState = ReadSmallFile(JoinPath(folder.c_str(), kSessionFile), header);
    const FileState tagState = ReadSmallFile(JoinPath(folder.c_str(), kGroupFile), tag);

    FileState eventsState;
    const int fd = OpenForReading(JoinPath(folder.c_str(), kEventsFile), eventsState);
    if (fd >= 0)
    {
        EventLineReader reader;
        for (;;)
        {
            const ssize_t got = ::read(fd, buffer, bufferSize);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
            {
                eventsState = kFileError;
                break;
            }
            if (got == 0)
                break;
            reader.Feed(buffer, static_cast<size_t>(got), [&](std::string_view line) {
                uint32_t flags = 0;
                std::string_view text;
                ParseEventRecord(line, flags, text);
                if (!IsJsonObjectText(text))
                {
                    ++report.invalidEvents;
                    return;
                }
                QueuedEvent* event = QueuedEvent::Create(text, flags);
                block.Append(event);
                event->Release();
            });
        }
        ::close(fd);
        report.overlongLines = reader.OverlongLines();
    }

    LoadResult result = kLoaded;
    if (headerState == kFileError || tagState == kFileError || eventsState == kFileError)
    {
        report.reason = "a file could not be read";
        result = kUnreadable;
    }
    else if (headerState == kFileMalformed || tagState == kFileMalformed || eventsState == kFileMalformed)
    {
        report.reason = "a file is a link, not a plain file, or too large";
        result = kMalformed;
    }
    else if (headerState == kFileAbsent && eventsState == kFileAbsent)
    {
        report.reason = "it holds neither a session header nor events";
        result = kMalformed;
    }
    else if (!header.empty() && !IsJsonObjectText(std::string_view(header.c_str(), header.size())))
    {
        report.reason = "its session header is not a JSON object";
        result = kMalformed;
    }
    else if (!IsValidGroupTag(std::string_view(tag.c_str(), tag.size())))
    {
        report.reason = "its group tag is not one this build writes";
        result = kMalformed;
    }
    if (result != kLoaded)
    {
        block.Reset();
        return result;
    }
    block.m_SessionHeader = header;
    block.m_GroupTag = tag;
    block.m_FolderName = name;
    block.m_BlockId = id;
    block.m_CreationTime = static_cast<uint32_t>(std::min<uint64_t>(id / kBlockIdTimeFactor, UINT32_MAX));
    block.m_Counter = static_cast<uint16_t>(id % kBlockIdTimeFactor);
    return kLoaded;
}

bool DeleteBlockFolder(const core::string& archiveFolder, const core::string& name, DataBlock& diagnostics)
{
    const std::string_view root(archiveFolder.c_str(), archiveFolder.size());
    const core::string folder = JoinPath(root, std::string_view(name.c_str(), name.size()));
    for (int attempt = 0; attempt < 2; ++attempt)
        if (DeleteInside(root, folder))
            return true;
    const char* const files[2] = {kEventsFile, kSessionFile};
    for (int i = 0; i < 2; ++i)
    {
        const core::string path = JoinPath(folder.c_str(), files[i]);
        uint8_t result = 1;
        uint8_t locked = 0;
        if (PathEntryExists(path) && ::unlink(path.c_str()) != 0)
        {
            locked = IsFileLockedNoFollow(path) ? 1 : 0;
            const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
            {
                WriteAll(fd, "\n", 1);
                ::close(fd);
            }
            result = ::unlink(path.c_str()) == 0 ? 1 : 0;
        }
        diagnostics.m_DeleteDiagnostics[i * 2] = result;
        diagnostics.m_DeleteDiagnostics[i * 2 + 1] = locked;
    }
    return DeleteInside(root, folder);
}

bool WriteDeletedMarker(const core::string& archiveFolder, const core::string& name)
{
    const core::string folder = JoinPath(std::string_view(archiveFolder.c_str(), archiveFolder.size()), std::string_view(name.c_str(), name.size()));
    const int fd = ::open(JoinPath(folder.c_str(), kDeletedMarker).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    return ::close(fd) == 0;
}

bool ListFolder(const core::string& folder, dynamic_array<FolderEntry>& entries)
{
    entries.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        FolderEntry found;
        found.name.assign(name.data(), name.size());
        struct stat info;
        const core::string path = JoinPath(folder.c_str(), name);
        if (::lstat(path.c_str(), &info) == 0)
        {
            found.isSymbolicLink = S_ISLNK(info.st_mode);
            found.isDirectory = S_ISDIR(info.st_mode);
        }
        entries.push_back(found);
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name.compare(b.name) < 0; });
    return true;
}

core::string LoggableName(std::string_view name)
{
    core::string out(kMemCloudService);
    const size_t count = std::min<size_t>(name.size(), 80);
    for (size_t i = 0; i < count; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        out.push_back(c < 0x20 || c > 0x7E ? '?' : static_cast<char>(c));
    }
    if (name.size() > count)
        out.append("...");
    return out;
}
} // namespace OndrelEngine::CloudWebService::EventArchive

/*
 * Keeps caches of item folders on disk under one base folder, with a size quota and an expiry
 * time. GetCachingManager sets up the base folder and the shared cache on first use, and adding a
 * cache starts a thread that scans its folders into an index of paths, sizes and last-use times.
 * FreeSpace walks that index to delete items, passing over those marked in use by a lock file.
 * Small "__info" text files carry the times between runs. The index and the in-use map are guarded
 * by the cache's lock, which some methods take again while holding it, so that mutex must be
 * re-entrant.
 */
#include "Runtime/Misc/CachingManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/RegisteredStatic.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"

namespace CachingManagerDetail
{
constexpr const char* kInfoFileName = "__info";
constexpr const char* kLockFileName = "__lock";
constexpr int32_t kCacheInfoFormat = 1;
// Item "__info" files are a few lines of text; anything far larger is not one.
constexpr size_t kMaxItemInfoBytes = 1 << 20;

std::atomic<int32_t> g_CacheHandleCounter{0};
// Shared by every cache in the process, so folder creation is serialised across caches as well as
// within one.
Mutex g_CreateFolderLock;

int64_t SystemClock()
{
    return static_cast<int64_t>(::time(nullptr));
}
CachingClock g_Clock = &SystemClock;

// Adds a slash only where one is needed: "a" and "a/" both join with "b" to "a/b". An empty folder
// gives plain "b", a relative path, rather than "/b".
core::string JoinCachePath(const core::string& folder, const char* name)
{
    core::string joined = folder;
    if (!joined.empty() && joined.c_str()[joined.size() - 1] != '/')
        joined += '/';
    joined += name;
    return joined;
}

// A whole decimal number with an optional '-', in 64 bits.
bool ParseCacheInteger(const char* begin, const char* end, int64_t& value)
{
    bool negative = false;
    if (begin < end && *begin == '-')
    {
        negative = true;
        ++begin;
    }
    // Catches both empty text and a lone '-'. Spaces, '+' and a trailing '\r' are refused by the
    // digit check below.
    if (begin == end)
        return false;
    uint64_t magnitude = 0;
    // The negative range reaches one further than the positive one, so -9223372036854775808 is
    // accepted while the same digits without the sign are not.
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    for (const char* c = begin; c < end; ++c)
    {
        if (*c < '0' || *c > '9')
            return false;
        const uint64_t digit = static_cast<uint64_t>(*c - '0');
        // Tests for overflow before multiplying. At the positive limit, 922337203685477580 may
        // still take the digit 7, but for 8 the bound drops to 922337203685477579 and the number
        // is refused.
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    // Negating in unsigned arithmetic avoids the signed overflow that the smallest 64-bit value
    // would cause.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

// The lines of a text, split at "\n" (a last line without one counts too).
std::vector<std::pair<const char*, const char*>> SplitCacheLines(const char* text, size_t size)
{
    // The pairs point into the caller's text, which must outlive them. "a\n\nb\n" gives three
    // lines, the middle one empty; the final newline does not add a fourth.
    std::vector<std::pair<const char*, const char*>> lines;
    const char* end = text + size;
    const char* start = text;
    while (start < end)
    {
        const char* newline = static_cast<const char*>(std::memchr(start, '\n', static_cast<size_t>(end - start)));
        const char* lineEnd = newline != nullptr ? newline : end;
        lines.emplace_back(start, lineEnd);
        start = newline != nullptr ? newline + 1 : end;
    }
    return lines;
}

// Reads the file to its end and fails if it is larger than limit; exactly limit bytes still pass.
// O_NOFOLLOW refuses a symbolic link as the last path component. After a failed read, bytes may
// hold a partial result and must not be used.
bool ReadWholeCacheFile(const core::string& path, std::vector<char>& bytes, size_t limit)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bytes.clear();
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            ::close(fd);
            return n == 0;
        }
        if (bytes.size() + static_cast<size_t>(n) > limit)
        {
            ::close(fd);
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

// Creates or truncates the file and writes all of the text; the file system's flags follow.
bool WriteCacheTextFile(const core::string& path, const char* text, size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    if (GetFileSystemPtr() != nullptr)
    {
        FileSystemEntry entry(path.c_str());
        entry.SetFlags(10, 10);
    }
    size_t written = 0;
    while (written < size)
    {
        // A write may accept fewer bytes than asked: with 100 to write and 60 taken, the next
        // round starts at byte 60 with 40 left. An error or a zero result ends the loop, and the
        // final comparison then reports failure.
        const ssize_t n = ::write(fd, text + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    ::close(fd);
    return written == size;
}

// Removes a file or a whole tree, with the name resolved against the open parent directory. A
// missing entry counts as success, since the wanted state is already reached. Symbolic links are
// removed themselves and not followed.
bool DeleteAtRecursive(int parent, const char* name)
{
    struct stat info;
    if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(parent, name, 0) == 0 || errno == ENOENT;
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // On success the directory stream owns the descriptor and closedir closes it; only on failure
    // must it be closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr)
    {
        ::close(fd);
        return false;
    }
    bool ok = true;
    // Names are gathered before anything is deleted, because removing entries while readdir is
    // running can make the listing unreliable.
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    for (const std::string& child : names)
        ok = DeleteAtRecursive(::dirfd(dir), child.c_str()) && ok;
    ::closedir(dir);
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 && ok;
}

// Every folder under root (root excluded) that directly holds files, with the sum of their sizes.
void CollectItemFolders(const std::string& folder, bool isRoot, std::vector<std::pair<std::string, int64_t>>& out)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    // Counts regular files directly in this folder, bookkeeping files such as "__info" included.
    // Files of 10 and 20 bytes in "root/a/b" give the item "root/a/b" with 30, while "root/a" is
    // no item if it holds nothing but folders.
    int64_t size = 0;
    bool hasFiles = false;
    std::vector<std::string> subfolders;
    while (dirent* entry = ::readdir(dir))
    {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat info;
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            subfolders.push_back(folder + "/" + entry->d_name);
        else if (S_ISREG(info.st_mode))
        {
            hasFiles = true;
            size += static_cast<int64_t>(info.st_size);
        }
    }
    ::closedir(dir);
    // The cache root holds its own "__info": it is not an item.
    if (hasFiles && !isRoot)
        out.emplace_back(folder, size);
    // Recursion starts after closedir, so the depth of the tree does not add open directory
    // streams.
    for (const std::string& sub : subfolders)
        CollectItemFolders(sub, false, out);
}

// Reads the number after the last '@' of the final path component: "x/name@12" gives 12. A missing
// '@', text that is not a whole number and values outside 32 bits all give 0, the same as an
// explicit "@0".
int32_t VersionOfItemFolder(const core::string& path)
{
    const char* text = path.c_str();
    const char* slash = std::strrchr(text, '/');
    const char* last = slash != nullptr ? slash + 1 : text;
    const char* at = std::strrchr(last, '@');
    int64_t version = 0;
    if (at == nullptr || !ParseCacheInteger(at + 1, last + std::strlen(last), version) || version < INT32_MIN || version > INT32_MAX)
        return 0;
    return static_cast<int32_t>(version);
}

// An item name has to be a single path component. Any ".." is refused wherever it stands, so
// "a..b" is rejected too.
bool IsCacheItemNameAllowed(const core::string& name)
{
    const char* text = name.c_str();
    return !name.empty() && std::strchr(text, '/') == nullptr && std::strstr(text, "..") == nullptr;
}

bool MakeFolderWithParents(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolderWithParents(path.substr(0, slash)))
        return false;
    // Another thread or process may create the folder between the check above and mkdir. EEXIST is
    // therefore accepted, provided that what exists now is a folder.
    return ::mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

// With no file system available there is nothing to ask, and the path counts as unlocked.
bool IsPathLocked(const core::string& path)
{
    if (GetFileSystemPtr() == nullptr)
        return false;
    FileSystemEntry entry(path.c_str());
    return entry.IsLocked();
}

// Uses lstat, so a symbolic link that points to a folder does not count as one.
bool IsExistingFolder(const core::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace CachingManagerDetail

// Replaces the time source used for expiry and last-use times and returns the previous one so the
// caller can restore it. Null selects the system clock.
CachingClock SetCachingClock(CachingClock clock)
{
    const CachingClock previous = CachingManagerDetail::g_Clock;
    CachingManagerDetail::g_Clock = clock != nullptr ? clock : &CachingManagerDetail::SystemClock;
    return previous;
}

int64_t GetCachingTimeNow()
{
    return CachingManagerDetail::g_Clock();
}

// Expects a negative marker, the last-use time, the number of names and then the names, one per
// line. "-1\n500\n2\na\nb\n" gives the time 500 and the names "a" and "b". Either output may be
// null. The time is stored before the names are checked, so lastUsed can be set even when the
// result is false.
bool ParseItemInfo(const char* text, size_t size, int64_t* lastUsed, std::vector<core::string>* fileNames)
{
    using Line = std::pair<const char*, const char*>;
    const std::vector<Line> lines = CachingManagerDetail::SplitCacheLines(text, size);
    int64_t marker = 0;
    int64_t time = 0;
    int64_t count = 0;
    if (lines.size() < 3 || !CachingManagerDetail::ParseCacheInteger(lines[0].first, lines[0].second, marker) || marker >= 0 ||
        !CachingManagerDetail::ParseCacheInteger(lines[1].first, lines[1].second, time) ||
        !CachingManagerDetail::ParseCacheInteger(lines[2].first, lines[2].second, count) || count < 0)
        return false;
    if (lastUsed != nullptr)
        *lastUsed = time;
    if (fileNames == nullptr)
        return true;
    // Exactly count names must follow; the count is checked against the lines, never trusted.
    if (static_cast<uint64_t>(count) > lines.size() - 3)
        return false;
    fileNames->clear();
    fileNames->reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
    {
        const Line& line = lines[static_cast<size_t>(3 + i)];
        fileNames->emplace_back(core::string(line.first, static_cast<size_t>(line.second - line.first)));
    }
    return true;
}

bool ReadItemInfo(const core::string& folder, int64_t* lastUsed, std::vector<core::string>* fileNames)
{
    std::vector<char> bytes;
    if (!CachingManagerDetail::ReadWholeCacheFile(CachingManagerDetail::JoinCachePath(folder, CachingManagerDetail::kInfoFileName), bytes,
            CachingManagerDetail::kMaxItemInfoBytes))
        return false;
    return ParseItemInfo(bytes.data(), bytes.size(), lastUsed, fileNames);
}

// Writes the layout ParseItemInfo reads, with -1 as the marker. Names are separated by newlines
// alone, so a name that contains one would be read back as two. Returns 1 on success and 0 on
// failure.
int WriteItemInfo(const core::string& folder, const std::vector<core::string>& fileNames, int64_t time)
{
    char header[96];
    std::snprintf(header, sizeof(header), "-1\n%" PRId64 "\n%zu\n", time, fileNames.size());
    std::string text = header;
    for (const core::string& name : fileNames)
    {
        text.append(name.c_str(), name.size());
        text += '\n';
    }
    return CachingManagerDetail::WriteCacheTextFile(CachingManagerDetail::JoinCachePath(folder, CachingManagerDetail::kInfoFileName), text.data(),
               text.size())
               ? 1
               : 0;
}

int WriteItemInfoNow(const core::string& folder, const std::vector<core::string>& fileNames)
{
    return WriteItemInfo(folder, fileNames, GetCachingTimeNow());
}

// The empty-path check comes first. AT_FDCWD resolves relative paths against the working
// directory, and a path that does not exist gives true.
bool DeleteCachePathRecursive(const core::string& path)
{
    return !path.empty() && CachingManagerDetail::DeleteAtRecursive(AT_FDCWD, path.c_str());
}

// ---- Cache ----

Cache::Cache(MemLabelId label, const core::string& name, const core::string& path, int64_t maximumBytes)
    : m_Label(label), m_ReferenceCount(1), m_Handle(CachingManagerDetail::g_CacheHandleCounter.fetch_add(1) + 1), m_Name(name), m_Path(path),
      m_MaximumBytes(maximumBytes), m_MaximumBytesCopy(maximumBytes), m_Ready(true)
{
    m_IndexThread.SetName("ReadCacheIndex");
}

Cache::~Cache()
{
    // Raising the ready flag makes a running BuildIndex leave its loop at the next folder. The
    // join that follows must finish before the members go away, since the thread works on this
    // object.
    m_Ready.store(true, std::memory_order_release);
    // Joined also when it has already finished: a started thread that is never joined stays behind.
    m_IndexThread.WaitForExit(true);
    for (auto& [path, lockFile] : m_ItemsInUse)
    {
        lockFile->Lock(kFileLockUnlock, nullptr);
        lockFile->Delete(false);
        delete lockFile;
    }
    m_ItemsInUse.clear();
}

void Cache::Retain()
{
    m_ReferenceCount.fetch_add(1, std::memory_order_relaxed);
}

void Cache::Release()
{
    // fetch_sub returns the old count, so 1 means this was the last reference.
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The label is copied first because it is a member and is gone once the destructor has run.
    // Destruction and freeing are separate steps to match the placement new in AddCache.
    const MemLabelId label = m_Label;
    this->~Cache();
    FreeMemory(this, label);
}

void Cache::ReadIndex(bool read)
{
    // The default expiry, now plus the delay, stands unless the first line of the cache's own
    // "__info" holds a valid number.
    m_ExpirationTime = GetCachingTimeNow() + m_ExpirationDelay;
    std::vector<char> bytes;
    if (CachingManagerDetail::ReadWholeCacheFile(CachingManagerDetail::JoinCachePath(m_Path, CachingManagerDetail::kInfoFileName), bytes, 4096))
    {
        const auto lines = CachingManagerDetail::SplitCacheLines(bytes.data(), bytes.size());
        int64_t expiration = 0;
        if (!lines.empty() && CachingManagerDetail::ParseCacheInteger(lines[0].first, lines[0].second, expiration))
            m_ExpirationTime = expiration;
        // Line 3 (the oldest item's time) is informational: the index is rebuilt from the items.
    }
    if (!read)
    {
        m_Ready.store(true, std::memory_order_release);
        return;
    }
    // The previous index thread, running or finished, is joined before the next one starts.
    m_Ready.store(true, std::memory_order_release);
    m_IndexThread.WaitForExit(true);
    // The flag may drop only after the join: the old thread sets it to true when it ends, and
    // lowering it earlier would also tell that thread to carry on.
    m_Ready.store(false, std::memory_order_release);
    {
        Mutex::AutoLock lock(m_Lock);
        m_BytesUsed = 0;
        m_Items.clear();
    }
    m_IndexThread.Run(&Cache::IndexThreadEntry, this);
}

void* Cache::IndexThreadEntry(void* self)
{
    static_cast<Cache*>(self)->BuildIndex();
    return nullptr;
}

void Cache::BuildIndex()
{
    std::vector<std::pair<std::string, int64_t>> folders;
    CachingManagerDetail::CollectItemFolders(m_Path.c_str(), true, folders);
    std::sort(folders.begin(), folders.end());
    // With a delay of 100 at time 1000 the bound is 900: an item last used at 899 is deleted and
    // one used at 900 is kept. An item whose "__info" cannot be read has the time 0 and is kept as
    // well.
    const int64_t oldestKept = GetCachingTimeNow() - m_ExpirationDelay;
    for (const auto& [folderText, size] : folders)
    {
        if (IsReady() || m_IndexThread.IsQuitSignaled())
            break;
        const core::string folder(folderText.c_str(), folderText.size());
        int64_t lastUsed = 0;
        ReadItemInfo(folder, &lastUsed, nullptr);
        if (lastUsed > 0 && lastUsed < oldestKept)
        {
            DeleteCachePathRecursive(folder);
            continue;
        }
        CachedItem item;
        item.path = folder;
        item.size = size;
        item.version = CachingManagerDetail::VersionOfItemFolder(folder);
        item.lastUsed = lastUsed;
        // Locked for a single insertion, with the disk work done outside the lock. Other threads
        // can therefore use the index during the scan, but see it partly filled until the cache is
        // ready.
        Mutex::AutoLock lock(m_Lock);
        m_BytesUsed += size;
        m_Items.insert(item);
    }
    Mutex::AutoLock lock(m_Lock);
    // Passing false keeps the expiry that ReadIndex established. The call takes m_Lock a second
    // time on this thread.
    WriteCacheInfo(false);
    m_Ready.store(true, std::memory_order_release);
}

// Leaves the ready flag alone, unlike ReadIndex and the destructor, so this wait does not use that
// flag to cut the scan short.
void Cache::WaitForIndex()
{
    m_IndexThread.WaitForExit(false);
}

// Writes the expiry, the format number and the oldest last-use time, one per line, for instance
// "1700\n1\n1600\n". Nothing is written for a read-only cache or when its folder does not exist.
void Cache::WriteCacheInfo(bool moveExpiration)
{
    if (m_ReadOnly || !CachingManagerDetail::IsExistingFolder(m_Path))
        return;
    Mutex::AutoLock lock(m_Lock);
    if (moveExpiration)
        m_ExpirationTime = GetCachingTimeNow() + m_ExpirationDelay;
    // Relies on m_Items being ordered with the oldest last use first; an empty index is recorded
    // as 0.
    const unsigned long long oldest = m_Items.empty() ? 0ull : static_cast<unsigned long long>(m_Items.begin()->lastUsed);
    char text[96];
    const int length = std::snprintf(text, sizeof(text), "%llu\n%d\n%llu\n", static_cast<unsigned long long>(m_ExpirationTime),
        CachingManagerDetail::kCacheInfoFormat, oldest);
    CachingManagerDetail::WriteCacheTextFile(CachingManagerDetail::JoinCachePath(m_Path, CachingManagerDetail::kInfoFileName), text,
        static_cast<size_t>(length));
}

// Returns an empty string for a refused name or a folder that could not be made. With create false
// the path comes back even if nothing exists there, so a non-empty result does not prove the
// folder is present.
core::string Cache::GetItemPath(const core::string& name, bool create)
{
    if (!CachingManagerDetail::IsCacheItemNameAllowed(name))
    {
        ErrorString(Format("Cache item name refused: \"%s\"", name.c_str()));
        return core::string();
    }
    core::string path = CachingManagerDetail::JoinCachePath(m_Path, name.c_str());
    if (!create || CachingManagerDetail::IsExistingFolder(path))
        return path;
    Mutex::AutoLock lock(CachingManagerDetail::g_CreateFolderLock);
    if (!CachingManagerDetail::MakeFolderWithParents(path.c_str()))
        return core::string();
    return path;
}

void Cache::TouchItem(const core::string& folder, int64_t time)
{
    Mutex::AutoLock lock(m_Lock);
    for (auto it = m_Items.begin(); it != m_Items.end(); ++it)
        if (it->path == folder)
        {
            // The order of m_Items depends on lastUsed, so the entry is copied, erased and
            // inserted again instead of being changed in place. The loop must end here because the
            // erase invalidates its iterator. The item's "__info" on disk is not touched.
            CachedItem item = *it;
            item.lastUsed = time;
            m_Items.erase(it);
            m_Items.insert(item);
            return;
        }
}

int64_t Cache::GetAvailableSpace()
{
    Mutex::AutoLock lock(m_Lock);
    // The smaller of remaining quota and free disk space counts: a maximum of 100 with 70 used
    // leaves 30, but 20 free on the disk gives 20. A cache over its quota reports 0 rather than a
    // negative number.
    int64_t available = m_BytesUsed >= m_MaximumBytes ? 0 : m_MaximumBytes - m_BytesUsed;
    uint64_t diskBytes = 0;
    if (FileSystem* fileSystem = GetFileSystemPtr(); fileSystem != nullptr && fileSystem->GetAvailableDiskSpace(m_Path.c_str(), diskBytes))
        available = std::min<int64_t>(available, diskBytes > uint64_t(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(diskBytes));
    return available;
}

// Deletes items from the front of the index, the least recently used first, until enough is
// available. It returns false if the end is reached before that. The lock is held throughout, so
// other users of the index wait while folders are being deleted.
bool Cache::FreeSpace(int64_t bytesNeeded)
{
    Mutex::AutoLock lock(m_Lock);
    int64_t available = GetAvailableSpace();
    for (auto it = m_Items.begin(); it != m_Items.end() && available < bytesNeeded;)
    {
        const CachedItem& item = *it;
        // The order of the tests matters: deletion is tried last, after the folder proved to
        // exist, not to be in use by this cache and not to be locked. An item that fails a test is
        // passed over and stays in the index.
        if (!CachingManagerDetail::IsExistingFolder(item.path) || m_ItemsInUse.count(item.path) != 0 ||
            CachingManagerDetail::IsPathLocked(item.path) || !DeleteCachePathRecursive(item.path))
        {
            ++it;
            continue;
        }
        // The size is read through a reference into m_Items, so both sums must be updated before
        // the erase.
        m_BytesUsed -= item.size;
        available += item.size;
        it = m_Items.erase(it);
    }
    return available >= bytesNeeded;
}

// Marks an item by holding an exclusive lock on a "__lock" file in its folder. Marks are not
// counted: marking twice gives true both times, and a single ReleaseItemInUse ends the use.
bool Cache::MarkItemInUse(const core::string& folder)
{
    Mutex::AutoLock lock(m_Lock);
    if (m_ItemsInUse.count(folder) != 0)
        return true;
    if (GetFileSystemPtr() == nullptr)
        return false;
    FileSystemEntry* lockFile = new FileSystemEntry(CachingManagerDetail::JoinCachePath(folder, CachingManagerDetail::kLockFileName).c_str());
    if (!lockFile->Lock(kFileLockExclusive, nullptr))
    {
        delete lockFile;
        return false;
    }
    // From here the map owns the entry; ReleaseItemInUse or the destructor unlocks, deletes and
    // frees it.
    m_ItemsInUse[folder] = lockFile;
    return true;
}

void Cache::ReleaseItemInUse(const core::string& folder)
{
    Mutex::AutoLock lock(m_Lock);
    auto found = m_ItemsInUse.find(folder);
    if (found == m_ItemsInUse.end())
        return;
    found->second->Lock(kFileLockUnlock, nullptr);
    found->second->Delete(false);
    delete found->second;
    m_ItemsInUse.erase(found);
}

int64_t Cache::GetBytesUsed()
{
    Mutex::AutoLock lock(m_Lock);
    return m_BytesUsed;
}

// Returns a copy, so the caller can walk it without the lock while the index thread goes on
// inserting.
std::vector<CachedItem> Cache::GetItems()
{
    Mutex::AutoLock lock(m_Lock);
    return std::vector<CachedItem>(m_Items.begin(), m_Items.end());
}

// ---- CachingManager ----

CachingManager::~CachingManager()
{
    Cleanup();
}

void CachingManager::Initialize(const core::string& basePath)
{
    // Drops the caches of an earlier call first, so initialising again does not pile up a second
    // set.
    Cleanup();
    m_BasePath = basePath;
    AddCache(GetCachingFolder(), kSharedCacheQuota);
    CleanTemp();
    m_Ready = true;
}

bool CachingManager::AddCache(const core::string& name, int64_t maximumBytes)
{
    void* memory = AllocateMemory(sizeof(Cache), alignof(Cache), kMemCachingManager, 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return false;
    // The same label goes to the allocation and to the constructor, because Release frees the
    // memory with the label the cache stored.
    Cache* cache = new (memory) Cache(kMemCachingManager, name, CachingManagerDetail::JoinCachePath(m_BasePath, name.c_str()), maximumBytes);
    m_Caches.push_back(cache);
    cache->ReadIndex(true);
    // The cache added last becomes both the current and the default one.
    m_CurrentCache = cache;
    m_DefaultCache = cache;
    return true;
}

// Empties the "Temp" folder under the base path, except for entries still in use. To be kept, an
// entry must be a folder, hold a regular "__lock" file and be reported as locked; loose files are
// therefore deleted.
void CachingManager::CleanTemp()
{
    const std::string temp = CachingManagerDetail::JoinCachePath(m_BasePath, "Temp").c_str();
    struct stat info;
    if (::lstat(temp.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    DIR* dir = ::opendir(temp.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : names)
    {
        const core::string entryPath = (temp + "/" + name).c_str();
        const core::string lockPath = CachingManagerDetail::JoinCachePath(entryPath, CachingManagerDetail::kLockFileName);
        struct stat lockInfo;
        // An entry some process still works in keeps its locked "__lock" file.
        if (CachingManagerDetail::IsExistingFolder(entryPath) && ::lstat(lockPath.c_str(), &lockInfo) == 0 && S_ISREG(lockInfo.st_mode) &&
            CachingManagerDetail::IsPathLocked(entryPath))
            continue;
        DeleteCachePathRecursive(entryPath);
    }
}

void CachingManager::Cleanup()
{
    for (Cache* cache : m_Caches)
        cache->Release();
    m_Caches.clear();
    m_CurrentCache = nullptr;
    m_DefaultCache = nullptr;
    m_Ready = false;
}

// A library path of "/x/Library" gives "/x/Library/OndrelCache". With no library path the result
// is empty, and cache paths built on it become relative.
core::string GetCachingBasePath()
{
    const char* library = GetLibraryPath();
    if (library == nullptr || library[0] == '\0')
        return core::string();
    return CachingManagerDetail::JoinCachePath(library, "OndrelCache");
}

namespace CachingManagerDetail
{
RegisteredStatic<CachingManager> s_CachingManager(kMemCachingManager);
// Declared after s_CachingManager on purpose: statics in one source file are constructed in order
// of declaration, so Init runs on a finished object.
struct CachingManagerStaticInit
{
    CachingManagerStaticInit() { s_CachingManager.Init("CachingManager", "CachingManager", kRegisteredStaticCreateOnFirstAccess, 0); }
} s_CachingManagerStaticInit;
} // namespace CachingManagerDetail

CachingManager& GetCachingManager()
{
    CachingManager& manager = CachingManagerDetail::s_CachingManager.GetOrCreate();
    // Cleanup lowers the ready flag, so the first call after it sets the manager up again.
    if (!manager.IsReady())
        manager.Initialize(GetCachingBasePath());
    return manager;
}

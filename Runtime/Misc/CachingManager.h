// Asset cache folders: downloaded or generated asset data kept on disk between runs, one folder
// per cached item (with an "__info" file of its last use and its files) inside a cache folder
// under the library folder. At start-up the default cache "Shared" is indexed on a
// "ReadCacheIndex" thread: expired items are deleted, the others ordered by last use; when space
// is needed the least recently used items go first. Leftovers in "Temp" are removed at start.
// The manager and the caches' index belong to the main thread; each cache's index thread shares
// the index with it under the cache's lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

class FileSystemEntry;

/// Seconds since 1970: the clock cache times are read from (tests put in their own; null
/// restores the system clock). Returns the previous one.
using CachingClock = int64_t (*)();
CachingClock SetCachingClock(CachingClock clock);
int64_t GetCachingTimeNow();

/// The item "__info" text: -1, the time, the count, then the names, one per line. False for
/// anything else (garbage, a first value that is not negative, a negative count, numbers beyond
/// 64 bits, fewer names than counted).
bool ParseItemInfo(const char* text, size_t size, int64_t* lastUsed, std::vector<core::string>* fileNames);
bool ReadItemInfo(const core::string& folder, int64_t* lastUsed, std::vector<core::string>* fileNames);
/// Nonzero only when every byte of folder/"__info" was written.
int WriteItemInfo(const core::string& folder, const std::vector<core::string>& fileNames, int64_t time);
int WriteItemInfoNow(const core::string& folder, const std::vector<core::string>& fileNames);

/// Deletes a file, or a folder with everything in it; links are removed, never followed.
bool DeleteCachePathRecursive(const core::string& path);

struct CachedItem
{
    core::string path;
    int64_t size = 0;
    int32_t version = 0;
    int64_t lastUsed = 0;

    bool operator<(const CachedItem& other) const { return lastUsed < other.lastUsed; }
};

class Cache
{
public:
    static constexpr int64_t kDefaultExpirationTime = 2147483647;
    static constexpr int32_t kDefaultExpirationDelay = 12960000; // 150 days

    Cache(MemLabelId label, const core::string& name, const core::string& path, int64_t maximumBytes);

    void Retain();
    /// The last drop stops the index thread and destroys the cache.
    void Release();

    /// Sets the expiration time from the root "__info" and, with read, starts the index thread.
    void ReadIndex(bool read);
    /// Joins the index thread (the index is complete afterwards).
    void WaitForIndex();
    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }

    /// cache path/name; with create the folder is made (with its parents) when missing. "" when
    /// the name is refused (empty, "..", '/') or the folder cannot be made.
    core::string GetItemPath(const core::string& name, bool create);
    void TouchItem(const core::string& folder, int64_t time);
    bool FreeSpace(int64_t bytesNeeded);
    int64_t GetAvailableSpace();

    /// Items held by a user (a locked "__lock" file in the folder) are never deleted.
    bool MarkItemInUse(const core::string& folder);
    void ReleaseItemInUse(const core::string& folder);

    /// Writes the root "__info"; skipped when read-only or the folder is missing.
    void WriteCacheInfo(bool moveExpiration);

    const core::string& GetName() const { return m_Name; }
    const core::string& GetPath() const { return m_Path; }
    int32_t GetHandle() const { return m_Handle; }
    int64_t GetExpirationTime() const { return m_ExpirationTime; }
    int64_t GetBytesUsed();
    int64_t GetMaximumBytes() const { return m_MaximumBytes; }
    void SetMaximumBytes(int64_t bytes) { m_MaximumBytes = m_MaximumBytesCopy = bytes; }
    int32_t GetExpirationDelay() const { return m_ExpirationDelay; }
    void SetReadOnly(bool readOnly) { m_ReadOnly = readOnly; }
    /// A copy of the index, least recently used first.
    std::vector<CachedItem> GetItems();

private:
    ~Cache();
    static void* IndexThreadEntry(void* self);
    void BuildIndex();

    MemLabelId m_Label;
    std::atomic<int32_t> m_ReferenceCount;
    int32_t m_Handle;
    bool m_ReadOnly = false;
    core::string m_Name;
    core::string m_Path;
    int64_t m_ExpirationTime = kDefaultExpirationTime;
    int64_t m_BytesUsed = 0;
    int64_t m_MaximumBytes;
    int64_t m_MaximumBytesCopy;
    int32_t m_ExpirationDelay = kDefaultExpirationDelay;
    Thread m_IndexThread;
    Mutex m_Lock;
    std::atomic<bool> m_Ready;
    std::multiset<CachedItem> m_Items;
    std::map<core::string, FileSystemEntry*> m_ItemsInUse;
};

class CachingManager
{
public:
    static constexpr int64_t kSharedCacheQuota = INT64_MAX;

    CachingManager() = default;
    ~CachingManager();
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    /// Adds the default cache (main's caching folder name, the largest quota) under the base and
    /// cleans base/"Temp".
    void Initialize(const core::string& basePath);
    /// Creates base/name with the quota, starts its index read and makes it current and default.
    bool AddCache(const core::string& name, int64_t maximumBytes);
    Cache* GetCurrentCache() const { return m_CurrentCache; }
    Cache* GetDefaultCache() const { return m_DefaultCache; }
    bool IsReady() const { return m_Ready; }
    const core::string& GetBasePath() const { return m_BasePath; }
    /// Releases every cache.
    void Cleanup();

private:
    void CleanTemp();

    core::string m_BasePath;
    dynamic_array<Cache*> m_Caches{kMemCachingManager};
    Cache* m_CurrentCache = nullptr;
    Cache* m_DefaultCache = nullptr;
    bool m_Ready = false;
};

/// GetLibraryPath joined with "OndrelCache", or "" when there is no library folder.
core::string GetCachingBasePath();
/// The process-wide manager, created and initialised on first call; freed at runtime cleanup.
CachingManager& GetCachingManager();

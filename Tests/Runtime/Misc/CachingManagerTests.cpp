/*
 * Runs the disk cache against a throwaway folder with a fixed clock: indexing and expiry, freeing
 * space, clearing temporary leftovers, parsing item info and keeping item paths inside the cache.
 * Helpers write item folders straight to disk before the manager starts, because the index is
 * built from what it finds at start-up. StartShared then initializes the manager and waits for
 * that index, so the checks that follow see a finished list. Locks held by others are played by a
 * forked child process, whose lifetime decides how long a file stays locked.
 */
#include "Runtime/Misc/CachingManager.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace CachingManagerTestsDetail
{
namespace fs = std::filesystem;
constexpr int64_t kDay = 86400;
constexpr int64_t kNow = 4102444800; // 2100-01-01: past 2038, so times must stay 64-bit
constexpr int64_t kMB = 1024 * 1024;

// Time stands still during a test, so item ages and expiration times can be compared exactly.
int64_t FakeNow()
{
    return kNow;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces existing content. The stream is a temporary that closes at the end of its statement, so
// the text is in the file when this returns.
void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// An item folder with one file of the size (sparse: no disk space is used) and its "__info".
void MakeItem(const fs::path& folder, int64_t size, int64_t lastUsed)
{
    fs::create_directories(folder);
    {
        // The inner block closes the empty file before it is resized by name.
        std::ofstream(folder / "data.bin");
    }
    fs::resize_file(folder / "data.bin", static_cast<uintmax_t>(size));
    // The info file adds 25 bytes to the item: "-1" and a ten-digit time take 14 with their line
    // ends, the name count and "data.bin" take 11. A failure here leaves only this helper, and the
    // calling test goes on.
    ASSERT_NE(WriteItemInfo(folder.c_str(), {"data.bin"}, lastUsed), 0);
}

// A child process that holds an exclusive lock on the file until the pipe closes.
class LockingChild
{
public:
    // Returns only after the child has reported through the ready pipe, so the lock is in place by
    // the time the caller moves on. The folder of the file must already exist, since the child
    // creates the file but not its parents.
    explicit LockingChild(const fs::path& file)
    {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(m_Release), 0);
        m_Pid = ::fork();
        if (m_Pid == 0)
        {
            const int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0644);
            // The byte tells the parent whether the lock was obtained. The child then closes its
            // own copy of the release pipe's write end; if it kept that open, its read would never
            // see the end of the pipe and it would not exit.
            char byte = (fd >= 0 && ::flock(fd, LOCK_EX) == 0) ? 1 : 0;
            (void)!::write(ready[1], &byte, 1);
            ::close(m_Release[1]);
            (void)!::read(m_Release[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(m_Release[0]);
        char byte = 0;
        // Blocks until the child has tried to take the lock.
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        EXPECT_EQ(byte, 1);
        ::close(ready[0]);
    }
    // Closing the write end ends the child's read, and the child exits, which drops its lock.
    // Waiting for it means the lock is really gone when the destructor returns, and no zombie
    // process is left behind.
    ~LockingChild()
    {
        ::close(m_Release[1]);
        int status = 0;
        ::waitpid(m_Pid, &status, 0);
    }

private:
    pid_t m_Pid = -1;
    // Index 0 is read by the child, index 1 is kept open by the parent for as long as the lock
    // should last.
    int m_Release[2] = {-1, -1};
};

class CachingManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        m_PreviousClock = SetCachingClock(&FakeNow);
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string.
        std::string pattern = (fs::temp_directory_path() / "cachingXXXXXX").string();
        m_Base = ::mkdtemp(pattern.data());
    }
    void TearDown() override
    {
        // Cleanup comes first, while the fake clock is installed and the folder still exists.
        m_Manager.Cleanup();
        SetCachingClock(m_PreviousClock);
        std::error_code error;
        fs::remove_all(m_Base, error);
    }
    // The items a test wants indexed must be on disk before this call.
    Cache& StartShared()
    {
        m_Manager.Initialize(m_Base.c_str());
        Cache& cache = *m_Manager.GetCurrentCache();
        cache.WaitForIndex();
        return cache;
    }

    CachingClock m_PreviousClock = nullptr;
    fs::path m_Base;
    CachingManager m_Manager;
};

TEST_F(CachingManagerTest, SharedCacheIndexesItemsAndDropsExpiredOnes)
{
    const fs::path shared = m_Base / "Shared";
    // The expiration delay is 12960000 seconds, or 150 days. At 151 days this item is just past
    // it, and the next one, at 149 days, is just inside.
    MakeItem(shared / "old", 100, kNow - 151 * kDay);
    MakeItem(shared / "recent", 200, kNow - 149 * kDay);
    // The number after "@" is read as the item's version; names without it get version 0.
    MakeItem(shared / "pack@7", 300, kNow - 10 * kDay);
    MakeItem(shared / "group" / "plain", 400, kNow - 20 * kDay);
    MakeItem(shared / "broken", 50, kNow - 1);
    WriteText(shared / "broken" / "__info", "3\n5\n0\n"); // not this format: read as never used
    // A link inside an expired item is removed, never followed.
    const fs::path outside = m_Base / "outside";
    WriteText(outside / "keep.txt", "keep");
    fs::create_directory_symlink(outside, shared / "old" / "link");

    Cache& cache = StartShared();
    EXPECT_TRUE(cache.IsReady());
    EXPECT_EQ(cache.GetName(), "Shared");
    EXPECT_EQ(cache.GetPath(), shared.string().c_str());
    EXPECT_EQ(cache.GetMaximumBytes(), 9223372036854775807ll);
    EXPECT_EQ(cache.GetExpirationDelay(), 12960000);
    EXPECT_EQ(cache.GetExpirationTime(), kNow + 12960000);

    EXPECT_FALSE(fs::exists(shared / "old"));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    const std::vector<CachedItem> items = cache.GetItems();
    ASSERT_EQ(items.size(), 4u);
    // Ordered from least to most recently used. Sizes include the info file: "broken" has 50 bytes
    // of data and a 6-byte replacement info, the others 25 bytes of info. The total is 56 + 225 +
    // 425 + 325 = 1031. The time of 0 does not make "broken" expire.
    const struct
    {
        fs::path path;
        int64_t size;
        int32_t version;
        int64_t lastUsed;
    } kExpected[] = {
        {shared / "broken", 50 + 6, 0, 0},
        {shared / "recent", 200 + 11 + 14, 0, kNow - 149 * kDay},
        {shared / "group" / "plain", 400 + 11 + 14, 0, kNow - 20 * kDay},
        {shared / "pack@7", 300 + 11 + 14, 7, kNow - 10 * kDay},
    };
    int64_t total = 0;
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ(items[i].path, kExpected[i].path.string().c_str()) << i;
        EXPECT_EQ(items[i].size, kExpected[i].size) << i;
        EXPECT_EQ(items[i].version, kExpected[i].version) << i;
        EXPECT_EQ(items[i].lastUsed, kExpected[i].lastUsed) << i;
        total += items[i].size;
    }
    EXPECT_EQ(cache.GetBytesUsed(), total);
    EXPECT_EQ(ReadText(shared / "__info"), std::to_string(kNow + 12960000) + "\n1\n0\n");

    // Touching an item moves it to the most recently used end.
    cache.TouchItem((shared / "broken").c_str(), kNow);
    EXPECT_EQ(cache.GetItems().back().path, (shared / "broken").string().c_str());
}

TEST(CachingItemInfo, ReaderAcceptsOnlyTheWholeFormat)
{
    const struct
    {
        const char* text;
        bool withNames;
        bool ok;
        int64_t time;
        size_t names;
    } kCases[] = {
        {"-1\n1700000000\n2\na.bin\nb.bin\n", true, true, 1700000000, 2},
        {"-1\n5000000000\n0\n", true, true, 5000000000, 0}, // beyond 32 bits
        {"-1\n7\n2\na\nb", true, true, 7, 2},               // no last line end
        {"-1\n7\n3\na\n", true, false, 0, 0},                // fewer names than counted
        {"-1\n7\n3\na\n", false, true, 7, 0},                // names not asked for
        {"3\n7\n0\n", false, false, 0, 0},                   // first value not negative
        {"0\n7\n0\n", false, false, 0, 0},
        {"-1\n7\n-2\n", true, false, 0, 0},                  // negative count
        {"-1\nsoon\n0\n", false, false, 0, 0},               // garbage
        {"-1\n7x\n0\n", false, false, 0, 0},
        {"-1\n99999999999999999999\n0\n", false, false, 0, 0}, // beyond 64 bits
        {"-1\n7\n18446744073709551617\n", true, false, 0, 0},
        {"-1\n7\n", false, false, 0, 0},                     // no count line
        {"", false, false, 0, 0},
    };
    for (const auto& c : kCases)
    {
        int64_t time = 0;
        std::vector<core::string> names;
        // A null names pointer tells the parser to stop after the count, which is why the same
        // text with too few names is accepted in one case and refused in another.
        const bool ok = ParseItemInfo(c.text, std::strlen(c.text), &time, c.withNames ? &names : nullptr);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (!ok)
            continue;
        EXPECT_EQ(time, c.time) << c.text;
        EXPECT_EQ(names.size(), c.names) << c.text;
    }
}

TEST_F(CachingManagerTest, FreeSpaceDeletesLeastRecentlyUsedItemsNotInUseOrLocked)
{
    const fs::path shared = m_Base / "Shared";
    // The 25 bytes taken off make room for the info file, so the item occupies exactly 10 MB and
    // the five together 90 MB.
    MakeItem(shared / "a", 10 * kMB - 25, kNow - 5000);
    MakeItem(shared / "b", 20 * kMB - 25, kNow - 4000); // in use
    MakeItem(shared / "c", 20 * kMB - 25, kNow - 3000); // locked by another process
    MakeItem(shared / "d", 15 * kMB - 25, kNow - 2000);
    MakeItem(shared / "e", 25 * kMB - 25, kNow - 1000);
    Cache& cache = StartShared();
    // The default limit is the largest 64-bit value, under which nothing would need deleting.
    cache.SetMaximumBytes(100 * kMB);
    ASSERT_EQ(cache.GetBytesUsed(), 90 * kMB);
    ASSERT_TRUE(cache.MarkItemInUse((shared / "b").c_str()));
    // The locked file is not "__lock", yet it protects the whole item. The child lives until the
    // end of the test, so both FreeSpace calls meet the lock.
    LockingChild child(shared / "c" / "held.lock");

    EXPECT_EQ(cache.GetAvailableSpace(), 10 * kMB);
    // 10 MB are free and 30 are wanted. Deleting "a" gives 20, "b" and "c" are passed over, and
    // "d" gives 35, which is enough, so "e" survives.
    EXPECT_TRUE(cache.FreeSpace(30 * kMB));
    EXPECT_FALSE(fs::exists(shared / "a"));
    EXPECT_TRUE(fs::exists(shared / "b"));
    EXPECT_TRUE(fs::exists(shared / "c"));
    EXPECT_FALSE(fs::exists(shared / "d"));
    EXPECT_TRUE(fs::exists(shared / "e"));
    EXPECT_EQ(cache.GetBytesUsed(), 65 * kMB);
    // More than the unprotected items hold: everything it may delete goes, and it says no.
    EXPECT_FALSE(cache.FreeSpace(90 * kMB));
    // Starting from 35 MB free, deleting "e" reaches only 60 of the 90 asked for.
    EXPECT_FALSE(fs::exists(shared / "e"));
    EXPECT_TRUE(fs::exists(shared / "b"));
    cache.ReleaseItemInUse((shared / "b").c_str());
    EXPECT_FALSE(fs::exists(shared / "b" / "__lock"));
}

TEST_F(CachingManagerTest, TempLeftoversAreRemovedUnlessStillLocked)
{
    const fs::path temp = m_Base / "Temp";
    WriteText(temp / "free" / "part.bin", "x");
    // A lock file that no process holds does not protect its folder.
    WriteText(temp / "stale" / "__lock", "");
    WriteText(temp / "held" / "part.bin", "x");
    WriteText(temp / "loose.bin", "x");
    WriteText(m_Base / "elsewhere" / "keep.txt", "keep");
    fs::create_directory_symlink(m_Base / "elsewhere", temp / "link");
    {
        // The lock must be taken before StartShared, since the leftovers are cleared during
        // start-up. The end of this block releases it for the second start below.
        LockingChild child(temp / "held" / "__lock");
        StartShared();
        EXPECT_TRUE(fs::exists(temp / "held" / "part.bin"));
    }
    EXPECT_FALSE(fs::exists(temp / "free"));
    EXPECT_FALSE(fs::exists(temp / "stale"));
    EXPECT_FALSE(fs::exists(temp / "loose.bin"));
    EXPECT_FALSE(fs::is_symlink(temp / "link"));
    EXPECT_TRUE(fs::exists(m_Base / "elsewhere" / "keep.txt"));
    // Unlocked now: the next start removes it.
    m_Manager.Initialize(m_Base.c_str());
    EXPECT_FALSE(fs::exists(temp / "held"));
}

TEST_F(CachingManagerTest, ItemPathsStayInsideTheCache)
{
    Cache& cache = StartShared();
    const fs::path shared = m_Base / "Shared";
    EXPECT_EQ(cache.GetItemPath("level1", false), (shared / "level1").string().c_str());
    // Without the create flag the path is only computed.
    EXPECT_FALSE(fs::exists(shared / "level1"));
    EXPECT_EQ(cache.GetItemPath("level1", true), (shared / "level1").string().c_str());
    EXPECT_TRUE(fs::is_directory(shared / "level1"));
    // Empty names, names with a slash and names with two dots in a row anywhere are refused, so
    // even "x..y" gives no path. The create flag is set to show that a refusal leaves no folder
    // behind, not even the "a" of "a/b".
    for (const char* name : {"", "..", "../escape", "a/b", "/abs", "x..y"})
        EXPECT_EQ(cache.GetItemPath(name, true), "") << name;
    EXPECT_FALSE(fs::exists(m_Base / "escape"));
    EXPECT_FALSE(fs::exists(shared / "a"));

    // A cache whose folder is a file cannot hold items.
    WriteText(m_Base / "Blocked", "file");
    ASSERT_TRUE(m_Manager.AddCache("Blocked", 1000));
    // AddCache makes the new cache the current one. The earlier reference still names the shared
    // cache.
    Cache& blocked = *m_Manager.GetCurrentCache();
    blocked.WaitForIndex();
    EXPECT_EQ(blocked.GetItemPath("item", true), "");
    EXPECT_NE(blocked.GetHandle(), cache.GetHandle());
}

TEST(CachingManager, BaseIsUnderTheLibraryFolder)
{
    // The library path can be null; the caching base is then expected to be empty instead of a
    // path starting at the root.
    const std::string library = GetLibraryPath() != nullptr ? GetLibraryPath() : "";
    EXPECT_EQ(GetCachingBasePath(), library.empty() ? "" : (library + "/OndrelCache").c_str());
}
} // namespace CachingManagerTestsDetail

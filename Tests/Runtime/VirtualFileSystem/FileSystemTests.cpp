/*
 * Exercises path entries, handler lookup, mounting, accessors, record lists and the read-write
 * lock. An entry picks its handler when its path is set, and accessors then work through that
 * entry, so most checks set up the mounts first and build entries afterwards. FileSystemTest gives
 * its tests a new process-wide file system that outlives the test body, which is why stub handlers
 * on a test's stack are unmounted before the body ends. The data-archive test reaches the handler
 * created for it through two globals, and the lock test needs no file system at all.
 */
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/HandlerChain.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestSupport.h"
#include "Tests/Runtime/VirtualFileSystem/StubHandler.h"

namespace
{
TEST_F(FileSystemTest, EntryStoresPathsThatFitAndRefusesLongerOnes)
{
    struct PathCase
    {
        std::string given;
        std::string stored;
        bool hasHandler;
    };
    // The limit lies between 1039 and 1040 characters. A longer path is dropped whole, not cut
    // short. An empty path that was given as such still gets a handler, so an empty Path() alone
    // does not mean refusal; the missing handler does.
    const PathCase cases[] = {
        {std::string(1039, 'a'), std::string(1039, 'a'), true},
        {std::string(1040, 'a'), "", false},
        {std::string(2000, 'b'), "", false},
        {"a\\b\\c", "a/b/c", true},
        {"", "", true},
    };
    for (const PathCase& c : cases)
    {
        FileSystemEntry entry(c.given.c_str());
        EXPECT_EQ(std::string(entry.Path()), c.stored) << c.given.size();
        EXPECT_EQ(entry.Handler() != nullptr, c.hasHandler) << c.given.size();
        if (!c.hasHandler)
        {
            // A refused path can never reach another file's name.
            EXPECT_EQ(entry.Error(), kFileSystemErrorOther);
            EXPECT_FALSE(entry.Exists());
            EXPECT_FALSE(entry.CreateFile());
            FileAccessor file;
            EXPECT_FALSE(file.Open(entry, kFileOpenWrite));
        }
    }

    // A NUL inside a length-delimited path ends it.
    const char withNul[] = {'a', 'b', '\0', 'c', 'd'};
    // The length passed is 5, yet the path stops at the zero in third place.
    EXPECT_STREQ(FileSystemEntry(withNul, sizeof(withNul)).Path(), "ab");
}

TEST_F(FileSystemTest, HandlerIsChosenFromThePathAsWritten)
{
    StubHandler backslashOwner;
    backslashOwner.m_OwnsBackslashPathsOnly = true;
    ASSERT_TRUE(Fs().Mount(&backslashOwner));
    // The stub claims only paths with backslashes, and it is chosen although the stored path reads
    // "x/y". The lookup must therefore see the original spelling; the same path written with '/'
    // goes to the local handler.
    FileSystemEntry entry("x\\y");
    EXPECT_EQ(entry.Handler(), &backslashOwner);
    EXPECT_STREQ(entry.Path(), "x/y");
    EXPECT_STREQ(FileSystemEntry("x/y").Handler()->GetName(), "Local");
    // The stub is destroyed at the end of this body, before TearDown destroys the file system, so
    // it must not stay mounted.
    Fs().Unmount(&backslashOwner);
}

TEST_F(FileSystemTest, MountRulesAndLastMountedWins)
{
    StubHandler first("/claimed", "First"), second("/claimed", "Second"), never("/x");
    EXPECT_FALSE(Fs().Mount(nullptr));
    EXPECT_TRUE(Fs().Mount(&first));
    EXPECT_FALSE(Fs().Mount(&first));
    EXPECT_FALSE(Fs().Unmount(&never));
    EXPECT_TRUE(Fs().Mount(&second));
    // Neither the null nor the repeated mount was counted, and the local handler is not part of
    // the count.
    EXPECT_EQ(Fs().GetMountedHandlerCount(), 2u);

    // Resolved while second is on top, to be compared after second has been unmounted.
    FileSystemEntry kept("/claimed/file");
    EXPECT_EQ(kept.Handler(), &second);
    EXPECT_EQ(Fs().FindHandler("/elsewhere"), &Fs().GetLocalHandler());

    EXPECT_TRUE(Fs().Unmount(&second));
    EXPECT_EQ(Fs().FindHandler("/claimed/file"), &first);
    EXPECT_EQ(kept.Handler(), &second) << "an entry keeps the handler chosen when its path was set";
    EXPECT_TRUE(Fs().Unmount(&first));
    EXPECT_FALSE(Fs().Unmount(&first));
    EXPECT_EQ(Fs().FindHandler("/claimed/file"), &Fs().GetLocalHandler());
}

TEST_F(FileSystemTest, MemoryPathsReachTheMemoryFileSystemOnlyOnceMounted)
{
    EXPECT_EQ(Fs().FindHandler("mem:/a"), &Fs().GetLocalHandler());
    ASSERT_TRUE(Fs().Mount(&Fs().GetMemoryFileSystem()));
    EXPECT_EQ(Fs().FindHandler("mem:/a"), &Fs().GetMemoryFileSystem());
    // The "mem:" prefix counts only at the very start of the path and only in lower case.
    EXPECT_EQ(Fs().FindHandler("/data/mem:/a"), &Fs().GetLocalHandler());
    EXPECT_EQ(Fs().FindHandler("MEM:/a"), &Fs().GetLocalHandler());

    EXPECT_TRUE(Fs().IsAbsolute("mem:/a"));
    EXPECT_EQ(Fs().ToAbsolute("mem:/a"), "mem:/a");
    // SetCurrentDirectory returns the previous directory: first the empty one, then "/d" when it
    // is set back.
    EXPECT_EQ(Fs().SetCurrentDirectory("/d"), "");
    EXPECT_EQ(Fs().ToAbsolute("rel"), "/d/rel") << "relative paths fall to the local handler";
    EXPECT_EQ(Fs().SetCurrentDirectory(""), "/d");
    Fs().Unmount(&Fs().GetMemoryFileSystem());
}

// Set by the factory, so that the test can inspect and change the handler the file system asked
// for.
FakeArchiveHandler* g_LastArchive = nullptr;
// Read only when a fake is created. To change an existing fake, set m_Accepts on g_LastArchive
// instead, as the later call in the test does.
bool g_ArchiveAccepts = false;

DataArchiveHandler* MakeFakeArchive(MemLabelId label, const char* name)
{
    g_LastArchive = ONDREL_NEW(FakeArchiveHandler, label)(name, g_ArchiveAccepts);
    return g_LastArchive;
}

TEST_F(FileSystemTest, MountDataArchiveWithMissingRefusedAndAcceptedArchives)
{
    Fs().SetDataArchiveHandlerFactory(&MakeFakeArchive);
    const std::string archive = PathOf("data.ondrel3d");
    {
        ConsoleRecorder console;
        // The archive file does not exist yet. That case fails silently and leaves the default
        // handler alone, unlike the refused archive below.
        EXPECT_FALSE(Fs().MountDataArchive(m_Root.c_str(), archive.c_str()));
        EXPECT_EQ(console.text, "");
        EXPECT_EQ(Fs().GetDefaultHandler(), &Fs().GetLocalHandler());
    }

    WriteFile("data.ondrel3d", "not an archive");
    g_ArchiveAccepts = false;
    {
        ConsoleRecorder console;
        EXPECT_FALSE(Fs().MountDataArchive(m_Root.c_str(), archive.c_str()));
        // The two messages are printed without a line break, so the recorder joins them directly.
        EXPECT_EQ(console.text, "Loading player data from " + archive + "Failed to install Player data archive: " + archive + "!");
        EXPECT_STREQ(Fs().GetDefaultHandler()->GetName(), "Chain") << "the chain stays the default handler";
        EXPECT_EQ(g_LastArchive->m_Prefix, m_Root);
        EXPECT_EQ(g_LastArchive->m_MountedPrefix, "");
    }

    // A later call reuses the archive handler, which now accepts.
    g_LastArchive->m_Accepts = true;
    {
        ConsoleRecorder console;
        EXPECT_TRUE(Fs().MountDataArchive(m_Root.c_str(), archive.c_str()));
        EXPECT_EQ(console.text, "Loading player data from " + archive);
        // The count of 2 includes the refused attempt, which shows that one handler object served
        // both calls.
        EXPECT_EQ(g_LastArchive->m_MountCount, 2);
    }

    // Unclaimed paths go to the archive first, then to the local disk.
    g_LastArchive->m_ExistingPath = PathOf("inside-archive");
    WriteFile("on-disk", "x");
    EXPECT_TRUE(FileSystemEntry(PathOf("inside-archive").c_str()).Exists());
    EXPECT_TRUE(FileSystemEntry(PathOf("on-disk").c_str()).Exists());
    EXPECT_FALSE(FileSystemEntry(PathOf("nowhere").c_str()).Exists());
    FileAccessor file;
    ASSERT_TRUE(file.Open(PathOf("on-disk").c_str(), kFileOpenRead));
    EXPECT_EQ(file.Entry().AccessorHandler(), &Fs().GetLocalHandler()) << "the member that opened the file serves it";
    EXPECT_EQ(file.Size(), 1u);
}

TEST_F(FileSystemTest, AccessorWithoutHandlerOrFailedOpenClosesHarmlessly)
{
    {
        FileAccessor file;
        // An entry without a path has no handler to open with. The open fails with an error, yet
        // closing still succeeds.
        EXPECT_FALSE(file.Open(FileSystemEntry(), kFileOpenRead));
        EXPECT_EQ(file.Entry().Error(), kFileSystemErrorOther);
        EXPECT_TRUE(file.Close());
    }
    {
        FileAccessor file;
        EXPECT_FALSE(file.Open(PathOf("missing").c_str(), kFileOpenRead));
        EXPECT_TRUE(file.IsOpenAttempted());
        // Starts at 7 to show that a failed read sets the count to 0 and does not leave the old
        // value.
        uint64_t read = 7;
        char buffer[4];
        EXPECT_FALSE(file.Read(4, buffer, read));
        EXPECT_EQ(read, 0u);
    } // the destructor closes the failed open once more
}

TEST_F(FileSystemTest, MemoryFileEntryWrapsTheCallersBufferWithoutCopying)
{
    char buffer[8] = "abcdefg";
    FileAccessor file;
    // Only 7 of the 8 bytes are handed over, so the terminating zero stays outside the file.
    ASSERT_TRUE(file.Open(MakeMemoryFileEntry(kMemTempAlloc, kFileOpenReadWrite, buffer, 7, false), kFileOpenReadWrite));
    uint64_t n = 0;
    EXPECT_TRUE(file.WriteAt(1, 2, "XY", n));
    EXPECT_EQ(std::string(buffer, 7), "aXYdefg");
    // The wrapped buffer cannot grow: only what fits is written.
    EXPECT_TRUE(file.WriteAt(6, 4, "1234", n));
    EXPECT_EQ(n, 1u);
    char read[8] = {};
    EXPECT_TRUE(file.ReadAt(0, 8, read, n));
    // 8 bytes were asked for and 7 came back; the last one, 'g', was replaced by '1'.
    EXPECT_EQ(std::string(read, n), "aXYdef1");
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.Entry().AccessorHandler(), nullptr);
}

TEST_F(FileSystemTest, EntryInfoListKeepsRecordsInPlaceAcrossBlocks)
{
    FileEntryInfoList list(kMemTempAlloc);
    FileEntryInfo* first = list.Append();
    std::strcpy(first->path, "first");
    // Enough appends to need further storage, while the pointer to the first record must stay
    // valid. Odd records are marked as directories, so record 69 is one.
    for (int i = 1; i < 70; ++i)
        list.Append()->isDirectory = (i % 2) != 0;
    EXPECT_EQ(list.size(), 70u);
    EXPECT_EQ(&list[0], first);
    EXPECT_STREQ(list[0].path, "first");
    EXPECT_TRUE(list[69].isDirectory);
    list.clear();
    EXPECT_EQ(list.size(), 0u);
}

TEST(FileSystemReadWriteLockTest, ReadersShareAndWritersExclude)
{
    FileSystemReadWriteLock lock;
    lock.ReadLock();
    lock.ReadLock();
    // Readers are counted in the low part of the state and writers from kWriterShift upwards, so
    // two readers read as 2.
    EXPECT_EQ(lock.GetState(), 2u);
    lock.ReadUnlock();
    lock.ReadUnlock();
    lock.WriteLock();
    EXPECT_EQ(lock.GetState(), uint64_t(1) << FileSystemReadWriteLock::kWriterShift);
    lock.WriteUnlock();
    EXPECT_EQ(lock.GetState(), 0u);

    // Writers keep two counters equal; readers must never see them differ.
    int64_t a = 0, b = 0;
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
            {
                FileSystemReadWriteLock::ReadAutoLock read(lock);
                if (a != b)
                    torn = true;
            }
        });
    }
    for (int t = 0; t < 2; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i)
            {
                FileSystemReadWriteLock::WriteAutoLock write(lock);
                ++a;
                ++b;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(torn);
    // Two writers with 5000 rounds each; an increment lost to overlapping writers would leave less
    // than 10000.
    EXPECT_EQ(a, 10000);
    EXPECT_EQ(lock.GetState(), 0u);
}

TEST_F(FileSystemTest, FindHandlerWhileAnotherThreadMountsAndUnmounts)
{
    StubHandler stub("/stub");
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
    {
        readers.emplace_back([&] {
            while (!stop)
            {
                FileSystemHandler* handler = Fs().FindHandler("/stub/file");
                // Both answers are right, depending on whether the stub is mounted at that
                // instant. Any other pointer means the lookup saw a half-changed list.
                if (handler != &stub && handler != &Fs().GetLocalHandler())
                    ++wrong;
            }
        });
    }
    for (int i = 0; i < 2000; ++i)
    {
        EXPECT_TRUE(Fs().Mount(&stub));
        EXPECT_TRUE(Fs().Unmount(&stub));
    }
    // Must come before the joins, since the readers loop until they see it. The stub is declared
    // first and so outlives them.
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, 0);
}
}

/*
 * Exercises the path helpers, whole-file reads, listings and the File class, mostly on real files
 * under the fixture's root and partly through two mounted handlers. Tests that change the current
 * directory or mount a handler undo it before they end, because the file system object is shared.
 * Results are mostly judged by return values, with the console text checked where a failure has to
 * be reported.
 */
#include <gtest/gtest.h>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestSupport.h"
#include "Tests/Runtime/VirtualFileSystem/StubHandler.h"

namespace
{
class FileUtilitiesTest : public FileSystemTest
{
protected:
    core::string P(const std::string& relative) const { return core::string(PathOf(relative).c_str()); }
    // Asks the standard library, so a faulty helper cannot confirm its own result.
    bool IsDir(const std::string& relative) const { return std::filesystem::is_directory(PathOf(relative)); }
};

// Refuses every open and counts the attempts; accepts and then fails a close when asked.
class CountingHandler : public StubHandlerOf<FileSystemHandler>
{
public:
    CountingHandler() : StubHandlerOf<FileSystemHandler>("count:") {}
    bool Open(FileSystemEntry&, FileOpenMode, uint32_t) override
    {
        ++m_Opens;
        return m_OpenSucceeds;
    }
    // Fails each time, so a File opened through this handler always meets a close error.
    bool Close(FileSystemEntry&) override { return false; }
    bool IsAbsolute(const char*) override { return true; }
    int m_Opens = 0;
    bool m_OpenSucceeds = false;
};
}

TEST_F(FileUtilitiesTest, CreateDirectoryRecursiveCreatesEachMissingParent)
{
    // x exists beforehand, so only y and z are left to create.
    ASSERT_TRUE(CreateDirectory(P("x")));
    EXPECT_TRUE(CreateDirectoryRecursive(P("x/y/z")));
    EXPECT_TRUE(IsDir("x/y") && IsDir("x/y/z"));
    EXPECT_TRUE(CreateDirectoryRecursive(P("x/y/z"))); // already there

    // A plain file can neither serve as a parent nor count as the directory asked for, and it is
    // not replaced.
    WriteFile("f/y", "file");
    EXPECT_FALSE(CreateDirectoryRecursive(P("f/y/z")));
    EXPECT_FALSE(CreateDirectoryRecursive(P("f/y")));
    EXPECT_FALSE(IsDir("f/y"));
}

TEST_F(FileUtilitiesTest, CreateDirectoryRecursiveCreatesAOneComponentRelativePath)
{
    // The path has no parent part, so it is resolved against the current directory.
    Fs().SetCurrentDirectory(m_Root.c_str());
    EXPECT_TRUE(CreateDirectoryRecursive(core::string("single")));
    EXPECT_TRUE(IsDir("single"));
    Fs().SetCurrentDirectory("");
}

TEST_F(FileUtilitiesTest, FailedCreatePrintsTheHandlersMessage)
{
    Fs().SetCurrentDirectory("/cwd");
    ConsoleRecorder console;
    // CreateDirectory makes one level only, so the missing parent makes it fail. The directory
    // /cwd is merely quoted in the message.
    EXPECT_FALSE(CreateDirectory(P("missing/child")));
    EXPECT_EQ(console.text, "CreateDirectory '" + PathOf("missing/child") + "' failed:  (current dir: /cwd)\n");
    Fs().SetCurrentDirectory("");
}

TEST_F(FileUtilitiesTest, ExistenceAndEnsureHelpers)
{
    WriteFile("file", "");
    ASSERT_TRUE(CreateDirectory(P("dir")));
    struct Case
    {
        const char* path;
        bool isDirectory, isFile, exists;
    } cases[] = {{"file", false, true, true}, {"dir", true, false, true}, {"none", false, false, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsDirectoryCreated(P(c.path)), c.isDirectory) << c.path;
        EXPECT_EQ(IsFileCreated(P(c.path)), c.isFile) << c.path;
        EXPECT_EQ(IsFileOrDirectoryCreated(P(c.path)), c.exists) << c.path;
    }
    EXPECT_FALSE(IsFileOrDirectoryCreated(core::string()));

    // A file in the way makes the call fail and is left in place.
    EXPECT_FALSE(EnsureDirectoryExists(P("file")));
    EXPECT_TRUE(IsFileCreated(P("file")));
    // The flag allows missing parents to be created; without it, q/r fails because q does not
    // exist.
    EXPECT_TRUE(EnsureDirectoryExists(P("a/b/c"), true));
    EXPECT_FALSE(EnsureDirectoryExists(P("q/r"), false));
    EXPECT_TRUE(EnsureFileExists(P("file")));
    EXPECT_FALSE(EnsureFileExists(P("dir")));
    // A missing file is created, whereas the directory above is not accepted as a file.
    EXPECT_TRUE(EnsureFileExists(P("new")));
    EXPECT_TRUE(IsFileCreated(P("new")));

    EXPECT_FALSE(DeleteFileOrDirectory(P("none"), true));
    // a still contains b/c, so its contents have to go with it.
    EXPECT_TRUE(DeleteFileOrDirectory(P("a"), true));
    EXPECT_FALSE(IsFileOrDirectoryCreated(P("a")));
    EXPECT_TRUE(DeleteFileOrDirectoryRecursive(P("dir")));
    EXPECT_FALSE(IsDir("dir"));
}

TEST_F(FileUtilitiesTest, ReadingWholeFilesAndRanges)
{
    WriteFile("empty", "");
    WriteFile("text", "hello world");
    // The old text shows that the output is replaced for an empty file and, further down, cleared
    // when the read fails.
    core::string out("stale");
    EXPECT_TRUE(ReadTextFile(P("empty"), out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(ReadTextFile(P("text"), out));
    EXPECT_STREQ(out.c_str(), "hello world");
    out = "stale";
    EXPECT_FALSE(ReadTextFile(P("none"), out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(GetFileLength(P("text")), 11u);

    char buffer[6] = {};
    // Takes 5 bytes from offset 6 of "hello world"; the sixth, still zero, ends the string.
    EXPECT_TRUE(ReadFromFile(P("text"), buffer, 6, 5));
    EXPECT_STREQ(buffer, "world");
    // 8 + 5 = 13 is beyond the 11 bytes, and the call fails instead of reading less.
    EXPECT_FALSE(ReadFromFile(P("text"), buffer, 8, 5)); // past the end
    EXPECT_FALSE(ReadFromFile(P("none"), buffer, 0, 1));
}

TEST_F(FileUtilitiesTest, LockedFiles)
{
    WriteFile("d/locked", "x");
    EXPECT_FALSE(IsFileLocked(P("d/locked")));
    EXPECT_FALSE(IsFileLocked(P("none")));
    const int fd = ::open(PathOf("d/locked").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // A flock belongs to the open file description, so it also conflicts with another open in the
    // same process. Closing fd releases it.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(IsFileLocked(P("d/locked")));
    // A directory counts as locked when a file in it is.
    EXPECT_TRUE(IsFileLocked(P("d")));
    ::close(fd);
}

TEST_F(FileUtilitiesTest, ListingsAreOrderedSetsInEachNamingMode)
{
    // b is written before a, so the order expected below does not follow creation.
    WriteFile("list/b", "");
    WriteFile("list/a", "");
    WriteFile("list/sub/c", "");
    const std::string base = PathOf("list");
    // Names are shortened only if the listed folder lies under the reference directory, and are
    // full paths otherwise. The file inside sub never appears, since the listing covers one level.
    struct Case
    {
        DirectoryListingNaming naming;
        std::string currentDirectory;
        std::string base;
        std::vector<std::string> expected;
    } cases[] = {
        {kListingRelativeToCurrentDirectory, m_Root, "", {"list/a", "list/b", "list/sub"}},
        {kListingRelativeToCurrentDirectory, "/elsewhere", "", {base + "/a", base + "/b", base + "/sub"}},
        {kListingRelativeToBase, "", base, {"a", "b", "sub"}},
        {kListingRelativeToBase, "", "/elsewhere", {base + "/a", base + "/b", base + "/sub"}},
        {kListingFullPath, "", "", {base + "/a", base + "/b", base + "/sub"}},
    };
    for (const Case& c : cases)
    {
        Fs().SetCurrentDirectory(c.currentDirectory.c_str());
        std::set<core::string> listing;
        EXPECT_TRUE(GetDirectoryListing(core::string(base.c_str()), 0, listing, c.naming, core::string(c.base.c_str())));
        std::vector<std::string> names;
        for (const core::string& name : listing)
            names.push_back(name.c_str());
        EXPECT_EQ(names, c.expected) << "naming " << c.naming;
    }
    std::set<core::string> filesOnly;
    GetDirectoryListing(core::string(base.c_str()), kFileEnumSkipFiles, filesOnly, kListingRelativeToBase,
        core::string(base.c_str()));
    // With files skipped only sub is left.
    EXPECT_EQ(filesOnly.size(), 1u);
    Fs().SetCurrentDirectory("");
}

TEST_F(FileUtilitiesTest, FileReadsWritesAndTracksItsPosition)
{
    File file;
    EXPECT_FALSE(file.IsOpen());
    ASSERT_TRUE(file.Open(P("out"), kFileOpenWrite));
    EXPECT_TRUE(file.Write("abcdef", 6));
    EXPECT_EQ(file.GetPosition(), 6u);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());

    ASSERT_TRUE(file.Open(P("out"), kFileOpenRead));
    EXPECT_EQ(file.GetFileLength(), 6u);
    char buffer[8] = {};
    // Asks for 8 bytes from position 2 of 6 and gets the 4 that remain, which moves the position
    // to 6. The zeros left in the buffer end the string.
    EXPECT_EQ(file.Read(2, buffer, 8), 4u);
    EXPECT_EQ(file.GetPosition(), 6u);
    EXPECT_STREQ(buffer, "cdef");
    EXPECT_EQ(file.Read(0, buffer, 3), 3u);
    // Continues at 3, where the previous read stopped; from the old position 6 there would be
    // nothing to read.
    EXPECT_EQ(file.Read(buffer, 3), 3u);
    EXPECT_FALSE(file.Write("x", 1)); // read-only descriptor

    // The object still had "out" open. After the failed open it holds no file, and reads return 0.
    EXPECT_FALSE(file.Open(P("none"), kFileOpenRead));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Read(0, buffer, 1), 0u);
}

TEST_F(FileUtilitiesTest, OpenRetriesOnlyWithTheRetryFlagAndCloseFailuresAreReported)
{
    CountingHandler handler;
    ASSERT_TRUE(Fs().Mount(&handler));
    File file;
    EXPECT_FALSE(file.Open(core::string("count:/x"), kFileOpenRead));
    EXPECT_EQ(handler.m_Opens, 1);
    handler.m_Opens = 0;
    EXPECT_FALSE(file.Open(core::string("count:/x"), kFileOpenRead, File::kOpenRetry));
    // With the flag, a refused open is repeated until File::kOpenAttempts tries are used up.
    EXPECT_EQ(handler.m_Opens, File::kOpenAttempts);
    EXPECT_FALSE(file.IsOpen());

    handler.m_OpenSucceeds = true;
    ASSERT_TRUE(file.Open(core::string("count:/x"), kFileOpenRead));
    {
        ConsoleRecorder console;
        // The failure is returned and logged with the path, yet the File counts as closed
        // afterwards.
        EXPECT_FALSE(file.Close());
        EXPECT_NE(console.text.find("Closing file count:/x"), std::string::npos) << console.text;
    }
    EXPECT_FALSE(file.IsOpen());
    // The handler is a local object, so it has to be unmounted before it is destroyed.
    Fs().Unmount(&handler);
}

TEST_F(FileUtilitiesTest, HelpersWorkOnMountedMemoryFiles)
{
    // This handler belongs to the file system itself, so the test only mounts and unmounts it.
    MemoryFileSystem& memory = Fs().GetMemoryFileSystem();
    ASSERT_TRUE(Fs().Mount(&memory));
    EXPECT_TRUE(CreateDirectoryRecursive(core::string("mem:/a/b")));
    EXPECT_TRUE(IsDirectoryCreated(core::string("mem:/a/b")));
    // Creates an empty file, which then reads successfully as empty text.
    EXPECT_TRUE(EnsureFileExists(core::string("mem:/a/b/f")));
    core::string text;
    EXPECT_TRUE(ReadTextFile(core::string("mem:/a/b/f"), text));
    EXPECT_TRUE(text.empty());
    Fs().Unmount(&memory);
}

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "Platform/Folders/UserDomainFolders.h"
#include "Platform/Foundation/ExtendedAttributes.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestSupport.h"

namespace
{
// Sets an environment variable for the scope and restores it afterwards.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value) : m_Name(name)
    {
        const char* old = std::getenv(name);
        m_HadValue = old != nullptr;
        if (old)
            m_Old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_HadValue)
            setenv(m_Name.c_str(), m_Old.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name, m_Old;
    bool m_HadValue;
};

class LocalFileSystemTest : public FileSystemTest
{
protected:
    LocalFileSystemPosix& Local() { return Fs().GetLocalHandler(); }
    FileSystemEntry Entry(const std::string& relative) { return FileSystemEntry(PathOf(relative).c_str()); }
    std::set<std::string> Names(const FileEntryInfoList& list)
    {
        std::set<std::string> names;
        for (size_t i = 0; i < list.size(); ++i)
            names.insert(std::string(list[i].path).substr(m_Root.size() + 1));
        return names;
    }
};

TEST(LocalFileSystemErrors, ErrnoMapping)
{
    const struct
    {
        int error;
        FileSystemError expected;
    } cases[] = {
        {0, kFileSystemErrorNone},
        {EPERM, kFileSystemErrorAccessDenied},
        {EACCES, kFileSystemErrorAccessDenied},
        {ENOENT, kFileSystemErrorNotFound},
        {EXDEV, kFileSystemErrorCrossDevice},
        {EEXIST, kFileSystemErrorOther},
        {ENOSPC, kFileSystemErrorOther},
        {EINTR, kFileSystemErrorOther},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileSystemErrorFromErrno(c.error), c.expected) << c.error;
}

TEST_F(LocalFileSystemTest, FailedOpenKeepsADescriptorCellThatClosesCleanly)
{
    FileSystemEntry entry = Entry("missing");
    EXPECT_FALSE(Local().Open(entry, kFileOpenRead, 0));
    EXPECT_EQ(entry.Error(), kFileSystemErrorNotFound);
    ASSERT_NE(entry.HandlerData(), nullptr);
    EXPECT_EQ(LocalFileSystemPosix::GetDescriptor(entry), -1);
    EXPECT_TRUE(Local().Close(entry));
    EXPECT_EQ(entry.HandlerData(), nullptr);
    EXPECT_EQ(Local().Position(entry), 0u);

    // No permission: error 9 (root ignores permissions, so only when the refusal happens).
    WriteFile("secret", "x");
    chmod(PathOf("secret").c_str(), 0);
    FileSystemEntry secret = Entry("secret");
    if (!Local().Open(secret, kFileOpenRead, 0))
    {
        EXPECT_EQ(secret.Error(), kFileSystemErrorAccessDenied);
    }
    Local().Close(secret);
}

TEST_F(LocalFileSystemTest, PositionedReadsAndSizes)
{
    WriteFile("short", "0123456789");
    FileSystemEntry entry = Entry("short");
    ASSERT_TRUE(Local().Open(entry, kFileOpenRead, 0));
    struct Case
    {
        uint64_t position, size;
        bool ok;
        std::string bytes;
    } cases[] = {
        {0, 4, true, "0123"},
        {8, 100, true, "89"},    // short: what remains of the file
        {10, 4, false, ""},      // at the end
        {1000, 4, false, ""},    // past the end
        {uint64_t(1) << 63, 4, false, ""}, // beyond any file offset
    };
    for (const Case& c : cases)
    {
        char buffer[16] = {};
        uint64_t read = 99;
        EXPECT_EQ(Local().ReadAt(entry, c.position, c.size < sizeof(buffer) ? c.size : sizeof(buffer), buffer, read), c.ok) << c.position;
        EXPECT_EQ(std::string(buffer, read), c.bytes) << c.position;
    }
    // A positioned read leaves the descriptor's cursor alone: a plain read starts at 0.
    EXPECT_EQ(Local().Position(entry), 0u);
    char first[3] = {};
    uint64_t read = 0;
    EXPECT_TRUE(Local().Read(entry, 3, first, read));
    EXPECT_EQ(std::string(first, read), "012");
    EXPECT_EQ(Local().Size(entry), 10u);
    Local().Close(entry);

    // Reading with nothing open fails; a size that stat cannot give is -1, not an empty file.
    FileSystemEntry closed = Entry("short");
    char buffer[4];
    EXPECT_FALSE(Local().ReadAt(closed, 0, 4, buffer, read));
    EXPECT_EQ(read, 0u);
    FileSystemEntry missing = Entry("missing");
    EXPECT_EQ(Local().Size(missing), static_cast<uint64_t>(-1));
    EXPECT_EQ(GetFileLength(core::string(PathOf("missing").c_str())), 0u) << "callers read an unknown size as 0";

    // An unreadable file cannot be opened (root ignores permissions, so only when refused).
    WriteFile("unreadable", "x");
    chmod(PathOf("unreadable").c_str(), 0);
    FileSystemEntry unreadable = Entry("unreadable");
    if (!Local().Open(unreadable, kFileOpenRead, 0))
    {
        EXPECT_FALSE(Local().ReadAt(unreadable, 0, 1, buffer, read));
        EXPECT_EQ(read, 0u);
    }
    EXPECT_EQ(Local().Size(unreadable), 1u) << "stat needs no read permission";
    Local().Close(unreadable);
}

TEST_F(LocalFileSystemTest, FileReadsInTurnFromItsOwnPosition)
{
    WriteFile("mixed", "abcdefgh");
    File file;
    ASSERT_TRUE(file.Open(core::string(PathOf("mixed").c_str()), kFileOpenRead));
    char buffer[4] = {};
    EXPECT_EQ(file.Read(4, buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    EXPECT_EQ(file.Read(buffer, 3), 2u) << "a sequential read follows the positioned one";
    EXPECT_EQ(std::string(buffer, 2), "gh");
    EXPECT_EQ(file.GetPosition(), 8u);
    file.Close();
}

TEST_F(LocalFileSystemTest, PathTextOperations)
{
    ScopedEnvironment home("HOME", "/home/tester");
    LocalFileSystemPosix local(&Fs());
    Fs().SetCurrentDirectory("/d");
    EXPECT_EQ(local.ToAbsolute("~/a"), "/home/tester/a");
    EXPECT_EQ(local.ToAbsolute("~a"), "/home/testera") << "no separator is inserted after the home folder";
    EXPECT_EQ(local.ToAbsolute("a"), "/d/a");
    EXPECT_EQ(local.ToAbsolute("/x"), "/x");
    Fs().SetCurrentDirectory("/d/");
    EXPECT_EQ(local.ToAbsolute("a"), "/d/a");
    Fs().SetCurrentDirectory("");

    const struct
    {
        const char* path;
        bool hasParent;
        const char* parent;
        const char* last;
    } cases[] = {
        {"/a/b//", true, "/a", ""},
        {"/a/b", true, "/a", "b"},
        {"a\\b", true, "a", "b"},
        {"a", false, "", "a"},
        {"/a", true, "", "a"},
    };
    for (const auto& c : cases)
    {
        core::string parent;
        EXPECT_EQ(local.GetParentPath(c.path, parent), c.hasParent) << c.path;
        if (c.hasParent)
        {
            EXPECT_EQ(parent, c.parent) << c.path;
        }
        EXPECT_STREQ(local.GetLastPathComponent(c.path), c.last) << c.path;
    }
}

TEST_F(LocalFileSystemTest, EnumerationFlagsOverAFixtureTree)
{
    WriteFile(".hidden", "h");
    WriteFile("x~", "b");
    WriteFile("a.TMP", "t");
    WriteFile("plain", "p");
    WriteFile("sub/inner", "i");
    std::filesystem::create_directory(PathOf(".hdir"));
    std::filesystem::create_directory(PathOf("CVS"));
    std::filesystem::create_symlink(PathOf("plain"), PathOf("link"));
    std::filesystem::create_symlink(PathOf("nowhere"), PathOf("dangling"));

    typedef std::set<std::string> Set;
    const Set all = {".hidden", "x~", "a.TMP", "plain", "sub", ".hdir", "CVS", "link", "dangling"};
    const struct
    {
        uint32_t flags;
        Set expected;
    } cases[] = {
        {0, all},
        {2, {"x~", "a.TMP", "plain", "sub", ".hdir", "CVS", "link", "dangling"}},
        {4, {".hidden", "x~", "a.TMP", "plain", "sub", "CVS", "link", "dangling"}},
        {8, {".hidden", "sub", ".hdir", "CVS"}},
        {16, {".hidden", "x~", "a.TMP", "plain", ".hdir", "link", "dangling"}},
        {10, {"sub", ".hdir", "CVS"}},
        {32, {"a.TMP", "plain", "sub", "link", "dangling"}},
        {64, {".hidden", "x~", "plain", "sub", ".hdir", "CVS", "link", "dangling"}},
    };
    for (const auto& c : cases)
    {
        FileEntryInfoList list(kMemTempAlloc);
        EXPECT_TRUE(Fs().Enumerate(m_Root.c_str(), list, false, c.flags));
        EXPECT_EQ(Names(list), c.expected) << "flags " << c.flags;
    }

    FileEntryInfoList list(kMemTempAlloc);
    EXPECT_TRUE(Fs().Enumerate(m_Root.c_str(), list, true, 0));
    Set recursive = all;
    recursive.insert("sub/inner");
    EXPECT_EQ(Names(list), recursive);
    for (size_t i = 0; i < list.size(); ++i)
    {
        const std::string name = std::string(list[i].path).substr(m_Root.size() + 1);
        EXPECT_EQ(list[i].isDirectory, name == "sub" || name == ".hdir" || name == "CVS") << name;
        EXPECT_EQ(list[i].isSymbolicLink, name == "link" || name == "dangling") << name;
        EXPECT_EQ(list[i].isHidden, name[0] == '.') << name;
        EXPECT_GT(list[i].lastModified, kUnixEpochTicks) << name;
    }
    EXPECT_FALSE(Fs().Enumerate(PathOf("missing").c_str(), list, false, 0));
}

TEST_F(LocalFileSystemTest, LinkCyclesAndLinkedFoldersAreNotDescended)
{
    WriteFile("outside/keep", "k");
    WriteFile("d/file", "f");
    std::filesystem::create_directory_symlink(PathOf("outside"), PathOf("d/linked"));
    std::filesystem::create_directory_symlink(PathOf("d"), PathOf("d/loop"));

    FileEntryInfoList list(kMemTempAlloc);
    EXPECT_TRUE(Fs().Enumerate(PathOf("d").c_str(), list, true, 0));
    EXPECT_EQ(Names(list), (std::set<std::string>{"d/file", "d/linked", "d/loop"}));
    EXPECT_FALSE(Entry("d").IsLocked());

    FileSystemEntry d = Entry("d");
    EXPECT_TRUE(d.Delete(true));
    EXPECT_FALSE(std::filesystem::exists(PathOf("d")));
    EXPECT_EQ(ReadFile("outside/keep"), "k") << "deleting a folder never follows a link out of it";
}

TEST_F(LocalFileSystemTest, LocksAndTheLockTest)
{
    WriteFile("dir/locked", "contents");
    FileSystemEntry holder = Entry("dir/locked");
    EXPECT_FALSE(Entry("dir/locked").IsLocked());
    ASSERT_TRUE(holder.Lock(kFileLockExclusive, nullptr));
    EXPECT_TRUE(Entry("dir/locked").IsLocked());
    EXPECT_TRUE(Entry("dir").IsLocked()) << "a folder is locked when a file in it is";
    EXPECT_FALSE(Entry("dir/locked").Lock(kFileLockShared, nullptr));
    EXPECT_TRUE(holder.Lock(kFileLockUnlock, nullptr));
    EXPECT_FALSE(holder.Lock(kFileLockUnlock, nullptr)) << "unlocking what is not open fails";
    EXPECT_FALSE(Entry("dir").IsLocked());
    EXPECT_FALSE(Entry("missing").IsLocked());

    // A lock taken for an accessor hands it the descriptor: it reads the file and unlocks on close.
    FileAccessor accessor;
    FileSystemEntry locker = Entry("dir/locked");
    ASSERT_TRUE(locker.Lock(kFileLockExclusive, &accessor));
    EXPECT_EQ(locker.HandlerData(), nullptr);
    char buffer[8];
    uint64_t read = 0;
    EXPECT_TRUE(accessor.ReadAt(0, 8, buffer, read));
    EXPECT_EQ(std::string(buffer, read), "contents");
    EXPECT_TRUE(Entry("dir/locked").IsLocked());
    EXPECT_TRUE(accessor.Close());
    EXPECT_FALSE(Entry("dir/locked").IsLocked());
}

TEST_F(LocalFileSystemTest, CopyEmptyAndMultiBufferFiles)
{
    WriteFile("empty", "");
    FileSystemEntry emptySource = Entry("empty"), emptyCopy = Entry("empty-copy");
    EXPECT_TRUE(Local().Copy(emptySource, emptyCopy));
    EXPECT_TRUE(std::filesystem::exists(PathOf("empty-copy")));
    EXPECT_EQ(std::filesystem::file_size(PathOf("empty-copy")), 0u);

    std::string big(200000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 251);
    WriteFile("big", big);
    FileSystemEntry bigSource = Entry("big"), bigCopy = Entry("big-copy");
    EXPECT_TRUE(Local().Copy(bigSource, bigCopy));
    EXPECT_EQ(ReadFile("big-copy"), big);

    FileSystemEntry missing = Entry("missing"), target = Entry("target");
    EXPECT_FALSE(Local().Copy(missing, target));
}

TEST_F(LocalFileSystemTest, ReadOnlyThroughALinkKeepsTheTargetsOtherBits)
{
    WriteFile("target", "t");
    chmod(PathOf("target").c_str(), 0644);
    std::filesystem::create_symlink(PathOf("target"), PathOf("link"));
    FileSystemEntry link = Entry("link");
    EXPECT_TRUE(Local().SetReadOnly(link, true));
    struct stat info;
    ASSERT_EQ(stat(PathOf("target").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    EXPECT_TRUE(Local().SetReadOnly(link, false));
    ASSERT_EQ(stat(PathOf("target").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(LocalFileSystemTest, CanonicalPathResolvesDotsAndLinks)
{
    WriteFile("sub/file", "x");
    std::filesystem::create_directory_symlink(PathOf("sub"), PathOf("alias"));
    FileSystemEntry entry = Entry("alias/../sub/./file"), canonical;
    ASSERT_TRUE(Local().GetCanonicalPath(entry, canonical));
    EXPECT_EQ(std::string(canonical.Path()), std::filesystem::canonical(PathOf("sub/file")).string());
    EXPECT_EQ(canonical.Handler(), &Local());
    FileSystemEntry missing = Entry("missing");
    EXPECT_FALSE(Local().GetCanonicalPath(missing, canonical));
}

TEST_F(LocalFileSystemTest, BackupExclusionFlags)
{
    WriteFile("cached", "x");
    const std::string path = PathOf("cached");
    const unsigned char probe = 1;
    if (PlatformSetExtendedAttribute(path.c_str(), "ondrel.probe", &probe, 1) != 0)
        GTEST_SKIP() << "the temporary folder keeps no user attributes";
    PlatformRemoveExtendedAttribute(path.c_str(), "ondrel.probe");

    auto attribute = [&]() -> int {
        unsigned char value = 0;
        const long n = PlatformGetExtendedAttribute(path.c_str(), kBackupExclusionAttributeName, &value, 1);
        return n == 1 ? value : -1;
    };
    FileSystemEntry entry(path.c_str());
    EXPECT_TRUE(entry.SetFlags(10, 10));
    EXPECT_EQ(attribute(), 1);
    char stored[4] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.com.apple.MobileBackup", stored, sizeof(stored)), 1);
    EXPECT_TRUE(entry.SetFlags(1, 0)) << "mask 1 with value 0 changes nothing";
    EXPECT_EQ(attribute(), 1);
    EXPECT_TRUE(entry.SetFlags(4, 4)) << "other flags are accepted and ignored";
    EXPECT_TRUE(entry.SetFlags(8, 0));
    EXPECT_EQ(attribute(), -1);

    // The plain POSIX handler keeps no flags at all.
    LocalFileSystemPosix posix(&Fs());
    EXPECT_TRUE(posix.SetFlags(entry, 10, 10));
    EXPECT_EQ(attribute(), -1);
}

TEST_F(LocalFileSystemTest, UserConfigFolderAndDiskSpace)
{
    {
        ScopedEnvironment home("HOME", nullptr);
        EXPECT_EQ(Local().GetUserConfigPath(), "");
    }
    ScopedEnvironment home("HOME", m_Root.c_str());
    std::filesystem::create_directory(PathOf(".config"));
    const std::string expected = PathOf(".config/ondrel3d");
    {
        ConsoleRecorder console;
        EXPECT_EQ(Local().GetUserConfigPath().c_str(), expected);
        EXPECT_EQ(console.text, "Creating user config folder: " + expected + "\n");
        struct stat info;
        ASSERT_EQ(stat(expected.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    {
        ConsoleRecorder console;
        EXPECT_EQ(Local().GetUserConfigPath().c_str(), expected);
        EXPECT_EQ(console.text, "");
    }

    uint64_t bytes = 0;
    EXPECT_TRUE(Fs().GetAvailableDiskSpace(m_Root.c_str(), bytes));
    EXPECT_GT(bytes, 0u);
    ConsoleRecorder console;
    const std::string missing = PathOf("missing");
    EXPECT_FALSE(Fs().GetAvailableDiskSpace(missing.c_str(), bytes));
    EXPECT_EQ(console.text, "statvfs failed with errno=2; path was " + missing + "\n");
}

TEST_F(LocalFileSystemTest, DeviceFoldersComeFromThePlatform)
{
    PlatformSetBundleFolder("/app/Brelloq.app");
    PlatformSetUserLibraryFolder("/user/Library");
    PlatformSetUserCachesFolder("/user/Library/Caches");
    LocalFileSystemiPhone local(&Fs());
    EXPECT_EQ(local.GetApplicationContentsPath(), "/app/Brelloq.app");
    EXPECT_EQ(local.GetDataPath(), "/app/Brelloq.app/Data");
    EXPECT_EQ(local.GetManagedPath(), "/app/Brelloq.app/Data/Managed");
    EXPECT_EQ(local.GetLibraryPath(), "/user/Library");
    EXPECT_EQ(local.GetCachesPath(), "/user/Library/Caches");
    PlatformSetUserCachesFolder("/changed");
    EXPECT_EQ(local.GetCachesPath(), "/user/Library/Caches") << "fetched once and kept";
    PlatformSetBundleFolder(nullptr);
    PlatformSetUserLibraryFolder(nullptr);
    PlatformSetUserCachesFolder(nullptr);
    EXPECT_EQ(local.GetLastErrorText(), "");
    EXPECT_EQ(local.GetLastErrorCode(), 0);
}
}

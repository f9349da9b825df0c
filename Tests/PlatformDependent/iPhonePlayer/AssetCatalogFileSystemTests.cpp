/*
 * Mounts a handler that serves assets under the res: prefix from a temporary folder and checks its
 * naming, reading, seeking and closing. An open entry owns a record that holds its size and
 * position, and the tests follow that record through close, repeated close and reopen. The handler
 * is used both directly with an entry and through FileAccessor.
 */
#include <string>

#include "Platform/Foundation/DataAsset.h"
#include "PlatformDependent/iPhonePlayer/AssetCatalogFileSystem.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestSupport.h"

namespace
{
class AssetCatalogTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the folder, the file and the file system used below
        // come from it. TearDown undoes the steps in reverse.
        FileSystemTest::SetUp();
        SetDataAssetFolder(PathOf("Assets").c_str());
        WriteFile("Assets/ui/logo", "0123456789");
        ASSERT_TRUE(MountAssetCatalogFileSystem(Fs()));
    }
    void TearDown() override
    {
        UnmountAssetCatalogFileSystem(Fs());
        SetDataAssetFolder(nullptr);
        FileSystemTest::TearDown();
    }
};

TEST_F(AssetCatalogTest, NamesAfterTheRoot)
{
    AssetCatalogFileSystemHandler* handler = GetAssetCatalogHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_FALSE(MountAssetCatalogFileSystem(Fs())) << "one handler per process";
    EXPECT_STREQ(FileSystemEntry("res:/ui/logo").Handler()->GetName(), "AssetCatalog");
    // Slashes after the prefix are dropped however many there are, but the rest is taken
    // literally: ui/../ui/logo is not resolved and so names no asset. A folder such as ui is not
    // an asset either.
    const struct
    {
        const char* path;
        const char* name;
        bool exists;
    } rows[] = {{"res:/ui/logo", "ui/logo", true}, {"res:ui/logo", "ui/logo", true}, {"res:///ui/logo", "ui/logo", true}, {"res:", "", false},
        {"res:/ui", "ui", false}, {"res:/ui/../ui/logo", "ui/../ui/logo", false}, {"res:/missing", "missing", false}};
    for (const auto& row : rows)
    {
        EXPECT_STREQ(handler->AssetNameOf(row.path), row.name) << row.path;
        FileSystemEntry entry(row.path);
        EXPECT_EQ(entry.Exists(), row.exists) << row.path;
        EXPECT_EQ(entry.Size(), row.exists ? 10u : 0u) << row.path;
    }
    EXPECT_TRUE(handler->OwnsPath("res:x"));
    // The prefix counts only at the very start of the path.
    EXPECT_FALSE(handler->OwnsPath("/res:"));
    EXPECT_STREQ(handler->ToAbsolute("ui/logo").c_str(), "res:/ui/logo");
}

TEST_F(AssetCatalogTest, ReadAndSeekWithinTheAsset)
{
    for (FileOpenMode mode : {kFileOpenWrite, kFileOpenReadWrite, kFileOpenAppend})
    {
        FileAccessor writer;
        EXPECT_FALSE(writer.Open("res:/ui/logo", mode)) << mode;
        // Opening for writing is refused through the return value alone; no error is set.
        EXPECT_EQ(writer.Entry().Error(), kFileSystemErrorNone);
    }
    FileAccessor file;
    ASSERT_TRUE(file.Open("res:/ui/logo", kFileOpenRead));
    char buffer[16] = {};
    uint64_t read = 0;
    // The asset has 10 bytes, so asking for 5 at offset 9 gives 1. A short or empty read is still
    // a success, and the caller has to look at the count.
    EXPECT_TRUE(file.ReadAt(9, 5, buffer, read));
    EXPECT_EQ(read, 1u);
    EXPECT_EQ(buffer[0], '9');
    EXPECT_TRUE(file.ReadAt(10, 5, buffer, read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(file.ReadAt(50, 5, buffer, read)) << "beyond the end still succeeds";
    // ReadAt moves the position to the offset it was given, even past the end, where Seek would
    // refuse to go.
    EXPECT_EQ(file.Position(), 50u);

    EXPECT_TRUE(file.Seek(0, kFileSeekEnd));
    EXPECT_EQ(file.Position(), 10u);
    // Offsets from the end count backwards: 10 - 3 is 7.
    EXPECT_TRUE(file.Seek(3, kFileSeekEnd));
    EXPECT_EQ(file.Position(), 7u);
    EXPECT_TRUE(file.Seek(10, kFileSeekBegin));
    // The size itself is the last position allowed, so 10 is accepted and 11 is not.
    EXPECT_FALSE(file.Seek(11, kFileSeekBegin));
    EXPECT_EQ(file.Position(), 10u) << "a refused seek keeps the position";
    // From 10 this would lead to -1.
    EXPECT_FALSE(file.Seek(-11, kFileSeekCurrent));
    for (int origin : {0, 4})
    {
        // Starting at 5 makes the result clear: with these two origin values the offset of 8 is
        // ignored and the position goes to 0, not 5, 8 or 13.
        file.Seek(5, kFileSeekBegin);
        EXPECT_TRUE(file.Seek(8, FileSeekOrigin(origin)));
        EXPECT_EQ(file.Position(), 0u) << origin;
    }
    // Reads from the 0 left by the loop above.
    ASSERT_TRUE(file.Read(4, buffer, read));
    EXPECT_EQ(std::string(buffer, read), "0123");

    // The open size comes from the record: removing the file does not change it.
    std::remove(PathOf("Assets/ui/logo").c_str());
    EXPECT_EQ(file.Size(), 10u);
    EXPECT_EQ(FileSystemEntry("res:/ui/logo").Size(), 0u) << "an unopened entry asks the catalog again";

    // A separate entry for the same path does not share the record that file holds open, so there
    // is nothing for it to close.
    FileSystemEntry entry("res:/ui/logo");
    EXPECT_FALSE(GetAssetCatalogHandler()->Close(entry)) << "nothing open";
    EXPECT_EQ(entry.Error(), kFileSystemErrorNone);
    EXPECT_TRUE(file.Close());
}

TEST_F(AssetCatalogTest, SecondCloseAnswersFalseAndKeepsTheError)
{
    FileSystemEntry entry("res:/ui/logo");
    AssetCatalogFileSystemHandler* handler = GetAssetCatalogHandler();
    ASSERT_TRUE(handler->Open(entry, kFileOpenRead, 0));
    // Set by hand so that the check after Close shows that closing clears it.
    entry.SetError(kFileSystemErrorOther);
    EXPECT_TRUE(handler->Close(entry));
    EXPECT_EQ(entry.Error(), kFileSystemErrorNone);
    EXPECT_FALSE(handler->Close(entry));
    EXPECT_EQ(entry.Error(), kFileSystemErrorNone);
    uint64_t read = 0;
    char c;
    // With the record gone, reads and seeks fail and the position is reported as 0.
    EXPECT_FALSE(handler->ReadAt(entry, 0, 1, &c, read));
    EXPECT_FALSE(handler->Seek(entry, 0, kFileSeekBegin));
    EXPECT_EQ(handler->Position(entry), 0u);
}

TEST_F(AssetCatalogTest, ReopeningAnEntryReleasesTheOldRecord)
{
    FileSystemEntry entry("res:/ui/logo");
    AssetCatalogFileSystemHandler* handler = GetAssetCatalogHandler();
    // The entry is reopened without a Close in between. If the old record were not released, the
    // count would climb towards 100.
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_TRUE(handler->Open(entry, kFileOpenRead, 0)) << i;
        ASSERT_EQ(handler->GetOpenRecordCount(), 1) << i;
        // Moves away from 0, so that the position check after the last reopen has something to
        // detect.
        ASSERT_TRUE(handler->Seek(entry, 4, kFileSeekBegin));
    }
    ASSERT_TRUE(handler->Open(entry, kFileOpenRead, 0));
    EXPECT_EQ(handler->Position(entry), 0u) << "a reopened entry starts at the beginning";
    // A reopen that fails still closes what the entry had open.
    EXPECT_FALSE(handler->Open(entry, kFileOpenWrite, 0));
    EXPECT_EQ(handler->GetOpenRecordCount(), 0);
    EXPECT_EQ(entry.HandlerData(), nullptr);
    // The failed reopen leaves the entry usable for a new one.
    ASSERT_TRUE(handler->Open(entry, kFileOpenRead, 0));
    EXPECT_TRUE(handler->Close(entry));
    EXPECT_EQ(handler->GetOpenRecordCount(), 0);
}
}

/*
 * Checks how the data, persistent and cache paths follow from the platform's folder settings. Each
 * test sets a folder, asks for the resulting path and compares the two, and the fixture clears the
 * settings afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/Folders/BundlePath.h"
#include "Platform/Folders/UserDomainFolders.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestSupport.h"

namespace
{
class ApplicationFoldersTest : public FileSystemTest
{
protected:
    void TearDown() override
    {
        // The settings outlive a test, so leaving one set would carry this test's folder into the
        // next.
        PlatformSetBundleFolder(nullptr);
        PlatformSetUserDocumentsFolder(nullptr);
        PlatformSetUserCachesFolder(nullptr);
        FileSystemTest::TearDown();
    }
};
}

TEST_F(ApplicationFoldersTest, DataPathIsTheBundleAndDataWithOneSlash)
{
    // With or without a trailing slash, the joined path has exactly one before "Data".
    for (const char* bundle : {"/app/Brelloq.app", "/app/Brelloq.app/"})
    {
        PlatformSetBundleFolder(bundle);
        EXPECT_STREQ(GetDataPath().c_str(), "/app/Brelloq.app/Data") << bundle;
    }
    // The boot configuration reads the same setting.
    SetBundlePath("/shared/bundle");
    EXPECT_EQ(PlatformGetBundleFolder(), "/shared/bundle");
    EXPECT_STREQ(GetDataPath().c_str(), "/shared/bundle/Data");
    EXPECT_STREQ(GetCachingFolder().c_str(), "Shared");
}

TEST_F(ApplicationFoldersTest, PersistentAndCacheFoldersAreCreatedOnFirstUse)
{
    struct Case
    {
        void (*set)(const char*);
        core::string (*get)();
    } cases[] = {{PlatformSetUserDocumentsFolder, GetPersistentDataPath}, {PlatformSetUserCachesFolder, GetTemporaryCachePath}};
    for (const Case& c : cases)
    {
        const std::string folder = PathOf("home/deep/folder");
        // Removes the whole tree, so the getter has to create several missing levels, also in the
        // second round.
        std::filesystem::remove_all(PathOf("home"));
        c.set(folder.c_str());
        EXPECT_STREQ(c.get().c_str(), folder.c_str());
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        EXPECT_STREQ(c.get().c_str(), folder.c_str()); // existing

        c.set("");
        EXPECT_STREQ(c.get().c_str(), "");

        // A regular file stands where a parent directory is needed, so creation fails and the
        // getter answers an empty path.
        WriteFile("blocker", "x");
        c.set(PathOf("blocker/sub").c_str());
        EXPECT_STREQ(c.get().c_str(), "");
    }
}

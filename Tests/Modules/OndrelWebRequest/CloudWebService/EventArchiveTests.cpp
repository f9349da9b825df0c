// The block archive on disk: a block written and read back whole, a write that fails keeps the
// block dirty, damaged block folders load as malformed (or as unreadable, never blocking on a
// FIFO), deletion stays inside its root and never follows a link, and a folder that cannot be
// deleted is diagnosed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "Modules/OndrelWebRequest/CloudWebService/CloudClock.h"
#include "Modules/OndrelWebRequest/CloudWebService/DataBlock.h"
#include "Modules/OndrelWebRequest/CloudWebService/EventArchive.h"
#include "Modules/OndrelWebRequest/CloudWebService/EventFormats.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"

namespace CloudEventArchiveTest
{
using namespace OndrelEngine::CloudWebService;

namespace
{
class FixedClock final : public ICloudClock
{
public:
    uint32_t WallSeconds() override { return 1500000000; }
    uint32_t MonotonicSeconds() override { return 10; }
};

void AddEvent(DataBlock& block, const std::string& text, uint32_t flags)
{
    QueuedEvent* event = QueuedEvent::Create(text, flags);
    block.Append(event);
    event->Release();
}

std::string Str(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}

// Sets or clears the file system's immutable flag (false where the file system or the process
// cannot): the one way to make a deletion fail for a process that may run as root.
bool SetImmutable(const std::string& path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done)
    {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

class CloudArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Archive = core::string((m_Folder.path + "/ArchivedEvents").c_str());
        std::filesystem::create_directories(m_Archive.c_str());
        m_Block.m_ArchiveFolder = m_Archive;
    }
    std::string BlockPath(const std::string& file = "") const
    {
        const std::string folder = std::string(m_Archive.c_str()) + "/" + Str(m_Block.m_FolderName);
        return file.empty() ? folder : folder + "/" + file;
    }
    // A block folder "<name>" with the given files ("" content writes an empty file).
    void MakeFolder(const std::string& name, std::initializer_list<std::pair<const char*, std::string>> files)
    {
        std::filesystem::create_directories(std::string(m_Archive.c_str()) + "/" + name);
        for (const auto& file : files)
            std::ofstream(std::string(m_Archive.c_str()) + "/" + name + "/" + file.first, std::ios::binary) << file.second;
    }
    EventArchive::LoadResult Load(const std::string& name, DataBlock& block, EventArchive::LoadReport& report)
    {
        char buffer[2048];
        block.m_ArchiveFolder = m_Archive;
        return EventArchive::LoadBlock(m_Archive, core::string(name.c_str()), buffer, sizeof(buffer), block, report);
    }

    TemporaryFolder m_Folder;
    core::string m_Archive;
    DataBlock m_Block;
    FixedClock m_Clock;
};
} // namespace

TEST_F(CloudArchiveTest, BlockWrittenAndReadBack)
{
    m_Block.m_SessionHeader.assign(R"({"sessionid":5})");
    m_Block.m_GroupTag.assign("2");
    m_Block.m_HeaderChanged = m_Block.m_NeedsArchive = true;
    m_Block.m_CreationTime = 1500000000;
    m_Block.m_Counter = 7;
    m_Block.m_BlockId = MakeBlockId(1500000000, 7);
    AddEvent(m_Block, R"({"a":1})", 2);
    AddEvent(m_Block, R"({"b":2})", 0);
    ASSERT_TRUE(EventArchive::WriteBlock(m_Block, m_Clock));
    EXPECT_FALSE(m_Block.m_HeaderChanged || m_Block.m_NeedsArchive);
    EXPECT_EQ(Str(m_Block.m_FolderName), Str(BlockFolderName(150000000000007ull, R"({"sessionid":5})")));
    EXPECT_EQ(m_Folder.Read("ArchivedEvents/" + Str(m_Block.m_FolderName) + "/s"), R"({"sessionid":5})");
    EXPECT_EQ(m_Folder.Read("ArchivedEvents/" + Str(m_Block.m_FolderName) + "/g"), "2");
    EXPECT_EQ(m_Folder.Read("ArchivedEvents/" + Str(m_Block.m_FolderName) + "/e"), "(2){\"a\":1}\n{\"b\":2}\n");
    // A temporary file a crash left behind is not read.
    std::ofstream(BlockPath("e.tmp")) << "{\"torn\":";

    DataBlock loaded;
    EventArchive::LoadReport report;
    ASSERT_EQ(Load(Str(m_Block.m_FolderName), loaded, report), EventArchive::kLoaded);
    EXPECT_EQ(Str(loaded.m_SessionHeader), R"({"sessionid":5})");
    EXPECT_EQ(Str(loaded.m_GroupTag), "2");
    EXPECT_EQ(loaded.m_BlockId, 150000000000007ull);
    EXPECT_EQ(loaded.m_CreationTime, 1500000000u);
    EXPECT_EQ(loaded.m_Counter, 7u);
    ASSERT_EQ(loaded.m_Events.size(), 2u);
    EXPECT_EQ(Str(loaded.m_Events[0]->m_Text), R"({"a":1})");
    EXPECT_EQ(loaded.m_Events[0]->m_Flags, 2u);
    EXPECT_EQ(loaded.m_Events[1]->m_Flags, 0u);
    EXPECT_EQ(loaded.m_Events[1]->m_Type, 0);

    // A rewrite replaces the files whole; the header is written only when it changed.
    m_Block.RemoveFirst(1);
    m_Block.m_NeedsArchive = true;
    ASSERT_TRUE(EventArchive::WriteBlock(m_Block, m_Clock));
    EXPECT_EQ(m_Folder.Read("ArchivedEvents/" + Str(m_Block.m_FolderName) + "/e"), "{\"b\":2}\n");
}

TEST_F(CloudArchiveTest, BlockWithoutIdTakesOneAndEmptyTagWritesNoGroupFile)
{
    m_Block.m_HeaderChanged = m_Block.m_NeedsArchive = true;
    AddEvent(m_Block, "{}", 0);
    ASSERT_TRUE(EventArchive::WriteBlock(m_Block, m_Clock));
    EXPECT_EQ(m_Block.m_CreationTime, 1500000000u);
    EXPECT_FALSE(std::filesystem::exists(BlockPath("g")));
    EXPECT_EQ(m_Folder.Read("ArchivedEvents/" + Str(m_Block.m_FolderName) + "/s"), "");
}

TEST_F(CloudArchiveTest, FailedEventsWriteKeepsTheBlockDirty)
{
    m_Block.m_BlockId = MakeBlockId(1500000000, 1);
    m_Block.m_FolderName = BlockFolderName(m_Block.m_BlockId, "");
    m_Block.m_HeaderChanged = m_Block.m_NeedsArchive = true;
    AddEvent(m_Block, "{}", 0);
    std::filesystem::create_directories(BlockPath("e")); // nothing can be renamed over a folder
    EXPECT_FALSE(EventArchive::WriteBlock(m_Block, m_Clock));
    EXPECT_TRUE(m_Block.m_NeedsArchive);
    EXPECT_FALSE(m_Block.m_HeaderChanged); // "s" was written
    EXPECT_FALSE(std::filesystem::exists(BlockPath("e.tmp")));
}

TEST_F(CloudArchiveTest, DamagedFoldersLoadAsMalformedOrUnreadable)
{
    const std::string outside = m_Folder.path + "/secret";
    std::ofstream(outside) << R"({"secret":1})" << "\n";
    struct Case
    {
        const char* what;
        std::function<void(const std::string& folder)> make;
        EventArchive::LoadResult result;
        size_t events;
        size_t invalid;
    };
    const Case cases[] = {
        {"neither s nor e", [](const std::string&) {}, EventArchive::kMalformed, 0, 0},
        {"empty s only", [](const std::string& f) { std::ofstream(f + "/s"); }, EventArchive::kLoaded, 0, 0},
        {"garbage s", [](const std::string& f) { std::ofstream(f + "/s") << "\x01\x02garbage"; }, EventArchive::kMalformed, 0, 0},
        {"empty e", [](const std::string& f) { std::ofstream(f + "/e"); }, EventArchive::kLoaded, 0, 0},
        {"garbage and binary e",
            [](const std::string& f) {
                static const char kLines[] = "garbage\n{\"ok\":1}\n{\xff\xfe\x00\x01}\n{\"a\":\"\xc3\x28\"}\n{broken}\n";
                std::ofstream(f + "/e", std::ios::binary) << std::string(kLines, sizeof(kLines) - 1);
            },
            EventArchive::kLoaded, 1, 4},
        {"a 100 MB line", [](const std::string& f) {
             std::ofstream out(f + "/e", std::ios::binary);
             out << "{\"before\":1}\n{\"pad\":\"";
             const std::string chunk(1 << 20, 'x');
             for (int i = 0; i < 100; ++i)
                 out << chunk;
             out << "\"}\n{\"after\":2}\n";
         },
            EventArchive::kLoaded, 2, 0},
        {"g not a tag", [](const std::string& f) { std::ofstream(f + "/s"); std::ofstream(f + "/g") << "7x"; }, EventArchive::kMalformed, 0, 0},
        {"s links outside", [&](const std::string& f) { std::filesystem::create_symlink(outside, f + "/s"); }, EventArchive::kMalformed, 0, 0},
        {"e links outside", [&](const std::string& f) { std::filesystem::create_symlink(outside, f + "/e"); }, EventArchive::kMalformed, 0, 0},
        {"e is a folder", [](const std::string& f) { std::filesystem::create_directories(f + "/e"); }, EventArchive::kMalformed, 0, 0},
        {"e is a FIFO", [](const std::string& f) { ::mkfifo((f + "/e").c_str(), 0644); }, EventArchive::kMalformed, 0, 0},
    };
    uint16_t counter = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string name = Str(BlockFolderName(MakeBlockId(1500000000, counter++), ""));
        MakeFolder(name, {});
        c.make(std::string(m_Archive.c_str()) + "/" + name);
        DataBlock block;
        EventArchive::LoadReport report;
        EXPECT_EQ(Load(name, block, report), c.result) << report.reason;
        EXPECT_EQ(block.m_Events.size(), c.events);
        EXPECT_EQ(report.invalidEvents, c.invalid);
    }
    EXPECT_EQ(m_Folder.Read("secret"), "{\"secret\":1}\n");
}

TEST_F(CloudArchiveTest, DeletionStaysInsideItsRootAndNeverFollowsLinks)
{
    const std::string outside = m_Folder.path + "/outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside + "/keep") << "keep";
    const std::string link = std::string(m_Archive.c_str()) + "/1.00000000";
    std::filesystem::create_symlink(outside, link);
    EXPECT_TRUE(EventArchive::DeleteInside(View(m_Archive), core::string(link.c_str())));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    // A folder holding a link to a folder outside: the link goes, the target stays.
    MakeFolder("2.00000000", {{"e", "{}\n"}});
    std::filesystem::create_symlink(outside, std::string(m_Archive.c_str()) + "/2.00000000/inner");
    EXPECT_TRUE(EventArchive::DeleteInside(View(m_Archive), EventArchive::JoinPath(m_Archive.c_str(), "2.00000000")));
    EXPECT_EQ(m_Folder.Read("outside/keep"), "keep");

    for (const std::string& refused : {std::string(m_Archive.c_str()), std::string(m_Archive.c_str()) + "/../outside", m_Folder.path + "/outside",
             std::string(m_Archive.c_str()) + "/./x", std::string(m_Archive.c_str()) + "//x", std::string(m_Archive.c_str()) + "x/y"})
    {
        EXPECT_FALSE(EventArchive::DeleteInside(View(m_Archive), core::string(refused.c_str()))) << refused;
    }
    EXPECT_EQ(m_Folder.Read("outside/keep"), "keep");
    EXPECT_TRUE(EventArchive::IsPathInside("/a/b", "/a/b/c/d"));
    EXPECT_FALSE(EventArchive::IsPathInside("/a/b", "/a/bc"));
}

TEST_F(CloudArchiveTest, UndeletableFolderIsDiagnosed)
{
    MakeFolder("3.00000000", {{"e", "{}\n"}, {"s", "{}"}});
    const std::string events = std::string(m_Archive.c_str()) + "/3.00000000/e";
    if (!SetImmutable(events, true))
        GTEST_SKIP() << "the file system here cannot make a file immutable";
    DataBlock diagnostics;
    const bool deleted = EventArchive::DeleteBlockFolder(m_Archive, core::string("3.00000000"), diagnostics);
    SetImmutable(events, false);
    EXPECT_FALSE(deleted);
    // "e": not deleted, not locked; "s": deleted.
    EXPECT_EQ(diagnostics.m_DeleteDiagnostics[0], 0);
    EXPECT_EQ(diagnostics.m_DeleteDiagnostics[1], 0);
    EXPECT_EQ(diagnostics.m_DeleteDiagnostics[2], 1);
    EXPECT_EQ(diagnostics.m_DeleteDiagnostics[3], 0);
    EXPECT_TRUE(EventArchive::WriteDeletedMarker(m_Archive, core::string("3.00000000")));
    EXPECT_TRUE(std::filesystem::exists(std::string(m_Archive.c_str()) + "/3.00000000/d"));
    EXPECT_TRUE(EventArchive::DeleteBlockFolder(m_Archive, core::string("3.00000000"), diagnostics));
}
} // namespace CloudEventArchiveTest

/*
 * Exercises the handler that serves the nodes of mounted archives as files below a folder. The
 * fixture writes archives to disk, mounts a handler for m_Root/Data, and lets the tests reach
 * nodes through the ordinary FileAccessor and FileSystemEntry types, so path ownership, opening
 * and reading are covered together. Tests that need the handler's own answers, such as listings or
 * parents, call it directly. An archive must be mounted on the handler before its nodes can be
 * found.
 */
#include <set>
#include <string>

#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Tests/Runtime/VirtualFileSystem/ArchiveTestWriter.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestSupport.h"

using namespace archivetest;

namespace
{
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Owns the handler and registers it with the global file system for the length of one test. The
// helpers turn failures into marker strings, so a failed open or listing shows up as a readable
// mismatch in the comparison.
class ArchiveFileSystemTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        m_Handler = new ArchiveFileSystem(kMemFile, (m_Root + "/Data/").c_str());
        ASSERT_TRUE(Fs().Mount(m_Handler));
    }
    void TearDown() override
    {
        // The file system is given a raw pointer, so the handler has to be unmounted before it is
        // deleted.
        Fs().Unmount(m_Handler);
        delete m_Handler;
        FileSystemTest::TearDown();
    }
    // Archives live beside the served folder, so their own paths stay on the local disk.
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        WriteFile("archives/" + name, std::string(bytes.begin(), bytes.end()));
        return PathOf("archives/" + name);
    }
    std::string Data(const std::string& key) const { return m_Root + "/Data/" + key; }
    std::string ReadNode(const std::string& path)
    {
        FileAccessor file;
        if (!file.Open(path.c_str(), kFileOpenRead))
            return "<cannot open>";
        std::string text(file.Size(), '\0');
        uint64_t read = 0;
        // An empty node has nothing to read, so it yields an empty text and not the read marker.
        if (!text.empty() && !file.Read(text.size(), text.data(), read))
            return "<cannot read>";
        return text.substr(0, read);
    }
    std::set<std::string> List(const std::string& path, bool recursive)
    {
        FileEntryInfoList list;
        FileSystemEntry entry(path.c_str());
        if (!m_Handler->Enumerate(entry, list, recursive, nullptr, 0))
            return {"<false>"};
        // A set makes the comparison independent of the order in which Enumerate reports entries;
        // duplicates would go unnoticed.
        std::set<std::string> names;
        for (size_t i = 0; i < list.size(); ++i)
            names.insert(list[i].path);
        return names;
    }

    ArchiveFileSystem* m_Handler = nullptr;
};

TEST_F(ArchiveFileSystemTest, KeysMountsAndOwnership)
{
    // The handler was built with a trailing slash on its folder; its name comes back without it.
    EXPECT_STREQ(m_Handler->GetHandlerName().c_str(), (m_Root + "/Data").c_str());
    const std::string first = Write("a.ondrel3d", WriteArchive({{"level0", Text("first")}, {"Shared", Text("case")}}));
    const std::string second = Write("b.ondrel3d", WriteArchive({{"level0", Text("second")}}, Blocks()));
    ASSERT_TRUE(m_Handler->MountArchive(first.c_str(), ""));
    // The refusal depends on the archive's path, not on the prefix, since "x/" would not collide
    // with any key mounted so far.
    EXPECT_FALSE(m_Handler->MountArchive(first.c_str(), "x/")) << "a path mounts once";
    EXPECT_EQ(ReadNode(Data("level0")), "first");
    EXPECT_FALSE(FileSystemEntry(Data("x/level0").c_str()).Exists()) << "the refused mount left nothing";
    ASSERT_TRUE(m_Handler->MountArchive(second.c_str(), ""));
    EXPECT_EQ(ReadNode(Data("level0")), "second") << "the later mount wins";
    EXPECT_TRUE(FileSystemEntry(Data("Shared").c_str()).Exists());
    EXPECT_FALSE(FileSystemEntry(Data("shared").c_str()).Exists()) << "keys are case-sensitive";

    // The prefix is put in front of the node path as it stands, so it has to bring its own slash:
    // "pre/" and "n" give "pre/n".
    ASSERT_TRUE(m_Handler->MountArchive(Write("c.ondrel3d", WriteArchive({{"n", Text("prefixed")}})).c_str(), "pre/"));
    EXPECT_EQ(ReadNode(Data("pre/n")), "prefixed");
    // The folder of a mounted archive serves its nodes too.
    EXPECT_EQ(ReadNode(PathOf("archives/pre/n")), "prefixed");

    // A folder owns itself and what lies below it, and the match ends at a path separator:
    // "/DataX/x" begins with "/Data" but belongs elsewhere. The archives folder is owned only
    // because archives from it are mounted above.
    const struct
    {
        std::string path;
        bool owned;
    } rows[] = {{m_Root + "/Data", true}, {m_Root + "/Data/x", true}, {m_Root + "/DataX/x", false}, {m_Root + "/archives/x", true},
        {m_Root + "/archivesX", false}, {"/elsewhere", false}};
    for (const auto& row : rows)
    {
        EXPECT_EQ(m_Handler->OwnsPath(row.path.c_str()), row.owned) << row.path;
        EXPECT_EQ(m_Handler->IsAbsolute(row.path.c_str()), row.owned) << row.path;
    }
    EXPECT_STREQ(m_Handler->ToAbsolute("level0").c_str(), (m_Root + "/Data/level0").c_str());
    EXPECT_FALSE(m_Handler->MountArchive(Write("bad.ondrel3d", Text("nothing here")).c_str(), ""));
}

TEST_F(ArchiveFileSystemTest, ReadOnlyFilesSeekWithinTheNode)
{
    // Each byte holds its own index, so the first byte of a read tells where the read began.
    Bytes hundred(100);
    for (size_t i = 0; i < hundred.size(); ++i)
        hundred[i] = uint8_t(i);
    ASSERT_TRUE(m_Handler->MountArchive(Write("a.ondrel3d", WriteArchive({{"hundred", hundred}, {"empty", {}}})).c_str(), ""));
    {
        FileAccessor writer;
        EXPECT_FALSE(writer.Open(Data("hundred").c_str(), kFileOpenWrite));
        EXPECT_EQ(writer.Entry().Error(), kFileSystemErrorNone) << "refused without an error";
    }
    FileAccessor file;
    ASSERT_TRUE(file.Open(Data("hundred").c_str(), kFileOpenRead));
    // A seek must land on an existing byte, so 99 is the last valid target of 100. Position 100
    // can still be reached by reading to the end, as happens below.
    EXPECT_FALSE(file.Seek(100, kFileSeekBegin));
    EXPECT_TRUE(file.Seek(99, kFileSeekBegin));
    // Offsets from the end count backwards: 100 - 10 = 90. The next seek then moves to 85, from
    // where -86 would reach -1 and is refused.
    EXPECT_TRUE(file.Seek(10, kFileSeekEnd));
    EXPECT_EQ(file.Position(), 90u);
    EXPECT_TRUE(file.Seek(-5, kFileSeekCurrent));
    EXPECT_EQ(file.Position(), 85u);
    EXPECT_FALSE(file.Seek(-86, kFileSeekCurrent));
    uint8_t buffer[32];
    uint64_t read = 0;
    // From 85 only 100 - 85 = 15 of the 32 requested bytes remain; a short read still succeeds.
    ASSERT_TRUE(file.Read(sizeof(buffer), buffer, read));
    EXPECT_EQ(read, 15u);
    EXPECT_EQ(buffer[0], 85);
    EXPECT_EQ(file.Position(), 100u);
    // Reading exactly at the end succeeds with 0 bytes, whereas the ReadAt below starts past the
    // end and fails.
    EXPECT_TRUE(file.Read(sizeof(buffer), buffer, read));
    EXPECT_EQ(read, 0u);
    EXPECT_FALSE(file.ReadAt(101, 1, buffer, read));
    uint64_t written = 0;
    EXPECT_FALSE(file.Write(1, buffer, written));
    EXPECT_EQ(file.Size(), 100u);
    EXPECT_EQ(FileSystemEntry(Data("hundred").c_str()).Size(), 100u);

    FileAccessor empty;
    ASSERT_TRUE(empty.Open(Data("empty").c_str(), kFileOpenRead));
    EXPECT_TRUE(empty.Seek(0, kFileSeekBegin)) << "an empty node can rewind";
    EXPECT_FALSE(empty.Seek(1, kFileSeekBegin));
}

TEST_F(ArchiveFileSystemTest, EnumerationAndParents)
{
    // The third value of 1 marks a directory node. "dir.txt" shares its first letters with "dir",
    // so a listing that compared bare prefixes without the slash would wrongly include it.
    std::vector<Node> nodes = {{"dir", {}, 1}, {"dir.txt", Text("t")}, {"dir/a", Text("a")}, {"dir/sub", {}, 1}, {"dir/sub/b", Text("b")}, {"top", Text("x")}};
    ASSERT_TRUE(m_Handler->MountArchive(Write("a.ondrel3d", WriteArchive(nodes)).c_str(), ""));
    // Without recursion the directory "dir/sub" is listed but its content is not. Asking for
    // "dir/" with a trailing slash names the same folder.
    EXPECT_EQ(List("dir", false), (std::set<std::string>{"dir/a", "dir/sub"}));
    EXPECT_EQ(List("dir/", true), (std::set<std::string>{"dir/a", "dir/sub", "dir/sub/b"}));
    EXPECT_EQ(List("", false), (std::set<std::string>{"dir", "dir.txt", "top"}));
    EXPECT_EQ(List(Data("dir"), false), (std::set<std::string>{PathOf("archives/dir/a"), PathOf("archives/dir/sub")}))
        << "absolute listings name the archive's folder";
    EXPECT_EQ(List("nothing", false), (std::set<std::string>{"<false>"}));

    FileSystemEntry dir(Data("dir").c_str()), file(Data("dir/a").c_str());
    EXPECT_TRUE(dir.IsExistingDirectory());
    EXPECT_FALSE(file.IsDirectory());
    core::string parent;
    EXPECT_TRUE(m_Handler->GetParentPath(Data("dir/sub/b").c_str(), parent));
    EXPECT_STREQ(parent.c_str(), Data("dir/sub").c_str());
    // A parent is reported only when a node stands for it. "dir/sub" has one, but nothing in the
    // archive represents the folder that holds "top".
    EXPECT_FALSE(m_Handler->GetParentPath(Data("top").c_str(), parent)) << "no node for the root";
}

TEST_F(ArchiveFileSystemTest, ArchiveFileOpensWhileNodesAreOpen)
{
    const std::string path = Write("a.ondrel3d", WriteArchive({{"n", Text("payload")}}, Blocks()));
    ASSERT_TRUE(m_Handler->MountArchive(path.c_str(), ""));
    ArchiveStorageReader* reader = m_Handler->FindReader(path.c_str());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetOpenCount(), 0) << "closed after mounting";
    {
        // Each open node holds the archive file open once, even when both accessors name the same
        // node. Leaving the scope closes them and brings the count back to 0.
        FileAccessor a, b;
        ASSERT_TRUE(a.Open(Data("n").c_str(), kFileOpenRead));
        ASSERT_TRUE(b.Open(Data("n").c_str(), kFileOpenRead));
        EXPECT_EQ(reader->GetOpenCount(), 2);
    }
    EXPECT_EQ(reader->GetOpenCount(), 0);

    // While the archive file is missing, opens fail with error 14; once it is back they work.
    const std::string aside = path + ".aside";
    // The rename works on a closed archive file, and the next open of a node has to reopen it by
    // path, which is where the failure arises.
    ASSERT_EQ(std::rename(path.c_str(), aside.c_str()), 0);
    {
        ConsoleRecorder console;
        FileAccessor file;
        EXPECT_FALSE(file.Open(Data("n").c_str(), kFileOpenRead));
        EXPECT_EQ(file.Entry().Error(), kFileSystemErrorOther);
        EXPECT_NE(console.text.find("Unable to open archive file: " + path), std::string::npos);
    }
    ASSERT_EQ(std::rename(aside.c_str(), path.c_str()), 0);
    EXPECT_EQ(ReadNode(Data("n")), "payload");
    // The failed open must not have left a count behind, or this would stay above 0.
    EXPECT_EQ(reader->GetOpenCount(), 0);

    FileSystemEntry entry(Data("n").c_str());
    ASSERT_TRUE(m_Handler->Open(entry, kFileOpenRead, 0));
    EXPECT_TRUE(m_Handler->Close(entry));
    // The first close ended the entry's open state, so a second one has nothing to close and
    // answers false.
    EXPECT_FALSE(m_Handler->Close(entry));
}

TEST_F(ArchiveFileSystemTest, OlderWebArchiveNodesAreMappedAtMount)
{
    const std::vector<Node> nodes = {{"level0", MixedData(5000, 1)}, {"globalgamemanagers.assets", Text("managers")}};
    // In the older web layout the directory lies inside the compressed data, so the header alone
    // names no nodes. Mounting has to read from the data before it can map them; the raw layout
    // below gives its directory with the header.
    ASSERT_TRUE(m_Handler->MountArchive(Write("web.ondrel3d", WriteOlderWebOrRaw(nodes, true)).c_str(), ""));
    EXPECT_EQ(ReadNode(Data("globalgamemanagers.assets")), "managers");
    ASSERT_TRUE(m_Handler->MountArchive(Write("raw.ondrel3d", WriteOlderWebOrRaw({{"raw", Text("plain")}}, false)).c_str(), ""));
    EXPECT_EQ(ReadNode(Data("raw")), "plain");
}

TEST_F(ArchiveFileSystemTest, UnsafeNodePathsAreNotMapped)
{
    ConsoleRecorder console;
    // Unusable paths cost only their own nodes: the mount succeeds and "ok" stays reachable.
    ASSERT_TRUE(m_Handler->MountArchive(Write("a.ondrel3d", WriteArchive({{"../escape", Text("x")}, {"/abs", Text("y")}, {"ok", Text("z")}})).c_str(), ""));
    EXPECT_EQ(List("", true), (std::set<std::string>{"ok"}));
    EXPECT_NE(console.text.find("Skipped 2 archive nodes whose paths leave the archive"), std::string::npos);
}

TEST_F(ArchiveFileSystemTest, PlayerDataArchiveThroughTheFileSystem)
{
    // MountDataArchive brings its own handler, so the fixture's one is taken out first. TearDown
    // unmounts it a second time and then deletes it.
    Fs().Unmount(m_Handler);
    WriteFile("Player/data.ondrel3d", [] {
        const Bytes b = WriteArchive({{"level0", Text("scene")}}, Blocks(1, 1 << 16));
        return std::string(b.begin(), b.end());
    }());
    WriteFile("Player/boot.config", "local");
    const std::string folder = PathOf("Player");
    ConsoleRecorder console;
    ASSERT_TRUE(Fs().MountDataArchive(folder.c_str(), (folder + "/data.ondrel3d").c_str()));
    EXPECT_STREQ(Fs().GetDataArchiveHandler()->GetName(), "Archive");
    EXPECT_EQ(ReadNode(folder + "/level0"), "scene") << "the archive serves its nodes";
    EXPECT_EQ(ReadNode(folder + "/boot.config"), "local") << "other files still come from the disk";
}
}

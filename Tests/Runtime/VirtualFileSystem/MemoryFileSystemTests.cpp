#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestSupport.h"

namespace
{
class MemoryFileSystemTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        ASSERT_TRUE(Fs().Mount(&Mem()));
    }
    MemoryFileSystem& Mem() { return Fs().GetMemoryFileSystem(); }

    bool Write(const char* path, const std::string& contents)
    {
        FileAccessor file;
        uint64_t n = 0;
        return file.Open(path, kFileOpenWrite) && file.Write(contents.size(), contents.data(), n) && n == contents.size();
    }
    std::string Read(const char* path)
    {
        FileAccessor file;
        if (!file.Open(path, kFileOpenRead))
            return "<cannot open>";
        std::string text(static_cast<size_t>(file.Size()), '\0');
        uint64_t n = 0;
        if (!text.empty())
            file.ReadAt(0, text.size(), text.data(), n);
        return text;
    }
    bool Exists(const char* path) { return FileSystemEntry(path).Exists(); }
    std::set<std::string> List(const char* path, bool recursive, uint32_t flags = 0)
    {
        FileEntryInfoList list(kMemTempAlloc);
        Fs().Enumerate(path, list, recursive, flags);
        std::set<std::string> names;
        for (size_t i = 0; i < list.size(); ++i)
            names.insert(list[i].path);
        return names;
    }
};

TEST_F(MemoryFileSystemTest, KeysIgnoreAsciiCaseButThePrefixIsExact)
{
    EXPECT_EQ(Mem().GetPrefix(), "mem:");
    const struct
    {
        const char* path;
        const char* key;
    } keys[] = {{"mem:/A/B", "a/b"}, {"mem://a/b/", "a/b"}, {"mem:/", ""}, {"relative/Path", "relative/path"}, {"/data/mem:/x", "data/mem:/x"}};
    for (const auto& k : keys)
        EXPECT_EQ(Mem().KeyOf(k.path), k.key) << k.path;

    ASSERT_TRUE(Write("mem:/A/B", "same"));
    EXPECT_EQ(Read("mem:/a/b"), "same");
    EXPECT_FALSE(Mem().OwnsPath("MEM:/a"));
    EXPECT_FALSE(Mem().OwnsPath("/data/mem:/a"));
    EXPECT_EQ(Mem().ToAbsolute("x"), "mem:/x");
    // Enumeration reports the first spelling used.
    EXPECT_EQ(List("mem:/", true), (std::set<std::string>{"mem:/A/B"}));
}

TEST_F(MemoryFileSystemTest, WritersExcludeOthersAndReadersShare)
{
    ASSERT_TRUE(Write("mem:/f", "data"));
    EXPECT_EQ(Mem().GetNodeState("mem:/f"), MemoryFileSystem::kNodeClosed);
    {
        FileAccessor writer, secondWriter, reader;
        ASSERT_TRUE(writer.Open("mem:/f", kFileOpenReadWrite));
        EXPECT_EQ(Mem().GetNodeState("mem:/f"), MemoryFileSystem::kNodeWriting);
        EXPECT_FALSE(secondWriter.Open("mem:/f", kFileOpenAppend));
        EXPECT_EQ(secondWriter.Entry().Error(), kFileSystemErrorOther);
        EXPECT_FALSE(reader.Open("mem:/f", kFileOpenRead));
        EXPECT_TRUE(FileSystemEntry("mem:/f").IsLocked());
    }
    EXPECT_EQ(Mem().GetNodeState("mem:/f"), MemoryFileSystem::kNodeClosed);
    {
        FileAccessor first, second;
        ASSERT_TRUE(first.Open("mem:/f", kFileOpenRead));
        ASSERT_TRUE(second.Open("mem:/f", kFileOpenRead));
        EXPECT_EQ(Mem().GetNodeState("mem:/f"), MemoryFileSystem::kNodeReading);
        first.Close();
        EXPECT_EQ(Mem().GetNodeState("mem:/f"), MemoryFileSystem::kNodeReading) << "the other reader still has it";
    }
    EXPECT_EQ(Mem().GetNodeState("mem:/f"), MemoryFileSystem::kNodeClosed);

    FileAccessor missing, badMode;
    EXPECT_FALSE(missing.Open("mem:/missing", kFileOpenRead));
    EXPECT_FALSE(badMode.Open("mem:/f", static_cast<FileOpenMode>(7)));
    ASSERT_TRUE(FileSystemEntry("mem:/dir").CreateDirectory());
    FileAccessor directoryWriter;
    EXPECT_FALSE(directoryWriter.Open("mem:/dir", kFileOpenWrite));
}

TEST_F(MemoryFileSystemTest, CopiesShareDataUntilEitherSideIsWritten)
{
    ASSERT_TRUE(Write("mem:/a", "original"));
    FileSystemEntry a("mem:/a"), b("mem:/b"), c("mem:/c");
    ASSERT_TRUE(Mem().Copy(a, b));
    EXPECT_EQ(Mem().GetNodeData("mem:/a"), Mem().GetNodeData("mem:/b"));
    ASSERT_TRUE(Write("mem:/b", "copy changed"));
    EXPECT_EQ(Read("mem:/a"), "original");

    ASSERT_TRUE(Mem().Copy(a, c));
    ASSERT_TRUE(Write("mem:/a", "source changed"));
    EXPECT_EQ(Read("mem:/c"), "original") << "writing the source leaves the copy alone";
    EXPECT_EQ(Read("mem:/b"), "copy changed");

    // Refused: a missing or directory source, a source or destination being written.
    FileSystemEntry missing("mem:/missing"), dir("mem:/dir");
    ASSERT_TRUE(dir.CreateDirectory());
    EXPECT_FALSE(Mem().Copy(missing, b));
    EXPECT_FALSE(Mem().Copy(dir, b));
    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/b", kFileOpenReadWrite));
    EXPECT_FALSE(Mem().Copy(b, c));
    EXPECT_FALSE(Mem().Copy(a, b));
    writer.Close();
    EXPECT_EQ(Mem().GetNodeState("mem:/b"), MemoryFileSystem::kNodeClosed);
}

TEST_F(MemoryFileSystemTest, RecursiveDeleteFollowsKeyPrefixes)
{
    for (const char* path : {"mem:/d/x", "mem:/d/y/z", "mem:/d.txt", "mem:/dx"})
        ASSERT_TRUE(Write(path, "1"));
    ASSERT_TRUE(FileSystemEntry("mem:/d").CreateDirectory());
    ASSERT_TRUE(FileSystemEntry("mem:/d/y").CreateDirectory());

    FileSystemEntry d("mem:/d");
    EXPECT_FALSE(d.Delete(false));
    EXPECT_TRUE(Exists("mem:/d/x"));
    EXPECT_TRUE(d.Delete(true));
    for (const char* gone : {"mem:/d", "mem:/d/x", "mem:/d/y", "mem:/d/y/z"})
        EXPECT_FALSE(Exists(gone)) << gone;
    EXPECT_TRUE(Exists("mem:/d.txt"));
    EXPECT_TRUE(Exists("mem:/dx"));
    EXPECT_FALSE(FileSystemEntry("mem:/").Delete(true)) << "the root stays";
    EXPECT_FALSE(FileSystemEntry("mem:/nothing").Delete(true));
}

TEST_F(MemoryFileSystemTest, MoveCarriesSubtreesAndRefusesBadTargets)
{
    ASSERT_TRUE(FileSystemEntry("mem:/d").CreateDirectory());
    ASSERT_TRUE(FileSystemEntry("mem:/d/Sub").CreateDirectory());
    ASSERT_TRUE(Write("mem:/d/x", "x"));
    ASSERT_TRUE(Write("mem:/d/Sub/y", "y"));
    ASSERT_TRUE(Write("mem:/dx", "sibling"));
    ASSERT_TRUE(FileSystemEntry("mem:/existing").CreateDirectory());
    FileSystemEntry d("mem:/d"), e("mem:/e"), existing("mem:/existing"), inside("mem:/d/Sub/deeper");

    EXPECT_FALSE(Mem().Move(d, existing)) << "onto an existing directory";
    EXPECT_FALSE(Mem().Move(d, inside)) << "into itself";
    ASSERT_TRUE(Mem().Move(d, e));
    EXPECT_EQ(Read("mem:/e/x"), "x");
    EXPECT_EQ(Read("mem:/e/sub/y"), "y");
    EXPECT_FALSE(Exists("mem:/d"));
    EXPECT_FALSE(Exists("mem:/d/x"));
    EXPECT_EQ(Read("mem:/dx"), "sibling");
    EXPECT_EQ(List("mem:/e", true), (std::set<std::string>{"mem:/e/x", "mem:/e/Sub", "mem:/e/Sub/y"}));

    // A file replaces an existing file; a file being written cannot be moved.
    FileSystemEntry x("mem:/e/x"), dx("mem:/dx"), missing("mem:/missing"), root("mem:/");
    ASSERT_TRUE(Mem().Move(x, dx));
    EXPECT_EQ(Read("mem:/dx"), "x");
    EXPECT_FALSE(Mem().Move(missing, e));
    EXPECT_FALSE(Mem().Move(root, e));
    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/dx", kFileOpenAppend));
    FileSystemEntry target("mem:/t");
    EXPECT_FALSE(Mem().Move(dx, target));
}

TEST_F(MemoryFileSystemTest, EnumerationByDirectoryAndFlags)
{
    ASSERT_TRUE(FileSystemEntry("mem:/d").CreateDirectory());
    ASSERT_TRUE(FileSystemEntry("mem:/d/sub").CreateDirectory());
    for (const char* path : {"mem:/d/a.TMP", "mem:/d/.dot", "mem:/d/cvs", "mem:/d/b~", "mem:/d/sub/c", "mem:/d.txt"})
        ASSERT_TRUE(Write(path, "1"));
    const std::set<std::string> all = {"mem:/d/a.TMP", "mem:/d/.dot", "mem:/d/cvs", "mem:/d/b~", "mem:/d/sub"};
    EXPECT_EQ(List("mem:/d", false), all);
    EXPECT_EQ(List("mem:/d", false, 8), (std::set<std::string>{"mem:/d/sub"}));
    EXPECT_EQ(List("mem:/d", false, 10), (std::set<std::string>{"mem:/d/sub"}));
    EXPECT_EQ(List("mem:/d", false, 16), (std::set<std::string>{"mem:/d/a.TMP", "mem:/d/.dot", "mem:/d/cvs", "mem:/d/b~"}));
    EXPECT_EQ(List("mem:/d", false, 32), (std::set<std::string>{"mem:/d/a.TMP", "mem:/d/sub"}));
    EXPECT_EQ(List("mem:/d", false, 64), (std::set<std::string>{"mem:/d/.dot", "mem:/d/cvs", "mem:/d/b~", "mem:/d/sub"}));
    std::set<std::string> recursive = all;
    recursive.insert("mem:/d/sub/c");
    EXPECT_EQ(List("mem:/d", true), recursive);

    // Without the prefix the names are reported relative to it.
    FileSystemEntry relative("d/sub");
    FileEntryInfoList list(kMemTempAlloc);
    EXPECT_TRUE(Mem().Enumerate(relative, list, false, nullptr, 0));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0].path, "d/sub/c");
    FileSystemEntry missing("mem:/missing");
    EXPECT_FALSE(Mem().Enumerate(missing, list, false, nullptr, 0));
}

TEST_F(MemoryFileSystemTest, FlagsParentsAndSizes)
{
    ASSERT_TRUE(Write("mem:/dir/f", "12345"));
    FileSystemEntry f("mem:/dir/f");
    EXPECT_FALSE(FileSystemEntry("mem:/dir").SetFlags(4, 4)) << "no node for the folder was made";
    ASSERT_TRUE(FileSystemEntry("mem:/dir").CreateDirectory());
    EXPECT_TRUE(f.SetFlags(4 | 1, 4 | 1));
    EXPECT_TRUE(f.SetFlags(1, 0));
    EXPECT_TRUE(Mem().HasFlag4(f));
    EXPECT_TRUE(f.SetFlags(4, 0));
    EXPECT_FALSE(Mem().HasFlag4(f));
    EXPECT_EQ(f.Size(), 5u);

    core::string parent;
    EXPECT_TRUE(Mem().GetParentPath("mem:/dir/f", parent));
    EXPECT_EQ(parent, "mem:/dir");
    EXPECT_FALSE(Mem().GetParentPath("mem:/none/f", parent));
    EXPECT_STREQ(Mem().GetLastPathComponent("mem:/dir/f"), "f");
    EXPECT_STREQ(Mem().GetLastPathComponent("a\\b"), "b");
}

TEST_F(MemoryFileSystemTest, ThreadsShareTheTreeAndTheData)
{
    ASSERT_TRUE(Write("mem:/shared", std::string(20000, 's')));
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([this, t, &failures] {
            const std::string own = "mem:/thread" + std::to_string(t);
            for (int i = 0; i < 200; ++i)
            {
                const std::string contents = std::to_string(i);
                FileSystemEntry copy((own + "-copy").c_str()), source("mem:/shared");
                if (!Write(own.c_str(), contents) || Read(own.c_str()) != contents || Read("mem:/shared").size() != 20000 ||
                    !Mem().Copy(source, copy) || !FileSystemEntry((own + "-copy").c_str()).Delete(false))
                    ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST(MemoryFileTest, ReadsSeeksAndWritesAtTheEdges)
{
    MemoryFile file(kMemTempAlloc, kFileOpenReadWrite);
    uint64_t n = 0;
    ASSERT_TRUE(file.Write(10, "0123456789", n));
    char buffer[16];
    EXPECT_TRUE(file.ReadAt(10, 4, buffer, n));
    EXPECT_EQ(n, 0u) << "reading at the size answers true with nothing";
    EXPECT_FALSE(file.ReadAt(11, 4, buffer, n));
    EXPECT_EQ(n, 0u);

    const struct
    {
        int64_t offset;
        FileSeekOrigin origin;
        bool ok;
        uint64_t position;
    } seeks[] = {
        {2, kFileSeekEnd, true, 8}, // size - offset, unlike SEEK_END
        {0, kFileSeekEnd, true, 10},
        {-1, kFileSeekEnd, false, 10},
        {11, kFileSeekEnd, false, 10},
        {3, kFileSeekBegin, true, 3},
        {-4, kFileSeekCurrent, false, 3},
        {2, kFileSeekCurrent, true, 5},
        {7, static_cast<FileSeekOrigin>(42), true, 7},
        {INT64_MIN, kFileSeekEnd, false, 7},
        {INT64_MAX, kFileSeekCurrent, false, 7},
    };
    for (const auto& s : seeks)
    {
        EXPECT_EQ(file.Seek(s.offset, s.origin), s.ok) << s.offset << " from " << s.origin;
        EXPECT_EQ(file.Position(), s.position) << s.offset << " from " << s.origin;
    }

    EXPECT_FALSE(file.WriteAt(UINT64_MAX - 2, 8, buffer, n)) << "position + size wraps";
    EXPECT_FALSE(file.WriteAt(kMaxMemoryFileSize, 1, buffer, n));
    EXPECT_FALSE(file.SetLength(kMaxMemoryFileSize + 1));
    EXPECT_EQ(file.Size(), 10u);

    MemoryFile reader(kMemTempAlloc, file.GetData(), kFileOpenRead), appender(kMemTempAlloc, file.GetData(), kFileOpenAppend);
    EXPECT_FALSE(reader.Write(1, "x", n));
    EXPECT_FALSE(reader.SetLength(0));
    EXPECT_FALSE(appender.Read(1, buffer, n));
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Read(1, buffer, n));
}

TEST(MemoryFileTest, MultiBlockDataAllocateOnlyWrittenBlocks)
{
    MultiBlocksMemoryFileData* data = ONDREL_NEW(MultiBlocksMemoryFileData, kMemTempAlloc)(kMemTempAlloc);
    ASSERT_EQ(data->Write(20000, 4, "abcd"), 4u);
    EXPECT_EQ(data->Size(), 20004u);
    EXPECT_FALSE(data->IsBlockAllocated(0));
    EXPECT_FALSE(data->IsBlockAllocated(1));
    EXPECT_TRUE(data->IsBlockAllocated(2));
    char buffer[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(data->Read(0, 8, buffer), 8u);
    EXPECT_EQ(std::string(buffer, 8), std::string(8, '\0'));

    // A write across a block boundary, a cut and a regrowth that must read zeros.
    std::string across(100, 'q');
    ASSERT_EQ(data->Write(8192 - 50, across.size(), across.data()), 100u);
    EXPECT_TRUE(data->IsBlockAllocated(0) && data->IsBlockAllocated(1));
    ASSERT_TRUE(data->SetLength(8192 - 10));
    EXPECT_FALSE(data->IsBlockAllocated(2));
    ASSERT_TRUE(data->SetLength(8192 + 10));
    char tail[20];
    EXPECT_EQ(data->Read(8192 - 10, 20, tail), 20u);
    EXPECT_EQ(std::string(tail, 20), std::string(20, '\0'));

    void* contents = nullptr;
    ASSERT_TRUE(data->LockContents(contents));
    EXPECT_EQ(static_cast<char*>(contents)[8192 - 50], 'q');
    data->UnlockContents(contents);

    MemoryFileData* clone = data->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Size(), data->Size());
    EXPECT_EQ(clone->Read(8192 - 50, 8, buffer), 8u);
    EXPECT_EQ(std::string(buffer, 8), "qqqqqqqq");
    clone->Release();
    data->Release();
}

TEST(MemoryFileTest, OwnedWrappedBufferGrowsIntoItsOwnMemory)
{
    // The handed-over buffer is freed exactly once: when the data move to owned memory.
    char* buffer = static_cast<char*>(ONDREL_MALLOC(kMemTempAlloc, 4));
    std::memcpy(buffer, "abcd", 4);
    SingleBlockMemoryFileData* data = ONDREL_NEW(SingleBlockMemoryFileData, kMemTempAlloc)(kMemTempAlloc, buffer, 4, true);
    MemoryFile file(kMemTempAlloc, data, kFileOpenReadWrite);
    data->Release();
    uint64_t n = 0;
    EXPECT_TRUE(file.WriteAt(4, 1, "x", n));
    EXPECT_EQ(n, 0u) << "a wrapped buffer does not grow on write";
    ASSERT_TRUE(file.SetLength(6));
    EXPECT_TRUE(file.WriteAt(6, 2, "yz", n));
    EXPECT_EQ(n, 2u);
    char read[8];
    EXPECT_TRUE(file.ReadAt(0, 8, read, n));
    EXPECT_EQ(std::string(read, n), std::string("abcd\0\0yz", 8));
}
}

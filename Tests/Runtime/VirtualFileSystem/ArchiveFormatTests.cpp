/*
 * Checks how an archive's header is parsed into one description of blocks and nodes, whichever
 * layout the file uses. Fixtures are built in memory, sometimes patched at a computed offset,
 * written to disk and parsed through a FileAccessor. A parse answers 0 for success, 1 when the
 * bytes end too early and -1 when the archive is refused, and much of the code guards the line
 * between the last two. The closing tests cover the older directory format and the filter that
 * drops unusable nodes.
 */
#include <functional>
#include <string>

#include "Runtime/VirtualFileSystem/ArchiveFormat.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Tests/Runtime/VirtualFileSystem/ArchiveTestWriter.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestSupport.h"

using namespace archivetest;

namespace
{
class ArchiveFormatTest : public FileSystemTest
{
protected:
    // Rewrites the same file on each call, so a test can parse many variants in turn; the accessor
    // is closed again on return.
    int Parse(const Bytes& bytes, ArchiveDescription& description, uint64_t archiveStart = 0)
    {
        WriteFile("archive", std::string(bytes.begin(), bytes.end()));
        FileAccessor file;
        EXPECT_TRUE(file.Open(PathOf("archive").c_str(), kFileOpenRead));
        return ReadArchiveHeader(file, archiveStart, description);
    }
};

std::vector<Node> TwoNodes()
{
    // The two sizes add up to 3500 bytes, the total that the block counts and offsets in the tests
    // rely on.
    return {{"level0", MixedData(3000, 1)}, {"a.resource", MixedData(500, 2)}};
}

void SetU32(Bytes& bytes, size_t at, uint32_t value)
{
    // Writes the most significant byte first, the order of the archive's header fields: 0x45
    // becomes 00 00 00 45.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (8 * (3 - i)));
}

// Offset of the header field after the two version texts of a current-layout fixture.
size_t SizeFieldOffset(const Bytes& bytes)
{
    size_t at = 0;
    // Counts three terminators: the signature and the two version texts. The binary version after
    // the signature contains zero bytes of its own and must be jumped over, or they would be
    // counted as ends of text. For "OndrelFS" the first terminator is at 8, the version fills 9 to
    // 12, and the scan goes on at 13.
    for (int texts = 0; texts < 3; ++at)
    {
        if (bytes[at] == 0)
            ++texts;
        if (texts == 1 && bytes[at] == 0)
            at += 4; // the version follows the signature
    }
    return at;
}

Options With(uint32_t flags, uint32_t version = 6, const char* signature = "OndrelFS")
{
    Options options;
    options.flags = flags;
    options.version = version;
    options.signature = signature;
    // Blocks of 1024 bytes split the 3500 bytes of TwoNodes into three full blocks and one of 428,
    // hence the 4 blocks expected of the current layout.
    options.blockSize = 1024;
    return options;
}

TEST_F(ArchiveFormatTest, HeaderFixtures)
{
    const std::vector<Node> nodes = TwoNodes();
    struct Case
    {
        const char* name;
        std::function<Bytes()> make;
        int result;
        size_t blocks;
        size_t nodes;
    };
    // In the flags 0x40 says that the directory comes with the block info, 0x80 puts the block
    // info at the end, and the low bits give its compression kind. A web archive of version 3 or 4
    // reports no nodes because its directory is still compressed.
    const Case cases[] = {
        {"current layout with the directory", [&] { return WriteArchive(nodes, With(0x40)); }, 0, 4, 2},
        {"version 0 reads alike", [&] { return WriteArchive(nodes, With(0x40, 0)); }, 0, 4, 2},
        {"version 7 is refused", [&] { return WriteArchive(nodes, With(0x40, 7)); }, -1, 0, 0},
        {"no directory without 0x40", [&] { return WriteArchive(nodes, With(0)); }, 0, 4, 0},
        {"block info at the end", [&] { return WriteArchive(nodes, With(0xC0)); }, 0, 4, 2},
        {"block info at the end with archive size 0",
            [&] {
                // The stated archive size is the 8-byte field at the computed offset. Zeroing it
                // must give the truncated result and not a refusal.
                Bytes b = WriteArchive(nodes, With(0xC0));
                for (int i = 0; i < 8; ++i)
                    b[SizeFieldOffset(b) + i] = 0;
                return b;
            },
            1, 0, 0},
        {"LZ4 block info", [&] { Options o = With(0x40); o.blockInfoKind = 2; return WriteArchive(nodes, o); }, 0, 4, 2},
        {"LZMA block info", [&] { Options o = With(0x40); o.blockInfoKind = 1; return WriteArchive(nodes, o); }, 0, 4, 2},
        {"block info of an unsupported kind",
            [&] {
                Bytes b = WriteArchive(nodes, With(0x40));
                // The flags follow the 8-byte archive size and the two 4-byte block-info sizes, so
                // they sit 16 bytes in. 0x45 keeps 0x40 and asks for kind 5.
                SetU32(b, SizeFieldOffset(b) + 16, 0x45);
                return b;
            },
            -1, 0, 0},
        {"uncompressed block-info size below the compressed one",
            [&] {
                Bytes b = WriteArchive(nodes, With(0x40));
                const size_t at = SizeFieldOffset(b) + 8;
                // The compressed size is at + 8 and the uncompressed one at + 12. The block info
                // holds a 16-byte hash and more, so a stated 10 is smaller than what is stored.
                SetU32(b, at + 4, 10);
                return b;
            },
            -1, 0, 0},
        {"web version 6 with 0x100", [&] { return WriteArchive(nodes, With(0x140, 6, "OndrelWeb")); }, 0, 4, 2},
        {"older web with three levels", [&] { return WriteOlderWebOrRaw(nodes, true, 3, 3); }, 0, 1, 0},
        {"older web version 4", [&] { return WriteOlderWebOrRaw(nodes, true, 4, 1); }, 0, 1, 0},
        {"raw", [&] { return WriteOlderWebOrRaw(nodes, false, 3, 1); }, 0, 1, 2},
        {"archive version 5", [&] { return WriteOlderArchive(nodes, 5); }, 0, 1, 2},
        {"archive version 4 is refused", [&] { return WriteOlderArchive(nodes, 4); }, -1, 0, 0},
        {"unknown signature", [] { return Bytes{'O', 'n', 'd', 'r', 'e', 'l', 'X', 0, 0, 0, 0, 6}; }, -1, 0, 0},
        {"empty file", [] { return Bytes(); }, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        ConsoleRecorder console;
        ArchiveDescription description;
        EXPECT_EQ(Parse(c.make(), description), c.result) << c.name;
        // The counts describe a successful parse only; after a failure the description is not
        // looked at.
        if (c.result != 0)
            continue;
        EXPECT_EQ(description.blocks.size(), c.blocks) << c.name;
        EXPECT_EQ(description.nodes.size(), c.nodes) << c.name;
    }
}

TEST_F(ArchiveFormatTest, OlderLayoutsBecomeOneStreamedBlock)
{
    const std::vector<Node> nodes = TwoNodes();
    // In the web and raw layouts the directory is part of the data stream, so its size is added to
    // the 3500 bytes of the nodes.
    const uint32_t streamSize = OlderDirectorySize(nodes) + 3500;

    ArchiveDescription web;
    ASSERT_EQ(Parse(WriteOlderWebOrRaw(nodes, true, 3, 3), web), 0);
    ASSERT_EQ(web.blocks.size(), 1u);
    // 0x41 combines the streamed mark 0x40 with kind 1, LZMA. The raw layout below carries 0x40
    // alone, streamed without compression.
    EXPECT_EQ(web.blocks[0].flags, 0x41);
    EXPECT_EQ(web.blocks[0].uncompressedSize, streamSize) << "only the last level pair is kept";
    EXPECT_TRUE(web.oldWebLzmaGap);
    EXPECT_FALSE(web.directoryKnown);
    EXPECT_EQ(web.header.flags, 0u);

    // The stated compressed end counts the 8-byte gap; the block does not.
    Bytes bytes = WriteOlderWebOrRaw(nodes, true, 3, 1);
    ArchiveDescription stated;
    ASSERT_EQ(Parse(bytes, stated), 0);
    EXPECT_EQ(uint64_t(stated.blocks[0].compressedSize) + 8 + stated.dataStart, bytes.size());

    // A compressed end of 8 or less keeps its size and has no gap.
    const size_t pair = stated.dataStart - 4 - 4 - 8; // the level pair sits before the archive size and the last value
    // 8 is the boundary: taking the gap off would leave 0 bytes, and a smaller value would go
    // below zero.
    SetU32(bytes, pair, 8);
    ArchiveDescription small;
    ASSERT_EQ(Parse(bytes, small), 0);
    EXPECT_EQ(small.blocks[0].compressedSize, 8u);
    EXPECT_FALSE(small.oldWebLzmaGap);

    ArchiveDescription raw;
    ASSERT_EQ(Parse(WriteOlderWebOrRaw(nodes, false), raw), 0);
    EXPECT_EQ(raw.blocks[0].flags, 0x40);
    EXPECT_TRUE(raw.directoryKnown);
    ASSERT_EQ(raw.nodes.size(), 2u);
    EXPECT_EQ(raw.nodes[0].path, "level0");
    // Offsets count from the start of the stream, so the first node begins right behind the
    // directory.
    EXPECT_EQ(raw.nodes[0].offset, OlderDirectorySize(nodes));
    EXPECT_EQ(raw.nodes[0].flags, 4u);
    EXPECT_EQ(raw.nodes[1].flags, 0u);

    ArchiveDescription archive;
    ASSERT_EQ(Parse(WriteOlderArchive(nodes, 5, 2), archive), 0);
    EXPECT_EQ(archive.header.flags, 0x40u);
    ASSERT_EQ(archive.blocks.size(), 1u);
    EXPECT_EQ(archive.blocks[0].flags, 2);
    EXPECT_EQ(archive.blocks[0].uncompressedSize, 3500u);
    // Here the directory is not part of the block, so node offsets start at 0 and the second node
    // follows the 3000 bytes of the first.
    EXPECT_EQ(archive.nodes[1].offset, 3000u);
}

TEST_F(ArchiveFormatTest, WebVersion6CountsItsSignatureOnlyWithFlag0x100)
{
    const std::vector<Node> nodes = TwoNodes();
    // With the block info at the end its position does not depend on the header length, so
    // both parse; the data start shows which signature length was counted.
    const Bytes marked = WriteArchive(nodes, With(0x1C0, 6, "OndrelWeb"));
    const Bytes unmarked = WriteArchive(nodes, With(0xC0, 6, "OndrelWeb"));
    ArchiveDescription a, b;
    ASSERT_EQ(Parse(marked, a), 0);
    ASSERT_EQ(Parse(unmarked, b), 0);
    EXPECT_EQ(a.header.signature, "OndrelFS");
    // "OndrelWeb" has nine letters and "OndrelFS" eight, which is the whole difference between the
    // two data starts. The description reports the shorter signature even for the marked web
    // archive.
    EXPECT_EQ(a.dataStart, b.dataStart + 1) << "without 0x100 the header length counts \"OndrelFS\"";
    ArchiveDescription current;
    ASSERT_EQ(Parse(WriteArchive(nodes, With(0xC0)), current), 0);
    EXPECT_EQ(b.dataStart, current.dataStart);
}

TEST_F(ArchiveFormatTest, TruncationAtAnyOffsetNeverRefusesOrCrashes)
{
    const std::vector<Node> nodes = TwoNodes();
    Options lz4 = With(0x40);
    lz4.blockInfoKind = 2;
    const Bytes fixtures[] = {WriteArchive(nodes, With(0x40)), WriteArchive(nodes, lz4), WriteOlderWebOrRaw(nodes, true),
        WriteOlderWebOrRaw(nodes, false), WriteOlderArchive(nodes)};
    for (const Bytes& whole : fixtures)
    {
        ArchiveDescription full;
        ASSERT_EQ(Parse(whole, full), 0);
        // Every prefix that ends before the parse has all it needs is truncated (1); a little
        // beyond that the data blocks are not read by the parse at all.
        const size_t end = std::min<size_t>(whole.size(), full.dataStart + 64);
        // Tries each length from the empty file upwards. Before the data start a refusal would
        // make an incomplete file look like an invalid one; from there on 0 and 1 are both
        // accepted.
        for (size_t length = 0; length < end; ++length)
        {
            ArchiveDescription description;
            const int result = Parse(Bytes(whole.begin(), whole.begin() + length), description);
            if (length < full.dataStart)
                ASSERT_EQ(result, 1) << length << " of " << whole.size();
            else
                ASSERT_NE(result, -1) << length;
        }
    }
}

TEST(ArchiveFormat, OlderDirectoryNodeFlagsAndParse)
{
    // The flag is 0 for the exact extensions "resource" and "sharedassets" and 4 for the other
    // rows. The match is case-sensitive, a dot in a folder name does not start an extension, and
    // neither does a dot with nothing after it.
    const struct
    {
        const char* path;
        uint32_t flags;
    } rows[] = {{"level0", 4}, {"sharedassets0.assets", 4}, {"a.resource", 0}, {"x.sharedassets", 0}, {"x.sharedAssets", 4},
        {"dir.v/file", 4}, {"dir/file.", 4}};
    for (const auto& row : rows)
        EXPECT_EQ(OlderDirectoryNodeFlags(row.path), row.flags) << row.path;

    const std::vector<Node> nodes = TwoNodes();
    // The second argument is the offset of the first node, so the second one lies at 100 + 3000 =
    // 3100.
    const Bytes directory = OlderDirectory(nodes, 100);
    dynamic_array<ArchiveNode> parsed(kMemFile);
    for (size_t length = 0; length < directory.size(); ++length)
        EXPECT_FALSE(ParseOlderDirectory(directory.data(), length, parsed)) << length;
    ASSERT_TRUE(ParseOlderDirectory(directory.data(), directory.size(), parsed));
    // The same array went through each failed parse above, so a count of 2 also shows that those
    // left nothing in the result.
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[1].path, "a.resource");
    EXPECT_EQ(parsed[1].offset, 3100u);
    EXPECT_EQ(parsed[1].size, 500u);
}

TEST(ArchiveFormat, NodePathsThatLeaveTheMountAreSkipped)
{
    // Safety is judged by whole path parts: "..a" is an ordinary name, but a part equal to ".." is
    // refused even where the path would stay inside, as in "a/..". Empty parts, a leading or
    // trailing slash and backslashes are refused too.
    const struct
    {
        const char* path;
        bool safe;
    } rows[] = {{"a", true}, {"dir/a.txt", true}, {"..a/b..", true}, {"", false}, {"/etc/passwd", false}, {"../x", false},
        {"a/../../x", false}, {"a/..", false}, {"a//b", false}, {"a/", false}, {"a\\..\\b", false}};
    for (const auto& row : rows)
        EXPECT_EQ(IsSafeArchiveNodePath(core::string(row.path)), row.safe) << row.path;

    dynamic_array<ArchiveNode> nodes(kMemFile);
    nodes.push_back(ArchiveNode{0, 10, 0, core::string("ok")});
    nodes.push_back(ArchiveNode{0, 10, 0, core::string("../escape")});
    // With 100 bytes of data 95 + 10 = 105 runs over the end, while 90 + 10 = 100 below just fits.
    // For "wraps" the sum of offset and size overflows to 1, so a plain comparison of that sum
    // would let it through.
    nodes.push_back(ArchiveNode{95, 10, 0, core::string("outside")});
    nodes.push_back(ArchiveNode{~uint64_t(0), 2, 0, core::string("wraps")});
    nodes.push_back(ArchiveNode{90, 10, 0, core::string("last")});
    ConsoleRecorder console;
    RemoveUnusableArchiveNodes(nodes, 100, "test.ondrel3d");
    ASSERT_EQ(nodes.size(), 2u);
    // The nodes that remain keep their order.
    EXPECT_EQ(nodes[0].path, "ok");
    EXPECT_EQ(nodes[1].path, "last");
    EXPECT_NE(console.text.find("Skipped 1 archive nodes whose paths leave the archive in archive file: test.ondrel3d"), std::string::npos);
    EXPECT_NE(console.text.find("Skipped 2 archive nodes that lie outside the archive data"), std::string::npos);
}
}

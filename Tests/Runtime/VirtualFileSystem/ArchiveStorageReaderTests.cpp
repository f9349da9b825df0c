/*
 * Tests the reader that turns an archive's blocks into one continuous stream of uncompressed
 * bytes. A test writes an archive, opens a reader on it and compares ranges of the stream with the
 * source data, while counters for open files, cache entries and decompressions show how the bytes
 * were obtained. The file has to be acquired while reads run; the fixture's Open leaves it so, and
 * the reader's Release gives it back. Several tests patch single header bytes to see what is
 * refused at opening and what fails at reading.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Tests/Runtime/VirtualFileSystem/ArchiveTestWriter.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestSupport.h"

using namespace archivetest;

namespace
{
// Keeps a reference to each reader until the test ends, whether or not its header parsed.
class ArchiveStorageReaderTest : public FileSystemTest
{
protected:
    void TearDown() override
    {
        // The reader's own Release gives back the open file and hides the one of its base class.
        // The cast reaches the base version, which drops the reference held since creation.
        for (ArchiveStorageReader* reader : m_Readers)
            static_cast<ThreadSharedObject<ArchiveStorageReader>*>(reader)->Release();
        FileSystemTest::TearDown();
    }
    // A reader over the bytes, parsed and with its file still acquired; null when the parse fails.
    ArchiveStorageReader* Open(const Bytes& bytes, int* result = nullptr)
    {
        // The running number gives each reader its own file, so a second archive does not
        // overwrite one that an earlier reader still has open.
        const std::string name = "archive" + std::to_string(m_Readers.size());
        WriteFile(name, std::string(bytes.begin(), bytes.end()));
        ArchiveStorageReader* reader = ONDREL_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
        // Recorded before the parse, so that TearDown also releases readers whose header is
        // refused.
        m_Readers.push_back(reader);
        const int parsed = reader->ReadHeader(FileSystemEntry(PathOf(name).c_str()), 0, true);
        if (result)
            *result = parsed;
        return parsed == 0 ? reader : nullptr;
    }
    static Bytes ReadStream(ArchiveStorageReader& reader, uint64_t offset, uint64_t size, bool* ok = nullptr)
    {
        Bytes out(size);
        uint64_t got = 0;
        const bool result = reader.Read(offset, size, out.data(), got);
        if (ok)
            *ok = result;
        // Cuts the buffer to the bytes delivered, so a short read compares unequal to a full slice
        // instead of hiding behind zeros.
        out.resize(got);
        return out;
    }
    static Bytes Slice(const Bytes& bytes, size_t offset, size_t size) { return Bytes(bytes.begin() + offset, bytes.begin() + offset + size); }

    std::vector<ArchiveStorageReader*> m_Readers;
};

TEST_F(ArchiveStorageReaderTest, EveryKindReadsAcrossBlocks)
{
    const Bytes data = MixedData(3000, 5);
    const struct
    {
        uint32_t kind;
        bool streamed;
    } rows[] = {{0, false}, {1, false}, {2, false}, {3, false}, {1, true}, {0, true}};
    for (const auto& row : rows)
    {
        // 3000 bytes in blocks of 1000 give three blocks. The read of 1200 bytes at 900 takes 100
        // from block 0, all of block 1 and 100 from block 2.
        ArchiveStorageReader* reader = Open(WriteArchive({{"n", data}}, Blocks(row.kind, 1000, row.streamed)));
        ASSERT_NE(reader, nullptr) << row.kind;
        ASSERT_EQ(reader->GetDescription().blocks.size(), 3u);
        EXPECT_EQ(ReadStream(*reader, 0, 3000), data) << row.kind << " " << row.streamed;
        EXPECT_EQ(ReadStream(*reader, 900, 1200), Slice(data, 900, 1200)) << "middle of block 0 to block 2";
        EXPECT_EQ(ReadStream(*reader, 2990, 100), Slice(data, 2990, 10)) << "cut at the stream's end";
        bool ok = true;
        EXPECT_TRUE(ReadStream(*reader, 3000, 10, &ok).empty());
        EXPECT_FALSE(ok) << "a read starting at the end answers false";
        reader->Release();
    }
}

TEST_F(ArchiveStorageReaderTest, BlockEdgeCases)
{
    const Bytes data = MixedData(5000, 9);
    {
        // Stored bytes with LZMA flags: equal sizes mean the block is used as stored.
        Options options = Blocks(1, 5000);
        options.storePlain = true;
        ArchiveStorageReader* reader = Open(WriteArchive({{"n", data}}, options));
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(ReadStream(*reader, 0, 5000), data);
        // The count of 0 shows that the flags did not send the bytes through the decompressor.
        EXPECT_EQ(reader->GetBlockDecompressionCount(), 0u);
    }
    {
        ArchiveStorageReader* reader = Open(WriteArchive({{"n", data}}, Blocks(2, 5000, true)));
        // The header alone does not refuse this combination: the archive opens and the error
        // appears at the first read.
        ASSERT_NE(reader, nullptr);
        bool ok = true;
        EXPECT_TRUE(ReadStream(*reader, 0, 10, &ok).empty());
        EXPECT_FALSE(ok) << "LZ4 cannot be streamed";
    }
    {
        // A block that decompresses to fewer bytes than stated fails; the next read still works.
        Bytes bytes = WriteArchive({{"n", data}}, Blocks(2, 5000));
        ArchiveStorageReader* good = Open(bytes);
        ASSERT_NE(good, nullptr);
        // The block info lies directly in front of the data, so its start is the data start minus
        // its size. The intact archive is parsed first to learn both values.
        const size_t infoStart = good->GetDescription().dataStart - good->GetDescription().header.compressedBlockInfoSize;
        // Past the 16-byte hash and the 4-byte block count comes the size, most significant byte
        // first, so its low byte is the fourth. 5000 is 0x1388, and adding one to 0x88 states 5001
        // while the block still yields 5000.
        bytes[infoStart + 16 + 4 + 3] += 1; // block 0's uncompressed size, low byte
        ArchiveStorageReader* bad = Open(bytes);
        ASSERT_NE(bad, nullptr);
        bool ok = true;
        ReadStream(*bad, 0, 100, &ok);
        EXPECT_FALSE(ok);
        // Asking again matters: if the failed attempt had stayed in the cache, this read would
        // find the block and report success.
        ReadStream(*bad, 0, 100, &ok);
        EXPECT_FALSE(ok) << "a failed fill leaves no half-filled entry behind";
    }
}

// A block used as stored holds what the file holds: stated sizes beyond its bytes refuse the
// archive, and a node beyond its blocks is dropped, before any reader reserves what they state.
TEST_F(ArchiveStorageReaderTest, StatedSizesAreCheckedAgainstTheBytes)
{
    const Bytes data = MixedData(100, 6);
    const Bytes plain = WriteArchive({{"n", data}}, Blocks(0, 1000));
    ArchiveStorageReader* good = Open(plain);
    ASSERT_NE(good, nullptr);
    const size_t blockInfo = good->GetDescription().dataStart - good->GetDescription().header.compressedBlockInfoSize;
    const size_t blockSizes = blockInfo + 16 + 4; // after the hash and the block count
    // A block entry takes 10 bytes: two sizes of 4 and flags of 2. The node count takes 4 and the
    // node's offset 8, after which its size begins.
    const size_t nodeSize = blockSizes + 10 + 4 + 8; // block 0's sizes and flags, the node count, its offset
    // Takes the bytes by value, so each row starts from the intact archive, and writes the value
    // most significant byte first over the given width.
    auto patched = [](Bytes bytes, size_t at, uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            bytes[at + i] = uint8_t(value >> (8 * (width - 1 - i)));
        return bytes;
    };
    // Stating less than the 100 stored bytes is accepted, stating 101 is not. In the last row the
    // two sizes agree with each other, so only a comparison with the file's real length can refuse
    // it.
    const struct
    {
        uint32_t uncompressed;
        uint32_t compressed;
        bool opens;
    } blocks[] = {{0, 100, true}, {1, 100, true}, {100, 100, true}, {101, 100, false}, {0xFFFFFFFFu, 100, false}, {0xFFFFFFFFu, 0xFFFFFFFFu, false}};
    for (const auto& row : blocks)
    {
        ConsoleRecorder console;
        Bytes bytes = patched(patched(plain, blockSizes, row.uncompressed, 4), blockSizes + 4, row.compressed, 4);
        EXPECT_EQ(Open(bytes) != nullptr, row.opens) << row.uncompressed << " / " << row.compressed;
        // The log line has to appear exactly when the archive is refused.
        EXPECT_EQ(console.text.find("Unable to read header from archive file: ") != std::string::npos, !row.opens) << row.uncompressed;
    }
    // A node may fill its block exactly; 101 is one byte too many, and then the node is dropped
    // while the archive still opens. The last size has 32 zero low bits, so cutting it to 32 bits
    // would turn it into a harmless 0.
    const struct
    {
        uint64_t size;
        size_t nodes;
    } nodes[] = {{0, 1}, {1, 1}, {100, 1}, {101, 0}, {0xFFFFFFFFull, 0}, {uint64_t(1) << 32, 0}};
    for (const auto& row : nodes)
    {
        ConsoleRecorder console;
        ArchiveStorageReader* reader = Open(patched(plain, nodeSize, row.size, 8));
        ASSERT_NE(reader, nullptr) << row.size;
        EXPECT_EQ(reader->GetDescription().nodes.size(), row.nodes) << row.size;
    }
}

TEST_F(ArchiveStorageReaderTest, StreamedBlockInWindowsAndBackwards)
{
    const Bytes data = MixedData(300000, 4);
    ArchiveStorageReader* reader = Open(WriteArchive({{"n", data}}, Blocks(1, 300000, true)));
    ASSERT_NE(reader, nullptr);
    // A streamed block is decompressed from its start, so the 200000 bytes in front are produced
    // and passed over to get here. That counts as one decompression.
    EXPECT_EQ(ReadStream(*reader, 200000, 1000), Slice(data, 200000, 1000));
    EXPECT_EQ(reader->GetBlockDecompressionCount(), 1u);
    // The earlier read ended at 201000, exactly where this one starts, so the stream can go on
    // without a restart.
    EXPECT_EQ(ReadStream(*reader, 201000, 70000), Slice(data, 201000, 70000)) << "continues in the same stream";
    EXPECT_EQ(reader->GetBlockDecompressionCount(), 1u);
    EXPECT_EQ(ReadStream(*reader, 10, 100), Slice(data, 10, 100)) << "backwards restarts from the block's start";
    EXPECT_EQ(reader->GetBlockDecompressionCount(), 2u);
    EXPECT_EQ(reader->GetCacheEntryCount(), 1u) << "the free entry was reused";
}

TEST_F(ArchiveStorageReaderTest, CacheReusesFreeEntriesAndDropsWithTheFile)
{
    const Bytes data = MixedData(4000, 2);
    ArchiveStorageReader* reader = Open(WriteArchive({{"n", data}}, Blocks(2, 1000)));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetOpenCount(), 1);
    // With a single entry each of the four blocks pushes out the one before it. The second pass
    // finds block 0 gone and decompresses all four again, which makes 8.
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(ReadStream(*reader, 0, 4000), data);
    EXPECT_EQ(reader->GetCacheEntryCount(), 1u) << "one reader at a time needs one entry";
    EXPECT_EQ(reader->GetBlockDecompressionCount(), 8u);
    // Offset 3500 lies in block 3, the last one that the passes left in the entry.
    EXPECT_EQ(ReadStream(*reader, 3500, 10), Slice(data, 3500, 10));
    EXPECT_EQ(reader->GetBlockDecompressionCount(), 8u) << "the block still cached is reused";
    // Giving up the last open also drops the cached blocks, so the read after Acquire has to
    // decompress again.
    reader->Release();
    EXPECT_EQ(reader->GetOpenCount(), 0);
    EXPECT_EQ(reader->GetCacheEntryCount(), 0u);
    ASSERT_TRUE(reader->Acquire());
    EXPECT_EQ(ReadStream(*reader, 0, 10), Slice(data, 0, 10)) << "reopened after the close";
    reader->Release();
}

TEST_F(ArchiveStorageReaderTest, ThreadsReadingOneWholeBlockDecompressItOnce)
{
    const Bytes data = MixedData(1 << 20, 6);
    ArchiveStorageReader* reader = Open(WriteArchive({{"n", data}}, Blocks(1, 1 << 20)));
    ASSERT_NE(reader, nullptr);
    std::atomic<int> ready{0};
    std::atomic<int> matches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            // Holds each thread back until all four have started, so that their reads meet on a
            // block that nobody has decompressed yet.
            while (ready.load() < 4)
            {
            }
            // The ranges start 1000 bytes apart and overlap, and the furthest ends at 3000 +
            // 50000, well inside the single block.
            const uint64_t offset = uint64_t(t) * 1000;
            Bytes out(50000);
            uint64_t got = 0;
            if (reader->Read(offset, out.size(), out.data(), got) && got == out.size() &&
                std::equal(out.begin(), out.end(), data.begin() + offset))
                matches.fetch_add(1);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(matches.load(), 4);
    // One thread fills the entry and the others have to wait for it; filling it separately would
    // raise this count.
    EXPECT_EQ(reader->GetBlockDecompressionCount(), 1u);
    reader->Release();
}

TEST_F(ArchiveStorageReaderTest, OlderWebDirectoryIsFoundInTheData)
{
    const std::vector<Node> nodes = {{"level0", MixedData(70000, 1)}, {"sharedassets0.assets", MixedData(9000, 2)}};
    ArchiveStorageReader* reader = Open(WriteOlderWebOrRaw(nodes, true));
    ASSERT_NE(reader, nullptr);
    EXPECT_FALSE(reader->IsDirectoryKnown());
    EXPECT_TRUE(reader->GetNodes().empty());
    // The first read at offset 0 is too short for the directory: it is collected and parsed later.
    EXPECT_EQ(ReadStream(*reader, 0, 3).size(), 3u);
    EXPECT_FALSE(reader->IsDirectoryKnown());
    // Continues at 3, right behind the bytes already collected, so the directory is complete from
    // offset 0 and can be parsed.
    ReadStream(*reader, 3, 100);
    ASSERT_TRUE(reader->IsDirectoryKnown());
    ASSERT_EQ(reader->GetNodes().size(), 2u);
    const ArchiveNode& second = reader->GetNodes()[1];
    EXPECT_EQ(second.flags, 4u);
    EXPECT_EQ(ReadStream(*reader, second.offset, second.size), nodes[1].data) << "read through the 8-byte gap";
    reader->Release();
}

TEST_F(ArchiveStorageReaderTest, OpenFailuresAndRefusalsAreLogged)
{
    // A null reader stands for both truncation and refusal, so the code from the parse is needed
    // to tell them apart.
    int result = 0;
    {
        ConsoleRecorder console;
        ArchiveStorageReader* reader = ONDREL_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
        m_Readers.push_back(reader);
        EXPECT_EQ(reader->ReadHeader(FileSystemEntry(PathOf("missing").c_str()), 0, true), -1);
        EXPECT_NE(console.text.find("Unable to open archive file: " + PathOf("missing")), std::string::npos);
        EXPECT_EQ(reader->GetOpenCount(), 0) << "a failed open leaves no count behind";
    }
    {
        ConsoleRecorder console;
        // Version 7 makes the header invalid, not short, so the answer is -1 and the log names the
        // archive.
        EXPECT_EQ(Open(WriteArchive({{"n", MixedData(10)}}, [] { Options o; o.version = 7; return o; }()), &result), nullptr);
        EXPECT_EQ(result, -1);
        EXPECT_NE(console.text.find("Unable to read header from archive file: "), std::string::npos);
    }
    {
        ConsoleRecorder console;
        const Bytes whole = WriteArchive({{"n", MixedData(10)}});
        // 20 bytes hold the signature and the version but end before the header does, which gives
        // 1.
        EXPECT_EQ(Open(Bytes(whole.begin(), whole.begin() + 20), &result), nullptr);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(console.text.find("Unable to read header"), std::string::npos) << "truncation is not logged";
    }
}
}

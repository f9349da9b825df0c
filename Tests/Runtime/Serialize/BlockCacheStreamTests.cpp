// Block-cached streams: the reader's bounds rules, block crossings, the memory cachers, the
// file cacher's slots and read-ahead, and resource images.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/BlockCacheReader.h"
#include "Runtime/Serialize/BlockCacheWriter.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// Checks block-wise reading and writing against known byte sequences, mostly with 256-byte blocks
// so that boundaries are easy to hit. A BlockCacheReader or BlockCacheWriter turns byte positions
// into block locks on a cacher, which is backed either by memory blocks or by a file read through
// an async manager. Some tests go through the reader or writer, others call the cacher directly to
// see its slots, block ends and zero filling. LogCapture collects the error messages, whose number
// matters as much as the values read. ResourceImage is tested apart from the cachers.
const char* const kBoundsMessage = "The file 'none' is corrupted! Remove it and launch ondrel again!\n[Position out of bounds!]";

// Splits bytes into separately allocated blocks, as a MemoryCacherReadBlocks expects them.
struct MemoryBlocks
{
    // The last block is zero-padded to the full block size, so 700 bytes in blocks of 256 give
    // three blocks, the third with 188 bytes of data. Empty input gives no block at all.
    MemoryBlocks(const std::vector<uint8_t>& bytes, size_t blockSize)
    {
        for (size_t at = 0; at < bytes.size(); at += blockSize)
        {
            storage.emplace_back(blockSize, 0);
            std::memcpy(storage.back().data(), bytes.data() + at, std::min(blockSize, bytes.size() - at));
        }
        for (auto& block : storage)
            pointers.push_back(block.data());
    }
    // Owns the bytes that the entries of pointers refer to, so this object has to outlive a cacher
    // built on them.
    std::vector<std::vector<uint8_t>> storage;
    std::vector<uint8_t*> pointers;
};

// Counts the block locks of a memory cacher, which tells fast paths from slow ones.
class CountingCacher : public MemoryCacherReadBlocks
{
public:
    using MemoryCacherReadBlocks::MemoryCacherReadBlocks;
    // Counts before forwarding, so a lock that yields an empty block counts too.
    void LockCacheBlock(int block, uint8_t** start, uint8_t** end) override
    {
        ++locks;
        MemoryCacherReadBlocks::LockCacheBlock(block, start, end);
    }
    int locks = 0;
};

// Copies instead of casting because positions such as 254 are not aligned for a 32-bit load.
uint32_t Expected32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}
}

TEST(BlockCacheReader, BoundsTable)
{
    // Four full blocks, so the end of the file is also a block end.
    const std::vector<uint8_t> bytes = SequenceBytes(1024);
    MemoryBlocks blocks(bytes, 256);
    struct Case
    {
        const char* what;
        size_t rangeStart, rangeSize, position;
        bool inRange;
        size_t messages;
        int extraLocks;
    };
    // Each violated limit (file end, range end, range start) adds one message. A 4-byte read at
    // 1022 ends at 1026: with range 0..2000 only the file end is broken, with range 1023..1024 all
    // three are. In the last row the end would wrap around to 2, yet both upper limits must still
    // report. The one extra lock belongs to the read over bytes 254..257, which needs block 1 as
    // well.
    const Case cases[] = {
        {"inside a block", 0, 1024, 16, true, 0, 0},
        {"ends exactly at the block end", 0, 1024, 252, true, 0, 0},
        {"straddles a block boundary", 0, 1024, 254, true, 0, 1},
        {"before the range start", 300, 100, 200, false, 1, 0},
        {"past the range end", 0, 100, 98, false, 1, 0},
        {"past the file but inside the range", 0, 2000, 1022, false, 1, 0},
        {"past file, range end and before start", 1023, 1, 1022, false, 3, 0},
        {"near SIZE_MAX", 0, 1024, std::numeric_limits<size_t>::max() - 1, false, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Log, cacher and reader are new for each row, because a reader that has reported once
        // stays silent and would hide the messages of later rows.
        LogCapture log;
        CountingCacher cacher(blocks.pointers.data(), bytes.size(), 256);
        BlockCacheReader reader;
        reader.InitRead(cacher, c.rangeStart, c.rangeSize);
        // Taken after InitRead, so that only locks caused by the read itself are counted.
        const int locksBefore = cacher.locks;
        const size_t before = reader.GetPosition();
        // A nonzero start value shows that a failed read stores zero instead of leaving the
        // variable alone.
        uint32_t value = 0xDEADBEEF;
        reader.ReadAt(value, c.position);
        EXPECT_EQ(value, c.inRange ? Expected32(bytes, c.position) : 0u);
        EXPECT_EQ(log.Entries().size(), c.messages);
        for (const CapturedLog& entry : log.Entries())
        {
            EXPECT_EQ(entry.message, kBoundsMessage);
            EXPECT_EQ(entry.mode, 0x8011);
        }
        EXPECT_EQ(cacher.locks - locksBefore, c.extraLocks);
        // A failed read does not move the reader; after the first failing call it is silent.
        uint64_t later = 1;
        reader.ReadAt(later, 5000);
        EXPECT_EQ(later, 0u);
        const size_t afterFirstFailure = log.Entries().size();
        // The in-range rows all use range 0..1024, so position 5000 breaks both the file end and
        // the range end: two messages. The other rows have already reported, and the count stays
        // as it was.
        EXPECT_EQ(afterFirstFailure, c.inRange ? 2u : c.messages);
        reader.ReadAt(later, 6000);
        reader.LockCacheBlockBounded(7000);
        EXPECT_EQ(log.Entries().size(), afterFirstFailure);
        // A successful ReadAt leaves the reader just behind the value, at position + 4. End also
        // gives up the current block, hence the block number of -1 below; it must therefore come
        // after the last read.
        EXPECT_EQ(reader.End(), c.inRange ? c.position + 4 : before);
        EXPECT_EQ(reader.GetBlockNumber(), -1);
    }
}

TEST(BlockCacheReader, ReadsEveryWidthAndBulkRunsOverBothCachers)
{
    const std::vector<uint8_t> bytes = SequenceBytes(3000);
    MemoryBlocks blocks(bytes, 256);
    TempFile file(bytes);
    FakeAsyncReadManager manager(true);
    MemoryCacherReadBlocks memory(blocks.pointers.data(), bytes.size(), 256);
    FileCacherRead fileCacher(kMemSerialization, core::string(file.Path().c_str()), 256, true, manager);
    // Both cachers hold the same bytes in blocks of the same size, so one set of checks holds for
    // either.
    for (CacheReaderBase* cacher : {static_cast<CacheReaderBase*>(&memory), static_cast<CacheReaderBase*>(&fileCacher)})
    {
        LogCapture log;
        BlockCacheReader reader;
        reader.InitRead(*cacher, 0, bytes.size());
        // Takes a byte position, not a block number. From 253 the reads cover 253, 254..255,
        // 256..259 and 260..267, so the 2-byte value ends exactly at the block end and the next
        // one starts a new block.
        reader.LockCacheBlockBounded(253);
        uint8_t a;
        uint16_t b;
        uint32_t c;
        uint64_t d;
        reader.Read(a);
        reader.Read(b);
        reader.Read(c);
        reader.Read(d);
        EXPECT_EQ(a, bytes[253]);
        EXPECT_EQ(std::memcmp(&b, &bytes[254], 2), 0);
        EXPECT_EQ(std::memcmp(&c, &bytes[256], 4), 0);
        EXPECT_EQ(std::memcmp(&d, &bytes[260], 8), 0);
        // Bytes 508..515 lie across the boundary at 512.
        reader.ReadAt(d, 508);
        EXPECT_EQ(std::memcmp(&d, &bytes[508], 8), 0);

        // A bulk run from an unaligned position: head, whole blocks directly, then the tail.
        std::vector<uint8_t> run(1900);
        // From 30 the run takes 226 bytes up to 256, six whole blocks up to 1792 and 138 bytes of
        // block 7, which makes 1900.
        reader.LockCacheBlockBounded(30);
        reader.Read(run.data(), run.size());
        EXPECT_EQ(std::memcmp(run.data(), &bytes[30], run.size()), 0);
        EXPECT_EQ(reader.GetPosition(), 1930u);
        // 1930 + 1000 = 2930, which Align4 rounds up to 2932, still inside the 3000 bytes.
        reader.Skip(1000);
        reader.Align4();
        EXPECT_EQ(reader.End(), 2932u);
        EXPECT_TRUE(log.Entries().empty());
    }
}

TEST(BlockCacheReader, AlignAtAMultipleOfFourMovesNothing)
{
    const std::vector<uint8_t> bytes = SequenceBytes(64);
    MemoryBlocks blocks(bytes, 256);
    MemoryCacherReadBlocks cacher(blocks.pointers.data(), bytes.size(), 256);
    BlockCacheReader reader;
    reader.InitRead(cacher, 0, bytes.size());
    reader.Skip(8);
    reader.Align4();
    EXPECT_EQ(reader.GetPosition(), 8u);
    // Position 9 is rounded up to 12, while the 8 above stayed put.
    reader.Skip(1);
    reader.Align4();
    EXPECT_EQ(reader.End(), 12u);
}

TEST(BlockCacheWriter, WriteEndingAtBlockEndMovesOnAndReadsBackTheSame)
{
    BlockMemoryCacheWriter memory(kMemSerialization);
    BlockCacheWriter writer;
    writer.InitWrite(memory);
    // 63 values of 4 bytes fill 252 bytes and leave room for exactly one more in the first block.
    for (uint32_t i = 0; i < 63; ++i)
        writer.Write(i);
    EXPECT_EQ(memory.GetBlockCount(), 1u);
    writer.Write(uint32_t(0xAABBCCDD)); // ends exactly at the block end
    EXPECT_EQ(memory.GetBlockCount(), 2u);
    EXPECT_EQ(writer.GetPosition(), 256u);
    writer.Write(uint8_t(1));
    writer.Align4();
    writer.Align4();
    EXPECT_EQ(writer.GetPosition(), 260u);
    // Goes back over written data: the value replaces the last two bytes of the first block and
    // the 1 stored at 256. The writer then returns to 260, behind the padding.
    writer.SetPosition(254);
    writer.Write(uint32_t(0x11223344)); // straddles
    writer.SetPosition(260);
    const std::vector<uint8_t> big = SequenceBytes(600);
    writer.Write(big.data(), big.size());
    EXPECT_TRUE(writer.CompleteWriting());
    // 260 + 600 = 860; the step back to 254 does not shorten the file.
    EXPECT_EQ(memory.GetFileLength(), 860u);
    EXPECT_EQ(memory.GetLockCount(), 0);

    // Reads the writer's own blocks without a copy, so the writer's memory has to stay alive for
    // as long as this cacher is used.
    MemoryCacherReadBlocks cacher(memory.GetCacheBlocks(), memory.GetFileLength(), 256);
    BlockCacheReader reader;
    reader.InitRead(cacher, 0, cacher.GetFileLength());
    uint32_t value;
    // Offset 248 holds value number 248 / 4 = 62, the last one the straddling write left whole
    // along with its neighbours before it.
    reader.ReadAt(value, 248);
    EXPECT_EQ(value, 62u);
    reader.ReadAt(value, 254);
    EXPECT_EQ(value, 0x11223344u);
    uint8_t one;
    reader.ReadAt(one, 258);
    EXPECT_EQ(one, 0u); // the straddling write overwrote bytes 254..257 only; 258 is padding
    std::vector<uint8_t> back(600);
    reader.LockCacheBlockBounded(260);
    reader.Read(back.data(), back.size());
    EXPECT_EQ(back, big);
    EXPECT_EQ(reader.End(), 860u);
}

TEST(BlockMemoryCacheWriter, KeepsBlocksForTheLengthAndAnswersItsQueries)
{
    LogCapture log;
    // The number kept is length / 256 + 1: 512 gives 3, while 0 and 255 give 1. A length that is a
    // multiple of the block size thus keeps an empty block behind the data.
    for (auto [length, kept] : {std::pair<size_t, size_t>{512, 3}, {0, 1}, {255, 1}})
    {
        BlockMemoryCacheWriter memory(kMemSerialization);
        uint8_t* start;
        uint8_t* end;
        // Locking block 3 of an empty writer creates blocks 0 to 3, which gives the trim in
        // CompleteWriting something to remove.
        memory.LockCacheBlock(3, &start, &end);
        EXPECT_EQ(end - start, 256);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(start) % 16, 0u);
        memory.UnlockCacheBlock(3);
        EXPECT_EQ(memory.GetBlockCount(), 4u);
        EXPECT_TRUE(memory.CompleteWriting(length));
        EXPECT_EQ(memory.GetBlockCount(), kept);
        EXPECT_EQ(memory.GetPathName(), "MemoryStream");
        EXPECT_FALSE(memory.IsFileBacked());
        EXPECT_EQ(memory.GetCacheSize(), 256u);
    }
    BlockMemoryCacheWriter memory(kMemSerialization);
    EXPECT_EQ(memory.GetAddressOfMemory(), nullptr);
    EXPECT_EQ(log.Count("GetAddressOfMemory called on CacheWriterBase which does not support it"), 1u);
}

TEST(MemoryCacherReadBlocks, DirectReadSpansBlocksAndPastTheEndIsEmpty)
{
    const std::vector<uint8_t> bytes = SequenceBytes(700);
    MemoryBlocks blocks(bytes, 256);
    MemoryCacherReadBlocks cacher(blocks.pointers.data(), bytes.size(), 256);
    EXPECT_EQ(cacher.GetPathName(), "none");
    EXPECT_EQ(cacher.GetAddressOfMemory(), blocks.pointers[0]);
    std::vector<uint8_t> out(600);
    // Bytes 50..649 touch all three blocks.
    cacher.DirectRead(out.data(), 50, out.size());
    EXPECT_EQ(std::memcmp(out.data(), &bytes[50], out.size()), 0);

    uint8_t* start;
    uint8_t* end;
    cacher.LockCacheBlock(2, &start, &end);
    // The end is cut at the file length, not at the block size: 188 bytes although the storage
    // holds 256.
    EXPECT_EQ(end - start, 700 - 512);
    cacher.LockCacheBlock(3, &start, &end);
    EXPECT_EQ(start, end);
    // The 0xFF filling proves that the 50 bytes past the end of the file are written as zeros and
    // not just skipped.
    std::vector<uint8_t> tail(100, 0xFF);
    cacher.DirectRead(tail.data(), 650, tail.size());
    EXPECT_EQ(std::memcmp(tail.data(), &bytes[650], 50), 0);
    EXPECT_EQ(tail[50], 0);
    EXPECT_EQ(tail[99], 0);
}

TEST(FileCacherRead, SlotChoiceWithAndWithoutReadAhead)
{
    const std::vector<uint8_t> bytes = SequenceBytes(1000);
    TempFile file(bytes);
    const core::string path(file.Path().c_str());
    uint8_t* start;
    uint8_t* end;
    {
        FakeAsyncReadManager manager(true);
        FileCacherRead cacher(kMemSerialization, path, 256, false, manager);
        EXPECT_EQ(cacher.GetFileLength(), 1000u);
        for (int block = 0; block < 3; ++block)
        {
            cacher.LockCacheBlock(block, &start, &end);
            // Without read-ahead each block goes into slot 1 and slot 0 stays unused at -1.
            EXPECT_EQ(cacher.GetSlotBlock(1), block);
            EXPECT_EQ(cacher.GetSlotBlock(0), -1);
            EXPECT_TRUE(cacher.IsSlotLocked(1));
            EXPECT_EQ(std::memcmp(start, &bytes[block * 256], 256), 0);
            cacher.UnlockCacheBlock(block);
        }
        EXPECT_EQ(manager.requestedOffsets, (std::vector<uint64_t>{0, 256, 512}));
    }
    {
        FakeAsyncReadManager manager(false);
        FileCacherRead cacher(kMemSerialization, path, 256, true, manager);
        cacher.LockCacheBlock(0, &start, &end);
        EXPECT_EQ(cacher.GetSlotBlock(1), 0);
        EXPECT_EQ(cacher.GetSlotBlock(0), 1); // queued ahead, not waited for
        cacher.UnlockCacheBlock(0);
        cacher.LockCacheBlock(1, &start, &end);
        EXPECT_EQ(std::memcmp(start, &bytes[256], 256), 0);
        // Block 1 was already in slot 0, so slot 1 is free to take block 2 as the next read-ahead.
        EXPECT_EQ(cacher.GetSlotBlock(1), 2);
        cacher.UnlockCacheBlock(1);
        cacher.LockCacheBlock(3, &start, &end);
        EXPECT_EQ(end - start, 1000 - 768);
        // Offset 256 appears once, as the queued read was used and not repeated. Nothing follows
        // 768, because block 4 would start at 1024, past the 1000 bytes.
        EXPECT_EQ(manager.requestedOffsets, (std::vector<uint64_t>{0, 256, 512, 768}));
        cacher.UnlockCacheBlock(3);
    }
}

TEST(FileCacherRead, FailedRequestReadsZerosAndReportsOnce)
{
    const std::vector<uint8_t> bytes = SequenceBytes(600);
    TempFile file(bytes);
    LogCapture log;
    FakeAsyncReadManager manager(true);
    FileCacherRead cacher(kMemSerialization, core::string(file.Path().c_str()), 256, false, manager);
    uint8_t* start;
    uint8_t* end;
    cacher.LockCacheBlock(0, &start, &end); // a good read first fills the buffer
    cacher.UnlockCacheBlock(0);
    manager.FailNext(1);
    cacher.LockCacheBlock(1, &start, &end);
    ASSERT_EQ(end - start, 256);
    // Without read-ahead both blocks share slot 1, so the zeros show that the data of block 0 was
    // cleared out of the buffer.
    EXPECT_EQ(std::vector<uint8_t>(start, end), std::vector<uint8_t>(256, 0));
    cacher.UnlockCacheBlock(1);
    // A second lock of the same block must not add another message.
    cacher.LockCacheBlock(1, &start, &end);
    cacher.UnlockCacheBlock(1);
    const std::string message = "The file '" + std::string(cacher.GetPathName().c_str()) +
                                "' is corrupted! Remove it and launch ondrel again!\n[Position out of bounds!]";
    EXPECT_EQ(log.Count(message), 1u);
    EXPECT_EQ(log.Entries().back().mode, 0x8011);
}

TEST(FileCacherRead, DirectReadPastTheEndReadsWhatExists)
{
    const std::vector<uint8_t> bytes = SequenceBytes(300);
    TempFile file(bytes);
    LogCapture log;
    FakeAsyncReadManager manager(true);
    FileCacherRead cacher(kMemSerialization, core::string(file.Path().c_str()), 256, false, manager);
    std::vector<uint8_t> out(100, 0xEE);
    cacher.DirectRead(out.data(), 250, out.size());
    EXPECT_EQ(std::memcmp(out.data(), &bytes[250], 50), 0);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 50, out.end()), std::vector<uint8_t>(50, 0));
    // Only 300 - 250 = 50 bytes exist for the 100 requested. This must hold before the first log
    // entry is looked at below.
    ASSERT_EQ(log.Count("m_FileSize - position < size"), 1u);
    EXPECT_EQ(log.Entries()[0].mode, 0x8011);
    EXPECT_EQ(cacher.GetAddressOfMemory(), nullptr);
    EXPECT_EQ(log.Count("GetAddressOfMemory called on CacheReaderBase which does not support it"), 1u);
}

TEST(FileCacherRead, ReadsThroughTheRealManager)
{
    const std::vector<uint8_t> bytes = SequenceBytes(5000);
    TempFile file(bytes);
    AsyncReadManager manager;
    // Declared after the manager and before the reader, so destruction runs reader, cacher,
    // manager and nothing outlives what it uses.
    FileCacherRead cacher(kMemSerialization, core::string(file.Path().c_str()), 1024, true, manager);
    BlockCacheReader reader;
    reader.InitRead(cacher, 0, bytes.size());
    std::vector<uint8_t> out(bytes.size());
    // Single-byte reads pass each block boundary in turn: 5000 bytes in blocks of 1024 make five
    // blocks, the last with 904 bytes.
    for (size_t i = 0; i < out.size(); ++i)
        reader.Read(out[i]);
    EXPECT_EQ(out, bytes);
    EXPECT_EQ(reader.End(), bytes.size());
}

TEST(ResourceImage, ReadsTheWholeFileOrHoldsNothing)
{
    const std::vector<uint8_t> bytes = SequenceBytes(77);
    TempFile file(bytes);
    LogCapture log;
    ResourceImage image(core::string(file.Path().c_str()));
    ASSERT_EQ(image.GetSize(), 77u);
    ASSERT_NE(image.GetData(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.GetData()) % 16, 0u);
    EXPECT_EQ(std::memcmp(image.GetData(), bytes.data(), 77), 0);
    EXPECT_TRUE(log.Entries().empty());

    ResourceImage missing(core::string((file.Path() + ".missing").c_str()));
    EXPECT_EQ(missing.GetSize(), 0u);
    EXPECT_EQ(log.Count("Resource image couldn't be loaded completely"), 1u);

    // A file that holds less than it stated when opened: the read fails, the buffer goes.
    const std::vector<uint8_t> longer = SequenceBytes(5000);
    TempFile shrinking(longer);
    ResourceImage stated(core::string(shrinking.Path().c_str()));
    // Shrinks the file after the constructor has taken its size but before GetData asks for the
    // bytes, which is when they are read.
    std::filesystem::resize_file(shrinking.Path(), 10);
    EXPECT_EQ(stated.GetData(), nullptr);
    // The count includes the message from the missing file above.
    EXPECT_EQ(log.Count("Resource image couldn't be loaded completely"), 2u);
}

// Stated sizes (sparse files): nothing is read or reserved until asked for, a range is read on
// its own, and a size beyond 32 bits leaves the image empty.
TEST(ResourceImage, StatedSizesAreReadOnlyWhenAsked)
{
    const struct
    {
        uint64_t stated;
        uint32_t size;
        // 2^32 - 1 is the largest size that fits into 32 bits; one byte more gives size 0 and one
        // error.
        size_t errors;
    } rows[] = {{0, 0, 0}, {1, 1, 0}, {(uint64_t(1) << 32) - 1, 0xFFFFFFFFu, 0}, {uint64_t(1) << 32, 0, 1}};
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemResource);
    for (const auto& row : rows)
    {
        TempFile file(std::vector<uint8_t>{});
        std::filesystem::resize_file(file.Path(), row.stated);
        LogCapture log;
        const size_t usedBefore = allocator->GetAllocatedMemorySize();
        ResourceImage image(core::string(file.Path().c_str()));
        EXPECT_EQ(image.GetSize(), row.size) << row.stated;
        EXPECT_EQ(log.Count("Resource image couldn't be loaded completely"), row.errors) << row.stated;
        // The margin of 1 MiB lets small allocations pass but would catch a buffer reserved for
        // the row of nearly 4 GiB.
        EXPECT_LT(allocator->GetAllocatedMemorySize(), usedBefore + (1u << 20)) << row.stated;
        // Starts with a nonzero byte, so a zero found later must come from the read.
        uint8_t tail[16] = {1};
        const bool inside = row.size >= sizeof(tail);
        // Files shorter than 16 bytes are asked for 16 from offset 0 and must refuse. The large
        // one is read at 0xFFFFFFEF, ending exactly at its size.
        EXPECT_EQ(image.Read(row.size >= sizeof(tail) ? row.size - sizeof(tail) : 0, sizeof(tail), tail), inside) << row.stated;
        if (inside)
        {
            EXPECT_EQ(tail[0], 0) << "a sparse file reads as zeros";
        }
        // For the largest size, offset 0xFFFFFFFF plus 1 is 0 in 32 bits, so this row also covers
        // a bounds check that wraps.
        EXPECT_FALSE(image.Read(row.size, 1, tail)) << "past the end";
    }
}

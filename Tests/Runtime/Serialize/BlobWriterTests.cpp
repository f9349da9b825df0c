// Blob writer: offset width by target platform, null pointers, byte-swapped offsets and the
// sharing of equal runs.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Serialize/BlobWriter.h"

namespace
{
// Drives a BlobWriter by hand and checks the raw bytes it leaves. Each test pushes a root frame,
// writes offset pointers into it and reads them back through ReadOffset, which widens a 4-byte
// offset to 64 bits. Offsets count from the pointer's own position, not from the start of the
// blob. WriteTarget supplies the run a pointer refers to and passes that pointer's record on to
// ReduceCopy.
int64_t ReadOffset(const dynamic_array<uint8_t>& blob, size_t at, size_t width)
{
    if (width == 8)
    {
        int64_t value;
        std::memcpy(&value, blob.data() + at, 8);
        return value;
    }
    int32_t value;
    std::memcpy(&value, blob.data() + at, 4);
    return value;
}

// Appends a structure holding `values` as the target of the pointer just written.
void WriteTarget(BlobWriter& writer, const uint32_t* values, size_t count, BlobWriter::OffsetPointerRecord& record)
{
    writer.Push(count * 4, values, 4);
    // The address is taken only after Push, because growing the output array can move its storage.
    std::memcpy(writer.GetOutput().data() + writer.GetFrames().back().base, values, count * 4);
    writer.Pop();
    // Comes last, when the run's bytes are in place and its frame is popped: sharing depends on
    // the content.
    writer.ReduceCopy(record, 4);
}
}

TEST(BlobWriter, OffsetWidthByTargetPlatform)
{
    struct Case
    {
        int platform;
        size_t width;
    };
    for (Case c : {Case{19, 8}, Case{24, 8}, Case{25, 8}, Case{-2, 8}, Case{0, 4}, Case{9, 4}, Case{-1, 4}})
    {
        dynamic_array<uint8_t> blob(kMemTempAlloc);
        BlobWriter writer(blob, 0, c.platform);
        EXPECT_EQ(writer.Uses64BitOffsets(), c.width == 8) << c.platform;
        writer.Push(16, nullptr, 16);
        // Starting at 4 tells a self-relative offset from an absolute one: 16 - 4 = 12, not 16.
        writer.GetFrames().back().cursor = 4;
        BlobWriter::OffsetPointerRecord record;
        writer.WriteOffsetPointer(true, &record, 16);
        EXPECT_TRUE(writer.IsFrameOpen());
        EXPECT_EQ(writer.GetFrames().back().cursor, 4 + c.width);
        EXPECT_EQ(record.position, 4u);
        EXPECT_EQ(record.target, 16u);
        EXPECT_EQ(record.lengthBefore, 16u);
        EXPECT_EQ(ReadOffset(blob, 4, c.width), 12);
    }
}

TEST(BlobWriter, NullPointerSwapAndAlignFrame)
{
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobWriter writer(blob, kTransferSwapBytes, 9);
    writer.Push(16, nullptr, 4);
    EXPECT_FALSE(writer.IsFrameOpen());
    BlobWriter::OffsetPointerRecord record;
    writer.WriteOffsetPointer(true, &record, 4);
    EXPECT_EQ(ReadOffset(blob, 0, 4), 0x10000000);
    // Reuses the record filled above, so the kNoTarget checks show that a null pointer overwrites
    // all three fields.
    writer.WriteOffsetPointer(false, &record, 4);
    EXPECT_FALSE(writer.IsFrameOpen());
    EXPECT_EQ(ReadOffset(blob, 4, 4), 0);
    EXPECT_EQ(blob.size(), 16u);
    EXPECT_EQ(record.position, BlobWriter::kNoTarget);
    EXPECT_EQ(record.target, BlobWriter::kNoTarget);
    EXPECT_EQ(record.lengthBefore, BlobWriter::kNoTarget);
    writer.GetFrames().back().cursor = 9;
    // The argument is a mask, not an alignment: (9 + 3) & ~3 = 12, whereas 9 is already a multiple
    // of 3.
    writer.AlignFrame(3);
    EXPECT_EQ(writer.GetFrames().back().cursor, 12u);
    EXPECT_FALSE(writer.HasDebugOffsetPointers());
}

TEST(BlobWriter, ReduceCopySharesEqualArrays)
{
    const uint32_t values[4] = {7, 8, 9, 10};
    const uint32_t other[4] = {7, 8, 9, 11};
    for (bool dedup : {false, true})
    {
        dynamic_array<uint8_t> blob(kMemTempAlloc);
        BlobWriter writer(blob, 0, 9);
        writer.SetReduceCopy(dedup);
        writer.Push(12, nullptr, 4);
        BlobWriter::OffsetPointerRecord first, second, third;
        writer.WriteOffsetPointer(true, &first, 4);
        WriteTarget(writer, values, 4, first);
        writer.WriteOffsetPointer(true, &second, 4);
        WriteTarget(writer, values, 4, second);
        writer.WriteOffsetPointer(true, &third, 4);
        WriteTarget(writer, other, 4, third);
        // With sharing the second run is dropped again, so the third starts at 28 and the blob
        // ends at 44 instead of 60.
        EXPECT_EQ(blob.size(), dedup ? 12u + 16 + 16 : 12u + 48);
        const int64_t a = 0 + ReadOffset(blob, 0, 4);
        // When shared, the pointer at 4 stores 8 and so reaches the first run at 12.
        const int64_t b = 4 + ReadOffset(blob, 4, 4);
        const int64_t c = 8 + ReadOffset(blob, 8, 4);
        EXPECT_EQ(a, 12);
        EXPECT_EQ(b, dedup ? 12 : 28);
        EXPECT_EQ(c, dedup ? 28 : 44);
        EXPECT_EQ(std::memcmp(blob.data() + b, values, 16), 0);
        EXPECT_EQ(std::memcmp(blob.data() + c, other, 16), 0);
    }
}

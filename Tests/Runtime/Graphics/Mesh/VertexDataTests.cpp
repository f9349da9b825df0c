// Vertex data: the packing rule, resizing, the stored form and its bad input, and the channel
// conversions (the format matrix, the component rules and reference vectors for float to half).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include "Runtime/Math/HalfFloat.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Memory/MemoryLogCapture.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/SourceDirectory.h"

namespace
{
// Finds the allocator that serves the label at this moment. While the memory manager is inactive
// the fallback allocator takes its place, so the tests hold in both states.
BaseAllocator* AllocatorOf(MemLabelId label)
{
    MemoryManager& memory = GetMemoryManager();
    return memory.IsActive() ? memory.GetAllocator(label) : memory.GetFallbackAllocator();
}

// Starts from the default format of every channel and replaces the ones named by channel index, so
// a test states just what it changes.
std::vector<ChannelFormat> Formats(const std::vector<std::pair<int, ChannelFormat>>& overrides)
{
    std::vector<ChannelFormat> formats(kDefaultChannelFormats, kDefaultChannelFormats + kShaderChannelCount);
    for (const auto& o : overrides)
        formats[size_t(o.first)] = o.second;
    return formats;
}

// Copies the object's memory as it stands, in the machine's byte order, so T must be trivially
// copyable. Used on a channel record, it makes the record's layout in memory the stored layout
// too.
template<class T>
void Append(std::vector<uint8_t>& bytes, const T& value)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(T));
}

// The stored form of a vertex block: mask, count, the channel records and the data bytes.
std::vector<uint8_t> StoredRecord(int32_t mask, uint32_t vertexCount, const std::vector<ChannelInfo>& channels, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> bytes;
    Append(bytes, mask);
    Append(bytes, vertexCount);
    // The channel count is written even when it is 0, because the reader chooses how to interpret
    // the mask and table from it.
    Append(bytes, int32_t(channels.size()));
    for (const ChannelInfo& c : channels)
        Append(bytes, c);
    // The length counts just the data. The zero bytes that bring the record to a multiple of four
    // come after it and are not included.
    Append(bytes, int32_t(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return bytes;
}

// The float-to-half table that start-up fills.
class VertexDataTest : public ::testing::Test
{
protected:
    // Runs before each test, so a test that narrows floats to halves does not rely on another one
    // having filled the table.
    void SetUp() override { InitializeFloatToHalfTable(); }
};
using VertexDataConversionTest = VertexDataTest;

// Builds a full channel table in which the channels not named keep an empty record. Tests for bad
// records use it to put one faulty entry beside a good one.
std::vector<ChannelInfo> EightChannels(std::initializer_list<std::pair<int, ChannelInfo>> present)
{
    std::vector<ChannelInfo> channels(kShaderChannelCount);
    for (const auto& p : present)
        channels[size_t(p.first)] = p.second;
    return channels;
}
} // namespace

TEST_F(VertexDataTest, PackingPlacesChannelsAndStreamsByTheRule)
{
    // The expected channels may be a partial list: a case checks the ones it names and leaves out
    // those another case covers.
    struct Case
    {
        const char* what;
        ShaderChannelMask channels;
        VertexStreamsLayout streams;
        uint32_t vertexCount;
        std::vector<std::pair<int, ChannelInfo>> expected; // channel, {stream, offset, format, dimension}
        std::vector<StreamInfo> streamInfo;                // streams 0.. in order
        uint64_t dataSize;
        ShaderChannelMask current;
    };
    // The position comes first in each case: stream 0, offset 0, three floats, 12 bytes.
    const ChannelInfo position{0, 0, kVertexFormatFloat, 3};
    // With mask 0x0F a vertex is 12 + 12 + 4 + 8 = 36 bytes, so ten take 360. Split in two, the
    // first stream takes 10 * 24 = 240, already a multiple of 16, and the second adds 120. With
    // three vertices the second stream starts at 80 and ends at 80 + 3 * 12 = 116. A channel that
    // no stream's mask holds is dropped from the current mask and takes no space.
    const Case cases[] = {
        {"one stream", 0x0F, kDefaultVertexStreamsLayout, 10,
            {{0, position}, {1, {0, 12, kVertexFormatFloat, 3}}, {2, {0, 24, kVertexFormatColor, 4}}, {3, {0, 28, kVertexFormatFloat, 2}}},
            {{0x0F, 0, 36}}, 360, 0x0F},
        {"split streams", 0x0F, kSplitVertexStreamsLayout, 10,
            {{0, position}, {1, {0, 12, kVertexFormatFloat, 3}}, {2, {1, 0, kVertexFormatColor, 4}}, {3, {1, 4, kVertexFormatFloat, 2}}},
            {{0x03, 0, 24}, {0x0C, 240, 12}}, 360, 0x0F},
        // 3 x 24 = 72 bytes: the second stream starts on the next 16-byte boundary.
        {"split streams, 3 vertices", 0x0F, kSplitVertexStreamsLayout, 3, {{2, {1, 0, kVertexFormatColor, 4}}},
            {{0x03, 0, 24}, {0x0C, 80, 12}}, 116, 0x0F},
        {"a channel in no stream", 0x03, {{0x01, 0, 0, 0}}, 4, {{0, position}, {1, {}}}, {{0x01, 0, 12}}, 48, 0x01},
    };
    for (const Case& c : cases)
    {
        // A fresh object per case, because a resize keeps the channels that are already there.
        VertexData data;
        data.Resize(c.vertexCount, c.channels, 0, c.streams, kDefaultChannelFormats);
        for (const auto& e : c.expected)
            EXPECT_EQ(data.GetChannel(e.first), e.second) << c.what << ", channel " << e.first;
        for (size_t s = 0; s < c.streamInfo.size(); ++s)
            EXPECT_EQ(data.GetStream(int(s)), c.streamInfo[s]) << c.what << ", stream " << s;
        EXPECT_EQ(data.GetDataSize(), c.dataSize) << c.what;
        EXPECT_EQ(data.GetChannelMask(), c.current) << c.what;
    }

    // The block: the data size and 16 spare bytes, zeroed, 32-byte aligned, under "VertexData".
    // The block's own size, not the allocator's total, which other threads' blocks may move.
    BaseAllocator* allocator = AllocatorOf(kMemVertexData);
    VertexData data;
    data.Resize(10, 0x0F, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
    ASSERT_NE(data.GetDataPtr(), nullptr);
    // The size query below is meaningful just for a block this allocator owns, so ownership is
    // asserted first.
    ASSERT_TRUE(allocator->Contains(data.GetDataPtr()));
    // Ten vertices of 36 bytes are 360, and the 16 spare bytes make 376.
    EXPECT_EQ(data.GetDataSize() + VertexData::kSpareBytes, 376u);
    // A pooled allocator (the fallback one, while the memory manager is inactive) reports its rounded block size.
    EXPECT_GE(allocator->GetPtrSize(data.GetDataPtr()), 376u);
    EXPECT_LE(allocator->GetPtrSize(data.GetDataPtr()), 376u + 32u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data.GetDataPtr()) % 32, 0u);
    // Reads past the data size on purpose: the spare bytes must be zero as well.
    EXPECT_EQ(std::vector<uint8_t>(data.GetDataPtr(), data.GetDataPtr() + 376), std::vector<uint8_t>(376, 0));
}

TEST_F(VertexDataTest, ResizeKeepsSurvivingValuesAndConvertsChangedFormats)
{
    VertexData data;
    data.Resize(4, 0x01, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
    StrideIterator<Vector3f> positions = data.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
    // Each x is different and not zero, so a surviving vertex can be told from its neighbours and
    // from a new one.
    for (int i = 0; i < 4; ++i)
        positions[size_t(i)] = Vector3f(float(i + 1), 2.0f, 3.0f);

    // A mask of 0 adds no channel and the position stays. The iterator is made again afterwards
    // because the resize may have moved the block, leaving the old one pointing at released
    // memory.
    data.Resize(6, 0, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
    positions = data.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
    EXPECT_EQ(positions[3], Vector3f(4, 2, 3)) << "the first four survive";
    EXPECT_EQ(positions[4], Vector3f(0, 0, 0)) << "new vertices are zero";
    EXPECT_EQ(positions[5], Vector3f(0, 0, 0));

    // Position float x 3 to half x 4: the fourth component is 1.
    const std::vector<ChannelFormat> halves = Formats({{0, {kVertexFormatFloat16, 4}}});
    // Naming channel 0 again with another format converts the values in place of keeping the
    // bytes. The vertex is now four halves, 8 bytes.
    data.Resize(6, 0x01, 0, kDefaultVertexStreamsLayout, halves.data());
    EXPECT_EQ(data.GetVertexSize(), 8u);
    const uint16_t* h = reinterpret_cast<const uint16_t*>(data.GetDataPtr());
    // 0x3C00 is 1.0 as a half. The x is the converted value, while the w had no source and gets
    // the default for a position.
    EXPECT_EQ(h[0], 0x3C00) << "x = 1";
    EXPECT_EQ(h[3], 0x3C00) << "w = 1";

    // A count of zero gives the block up, so the pointer is null and must not be used for even the
    // spare bytes.
    data.Resize(0, 0, 0, kDefaultVertexStreamsLayout, halves.data());
    EXPECT_EQ(data.GetDataPtr(), nullptr) << "no vertices, no block";
    EXPECT_EQ(data.GetDataSize(), 0u);
}

// Count changes with the layout otherwise kept: one stream (resized where it is), two streams
// (the second stream moves), and a kept channel named again in its own format; values survive
// both ways, new vertices and the spare bytes are zero.
TEST_F(VertexDataTest, CountChangesKeepValuesInEveryStreamLayout)
{
    struct Case
    {
        const char* what;
        VertexStreamsLayout streams;
        ShaderChannelMask addAgain;
    };
    // Naming the position again in the format it already has asks for no real change, but it may
    // take another route through the resize. The values must come out the same.
    const Case cases[] = {{"one stream", kDefaultVertexStreamsLayout, 0}, {"two streams", kSplitVertexStreamsLayout, 0},
        {"position named again", kDefaultVertexStreamsLayout, 0x01}};
    for (const Case& c : cases)
    {
        VertexData data;
        // Mask 0x05 is position and colour, 16 bytes a vertex: side by side in one stream, or 12
        // and 4 in two.
        data.Resize(3, 0x05, 0, c.streams, kDefaultChannelFormats);
        for (uint32_t i = 0; i < 3; ++i)
        {
            data.MakeStrideIterator<Vector3f>(kShaderChannelVertex)[i] = Vector3f(float(i + 1), 0, 0);
            data.MakeStrideIterator<uint32_t>(kShaderChannelColor)[i] = 0x01020304u * (i + 1);
        }
        // Grows from 3 to 5, shrinks to 2, then grows to 4 on the same object, so each step starts
        // from what the one before left.
        for (uint32_t count : {5u, 2u, 4u})
        {
            data.Resize(count, c.addAgain, 0, c.streams, kDefaultChannelFormats);
            ASSERT_EQ(data.GetVertexCount(), count) << c.what;
            // With two streams the colours start at the next multiple of 16 after the positions.
            // For 5 vertices that is 60 rounded up to 64, plus 20, which is 84; for 2 it is 32 + 8
            // = 40. In one stream 5 vertices take 80 bytes.
            EXPECT_EQ(data.GetDataSize(), c.streams.channelMasks[1] != 0 ? (count * 12 + 15) / 16 * 16 + count * 4 : count * 16u) << c.what;
            for (uint32_t i = 0; i < count; ++i)
            {
                // At 5 vertices the original three survive. The shrink to 2 drops the third for
                // good, so at 4 vertices just the first two hold values and vertex 2 must read
                // zero instead of its old contents.
                const bool kept = i < 2 || (count == 5 && i < 3);
                EXPECT_EQ(data.MakeStrideIterator<Vector3f>(kShaderChannelVertex)[i], kept ? Vector3f(float(i + 1), 0, 0) : Vector3f(0, 0, 0))
                    << c.what << ", " << count << " vertices, vertex " << i;
                EXPECT_EQ(data.MakeStrideIterator<uint32_t>(kShaderChannelColor)[i], kept ? 0x01020304u * (i + 1) : 0u)
                    << c.what << ", " << count << " vertices, vertex " << i;
            }
            // The spare bytes move with the end of the data. After a shrink they may lie where
            // vertices used to be, so they have to be cleared again.
            for (size_t b = 0; b < VertexData::kSpareBytes; ++b)
                EXPECT_EQ(data.GetDataPtr()[data.GetDataSize() + b], 0) << c.what << ": spare byte " << b;
        }
    }
}

// Count changes of blocks large enough to be resized where they are: a shrink may leave the
// dropped vertices' bytes in the block, and vertices that come back must read zero all the same.
TEST_F(VertexDataTest, CountChangesOfLargeBlocksZeroEveryVertexThatComesBack)
{
    VertexData data;
    // The model is what the vertex data should hold. A vector drops the elements past a smaller
    // size and fills new ones with the given zero, which is the rule being checked.
    std::vector<Vector3f> model;
    uint32_t round = 0;
    // The counts go down and up again by small and large steps. From 10100 to 10000, 100 vertices
    // or 1200 bytes are dropped, and the next step brings them back.
    for (uint32_t count : {10100u, 10000u, 10100u, 9999u, 10100u, 20000u, 10001u, 10100u})
    {
        data.Resize(count, 0x01, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
        model.resize(count, Vector3f(0, 0, 0));
        ASSERT_EQ(data.GetDataSize(), count * 12u);
        // Made after the resize, since an earlier iterator could point into a block that has
        // moved.
        StrideIterator<Vector3f> positions = data.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
        // Mismatches are counted and reported once per round, as a check per vertex could print
        // thousands of lines.
        size_t wrong = 0;
        for (uint32_t i = 0; i < count; ++i)
            wrong += positions[i] == model[i] ? 0 : 1;
        EXPECT_EQ(wrong, 0u) << count << " vertices";
        for (size_t b = 0; b < VertexData::kSpareBytes; ++b)
            EXPECT_EQ(data.GetDataPtr()[data.GetDataSize() + b], 0) << count << " vertices: spare byte " << b;
        ++round;
        // Each vertex is written again with a nonzero x and the round number as y. Bytes left over
        // from a dropped vertex are therefore never zero, and its y tells which round they came
        // from.
        for (uint32_t i = 0; i < count; ++i)
            positions[i] = model[i] = Vector3f(float(i + 1), float(round), 1.0f);
    }
}

TEST_F(VertexDataTest, PlainFloatLayoutFollowsPositionNormalTangentAndTheTexCoordBytes)
{
    struct Case
    {
        std::vector<std::pair<int, ChannelFormat>> formats;
        ShaderChannelMask channels;
        bool plain;
    };
    // Mask 0x8F has position, normal, colour, first texture coordinate and tangent, all in their
    // default formats. Two halves still count as plain, since the 4 bytes are a multiple of a
    // float's size, but three do not. A normal in signed bytes is not a float column and rules the
    // layout out.
    const Case cases[] = {
        {{}, 0x8F, true},
        {{{3, {kVertexFormatFloat16, 2}}}, 0x0B, true},  // 4 bytes of texture coordinates
        {{{3, {kVertexFormatFloat16, 3}}}, 0x0B, false}, // 6 bytes
        {{{1, {kVertexFormatSNorm8, 4}}}, 0x0B, false},
        {{{2, {kVertexFormatUNorm8, 3}}}, 0x05, true}, // colour takes no part
    };
    for (const Case& c : cases)
    {
        VertexData data;
        const std::vector<ChannelFormat> formats = Formats(c.formats);
        data.Resize(2, c.channels, 0, kDefaultVertexStreamsLayout, formats.data());
        EXPECT_EQ(data.IsPlainFloatLayout(), c.plain) << "channels " << c.channels;
    }
}

TEST_F(VertexDataTest, StoredRecordsReadByTheirChannelTables)
{
    // A written record reads back byte for byte.
    VertexData written;
    // Three positions take 36 bytes and the second stream starts at 48. Colour and texture
    // coordinate add 3 * 12 = 36, so the data is 84 bytes including the gap between the streams.
    written.Resize(3, 0x0D, 0, kSplitVertexStreamsLayout, kDefaultChannelFormats);
    // Multiplying by 7 gives neighbouring bytes different values, and none repeats within 84
    // bytes, so shifted or swapped data is seen. The gap gets values too and must be stored like
    // the rest.
    for (uint64_t i = 0; i < written.GetDataSize(); ++i)
        written.GetDataPtr()[i] = uint8_t(i * 7);
    VertexData read;
    ReadBytes<BinaryReadTransfer>(WriteBytes(written), read);
    EXPECT_EQ(read.GetChannels(), written.GetChannels());
    // The sizes are asserted equal first so that the byte comparison stays within both blocks.
    ASSERT_EQ(read.GetDataSize(), written.GetDataSize());
    EXPECT_EQ(std::memcmp(read.GetDataPtr(), written.GetDataPtr(), size_t(written.GetDataSize())), 0);

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        ShaderChannelMask mask;
        // A null text means the record must be read without a single log entry.
        const char* error; // logged text, or null
    };
    // The older table of six entries has the tangent in its last place, index 5, where the full
    // table has it at index 7. A vertex is 12 + 16 = 28 bytes, so two make the 56 bytes used
    // below.
    const std::vector<ChannelInfo> six = {
        {0, 0, kVertexFormatFloat, 3}, {}, {}, {}, {}, {0, 12, kVertexFormatFloat, 4}};
    // Without a table the layout comes from the mask: 0x23 becomes 0x83 as bit 5 moves to bit 7,
    // and one vertex is 12 + 12 + 16 = 40 bytes. A table of three entries fits no known form, so
    // no channel is kept. The last three records have one bad channel each, with the stream, the
    // format or the dimension one past its limit. That channel is dropped and the position beside
    // it stays, which leaves mask 0x01.
    const Case cases[] = {
        {"six entries: the last is the tangent", StoredRecord(0x81, 2, six, std::vector<uint8_t>(56)), 0x81, nullptr},
        {"no entries: bit 5 of the mask was the tangent", StoredRecord(0x23, 1, {}, std::vector<uint8_t>(40)), 0x83, nullptr},
        {"three entries", StoredRecord(0x01, 1, std::vector<ChannelInfo>(3), {}), 0, "Unknown shader channel count"},
        {"a stream past the fourth", StoredRecord(0x03, 1, EightChannels({{0, {0, 0, 0, 3}}, {1, {4, 12, 0, 3}}}), std::vector<uint8_t>(12)),
            0x01, "Invalid vertex channel 1 (stream 4, format 0, dimension 3)"},
        {"a format past the table", StoredRecord(0x03, 1, EightChannels({{0, {0, 0, 0, 3}}, {1, {0, 12, 13, 3}}}), std::vector<uint8_t>(12)),
            0x01, "Invalid vertex channel 1 (stream 0, format 13, dimension 3)"},
        {"five components", StoredRecord(0x03, 1, EightChannels({{0, {0, 0, 0, 3}}, {1, {0, 12, 0, 5}}}), std::vector<uint8_t>(12)), 0x01,
            "Invalid vertex channel 1 (stream 0, format 0, dimension 5)"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so the count is of this record's messages alone.
        LogCapture log;
        VertexData data;
        ReadBytes<BinaryReadTransfer>(c.bytes, data);
        EXPECT_EQ(data.GetChannelMask(), c.mask) << c.what;
        if (c.error != nullptr)
        {
            // Exactly one message: a bad channel is reported once, however the reader goes over
            // the table.
            EXPECT_EQ(log.CountContaining(c.error), 1u) << c.what;
        }
        else
        {
            EXPECT_TRUE(log.Entries().empty()) << c.what;
        }
    }
    // Reads the six-entry record again to see where the last entry went. It must be found as the
    // tangent, with its offset and format unchanged, and must not also appear as the texture
    // coordinate whose place it held.
    VertexData six2;
    ReadBytes<BinaryReadTransfer>(StoredRecord(0x81, 2, six, std::vector<uint8_t>(56)), six2);
    EXPECT_EQ(six2.GetChannel(kShaderChannelTangent), (ChannelInfo{0, 12, kVertexFormatFloat, 4}));
    EXPECT_FALSE(six2.HasChannel(kShaderChannelTexCoord2));
}

TEST_F(VertexDataTest, AStoredDataSizeBelowTheLayoutIsZeroExtended)
{
    const std::vector<ChannelInfo> positions = EightChannels({{0, {0, 0, kVertexFormatFloat, 3}}});
    // 24 bytes are two of the four positions the record claims, while the layout needs 4 * 12 =
    // 48.
    std::vector<uint8_t> half(24, 0xAB);
    {
        LogCapture log;
        VertexData data;
        ReadBytes<BinaryReadTransfer>(StoredRecord(0x01, 4, positions, half), data);
        EXPECT_EQ(log.CountContaining("its layout needs 48"), 1u);
        ASSERT_EQ(data.GetDataSize(), 48u);
        // Byte 23 is the last one stored and byte 24 the first one added, so these two checks pin
        // the border exactly. The count stays at 4, with the last two vertices at zero.
        EXPECT_EQ(data.GetDataPtr()[23], 0xAB);
        EXPECT_EQ(data.GetDataPtr()[24], 0) << "the rest is zero";
        EXPECT_EQ(data.GetVertexCount(), 4u);
    }
    {
        // More bytes than the layout needs are kept.
        LogCapture log;
        VertexData data;
        ReadBytes<BinaryReadTransfer>(StoredRecord(0x01, 4, positions, std::vector<uint8_t>(60, 1)), data);
        EXPECT_TRUE(log.Entries().empty());
        // The size reported is the stored 60, not the 48 of the layout, so the data size may be
        // larger than the count and stride suggest.
        EXPECT_EQ(data.GetDataSize(), 60u);
    }
    {
        // A count no block of the cap can hold leaves the data empty.
        LogCapture log;
        VertexData data;
        // 2147483647 vertices of 12 bytes are about 25.8 GB, more than 32 bits can express. The
        // record must be turned down by its real size and not by a product that has wrapped round.
        ReadBytes<BinaryReadTransfer>(StoredRecord(0x01, 0x7FFFFFFF, positions, half), data);
        EXPECT_EQ(data.GetVertexCount(), 0u);
        EXPECT_EQ(data.GetDataPtr(), nullptr);
        EXPECT_EQ(log.CountContaining("cannot be made"), 1u);
    }
}

// A refused vertex block: the process's address space is capped a little above what it uses, so
// the allocator refuses the next large block as a device out of memory would. Whichever path asked
// for it (a count change, a new layout, a stored record), the data is left empty rather than
// claiming bytes it does not have, and the next resize works again. Returns 0 when every check holds.
int RunRefusedVertexBlockCheck()
{
    // The first number in statm is the total size of the address space in pages. If it cannot be
    // read the count stays 0 and the check ends with its own code. Each failure here returns a
    // different value from 10 to 17, so the exit status names the step that failed.
    long pages = 0;
    {
        std::ifstream statm("/proc/self/statm");
        statm >> pages;
    }
    if (pages <= 0)
        return 10;
    rlimit cap{};
    // Reads the present limits first so that the hard limit is passed back unchanged. Just the
    // soft limit is lowered, to the current size plus 128 MiB.
    getrlimit(RLIMIT_AS, &cap);
    cap.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(128) << 20);
    if (setrlimit(RLIMIT_AS, &cap) != 0)
        return 11;
    // The refusals are expected to be reported. The two captures take the messages in, and the
    // outcome is judged by the state of the data alone.
    MemoryLogCapture quiet;
    LogCapture log;
    // Far above the 128 MiB of headroom, whereas the blocks of 100 vertices used around it need
    // about 1200 bytes and still fit.
    const uint32_t tooMany = 40u << 20; // 480 MiB of positions
    // Empty means no pointer, no vertices and no bytes, while the channel mask is still the
    // requested one. The layout survives, so a later resize can build on it.
    const auto empty = [](const VertexData& d, ShaderChannelMask mask) {
        return d.GetDataPtr() == nullptr && d.GetVertexCount() == 0 && d.GetDataSize() == 0 && d.GetChannelMask() == mask;
    };
    {
        // A count change of an owned block.
        VertexData data;
        data.Resize(100, 0x01, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
        if (data.GetDataPtr() == nullptr)
            return 12;
        // Marks the old contents. If the failed resize or the one after it handed back old bytes,
        // the zero check at the end of this block would see 0x5A.
        std::memset(data.GetDataPtr(), 0x5A, data.GetDataSize());
        data.Resize(tooMany, 0x01, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
        if (!empty(data, 0x01))
            return 13;
        // After the refusal the data starts from nothing: a modest count must succeed, have 100 *
        // 12 = 1200 bytes and read zero, as the old vertices are gone.
        data.Resize(100, 0x01, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
        if (data.GetDataPtr() == nullptr || data.GetDataSize() != 1200 || data.GetDataPtr()[0] != 0)
            return 14;
    }
    {
        // A new layout, in two streams.
        VertexData data;
        data.Resize(tooMany, 0x05, 0, kSplitVertexStreamsLayout, kDefaultChannelFormats);
        // The stream layout has to be kept along with the mask, though there is no block behind
        // it.
        if (!empty(data, 0x05) || data.GetStreamsLayout().channelMasks[0] == 0)
            return 15;
        // Copying data whose block was refused must give the same empty state, without reading
        // through the null pointer.
        VertexData copy(data, 0x05, kMemVertexData);
        if (!empty(copy, 0x05))
            return 16;
    }
    {
        // A stored record whose layout is zero-extended into a block the allocator refuses; the
        // record's own bytes are skipped.
        const std::vector<ChannelInfo> positions = EightChannels({{0, {0, 0, kVertexFormatFloat, 3}}});
        VertexData data;
        // The record claims 20 * 2^20 positions, 240 MiB, but carries 24 bytes. The large request
        // comes from the layout, so a short record is enough to reach the refusal.
        ReadBytes<BinaryReadTransfer>(StoredRecord(0x01, 20u << 20, positions, std::vector<uint8_t>(24, 0xAB)), data);
        if (!empty(data, 0x01))
            return 17;
    }
    return 0;
}

TEST_F(VertexDataTest, ARefusedBlockLeavesTheDataEmpty)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator stops the process on a refused mapping";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "a sanitizer's allocator stops the process on a refused mapping";
#endif
#endif
    // In this style the child process runs the test program afresh instead of going on from a fork
    // of the current one, whose other threads would be missing.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The check lowers the address space limit of its process, so it runs in a child and the
    // remaining tests keep theirs. Leaving through _Exit skips destructors and exit handlers,
    // which might fail under the limit and hide the result code.
    EXPECT_EXIT(std::_Exit(RunRefusedVertexBlockCheck()), ::testing::ExitedWithCode(0), "");
}

// ---- conversion --------------------------------------------------------------------------------

namespace
{
// One channel of one vertex converted from (format, dimension, bytes) to (format, dimension).
std::vector<uint8_t> ConvertOne(int channel, uint8_t sourceFormat, uint8_t sourceDimension, const std::vector<uint8_t>& source,
    uint8_t destinationFormat, uint8_t destinationDimension, uint8_t fill = 0xEE)
{
    // Both sides have a single stream that holds a single channel at offset 0, so the stride is
    // just the size of that channel. The source stride is taken from the bytes passed in, which
    // must therefore be exactly one vertex.
    StreamInfo sourceStreams[kMaxVertexStreams] = {{1u << channel, 0, uint8_t(source.size())}};
    ChannelInfo sourceChannels[kShaderChannelCount] = {};
    sourceChannels[channel] = ChannelInfo{0, 0, sourceFormat, sourceDimension};
    // Component size times component count: four halves are 8 bytes.
    const uint32_t bytes = uint32_t(GetVertexFormatSize(destinationFormat)) * destinationDimension;
    StreamInfo destinationStreams[kMaxVertexStreams] = {{1u << channel, 0, uint8_t(bytes)}};
    ChannelInfo destinationChannels[kShaderChannelCount] = {};
    destinationChannels[channel] = ChannelInfo{0, 0, destinationFormat, destinationDimension};
    // The filler is neither 0 nor a usual default, so a missing component that is left unwritten
    // does not pass for one set to 0.
    std::vector<uint8_t> out(bytes, fill);
    CopyVertexDataChannels(1, 1u << channel, sourceStreams, sourceChannels, source.data(), destinationStreams, destinationChannels, out.data());
    return out;
}

// Writes out typed values as the bytes a vertex buffer would hold, which lets the cases below
// state input and expected output in their own types.
template<class T>
std::vector<uint8_t> Bytes(std::initializer_list<T> values)
{
    std::vector<uint8_t> bytes;
    for (const T& v : values)
        Append(bytes, v);
    return bytes;
}
} // namespace

TEST_F(VertexDataConversionTest, TheFormatMatrix)
{
    // Supported destinations per source format, bit d for format d (the identity always holds).
    const uint32_t real = 0x1Fu; // float, half, colour, unsigned and signed bytes
    // Bits 7 to 12, the six integer formats. They convert among themselves and not to the formats
    // in bits 0 to 4.
    const uint32_t integers = 0x1F80u;
    // One row per source format. Float and half reach all five real formats, but the colour and
    // the two byte formats reach just float and half, mask 0x03. Formats 5 and 6 convert to
    // nothing but themselves, which the identity test below covers.
    const uint32_t supported[kVertexFormatCount] = {real, real, 0x03, 0x03, 0x03, 0, 0, integers, integers, integers, integers, integers, integers};
    for (int s = 0; s < kVertexFormatCount; ++s)
        for (int d = 0; d < kVertexFormatCount; ++d)
        {
            const bool expected = s == d || (supported[s] & (1u << d)) != 0;
            EXPECT_EQ(IsVertexFormatConversionSupported(s, d), expected) << s << " to " << d;
        }
    // 13 is one past the last format, so the query must check its range before it looks into a
    // table.
    EXPECT_FALSE(IsVertexFormatConversionSupported(13, 0));
}

TEST_F(VertexDataConversionTest, ComponentRules)
{
    struct Case
    {
        const char* what;
        int channel;
        uint8_t sourceFormat, sourceDimension;
        std::vector<uint8_t> source;
        uint8_t destinationFormat, destinationDimension;
        std::vector<uint8_t> expected;
    };
    // 0.5 * 255 = 127.5 rounds to 128, while 1.2 and -0.1 are clamped to 255 and 0. For signed
    // bytes -1 becomes -127, which is 0x81, and 0.003 * 127 = 0.38 rounds to 0. Reading back does
    // not clamp: -128 / 127 = -1.007874. Integers are extended by the source's sign or cut to the
    // low byte, so 0x1234 becomes 0x34. The missing w of a position is 1 when the format changes,
    // but 0 when it stays the same.
    const Case cases[] = {
        {"position to half x 4", kShaderChannelVertex, kVertexFormatFloat, 3, Bytes<float>({1, 2, 3}), kVertexFormatFloat16, 4,
            Bytes<uint16_t>({0x3C00, 0x4000, 0x4200, 0x3C00})},
        {"position to float x 4: same format, w 0", kShaderChannelVertex, kVertexFormatFloat, 3, Bytes<float>({1, 2, 3}), kVertexFormatFloat, 4,
            Bytes<float>({1, 2, 3, 0})},
        {"colour float x 3", kShaderChannelColor, kVertexFormatFloat, 3, Bytes<float>({0.5f, 1.2f, -0.1f}), kVertexFormatColor, 4,
            {128, 255, 0, 0}},
        {"normal to signed bytes", kShaderChannelNormal, kVertexFormatFloat, 3, Bytes<float>({-1, 0.003f, 1}), kVertexFormatSNorm8, 4,
            {0x81, 0, 127, 0}},
        {"tangent w default is 0 in bytes", kShaderChannelTangent, kVertexFormatFloat, 3, Bytes<float>({1, 0, 0}), kVertexFormatUNorm8, 4,
            {255, 0, 0, 0}},
        {"signed byte -128 to float", kShaderChannelNormal, kVertexFormatSNorm8, 1, {0x80}, kVertexFormatFloat, 1, Bytes<float>({-1.007874f})},
        {"unsigned byte 1 to half", kShaderChannelColor, kVertexFormatUNorm8, 1, {1}, kVertexFormatFloat16, 1, Bytes<uint16_t>({0x1C04})},
        {"signed 16 -2 to unsigned 32", kShaderChannelTexCoord0, kVertexFormatSInt16, 1, Bytes<int16_t>({-2}), kVertexFormatUInt32, 1,
            Bytes<uint32_t>({0xFFFFFFFEu})},
        {"unsigned 16 0x1234 to signed 8", kShaderChannelTexCoord0, kVertexFormatUInt16, 1, Bytes<uint16_t>({0x1234}), kVertexFormatSInt8, 1,
            {0x34}},
        {"unsigned 8 widened to 32: zero extended", kShaderChannelTexCoord0, kVertexFormatUInt8, 2, {0xFF, 1}, kVertexFormatSInt32, 3,
            Bytes<int32_t>({255, 1, 0})},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> out = ConvertOne(c.channel, c.sourceFormat, c.sourceDimension, c.source, c.destinationFormat, c.destinationDimension);
        EXPECT_EQ(out, c.expected) << c.what;
    }
    // NaN stays NaN with bit 8 set.
    const float nan = std::nanf("");
    const std::vector<uint8_t> h = ConvertOne(0, kVertexFormatFloat, 1, Bytes<float>({nan}), kVertexFormatFloat16, 1);
    // The low byte comes first in the output, so the half is put together by hand from the two
    // bytes.
    const uint16_t half = uint16_t(h[0] | h[1] << 8);
    // An exponent of all ones with an empty mantissa would be infinity, so the next check, for a
    // nonzero mantissa, is what makes it a NaN.
    EXPECT_EQ(half & 0x7C00, 0x7C00);
    EXPECT_NE(half & 0x3FF, 0);
    EXPECT_NE(half & 0x100, 0);
}

TEST_F(VertexDataConversionTest, ByteToHalfTables)
{
    // The tables are indexed by the raw byte. For the signed one, 0x7F is 127 and 0x81 is -127,
    // which give 1 and -1.
    const uint16_t* u = GetUNorm8ToHalfTable();
    const uint16_t* s = GetSNorm8ToHalfTable();
    EXPECT_EQ(u[0], 0x0000);
    EXPECT_EQ(u[1], 0x1C04);
    EXPECT_EQ(u[255], 0x3C00);
    EXPECT_EQ(s[0x7F], 0x3C00);
    EXPECT_EQ(s[0x81], 0xBC00);
    // -128 / 127 is about -1.00787. The nearest half is 1 + 8 / 1024 = 1.0078125 with the sign bit
    // set, 0xBC08.
    EXPECT_EQ(s[0x80], 0xBC08) << "no clamp to -1";
    // Every entry is the nearest half: no neighbour is closer.
    for (int b = 0; b < 256; ++b)
    {
        const double x = b / 255.0;
        const double error = std::fabs(HalfToFloat(u[b]) - x);
        // For positive halves the bit pattern grows with the value, so adding or subtracting 1
        // gives the neighbour. An equal distance is accepted, since either side of a tie is
        // nearest.
        EXPECT_LE(error, std::fabs(HalfToFloat(uint16_t(u[b] + 1)) - x)) << b;
        // Zero has no smaller positive neighbour: subtracting 1 would wrap to 0xFFFF, a NaN
        // pattern, and the comparison would fail.
        if (u[b] != 0)
        {
            EXPECT_LE(error, std::fabs(HalfToFloat(uint16_t(u[b] - 1)) - x)) << b;
        }
    }
}

TEST_F(VertexDataConversionTest, FloatToHalfMatchesTheReferenceVectors)
{
    std::ifstream file(TestSupport::SourcePath("Tests/Data/half-reference-vectors.tsv"));
    ASSERT_TRUE(file.good()) << "Tests/Data/half-reference-vectors.tsv is missing";
    std::string line;
    int checked = 0;
    while (std::getline(file, line))
    {
        // Blank lines and lines that start with # are notes in the data file and hold no vector.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string floatBits, halfBits, value;
        // The first two columns are hexadecimal bit patterns. The third is read for completeness,
        // and on a failure the whole line is printed.
        fields >> floatBits >> halfBits >> value;
        const uint32_t bits = uint32_t(std::stoul(floatBits, nullptr, 16));
        float f;
        // The bits are copied, not converted from a number, so NaN patterns, subnormals and -0
        // reach the conversion unchanged.
        std::memcpy(&f, &bits, 4);
        const std::vector<uint8_t> out = ConvertOne(0, kVertexFormatFloat, 1, Bytes<float>({f}), kVertexFormatFloat16, 1);
        EXPECT_EQ(uint16_t(out[0] | out[1] << 8), uint16_t(std::stoul(halfBits, nullptr, 16))) << line;
        ++checked;
    }
    // A file that is empty or cut short would otherwise pass without having checked much.
    EXPECT_GT(checked, 60);
}

// Columns of floats narrowed to halves for every pair of component counts agree with the scalar
// rule component by component, whatever mix of normal, subnormal, zero, infinite and NaN values
// shares a vertex; missing components are 0 (w of a position 1.0), and the bytes between the
// vertices are left alone.
TEST_F(VertexDataConversionTest, FloatColumnsNarrowToHalvesByTheScalarRule)
{
    // Float bit patterns put together from sign, exponent and mantissa. Exponents go in steps of 7
    // up to 98, one by one to 145, where halves change from zero through subnormal and normal to
    // overflow, in sevens again to 250, then one by one to 255 for infinity and NaN. Narrowing a
    // normal value drops 13 bits, so 0x1000 is exactly halfway, with 0xFFF and 0x1001 on either
    // side, and 0x7FFFFF carries into the exponent. That makes 82 * 9 * 2 = 1476 values.
    std::vector<uint32_t> values;
    for (uint32_t e = 0; e < 256; e += (e >= 96 && e <= 144) || e >= 250 ? 1 : 7)
        for (uint32_t m : {0u, 1u, 0xFFFu, 0x1000u, 0x1001u, 0x1FFFu, 0x2000u, 0x3000u, 0x7FFFFFu})
            for (uint32_t sign : {0u, 0x80000000u})
                values.push_back(sign | e << 23 | m);
    // The position is the channel with a w default of 1 and the normal stands for those with 0.
    // The output has at least as many components as the input, so each input value is checked.
    for (int channel : {kShaderChannelVertex, kShaderChannelNormal})
        for (uint8_t in = 1; in <= 4; ++in)
            for (uint8_t out = in; out <= 4; ++out)
            {
                // Rounded up so that all the values fit. Places left over in a last vertex would
                // keep the zeros the source is filled with.
                const uint32_t count = uint32_t(values.size() + in - 1) / in;
                // Each stride is 4 or 2 bytes more than its column needs, so the vertices do not
                // touch. Three floats narrowed to four halves have strides of 16 and 10.
                const uint8_t sourceStride = uint8_t(in * 4 + 4);
                const uint8_t destinationStride = uint8_t(out * 2 + 2);
                std::vector<uint8_t> source(size_t(count) * sourceStride, 0);
                // Spreads the values over vertices and components. With three components, value 7
                // goes to vertex 2, component 1, at byte 2 * 16 + 4 = 36. Neighbours in a vertex
                // are often of different kinds, which a kernel that treats a vertex as one unit
                // must handle.
                for (size_t i = 0; i < values.size(); ++i)
                    std::memcpy(&source[i / in * sourceStride + i % in * 4], &values[i], 4);
                StreamInfo sourceStreams[kMaxVertexStreams] = {{1u << channel, 0, sourceStride}};
                ChannelInfo sourceChannels[kShaderChannelCount] = {};
                sourceChannels[channel] = ChannelInfo{0, 0, kVertexFormatFloat, in};
                StreamInfo destinationStreams[kMaxVertexStreams] = {{1u << channel, 0, destinationStride}};
                ChannelInfo destinationChannels[kShaderChannelCount] = {};
                destinationChannels[channel] = ChannelInfo{0, 0, kVertexFormatFloat16, out};
                // The filler marks the gaps, so a write wider than the column shows up in the
                // checks after each vertex.
                std::vector<uint8_t> result(size_t(count) * destinationStride, 0xEE);
                CopyVertexDataChannels(count, 1u << channel, sourceStreams, sourceChannels, source.data(), destinationStreams,
                    destinationChannels, result.data());
                size_t wrong = 0;
                for (uint32_t v = 0; v < count; ++v)
                {
                    const uint8_t* d = &result[size_t(v) * destinationStride];
                    for (int k = 0; k < out; ++k)
                    {
                        // Stays 0 for a component the source lacks, so the failure message prints
                        // a defined value.
                        uint32_t bits = 0;
                        if (k < in)
                            std::memcpy(&bits, &source[size_t(v) * sourceStride + size_t(k) * 4], 4);
                        float f;
                        std::memcpy(&f, &bits, 4);
                        // Halves are compared as integers, so the sign of zero and the payload of
                        // a NaN have to agree as well.
                        const uint16_t expected = k < in ? FloatToHalf(f) : (k == 3 && channel == kShaderChannelVertex ? 0x3C00 : 0);
                        const uint16_t actual = uint16_t(d[2 * k] | d[2 * k + 1] << 8);
                        // The counter goes up on each mismatch, but just the first three of a pair
                        // are printed. The total is checked once after the loop.
                        if (actual != expected && wrong++ < 3)
                            ADD_FAILURE() << "channel " << channel << ", " << int(in) << " to " << int(out) << ": vertex " << v << " component "
                                          << k << " of 0x" << std::hex << bits << " is 0x" << actual << ", not 0x" << expected;
                    }
                    // The two bytes after the column are the gap. A kernel that stores four halves
                    // for a shorter column would overwrite them, and on the last vertex could run
                    // past the buffer.
                    EXPECT_EQ(d[2 * out], 0xEE) << "the gap after vertex " << v;
                    EXPECT_EQ(d[2 * out + 1], 0xEE) << "the gap after vertex " << v;
                }
                EXPECT_EQ(wrong, 0u) << "channel " << channel << ", " << int(in) << " to " << int(out);
            }
}

TEST_F(VertexDataConversionTest, AnUnsupportedPairIsReportedAndTheOtherChannelsConvert)
{
    // Colour x 4 to unsigned bytes x 4 is not in the matrix; the position in the same call converts.
    VertexData source;
    // Mask 0x05 is position and colour. Vertex 1 gets the values, so the copy also has to step by
    // each side's own stride.
    source.Resize(2, 0x05, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
    source.MakeStrideIterator<Vector3f>(kShaderChannelVertex)[1] = Vector3f(2, 0, 0);
    // All bits set, so a colour that was copied after all cannot be mistaken for the zero the
    // destination starts with.
    source.MakeStrideIterator<uint32_t>(kShaderChannelColor)[1] = 0xFFFFFFFFu;
    VertexData destination;
    // Both colour formats take four bytes, so a copy by size alone would go through. It is the
    // format pair that has to be turned down.
    const std::vector<ChannelFormat> formats = Formats({{0, {kVertexFormatFloat16, 4}}, {2, {kVertexFormatUNorm8, 4}}});
    destination.Resize(2, 0x05, 0, kDefaultVertexStreamsLayout, formats.data());
    LogCapture log;
    VertexData::CopyChannels(2, 0x05, source, destination);
    // One message for the channel, not one for each of the two vertices.
    EXPECT_EQ(log.Count("Unsupported conversion of vertex data (format 2 to 3, dimensions 4 to 4)"), 1u);
    // The iterator starts at vertex 1, and 0x4000 is 2.0 as a half.
    EXPECT_EQ(*destination.MakeStrideIterator<uint16_t>(kShaderChannelVertex, 1), 0x4000) << "the position converted";
    // The resize zeroed the destination, and a channel that cannot be converted keeps what was
    // there.
    EXPECT_EQ(*destination.MakeStrideIterator<uint32_t>(kShaderChannelColor, 1), 0u) << "the colour untouched";
    log.Clear();
    // The same unsupported pair with a count of 0 must stay silent, so the count is considered
    // before the formats are reported.
    VertexData::CopyChannels(0, 0x05, source, destination);
    EXPECT_TRUE(log.Entries().empty()) << "no vertices, nothing reported";
}

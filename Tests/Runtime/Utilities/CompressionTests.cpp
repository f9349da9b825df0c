/*
 * Runs the LZ4 and LZMA codecs over generated data, checking both the round trip and the input
 * they have to refuse. Size arguments work in both directions: on the way in they state the bytes
 * available or the room, and on the way out they can hold the bytes used or produced, so they are
 * usually set anew before the next call. LZMA can also stream through a state that is created, fed
 * in pieces and destroyed, while LZ4 refuses to create one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/Utilities/Compression.h"
#include "Tests/Runtime/VirtualFileSystem/ArchiveTestWriter.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestSupport.h"

using archivetest::Bytes;

TEST(Compression, CreateDecompressorByKind)
{
    const struct
    {
        uint32_t kind;
        int expectedKind; // -1: none
        bool logs;
    } rows[] = {{0, -1, false}, {1, 1, false}, {2, 2, false}, {3, 2, false}, {4, -1, true}, {5, -1, true}, {63, -1, true}};
    for (const auto& row : rows)
    {
        ConsoleRecorder console;
        IDecompressor* decompressor = CreateDecompressor(row.kind, kMemFile);
        EXPECT_EQ(decompressor ? int(decompressor->GetKind()) : -1, row.expectedKind) << row.kind;
        const std::string message = "Decompressing this format (" + std::to_string(row.kind) + ") is not supported on this platform.";
        EXPECT_EQ(console.text.find(message) != std::string::npos, row.logs) << console.text;
        if (!row.logs)
        {
            EXPECT_EQ(console.text, "");
        }
        // Also reached with null for the kinds that have no decompressor. The label is the one
        // used to create the object.
        ONDREL_DELETE(decompressor, kMemFile);
    }
}

TEST(Compression, Lz4BoundsAndRefusals)
{
    Lz4Compressor compressor;
    EXPECT_EQ(compressor.GetKind(), kCompressionLz4);
    EXPECT_EQ(compressor.GetMaxCompressedSize(0), 16u);
    // The bound is size + size / 255 + 16, and 1000 / 255 is 3 in whole numbers. Above the largest
    // accepted size the bound is 0.
    EXPECT_EQ(compressor.GetMaxCompressedSize(1000), 1000u + 3 + 16);
    EXPECT_EQ(compressor.GetMaxCompressedSize(0x7E000000u), 0x7E000000u + 0x7E000000u / 255 + 16);
    EXPECT_EQ(compressor.GetMaxCompressedSize(0x7E000001u), 0u);

    const Bytes data = archivetest::MixedData(10000);
    Bytes packed(compressor.GetMaxCompressedSize(uint32_t(data.size())));
    // Goes in as the room in the destination, so 0 has to fail.
    uint64_t size = 0;
    EXPECT_FALSE(compressor.Compress(data.data(), data.size(), packed.data(), size)) << "no room at all";
    size = packed.size();
    // The data is really 10000 bytes long, so this size must be refused before anything is read.
    // The next call does the same with the destination's room.
    EXPECT_FALSE(compressor.Compress(data.data(), kLz4MaxSize + 1, packed.data(), size));
    size = kLz4MaxSize + 1;
    EXPECT_FALSE(compressor.Compress(data.data(), data.size(), packed.data(), size));
    size = packed.size();
    ASSERT_TRUE(compressor.Compress(data.data(), data.size(), packed.data(), size));
    EXPECT_EQ(size, archivetest::Lz4(data).size());

    Lz4Decompressor decompressor;
    Bytes out(data.size());
    uint64_t source = size, produced = out.size();
    ASSERT_TRUE(decompressor.Decompress(packed.data(), source, out.data(), produced));
    EXPECT_EQ(source, size) << "the source size is left as it was";
    EXPECT_EQ(produced, data.size());
    EXPECT_EQ(out, data);
    // One byte too little room is a failure, not a shortened result.
    produced = data.size() - 1;
    EXPECT_FALSE(decompressor.Decompress(packed.data(), source, out.data(), produced)) << "destination too small";
    source = kLz4MaxSize + 1;
    produced = out.size();
    EXPECT_FALSE(decompressor.Decompress(packed.data(), source, out.data(), produced));

    void* state = nullptr;
    // Without a state there is no streaming either, even for a block that the whole-buffer call
    // accepts.
    EXPECT_FALSE(decompressor.CreateState(state));
    source = size;
    produced = out.size();
    EXPECT_FALSE(decompressor.DecompressStream(state, packed.data(), source, out.data(), produced, true));
}

TEST(Compression, LzmaWholeBufferWithAndWithoutEndMarker)
{
    const Bytes data = archivetest::MixedData(200000, 7);
    LzmaDecompressor decompressor;
    // The output size is known from produced, so the end marker is optional here.
    for (bool endMarker : {false, true})
    {
        const Bytes packed = archivetest::Lzma(data, endMarker);
        ASSERT_FALSE(packed.empty());
        Bytes out(data.size());
        uint64_t source = packed.size(), produced = out.size();
        ASSERT_TRUE(decompressor.Decompress(packed.data(), source, out.data(), produced)) << endMarker;
        EXPECT_EQ(source, packed.size()) << "consumed bytes + the 5 property bytes";
        EXPECT_EQ(produced, data.size());
        EXPECT_EQ(out, data);
    }
    uint64_t source = 4, produced = 10;
    uint8_t out[10];
    EXPECT_FALSE(decompressor.Decompress("abcd", source, out, produced)) << "shorter than the properties";
    // The first byte packs three settings and must be below 225, so 0xFF is invalid.
    const uint8_t badProperties[8] = {0xFF, 0, 0, 1, 0, 0, 0, 0};
    source = sizeof(badProperties);
    EXPECT_FALSE(decompressor.Decompress(badProperties, source, out, produced));
}

// The dictionary size is the stream's own four bytes: beyond the ceiling (after cutting it to a
// stated output size) the stream is refused, whole or streamed, before anything is allocated.
TEST(Compression, LzmaDictionaryCeiling)
{
    const Bytes data = archivetest::MixedData(5000, 11);
    const Bytes packed = archivetest::Lzma(data, true); // an end marker: streams of unknown size need one
    ASSERT_GE(packed.size(), 5u);
    // Byte 0 keeps its settings and bytes 1 to 4 take the new size, low byte first: 4096 becomes
    // 00 10 00 00. The compressed data after them is unchanged.
    auto withDictionary = [&](uint32_t size) {
        Bytes bytes = packed;
        for (int i = 0; i < 4; ++i)
            bytes[1 + i] = static_cast<uint8_t>(size >> (8 * i));
        return bytes;
    };
    auto streamed = [&](const Bytes& bytes, uint64_t statedSize) {
        LzmaDecompressor decompressor;
        void* state = nullptr;
        // Creating the state succeeds even for streams refused later, because the dictionary size
        // only arrives with the first input. The state is destroyed whether or not decoding
        // worked.
        EXPECT_TRUE(decompressor.CreateState(state, statedSize));
        Bytes out(data.size());
        uint64_t source = bytes.size(), produced = out.size();
        const bool ok = decompressor.DecompressStream(state, bytes.data(), source, out.data(), produced, true);
        decompressor.DestroyState(state);
        return ok && produced == data.size() && out == data;
    };
    struct Case
    {
        uint32_t dictionary;
        bool unknownSizeStreamed;
    };
    // The ceiling itself is still accepted and one byte more is refused. With a stated size of
    // 5000 even 0xFFFFFFFF passes, being cut to 5000.
    for (const Case& c : {Case{4096, true}, Case{kLzmaMaxDictionarySize, true}, Case{kLzmaMaxDictionarySize + 1, false}, Case{0xFFFFFFFFu, false}})
    {
        const Bytes bytes = withDictionary(c.dictionary);
        EXPECT_EQ(streamed(bytes, kUnknownStreamSize), c.unknownSizeStreamed) << c.dictionary;
        // A stated output size bounds what any match can reach: the dictionary is cut to it.
        EXPECT_TRUE(streamed(bytes, data.size())) << c.dictionary;
        // Whole-buffer decoding takes the output room as the stated size, so every dictionary size
        // passes here as well.
        LzmaDecompressor decompressor;
        Bytes out(data.size());
        uint64_t source = bytes.size(), produced = out.size();
        EXPECT_TRUE(decompressor.Decompress(bytes.data(), source, out.data(), produced)) << c.dictionary;
    }
    // A whole output larger than the ceiling leaves a 4 GiB dictionary at more than the ceiling.
    const Bytes huge = withDictionary(0xFFFFFFFFu);
    const uint64_t large = uint64_t(kLzmaMaxDictionarySize) * 2;
    // new[] without an initialiser leaves the memory untouched, where a vector would fill it all
    // with zeros.
    std::unique_ptr<uint8_t[]> out(new uint8_t[large]); // never written: the stream is refused first
    uint64_t source = huge.size(), produced = large;
    LzmaDecompressor decompressor;
    EXPECT_FALSE(decompressor.Decompress(huge.data(), source, out.get(), produced));
}

TEST(Compression, LzmaStreamingOneByteAtATimeEqualsWholeBuffer)
{
    const Bytes data = archivetest::MixedData(70000, 3);
    const Bytes packed = archivetest::Lzma(data);
    LzmaDecompressor decompressor;
    void* state = nullptr;
    ASSERT_TRUE(decompressor.CreateState(state, data.size()));
    Bytes out(data.size());
    uint64_t produced = 0;
    // The first call needs the properties; every later call gets one byte of input.
    uint64_t source = 4;
    uint64_t room = out.size();
    // Four bytes are one short of the properties. The failure does not spoil the state, since the
    // next call starts again from the first byte and succeeds.
    EXPECT_FALSE(decompressor.DecompressStream(state, packed.data(), source, out.data(), room, false));
    source = 5;
    room = out.size();
    ASSERT_TRUE(decompressor.DecompressStream(state, packed.data(), source, out.data(), room, false));
    EXPECT_EQ(source, 5u);
    // The properties give no output, so produced is still 0 and the compressed data begins at byte
    // 5.
    size_t at = 5;
    while (at < packed.size() && produced < out.size())
    {
        source = 1;
        room = out.size() - produced;
        // Source and room come back as the bytes taken and written, and both positions move by
        // them. The last argument is true only for the final input byte.
        ASSERT_TRUE(decompressor.DecompressStream(state, packed.data() + at, source, out.data() + produced, room, at + 1 == packed.size()));
        at += source;
        produced += room;
        // A call that neither takes nor writes anything would keep this loop running for ever.
        ASSERT_TRUE(source > 0 || room > 0) << "stalled at " << at;
    }
    EXPECT_EQ(produced, data.size());
    EXPECT_EQ(out, data);

    // Resetting a used state starts a fresh stream.
    ASSERT_TRUE(decompressor.CreateState(state, data.size()));
    source = packed.size();
    room = out.size();
    // Cleared so that the comparison cannot pass on bytes left by the first run.
    out.assign(out.size(), 0);
    ASSERT_TRUE(decompressor.DecompressStream(state, packed.data(), source, out.data(), room, true));
    EXPECT_EQ(room, data.size());
    EXPECT_EQ(out, data);
    decompressor.DestroyState(state);
    // Destroying a null state is allowed, but streaming with one is refused.
    decompressor.DestroyState(nullptr);
    EXPECT_FALSE(decompressor.DecompressStream(nullptr, packed.data(), source, out.data(), room, true));
}

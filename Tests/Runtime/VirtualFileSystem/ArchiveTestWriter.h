// A small writer of archive files for tests, fuzz seeds and benchmarks: the current layout with
// any block size, compression kind and header flags, and the older web, raw and archive layouts.
// Blocks are compressed with the installed LZ4 and LZMA libraries.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <lz4.h>
#include <lz4hc.h>
#include <lzma.h>

namespace archivetest
{
using Bytes = std::vector<uint8_t>;

// PutU16, PutU32 and PutU64 append the most significant byte first, so PutU32 of 0x01020304
// appends 01 02 03 04. The length in the older web layout is the exception: WriteOlderWebOrRaw
// pushes it by hand, least significant byte first.
inline void PutU16(Bytes& out, uint16_t v) { out.push_back(uint8_t(v >> 8)); out.push_back(uint8_t(v)); }
inline void PutU32(Bytes& out, uint32_t v) { for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i))); }
inline void PutU64(Bytes& out, uint64_t v) { for (int i = 7; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i))); }
// Appends a terminating zero as well, so a text takes size() + 1 bytes; OlderDirectorySize counts
// on that.
inline void PutText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); out.push_back(0); }
inline void PutBytes(Bytes& out, const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
inline void PutZeros(Bytes& out, size_t n) { out.insert(out.end(), n, 0); }

inline Bytes Lz4(const Bytes& data, bool high = false)
{
    // LZ4_compressBound is the worst-case output size, so data that does not compress still fits.
    Bytes out(LZ4_compressBound(int(data.size())) + 1);
    const int n = high ? LZ4_compress_HC(reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(out.data()), int(data.size()), int(out.size()), 9)
                       : LZ4_compress_default(reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(out.data()), int(data.size()), int(out.size()));
    // Both LZ4 calls return 0 on failure, which ends up as an empty result here.
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

// The 5 property bytes followed by a raw LZMA1 stream, with or without an end marker.
inline Bytes Lzma(const Bytes& data, bool endMarker = false, uint32_t preset = 1)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, preset);
    // The extended LZMA1 filter reads ext_flags, which is what lets the end marker be left out;
    // the plain LZMA1 raw encoder would write one in any case.
    options.ext_flags = endMarker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    Bytes out(5);
    // LZMA1 properties are one byte packing lc, lp and pb, then the dictionary size in 4 bytes.
    // The raw encoder does not emit them, so they are written in front separately.
    lzma_properties_encode(&filters[0], out.data());
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        return {};
    // The output buffer is not grown later, so it needs room for data that expands. If it still
    // ran out, lzma_code would stop returning LZMA_OK, the loop would end and the result would be
    // empty.
    out.resize(5 + data.size() + data.size() / 2 + 1024);
    stream.next_in = data.data();
    stream.avail_in = data.size();
    stream.next_out = out.data() + 5;
    stream.avail_out = out.size() - 5;
    lzma_ret r;
    do
        r = lzma_code(&stream, LZMA_FINISH);
    while (r == LZMA_OK);
    // total_out counts only the raw stream, hence the 5 property bytes are added back.
    out.resize(5 + stream.total_out);
    lzma_end(&stream);
    return r == LZMA_STREAM_END ? out : Bytes();
}

// Kind 1 is LZMA without an end marker, 2 is LZ4, 3 is high-compression LZ4; 0 and unknown kinds
// copy the data unchanged. With no end marker, a reader of kind 1 depends on the plain size
// recorded next to the data.
inline Bytes Compress(const Bytes& data, uint32_t kind)
{
    switch (kind)
    {
        case 1: return Lzma(data);
        case 2: return Lz4(data);
        case 3: return Lz4(data, true);
        default: return data;
    }
}

struct Node
{
    std::string path;
    Bytes data;
    // Copied unchanged into the directory; the older web and raw layouts have no field for it.
    uint32_t flags = 0;
};

struct Options
{
    // WriteArchive divides by this, so it must not be 0 when the nodes hold data.
    uint32_t blockSize = 128 * 1024;
    uint32_t blockKind = 0;
    bool streamed = false;
    uint32_t blockInfoKind = 0;
    // WriteArchive itself acts on two bits: 0x40 appends the node directory to the block info, and
    // 0x80 puts the block info after the blocks instead of before them.
    uint32_t flags = 0x40; // header flags besides the block-info kind
    std::string signature = "OndrelFS";
    uint32_t version = 6;
    bool storePlain = false; // keep block bytes uncompressed whatever blockKind says
};

// The defaults differ from those of Options: LZ4 in blocks of 1000 bytes, so even small test data
// is split into several blocks.
inline Options Blocks(uint32_t kind = 2, uint32_t blockSize = 1000, bool streamed = false)
{
    Options options;
    options.blockKind = kind;
    options.blockSize = blockSize;
    options.streamed = streamed;
    return options;
}

// Node data laid end to end: the data stream.
inline Bytes Stream(const std::vector<Node>& nodes)
{
    Bytes stream;
    for (const Node& node : nodes)
        PutBytes(stream, node.data);
    return stream;
}

// The block info is built first because the header records its stored and plain sizes. The total
// size is known only once everything is joined, so that field is written as 0 and patched at the
// end.
inline Bytes WriteArchive(const std::vector<Node>& nodes, const Options& options = Options())
{
    const Bytes stream = Stream(nodes);
    std::vector<Bytes> blocks;
    Bytes blockInfo;
    PutZeros(blockInfo, 16);
    // Rounds up: 2500 bytes with a block size of 1000 give 3 blocks, the last holding 500. An
    // empty stream gives a count of 0 and no table entries.
    const size_t blockCount = stream.empty() ? 0 : (stream.size() + options.blockSize - 1) / options.blockSize;
    PutU32(blockInfo, uint32_t(blockCount));
    for (size_t i = 0; i < blockCount; ++i)
    {
        const size_t start = i * options.blockSize;
        const Bytes plain(stream.begin() + start, stream.begin() + std::min(stream.size(), start + options.blockSize));
        // With storePlain the table still records blockKind, but the plain and stored sizes come
        // out equal.
        blocks.push_back(options.storePlain ? plain : Compress(plain, options.blockKind));
        PutU32(blockInfo, uint32_t(plain.size()));
        PutU32(blockInfo, uint32_t(blocks.back().size()));
        PutU16(blockInfo, uint16_t(options.blockKind | (options.streamed ? 0x40 : 0)));
    }
    // Without this bit the block info ends after the block table, and node paths and sizes appear
    // nowhere in the archive.
    if (options.flags & 0x40)
    {
        PutU32(blockInfo, uint32_t(nodes.size()));
        uint64_t offset = 0;
        for (const Node& node : nodes)
        {
            // Offsets count within the joined uncompressed data, not the file, so a node may start
            // inside one block and end in another. Nodes of 3 and 5 bytes get offsets 0 and 3.
            PutU64(blockInfo, offset);
            PutU64(blockInfo, node.data.size());
            PutU32(blockInfo, node.flags);
            PutText(blockInfo, node.path);
            offset += node.data.size();
        }
    }
    const Bytes storedInfo = Compress(blockInfo, options.blockInfoKind);
    const uint32_t flags = options.flags | options.blockInfoKind;

    Bytes header;
    PutText(header, options.signature);
    PutU32(header, options.version);
    PutText(header, "5.x.x");
    PutText(header, "2026.1.0f1");
    const size_t sizeField = header.size();
    PutU64(header, 0);
    PutU32(header, uint32_t(storedInfo.size()));
    PutU32(header, uint32_t(blockInfo.size()));
    PutU32(header, flags);

    Bytes out = header;
    if (!(flags & 0x80))
        PutBytes(out, storedInfo);
    for (const Bytes& block : blocks)
        PutBytes(out, block);
    if (flags & 0x80)
        PutBytes(out, storedInfo);
    // Patches the total file size, header included, most significant byte first: i = 0 takes the
    // top byte with a shift of 56.
    for (int i = 0; i < 8; ++i)
        out[sizeField + i] = uint8_t(uint64_t(out.size()) >> (8 * (7 - i)));
    return out;
}

// The older directory at the start of the stream: count, then path, offset and size per node.
inline Bytes OlderDirectory(const std::vector<Node>& nodes, uint32_t firstOffset)
{
    Bytes out;
    PutU32(out, uint32_t(nodes.size()));
    // Offsets count from the start of the stream, directory included, so the first node begins
    // right after the directory.
    uint32_t offset = firstOffset;
    for (const Node& node : nodes)
    {
        PutText(out, node.path);
        PutU32(out, offset);
        PutU32(out, uint32_t(node.data.size()));
        offset += uint32_t(node.data.size());
    }
    return out;
}

// Must match what OlderDirectory writes: a 4-byte count, then the path with its zero, a 4-byte
// offset and a 4-byte size per node. One node named "a" gives 4 + 2 + 8 = 14.
inline uint32_t OlderDirectorySize(const std::vector<Node>& nodes)
{
    uint32_t size = 4;
    for (const Node& node : nodes)
        size += uint32_t(node.path.size()) + 1 + 8;
    return size;
}

// "OndrelWeb" (LZMA stream with the 8-byte length after the properties) or "OndrelRaw" (plain),
// with levelCount level pairs of which only the last is real.
inline Bytes WriteOlderWebOrRaw(const std::vector<Node>& nodes, bool web, uint32_t version = 3, uint32_t levelCount = 1)
{
    Bytes stream = OlderDirectory(nodes, OlderDirectorySize(nodes));
    PutBytes(stream, Stream(nodes));
    Bytes data = stream;
    if (web)
    {
        const Bytes lzma = Lzma(stream, true);
        data.assign(lzma.begin(), lzma.begin() + 5);
        // The length goes between the property bytes and the compressed data, so the output of
        // Lzma is cut at byte 5 and joined around it.
        for (int i = 0; i < 8; ++i)
            data.push_back(uint8_t(uint64_t(stream.size()) >> (8 * i)));
        data.insert(data.end(), lzma.begin() + 5, lzma.end());
    }
    Bytes header;
    PutText(header, web ? "OndrelWeb" : "OndrelRaw");
    PutU32(header, version);
    PutText(header, "5.x.x");
    PutText(header, "2026.1.0f1");
    if (version >= 4)
    {
        PutZeros(header, 16);
        PutU32(header, 0);
    }
    PutU32(header, 0);
    // Adds up the fields still to be written, starting with this size itself. For raw version 3
    // with one level, 35 bytes are already there and 28 follow, giving 63. A field added below
    // must be counted here too.
    const uint32_t headerSize = uint32_t(header.size() + 4 + 4 + 4 + 8 * levelCount + (version >= 2 ? 4 : 0) + (version >= 3 ? 4 : 0));
    PutU32(header, headerSize);
    PutU32(header, 1);
    PutU32(header, levelCount);
    for (uint32_t i = 0; i + 1 < levelCount; ++i)
    {
        PutU32(header, 1000 + i); // levels before the last are ignored
        PutU32(header, 2000 + i);
    }
    // The real level pair: stored size, then uncompressed size, which are equal for raw data. It
    // is written whatever levelCount says, so levelCount must be at least 1 for headerSize to
    // hold.
    PutU32(header, uint32_t(data.size()));
    PutU32(header, uint32_t(stream.size()));
    if (version >= 2)
        PutU32(header, uint32_t(headerSize + data.size()));
    if (version >= 3)
        PutU32(header, 0);
    Bytes out = header;
    PutBytes(out, data);
    return out;
}

// "OndrelArchive": one plain block holding every node.
inline Bytes WriteOlderArchive(const std::vector<Node>& nodes, uint32_t version = 5, uint32_t blockKind = 0)
{
    const Bytes stream = Stream(nodes);
    const Bytes block = Compress(stream, blockKind);
    Bytes out;
    PutText(out, "OndrelArchive");
    // The position just behind the 8-byte field that stores it: 14 bytes of signature plus 8 give
    // 22, where the version starts.
    const size_t headerPosition = out.size() + 8;
    PutU64(out, headerPosition);
    PutU32(out, version);
    PutText(out, "5.x.x");
    PutText(out, "2026.1.0f1");
    PutZeros(out, 16);
    PutU32(out, 0);
    PutU32(out, 0);
    // Relative to headerPosition, unlike dataOffset below, which counts from the start of the
    // file. The + 4 skips this field itself.
    const uint32_t directoryPosition = uint32_t(out.size() + 4 - headerPosition);
    PutU32(out, directoryPosition);
    Bytes directory;
    PutU32(directory, uint32_t(nodes.size()));
    uint64_t offset = 0;
    for (const Node& node : nodes)
    {
        PutU64(directory, offset);
        PutU64(directory, node.data.size());
        PutU32(directory, node.flags);
        PutText(directory, node.path);
        offset += node.data.size();
    }
    // The block table: a count of 1, then a single entry with the plain size, the kind and the
    // stored size among zero fields.
    PutU32(directory, 1);
    PutU64(directory, 0);
    PutU64(directory, stream.size());
    PutU64(directory, 0);
    PutU32(directory, blockKind);
    PutU32(directory, 0);
    PutU64(directory, block.size());
    PutU32(directory, 0);
    PutU32(directory, 0);
    const uint32_t dataOffset = uint32_t(out.size() + 4 + directory.size());
    PutU32(out, dataOffset);
    PutBytes(out, directory);
    PutBytes(out, block);
    return out;
}

// Deterministic mixed data: runs, text and noise, so every compressor has work to do.
inline Bytes MixedData(size_t size, uint32_t seed = 1)
{
    Bytes out(size);
    // Unsigned arithmetic wraps modulo 2^32, so a given seed and size yield the same bytes on any
    // platform.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i)
    {
        x = x * 1664525u + 1013904223u;
        // The phase changes every 4096 bytes: noise, then text, then runs of 512 equal bytes, then
        // noise again. Data shorter than 4096 bytes is therefore noise only; text begins at byte
        // 4096 and runs at 8192.
        const size_t phase = (i / 4096) % 3;
        out[i] = phase == 0 ? uint8_t(x >> 24) : phase == 1 ? uint8_t("the quick brown fox "[i % 20]) : uint8_t(i / 512);
    }
    return out;
}
} // namespace archivetest

// The Crunch decoder on streams the test writes (Tests/Support/CrunchStreamWriter.h): header
// refusals and the formats stream codes give, row pitches, odd block counts, six faces, the
// running selector values, small streams decoded to bytes worked out by hand from the stream
// format, the allocation reports, and streams whose sections, levels or indices point outside.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <functional>
#include <regex>
#include <string>

#include "Platform/Console/Console.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/Crunch/CrunchDecompress.h"
#include "Runtime/Graphics/CrunchDecompression.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/CrunchStreamWriter.h"

namespace CrunchDecompressTestsDetail
{
using namespace CrunchStreamWriting;

bool UsesColor(uint8_t code)
{
    return code <= 6 || code >= 10;
}
bool UsesAlpha(uint8_t code)
{
    return (code >= 1 && code <= 9) || code == 12;
}
bool IsEtc(uint8_t code)
{
    return code >= 10;
}

// The palette entries MakeStream's DXT streams hold.
uint32_t DxtEndpoint(uint32_t i)
{
    return 0x12345678u * (i + 3);
}
uint32_t DxtSelector(uint32_t i)
{
    return 0x9E3779B9u * (i + 1);
}

// A stream of `code` whose palettes hold `count` entries of each kind; block i of the walk (each
// face's rows and columns rounded up to even) uses colour endpoint i, colour selector 3i, alpha
// endpoint 5i and alpha selector 7i, all modulo the count.
Stream MakeStream(uint8_t code, uint16_t width, uint16_t height, uint8_t levels = 1, uint8_t faces = 1, uint32_t count = 4)
{
    Stream s;
    s.width = width;
    s.height = height;
    s.levels = levels;
    s.faces = faces;
    s.formatCode = code;
    Models models;
    models.color = UsesColor(code);
    models.alpha = UsesAlpha(code);
    models.colorEndpointDelta = models.colorSelectorDelta = Model::Fixed(count);
    models.alphaEndpointDelta = models.alphaSelectorDelta = Model::Fixed(count);
    s.tables = models.Section();
    std::vector<uint32_t> values;
    if (models.color)
    {
        std::vector<uint32_t> entries, selectors;
        for (uint32_t i = 0; i < count; ++i)
        {
            entries.push_back(IsEtc(code) ? 0x01020304u * (i + 1) & 0x0F1F1F1Fu : DxtEndpoint(i));
            selectors.push_back(DxtSelector(i));
        }
        s.colorEndpoints = IsEtc(code) ? EtcColorEndpoints(entries) : DxtColorEndpoints(entries);
        if (IsEtc(code))
        {
            values.clear();
            for (uint32_t i = 0; i < count * 8; ++i)
                values.push_back((i * 7 + 3) & 15);
            s.colorSelectors = RawPalette(count, 16, values);
        }
        else
            s.colorSelectors = DxtColorSelectors(selectors);
    }
    if (models.alpha)
    {
        std::vector<uint16_t> entries;
        for (uint32_t i = 0; i < count; ++i)
            entries.push_back(static_cast<uint16_t>(0x1F3D * (i + 1)));
        s.alphaEndpoints = AlphaEndpoints(entries);
        values.clear();
        const bool etcAlpha = code == 12;
        for (uint32_t i = 0; i < count * 8; ++i)
            values.push_back(etcAlpha ? (i * 37 + 11) & 255 : (i * 13 + 5) & 63);
        s.alphaSelectors = RawPalette(count, etcAlpha ? 256 : 64, values);
    }
    for (uint8_t level = 0; level < levels; ++level)
    {
        const uint32_t w = std::max(1, width >> level), h = std::max(1, height >> level);
        const uint32_t bx = (w + 3) / 4, by = (h + 3) / 4;
        const uint32_t total = faces * ((bx + 1) & ~1u) * ((by + 1) & ~1u);
        std::vector<BlockIndices> blocks;
        for (uint32_t i = 0; i < total; ++i)
            blocks.push_back(BlockIndices{i % count, (i * 3) % count, (i * 5) % count, (i * 7) % count});
        s.levelData.push_back(Level(models, count, count, IsEtc(code), bx, by, faces, blocks));
    }
    return s;
}

struct ConsoleCapture
{
    ConsoleCapture() : previous(GetConsolePrintHook())
    {
        Lines().clear();
        SetConsolePrintHook(&Hook);
    }
    ~ConsoleCapture() { SetConsolePrintHook(previous); }
    static int Hook(int, const char* format, va_list args)
    {
        char text[512];
        vsnprintf(text, sizeof(text), format, args);
        Lines().push_back(text);
        return 0;
    }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    ConsolePrintHook previous;
};

// Decodes one level of one face into a fresh buffer; empty when refused.
std::vector<uint8_t> DecodeLevel(const std::vector<uint8_t>& stream, uint32_t level, uint32_t size, uint32_t pitch = 0)
{
    crnd::CrunchUnpackContext* context = crnd::crnd_open_context(stream.data(), static_cast<uint32_t>(stream.size()));
    if (context == nullptr)
        return {};
    std::vector<uint8_t> out(size, 0xEE);
    void* destinations[1] = {out.data()};
    const bool ok = crnd::crnd_decode_level(context, destinations, size, pitch, level);
    EXPECT_TRUE(crnd::crnd_close_context(context));
    return ok ? out : std::vector<uint8_t>();
}

std::vector<uint8_t> Le32(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return bytes;
}

TEST(CrunchDecompress, TheHeaderChecksAndTheFormatsStreamCodesGive)
{
    struct Case
    {
        const char* what;
        int damage; // 0 none, 1 signature, 2 header size 73, 3 data size past the length, 4 user data 0
        uint8_t code;
        int callerFormat, wantFormat; // wantFormat -1: refused
        const char* message;
    };
    const Case cases[] = {
        {"signature", 1, 0, kTexFormatDXT1Crunched, -1, "Failed getting crunch texture info."},
        {"header size 73", 2, 0, kTexFormatDXT1Crunched, -1, "Failed getting crunch texture info."},
        {"data size past the length", 3, 0, kTexFormatDXT1Crunched, -1, "Failed getting crunch texture info."},
        {"an older stream", 4, 0, kTexFormatDXT1Crunched, -1,
            "The texture could not be loaded because it has been encoded with an older version of Crunch. This can happen when loading "
            "AssetBundles containing Crunch-compressed textures built with Ondrel version prior to 2017.3"},
        {"code 1 passes the header, every level fails", 0, 1, kTexFormatDXT5Crunched, -1, "Failed unpacking crunch mip level."},
        {"code 0", 0, 0, kTexFormatDXT1Crunched, kTexFormatDXT1, nullptr},
        {"code 2", 0, 2, kTexFormatDXT5Crunched, kTexFormatDXT5, nullptr},
        {"code 10", 0, 10, kTexFormatETC_RGB4Crunched, kTexFormatETC_RGB4, nullptr},
        {"code 12", 0, 12, kTexFormatETC2_RGBA8Crunched, kTexFormatETC2_RGBA8, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> stream = Write(MakeStream(c.code, 8, 8, 2));
        if (c.damage == 1)
            stream[1] = 'y';
        else if (c.damage == 2)
            stream[2] = 0, stream[3] = 73;
        else if (c.damage == 3)
            stream[9] = static_cast<uint8_t>(stream.size() + 1), stream[8] = static_cast<uint8_t>((stream.size() + 1) >> 8);
        else if (c.damage == 4)
            stream[28] = 0;
        uint32_t size = static_cast<uint32_t>(stream.size());
        int32_t format = c.callerFormat;
        LogCapture log;
        uint8_t* decoded = DecompressCrunchedTexture(stream.data(), size, format, 2, 8, 8, 1, kMemTempAlloc);
        if (c.wantFormat < 0)
        {
            EXPECT_EQ(decoded, nullptr);
            EXPECT_EQ(log.Count(c.message), 1u);
            continue;
        }
        ASSERT_NE(decoded, nullptr);
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(format, c.wantFormat);
        EXPECT_EQ(size, CalculateFullMipMapChainSize(8, 8, c.wantFormat));
        ONDREL_FREE(kMemTempAlloc, decoded);
    }
    // Codes without an engine format of their own decode but keep the caller's format.
    for (uint8_t code : {3, 4, 5, 6, 7, 8, 9, 11})
    {
        SCOPED_TRACE(int(code));
        const std::vector<uint8_t> stream = Write(MakeStream(code, 8, 8));
        uint32_t size = static_cast<uint32_t>(stream.size());
        const int caller = crnd::CrunchBytesPerBlock(code) == 8 ? kTexFormatDXT1 : kTexFormatDXT5;
        int32_t format = caller;
        uint8_t* decoded = DecompressCrunchedTexture(stream.data(), size, format, 1, 8, 8, 1, kMemTempAlloc);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(format, caller);
        ONDREL_FREE(kMemTempAlloc, decoded);
    }
}

TEST(CrunchDecompress, RowPitchesAndLevelIndices)
{
    // 20 pixels: 5 blocks of 8 bytes, a smallest pitch of 40.
    const std::vector<uint8_t> stream = Write(MakeStream(0, 20, 4));
    const std::vector<uint8_t> tight = DecodeLevel(stream, 0, 40, 0);
    ASSERT_EQ(tight.size(), 40u);
    struct Case
    {
        uint32_t pitch;
        bool accepted;
    };
    for (const Case& c : {Case{40, true}, Case{44, true}, Case{42, false}, Case{36, false}})
    {
        SCOPED_TRACE(c.pitch);
        const std::vector<uint8_t> out = DecodeLevel(stream, 0, 64, c.pitch);
        EXPECT_EQ(!out.empty(), c.accepted);
        if (!out.empty())
        {
            EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 40), tight);
            EXPECT_EQ(out[40], 0xEE) << "nothing past the last block of the row";
        }
    }
    EXPECT_TRUE(DecodeLevel(stream, 0, 39).empty()) << "a destination below pitch x rows";
    EXPECT_TRUE(DecodeLevel(stream, 1, 64).empty()) << "a level the stream does not have";
    EXPECT_TRUE(DecodeLevel(stream, 16, 64).empty());
}

TEST(CrunchDecompress, OddBlockCountsDecodeTheWholeGroupAndWriteOnlyTheImage)
{
    // 5 x 2 blocks: each row decodes six columns and writes five. The second row's blocks come
    // after the sixth column's symbols and deltas: they are only right when it was decoded.
    const uint32_t count = 16;
    const std::vector<uint8_t> out = DecodeLevel(Write(MakeStream(0, 20, 8, 1, 1, count)), 0, 80);
    ASSERT_EQ(out.size(), 80u);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 5; ++x)
        {
            const uint32_t walk = y * 6 + x;
            EXPECT_EQ(std::vector<uint8_t>(out.begin() + (y * 5 + x) * 8, out.begin() + (y * 5 + x) * 8 + 8),
                Le32({DxtEndpoint(walk % count), DxtSelector(3 * walk % count)}))
                << "block " << x << ", " << y;
        }
    // A 1 x 1 level: a 2 x 2 group is decoded, one block written into exactly 8 bytes.
    const std::vector<uint8_t> one = DecodeLevel(Write(MakeStream(0, 1, 1)), 0, 8);
    EXPECT_EQ(one, Le32({DxtEndpoint(0), DxtSelector(0)}));
}

TEST(CrunchDecompress, SmallStreamsDecodeToTheBytesTheFormatGives)
{
    // DXT1, one 4 x 4 block. Endpoint deltas r0 1, g0 2, b0 3, r1 4, g1 5, b1 6 give the colours
    // (b | g << 5 | r << 11) 0x0843 and 0x20A6; selector symbols 1, 0, ... give the running value
    // 1 (pixel 0 linear selector 1), which is block selector 2. A second selector decoded from
    // the same symbols XORs back to 0: the running value is never reset.
    Stream s;
    s.formatCode = 0;
    Models models;
    models.colorEndpointDelta = Model::Fixed(2);
    models.colorSelectorDelta = Model::Fixed(2);
    s.tables = models.Section();
    s.colorEndpoints = Palette{1, [] {
                                   BitWriter w;
                                   const Model a = Model::Fixed(32), b = Model::Fixed(64);
                                   w.PutModel(a);
                                   w.PutModel(b);
                                   w.PutSymbol(a, 1), w.PutSymbol(b, 2), w.PutSymbol(a, 3);
                                   w.PutSymbol(a, 4), w.PutSymbol(b, 5), w.PutSymbol(a, 6);
                                   return w.Bytes();
                               }()};
    s.colorSelectors = RawPalette(2, 16, {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    const uint32_t endpoints = 0x0843u | 0x20A6u << 16;
    // Blocks: (0, 0) selector 0, the three outside the 1 x 1 block grid selector 1.
    s.levelData.push_back(Level(models, 1, 1, false, 1, 1, 1, {{0, 0}, {0, 1}, {0, 1}, {0, 1}}));
    s.width = s.height = 4;
    EXPECT_EQ(DecodeLevel(Write(s), 0, 8), Le32({endpoints, 2u}));
    s.levelData[0] = Level(models, 1, 1, false, 1, 1, 1, {{0, 1}});
    EXPECT_EQ(DecodeLevel(Write(s), 0, 8), Le32({endpoints, 0u}));

    // DXT5: alpha endpoint deltas 10, 20; alpha selector symbols 1, 0, 0, 0 then 0, 0, 0, 0 give
    // x0 = T[1] = 2 (linear 1 is block code 2) and x1 = 0: words 10 | 20 << 8 | 2 << 16, then 0.
    Stream d = s;
    d.formatCode = 2;
    models.alpha = true;
    models.alphaEndpointDelta = Model::Fixed(2);
    models.alphaSelectorDelta = Model::Fixed(2);
    d.tables = models.Section();
    d.alphaEndpoints = RawPalette(1, 256, {10, 20});
    d.alphaSelectors = RawPalette(1, 64, {1, 0, 0, 0, 0, 0, 0, 0});
    d.levelData[0] = Level(models, 1, 1, false, 1, 1, 1, {{0, 0, 0, 0}});
    EXPECT_EQ(DecodeLevel(Write(d), 0, 16), Le32({10u | 20u << 8 | 2u << 16, 0u, endpoints, 2u}));

    // ETC1: endpoint lane deltas 1, 2, 3, 4 give 0x04030201; selector symbols all 0 give the
    // running value 0, whose selector words are all ones. Reference 0: both halves take the same
    // endpoint, so the block is differential (delta 0) with flip set: bytes 1 << 3, 2 << 3,
    // 3 << 3, then 1 | 2 | 4 << 2 | 4 << 5.
    Stream e;
    e.formatCode = 10;
    Models etc;
    etc.colorEndpointDelta = Model::Fixed(2);
    etc.colorSelectorDelta = Model::Fixed(2);
    e.tables = etc.Section();
    e.colorEndpoints = RawPalette(1, 32, {1, 2, 3, 4});
    e.colorSelectors = RawPalette(1, 16, {0, 0, 0, 0, 0, 0, 0, 0});
    e.levelData.push_back(Level(etc, 1, 1, true, 1, 1, 1, {{0, 0}}));
    EXPECT_EQ(DecodeLevel(Write(e), 0, 8), (std::vector<uint8_t>{8, 16, 24, 0x93, 0xFF, 0xFF, 0xFF, 0xFF}));

    // ETC selectors from s = 1 (pixel 0, selector 1): x = ~1 & 0xAAAAAAAA | ~(1 ^ 0) & 0x55555555;
    // pixel (h 0, w 0) of the own orientation sits at bit t = 8: its low selector bit (x bit 0 = 0)
    // at bit 8 + 16, its high bit (x bit 1 = 1) at bit 8. Every other pixel keeps both bits set.
    e.colorSelectors = RawPalette(1, 16, {1, 0, 0, 0, 0, 0, 0, 0});
    const std::vector<uint8_t> flipped = DecodeLevel(Write(e), 0, 8);
    ASSERT_EQ(flipped.size(), 8u);
    uint32_t word = 0;
    std::memcpy(&word, flipped.data() + 4, 4);
    EXPECT_EQ(word, 0xFFFFFFFFu & ~(1u << 24));
}

// Decodes level 0 of one face with the lookup tables on or off; empty when refused.
std::vector<uint8_t> DecodeWithTables(const std::vector<uint8_t>& stream, uint32_t size, bool tables)
{
    crnd::SetCrunchLookupTablesEnabledForTesting(tables);
    std::vector<uint8_t> out = DecodeLevel(stream, 0, size);
    crnd::SetCrunchLookupTablesEnabledForTesting(true);
    return out;
}

TEST(CrunchDecompress, LongLevelsDecodeTheSameThroughTheLookupTablesAndTheSearch)
{
    // 64 x 64 levels are hundreds of bytes long: the reader takes them eight bytes at a time and
    // only the last few byte by byte. Models of 64 symbols have 6-bit codes, all in the table.
    const uint32_t count = 64;
    for (uint8_t code : {0, 2, 7, 9, 10, 12})
    {
        SCOPED_TRACE(static_cast<int>(code));
        const std::vector<uint8_t> stream = Write(MakeStream(code, 64, 64, 1, 1, count));
        const uint32_t size = 16 * 16 * crnd::CrunchBytesPerBlock(code);
        const std::vector<uint8_t> fast = DecodeWithTables(stream, size, true);
        ASSERT_EQ(fast.size(), size);
        EXPECT_EQ(fast, DecodeWithTables(stream, size, false));
        if (code != 0)
            continue;
        for (uint32_t walk = 0; walk < 256; ++walk)
            ASSERT_EQ(std::vector<uint8_t>(fast.begin() + walk * 8, fast.begin() + walk * 8 + 8),
                Le32({DxtEndpoint(walk % count), DxtSelector(3 * walk % count)}))
                << "block " << walk;
    }

    // Codes of 4 to 12 bits over 256 symbols (an 11-bit table: the 12-bit code takes the search
    // either way), on the level as written, then damaged: garbage symbols and codes that match
    // nothing, and a level cut short whose missing bytes read as zero. Both paths agree on the
    // result and on every byte.
    Models spread;
    spread.alpha = true;
    Model lengths;
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t k = 0;
        while ((2u << k) - 1 <= i)
            ++k;
        lengths.lengths.push_back(static_cast<uint8_t>(k + 4));
    }
    spread.colorEndpointDelta = spread.colorSelectorDelta = spread.alphaEndpointDelta = spread.alphaSelectorDelta = lengths;
    Stream s = MakeStream(2, 64, 64, 1, 1, 256);
    s.tables = spread.Section();
    std::vector<BlockIndices> blocks;
    uint32_t x = 7;
    for (uint32_t i = 0; i < 256; ++i)
    {
        auto pick = [&x] { return (x = x * 1664525u + 1013904223u) >> 24; };
        blocks.push_back(BlockIndices{pick(), pick() & 15, pick(), pick() & 31});
    }
    s.levelData[0] = Level(spread, 256, 256, false, 16, 16, 1, blocks);
    const std::vector<uint8_t> written = Write(s);
    const size_t levelStart = written.size() - s.levelData[0].size();
    std::vector<std::vector<uint8_t>> streams{written, written, written};
    for (size_t i = levelStart + 3; i < written.size(); i += 5)
        streams[1][i] = static_cast<uint8_t>(i * 151);
    // The last level runs to the length given: a shorter length cuts it.
    streams[2].resize(levelStart + s.levelData[0].size() / 2);
    const uint32_t cut = static_cast<uint32_t>(streams[2].size());
    for (int b = 0; b < 4; ++b)
        streams[2][6 + b] = static_cast<uint8_t>(cut >> (24 - 8 * b));
    for (size_t i = 0; i < streams.size(); ++i)
    {
        SCOPED_TRACE(i);
        const std::vector<uint8_t> fast = DecodeWithTables(streams[i], 16 * 16 * 16, true);
        if (i != 1)
            EXPECT_FALSE(fast.empty());
        EXPECT_EQ(fast, DecodeWithTables(streams[i], 16 * 16 * 16, false));
    }

    // Palettes of 4,200 entries whose short codes include symbols from 4,096 on (more than 12
    // bits): each block still names the entries it was written with.
    const uint32_t large = 4200;
    Models wide;
    Model shortCodes;
    shortCodes.lengths.assign(large, 0);
    for (uint32_t i = 0; i < 8; ++i)
        shortCodes.lengths[i] = shortCodes.lengths[4100 + i] = 4;
    wide.colorEndpointDelta = wide.colorSelectorDelta = shortCodes;
    Stream w = MakeStream(0, 64, 64, 1, 1, large);
    w.tables = wide.Section();
    std::vector<BlockIndices> wideBlocks;
    uint32_t colour = 0;
    for (uint32_t i = 0; i < 256; ++i)
    {
        const uint32_t pick = (x = x * 1664525u + 1013904223u) >> 24;
        colour = (colour + (pick & 7) + ((pick & 8) != 0 ? 4100 : 0)) % large;
        wideBlocks.push_back(BlockIndices{colour, ((pick >> 4) & 7) + ((pick & 128) != 0 ? 4100 : 0), 0, 0});
    }
    w.levelData[0] = Level(wide, large, large, false, 16, 16, 1, wideBlocks);
    const std::vector<uint8_t> wideStream = Write(w);
    const std::vector<uint8_t> wideFast = DecodeWithTables(wideStream, 16 * 16 * 8, true);
    ASSERT_EQ(wideFast.size(), 16u * 16u * 8u);
    EXPECT_EQ(wideFast, DecodeWithTables(wideStream, 16 * 16 * 8, false));
    for (uint32_t b = 0; b < 256; ++b)
        ASSERT_EQ(std::vector<uint8_t>(wideFast.begin() + b * 8, wideFast.begin() + b * 8 + 8),
            Le32({DxtEndpoint(wideBlocks[b].color), DxtSelector(wideBlocks[b].colorSelector)}))
            << "block " << b;
}

TEST(CrunchDecompress, BlocksOfLongCodesDecodeTheSameThroughTheLookupTablesAndTheSearch)
{
    // With the tables, the walks fill their bit buffer once before each group of up to five
    // symbols (two groups in an ETC block). Every model here, the reference model too, has codes
    // of 11 bits (the longest the compact tables hold: a DXT5 or BC5 block can take 55 bits) or
    // a mix of 11- and 12-bit codes (the 12-bit ones take the full path in the middle of a group).
    // Both codes are complete, so damaged bytes still decode: they give every reference, the ETC
    // blocks' second colour among them. A level cut short reads zeros past its end.
    struct Shape
    {
        uint32_t short11, long12;
    };
    for (const Shape shape : {Shape{2048, 0}, Shape{1024, 2048}})
        for (uint8_t code : {0, 2, 7, 10, 12})
        {
            SCOPED_TRACE(testing::Message() << "code " << static_cast<int>(code) << ", 12-bit codes " << shape.long12);
            const uint32_t count = shape.short11 + shape.long12;
            Model model;
            model.lengths.assign(shape.short11, 11);
            model.lengths.resize(count, 12);
            Models models;
            models.color = UsesColor(code);
            models.alpha = UsesAlpha(code);
            models.reference = models.colorEndpointDelta = models.colorSelectorDelta = model;
            models.alphaEndpointDelta = models.alphaSelectorDelta = model;
            Stream s = MakeStream(code, 64, 64, 1, 1, count);
            s.tables = models.Section();
            std::vector<BlockIndices> blocks;
            for (uint32_t i = 0; i < 256; ++i)
                blocks.push_back(BlockIndices{(i * 997) % count, (i * 1361) % count, (i * 613) % count, (i * 2039) % count});
            s.levelData[0] = Level(models, count, count, IsEtc(code), 16, 16, 1, blocks);
            const std::vector<uint8_t> written = Write(s);
            const size_t levelStart = written.size() - s.levelData[0].size();
            std::vector<std::vector<uint8_t>> streams{written, written, written};
            for (size_t i = levelStart + 2; i < written.size(); i += 3)
                streams[1][i] = static_cast<uint8_t>(i * 73 + 19);
            streams[2].resize(levelStart + s.levelData[0].size() / 3);
            const uint32_t cut = static_cast<uint32_t>(streams[2].size());
            for (int b = 0; b < 4; ++b)
                streams[2][6 + b] = static_cast<uint8_t>(cut >> (24 - 8 * b));
            const uint32_t size = 16 * 16 * crnd::CrunchBytesPerBlock(code);
            for (size_t i = 0; i < streams.size(); ++i)
            {
                SCOPED_TRACE(i);
                const std::vector<uint8_t> fast = DecodeWithTables(streams[i], size, true);
                ASSERT_EQ(fast.size(), size);
                EXPECT_EQ(fast, DecodeWithTables(streams[i], size, false));
            }
        }
}

TEST(CrunchDecompress, SixFacesDecodeIntoChainsOneFaceApart)
{
    const std::vector<uint8_t> stream = Write(MakeStream(0, 8, 8, 2, 6, 8));
    uint32_t size = static_cast<uint32_t>(stream.size());
    int32_t format = kTexFormatDXT1Crunched;
    uint8_t* all = DecompressCrunchedTexture(stream.data(), size, format, 2, 8, 8, 6, kMemTempAlloc);
    ASSERT_NE(all, nullptr);
    const size_t chain = CalculateFullMipMapChainSize(8, 8, kTexFormatDXT1);
    EXPECT_EQ(size, chain * 6);
    // Level 0 of face f through the level call with six destinations: the same bytes.
    crnd::CrunchUnpackContext* context = crnd::crnd_open_context(stream.data(), static_cast<uint32_t>(stream.size()));
    ASSERT_NE(context, nullptr);
    std::vector<std::vector<uint8_t>> faces(6, std::vector<uint8_t>(32));
    void* destinations[6];
    for (int f = 0; f < 6; ++f)
        destinations[f] = faces[f].data();
    ASSERT_TRUE(crnd::crnd_decode_level(context, destinations, 32, 0, 0));
    EXPECT_TRUE(crnd::crnd_close_context(context));
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(std::vector<uint8_t>(all + f * chain, all + f * chain + 32), faces[f]) << "face " << f;
    EXPECT_NE(faces[0], faces[1]);
    ONDREL_FREE(kMemTempAlloc, all);
}

TEST(CrunchDecompress, AllocationReportsArePrintedAndTheCallsCarryOn)
{
    struct Failing
    {
        static void* Callback(void* block, size_t size, size_t* actual, bool, void*)
        {
            if (actual != nullptr)
                *actual = 0;
            if (block != nullptr && size == 0)
                std::free(block);
            return nullptr;
        }
    };
    ConsoleCapture console;
    size_t actual = 1;
    EXPECT_EQ(crnd::crnd_malloc(0x7FFF0001u, &actual), nullptr);
    EXPECT_EQ(actual, 0u);
    EXPECT_EQ(crnd::crnd_realloc(reinterpret_cast<void*>(0x1004), 16), nullptr);
    crnd::crnd_free(reinterpret_cast<void*>(0x1004));
    crnd::crnd_set_memory_callback(&Failing::Callback, nullptr);
    EXPECT_EQ(crnd::crnd_malloc(16), nullptr);
    const std::vector<uint8_t> stream = Write(MakeStream(0, 4, 4));
    EXPECT_EQ(crnd::crnd_open_context(stream.data(), static_cast<uint32_t>(stream.size())), nullptr);
    crnd::crnd_set_memory_callback(nullptr, nullptr);
    const char* expected[] = {"crnd_malloc: size too big", "crnd_realloc: bad ptr", "crnd_free: bad ptr", "crnd_malloc: out of memory",
        "crnd_malloc: out of memory"};
    ASSERT_EQ(ConsoleCapture::Lines().size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        const std::regex line(std::string("External/TextureCompressors/Crunch/inc/crn_decomp\\([0-9]+\\): Assertion failure: \"") +
            expected[i] + "\"\n");
        EXPECT_TRUE(std::regex_match(ConsoleCapture::Lines()[i], line)) << ConsoleCapture::Lines()[i];
    }
    void* block = crnd::crnd_malloc(0, &actual);
    ASSERT_NE(block, nullptr) << "the system heap is back";
    EXPECT_GE(actual, 4u);
    crnd::crnd_free(block);

    AsyncUploadRequest request;
    std::vector<uint8_t> garbage(100, 0x11);
    request.readBuffer = garbage.data();
    request.dataSize = garbage.size();
    request.packedSettings = AsyncUploadRequest::PackSettings(1, 1, 2, 0, 1, 0, 0, 0);
    LogCapture log;
    DoDeCruncherJob(&request);
    EXPECT_EQ(log.Count("DoDeCruncherJob failed."), 1u);
    EXPECT_EQ(request.decodedData, nullptr);
}

TEST(CrunchDecompress, StreamsThatPointOutsideAreRefused)
{
    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        int width;
        int faces;
    };
    const Case cases[] = {
        {"the tables section past the stream", [](std::vector<uint8_t>& s) { s[67] = s[68] = s[69] = 0xFF; }, 8, 1},
        {"a palette section past the stream", [](std::vector<uint8_t>& s) { s[36] = 0x7F; }, 8, 1},
        {"level offsets that do not increase", [](std::vector<uint8_t>& s) { std::memcpy(&s[74], &s[70], 4); }, 8, 1},
        {"a level offset past the stream", [](std::vector<uint8_t>& s) { s[74] = 0x7F; }, 8, 1},
        {"a width other than the texture's", [](std::vector<uint8_t>&) {}, 16, 1},
        {"a face count other than the texture's", [](std::vector<uint8_t>&) {}, 8, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> stream = Write(MakeStream(0, 8, 8, 2));
        c.damage(stream);
        uint32_t size = static_cast<uint32_t>(stream.size());
        int32_t format = kTexFormatDXT1Crunched;
        LogCapture log;
        EXPECT_EQ(DecompressCrunchedTexture(stream.data(), size, format, 2, c.width, c.width, c.faces, kMemTempAlloc), nullptr);
        EXPECT_EQ(log.Count("Failed unpacking crunch mip level."), 1u);
    }

    // Indices that stay outside a palette after the single wrap: an endpoint delta of 7 into a
    // palette of 2 (0 + 7 - 2 = 5), and a selector index of 5 into 2 selectors.
    struct IndexCase
    {
        const char* what;
        BlockIndices block;
    };
    for (const IndexCase& c : {IndexCase{"endpoint", {7, 0}}, IndexCase{"selector", {0, 5}}})
    {
        SCOPED_TRACE(c.what);
        Stream s = MakeStream(0, 4, 4, 1, 1, 2);
        Models wide;
        wide.colorEndpointDelta = wide.colorSelectorDelta = Model::Fixed(8);
        s.tables = wide.Section();
        s.levelData[0] = Level(wide, 8, 1, false, 1, 1, 1, {c.block});
        EXPECT_TRUE(DecodeLevel(Write(s), 0, 8).empty());
    }
    EXPECT_EQ(crnd::crnd_close_context(nullptr), false);
    crnd::CrunchTextureInfo info;
    info.recordSize = 4;
    const std::vector<uint8_t> stream = Write(MakeStream(0, 4, 4));
    EXPECT_FALSE(crnd::crnd_query_texture_info(stream.data(), static_cast<uint32_t>(stream.size()), &info)) << "a wrong record size";
    EXPECT_EQ(crnd::crnd_open_context(stream.data(), 61), nullptr);
}
} // namespace CrunchDecompressTestsDetail

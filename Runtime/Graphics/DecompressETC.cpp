// ETC1, ETC2 (RGB, RGB with punch-through alpha, RGBA) and EAC (R, RG) block decoding.
#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Memory/MemoryManager.h"

namespace DecompressETCDetail
{
// The row is a sub-block's 3-bit table number and the column a pixel's index, whose high bit picks
// the negative pair.
constexpr int kIntensityModifiers[8][4] = {{2, 8, -2, -8}, {5, 17, -5, -17}, {9, 29, -9, -29}, {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183}};
// Offsets from a base colour to its neighbouring paint colours in T and H modes, picked by a 3-bit
// index.
constexpr int kDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
constexpr int kEacModifiers[16][8] = {{-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12},
    {-2, -5, -8, -13, 1, 4, 7, 12}, {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},
    {-3, -7, -9, -11, 2, 6, 8, 10}, {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},
    {-2, -6, -8, -10, 1, 5, 7, 9}, {-2, -5, -8, -10, 1, 4, 7, 9}, {-2, -4, -8, -10, 1, 3, 7, 9},
    {-2, -5, -7, -10, 1, 4, 6, 9}, {-3, -4, -7, -10, 2, 3, 6, 9}, {-1, -2, -3, -10, 0, 1, 2, 9},
    {-4, -6, -8, -9, 3, 5, 7, 8}, {-3, -5, -7, -9, 2, 4, 6, 8}};

// Byte 0 lands in bits 56 to 63, so the bit positions used by the decoders below count down from
// the block's first byte whatever the byte order of the machine.
inline uint64_t ReadBigEndian64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

// The value is cut to 32 bits after the shift, and bits must stay below 32 or the mask's own shift
// is undefined.
inline uint32_t Field(uint64_t v, int low, int bits) { return static_cast<uint32_t>(v >> low) & ((1u << bits) - 1u); }
inline int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
// Moves the sign bit to the top and shifts back arithmetically: 3 stays 3, 4 becomes -4 and 7
// becomes -1.
inline int SignExtend3(uint32_t v) { return static_cast<int>(v << 29) >> 29; }
// Repeats the top bits in the low ones so that the full range is reached: 31 gives 248 + 7 = 255,
// and 16 gives 128 + 4 = 132. Expand6 and Expand7 follow the same rule.
inline int Expand5(int v) { return (v << 3) + (v >> 2); }
inline int Expand6(int v) { return (v << 2) + (v >> 4); }
inline int Expand7(int v) { return (v << 1) + (v >> 6); }

// The 4 x 4 block as RGBA bytes: row y at 16y, pixel x at 4x.
struct Block
{
    uint8_t p[64];
    uint8_t* At(int x, int y) { return p + y * 16 + x * 4; }
};

// The channels are cut to bytes without a clamp, so callers pass values already within 0 to 255.
inline void Put(Block& block, int x, int y, int r, int g, int b, int a)
{
    uint8_t* q = block.At(x, y);
    q[0] = static_cast<uint8_t>(r);
    q[1] = static_cast<uint8_t>(g);
    q[2] = static_cast<uint8_t>(b);
    q[3] = static_cast<uint8_t>(a);
}

// The 2-bit index of pixel (x, y): most significant bit at 16 + i, least at i, i = 4x + y.
inline int PixelIndex(uint64_t v, int x, int y)
{
    // Pixels are numbered down the columns, while the output block is stored by rows: pixel (1, 2)
    // is i = 6 and takes bits 22 and 6.
    const int i = 4 * x + y;
    return static_cast<int>(((v >> (16 + i)) & 1) << 1 | ((v >> i) & 1));
}

// Four paint colours selected by the pixel index (T and H modes).
void PaintBlock(uint64_t v, const int (&paint)[4][3], bool transparentIndex2, Block& block)
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int index = PixelIndex(v, x, y);
            // Index 2 becomes transparent black rather than the paint colour with zero alpha, so
            // its RGB is zero as well.
            if (transparentIndex2 && index == 2)
                Put(block, x, y, 0, 0, 0, 0);
            else
                Put(block, x, y, paint[index][0], paint[index][1], paint[index][2], 255);
        }
}

void DecodeT(uint64_t v, bool transparent, Block& block)
{
    // Red is split around bit 58, since these bits were also laid out to push the differential red
    // sum out of range. Multiplying by 17 repeats a 4-bit value in both halves of the byte: 10
    // becomes 170, or 0xAA.
    const int c1[3] = {static_cast<int>((Field(v, 59, 2) << 2 | Field(v, 56, 2)) * 17), static_cast<int>(Field(v, 52, 4) * 17),
        static_cast<int>(Field(v, 48, 4) * 17)};
    const int c2[3] = {static_cast<int>(Field(v, 44, 4) * 17), static_cast<int>(Field(v, 40, 4) * 17),
        static_cast<int>(Field(v, 36, 4) * 17)};
    // Bit 33 is left out of the distance index because it holds the differential or opaque flag.
    const int d = kDistances[Field(v, 34, 2) << 1 | Field(v, 32, 1)];
    int paint[4][3];
    for (int c = 0; c < 3; ++c)
    {
        // The first colour is used as it is; the other three paints are the second colour and its
        // two neighbours at distance d.
        paint[0][c] = c1[c];
        paint[1][c] = Clamp255(c2[c] + d);
        paint[2][c] = c2[c];
        paint[3][c] = Clamp255(c2[c] - d);
    }
    PaintBlock(v, paint, transparent, block);
}

void DecodeH(uint64_t v, bool transparent, Block& block)
{
    // Green and blue are the split channels here: green takes its low bit from 52, and blue its
    // high bit from 51 and the rest from 47 to 49.
    const int c1[3] = {static_cast<int>(Field(v, 59, 4) * 17), static_cast<int>((Field(v, 56, 3) << 1 | Field(v, 52, 1)) * 17),
        static_cast<int>((Field(v, 51, 1) << 3 | Field(v, 47, 3)) * 17)};
    const int c2[3] = {static_cast<int>(Field(v, 43, 4) * 17), static_cast<int>(Field(v, 39, 4) * 17),
        static_cast<int>(Field(v, 35, 4) * 17)};
    // The order of the two colours carries the lowest bit of the distance index, so swapping them
    // changes the distance. With stored bits 1 and 0, the index is 5 when the first is greater or
    // equal, else 4.
    const int order = (c1[0] * 65536 + c1[1] * 256 + c1[2]) >= (c2[0] * 65536 + c2[1] * 256 + c2[2]) ? 1 : 0;
    const int d = kDistances[Field(v, 34, 1) << 2 | Field(v, 32, 1) << 1 | static_cast<uint32_t>(order)];
    int paint[4][3];
    for (int c = 0; c < 3; ++c)
    {
        paint[0][c] = Clamp255(c1[c] + d);
        paint[1][c] = Clamp255(c1[c] - d);
        paint[2][c] = Clamp255(c2[c] + d);
        paint[3][c] = Clamp255(c2[c] - d);
    }
    PaintBlock(v, paint, transparent, block);
}

// Three colours span a plane: o at the block's origin, h four pixels to the right and w four
// pixels down. This mode writes opaque pixels even when the block's opaque flag is clear.
void DecodePlanar(uint64_t v, Block& block)
{
    const int o[3] = {Expand6(static_cast<int>(Field(v, 57, 6))),
        Expand7(static_cast<int>(Field(v, 56, 1) << 6 | Field(v, 49, 6))),
        Expand6(static_cast<int>(Field(v, 48, 1) << 5 | Field(v, 43, 2) << 3 | Field(v, 39, 3)))};
    // The low bit of red comes from bit 32, stepping over the flag at bit 33.
    const int h[3] = {Expand6(static_cast<int>(Field(v, 34, 5) << 1 | Field(v, 32, 1))),
        Expand7(static_cast<int>(Field(v, 25, 7))), Expand6(static_cast<int>(Field(v, 19, 6)))};
    const int w[3] = {Expand6(static_cast<int>(Field(v, 13, 6))), Expand7(static_cast<int>(Field(v, 6, 7))),
        Expand6(static_cast<int>(Field(v, 0, 6)))};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            int rgb[3];
            // The + 2 rounds the division by 4: with o = 0 and h = 255, pixel (3, 0) gets (765 +
            // 2) >> 2 = 191. The far corner can leave the byte range, as with o = 255 and h = w =
            // 0, where (3, 3) gives -127 and is clamped to 0.
            for (int c = 0; c < 3; ++c)
                rgb[c] = Clamp255((x * (h[c] - o[c]) + y * (w[c] - o[c]) + 4 * o[c] + 2) >> 2);
            Put(block, x, y, rgb[0], rgb[1], rgb[2], 255);
        }
}

// Individual and differential modes: two sub-blocks with a base colour and a modifier table each.
// The eight colours a pixel can take are made first, so each pixel only selects one.
void DecodeSubBlocks(uint64_t v, const int (&c1)[3], const int (&c2)[3], bool punchThrough, Block& block)
{
    const int tables[2] = {static_cast<int>(Field(v, 37, 3)), static_cast<int>(Field(v, 34, 3))};
    const int* bases[2] = {c1, c2};
    uint8_t paint[2][4][4];
    for (int half = 0; half < 2; ++half)
        for (int index = 0; index < 4; ++index)
        {
            uint8_t* q = paint[half][index];
            const int* base = bases[half];
            // PixelIndex 2 is given up for transparency, so its colour and alpha are all zero.
            if (punchThrough && index == 2)
            {
                q[0] = q[1] = q[2] = q[3] = 0;
                continue;
            }
            // With punch-through, index 0 is the plain base colour; 1 and 3 keep the larger
            // modifiers of the table.
            const int modifier = punchThrough && (index & 1) == 0 ? 0 : kIntensityModifiers[tables[half]][index];
            for (int c = 0; c < 3; ++c)
                q[c] = static_cast<uint8_t>(Clamp255(base[c] + modifier));
            q[3] = 255;
        }
    const bool flip = Field(v, 32, 1) != 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // A set flip bit stacks the halves, rows 0 and 1 above rows 2 and 3; a clear one puts
            // them side by side.
            const int half = (flip ? y : x) >= 2 ? 1 : 0;
            std::memcpy(block.At(x, y), paint[half][PixelIndex(v, x, y)], 4);
        }
}

// One ETC1/ETC2 colour block. alphaPunchThrough: bit 33 is the opaque flag (ETC2 RGB with 1-bit
// alpha), so there is no individual mode and clear opaque flags make index 2 transparent.
void DecodeColorBlock(uint64_t v, bool alphaPunchThrough, Block& block)
{
    // One bit with two meanings: differential mode for plain blocks, opaque for punch-through
    // blocks, which are read as differential either way.
    const bool flag = Field(v, 33, 1) != 0;
    if (!alphaPunchThrough && !flag)
    {
        int c1[3], c2[3];
        for (int c = 0; c < 3; ++c)
        {
            // Both colours of a channel share one byte, with the first in the high half: red at 60
            // and 56, green at 52 and 48, blue at 44 and 40.
            c1[c] = static_cast<int>(Field(v, 60 - 8 * c, 4) * 17);
            c2[c] = static_cast<int>(Field(v, 56 - 8 * c, 4) * 17);
        }
        DecodeSubBlocks(v, c1, c2, false, block);
        return;
    }
    const bool transparent = alphaPunchThrough && !flag;
    const int r = static_cast<int>(Field(v, 59, 5)), dr = SignExtend3(Field(v, 56, 3));
    const int g = static_cast<int>(Field(v, 51, 5)), dg = SignExtend3(Field(v, 48, 3));
    const int b = static_cast<int>(Field(v, 43, 5)), db = SignExtend3(Field(v, 40, 3));
    // A sum outside 0 to 31 is no valid second colour and selects another mode instead. The order
    // of the tests matters, because the first channel out of range decides: r = 30 with dr = 3
    // gives 33 and means T, whatever green and blue hold.
    if (r + dr < 0 || r + dr > 31)
        DecodeT(v, transparent, block);
    else if (g + dg < 0 || g + dg > 31)
        DecodeH(v, transparent, block);
    else if (b + db < 0 || b + db > 31)
        DecodePlanar(v, block);
    else
    {
        const int c1[3] = {Expand5(r), Expand5(g), Expand5(b)};
        const int c2[3] = {Expand5(r + dr), Expand5(g + dg), Expand5(b + db)};
        DecodeSubBlocks(v, c1, c2, transparent, block);
    }
}

// One EAC block (8-bit rule) into byte `channel` of every pixel.
void DecodeEacBlock(uint64_t v, int channel, Block& block)
{
    // The other channels of the block are left as they were, so the caller fills them in.
    const int base = static_cast<int>(Field(v, 56, 8));
    const int multiplier = static_cast<int>(Field(v, 52, 4));
    const int* modifiers = kEacModifiers[Field(v, 48, 4)];
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const int i = 4 * x + y;
            // The 3-bit indices run downwards from bit 45 for pixel 0 to bit 0 for pixel 15. With
            // base 128, multiplier 4 and modifier 14 the result is 184; a multiplier of 0 gives
            // the base everywhere.
            const int value = Clamp255(base + modifiers[Field(v, 45 - 3 * i, 3)] * multiplier);
            block.At(x, y)[channel] = static_cast<uint8_t>(value);
        }
}

enum BlockKind
{
    kBlockEtcRgb,
    kBlockEtc2RgbA1,
    kBlockEtc2Rgba,
    kBlockEacR,
    kBlockEacRg,
};

void DecodeBlock(BlockKind kind, const uint8_t* data, Block& block)
{
    switch (kind)
    {
    case kBlockEtcRgb: DecodeColorBlock(ReadBigEndian64(data), false, block); break;
    case kBlockEtc2RgbA1: DecodeColorBlock(ReadBigEndian64(data), true, block); break;
    case kBlockEtc2Rgba:
        // Colour is the second half of the 16 bytes, but it is decoded first: it writes an alpha
        // of its own, which the EAC half must then replace.
        DecodeColorBlock(ReadBigEndian64(data + 8), false, block);
        DecodeEacBlock(ReadBigEndian64(data), 3, block);
        break;
    case kBlockEacR:
        // The EAC decoder fills one channel, so the rest is preset here to black and opaque.
        std::memset(block.p, 0, sizeof(block.p));
        for (int i = 0; i < 16; ++i)
            block.p[i * 4 + 3] = 255;
        DecodeEacBlock(ReadBigEndian64(data), 0, block);
        break;
    case kBlockEacRg:
        std::memset(block.p, 0, sizeof(block.p));
        for (int i = 0; i < 16; ++i)
            block.p[i * 4 + 3] = 255;
        DecodeEacBlock(ReadBigEndian64(data), 0, block);
        DecodeEacBlock(ReadBigEndian64(data + 8), 1, block);
        break;
    }
}

inline void Store16(uint8_t* p, uint32_t v)
{
    // Copies the value in the machine's byte order, and memcpy puts no alignment demand on p.
    const uint16_t w = static_cast<uint16_t>(v);
    std::memcpy(p, &w, 2);
}

// Walks the blocks in row-major order and writes each block's visible part: the whole block when
// both sizes are multiples of 4, else cut to the destination.
void WalkBlocks(BlockKind kind, const uint8_t* source, int32_t width, int32_t height, uint8_t* destination,
    int32_t destinationWidth, int32_t destinationHeight, int32_t outputFormat)
{
    const int blockBytes = (kind == kBlockEtc2Rgba || kind == kBlockEacRg) ? 16 : 8;
    const int bytesPerPixel = outputFormat == kTexFormatRGBA32 ? 4 : 2;
    const size_t rowBytes = static_cast<size_t>(destinationWidth) * bytesPerPixel;
    // Block counts round up, so the source holds a full block for a partial edge: width 10 gives 3
    // blocks across.
    const int32_t across = (width + 3) / 4, down = (height + 3) / 4;
    const bool whole = width % 4 == 0 && height % 4 == 0;
    Block* block = static_cast<Block*>(ONDREL_MALLOC_ALIGNED(kMemTempAlloc, sizeof(Block), 16));
    for (int32_t by = 0; by < down; ++by)
        for (int32_t bx = 0; bx < across; ++bx)
        {
            DecodeBlock(kind, source + (static_cast<size_t>(by) * across + bx) * blockBytes, *block);
            // With a source and destination width of 10, the last of the three blocks gives 10 - 8
            // = 2 columns.
            const int columns = whole ? 4 : std::min(4, destinationWidth - 4 * bx);
            const int rows = whole ? 4 : std::min(4, destinationHeight - 4 * by);
            for (int y = 0; y < rows; ++y)
            {
                uint8_t* out = destination + (static_cast<size_t>(by) * 4 + y) * rowBytes +
                    static_cast<size_t>(bx) * 4 * bytesPerPixel;
                const uint8_t* in = block->p + y * 16;
                if (outputFormat == kTexFormatRGBA32)
                {
                    std::memcpy(out, in, static_cast<size_t>(columns) * 4);
                    continue;
                }
                for (int x = 0; x < columns; ++x, in += 4, out += 2)
                {
                    // The low bits are dropped without rounding: (255, 128, 0) packs to 31, 32 and
                    // 0, which is 0xFC00. The other branch keeps four bits a channel with red on
                    // top and alpha at the bottom.
                    if (outputFormat == kTexFormatRGB565)
                        Store16(out, (in[0] >> 3) << 11 | (in[1] >> 2) << 5 | (in[2] >> 3));
                    else
                        Store16(out, (in[0] >> 4) << 12 | (in[1] >> 4) << 8 | (in[2] >> 4) << 4 | (in[3] >> 4));
                }
            }
        }
    FreeMemory(block, kMemTempAlloc);
}
}

using namespace DecompressETCDetail;

// These blocks carry no alpha, hence the 16-bit choice of 565. A format other than the two
// accepted here leaves the destination untouched.
void DecompressEtcRgb(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination, int32_t destinationWidth,
    int32_t destinationHeight, int32_t destinationFormat)
{
    if (destinationFormat == kTexFormatRGBA32 || destinationFormat == kTexFormatRGB565)
        WalkBlocks(kBlockEtcRgb, source, width, height, destination, destinationWidth, destinationHeight, destinationFormat);
}

// Keeps alpha in its 16-bit output by taking 4444 where DecompressEtcRgb takes 565; other formats
// write nothing.
void DecompressEtc2RgbA1(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination,
    int32_t destinationWidth, int32_t destinationHeight, int32_t destinationFormat)
{
    if (destinationFormat == kTexFormatRGBA32 || destinationFormat == kTexFormatRGBA4444)
        WalkBlocks(kBlockEtc2RgbA1, source, width, height, destination, destinationWidth, destinationHeight, destinationFormat);
}

void DecompressEtc2Rgba(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination,
    int32_t destinationWidth, int32_t destinationHeight, int32_t destinationFormat)
{
    if (destinationFormat == kTexFormatRGBA32 || destinationFormat == kTexFormatRGBA4444)
        WalkBlocks(kBlockEtc2Rgba, source, width, height, destination, destinationWidth, destinationHeight, destinationFormat);
}

// Output is fixed to RGBA32, with the value in red, zero in green and blue, and full alpha.
void DecompressEacR(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination, int32_t destinationWidth,
    int32_t destinationHeight)
{
    WalkBlocks(kBlockEacR, source, width, height, destination, destinationWidth, destinationHeight, kTexFormatRGBA32);
}

void DecompressEacRg(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination, int32_t destinationWidth,
    int32_t destinationHeight)
{
    WalkBlocks(kBlockEacRg, source, width, height, destination, destinationWidth, destinationHeight, kTexFormatRGBA32);
}

/*
 * Converts and rescales one row of uncompressed pixels at a time with plain functions chosen by
 * format. Integer formats meet in 8-bit channels and float or half formats in float channels: a
 * small struct per format supplies pixel size, Load and Store, and row templates combine them. The
 * kernel lookups return null where no function exists, so callers must test the result.
 * RowConverter chains two integer kernels through a temporary ARGB32 row when a pair has no direct
 * one. Storing luminance or half values reads tables that EnsureLuminanceTable builds;
 * MakeRowConverter calls it, but the kernel lookups do not, so it has to run before their kernels
 * do.
 */
#include "Runtime/Graphics/ImageRowFunctions.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/HalfFloat.h"

namespace
{
// Contribution of each channel value to luminance, indexed by [value][channel] with red, green,
// blue in columns 0 to 2. Reads take no lock, so the table must be complete before any kernel that
// stores luminance runs.
uint8_t g_Luminance[256][4];
std::once_flag g_LuminanceOnce;

// ---- integer formats: each loads to and stores from 8-bit a, r, g, b ----

struct Pixel
{
    // Channels are held in 32 bits but stay within 0 to 255. The Store functions rely on that:
    // they shift fields into place without masking, so a larger value would spill into the
    // neighbouring field.
    uint32_t a, r, g, b;
};

// memcpy lets pixels sit at odd addresses, which a cast to uint16_t* would not allow. The value is
// in the machine's byte order, and the packed formats place their fields within that value.
inline uint32_t Load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void Store16(uint8_t* p, uint32_t v)
{
    const uint16_t w = static_cast<uint16_t>(v);
    std::memcpy(p, &w, 2);
}
// The widening helpers repeat the top bits in the low ones, so zero stays 0 and the largest field
// value becomes exactly 255. Four bits: 8 * 17 = 136 and 15 * 17 = 255. Five bits: 16 gives 128 |
// 4 = 132, 31 gives 248 | 7 = 255. Narrowing again with a right shift returns the original field.
inline uint32_t Widen4(uint32_t v) { return v * 17; }
inline uint32_t Widen5(uint32_t v) { return (v << 3) | (v >> 2); }
inline uint32_t Widen6(uint32_t v) { return (v << 2) | (v >> 4); }
// Three lookups and two additions per pixel. The entries are rounded down, so the sum cannot pass
// 255 and fits the byte it is stored in.
inline uint32_t Luminance(const Pixel& c) { return g_Luminance[c.r][0] + g_Luminance[c.g][1] + g_Luminance[c.b][2]; }

template <int F>
struct Fmt;

template <>
struct Fmt<kTexFormatCPULuminance8>
{
    static constexpr int kBytes = 1;
    static Pixel Load(const uint8_t* p) { return {255, p[0], p[0], p[0]}; }
    static void Store(const Pixel& c, uint8_t* p) { p[0] = static_cast<uint8_t>(Luminance(c)); }
};
template <>
struct Fmt<kTexFormatAlpha8>
{
    static constexpr int kBytes = 1;
    // Colour reads as black, not white, so anything converted from this format carries its
    // information in alpha alone.
    static Pixel Load(const uint8_t* p) { return {p[0], 0, 0, 0}; }
    static void Store(const Pixel& c, uint8_t* p) { p[0] = static_cast<uint8_t>(c.a); }
};
template <>
struct Fmt<kTexFormatRGB565>
{
    static constexpr int kBytes = 2;
    static Pixel Load(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        // The top field needs no mask because Load16 returns at most 16 bits. Alpha has no field
        // here and reads as opaque.
        return {255, Widen5(v >> 11), Widen6((v >> 5) & 63), Widen5(v & 31)};
    }
    static void Store(const Pixel& c, uint8_t* p) { Store16(p, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)); }
};
template <>
struct Fmt<kTexFormatRGB24>
{
    static constexpr int kBytes = 3;
    static Pixel Load(const uint8_t* p) { return {255, p[0], p[1], p[2]}; }
    static void Store(const Pixel& c, uint8_t* p)
    {
        p[0] = static_cast<uint8_t>(c.r);
        p[1] = static_cast<uint8_t>(c.g);
        p[2] = static_cast<uint8_t>(c.b);
    }
};
template <>
struct Fmt<kTexFormatCPUARGB1555>
{
    static constexpr int kBytes = 2;
    static Pixel Load(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {(v >> 15) ? 255u : 0u, Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31)};
    }
    static void Store(const Pixel& c, uint8_t* p)
    {
        // Alpha keeps only its top bit: 127 is stored as 0 and 128 as 1, which Load turns back
        // into 0 or 255.
        Store16(p, ((c.a >> 7) << 15) | ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
    }
};
template <>
struct Fmt<kTexFormatARGB4444>
{
    static constexpr int kBytes = 2;
    static Pixel Load(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {Widen4(v >> 12), Widen4((v >> 8) & 15), Widen4((v >> 4) & 15), Widen4(v & 15)};
    }
    static void Store(const Pixel& c, uint8_t* p)
    {
        Store16(p, ((c.a >> 4) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4));
    }
};
template <>
struct Fmt<kTexFormatRGBA4444>
{
    static constexpr int kBytes = 2;
    static Pixel Load(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {Widen4(v & 15), Widen4(v >> 12), Widen4((v >> 8) & 15), Widen4((v >> 4) & 15)};
    }
    static void Store(const Pixel& c, uint8_t* p)
    {
        Store16(p, ((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4));
    }
};

// Four-byte and three-byte formats differ only in where each channel sits.
template <int kA, int kR, int kG, int kB, int kSize>
struct ByteFmt
{
    static constexpr int kBytes = kSize;
    // A negative kA marks a format without alpha, which reads as 255. The inner conditional keeps
    // the index non-negative even in the branch that is not taken.
    static Pixel Load(const uint8_t* p) { return {kA >= 0 ? p[kA < 0 ? 0 : kA] : 255u, p[kR], p[kG], p[kB]}; }
    static void Store(const Pixel& c, uint8_t* p)
    {
        // Resolved at compile time, so no write at index -1 is ever generated for formats without
        // alpha.
        if constexpr (kA >= 0)
            p[kA] = static_cast<uint8_t>(c.a);
        p[kR] = static_cast<uint8_t>(c.r);
        p[kG] = static_cast<uint8_t>(c.g);
        p[kB] = static_cast<uint8_t>(c.b);
    }
};
template <> struct Fmt<kTexFormatARGB32> : ByteFmt<0, 1, 2, 3, 4> {};
template <> struct Fmt<kTexFormatBGR24> : ByteFmt<-1, 2, 1, 0, 3> {};
template <> struct Fmt<kTexFormatCPUColor32> : ByteFmt<0, 3, 2, 1, 4> {};
template <> struct Fmt<kTexFormatBGRA32> : ByteFmt<3, 2, 1, 0, 4> {};
template <> struct Fmt<kTexFormatRGBA32> : ByteFmt<3, 0, 1, 2, 4> {};

// Load returns the whole pixel by value before Store writes a byte. A row can therefore be
// converted in place as long as the destination pixel is no wider than the source pixel.
template <int S, int D>
void ConvertRow(const PixelRowArgs& args)
{
    const uint8_t* s = args.source;
    uint8_t* d = args.destination;
    for (int32_t i = 0; i < args.count; ++i, s += Fmt<S>::kBytes, d += Fmt<D>::kBytes)
        Fmt<D>::Store(Fmt<S>::Load(s), d);
}

struct ConverterEntry
{
    int32_t source;
    int32_t destination;
    PixelRowFunction function;
};

// Listing a pair is what instantiates its kernel. The arguments become template parameters, so the
// short aliases below have to be compile-time constants.
#define ONDREL_CONVERTER(s, d) {s, d, &ConvertRow<s, d>}
constexpr int32_t L8 = kTexFormatCPULuminance8, A8 = kTexFormatAlpha8, C565 = kTexFormatRGB565, C3 = kTexFormatRGB24,
    C1555 = kTexFormatCPUARGB1555, C4444 = kTexFormatARGB4444, C5 = kTexFormatARGB32, C8 = kTexFormatBGR24,
    C1000 = kTexFormatCPUColor32, C13 = kTexFormatRGBA4444, C14 = kTexFormatBGRA32, C4 = kTexFormatRGBA32;

// Exactly the pairs with a direct converter; every other pair goes through ARGB32 or not at all.
const ConverterEntry kIntegerConverters[] = {
    ONDREL_CONVERTER(L8, C565), ONDREL_CONVERTER(L8, C3), ONDREL_CONVERTER(L8, C4444), ONDREL_CONVERTER(L8, C5),
    ONDREL_CONVERTER(A8, C5),
    ONDREL_CONVERTER(C565, L8), ONDREL_CONVERTER(C565, C3), ONDREL_CONVERTER(C565, C4444), ONDREL_CONVERTER(C565, C5),
    ONDREL_CONVERTER(C565, C8),
    ONDREL_CONVERTER(C3, L8), ONDREL_CONVERTER(C3, C565), ONDREL_CONVERTER(C3, C4444), ONDREL_CONVERTER(C3, C5),
    ONDREL_CONVERTER(C1555, C5), ONDREL_CONVERTER(C1555, C4),
    ONDREL_CONVERTER(C4444, L8), ONDREL_CONVERTER(C4444, C565), ONDREL_CONVERTER(C4444, C3), ONDREL_CONVERTER(C4444, C5),
    ONDREL_CONVERTER(C4444, C1000),
    ONDREL_CONVERTER(C5, L8), ONDREL_CONVERTER(C5, A8), ONDREL_CONVERTER(C5, C565), ONDREL_CONVERTER(C5, C3),
    ONDREL_CONVERTER(C5, C1555), ONDREL_CONVERTER(C5, C4444), ONDREL_CONVERTER(C5, C8), ONDREL_CONVERTER(C5, C1000),
    ONDREL_CONVERTER(C5, C13), ONDREL_CONVERTER(C5, C14), ONDREL_CONVERTER(C5, C4),
    ONDREL_CONVERTER(C8, C5),
    ONDREL_CONVERTER(C1000, C5),
    ONDREL_CONVERTER(C13, C5), ONDREL_CONVERTER(C13, C1000),
    ONDREL_CONVERTER(C14, C5), ONDREL_CONVERTER(C14, C1000),
    ONDREL_CONVERTER(C4, C1555), ONDREL_CONVERTER(C4, C5), ONDREL_CONVERTER(C4, C1000),
};
#undef ONDREL_CONVERTER

// ---- float and half formats: each loads to and stores from float r, g, b, a ----

struct PixelF
{
    float r, g, b, a;
};

// The index counts components, not bytes: index 2 reads the four bytes at offset 8. The half
// versions below scale by 2 instead.
inline float LoadF(const uint8_t* p, int index)
{
    float v;
    std::memcpy(&v, p + index * 4, 4);
    return v;
}
inline void StoreF(uint8_t* p, int index, float v) { std::memcpy(p + index * 4, &v, 4); }
inline float LoadH(const uint8_t* p, int index) { return HalfToFloat(static_cast<uint16_t>(Load16(p + index * 2))); }
// FloatToHalf depends on the table set up in EnsureLuminanceTable, so kernels with a half
// destination need that call first.
inline void StoreH(uint8_t* p, int index, float v) { Store16(p + index * 2, FloatToHalf(v)); }

// Channel slots in memory order (-1: absent, read as 1); kHalf selects 16-bit components.
template <int kR, int kG, int kB, int kA, int kCount, bool kHalf>
struct FloatFmt
{
    // Pixel size follows from the stored components alone: three floats take 12 bytes, four halves
    // take 8.
    static constexpr int kBytes = kCount * (kHalf ? 2 : 4);
    static float Get(const uint8_t* p, int slot) { return slot < 0 ? 1.0f : (kHalf ? LoadH(p, slot) : LoadF(p, slot)); }
    static void Put(uint8_t* p, int slot, float v)
    {
        // A channel the format lacks is dropped silently, so Store can pass all four channels for
        // every format.
        if (slot < 0)
            return;
        if (kHalf)
            StoreH(p, slot, v);
        else
            StoreF(p, slot, v);
    }
    static PixelF Load(const uint8_t* p) { return {Get(p, kR), Get(p, kG), Get(p, kB), Get(p, kA)}; }
    static void Store(const PixelF& c, uint8_t* p)
    {
        Put(p, kR, c.r);
        Put(p, kG, c.g);
        Put(p, kB, c.b);
        Put(p, kA, c.a);
    }
};

template <int F>
struct FFmt;
// Absent channels read as 1, including green and blue: a single-channel value of 0.25 converted to
// RGBA becomes (0.25, 1, 1, 1).
template <> struct FFmt<kTexFormatRFloat> : FloatFmt<0, -1, -1, -1, 1, false> {};
template <> struct FFmt<kTexFormatRGFloat> : FloatFmt<0, 1, -1, -1, 2, false> {};
template <> struct FFmt<kTexFormatRGBFloat> : FloatFmt<0, 1, 2, -1, 3, false> {};
template <> struct FFmt<kTexFormatRGBAFloat> : FloatFmt<0, 1, 2, 3, 4, false> {};
// Alpha comes first in memory, so red is component 1, at byte offset 4.
template <> struct FFmt<kTexFormatARGBFloat> : FloatFmt<1, 2, 3, 0, 4, false> {};
template <> struct FFmt<kTexFormatRHalf> : FloatFmt<0, -1, -1, -1, 1, true> {};
template <> struct FFmt<kTexFormatRGHalf> : FloatFmt<0, 1, -1, -1, 2, true> {};
template <> struct FFmt<kTexFormatRGBAHalf> : FloatFmt<0, 1, 2, 3, 4, true> {};

// Negative and NaN give 0, above 1 gives 255.
inline uint32_t FloatToByte(float v)
{
    // Written as a negated comparison because every comparison with NaN is false; `v < 0.0f` would
    // let NaN through to the integer cast, whose result is then undefined.
    if (!(v >= 0.0f))
        return 0;
    if (v > 1.0f)
        return 255;
    // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, which
    // truncates to 255.
    return static_cast<uint32_t>(v * 255.0f + 0.5f);
}

template <int S, int D>
void ConvertFloatRow(const PixelRowArgs& args)
{
    const uint8_t* s = args.source;
    uint8_t* d = args.destination;
    for (int32_t i = 0; i < args.count; ++i, s += FFmt<S>::kBytes, d += FFmt<D>::kBytes)
        FFmt<D>::Store(FFmt<S>::Load(s), d);
}

// Values outside 0 to 1 are clamped here, so a trip through ARGB32 loses range as well as
// precision. That is why float pairs have direct kernels in ConvertFloatRow.
template <int S>
void FloatToARGB32Row(const PixelRowArgs& args)
{
    const uint8_t* s = args.source;
    uint8_t* d = args.destination;
    for (int32_t i = 0; i < args.count; ++i, s += FFmt<S>::kBytes, d += 4)
    {
        const PixelF c = FFmt<S>::Load(s);
        d[0] = static_cast<uint8_t>(FloatToByte(c.a));
        d[1] = static_cast<uint8_t>(FloatToByte(c.r));
        d[2] = static_cast<uint8_t>(FloatToByte(c.g));
        d[3] = static_cast<uint8_t>(FloatToByte(c.b));
    }
}

// Divides each byte by 255, the inverse of FloatToByte: 128 becomes about 0.502 and converts back
// to 128. ARGB32 holds alpha in byte 0, hence the order s[1], s[2], s[3], s[0].
template <int D>
void ARGB32ToFloatRow(const PixelRowArgs& args)
{
    constexpr float kInv255 = 1.0f / 255.0f;
    const uint8_t* s = args.source;
    uint8_t* d = args.destination;
    for (int32_t i = 0; i < args.count; ++i, s += 4, d += FFmt<D>::kBytes)
        FFmt<D>::Store(PixelF{s[1] * kInv255, s[2] * kInv255, s[3] * kInv255, s[0] * kInv255}, d);
}

// Blends four neighbours per output pixel. Horizontal positions are 16.16 fixed point: 0x18000
// means column 1 with weight 0.5 towards column 2. The fraction field is the weight of the
// sourceNext row in 65,536ths.
template <int F>
void FloatBilinearRow(const PixelRowArgs& args)
{
    const float a = static_cast<float>(args.fraction) / 65536.0f;
    const uint8_t* top = args.source;
    const uint8_t* bottom = args.sourceNext;
    uint8_t* d = args.destination;
    const int32_t last = args.sourceWidth - 1;
    uint64_t p = args.start;
    for (int32_t i = 0; i < args.count; ++i, p += args.step, d += FFmt<F>::kBytes)
    {
        const int32_t x = static_cast<int32_t>(p >> 16);
        // Only the right-hand neighbour is clamped to the row. The caller must choose start, step
        // and count so that x itself stays below sourceWidth.
        const int32_t x1 = x < last ? x + 1 : last;
        const float t = static_cast<float>(p & 0xFFFF) / 65536.0f;
        const PixelF c00 = FFmt<F>::Load(top + x * FFmt<F>::kBytes), c01 = FFmt<F>::Load(top + x1 * FFmt<F>::kBytes);
        const PixelF c10 = FFmt<F>::Load(bottom + x * FFmt<F>::kBytes), c11 = FFmt<F>::Load(bottom + x1 * FFmt<F>::kBytes);
        auto mix = [&](float v00, float v01, float v10, float v11) {
            return (1.0f - a) * ((1.0f - t) * v00 + t * v01) + a * ((1.0f - t) * v10 + t * v11);
        };
        FFmt<F>::Store(PixelF{mix(c00.r, c01.r, c10.r, c11.r), mix(c00.g, c01.g, c10.g, c11.g),
                           mix(c00.b, c01.b, c10.b, c11.b), mix(c00.a, c01.a, c10.a, c11.a)},
            d);
    }
}

// The order of this list defines the index used by FloatIndex and by every array in FloatTables. A
// new format needs an FFmt specialisation, an entry here and a matching kFloatCount.
constexpr int32_t kFloatList[] = {kTexFormatRFloat, kTexFormatRGFloat, kTexFormatRGBFloat, kTexFormatRGBAFloat,
    kTexFormatARGBFloat, kTexFormatRHalf, kTexFormatRGHalf, kTexFormatRGBAHalf};
constexpr int kFloatCount = 8;

int FloatIndex(int32_t format)
{
    for (int i = 0; i < kFloatCount; ++i)
        if (kFloatList[i] == format)
            return i;
    return -1;
}

template <int S, size_t... I>
constexpr void FillFloatRow(PixelRowFunction (&row)[kFloatCount], std::index_sequence<I...>)
{
    ((row[I] = (S == kFloatList[I]) ? nullptr : &ConvertFloatRow<S, kFloatList[I]>), ...);
}

// One kernel per float format, or per ordered pair in convert, indexed by source first and
// destination second. The diagonal of convert is null, so a request for identical formats finds no
// kernel and the caller has to copy the row itself.
struct FloatTables
{
    PixelRowFunction convert[kFloatCount][kFloatCount];
    PixelRowFunction toARGB32[kFloatCount];
    PixelRowFunction fromARGB32[kFloatCount];
    PixelRowFunction bilinear[kFloatCount];
};

template <size_t... I>
FloatTables MakeFloatTables(std::index_sequence<I...> sequence)
{
    FloatTables tables{};
    (FillFloatRow<kFloatList[I]>(tables.convert[I], sequence), ...);
    ((tables.toARGB32[I] = &FloatToARGB32Row<kFloatList[I]>), ...);
    ((tables.fromARGB32[I] = &ARGB32ToFloatRow<kFloatList[I]>), ...);
    ((tables.bilinear[I] = &FloatBilinearRow<kFloatList[I]>), ...);
    return tables;
}

const FloatTables& GetFloatTables()
{
    // Built on first use; the language makes initialisation of a local static safe when several
    // threads arrive together.
    static const FloatTables tables = MakeFloatTables(std::make_index_sequence<kFloatCount>());
    return tables;
}

// ---- scalers ----

template <int kBytes>
void PointScaleRow(const PixelRowArgs& args)
{
    const uint8_t* s = args.source;
    uint8_t* d = args.destination;
    uint64_t p = args.start;
    for (int32_t i = 0; i < args.count; ++i, p += args.step, d += kBytes)
        std::memcpy(d, s + (p >> 16) * kBytes, kBytes);
}

// 8-bit channels one byte at a time: formats of one and three bytes.
template <int kBytes>
void BilinearBytesRow(const PixelRowArgs& args)
{
    // Weights have 8 bits. The fraction must not exceed 65,536, otherwise 256 - v wraps around as
    // an unsigned value.
    const uint32_t v = args.fraction >> 8;
    const int32_t last = args.sourceWidth - 1;
    uint8_t* d = args.destination;
    uint64_t p = args.start;
    for (int32_t i = 0; i < args.count; ++i, p += args.step, d += kBytes)
    {
        const int32_t x = static_cast<int32_t>(p >> 16);
        // On the last column both taps read the same pixel, so nothing past the row's end is
        // touched.
        const int32_t x1 = x < last ? x + 1 : last;
        const uint32_t h = (p >> 8) & 0xFF;
        const uint8_t* t0 = args.source + x * kBytes;
        const uint8_t* t1 = args.source + x1 * kBytes;
        const uint8_t* b0 = args.sourceNext + x * kBytes;
        const uint8_t* b1 = args.sourceNext + x1 * kBytes;
        for (int c = 0; c < kBytes; ++c)
        {
            // Each blend rounds down: 10 and 13 with h = 64 give (1920 + 832) >> 8 = 10. Equal
            // inputs come out unchanged because the weights add up to 256, so flat areas keep
            // their exact value.
            const uint32_t top = (t0[c] * (256 - h) + t1[c] * h) >> 8;
            const uint32_t bottom = (b0[c] * (256 - h) + b1[c] * h) >> 8;
            d[c] = static_cast<uint8_t>((top * (256 - v) + bottom * v) >> 8);
        }
    }
}

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Two 8-bit channels per multiplication: lanes at bits 0 and 16 never carry into each other
// because each weighted sum stays below 65,536.
inline uint32_t LerpPacked(uint32_t a, uint32_t b, uint32_t w)
{
    constexpr uint32_t kMask = 0x00FF00FFu;
    // The shift by 8 drops the low byte of the upper lane's sum into bits 8 to 15, between the
    // lanes; the final mask clears it.
    const uint32_t lo = (((a & kMask) * (256 - w) + (b & kMask) * w) >> 8) & kMask;
    const uint32_t hi = ((((a >> 8) & kMask) * (256 - w) + ((b >> 8) & kMask) * w) >> 8) & kMask;
    return lo | (hi << 8);
}

// All four bytes get the same weights, so the order of the channels is irrelevant and one function
// serves every four-byte integer format.
void Bilinear4ByteRow(const PixelRowArgs& args)
{
    const uint32_t v = args.fraction >> 8;
    const int32_t last = args.sourceWidth - 1;
    uint8_t* d = args.destination;
    uint64_t p = args.start;
    for (int32_t i = 0; i < args.count; ++i, p += args.step, d += 4)
    {
        const int32_t x = static_cast<int32_t>(p >> 16);
        const int32_t x1 = x < last ? x + 1 : last;
        const uint32_t h = (p >> 8) & 0xFF;
        const uint32_t top = LerpPacked(Load32(args.source + x * 4), Load32(args.source + x1 * 4), h);
        const uint32_t bottom = LerpPacked(Load32(args.sourceNext + x * 4), Load32(args.sourceNext + x1 * 4), h);
        const uint32_t result = LerpPacked(top, bottom, v);
        std::memcpy(d, &result, 4);
    }
}

// 16-bit packed formats: each field interpolated with weights of its own precision (kShift bits).
template <int kShift, int kCount>
void BilinearPacked16Row(const PixelRowArgs& args, const uint32_t (&shifts)[kCount], const uint32_t (&masks)[kCount])
{
    constexpr uint32_t kOne = 1u << kShift;
    // Reduces the 16-bit fraction to kShift bits: with kShift 5, 0x8000 becomes 16 out of 32.
    const uint32_t v = args.fraction >> (16 - kShift);
    const int32_t last = args.sourceWidth - 1;
    uint8_t* d = args.destination;
    uint64_t p = args.start;
    for (int32_t i = 0; i < args.count; ++i, p += args.step, d += 2)
    {
        const int32_t x = static_cast<int32_t>(p >> 16);
        const int32_t x1 = x < last ? x + 1 : last;
        // For kShift 4 and position 0x1C000, x is 1 and h is 12 of 16. Fields of 4 and 12 then
        // blend to (4 * 4 + 12 * 12) >> 4 = 10.
        const uint32_t h = (p >> (16 - kShift)) & (kOne - 1);
        const uint32_t t0 = Load16(args.source + x * 2), t1 = Load16(args.source + x1 * 2);
        const uint32_t b0 = Load16(args.sourceNext + x * 2), b1 = Load16(args.sourceNext + x1 * 2);
        uint32_t out = 0;
        for (int c = 0; c < kCount; ++c)
        {
            const uint32_t s = shifts[c], m = masks[c];
            const uint32_t top = (((t0 >> s) & m) * (kOne - h) + ((t1 >> s) & m) * h) >> kShift;
            const uint32_t bottom = (((b0 >> s) & m) * (kOne - h) + ((b1 >> s) & m) * h) >> kShift;
            out |= (((top * (kOne - v) + bottom * v) >> kShift) & m) << s;
        }
        Store16(d, out);
    }
}

void Bilinear565Row(const PixelRowArgs& args)
{
    static constexpr uint32_t kShifts[3] = {11, 5, 0};
    static constexpr uint32_t kMasks[3] = {31, 63, 31};
    BilinearPacked16Row<5, 3>(args, kShifts, kMasks);
}

// Both 4444 layouts can share this, since their four fields have equal width and equal weights.
void Bilinear4444Row(const PixelRowArgs& args)
{
    static constexpr uint32_t kShifts[4] = {12, 8, 4, 0};
    static constexpr uint32_t kMasks[4] = {15, 15, 15, 15};
    BilinearPacked16Row<4, 4>(args, kShifts, kMasks);
}

PixelRowFunction BilinearScalerFor(int32_t format)
{
    switch (format)
    {
    case kTexFormatCPULuminance8:
    case kTexFormatAlpha8:
        return &BilinearBytesRow<1>;
    case kTexFormatRGB565:
        return &Bilinear565Row;
    case kTexFormatRGB24:
    case kTexFormatBGR24:
        return &BilinearBytesRow<3>;
    case kTexFormatARGB4444:
    case kTexFormatRGBA4444:
        return &Bilinear4444Row;
    case kTexFormatARGB32:
    case kTexFormatCPUColor32:
    case kTexFormatBGRA32:
    case kTexFormatRGBA32:
        return &Bilinear4ByteRow;
    // CPUARGB1555 ends up here and has no bilinear kernel. Float and half formats do too; theirs
    // come from GetFloatBilinearScaler.
    default:
        return nullptr;
    }
}
}

void EnsureLuminanceTable()
{
    // Concurrent callers wait until the tables are complete; later calls skip the work.
    std::call_once(g_LuminanceOnce, [] {
        for (int i = 0; i < 256; ++i)
        {
            const float v = static_cast<float>(i);
            // Each product is truncated separately, so a grey can come out slightly darker: 200
            // gives 59 + 117 + 22 = 198.
            g_Luminance[i][0] = static_cast<uint8_t>(static_cast<int>(v * 0.299f));
            g_Luminance[i][1] = static_cast<uint8_t>(static_cast<int>(v * 0.587f));
            g_Luminance[i][2] = static_cast<uint8_t>(static_cast<int>(v * 0.114f));
            g_Luminance[i][3] = 0;
        }
        // The half conversions read this table; building it again is harmless.
        InitializeFloatToHalfTable();
    });
}

const uint8_t (&GetLuminanceTable())[256][4]
{
    EnsureLuminanceTable();
    return g_Luminance;
}

// The destination format matters only for conversion; both scaling kinds keep the source format
// and ignore it. An unknown kind or an unsupported format yields null.
PixelRowFunction GetPixelRowFunction(int32_t sourceFormat, int32_t destinationFormat, int kind)
{
    switch (kind)
    {
    case kPixelRowConvert:
        for (const ConverterEntry& entry : kIntegerConverters)
            if (entry.source == sourceFormat && entry.destination == destinationFormat)
                return entry.function;
        return nullptr;
    case kPixelRowPointScale:
        // Sizes above four bytes have no point scaler, so the wider float and half formats get
        // null.
        switch (GetBytesPerPixel(sourceFormat))
        {
        case 1: return &PointScaleRow<1>;
        case 2: return &PointScaleRow<2>;
        case 3: return &PointScaleRow<3>;
        case 4: return &PointScaleRow<4>;
        default: return nullptr;
        }
    case kPixelRowBilinearScale:
        return BilinearScalerFor(sourceFormat);
    default:
        return nullptr;
    }
}

// Null means that either format is not a float or half one, or that both are the same.
PixelRowFunction GetFloatRowConverter(int32_t sourceFormat, int32_t destinationFormat)
{
    const int s = FloatIndex(sourceFormat), d = FloatIndex(destinationFormat);
    return s < 0 || d < 0 ? nullptr : GetFloatTables().convert[s][d];
}

PixelRowFunction GetFloatToARGB32RowConverter(int32_t sourceFormat)
{
    const int s = FloatIndex(sourceFormat);
    return s < 0 ? nullptr : GetFloatTables().toARGB32[s];
}

PixelRowFunction GetARGB32ToFloatRowConverter(int32_t destinationFormat)
{
    const int d = FloatIndex(destinationFormat);
    return d < 0 ? nullptr : GetFloatTables().fromARGB32[d];
}

PixelRowFunction GetFloatBilinearScaler(int32_t format)
{
    const int f = FloatIndex(format);
    return f < 0 ? nullptr : GetFloatTables().bilinear[f];
}

RowConverter::RowConverter()
    : m_OneStep(false), m_First(nullptr), m_Second(nullptr), m_Temp(kMemNewDelete), m_TempCapacity(0),
      m_TempPixelSize(GetBytesPerPixel(kTexFormatARGB32))
{
}

// Prefers a direct kernel and otherwise routes through ARGB32: BGR24 to RGB565 becomes BGR24 to
// ARGB32, then ARGB32 to RGB565. ARGB32 to itself finds neither step. A converter can be set up
// again for another pair and keeps its temporary row.
bool MakeRowConverter(int32_t sourceFormat, int32_t destinationFormat, RowConverter& converter)
{
    EnsureLuminanceTable();
    converter.m_First = GetPixelRowFunction(sourceFormat, destinationFormat, kPixelRowConvert);
    converter.m_OneStep = converter.m_First != nullptr;
    // Clears the second step left by an earlier setup of the same converter.
    converter.m_Second = nullptr;
    if (!converter.m_OneStep)
    {
        converter.m_First = GetPixelRowFunction(sourceFormat, kTexFormatARGB32, kPixelRowConvert);
        converter.m_Second = GetPixelRowFunction(kTexFormatARGB32, destinationFormat, kPixelRowConvert);
    }
    return converter.IsValid();
}

// Writes nothing if the converter is not valid or count is not positive. The two-step path uses
// the object's own temporary row, so one converter must not be run by two threads at once.
void RowConverter::Convert(const uint8_t* source, uint8_t* destination, int32_t count)
{
    if (!IsValid() || count <= 0)
        return;
    PixelRowArgs args;
    args.count = count;
    args.source = source;
    if (m_OneStep)
    {
        args.destination = destination;
        m_First(args);
        return;
    }
    // The row only grows, so repeated calls of equal or smaller width allocate nothing. A count of
    // 100 needs 101 * 4 = 404 bytes.
    if (count > m_TempCapacity)
    {
        // One spare pixel at the end, zero-filled, for kernels that look one pixel ahead.
        m_Temp.clear();
        m_Temp.resize_initialized((static_cast<size_t>(count) + 1) * m_TempPixelSize, 0);
        // A short buffer means the allocation failed. Resetting the capacity makes the next call
        // try again, and the destination row is left untouched.
        if (m_Temp.size() < (static_cast<size_t>(count) + 1) * m_TempPixelSize)
        {
            m_TempCapacity = 0;
            return;
        }
        m_TempCapacity = count;
    }
    // The first step finishes the whole row before the second writes any output, so in this path
    // source and destination may overlap.
    args.destination = m_Temp.data();
    m_First(args);
    args.source = m_Temp.data();
    args.destination = destination;
    m_Second(args);
}

/*
 * Moves the selected channels of vertex data from one stream layout to another, one channel at a
 * time over all vertices. CopyVertexDataChannels resolves a channel's two layouts into a Column of
 * start addresses and strides, then uses a byte copy when the formats match, or ConvertColumn when
 * the pair is supported. ConvertColumn splits further into an integer loop, the float-to-half
 * kernels (SSE2 where available, scalar otherwise) and a per-component loop that takes halves for
 * byte sources from lookup tables. Those tables are built on first use and constant afterwards;
 * nothing else is kept between calls.
 */
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/HalfFloat.h"
#include "Runtime/Utilities/Format.h"

namespace VertexDataConversionDetail
{
// The half nearest to x (x finite, well inside the half range): the float rounding may land a
// neighbour off, so the two neighbours are compared in double precision.
uint16_t NearestHalf(double x)
{
    const uint16_t guess = FloatToHalf(static_cast<float>(x));
    uint16_t best = guess;
    double bestError = std::fabs(double(HalfToFloat(guess)) - x);
    for (int delta : {-1, 1})
    {
        const uint16_t candidate = static_cast<uint16_t>(guess + delta);
        // A full exponent means infinity or NaN. For x = 0 the guess is 0 and its lower neighbour
        // wraps to 0xFFFF, which is dropped here.
        if ((candidate & 0x7C00u) == 0x7C00u)
            continue;
        const double error = std::fabs(double(HalfToFloat(candidate)) - x);
        // Strictly less, so a tie keeps the guess.
        if (error < bestError)
        {
            best = candidate;
            bestError = error;
        }
    }
    return best;
}

// Both tables are indexed by the raw byte, signed values included, so a lookup needs no sign
// handling.
struct ByteToHalfTables
{
    uint16_t unsignedTable[256];
    uint16_t signedTable[256];
    ByteToHalfTables()
    {
        for (int b = 0; b < 256; ++b)
        {
            unsignedTable[b] = NearestHalf(b / 255.0);
            // The inner casts reinterpret the index as a signed byte: 0x81 is -127 and gives -1.0
            // (0xBC00), while 0x80 is -128 and gives the half nearest to -128 / 127, slightly
            // below -1.
            signedTable[b] = NearestHalf(static_cast<int8_t>(static_cast<uint8_t>(b)) / 127.0);
        }
    }
};

// Function-local statics are initialised once, in the order they are reached, and concurrent first
// callers wait for that. The order matters: the constructor of ByteToHalfTables calls FloatToHalf
// through NearestHalf.
const ByteToHalfTables& Tables()
{
    // Built from the float-to-half table, which start-up fills; made sure of here (idempotent),
    // since a table built before it would stay wrong.
    static const bool s_FloatTable = (InitializeFloatToHalfTable(), true);
    (void)s_FloatTable;
    static const ByteToHalfTables s_Tables;
    return s_Tables;
}

// The group of each side decides whether a pair may convert, and an integer source selects its own
// loop in ConvertColumn.
enum FormatGroup
{
    kGroupReal,       // float, half
    kGroupNormalized, // colour, unsigned and signed normalized bytes
    kGroupInteger,
    kGroupNone,
};

FormatGroup GroupOf(int format)
{
    if (format == kVertexFormatFloat || format == kVertexFormatFloat16)
        return kGroupReal;
    if (format == kVertexFormatColor || format == kVertexFormatUNorm8 || format == kVertexFormatSNorm8)
        return kGroupNormalized;
    // Relies on the integer formats being contiguous in VertexFormat. The 16-bit normalized
    // formats lie below this range and end in kGroupNone, so they can be copied unchanged but not
    // converted.
    if (format >= kVertexFormatUInt8 && format <= kVertexFormatSInt32)
        return kGroupInteger;
    return kGroupNone;
}

bool IsUnsignedByteNormalized(int format)
{
    return format == kVertexFormatColor || format == kVertexFormatUNorm8;
}

// A value of type T from unaligned memory.
template<class T>
T Load(const uint8_t* p)
{
    T v;
    // Copied bytewise because channel offsets and strides need not be multiples of sizeof(T);
    // dereferencing a cast pointer would require that alignment.
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// One component read as a float (real and normalized sources).
float ReadReal(const uint8_t* p, int format)
{
    switch (format)
    {
    case kVertexFormatFloat: return Load<float>(p);
    case kVertexFormatFloat16: return HalfToFloat(Load<uint16_t>(p));
    // Multiplies by about 1 / 127 without clamping, so byte 0x80 reads as roughly -1.008.
    case kVertexFormatSNorm8: return static_cast<int8_t>(*p) * 0.007874016f;
    // Colour and UNorm8 both land here. Integer and 16-bit normalized formats must not be passed
    // in, as they would be read as a single byte.
    default: return *p / 255.0f;
    }
}

uint8_t FloatToUNorm8(float x)
{
    // The negated comparison also catches NaN, which becomes 0; the cast below would be undefined
    // for it. Adding 0.5 then rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5,
    // cut to 255.
    const float clamped = !(x > 0.0f) ? 0.0f : (x > 1.0f ? 1.0f : x);
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

uint8_t FloatToSNorm8(float x)
{
    // std::clamp would let a NaN through to the integer cast.
    if (std::isnan(x))
        return 0;
    // Adding 0.5 and taking the floor rounds to nearest, with ties going up: 0.5 gives 64 and -0.5
    // gives -63. The lowest result is -127 (0x81), so 0x80 is not produced.
    const float v = std::clamp(x, -1.0f, 1.0f) * 127.0f + 0.5f;
    return static_cast<uint8_t>(static_cast<int8_t>(std::floor(v)));
}

// One component written from a float (real and normalized destinations).
void WriteReal(uint8_t* p, int format, float x)
{
    switch (format)
    {
    case kVertexFormatFloat: std::memcpy(p, &x, 4); break;
    // Only WriteDefaultW gets here through ConvertColumn: float sources leave for CopyFloatToHalf
    // and byte sources use the lookup tables, whose construction has already filled the table
    // FloatToHalf reads.
    case kVertexFormatFloat16:
    {
        const uint16_t h = FloatToHalf(x);
        std::memcpy(p, &h, 2);
        break;
    }
    case kVertexFormatSNorm8: *p = FloatToSNorm8(x); break;
    default: *p = FloatToUNorm8(x); break;
    }
}

// 64 bits hold the full range of both UInt32 and SInt32, so widening here loses nothing and signed
// sources keep their sign.
int64_t ReadInteger(const uint8_t* p, int format)
{
    switch (format)
    {
    case kVertexFormatUInt8: return *p;
    case kVertexFormatSInt8: return static_cast<int8_t>(*p);
    case kVertexFormatUInt16: return Load<uint16_t>(p);
    case kVertexFormatSInt16: return Load<int16_t>(p);
    case kVertexFormatUInt32: return Load<uint32_t>(p);
    default: return Load<int32_t>(p);
    }
}

void WriteInteger(uint8_t* p, int format, int64_t value)
{
    // Keeps the low bits without clamping: 300 written as UInt8 becomes 44, and -1 written as
    // UInt16 becomes 0xFFFF. Copying the first bytes of the word takes the low ones on a
    // little-endian machine.
    const uint32_t bits = static_cast<uint32_t>(value);
    std::memcpy(p, &bits, static_cast<size_t>(GetVertexFormatSize(format)));
}

// The fourth component a widened real or normalized channel gets: 1 for positions, 0 otherwise.
void WriteDefaultW(uint8_t* p, int format, int channel)
{
    const float w = channel == kShaderChannelVertex ? 1.0f : 0.0f;
    WriteReal(p, format, w);
}

// One channel on both sides: the address of its first component in vertex 0 and the byte distance
// to the next vertex. The two blocks must not overlap, because elements are moved with memcpy.
struct Column
{
    const uint8_t* source;
    uint32_t sourceStride;
    uint8_t* destination;
    uint32_t destinationStride;
};

template<uint32_t kBytes>
void CopyFixedColumn(const Column& column, uint32_t count)
{
    const uint8_t* s = column.source;
    uint8_t* d = column.destination;
    for (uint32_t v = 0; v < count; ++v, s += column.sourceStride, d += column.destinationStride)
        std::memcpy(d, s, kBytes);
}

// Works on bytes, since equal formats need no interpretation. Float3 to float2 copies 8 bytes per
// vertex and drops the third component; float3 to float4 copies 12 and zeroes the last 4.
void CopySameFormat(const Column& column, uint32_t count, uint32_t sourceBytes, uint32_t destinationBytes)
{
    const uint32_t copy = std::min(sourceBytes, destinationBytes);
    const uint32_t clear = destinationBytes - copy;
    if (clear == 0)
    {
        // The common widths get a copy of constant size.
        switch (copy)
        {
        // Other widths, such as the 6 bytes of three halves, fall through to the general loop.
        case 4: CopyFixedColumn<4>(column, count); return;
        case 8: CopyFixedColumn<8>(column, count); return;
        case 12: CopyFixedColumn<12>(column, count); return;
        case 16: CopyFixedColumn<16>(column, count); return;
        default: break;
        }
    }
    const uint8_t* s = column.source;
    uint8_t* d = column.destination;
    for (uint32_t v = 0; v < count; ++v, s += column.sourceStride, d += column.destinationStride)
    {
        std::memcpy(d, s, copy);
        if (clear != 0)
            std::memset(d + copy, 0, clear);
    }
}

// FloatToHalf's result without its table (rounding to nearest, ties away from zero; 65520 and
// up become infinity; a NaN keeps its top mantissa bits and gets 0x100): normal halves are the
// rebiased bits rounded at bit 13, subnormal ones the full mantissa rounded at the shift that
// places 2^-24 at bit 0. Branches that nearly always go one way; no loads.
inline uint16_t FloatBitsToHalf(uint32_t u)
{
    const uint32_t sign = (u >> 16) & 0x8000u;
    const uint32_t a = u & 0x7FFFFFFFu;
    // From 65520 up, infinity and overflow give 0x7C00. A NaN has 0x100 forced on, so its mantissa
    // cannot become zero and turn it into infinity: 0x7FC00000 gives 0x7F00.
    uint32_t h;
    // 1.0 is 0x3F800000: less 0x38000000 and plus 0x1000 it is 0x07801000, and shifting by 13
    // gives 0x3C00. A rounding carry runs from the mantissa into the exponent, which is the
    // correct next half. Just below the upper bound the result is 0x7BFF, the largest finite half.
    if (a >= 0x38800000u && a < 0x477FF000u) // [2^-14, 65520): a normal half
        h = (a - 0x38000000u + 0x1000u) >> 13;
    else if (a >= 0x477FF000u)
        h = a <= 0x7F800000u ? 0x7C00u : 0x7D00u | ((a & 0x7FFFFFu) >> 13);
    else
    {
        const uint32_t e = a >> 23;
        // For 2^-15, e is 112 and the shift 14: (0x800000 + 0x2000) >> 14 is 0x200, that is 512
        // steps of 2^-24. For 2^-25 the shift is 24 and the tie rounds up to 1. Smaller inputs
        // must take the zero branch, as their shift would soon reach 32 or more, which is
        // undefined.
        const uint32_t shift = 126u - e; // 14 (2^-15) to 24 (2^-25); beyond: zero
        h = e < 102u ? 0u : (((a & 0x7FFFFFu) | 0x800000u) + (1u << (shift - 1))) >> shift;
    }
    return static_cast<uint16_t>(h | sign);
}

// Floats to halves: the common case (positions and normals narrowed), with the component counts
// fixed so that each vertex is a few straight-line conversions.
template<int kIn, int kOut>
void ConvertVertexFloatToHalf(const uint8_t* s, uint8_t* d, uint16_t w)
{
    uint32_t in[kIn];
    std::memcpy(in, s, sizeof(in));
    uint16_t out[kOut];
    // The inner conditional keeps the index within in[] even where the conversion is not selected.
    // With kIn 3 and kOut 4 the result is x, y, z and w; with kIn 1 the second and third halves
    // are 0.
    for (int k = 0; k < kOut; ++k)
        out[k] = k < kIn ? FloatBitsToHalf(in[k < kIn ? k : 0]) : (k == 3 ? w : uint16_t(0));
    std::memcpy(d, out, sizeof(out));
}

#if defined(__SSE2__)
// The first kIn floats' bits from unaligned memory into the low lanes (straight loads of the
// exact size, so that nothing waits on a narrower store to the same bytes).
template<int kIn>
__m128i LoadFloatBits(const uint8_t* s)
{
    int32_t last = 0;
    if constexpr (kIn == 4)
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    if constexpr (kIn == 2 || kIn == 3)
    {
        const __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
        if constexpr (kIn == 2)
            return pair;
        // The third float is read on its own so that exactly 12 bytes are touched; a 16-byte load
        // could run past the end of the buffer at the last vertex. The lanes become x, y, z, 0.
        std::memcpy(&last, s + 8, 4);
        return _mm_unpacklo_epi64(pair, _mm_cvtsi32_si128(last));
    }
    std::memcpy(&last, s, 4);
    return _mm_cvtsi32_si128(last);
}

// The low kOut 16-bit lanes to unaligned memory.
template<int kOut>
void StoreHalves(uint8_t* d, __m128i packed)
{
    if constexpr (kOut == 4)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), packed);
    else
    {
        // Lanes 0 and 1 together. Each width writes exactly 2 * kOut bytes, because the bytes that
        // follow may belong to another channel of the same vertex.
        const int32_t pair = _mm_cvtsi128_si32(packed);
        if constexpr (kOut == 1)
        {
            const uint16_t one = static_cast<uint16_t>(pair);
            std::memcpy(d, &one, 2);
        }
        else
        {
            std::memcpy(d, &pair, 4);
            if constexpr (kOut == 3)
            {
                const uint16_t third = static_cast<uint16_t>(_mm_extract_epi16(packed, 2));
                std::memcpy(d + 4, &third, 2);
            }
        }
    }
}
#endif

template<int kIn, int kOut>
void CopyFloatToHalfFixed(const Column& column, uint32_t count, uint16_t w)
{
    const uint8_t* s = column.source;
    uint8_t* d = column.destination;
#if defined(__SSE2__)
    // Four lanes at a time when every read component is a normal half (else the vertex goes
    // through the scalar rule): the same rebias and rounding as FloatBitsToHalf.
    const __m128i absMask = _mm_set1_epi32(0x7FFFFFFF);
    // SSE2 has only signed, strict comparisons. The sign bit is already cleared, so signed order
    // is right, and subtracting 1 makes the lower bound inclusive.
    const __m128i low = _mm_set1_epi32(0x38800000 - 1);
    const __m128i high = _mm_set1_epi32(0x477FF000);
    // Folds the scalar code's subtraction of the bias and addition of the rounding half into one
    // wrapping addition.
    const __m128i rebias = _mm_set1_epi32(0x1000 - 0x38000000);
    alignas(16) uint32_t fill[4] = {0, 0, 0, 0};
    alignas(16) uint32_t keep[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k)
    {
        // keep selects the lanes that come from the source, and fill supplies the others: 0, or w
        // in lane 3.
        keep[k] = k < kIn ? 0xFFFFFFFFu : 0u;
        fill[k] = k < kIn ? 0u : (k == 3 ? w : 0u);
    }
    const __m128i keepMask = _mm_load_si128(reinterpret_cast<const __m128i*>(keep));
    const __m128i fillValues = _mm_load_si128(reinterpret_cast<const __m128i*>(fill));
    // Lanes not read count as normal.
    alignas(16) uint32_t unreadLanes[4] = {0, 0, 0, 0};
    // This value lies between the two bounds, so absent lanes pass the range test instead of
    // forcing each vertex onto the scalar path. The keep mask removes it again before the store.
    for (int k = kIn; k < 4; ++k)
        unreadLanes[k] = 0x3C000000u;
    const __m128i unread = _mm_load_si128(reinterpret_cast<const __m128i*>(unreadLanes));
    for (uint32_t v = 0; v < count; ++v, s += column.sourceStride, d += column.destinationStride)
    {
        const __m128i bits = _mm_or_si128(_mm_and_si128(LoadFloatBits<kIn>(s), keepMask), unread);
        const __m128i a = _mm_and_si128(bits, absMask);
        const __m128i normal = _mm_and_si128(_mm_cmpgt_epi32(a, low), _mm_cmplt_epi32(a, high));
        // All 16 byte flags must be set. A zero component is below the normal range, so a vertex
        // such as (0, 1, 0) takes the scalar conversion.
        if (_mm_movemask_epi8(normal) != 0xFFFF)
        {
            ConvertVertexFloatToHalf<kIn, kOut>(s, d, w);
            continue;
        }
        const __m128i sign = _mm_and_si128(_mm_srli_epi32(bits, 16), _mm_set1_epi32(0x8000));
        __m128i h = _mm_or_si128(_mm_srli_epi32(_mm_add_epi32(a, rebias), 13), sign);
        h = _mm_or_si128(_mm_and_si128(h, keepMask), fillValues);
        // Sign-extend the 16-bit values so that the saturating pack keeps them exactly.
        h = _mm_srai_epi32(_mm_slli_epi32(h, 16), 16);
        // Without the sign extension 0xBC00 (-1.0) would count as 48128 and saturate to 0x7FFF.
        // Packing h with itself duplicates the four results; StoreHalves reads the low copy.
        const __m128i packed = _mm_packs_epi32(h, h);
        StoreHalves<kOut>(d, packed);
    }
#else
    for (uint32_t v = 0; v < count; ++v, s += column.sourceStride, d += column.destinationStride)
        ConvertVertexFloatToHalf<kIn, kOut>(s, d, w);
#endif
}

// Chooses the kernel for the two component counts. Because n is at most dimension, the index stays
// on or above the diagonal and a null entry is not reached.
void CopyFloatToHalf(const Column& column, uint32_t count, int n, int dimension, int channel)
{
    using Copy = void (*)(const Column&, uint32_t, uint16_t);
    // [components read - 1][components written - 1]; reads beyond the written ones never happen (n <= dimension).
    static constexpr Copy kCopies[4][4] = {
        {&CopyFloatToHalfFixed<1, 1>, &CopyFloatToHalfFixed<1, 2>, &CopyFloatToHalfFixed<1, 3>, &CopyFloatToHalfFixed<1, 4>},
        {nullptr, &CopyFloatToHalfFixed<2, 2>, &CopyFloatToHalfFixed<2, 3>, &CopyFloatToHalfFixed<2, 4>},
        {nullptr, nullptr, &CopyFloatToHalfFixed<3, 3>, &CopyFloatToHalfFixed<3, 4>},
        {nullptr, nullptr, nullptr, &CopyFloatToHalfFixed<4, 4>},
    };
    // Must precede the table lookup; counts outside the table leave the destination untouched.
    if (n < 1 || n > dimension || dimension > 4)
        return;
    // 0x3C00 is 1.0 as a half. The kernels use w only when they write a fourth component that the
    // source lacks.
    const uint16_t w = channel == kShaderChannelVertex ? uint16_t(0x3C00) : uint16_t(0);
    kCopies[n - 1][dimension - 1](column, count, w);
}

// Expects a pair that IsVertexFormatConversionSupported accepts, with different formats and
// dimensions of 1 to 4. An integer source therefore implies an integer destination.
void ConvertColumn(const Column& column, uint32_t count, int sourceFormat, int sourceDimension, int destinationFormat,
    int destinationDimension, int channel)
{
    const int n = std::min(sourceDimension, destinationDimension);
    const int sourceSize = GetVertexFormatSize(sourceFormat);
    const int destinationSize = GetVertexFormatSize(destinationFormat);
    if (GroupOf(sourceFormat) == kGroupInteger)
    {
        const uint8_t* s = column.source;
        uint8_t* d = column.destination;
        for (uint32_t v = 0; v < count; ++v, s += column.sourceStride, d += column.destinationStride)
        {
            for (int k = 0; k < n; ++k)
                WriteInteger(d + k * destinationSize, destinationFormat, ReadInteger(s + k * sourceSize, sourceFormat));
            // Added integer components are zero for each channel, including the fourth of a
            // position. When nothing is added the size is 0.
            std::memset(d + n * destinationSize, 0, size_t(destinationDimension - n) * destinationSize);
        }
        return;
    }
    if (sourceFormat == kVertexFormatFloat && destinationFormat == kVertexFormatFloat16)
    {
        CopyFloatToHalf(column, count, n, destinationDimension, channel);
        return;
    }
    // Byte sources have only 256 possible values, so their halves are looked up, not computed; the
    // tables are correctly rounded from double precision.
    const uint16_t* byteToHalf = nullptr;
    if (destinationFormat == kVertexFormatFloat16 && IsUnsignedByteNormalized(sourceFormat))
        byteToHalf = Tables().unsignedTable;
    else if (destinationFormat == kVertexFormatFloat16 && sourceFormat == kVertexFormatSNorm8)
        byteToHalf = Tables().signedTable;
    const uint8_t* s = column.source;
    uint8_t* d = column.destination;
    for (uint32_t v = 0; v < count; ++v, s += column.sourceStride, d += column.destinationStride)
    {
        for (int k = 0; k < n; ++k)
        {
            uint8_t* target = d + k * destinationSize;
            // s[k] is component k, since these sources take one byte per component.
            if (byteToHalf != nullptr)
                std::memcpy(target, &byteToHalf[s[k]], 2);
            else
                WriteReal(target, destinationFormat, ReadReal(s + k * sourceSize, sourceFormat));
        }
        for (int k = n; k < destinationDimension; ++k)
        {
            uint8_t* target = d + k * destinationSize;
            // Only the fourth component has a default other than zero. A one-component UNorm8
            // position widened to four halves becomes x, 0, 0, 1.0. All-zero bytes mean 0 in each
            // destination format that gets here.
            if (k == 3)
                WriteDefaultW(target, destinationFormat, channel);
            else
                std::memset(target, 0, static_cast<size_t>(destinationSize));
        }
    }
}
} // namespace VertexDataConversionDetail

// Points into the static held by Tables, so it stays valid; the first use builds both tables.
const uint16_t* GetUNorm8ToHalfTable()
{
    return VertexDataConversionDetail::Tables().unsignedTable;
}

const uint16_t* GetSNorm8ToHalfTable()
{
    return VertexDataConversionDetail::Tables().signedTable;
}

bool IsVertexFormatConversionSupported(int sourceFormat, int destinationFormat)
{
    using namespace VertexDataConversionDetail;
    // The range check comes before the equality test, so an unknown format number is rejected even
    // when both sides carry the same one.
    if (sourceFormat < 0 || sourceFormat >= kVertexFormatCount || destinationFormat < 0 || destinationFormat >= kVertexFormatCount)
        return false;
    if (sourceFormat == destinationFormat)
        return true;
    const FormatGroup from = GroupOf(sourceFormat);
    const FormatGroup to = GroupOf(destinationFormat);
    if (from == kGroupReal)
        return to == kGroupReal || to == kGroupNormalized;
    // Normalized bytes convert only to float or half; colour to UNorm8, for instance, returns
    // false.
    if (from == kGroupNormalized)
        return to == kGroupReal;
    return from == kGroupInteger && to == kGroupInteger;
}

void CopyVertexDataChannels(uint32_t vertexCount, ShaderChannelMask channels, const StreamInfo* sourceStreams,
    const ChannelInfo* sourceChannels, const uint8_t* sourceData, const StreamInfo* destinationStreams,
    const ChannelInfo* destinationChannels, uint8_t* destinationData)
{
    using namespace VertexDataConversionDetail;
    if (vertexCount == 0 || sourceData == nullptr || destinationData == nullptr)
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channels & (1u << c)) == 0)
            continue;
        const ChannelInfo& from = sourceChannels[c];
        const ChannelInfo& to = destinationChannels[c];
        // Must come before the stream arrays are indexed, as the stream number may lie outside the
        // four entries.
        if (from.dimension == 0 || to.dimension == 0 || from.stream >= kMaxVertexStreams || to.stream >= kMaxVertexStreams)
            continue;
        const StreamInfo& sourceStream = sourceStreams[from.stream];
        const StreamInfo& destinationStream = destinationStreams[to.stream];
        // Addresses add up as block start, stream start and offset within the vertex. With a
        // stream at 256 and a channel at 12, vertex 0 begins at byte 268.
        const Column column{sourceData + sourceStream.offset + from.offset, sourceStream.stride,
            destinationData + destinationStream.offset + to.offset, destinationStream.stride};
        const bool dimensionsUsable = from.dimension <= 4 && to.dimension <= 4;
        // Tested before the conversion rules, so formats without any conversion still copy, with
        // components dropped or zero-filled as needed.
        if (dimensionsUsable && from.format == to.format && from.format < kVertexFormatCount)
        {
            const uint32_t size = uint32_t(GetVertexFormatSize(from.format));
            CopySameFormat(column, vertexCount, size * from.dimension, size * to.dimension);
            continue;
        }
        // Also catches equal but unknown formats and more than four components. Only this channel
        // is given up; the loop goes on with the next.
        if (!dimensionsUsable || !IsVertexFormatConversionSupported(from.format, to.format))
        {
            ErrorString(Format("Unsupported conversion of vertex data (format %d to %d, dimensions %d to %d)", from.format, to.format,
                from.dimension, to.dimension));
            continue;
        }
        ConvertColumn(column, vertexCount, from.format, from.dimension, to.format, to.dimension, c);
    }
}

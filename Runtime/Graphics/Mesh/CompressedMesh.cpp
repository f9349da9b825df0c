/*
 * Converts a mesh to quantised bit vectors and back. CompressMeshData first copies the vertices
 * into a float layout, then packs positions, indices, texture coordinates, normals, tangents,
 * colours and skin weights one after another. DecompressMeshData checks item counts, sizes and
 * weight groups before it touches the mesh, then restores the indices, settles the vertex layout,
 * decodes the channels block by block and finally replays the weight groups. Unit vectors are kept
 * as x, y and sign bits, and skin weights as 31sts whose remainder is implied, so encoder and
 * decoder must change together.
 */
#include "Runtime/Graphics/Mesh/CompressedMesh.h"

#include <cmath>
#include <cstring>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// One row per compression level, starting with level 1; every column loses bits as the level
// rises.
constexpr MeshCompressionBits kCompressionRows[3] = {{20, 10, 16, 8}, {16, 8, 10, 6}, {10, 6, 8, 4}};

// Bytes of one item in every scratch array the decoder fills.
constexpr uint64_t kScratchItemBytes = 4;

// The dimension of a texture-coordinate nibble, 0 when the channel is absent.
int UVDimension(UInt32 uvInfo, int channel)
{
    // Bit 2 of the nibble marks the channel as present and the low two bits hold the dimension
    // less one. Nibble 5 (binary 101) is a two-component channel, while nibble 1 counts as absent.
    // CompressMeshData writes the same form.
    const UInt32 nibble = (uvInfo >> (4 * channel)) & 0xFu;
    return (nibble & 4u) != 0 ? static_cast<int>(nibble & 3u) + 1 : 0;
}

// The texture-coordinate dimensions the decoder rebuilds, channel by channel.
void DecodedUVDimensions(const CompressedMesh& c, uint32_t n, int dims[4])
{
    for (int k = 0; k < 4; ++k)
        dims[k] = c.m_UVInfo != 0 ? UVDimension(c.m_UVInfo, k) : 0;
    // Without nibbles the layout follows from the item count: channel 0 has two components, and
    // exactly 4n items mean that channel 1 has two as well. For 100 vertices, 200 items are one
    // channel and 400 are two.
    if (c.m_UVInfo == 0 && c.m_UV.m_NumItems != 0)
    {
        dims[0] = 2;
        if (static_cast<uint64_t>(c.m_UV.m_NumItems) == 4ull * n)
            dims[1] = 2;
    }
}

// Looks at the packed range, not at single values: when all of it lies within 0..1 the decoder can
// use four bytes per colour, otherwise it needs four floats to keep the values. Both the size
// check and the chosen vertex format depend on this answer.
bool ColorFitsBytes(const PackedBitVector& colors)
{
    return colors.m_Start >= 0.0f && colors.m_Start + colors.m_Range <= 1.0f;
}

UInt8 ColorFloatToByte(float value)
{
    value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    // NaN fails both clamp comparisons and arrives here unchanged; converting it to an integer
    // would be undefined, so it becomes 0.
    if (value != value)
        value = 0.0f;
    // Adding 0.5 rounds to the nearest byte: 0.5 gives 127.5 + 0.5, so 128.
    return static_cast<UInt8>(value * 255.0f + 0.5f);
}

// Follows the weight groups: how many bone indices they take and whether they stay within n vertices.
bool CountWeightGroups(const dynamic_array<UInt32>& weights, uint32_t n, uint64_t& boneIndices)
{
    // A group ends when its sum reaches 31 or after its third weight. In the second case the
    // fourth weight is the remainder and only its bone index is stored, hence the additional
    // count. The group 31 takes one index, 15 and 16 take two, and 7, 7, 7 take four. Sums are
    // 64-bit because a stored item may be far larger than 31.
    uint64_t vertex = 0;
    int slot = 0;
    uint64_t total = 0;
    boneIndices = 0;
    for (UInt32 w : weights)
    {
        // Another weight after the last vertex has been completed would belong to vertex n, which
        // does not exist. DecompressMeshData relies on this refusal when it indexes the skin array
        // without a check of its own.
        if (vertex >= n)
            return false;
        ++boneIndices;
        total += w;
        if (total >= 31)
        {
            ++vertex, slot = 0, total = 0;
        }
        else if (slot == 2)
        {
            ++boneIndices;
            ++vertex, slot = 0, total = 0;
        }
        else
        {
            ++slot;
        }
    }
    return true;
}

bool FitsScratch(const PackedBitVector& v)
{
    // The item count comes from the data, so it is bounded before any array is sized by it; the
    // product is taken in 64 bits so that it cannot wrap.
    return static_cast<uint64_t>(v.m_NumItems) * kScratchItemBytes <= kMaxDecompressedArrayBytes;
}

// A square root without the error path of the library call (the argument is never negative here);
// the same correctly rounded result.
float SquareRoot(float value)
{
#if defined(__SSE2__)
    return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(value)));
#else
    return std::sqrt(value);
#endif
}

// Rebuilds a unit vector from x, y and the sign of z: z = sqrt(1 - x² - y²), or, when x and y reach
// beyond the unit circle, (x, y, 0) divided by its length. Both results are computed and one is
// kept (quantised unit vectors fall on either side of the circle at random, which a branch would
// mispredict about every other vertex); each is computed exactly as on its own.
void RebuildUnitXY(float x, float y, bool positiveZ, float* out)
{
    // For x 0.6 and y 0, zz is 0.64 and z becomes 0.8. For x and y both 0.8, zz is -0.28, so each
    // is divided by the length 1.131, giving 0.707, and z is 0.
    const float zz = 1.0f - x * x - y * y;
    const float length = SquareRoot(x * x + y * y);
    const bool inside = zz >= 0.0f;
    const float z = SquareRoot(inside ? zz : 0.0f);
    // With x and y both 0 this is 0 / 0, but zz is then 1, so the NaN is computed and not
    // selected.
    const float nx = x / length;
    const float ny = y / length;
    out[0] = inside ? x : nx;
    out[1] = inside ? y : ny;
    out[2] = positiveZ ? z : -z;
}

// RebuildUnitXY over a block: x, y pairs from xy, the sign of z from signs (signStride apart),
// each result written as three floats `stride` bytes apart from out, or, with tangentW, as four
// with w = 1 or -1 from the sign after the z sign. Four vertices at a time in SSE lanes, each lane
// the same IEEE operations as RebuildUnitXY (so the same bits); the rest one by one.
void RebuildUnitBlock(const float* xy, const UInt32* signs, size_t signStride, uint32_t count, UInt8* out, size_t stride, bool tangentW)
{
    uint32_t v = 0;
#if defined(__SSE2__)
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 signBit = _mm_set1_ps(-0.0f);
    for (; v + 4 <= count; v += 4, out += 4 * stride)
    {
        const __m128 a = _mm_loadu_ps(xy + 2 * v);
        const __m128 b = _mm_loadu_ps(xy + 2 * v + 4);
        // Two loads hold x0 y0 x1 y1 and x2 y2 x3 y3; the shuffles separate them into four x and
        // four y values.
        const __m128 x = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 y = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 xx = _mm_mul_ps(x, x);
        const __m128 yy = _mm_mul_ps(y, y);
        const __m128 zz = _mm_sub_ps(_mm_sub_ps(one, xx), yy);
        const __m128 length = _mm_sqrt_ps(_mm_add_ps(xx, yy));
        const __m128 inside = _mm_cmpge_ps(zz, zero);
        // The mask turns negative zz lanes into 0 before the root, as the scalar version does with
        // its conditional; otherwise those lanes would become NaN.
        const __m128 z = _mm_sqrt_ps(_mm_and_ps(inside, zz));
        const __m128 nx = _mm_div_ps(x, length);
        const __m128 ny = _mm_div_ps(y, length);
        const UInt32* s = signs + v * signStride;
        // _mm_set_epi32 takes the highest lane first, so vertex 0 is the last argument. A sign
        // item of 0 means negative, and flipping the sign bit then matches the scalar negation,
        // including -0 for a z of 0.
        const __m128i zSigns = _mm_set_epi32(static_cast<int>(s[3 * signStride]), static_cast<int>(s[2 * signStride]),
            static_cast<int>(s[signStride]), static_cast<int>(s[0]));
        const __m128 negative = _mm_castsi128_ps(_mm_cmpeq_epi32(zSigns, _mm_setzero_si128()));
        __m128 ox = _mm_or_ps(_mm_and_ps(inside, x), _mm_andnot_ps(inside, nx));
        __m128 oy = _mm_or_ps(_mm_and_ps(inside, y), _mm_andnot_ps(inside, ny));
        __m128 oz = _mm_xor_ps(z, _mm_and_ps(negative, signBit));
        __m128 ow = zero;
        if (tangentW)
        {
            const __m128i wSigns = _mm_set_epi32(static_cast<int>(s[3 * signStride + 1]), static_cast<int>(s[2 * signStride + 1]),
                static_cast<int>(s[signStride + 1]), static_cast<int>(s[1]));
            const __m128 wNegative = _mm_castsi128_ps(_mm_cmpeq_epi32(wSigns, _mm_setzero_si128()));
            ow = _mm_xor_ps(one, _mm_and_ps(wNegative, signBit));
        }
        // Before the transpose each register holds one component of four vertices, afterwards one
        // vertex with its four components.
        _MM_TRANSPOSE4_PS(ox, oy, oz, ow);
        const __m128 rows[4] = {ox, oy, oz, ow};
        for (int k = 0; k < 4; ++k)
        {
            float* o = reinterpret_cast<float*>(out + k * stride);
            if (tangentW)
                _mm_storeu_ps(o, rows[k]);
            else
            {
                // Without w only 12 bytes may be written: a full 16-byte store would overwrite
                // whatever follows the normal in the vertex.
                _mm_storel_pi(reinterpret_cast<__m64*>(o), rows[k]);
                _mm_store_ss(o + 2, _mm_movehl_ps(rows[k], rows[k]));
            }
        }
    }
#endif
    // Takes the one to three vertices left over by the SSE loop, or all of them where SSE2 is not
    // available; v, out and the sign position simply continue.
    for (; v < count; ++v, out += stride)
    {
        float* o = reinterpret_cast<float*>(out);
        const UInt32* s = signs + v * signStride;
        RebuildUnitXY(xy[2 * v], xy[2 * v + 1], s[0] != 0, o);
        if (tangentW)
            o[3] = s[1] != 0 ? 1.0f : -1.0f;
    }
}

// Vertices decoded per round: each channel's reader runs over a block on its own (its state in
// registers), while the block's stretch of the vertex buffer stays in the cache for the next.
constexpr uint32_t kDecodeBlock = 256;

// Every channel of every vertex, a block of vertices at a time, each value written where the
// layout puts it: the same values as unpacking the channels one by one, without a pass over the
// whole vertex buffer per channel or scratch arrays of whole channels.
void DecodeVertexChannels(const CompressedMesh& c, uint32_t n, const int uvDims[4], bool floatColors, VertexData& vertices)
{
    if (n == 0)
        return;
    const StrideIterator<float> position = vertices.MakeStrideIterator<float>(kShaderChannelVertex);
    // Channels without packed items keep a null iterator. Their readers get an item count of 0 and
    // the block loop passes over them.
    const StrideIterator<float> normal =
        c.m_Normals.m_NumItems != 0 ? vertices.MakeStrideIterator<float>(kShaderChannelNormal) : StrideIterator<float>();
    const StrideIterator<float> tangent =
        c.m_Tangents.m_NumItems != 0 ? vertices.MakeStrideIterator<float>(kShaderChannelTangent) : StrideIterator<float>();
    const StrideIterator<UInt8> color =
        c.m_FloatColors.m_NumItems != 0 ? vertices.MakeStrideIterator<UInt8>(kShaderChannelColor) : StrideIterator<UInt8>();

    const size_t count = n;
    PackedFloatReader positions(c.m_Vertices, 0, position.IsNull() ? 0 : 3 * count);
    PackedFloatReader normals(c.m_Normals, 0, normal.IsNull() ? 0 : 2 * count);
    PackedItemReader normalSigns(c.m_NormalSigns, 0);
    PackedFloatReader tangents(c.m_Tangents, 0, tangent.IsNull() ? 0 : 2 * count);
    PackedItemReader tangentSigns(c.m_TangentSigns, 0);
    PackedFloatReader floatColorItems(c.m_FloatColors, 0, color.IsNull() || !floatColors ? 0 : 4 * count);
    PackedItemReader byteColorItems(c.m_FloatColors, 0);

    // Texture coordinates: channel k's items follow those of the channels before it.
    struct UVChannel
    {
        UInt8* out;
        uint32_t stride;
        int dimension;
    };
    UVChannel uvChannels[4];
    // Readers are built only for the channels actually decoded, packed at the front of the array
    // so that the block loop runs to uvCount without testing for gaps.
    std::optional<PackedFloatReader> uvItems[4];
    int uvCount = 0;
    size_t uvItem = 0;
    for (int k = 0; k < 4; ++k)
    {
        const StrideIterator<float> it = vertices.MakeStrideIterator<float>(static_cast<ShaderChannel>(kShaderChannelTexCoord0 + k));
        if (uvDims[k] == 0 || it.IsNull())
            continue;
        uvChannels[uvCount] = UVChannel{reinterpret_cast<UInt8*>(it.pointer), it.stride, uvDims[k]};
        uvItems[uvCount].emplace(c.m_UV, uvItem, count * uvDims[k]);
        ++uvCount;
        // With 100 vertices and dimensions 2 and 3, channel 0 takes items 0 to 199 and channel 1
        // starts at item 200.
        uvItem += count * uvDims[k];
    }

    // Byte colours: each stored value's byte, once per value (the same float, the same rounding).
    dynamic_array<UInt8> colorBytes(kMemTempAlloc);
    if (!color.IsNull() && !floatColors)
    {
        const int bits = c.m_FloatColors.m_BitSize;
        // An item q stands for start + q * range / (2^bits - 1). With 8 bits, start 0 and range 1,
        // item 128 is 128/255 and maps to byte 128. With 0 bits there is no divisor: the table has
        // one entry, made from the start value.
        const double step = bits == 0 ? double(c.m_FloatColors.m_Range) : double(c.m_FloatColors.m_Range) / double((1u << bits) - 1u);
        colorBytes.resize_uninitialized(size_t(1) << bits);
        for (size_t q = 0; q < colorBytes.size(); ++q)
            colorBytes[q] = ColorFloatToByte(static_cast<float>(step * double(bits == 0 ? 0 : q) + double(c.m_FloatColors.m_Start)));
    }

    UInt8* positionOut = reinterpret_cast<UInt8*>(position.pointer);
    UInt8* normalOut = reinterpret_cast<UInt8*>(normal.pointer);
    UInt8* tangentOut = reinterpret_cast<UInt8*>(tangent.pointer);
    UInt8* colorOut = color.pointer;
    // Sized for the larger user: both normals and tangents need two floats per vertex, and
    // tangents also need two sign items, z then w.
    float xy[2 * kDecodeBlock];
    UInt32 signs[2 * kDecodeBlock];
    for (uint32_t first = 0; first < n; first += kDecodeBlock)
    {
        // The last block may be shorter: 600 vertices are decoded as 256, 256 and 88. The readers
        // keep their position between rounds, so blocks must be taken in order and each channel
        // must consume exactly its share.
        const uint32_t block = n - first < kDecodeBlock ? n - first : kDecodeBlock;
        if (positionOut != nullptr)
        {
            positions.NextInto(positionOut, position.stride, 3, block);
            positionOut += size_t(position.stride) * block;
        }
        for (int u = 0; u < uvCount; ++u)
        {
            UVChannel& channel = uvChannels[u];
            uvItems[u]->NextInto(channel.out, channel.stride, channel.dimension, block);
            channel.out += size_t(channel.stride) * block;
        }
        if (colorOut != nullptr)
        {
            if (floatColors)
                floatColorItems.NextInto(colorOut, color.stride, 4, block);
            else
            {
                // The loop works on a local copy of the reader and stores it back afterwards;
                // without the write-back every block would read the colours of the first one
                // again.
                PackedItemReader items = byteColorItems;
                const UInt8* table = colorBytes.data();
                UInt8* out = colorOut;
                // Asked once for the whole block, so the choice between NextFast and Next stays
                // out of the inner loop.
                if (items.AllFast(4 * size_t(block)))
                    for (uint32_t v = 0; v < block; ++v, out += color.stride)
                        for (int i = 0; i < 4; ++i)
                            out[i] = table[items.NextFast()];
                else
                    for (uint32_t v = 0; v < block; ++v, out += color.stride)
                        for (int i = 0; i < 4; ++i)
                            out[i] = table[items.Next()];
                byteColorItems = items;
            }
            colorOut += size_t(color.stride) * block;
        }
        if (normalOut != nullptr)
        {
            normals.NextInto(reinterpret_cast<UInt8*>(xy), 2 * sizeof(float), 2, block);
            normalSigns.NextInto(signs, block);
            RebuildUnitBlock(xy, signs, 1, block, normalOut, normal.stride, false);
            normalOut += size_t(normal.stride) * block;
        }
        if (tangentOut != nullptr)
        {
            // Tangents reuse the scratch arrays that normals have just finished with. Their sign
            // items alternate z and w, which is why the stride passed on is 2 instead of 1.
            tangents.NextInto(reinterpret_cast<UInt8*>(xy), 2 * sizeof(float), 2, block);
            tangentSigns.NextInto(signs, 2 * size_t(block));
            RebuildUnitBlock(xy, signs, 2, block, tangentOut, tangent.stride, true);
            tangentOut += size_t(tangent.stride) * block;
        }
    }
}
} // namespace

MeshCompressionBits GetMeshCompressionBits(int level)
{
    // Levels outside 1..3 take the nearest row: 0 is treated as 1 and 7 as 3.
    level = level < 1 ? 1 : (level > 3 ? 3 : level);
    return kCompressionRows[level - 1];
}

bool IsCompressedMeshConsistent(const CompressedMesh& c)
{
    // Held in 64 bits because 4 * n may exceed 32 bits for a large item count. Normals, tangents
    // and colours may be absent, but when present their counts must match the vertex count
    // exactly. Texture coordinates and weight groups are checked in DecompressMeshData.
    const uint64_t n = c.m_Vertices.m_NumItems / 3;
    if (c.m_Vertices.m_NumItems % 3 != 0)
        return false;
    if (c.m_Normals.m_NumItems != 0 && (c.m_Normals.m_NumItems != 2 * n || c.m_NormalSigns.m_NumItems != n))
        return false;
    if (c.m_Tangents.m_NumItems != 0 && (c.m_Tangents.m_NumItems != 2 * n || c.m_TangentSigns.m_NumItems != 2 * n))
        return false;
    return c.m_FloatColors.m_NumItems == 0 || c.m_FloatColors.m_NumItems == 4 * n;
}

void CompressMeshData(CompressedMesh& c, const Mesh& mesh, const MeshCompressionBits& bits)
{
    const SharedMeshData& shared = mesh.GetSharedData();
    const VertexData& source = shared.m_VertexData;
    const uint32_t n = source.GetVertexCount();
    const ShaderChannelMask channels = source.GetChannelMask();

    // Every channel read as floats (colours of the 32-bit format stay bytes), one stream.
    ChannelFormat formats[kShaderChannelCount];
    // Source formats may vary, so most are overridden with floats of a fixed dimension. Texture
    // coordinates keep their own dimension, which is recorded in m_UVInfo further down.
    source.GetChannelFormats(formats);
    const bool byteColors = formats[kShaderChannelColor].format == kVertexFormatColor;
    formats[kShaderChannelVertex] = {kVertexFormatFloat, 3};
    formats[kShaderChannelNormal] = {kVertexFormatFloat, 3};
    formats[kShaderChannelTangent] = {kVertexFormatFloat, 4};
    formats[kShaderChannelColor] = byteColors ? ChannelFormat{kVertexFormatColor, 4} : ChannelFormat{kVertexFormatFloat, 4};
    for (int k = 0; k < 4; ++k)
        formats[kShaderChannelTexCoord0 + k].format = kVertexFormatFloat;
    VertexData floats(kMemTempAlloc);
    floats.Resize(n, channels, 0, kDefaultVertexStreamsLayout, formats);
    VertexData::CopyChannels(n, channels, source, floats);

    // Starts from an empty record, so channels this mesh lacks keep no items from an earlier use;
    // m_UVInfo is built up with |= and also depends on it.
    c = CompressedMesh();
    const StrideIterator<const float> positions = floats.MakeStrideIterator<const float>(kShaderChannelVertex);
    c.m_Vertices.PackFloats(positions.pointer, 3, positions.stride, positions.IsNull() ? 0 : n, bits.position, false);

    // The index buffer is a byte array; it is packed as 16-bit words, the unit in which the
    // decoder writes it back.
    const size_t words = shared.m_IndexBuffer.size() / 2;
    dynamic_array<UInt16> indices(words, kMemTempAlloc);
    if (words != 0)
        std::memcpy(indices.data(), shared.m_IndexBuffer.data(), words * 2);
    c.m_Triangles.PackUInt16(indices.data(), words);

    dynamic_array<float> uv(kMemTempAlloc);
    for (int k = 0; k < 4; ++k)
    {
        const int d = floats.GetChannel(kShaderChannelTexCoord0 + k).dimension;
        if (d == 0)
            continue;
        // A two-component channel 1 stores (1 | 4) << 4, which is 0x50.
        c.m_UVInfo |= static_cast<UInt32>((d - 1) | 4) << (4 * k);
        const StrideIterator<const float> it = floats.MakeStrideIterator<const float>(static_cast<ShaderChannel>(kShaderChannelTexCoord0 + k));
        for (uint32_t v = 0; v < n && !it.IsNull(); ++v)
            for (int i = 0; i < d; ++i)
                uv.push_back((&it[v])[i]);
    }
    // All texture-coordinate channels are packed in one call, channel after channel, so they share
    // one start and range: a channel with large values makes the steps coarser for the others too.
    if (!uv.empty())
        c.m_UV.PackFloats(uv.data(), uv.size(), uv.size() * sizeof(float), 1, bits.uv, true);

    // Normal and tangent: x and y packed, the signs of z (and w) as bits.
    for (const ShaderChannel channel : {kShaderChannelNormal, kShaderChannelTangent})
    {
        const StrideIterator<const float> it = floats.MakeStrideIterator<const float>(channel);
        if (it.IsNull())
            continue;
        const bool tangent = channel == kShaderChannelTangent;
        dynamic_array<float> xy(kMemTempAlloc);
        dynamic_array<UInt32> signs(kMemTempAlloc);
        xy.reserve(2 * size_t(n));
        for (uint32_t v = 0; v < n; ++v)
        {
            const float* value = &it[v];
            xy.push_back(value[0]);
            xy.push_back(value[1]);
            // Only the sign of z is kept, since its size follows from x and y of a unit vector. A
            // z of exactly 0 is stored as 0, the negative side.
            signs.push_back(value[2] > 0.0f ? 1u : 0u);
            if (tangent)
                signs.push_back(value[3] > 0.0f ? 1u : 0u);
        }
        (tangent ? c.m_Tangents : c.m_Normals).PackFloats(xy.data(), 2, 2 * sizeof(float), n, bits.normal, false);
        (tangent ? c.m_TangentSigns : c.m_NormalSigns).PackInts(signs.data(), signs.size());
    }

    if (floats.HasChannel(kShaderChannelColor))
    {
        dynamic_array<float> colors(4 * size_t(n), kMemTempAlloc);
        if (byteColors)
        {
            const StrideIterator<const UInt8> it = floats.MakeStrideIterator<const UInt8>(kShaderChannelColor);
            // Bytes are scaled to 0..1 so that both colour formats pack alike. Their range then
            // stays within 0..1, which is what lets the decoder choose bytes again.
            for (uint32_t v = 0; v < n; ++v)
                for (int i = 0; i < 4; ++i)
                    colors[4 * v + i] = (&it[v])[i] / 255.0f;
        }
        else
        {
            const StrideIterator<const float> it = floats.MakeStrideIterator<const float>(kShaderChannelColor);
            for (uint32_t v = 0; v < n; ++v)
                for (int i = 0; i < 4; ++i)
                    colors[4 * v + i] = (&it[v])[i];
        }
        c.m_FloatColors.PackFloats(colors.data(), 4, 4 * sizeof(float), n, bits.color, false);
    }

    if (!shared.m_Skin.empty())
    {
        dynamic_array<UInt32> weights(kMemTempAlloc);
        dynamic_array<UInt32> bones(kMemTempAlloc);
        for (const BoneWeights4& skin : shared.m_Skin)
        {
            // The last slot with a weight, not the number of weights: for (0.5, 0, 0.5, 0) it is
            // 2, and the zero in the middle is stored to keep the later weight in its slot.
            int last = 0;
            for (int m = 1; m < 4; ++m)
                if (skin.weight[m] != 0.0f)
                    last = m;
            UInt32 total = 0;
            // Stops as soon as the sum reaches 31, because the decoder ends the group there and
            // would read any further weight as the next vertex's. The fourth weight is never
            // stored.
            for (int m = 0; m < 3 && m <= last && total <= 30; ++m)
            {
                // Weights outside 0..1 (or NaN) are no weights the format can hold: clamped.
                const float scaled = skin.weight[m] * 31.0f;
                const UInt32 w = scaled > 0.0f ? static_cast<UInt32>(scaled < 31.0f ? scaled : 31.0f) : 0u;
                weights.push_back(w);
                bones.push_back(static_cast<UInt32>(skin.boneIndex[m]));
                total += w;
            }
            // Four weights of 0.25 scale to 7.75 and are cut to 7, 7, 7. The sum 21 leaves the
            // group open, so only the fourth bone index is added and the decoder gives it 10/31.
            if (last == 3 && total <= 30)
                bones.push_back(static_cast<UInt32>(skin.boneIndex[3]));
            else if (last <= 2 && total <= 30)
                weights.back() += 31 - total;
        }
        c.m_Weights.PackInts(weights.data(), weights.size());
        c.m_BoneIndices.PackInts(bones.data(), bones.size());
    }
}

bool DecompressMeshData(const CompressedMesh& c, Mesh& mesh)
{
    const PackedBitVector* members[] = {&c.m_Vertices, &c.m_UV, &c.m_Normals, &c.m_Tangents, &c.m_Weights, &c.m_NormalSigns,
        &c.m_TangentSigns, &c.m_FloatColors, &c.m_BoneIndices, &c.m_Triangles};
    // The conditions are gathered in one flag and tested before the first write, so rejected data
    // leaves the mesh as it was.
    bool sound = IsCompressedMeshConsistent(c);
    for (const PackedBitVector* member : members)
        sound = sound && member->HoldsAllItems() && FitsScratch(*member);

    const uint32_t n = c.m_Vertices.m_NumItems / 3;
    int uvDims[4] = {};
    DecodedUVDimensions(c, n, uvDims);
    uint64_t uvItems = 0;
    // Bytes one decoded vertex will take: 12 for a position, 12 for a normal, 16 for a tangent, 4
    // or 16 for a colour and 4 per texture-coordinate component. Multiplied by n in 64 bits, this
    // bounds the vertex buffer before it is allocated.
    uint64_t vertexBytes = (c.m_Vertices.m_NumItems != 0 ? 12 : 0) + (c.m_Normals.m_NumItems != 0 ? 12 : 0) +
                           (c.m_Tangents.m_NumItems != 0 ? 16 : 0);
    if (c.m_FloatColors.m_NumItems != 0)
        vertexBytes += ColorFitsBytes(c.m_FloatColors) ? 4 : 16;
    for (int d : uvDims)
    {
        uvItems += uint64_t(n) * d;
        vertexBytes += 4u * d;
    }
    // Too few items would make the readers run past the texture coordinates; surplus items are
    // accepted and ignored.
    sound = sound && uvItems <= c.m_UV.m_NumItems;
    sound = sound && vertexBytes * n <= kMaxDecompressedArrayBytes;
    const bool weighted = c.m_Weights.m_NumItems != 0;
    sound = sound && (!weighted || uint64_t(n) * sizeof(BoneWeights4) <= kMaxDecompressedArrayBytes);

    dynamic_array<UInt32> weights(kMemTempAlloc);
    // Unpacked only once the earlier checks have passed, since the array is sized by the stored
    // item count. The unpacked weights are used again for the skin at the end.
    if (sound && weighted)
    {
        weights.resize_uninitialized(c.m_Weights.m_NumItems);
        c.m_Weights.UnpackInts(weights.data());
        uint64_t needed = 0;
        sound = CountWeightGroups(weights, n, needed) && needed <= c.m_BoneIndices.m_NumItems;
    }
    if (!sound)
    {
        ErrorString("Corrupt compressed mesh");
        return false;
    }

    SharedMeshData& data = mesh.GetWritableSharedData();
    data.m_IndexBuffer.resize_uninitialized(2 * size_t(c.m_Triangles.m_NumItems));
    if (c.m_Triangles.m_NumItems != 0)
    {
        UInt8* out = data.m_IndexBuffer.data();
        if (c.m_Triangles.m_BitSize == 16 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
        {
            // 16-bit items are the words themselves, least significant byte first, as this machine
            // keeps them.
            std::memcpy(out, c.m_Triangles.m_Data.data(), 2 * size_t(c.m_Triangles.m_NumItems));
        }
        else
        {
            PackedItemReader words(c.m_Triangles, 0);
            for (UInt32 i = 0; i < c.m_Triangles.m_NumItems; ++i, out += 2)
            {
                // Items of any other bit width go through the reader one at a time, and only the
                // low 16 bits of each are kept.
                const UInt16 word = static_cast<UInt16>(words.Next());
                std::memcpy(out, &word, 2);
            }
        }
    }

    ShaderChannelMask channels = 0;
    ChannelFormat formats[kShaderChannelCount];
    // Starts from the default formats; only texture coordinates and colours, whose shape depends
    // on the data, are replaced below.
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    if (c.m_Vertices.m_NumItems != 0)
        channels |= kShaderChannelMaskVertex;
    if (c.m_Normals.m_NumItems != 0)
        channels |= kShaderChannelMaskNormal;
    for (int k = 0; k < 4; ++k)
    {
        if (uvDims[k] == 0)
            continue;
        channels |= 1u << (kShaderChannelTexCoord0 + k);
        formats[kShaderChannelTexCoord0 + k] = {kVertexFormatFloat, static_cast<uint8_t>(uvDims[k])};
    }
    if (c.m_Tangents.m_NumItems != 0)
        channels |= kShaderChannelMaskTangent;
    const bool floatColors = c.m_FloatColors.m_NumItems != 0 && !ColorFitsBytes(c.m_FloatColors);
    if (c.m_FloatColors.m_NumItems != 0)
    {
        channels |= kShaderChannelMaskColor;
        formats[kShaderChannelColor] = floatColors ? ChannelFormat{kVertexFormatFloat, 4} : ChannelFormat{kVertexFormatColor, 4};
    }
    if (weighted)
        data.m_Skin.resize_initialized(n, BoneWeights4{{0, 0, 0, 0}, {0, 0, 0, 0}});
    // A mesh already laid out this way is overwritten in place (every channel is rewritten).
    const VertexData& current = mesh.GetVertexData();
    ChannelFormat currentFormats[kShaderChannelCount];
    current.GetChannelFormats(currentFormats);
    // Reuse requires the same vertex count, the same channels and an existing buffer, then equal
    // formats and equal stream assignment. A difference in any of them would make the decoder
    // write with strides or offsets that do not match the wanted layout.
    bool sameLayout = current.GetVertexCount() == n && current.GetChannelMask() == channels && current.GetDataPtr() != nullptr;
    const VertexStreamsLayout streams = mesh.GetStreamsLayout();
    const VertexStreamsLayout currentStreams = current.GetStreamsLayout();
    for (int k = 0; k < kShaderChannelCount && sameLayout; ++k)
    {
        if ((channels & (1u << k)) == 0)
            continue;
        sameLayout = currentFormats[k].format == formats[k].format && currentFormats[k].dimension == formats[k].dimension;
    }
    // Only channels present in this mesh count: streams that differ merely in absent channels
    // still give the same arrangement.
    for (int s = 0; s < kMaxVertexStreams && sameLayout; ++s)
        sameLayout = (streams.channelMasks[s] & channels) == (currentStreams.channelMasks[s] & channels);
    if (!sameLayout)
        mesh.ResizeVertices(n, channels, channels, formats, streams);
    // Fetched after the possible resize, so that decoding writes into the final layout.
    VertexData& vertices = mesh.GetWritableSharedData().m_VertexData;

    DecodeVertexChannels(c, n, uvDims, floatColors, vertices);

    if (weighted)
    {
        // Walks the groups by the same rules as CountWeightGroups, which has already shown that
        // there are enough bone indices and that v stays below n. The two loops must keep
        // identical conditions for ending a group.
        PackedItemReader bones(c.m_BoneIndices, 0);
        BoneWeights4* skin = mesh.GetWritableSharedData().m_Skin.data();
        // w / 31 for every weight a group can hold, rounded as the division rounds it.
        float thirtyFirsts[32];
        for (UInt32 w = 0; w < 32; ++w)
            thirtyFirsts[w] = static_cast<float>(w / 31.0);
        // The stored bit width may allow items above 31, which the table does not cover; those are
        // divided directly.
        const auto weightOf = [&](uint64_t w) { return w < 32 ? thirtyFirsts[w] : static_cast<float>(w / 31.0); };
        uint32_t v = 0;
        int m = 0;
        uint64_t total = 0;
        for (UInt32 w : weights)
        {
            skin[v].weight[m] = weightOf(w);
            skin[v].boneIndex[m] = static_cast<int32_t>(bones.Next());
            total += w;
            if (total >= 31)
            {
                // A group that ends early leaves later slots unstored, so they are set to weight 0
                // and bone 0: after 15 and 16, slots 2 and 3 are cleared.
                for (int rest = m + 1; rest < 4; ++rest)
                    skin[v].weight[rest] = 0.0f, skin[v].boneIndex[rest] = 0;
                ++v, m = 0, total = 0;
            }
            else if (m == 2)
            {
                // The sum is at most 30 in this branch, so the subtraction cannot wrap and the
                // implied weight is at least 1/31. After 7, 7, 7 it is 10/31.
                skin[v].weight[3] = weightOf(31 - total);
                skin[v].boneIndex[3] = static_cast<int32_t>(bones.Next());
                ++v, m = 0, total = 0;
            }
            else
            {
                ++m;
            }
        }
    }
    // Comes last, when indices, vertices and skin have all been written.
    mesh.SetChannelsDirty(channels, true);
    return true;
}

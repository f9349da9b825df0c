#include "Runtime/Graphics/Mesh/CompressedMesh.h"

#include <cmath>
#include <cstring>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr MeshCompressionBits kCompressionRows[3] = {{20, 10, 16, 8}, {16, 8, 10, 6}, {10, 6, 8, 4}};

// Bytes of one item in every scratch array the decoder fills.
constexpr uint64_t kScratchItemBytes = 4;

// The dimension of a texture-coordinate nibble, 0 when the channel is absent.
int UVDimension(UInt32 uvInfo, int channel)
{
    const UInt32 nibble = (uvInfo >> (4 * channel)) & 0xFu;
    return (nibble & 4u) != 0 ? static_cast<int>(nibble & 3u) + 1 : 0;
}

// The texture-coordinate dimensions the decoder rebuilds, channel by channel.
void DecodedUVDimensions(const CompressedMesh& c, uint32_t n, int dims[4])
{
    for (int k = 0; k < 4; ++k)
        dims[k] = c.m_UVInfo != 0 ? UVDimension(c.m_UVInfo, k) : 0;
    if (c.m_UVInfo == 0 && c.m_UV.m_NumItems != 0)
    {
        dims[0] = 2;
        if (static_cast<uint64_t>(c.m_UV.m_NumItems) == 4ull * n)
            dims[1] = 2;
    }
}

bool ColorFitsBytes(const PackedBitVector& colors)
{
    return colors.m_Start >= 0.0f && colors.m_Start + colors.m_Range <= 1.0f;
}

UInt8 ColorFloatToByte(float value)
{
    value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    if (value != value)
        value = 0.0f;
    return static_cast<UInt8>(value * 255.0f + 0.5f);
}

// Follows the weight groups: how many bone indices they take and whether they stay within n vertices.
bool CountWeightGroups(const dynamic_array<UInt32>& weights, uint32_t n, uint64_t& boneIndices)
{
    uint64_t vertex = 0;
    int slot = 0;
    uint64_t total = 0;
    boneIndices = 0;
    for (UInt32 w : weights)
    {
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
    return static_cast<uint64_t>(v.m_NumItems) * kScratchItemBytes <= kMaxDecompressedArrayBytes;
}

// Rebuilds a unit vector from x, y and the sign of z.
void RebuildUnitXY(float x, float y, bool positiveZ, float* out)
{
    const float zz = 1.0f - x * x - y * y;
    float z;
    if (zz >= 0.0f)
    {
        z = std::sqrt(zz);
    }
    else
    {
        const float length = std::sqrt(x * x + y * y);
        x /= length;
        y /= length;
        z = 0.0f;
    }
    out[0] = x;
    out[1] = y;
    out[2] = positiveZ ? z : -z;
}
} // namespace

MeshCompressionBits GetMeshCompressionBits(int level)
{
    level = level < 1 ? 1 : (level > 3 ? 3 : level);
    return kCompressionRows[level - 1];
}

bool IsCompressedMeshConsistent(const CompressedMesh& c)
{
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

    c = CompressedMesh();
    const StrideIterator<const float> positions = floats.MakeStrideIterator<const float>(kShaderChannelVertex);
    c.m_Vertices.PackFloats(positions.pointer, 3, positions.stride, positions.IsNull() ? 0 : n, bits.position, false);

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
        c.m_UVInfo |= static_cast<UInt32>((d - 1) | 4) << (4 * k);
        const StrideIterator<const float> it = floats.MakeStrideIterator<const float>(static_cast<ShaderChannel>(kShaderChannelTexCoord0 + k));
        for (uint32_t v = 0; v < n && !it.IsNull(); ++v)
            for (int i = 0; i < d; ++i)
                uv.push_back((&it[v])[i]);
    }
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
            int last = 0;
            for (int m = 1; m < 4; ++m)
                if (skin.weight[m] != 0.0f)
                    last = m;
            UInt32 total = 0;
            for (int m = 0; m < 3 && m <= last && total <= 30; ++m)
            {
                // Weights outside 0..1 (or NaN) are no weights the format can hold: clamped.
                const float scaled = skin.weight[m] * 31.0f;
                const UInt32 w = scaled > 0.0f ? static_cast<UInt32>(scaled < 31.0f ? scaled : 31.0f) : 0u;
                weights.push_back(w);
                bones.push_back(static_cast<UInt32>(skin.boneIndex[m]));
                total += w;
            }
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
    bool sound = IsCompressedMeshConsistent(c);
    for (const PackedBitVector* member : members)
        sound = sound && member->HoldsAllItems() && FitsScratch(*member);

    const uint32_t n = c.m_Vertices.m_NumItems / 3;
    int uvDims[4] = {};
    DecodedUVDimensions(c, n, uvDims);
    uint64_t uvItems = 0;
    uint64_t vertexBytes = (c.m_Vertices.m_NumItems != 0 ? 12 : 0) + (c.m_Normals.m_NumItems != 0 ? 12 : 0) +
                           (c.m_Tangents.m_NumItems != 0 ? 16 : 0);
    if (c.m_FloatColors.m_NumItems != 0)
        vertexBytes += ColorFitsBytes(c.m_FloatColors) ? 4 : 16;
    for (int d : uvDims)
    {
        uvItems += uint64_t(n) * d;
        vertexBytes += 4u * d;
    }
    sound = sound && uvItems <= c.m_UV.m_NumItems;
    sound = sound && vertexBytes * n <= kMaxDecompressedArrayBytes;
    const bool weighted = c.m_Weights.m_NumItems != 0;
    sound = sound && (!weighted || uint64_t(n) * sizeof(BoneWeights4) <= kMaxDecompressedArrayBytes);

    dynamic_array<UInt32> weights(kMemTempAlloc);
    dynamic_array<UInt32> bones(kMemTempAlloc);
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
        dynamic_array<UInt16> words(c.m_Triangles.m_NumItems, kMemTempAlloc);
        c.m_Triangles.UnpackUInt16(words.data());
        std::memcpy(data.m_IndexBuffer.data(), words.data(), words.size() * 2);
    }

    ShaderChannelMask channels = 0;
    ChannelFormat formats[kShaderChannelCount];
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
    bool sameLayout = current.GetVertexCount() == n && current.GetChannelMask() == channels && current.GetDataPtr() != nullptr;
    const VertexStreamsLayout streams = mesh.GetStreamsLayout();
    const VertexStreamsLayout currentStreams = current.GetStreamsLayout();
    for (int k = 0; k < kShaderChannelCount && sameLayout; ++k)
    {
        if ((channels & (1u << k)) == 0)
            continue;
        sameLayout = currentFormats[k].format == formats[k].format && currentFormats[k].dimension == formats[k].dimension;
    }
    for (int s = 0; s < kMaxVertexStreams && sameLayout; ++s)
        sameLayout = (streams.channelMasks[s] & channels) == (currentStreams.channelMasks[s] & channels);
    if (!sameLayout)
        mesh.ResizeVertices(n, channels, channels, formats, streams);
    VertexData& vertices = mesh.GetWritableSharedData().m_VertexData;

    if (const StrideIterator<float> it = vertices.MakeStrideIterator<float>(kShaderChannelVertex); !it.IsNull())
        c.m_Vertices.UnpackFloats(it.pointer, 3, it.stride, 0, -1);
    size_t uvItem = 0;
    for (int k = 0; k < 4; ++k)
    {
        const StrideIterator<float> it = vertices.MakeStrideIterator<float>(static_cast<ShaderChannel>(kShaderChannelTexCoord0 + k));
        if (uvDims[k] == 0 || it.IsNull())
            continue;
        c.m_UV.UnpackFloats(it.pointer, uvDims[k], it.stride, uvItem, static_cast<int>(n));
        uvItem += size_t(n) * uvDims[k];
    }

    for (const ShaderChannel channel : {kShaderChannelNormal, kShaderChannelTangent})
    {
        const bool tangent = channel == kShaderChannelTangent;
        const PackedBitVector& packed = tangent ? c.m_Tangents : c.m_Normals;
        const StrideIterator<float> it = vertices.MakeStrideIterator<float>(channel);
        if (packed.m_NumItems == 0 || it.IsNull() || n == 0)
            continue;
        const PackedBitVector& packedSigns = tangent ? c.m_TangentSigns : c.m_NormalSigns;
        dynamic_array<float> xy(2 * size_t(n), kMemTempAlloc);
        packed.UnpackFloats(xy.data(), 2, 2 * sizeof(float), 0, -1);
        // Signs are one-bit items as written: read in place. Other sizes (any value but 0 is
        // positive) go through the integer decoder; a size of 0 holds only zeros.
        const int signBits = packedSigns.m_BitSize;
        dynamic_array<UInt32> signs(kMemTempAlloc);
        if (signBits > 1)
        {
            signs.resize_uninitialized(packedSigns.m_NumItems);
            packedSigns.UnpackInts(signs.data());
        }
        const UInt8* signData = packedSigns.m_Data.data();
        const auto positive = [&](size_t item) {
            if (signBits == 1)
                return ((signData[item >> 3] >> (item & 7)) & 1u) != 0;
            return signBits != 0 && signs[item] != 0;
        };
        for (uint32_t v = 0; v < n; ++v)
        {
            float* out = &it[v];
            const size_t signItem = tangent ? 2 * size_t(v) : v;
            RebuildUnitXY(xy[2 * v], xy[2 * v + 1], positive(signItem), out);
            if (tangent)
                out[3] = positive(signItem + 1) ? 1.0f : -1.0f;
        }
    }

    if (c.m_FloatColors.m_NumItems != 0 && n != 0)
    {
        if (floatColors)
        {
            dynamic_array<float> colors(4 * size_t(n), kMemTempAlloc);
            c.m_FloatColors.UnpackFloats(colors.data(), 4, 4 * sizeof(float), 0, -1);
            const StrideIterator<float> it = vertices.MakeStrideIterator<float>(kShaderChannelColor);
            for (uint32_t v = 0; v < n && !it.IsNull(); ++v)
                std::memcpy(&it[v], &colors[4 * v], 4 * sizeof(float));
        }
        else
        {
            // Each stored value's byte, once per value: the same float and the same rounding.
            const int bits = c.m_FloatColors.m_BitSize;
            const double step = bits == 0 ? double(c.m_FloatColors.m_Range) : double(c.m_FloatColors.m_Range) / double((1u << bits) - 1u);
            dynamic_array<UInt8> bytes(size_t(1) << bits, kMemTempAlloc);
            for (size_t q = 0; q < bytes.size(); ++q)
                bytes[q] = ColorFloatToByte(static_cast<float>(step * double(bits == 0 ? 0 : q) + double(c.m_FloatColors.m_Start)));
            const StrideIterator<UInt8> it = vertices.MakeStrideIterator<UInt8>(kShaderChannelColor);
            if (!it.IsNull())
                c.m_FloatColors.UnpackItemsThroughTable(bytes.data(), it.pointer, 4, it.stride, n);
        }
    }

    if (weighted)
    {
        bones.resize_uninitialized(c.m_BoneIndices.m_NumItems);
        c.m_BoneIndices.UnpackInts(bones.data());
        BoneWeights4* skin = mesh.GetWritableSharedData().m_Skin.data();
        // w / 31 for every weight a group can hold, rounded as the division rounds it.
        float thirtyFirsts[32];
        for (UInt32 w = 0; w < 32; ++w)
            thirtyFirsts[w] = static_cast<float>(w / 31.0);
        const auto weightOf = [&](uint64_t w) { return w < 32 ? thirtyFirsts[w] : static_cast<float>(w / 31.0); };
        size_t bone = 0;
        uint32_t v = 0;
        int m = 0;
        uint64_t total = 0;
        for (UInt32 w : weights)
        {
            skin[v].weight[m] = weightOf(w);
            skin[v].boneIndex[m] = static_cast<int32_t>(bones[bone++]);
            total += w;
            if (total >= 31)
            {
                for (int rest = m + 1; rest < 4; ++rest)
                    skin[v].weight[rest] = 0.0f, skin[v].boneIndex[rest] = 0;
                ++v, m = 0, total = 0;
            }
            else if (m == 2)
            {
                skin[v].weight[3] = weightOf(31 - total);
                skin[v].boneIndex[3] = static_cast<int32_t>(bones[bone++]);
                ++v, m = 0, total = 0;
            }
            else
            {
                ++m;
            }
        }
    }
    mesh.SetChannelsDirty(channels, true);
    return true;
}

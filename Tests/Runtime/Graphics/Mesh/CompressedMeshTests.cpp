// Bit-packed vectors and the compressed mesh: packing tables, the weight encoding, the rebuilt
// normals, texture-coordinate layouts and colour formats, round trips at the three levels within
// their quantisation error, and the records refused as corrupt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Tests/Runtime/Graphics/Mesh/MeshStoredFormTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

using namespace MeshStoredFormTest;

namespace
{
// Checks bit-packed vectors of floats, integers and quaternions, then the compressed mesh record
// built from them. A packed float is stored as a whole number of steps above the vector's start,
// the range being divided into 2^bits - 1 steps. The mesh tests either pack a record by hand or
// compress a mesh, decompress it into a fresh mesh and compare that with a table, the source or
// the vectors' own unpacking. The vectors of a record depend on one another: the position count
// sets how many normals, signs and colours belong to it, and the weights determine how many bone
// indices are read. The last test breaks such ties and the size limits, and expects a refusal that
// leaves the target as it was.
class CompressedMeshTest : public MeshFixture
{
};

// One vertex at the origin with the given extra members.
CompressedMesh OneVertexRecord()
{
    CompressedMesh c;
    const float origin[3] = {0, 0, 0};
    // The arguments are three floats per group, 12 bytes from group to group, one group and 16
    // bits. The coordinates are equal, so no bits are stored, yet the item count of 3 still
    // declares one vertex.
    c.m_Vertices.PackFloats(origin, 3, 12, 1, 16, false);
    return c;
}
} // namespace

TEST(PackedBitVectorTest, FloatsAndIntegersPackLeastSignificantBitFirst)
{
    PackedBitVectorFloat f;
    const float values[] = {0.0f, 1.0f, 0.5f};
    // With start 0, range 1 and 8 bits, 0.5 becomes 0.5 * 255 = 127.5, rounded up to 128. It reads
    // back as 128 / 255, about 0.502, which is half a step off.
    f.PackFloats(values, 1, sizeof(float), 3, 8, false);
    EXPECT_EQ(f.m_Range, 1.0f);
    EXPECT_EQ(f.m_Start, 0.0f);
    ASSERT_EQ(f.m_Data.size(), 3u);
    EXPECT_EQ(f.m_Data[0], 0);
    EXPECT_EQ(f.m_Data[1], 255);
    EXPECT_EQ(f.m_Data[2], 128);
    float back[3];
    // The last two arguments are the first item and the number of groups, where -1 takes all of
    // them. The result counts groups, not floats: the four floats unpacked in pairs below return
    // 2.
    EXPECT_EQ(f.UnpackFloats(back, 1, sizeof(float), 0, -1), 3u);
    EXPECT_EQ(back[0], 0.0f);
    EXPECT_EQ(back[1], 1.0f);
    EXPECT_EQ(back[2], static_cast<float>(128.0 / 255.0));

    // Equal items: no bits, no data, every item the start.
    const float equal[] = {2.5f, 2.5f, 2.5f, 2.5f};
    f.PackFloats(equal, 2, 2 * sizeof(float), 2, 10, false);
    EXPECT_EQ(f.m_BitSize, 0);
    EXPECT_TRUE(f.m_Data.empty());
    float four[4] = {};
    EXPECT_EQ(f.UnpackFloats(four, 2, 2 * sizeof(float), 0, -1), 2u);
    for (float v : four)
        EXPECT_EQ(v, 2.5f);

    // No items: the empty range, the requested bit size, nothing written back.
    f.PackFloats(nullptr, 3, 12, 0, 16, false);
    EXPECT_EQ(f.m_NumItems, 0u);
    // With no items to narrow them, a minimum that begins at +infinity and a maximum that begins
    // at -infinity give this start, and a range of -infinity - infinity = -infinity.
    EXPECT_EQ(f.m_Range, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(f.m_Start, std::numeric_limits<float>::infinity());
    EXPECT_EQ(f.m_BitSize, 16);
    EXPECT_TRUE(f.m_Data.empty());
    // The value 7 is a marker: it must survive an unpack of zero items.
    float untouched = 7.0f;
    EXPECT_EQ(f.UnpackFloats(&untouched, 1, 4, 0, -1), 0u);
    EXPECT_EQ(untouched, 7.0f);

    // A range so small that the adjusted size would drop below 0 keeps 0 bits: every item is the start.
    const float tiny[] = {1.0f, 1.0f + 1.0f / 4096.0f};
    // The final true lets the packer fit the bit size to the range. The range here is 1 / 4096, or
    // 2 to the power -12, and ten bits less twelve is below 0.
    f.PackFloats(tiny, 1, sizeof(float), 2, 10, true);
    EXPECT_EQ(f.m_BitSize, 0);
    EXPECT_EQ(f.UnpackFloats(back, 1, sizeof(float), 0, -1), 2u);
    EXPECT_EQ(back[0], 1.0f);
    // The lost difference of 1 / 4096 is smaller than one step of ten bits over a range of 1,
    // which is 1 / 1023.
    EXPECT_EQ(back[1], 1.0f);

    PackedBitVectorInt i;
    const UInt32 small[] = {1, 2, 3};
    i.PackInts(small, 3);
    // The bit size comes from the largest value: 3 needs two bits. Three such items take 6 bits,
    // which round up to one byte.
    EXPECT_EQ(i.m_BitSize, 2);
    ASSERT_EQ(i.m_Data.size(), 1u);
    EXPECT_EQ(i.m_Data[0], 0x39); // 01, 10, 11 from bit 0 up
    // At 32 bits an item fills its whole type. Shifting a 32-bit one by 32 to build a mask is
    // undefined in C++, so this width is a case of its own.
    const UInt32 wide[] = {0xFFFFFFFFu, 5, 0};
    i.PackInts(wide, 3);
    EXPECT_EQ(i.m_BitSize, 32);
    UInt32 wideBack[3];
    EXPECT_EQ(i.UnpackInts(wideBack), 3u);
    EXPECT_EQ(wideBack[0], 0xFFFFFFFFu);
    EXPECT_EQ(wideBack[1], 5u);
    const UInt16 words[] = {0, 0};
    i.PackUInt16(words, 2);
    EXPECT_EQ(i.m_BitSize, 0);
    EXPECT_TRUE(i.m_Data.empty());

    // 10-bit items across byte and word boundaries, including the last bytes of the data.
    std::vector<UInt32> many(37);
    for (size_t k = 0; k < many.size(); ++k)
        many[k] = UInt32((k * 997) % 1024);
    // A value of 1023 among the items fixes the size at ten bits whatever the others are. The 37
    // items then take 370 bits, so the last of the 47 bytes is only partly used.
    many[0] = 1023;
    i.PackInts(many.data(), many.size());
    EXPECT_EQ(i.m_BitSize, 10);
    std::vector<UInt32> manyBack(many.size());
    EXPECT_EQ(i.UnpackInts(manyBack.data()), many.size());
    EXPECT_EQ(manyBack, many);

    PackedBitVectorQuat q;
    const Quaternionf half(0.5f, 0.5f, 0.5f, 0.5f);
    q.PackQuats(&half, 1);
    // One quaternion fills 32 bits: 3 that identify the left-out component, 9 for the first stored
    // one and 10 for each of the other two.
    ASSERT_EQ(q.m_Data.size(), 4u);
    UInt32 item;
    std::memcpy(&item, q.m_Data.data(), 4);
    EXPECT_EQ(item & 7u, 0u);                    // x is the largest (ties keep the earlier)
    // A component is moved from the range -1..1 to 0..1 before scaling, so 0.5 becomes (0.5 + 1) /
    // 2 = 0.75. That gives 383.25 in 9 bits and 767.25 in 10, both cut to whole numbers.
    EXPECT_EQ((item >> 3) & 511u, 383u);         // y in 9 bits: trunc(511 * 0.75)
    EXPECT_EQ((item >> 12) & 1023u, 767u);       // z in 10 bits
}

TEST_F(CompressedMeshTest, BoneWeightsAreStoredIn31thsWithTheBonesTheyNeed)
{
    const struct
    {
        BoneWeights4 source;
        // Weights are cut to whole 31ths, and the last one stored takes up the shortfall when no
        // fourth follows: 15.5, 9.3 and 6.2 become 15, 9 and 6, and the missing 1 makes the last
        // 7. With four weights only three are stored, and the reader takes the fourth as 31 - (12
        // + 9 + 6) = 4.
        std::vector<UInt32> weights;
        // A group that reaches 31 stores no further bones, so 15 + 9 + 7 needs three. One that
        // stops at 27 after three weights needs a fourth. A vertex without any weight is stored as
        // fully bound to its first bone.
        std::vector<UInt32> bones;
        float decoded[4];
    } cases[] = {
        {{{0.5f, 0.3f, 0.2f, 0.0f}, {1, 2, 3, 4}}, {15, 9, 7}, {1, 2, 3}, {15 / 31.0f, 9 / 31.0f, 7 / 31.0f, 0}},
        {{{0.4f, 0.3f, 0.2f, 0.1f}, {1, 2, 3, 4}}, {12, 9, 6}, {1, 2, 3, 4}, {12 / 31.0f, 9 / 31.0f, 6 / 31.0f, 4 / 31.0f}},
        {{{1.0f, 0.0f, 0.0f, 0.0f}, {5, 2, 3, 4}}, {31}, {5}, {1, 0, 0, 0}},
        {{{0.0f, 0.0f, 0.0f, 0.0f}, {6, 2, 3, 4}}, {31}, {6}, {1, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.weights.size());
        Mesh* mesh = MakeMesh();
        const Vector3f p(1, 2, 3);
        mesh->SetVertices(&p, 1);
        mesh->SetBoneWeights(&c.source, 1);
        CompressedMesh record;
        CompressMeshData(record, *mesh, GetMeshCompressionBits(2));
        // UnpackInts is given no buffer size, so the buffers must be sized from the item counts
        // first.
        std::vector<UInt32> weights(record.m_Weights.m_NumItems), bones(record.m_BoneIndices.m_NumItems);
        record.m_Weights.UnpackInts(weights.data());
        record.m_BoneIndices.UnpackInts(bones.data());
        EXPECT_EQ(weights, c.weights);
        EXPECT_EQ(bones, c.bones);

        Mesh* back = MakeMesh();
        ASSERT_TRUE(DecompressMeshData(record, *back));
        ASSERT_EQ(back->GetSkinWeightCount(), 1u);
        const BoneWeights4& w = back->GetBoneWeights()[0];
        for (int m = 0; m < 4; ++m)
            EXPECT_FLOAT_EQ(w.weight[m], c.decoded[m]) << m;
        // Only the stored bones are compared. Bones of zero weights, such as 2, 3 and 4 in the
        // third row, are not in the record and cannot come back.
        for (size_t m = 0; m < c.bones.size(); ++m)
            EXPECT_EQ(w.boneIndex[m], int32_t(c.bones[m]));
    }
}

TEST_F(CompressedMeshTest, NormalsUVLayoutsAndColorFormatsRebuildAsStored)
{
    // A normal whose x and y reach beyond the unit circle: (x, y, 0) normalised, z = -0 for sign 0.
    CompressedMesh c = OneVertexRecord();
    // 0.64 + 0.49 = 1.13 is more than 1, so no real z exists. The decoder has to scale x and y by
    // 1 / 1.063, giving about 0.753 and 0.659.
    const float xy[] = {0.8f, 0.7f};
    c.m_Normals.PackFloats(xy, 2, 8, 1, 8, false);
    const UInt32 sign = 0;
    c.m_NormalSigns.PackInts(&sign, 1);
    Mesh* mesh = MakeMesh();
    ASSERT_TRUE(DecompressMeshData(c, *mesh));
    const float* normal = &mesh->GetVertexData().MakeStrideIterator<const float>(kShaderChannelNormal)[0];
    const float length = std::sqrt(0.8f * 0.8f + 0.7f * 0.7f);
    EXPECT_NEAR(normal[0], 0.8f / length, 1e-3f);
    EXPECT_NEAR(normal[1], 0.7f / length, 1e-3f);
    EXPECT_EQ(normal[2], 0.0f);
    // Negative zero compares equal to zero, so the check above cannot see the sign and this one is
    // needed.
    EXPECT_TRUE(std::signbit(normal[2]));

    // "m_UVInfo" 0 and 4n texture-coordinate items: two 2D channels, channel 3 the first half.
    CompressedMesh two;
    const float positions[6] = {0, 0, 0, 1, 1, 1};
    two.m_Vertices.PackFloats(positions, 3, 12, 2, 16, false);
    // The first half belongs to channel 0: (0, 0.25) for vertex 0 and (0.5, 0.75) for vertex 1.
    // The second half is channel 3, which becomes texture coordinate 1: (1, 0) and (0, 1).
    const float uv[8] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.0f, 0.0f, 1.0f};
    two.m_UV.PackFloats(uv, 8, 32, 1, 16, true);
    Mesh* uvMesh = MakeMesh();
    ASSERT_TRUE(DecompressMeshData(two, *uvMesh));
    const VertexData& vertices = uvMesh->GetVertexData();
    EXPECT_EQ(vertices.GetChannel(kShaderChannelTexCoord0).dimension, 2);
    EXPECT_EQ(vertices.GetChannel(kShaderChannelTexCoord1).dimension, 2);
    EXPECT_NEAR((&vertices.MakeStrideIterator<const float>(kShaderChannelTexCoord0)[1])[1], 0.75f, 1e-4f);
    EXPECT_NEAR((&vertices.MakeStrideIterator<const float>(kShaderChannelTexCoord1)[0])[0], 1.0f, 1e-4f);

    // Colours starting below 0 make a float colour channel that keeps them; within 0..1 bytes.
    for (const float start : {-0.1f, 0.0f})
    {
        CompressedMesh colored = OneVertexRecord();
        // The loop value is the smallest of the four, so it becomes the vector's start, which
        // selects the format of the decoded channel.
        const float color[4] = {start, 0.5f, 1.0f, 0.25f};
        colored.m_FloatColors.PackFloats(color, 4, 16, 1, 8, false);
        Mesh* m = MakeMesh();
        ASSERT_TRUE(DecompressMeshData(colored, *m));
        const ChannelInfo& channel = m->GetVertexData().GetChannel(kShaderChannelColor);
        EXPECT_EQ(channel.dimension, 4);
        if (start < 0.0f)
        {
            EXPECT_EQ(channel.format, kVertexFormatFloat);
            EXPECT_NEAR(m->GetVertexData().MakeStrideIterator<const float>(kShaderChannelColor)[0], -0.1f, 1e-2f);
        }
        else
        {
            EXPECT_EQ(channel.format, kVertexFormatColor);
            // Green 0.5 is packed as 128 of 255 steps, and turning 128 / 255 back into a byte
            // gives 128 again.
            EXPECT_EQ((&m->GetVertexData().MakeStrideIterator<const uint8_t>(kShaderChannelColor)[0])[1], 128);
        }
    }
}

// Signs are one-bit items as the writer stores them, but a stored file may hold them at any bit
// size: 0 (every sign negative) or wider items (any value but 0 positive), for normals and for
// the tangents' two signs each. Ten vertices: the one-bit signs cross a byte.
TEST_F(CompressedMeshTest, SignsOfEveryStoredBitSizeGiveTheSignsOfZAndW)
{
    constexpr uint32_t kN = 10;
    std::vector<float> positions(3 * kN, 0.0f), normalXY, tangentXY;
    for (uint32_t v = 0; v < kN; ++v)
    {
        // With x = 0.6 and y = 0 the rebuilt z has the size sqrt(1 - 0.36) = 0.8, the same for
        // every vertex, so only the stored sign decides between 0.8 and -0.8.
        normalXY.insert(normalXY.end(), {0.6f, 0.0f});
        tangentXY.insert(tangentXY.end(), {0.0f, 0.6f});
    }
    struct Row
    {
        const char* what;
        std::vector<UInt32> normalSigns, tangentSigns; // tangent: z then w per vertex
        // The packer takes the size from the largest sign: 1 gives one bit, only zeros give none,
        // 3 gives two. The assertions below confirm that each row really tests the size it names.
        int bitSize;
    };
    const Row rows[] = {
        {"one bit", {1, 0, 0, 1, 1, 0, 1, 0, 1, 1}, {1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 0, 1}, 1},
        {"no bits", std::vector<UInt32>(kN, 0), std::vector<UInt32>(2 * kN, 0), 0},
        {"two bits", {2, 0, 3, 1, 0, 0, 2, 2, 0, 1}, {3, 0, 0, 2, 1, 1, 0, 3, 2, 0, 0, 1, 3, 3, 0, 0, 1, 2, 2, 0}, 2},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        CompressedMesh c;
        c.m_Vertices.PackFloats(positions.data(), 3, 12, kN, 16, false);
        c.m_Normals.PackFloats(normalXY.data(), 2, 8, kN, 8, false);
        c.m_Tangents.PackFloats(tangentXY.data(), 2, 8, kN, 8, false);
        c.m_NormalSigns.PackInts(row.normalSigns.data(), row.normalSigns.size());
        c.m_TangentSigns.PackInts(row.tangentSigns.data(), row.tangentSigns.size());
        ASSERT_EQ(c.m_NormalSigns.m_BitSize, row.bitSize);
        ASSERT_EQ(c.m_TangentSigns.m_BitSize, row.bitSize);
        Mesh* mesh = MakeMesh();
        ASSERT_TRUE(DecompressMeshData(c, *mesh));
        const VertexData& vertices = mesh->GetVertexData();
        for (uint32_t v = 0; v < kN; ++v)
        {
            const float* normal = &vertices.MakeStrideIterator<const float>(kShaderChannelNormal)[v];
            const float* tangent = &vertices.MakeStrideIterator<const float>(kShaderChannelTangent)[v];
            EXPECT_NEAR(normal[2], row.normalSigns[v] != 0 ? 0.8f : -0.8f, 1e-2f) << "normal " << v;
            EXPECT_NEAR(tangent[2], row.tangentSigns[2 * v] != 0 ? 0.8f : -0.8f, 1e-2f) << "tangent " << v;
            // The tangent's w comes from its sign alone and is exactly 1 or -1, so it needs no
            // tolerance, unlike z.
            EXPECT_EQ(tangent[3], row.tangentSigns[2 * v + 1] != 0 ? 1.0f : -1.0f) << "tangent " << v;
        }
    }
}

TEST_F(CompressedMeshTest, RoundTripsKeepEachChannelWithinItsLevelsError)
{
    for (int level = 1; level <= 3; ++level)
    {
        SCOPED_TRACE(level);
        Mesh* source = MakeRichMesh();
        const MeshCompressionBits bits = GetMeshCompressionBits(level);
        CompressedMesh record;
        CompressMeshData(record, *source, bits);
        // A record straight from the compressor has to pass the consistency check at every level.
        EXPECT_TRUE(IsCompressedMeshConsistent(record));
        Mesh* back = MakeMesh();
        ASSERT_TRUE(DecompressMeshData(record, *back));
        ASSERT_EQ(back->GetVertexCount(), source->GetVertexCount());
        EXPECT_EQ(back->GetAvailableChannels(), source->GetAvailableChannels());
        // Index bytes and bone indices exact, weights in 31ths.
        const auto& a = source->GetSharedData().m_IndexBuffer;
        const auto& b = back->GetSharedData().m_IndexBuffer;
        ASSERT_EQ(a.size(), b.size());
        // The packed indices lose nothing, so the index buffers must match byte for byte.
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size()), 0);
        for (uint32_t v = 0; v < source->GetVertexCount(); ++v)
        {
            const BoneWeights4& s = source->GetBoneWeights()[v];
            const BoneWeights4& d = back->GetBoneWeights()[v];
            EXPECT_EQ(d.boneIndex[0], s.boneIndex[0]);
            EXPECT_EQ(d.boneIndex[1], s.boneIndex[1]);
            // The two weights are 23 and 8 in 31ths, and 23 + 8 = 31, so nothing is left over for
            // a third bone.
            EXPECT_FLOAT_EQ(d.weight[0], 23 / 31.0f);
            EXPECT_FLOAT_EQ(d.weight[1], 8 / 31.0f);
        }
        const VertexData& sv = source->GetVertexData();
        const VertexData& dv = back->GetVertexData();
        // Error bounds: half a step of the channel's range at its bits (texture coordinates adjust).
        const auto step = [](float range, int b) { return range / float((1u << b) - 1u); };
        // A whole step is allowed, where rounding to the nearest step loses at most half of one.
        const float positionError = step(4.5f, bits.position);
        const float uvError = step(1.0f, bits.uv + 0) * 2.0f;
        // The bound doubles with every bit fewer: 8 bits give 0.02 * 4 * 0.5 = 0.04. It is wider
        // than a step because z is rebuilt from x and y, and a small error in those grows when z
        // is near 0. The shift needs at most 10 normal bits.
        const float normalError = 0.02f * float(1 << (10 - bits.normal)) * 0.5f;
        // Besides the packing step, one byte step of 1 / 255 is allowed, since the colours are
        // compared as bytes.
        const float colorError = step(1.0f, bits.color) + 1.0f / 255.0f;
        for (uint32_t v = 0; v < sv.GetVertexCount(); ++v)
        {
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_NEAR((&dv.MakeStrideIterator<const float>(kShaderChannelVertex)[v])[k],
                    (&sv.MakeStrideIterator<const float>(kShaderChannelVertex)[v])[k], positionError);
                EXPECT_NEAR((&dv.MakeStrideIterator<const float>(kShaderChannelNormal)[v])[k],
                    (&sv.MakeStrideIterator<const float>(kShaderChannelNormal)[v])[k], normalError);
                EXPECT_NEAR((&dv.MakeStrideIterator<const float>(kShaderChannelTangent)[v])[k],
                    (&sv.MakeStrideIterator<const float>(kShaderChannelTangent)[v])[k], normalError);
            }
            // Only the sign of w is stored, so it must return exactly.
            EXPECT_EQ((&dv.MakeStrideIterator<const float>(kShaderChannelTangent)[v])[3],
                (&sv.MakeStrideIterator<const float>(kShaderChannelTangent)[v])[3]);
            for (int k = 0; k < 2; ++k)
                EXPECT_NEAR((&dv.MakeStrideIterator<const float>(kShaderChannelTexCoord0)[v])[k],
                    (&sv.MakeStrideIterator<const float>(kShaderChannelTexCoord0)[v])[k], uvError);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR((&dv.MakeStrideIterator<const uint8_t>(kShaderChannelColor)[v])[k] / 255.0f,
                    (&sv.MakeStrideIterator<const uint8_t>(kShaderChannelColor)[v])[k] / 255.0f, colorError);
        }
        // Two streams for a skinned mesh: position, normal and tangent first.
        EXPECT_EQ(dv.GetChannel(kShaderChannelVertex).stream, 0);
        EXPECT_EQ(dv.GetChannel(kShaderChannelColor).stream, 1);
    }
}

// The decoder writes every channel of a vertex in one pass; each value must be the one the
// vector's own unpacking gives (bit for bit), whatever the bit sizes (0, odd, byte-sized, the
// widest), the vertex count (the last items are read byte by byte) and whether values come from a
// table (many items) or are computed (few).
TEST_F(CompressedMeshTest, DecodedChannelsEqualEachVectorsOwnUnpacking)
{
    struct Row
    {
        // The rows vary the vertex count and the bit sizes together. A size of 0 is reached by
        // making the source values equal, because the packer then stores no bits.
        uint32_t n;
        int positionBits, normalBits, uvBits, colorBits, signBits, triangleBits;
        bool floatColors; // colours below 0 decode into a float channel
    };
    const Row rows[] = {
        {1, 16, 8, 10, 6, 1, 16, false},
        {5, 0, 3, 0, 0, 0, 15, false},
        {33, 24, 7, 13, 5, 2, 16, true},
        {1000, 10, 8, 10, 6, 1, 9, false},
        {3000, 16, 8, 9, 8, 1, 12, true},
        // Blocks of vertices and four-vertex lanes that do not divide the count.
        {258, 16, 8, 10, 6, 1, 16, false},
        {515, 20, 10, 16, 8, 1, 16, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.n << " vertices, position bits " << row.positionBits);
        const uint32_t n = row.n;
        const auto wave = [](uint32_t i, float f) { return std::sin(float(i) * f) * 0.9f; };
        std::vector<float> positions(3 * n), normalXY(2 * n), tangentXY(2 * n), uv(3 * n), colors(4 * n);
        for (uint32_t i = 0; i < 3 * n; ++i)
            positions[i] = row.positionBits == 0 ? 1.5f : wave(i, 0.37f) * 10.0f;
        for (uint32_t i = 0; i < 2 * n; ++i)
            normalXY[i] = wave(i, 0.11f), tangentXY[i] = wave(i, 0.23f) * 1.2f; // some beyond the unit circle
        for (uint32_t i = 0; i < 3 * n; ++i)
            uv[i] = row.uvBits == 0 ? 0.25f : wave(i, 0.05f) * 3.0f;
        // The plain colours lie between 0.05 and 0.95. Subtracting 0.6 moves them to between -0.55
        // and 0.35, so the start is negative and the decoder must choose floats.
        for (uint32_t i = 0; i < 4 * n; ++i)
            colors[i] = (row.colorBits == 0 ? 0.5f : 0.5f + 0.5f * wave(i, 0.3f)) - (row.floatColors ? 0.6f : 0.0f);
        std::vector<UInt32> normalSigns(n), tangentSigns(2 * n), weights, bones;
        // The remainder keeps each sign below 2^signBits. For normals i * 7 % 3 runs 0, 1, 2, so
        // two-bit signs include a 2, which must count as positive, while one bit turns it into 0.
        for (uint32_t i = 0; i < n; ++i)
            normalSigns[i] = row.signBits == 0 ? 0 : (i * 7 % 3) % (1u << row.signBits);
        for (uint32_t i = 0; i < 2 * n; ++i)
            tangentSigns[i] = row.signBits == 0 ? 0 : (i * 5 % 4) % (1u << row.signBits);
        for (uint32_t i = 0; i < n; ++i)
        {
            // Alternately one full weight, two weights, and three with an implied fourth.
            const std::vector<UInt32> groups[3] = {{31}, {20, 11}, {10, 9, 5}};
            const std::vector<UInt32>& g = groups[i % 3];
            weights.insert(weights.end(), g.begin(), g.end());
            // The third group adds up to 10 + 9 + 5 = 24, leaving 7 for a fourth weight, so it
            // needs one more bone than it has weights.
            for (size_t k = 0; k < g.size() + (g.size() == 3 ? 1 : 0); ++k)
                bones.push_back((i + UInt32(k) * 13) % 97);
        }
        // The extra index makes the count one more than a multiple of three, so the last items do
        // not end on a whole triangle.
        std::vector<UInt16> triangles(3 * n + 1);
        for (size_t i = 0; i < triangles.size(); ++i)
            triangles[i] = UInt16((i * 2654435761u) % (1u << row.triangleBits));
        // The largest value the size allows is put in on purpose, as the packer derives the bit
        // size from the maximum: 9 bits need a 511.
        triangles[0] = UInt16((1u << row.triangleBits) - 1u);

        CompressedMesh c;
        c.m_Vertices.PackFloats(positions.data(), 3, 12, n, row.positionBits, false);
        c.m_Normals.PackFloats(normalXY.data(), 2, 8, n, row.normalBits, false);
        c.m_Tangents.PackFloats(tangentXY.data(), 2, 8, n, row.normalBits, false);
        c.m_NormalSigns.PackInts(normalSigns.data(), normalSigns.size());
        c.m_TangentSigns.PackInts(tangentSigns.data(), tangentSigns.size());
        // The coordinates are one group of 3n floats: 2n for the two-item channel, then n for the
        // one-item channel.
        c.m_UV.PackFloats(uv.data(), uv.size(), uv.size() * 4, 1, row.uvBits, false);
        // Each channel has four bits: the item count less one, and a 4 that flags the channel as
        // there. This makes 5 for channel 0 and 4 << 4 = 64 for channel 1, or 69 together.
        c.m_UVInfo = (1u | 4u) | (0u | 4u) << 4; // channel 0 with two items, channel 1 with one
        c.m_FloatColors.PackFloats(colors.data(), 4, 16, n, row.colorBits, false);
        c.m_Weights.PackInts(weights.data(), weights.size());
        c.m_BoneIndices.PackInts(bones.data(), bones.size());
        c.m_Triangles.PackUInt16(triangles.data(), triangles.size());
        ASSERT_EQ(c.m_Triangles.m_BitSize, row.triangleBits);

        Mesh* mesh = MakeMesh();
        ASSERT_TRUE(DecompressMeshData(c, *mesh));
        const VertexData& vd = mesh->GetVertexData();
        ASSERT_EQ(vd.GetVertexCount(), n);
        ASSERT_EQ(vd.GetChannel(kShaderChannelColor).format, row.floatColors ? kVertexFormatFloat : kVertexFormatColor);

        // The reference: each vector unpacked on its own, the unit vectors rebuilt by the rule.
        std::vector<float> p(3 * n), nxy(2 * n), txy(2 * n), u(3 * n), col(4 * n);
        c.m_Vertices.UnpackFloats(p.data(), 3, 12, 0, -1);
        c.m_Normals.UnpackFloats(nxy.data(), 2, 8, 0, -1);
        c.m_Tangents.UnpackFloats(txy.data(), 2, 8, 0, -1);
        // Channel 0 is read as n pairs from item 0. The next call reads channel 1 as n single
        // floats from item 2n, matching the order they were packed in.
        c.m_UV.UnpackFloats(u.data(), 2, 8, 0, int(n));
        c.m_UV.UnpackFloats(u.data() + 2 * n, 1, 4, 2 * n, int(n));
        c.m_FloatColors.UnpackFloats(col.data(), 4, 16, 0, -1);
        std::vector<UInt32> ns(n), ts(2 * n), bs(bones.size());
        c.m_NormalSigns.UnpackInts(ns.data());
        c.m_TangentSigns.UnpackInts(ts.data());
        c.m_BoneIndices.UnpackInts(bs.data());
        std::vector<UInt16> words(triangles.size());
        c.m_Triangles.UnpackUInt16(words.data());
        const auto rebuild = [](float x, float y, bool positive, float out[3]) {
            // The results are compared bit for bit, so the order of these subtractions matters: 1
            // - (x * x + y * y) can round differently.
            const float zz = 1.0f - x * x - y * y;
            float z = 0.0f;
            if (zz >= 0.0f)
                z = std::sqrt(zz);
            else
            {
                const float length = std::sqrt(x * x + y * y);
                x /= length, y /= length;
            }
            out[0] = x, out[1] = y, out[2] = positive ? z : -z;
        };
        // Comparing bytes tells -0 from +0, which a float comparison would treat as equal. The
        // rebuilt z can be either when x and y reach beyond the unit circle.
        const auto same = [](float a, float b) { return std::memcmp(&a, &b, 4) == 0; };
        // The loop stops after five differing vertices, so that one broken channel does not print
        // thousands of failures.
        int mismatches = 0;
        // Vertices own one, two or four bones, so their place in the bone list cannot be computed
        // from a fixed stride and is carried along.
        size_t bone = 0;
        for (uint32_t v = 0; v < n && mismatches < 5; ++v)
        {
            const float* pos = &vd.MakeStrideIterator<const float>(kShaderChannelVertex)[v];
            const float* nor = &vd.MakeStrideIterator<const float>(kShaderChannelNormal)[v];
            const float* tan = &vd.MakeStrideIterator<const float>(kShaderChannelTangent)[v];
            const float* uv0 = &vd.MakeStrideIterator<const float>(kShaderChannelTexCoord0)[v];
            const float* uv1 = &vd.MakeStrideIterator<const float>(kShaderChannelTexCoord1)[v];
            const uint8_t* rgba = &vd.MakeStrideIterator<const uint8_t>(kShaderChannelColor)[v];
            // This and the byte pointer above view the same channel. Only the one that fits the
            // row's format is read below.
            const float* rgbaFloat = &vd.MakeStrideIterator<const float>(kShaderChannelColor)[v];
            float en[3], et[3];
            rebuild(nxy[2 * v], nxy[2 * v + 1], ns[v] != 0, en);
            rebuild(txy[2 * v], txy[2 * v + 1], ts[2 * v] != 0, et);
            bool ok = same(pos[0], p[3 * v]) && same(pos[1], p[3 * v + 1]) && same(pos[2], p[3 * v + 2]);
            ok = ok && same(nor[0], en[0]) && same(nor[1], en[1]) && same(nor[2], en[2]);
            ok = ok && same(tan[0], et[0]) && same(tan[1], et[1]) && same(tan[2], et[2]) && tan[3] == (ts[2 * v + 1] != 0 ? 1.0f : -1.0f);
            ok = ok && same(uv0[0], u[2 * v]) && same(uv0[1], u[2 * v + 1]) && same(uv1[0], u[2 * n + v]);
            for (int k = 0; k < 4; ++k)
            {
                // For byte colours the reference is clamped to 0..1 before scaling, then 0.5 is
                // added so that the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
                const float f = std::clamp(col[4 * v + k], 0.0f, 1.0f);
                ok = ok && (row.floatColors ? same(rgbaFloat[k], col[4 * v + k]) : rgba[k] == uint8_t(f * 255.0f + 0.5f));
            }
            const BoneWeights4& skin = mesh->GetBoneWeights()[v];
            // The source groups repeat every three vertices, so remainders 0, 1 and 2 mean 1, 2
            // and 4 bones. The 4 includes the bone of the implied weight.
            const size_t groupBones = v % 3 == 2 ? 4 : v % 3 + 1;
            for (size_t k = 0; k < groupBones; ++k)
                ok = ok && skin.boneIndex[k] == int32_t(bs[bone + k]);
            bone += groupBones;
            if (!ok)
                ADD_FAILURE() << "vertex " << v << " differs", ++mismatches;
        }
        const auto& indexBytes = mesh->GetSharedData().m_IndexBuffer;
        // The mesh holds 16-bit indices, so the buffer has two bytes for each. The size has to be
        // right before the memory comparisons below.
        ASSERT_EQ(indexBytes.size(), 2 * words.size());
        EXPECT_EQ(std::memcmp(indexBytes.data(), words.data(), indexBytes.size()), 0);
        EXPECT_EQ(std::memcmp(words.data(), triangles.data(), indexBytes.size()), 0);
    }
}

TEST_F(CompressedMeshTest, InconsistentOrOversizedRecordsAreRefusedAndChangeNothing)
{
    const struct
    {
        const char* what;
        // Each function damages a record that was valid until then, mostly by changing one count
        // or size while the rest stays as the compressor wrote it.
        std::function<void(CompressedMesh&)> spoil;
    } cases[] = {
        {"positions not a multiple of 3", [](CompressedMesh& c) { c.m_Vertices.m_NumItems += 1; }},
        {"normals without their signs", [](CompressedMesh& c) { c.m_NormalSigns.m_NumItems -= 1; }},
        {"tangent signs short", [](CompressedMesh& c) { c.m_TangentSigns.m_NumItems -= 2; }},
        {"colours for another count", [](CompressedMesh& c) { c.m_FloatColors.m_NumItems += 4; }},
        {"float bit size above 24", [](CompressedMesh& c) { c.m_UV.m_BitSize = 25; }},
        {"integer bit size above 32", [](CompressedMesh& c) { c.m_Triangles.m_BitSize = 33; }},
        {"data shorter than its items", [](CompressedMesh& c) { c.m_Triangles.m_Data.resize_uninitialized(c.m_Triangles.m_Data.size() - 1); }},
        {"texture coordinates short of their channels", [](CompressedMesh& c) { c.m_UV.m_NumItems -= 1; }},
        {"bone indices short of the weights", [](CompressedMesh& c) { c.m_BoneIndices.m_NumItems -= 1; }},
        {"more weight groups than vertices",
            [](CompressedMesh& c) {
                // A weight of 31 completes a group by itself, so each item now stands for a
                // vertex, one more of them than there were weights. Twice as many bones are
                // supplied so that a shortage of bones is not what gets the record refused.
                std::vector<UInt32> w(c.m_Weights.m_NumItems + 1, 31);
                c.m_Weights.PackInts(w.data(), w.size());
                std::vector<UInt32> b(w.size() * 2, 0);
                c.m_BoneIndices.PackInts(b.data(), b.size());
            }},
        {"a zero-bit count beyond the size limit",
            [](CompressedMesh& c) {
                // Items of zero bits need no data, so the length of the data cannot limit their
                // count. Here it would ask for 2147483647 indices of two bytes, which has to be
                // refused by the size limit.
                c.m_Triangles.m_BitSize = 0;
                c.m_Triangles.m_Data.clear();
                c.m_Triangles.m_NumItems = 0x7FFFFFFFu;
            }},
        {"vertices beyond the size limit",
            [](CompressedMesh& c) {
                c.m_Vertices.m_BitSize = 0;
                c.m_Vertices.m_Data.clear();
                // 60000000 items are a multiple of 3 and stand for 20000000 vertices, so the check
                // on whole vertices passes and the limit itself is reached.
                c.m_Vertices.m_NumItems = 3u * 20000000u;
                // These counts are tied to the number of vertices, so they are emptied along with
                // the change to it.
                c.m_Normals.m_NumItems = c.m_NormalSigns.m_NumItems = c.m_Tangents.m_NumItems = c.m_TangentSigns.m_NumItems = 0;
                c.m_FloatColors.m_NumItems = c.m_Weights.m_NumItems = 0;
            }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Mesh* source = MakeRichMesh();
        CompressedMesh record;
        CompressMeshData(record, *source, GetMeshCompressionBits(1));
        c.spoil(record);
        // The target already has vertices and indices, so a decoder that cleared or resized it
        // before refusing the record would be noticed.
        Mesh* target = MakeQuadLike();
        const uint32_t before = target->GetVertexCount();
        const size_t indexBytes = target->GetSharedData().m_IndexBuffer.size();
        LogCapture log;
        EXPECT_FALSE(DecompressMeshData(record, *target));
        // One message is expected for each refused record, even where the damage breaks more than
        // one rule.
        EXPECT_EQ(log.Count("Corrupt compressed mesh"), 1u);
        EXPECT_EQ(target->GetVertexCount(), before);
        EXPECT_EQ(target->GetSharedData().m_IndexBuffer.size(), indexBytes);
    }
}

/*
 * Checks the kernels that transform strided vertex streams, expand sprites and skin vertices with
 * one, two or four bones. Inputs are byte patterns holding small floats, and the expected results
 * come from a double-precision reference or from simple matrices. Outputs go into a GuardedOutput,
 * whose tail reveals writes past the permitted size. Empty ranges and rejected combinations are
 * tested as well, and must leave the output alone.
 */
#include "Runtime/Math/VertexKernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Runtime/Math/MathTestHelpers.h"

using namespace mathtest;

namespace
{
constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 32;

// Output buffer with guard bytes behind the bytes a kernel may write.
struct GuardedOutput
{
    std::vector<uint8_t> bytes;
    // Bytes the kernel may write; the guard begins at this offset and runs to the end of the
    // vector.
    size_t size;

    explicit GuardedOutput(size_t n) : bytes(n + kGuardBytes, kGuard), size(n) {}
    uint8_t* data() { return bytes.data(); }
    // Copies the four bytes out, so the offset needs no float alignment and no pointer cast is
    // involved.
    float At(size_t byteOffset) const
    {
        float f;
        std::memcpy(&f, bytes.data() + byteOffset, 4);
        return f;
    }
    // Sees overruns only within the kGuardBytes after size, since nothing beyond them belongs to
    // the buffer.
    bool GuardIntact() const
    {
        for (size_t i = size; i < bytes.size(); ++i)
            if (bytes[i] != kGuard)
                return false;
        return true;
    }
};

// n must be a multiple of 4, because each step stores a whole float. The values are quarters from
// -2.75 to 2.75, exact in binary: with seed 1, offset 0 gives (13 - 11) · 0.25 = 0.5 and offset 4
// gives (18 - 11) · 0.25 = 1.75.
std::vector<uint8_t> PatternBytes(size_t n, int seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i += 4)
    {
        const float f = float(int((i * 7 + size_t(seed) * 13) % 23) - 11) * 0.25f;
        std::memcpy(&v[i], &f, 4);
    }
    return v;
}

float ReadFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// Double-precision reference of M·(x, y, z, w) for rows 0-2.
void Reference(const Matrix4x4f& m, const uint8_t* p, float w, double out[3])
{
    // w is 1 for positions, which adds the translation column, and 0 for normals and tangents,
    // which leaves it out.
    for (int r = 0; r < 3; ++r)
        out[r] = double(m.Get(r, 0)) * ReadFloat(p) + double(m.Get(r, 1)) * ReadFloat(p + 4) + double(m.Get(r, 2)) * ReadFloat(p + 8) +
                 double(m.Get(r, 3)) * w;
}
} // namespace

TEST(VertexKernels, StridedTableMatchesScalarReference)
{
    const Matrix4x4f m = SampleTRS(3);
    // Row 0 transforms positions, row 1 adds normals and row 2 adds tangents; k is the number of
    // extra 4-byte values copied per vertex. The table holds six entries per row, so row 2 with k
    // 3 is entry 15.
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 6; ++k)
            for (size_t vertices : {size_t(1), size_t(3)})
            {
                const int stride = 12 + (row >= 1 ? 12 : 0) + 8; // room for a uv after the channels
                const int outSize = TransformVerticesOutputSize(row, k);
                // Exactly sized streams: a read past the last vertex shows under the sanitizer.
                const std::vector<uint8_t> source = PatternBytes(size_t(stride) * (vertices - 1) + (row >= 1 ? 24 : 12), 1);
                // The extra and tangent streams advance by the same stride as the source, although
                // each is a separate buffer here.
                const std::vector<uint8_t> extra = PatternBytes(size_t(stride) * (vertices - 1) + 4 * size_t(k) + 4, 2);
                const std::vector<uint8_t> tangents = PatternBytes(size_t(stride) * (vertices - 1) + 16, 3);
                GuardedOutput out(size_t(outSize) * vertices);

                // The end pointer stops right after the last vertex's channels, not a whole stride
                // on. With row 1 and three vertices the range is 2 · 32 + 24 = 88 bytes, while the
                // position steps through 0, 32, 64 and 96, so a loop testing for equality with the
                // end would run past it.
                TransformVerticesStridedTable[row * 6 + k](source.data(), source.data() + source.size(), extra.data(), m, out.data(),
                                                           stride, tangents.data());

                SCOPED_TRACE(::testing::Message() << "row " << row << " k " << k << " vertices " << vertices);
                ASSERT_TRUE(out.GuardIntact());
                for (size_t i = 0; i < vertices; ++i)
                {
                    const uint8_t* v = source.data() + i * size_t(stride);
                    // Output vertices are packed at outSize, whatever the input stride.
                    size_t o = i * size_t(outSize);
                    double expected[3];
                    Reference(m, v, 1.0f, expected);
                    for (int c = 0; c < 3; ++c)
                        EXPECT_NEAR(out.At(o + 4 * c), expected[c], 1e-4);
                    o += 12;
                    if (row >= 1)
                    {
                        // Normals go through the same matrix as positions, with no inverse
                        // transpose and no renormalising.
                        Reference(m, v + 12, 0.0f, expected);
                        for (int c = 0; c < 3; ++c)
                            EXPECT_NEAR(out.At(o + 4 * c), expected[c], 1e-4);
                        o += 12;
                    }
                    // The extra values are copied bit for bit. They follow the normal and come
                    // before the tangent.
                    EXPECT_EQ(std::memcmp(out.data() + o, extra.data() + i * size_t(stride), 4 * size_t(k)), 0);
                    o += 4 * size_t(k);
                    if (row == 2)
                    {
                        const uint8_t* t = tangents.data() + i * size_t(stride);
                        Reference(m, t, 0.0f, expected);
                        for (int c = 0; c < 3; ++c)
                            EXPECT_NEAR(out.At(o + 4 * c), expected[c], 1e-4);
                        // The tangent's fourth component is copied, not transformed.
                        EXPECT_EQ(out.At(o + 12), ReadFloat(t + 12));
                    }
                }
            }
}

TEST(VertexKernels, StridedOneVertexWritesExactSizesAndEmptyRangeNothing)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    // Bytes 0 to 23 serve as position and normal, and the 16 from 24 on as the tangent.
    const std::vector<uint8_t> source = PatternBytes(40, 4);
    for (int row = 0; row < 3; ++row)
    {
        GuardedOutput out(size_t(TransformVerticesOutputSize(row, 0)));
        TransformVerticesStridedTable[row * 6](source.data(), source.data() + 24, source.data(), identity, out.data(), 24,
                                               source.data() + 24);
        EXPECT_EQ(out.size, size_t(row == 0 ? 12 : row == 1 ? 24 : 40));
        EXPECT_TRUE(out.GuardIntact()) << row;
        EXPECT_EQ(out.At(0), ReadFloat(source.data()));

        // With size 0 the whole buffer is guard, so even the first byte written would show. A loop
        // that tests its end only after a vertex would fail here.
        GuardedOutput none(0);
        TransformVerticesStridedTable[row * 6 + 5](source.data(), source.data(), source.data(), identity, none.data(), 24,
                                                   source.data());
        EXPECT_TRUE(none.GuardIntact()) << row;
    }
}

TEST(VertexKernels, StridedRowOneWithUvCopiesTheUv)
{
    // position, normal, uv: a 32-byte vertex that comes out as the same 32 bytes under identity.
    Matrix4x4f identity;
    identity.SetIdentity();
    const std::vector<uint8_t> source = PatternBytes(32 * 4, 5);
    GuardedOutput out(32 * 4);
    ASSERT_EQ(TransformVerticesOutputSize(1, 2), 32);
    // The uv stream is the source itself, offset by 24, so interleaved data needs no separate
    // buffer. Row 1 uses no tangents, hence the null pointer.
    TransformVerticesStridedTable[1 * 6 + 2](source.data(), source.data() + source.size(), source.data() + 24, identity, out.data(),
                                             32, nullptr);
    EXPECT_TRUE(out.GuardIntact());
    // Exact equality is fair because quarters pass through an identity matrix without rounding.
    EXPECT_EQ(std::memcmp(out.data(), source.data(), source.size()), 0);
}

TEST(VertexKernels, SpriteVariants)
{
    Matrix4x4f m;
    m.SetIdentity();
    m[12] = 1.0f; // translate x by one
    const float sprite[2][5] = {{0, 0, 0, 0.25f, 0.5f}, {2, 3, 4, 0.75f, 1.0f}};
    const uint32_t colour = 0x11223344u;
    // Position, colour and uv take 12 + 4 + 8 = 24 bytes; a normal adds 12 and a tangent 16 more.
    const size_t sizes[3] = {24, 36, 52};
    for (int variant = 0; variant < 3; ++variant)
    {
        GuardedOutput out(sizes[variant] * 2);
        TransformSpriteVerticesTable[variant](sprite, sprite + 2, m, out.data(), colour);
        SCOPED_TRACE(variant);
        EXPECT_TRUE(out.GuardIntact());
        for (size_t i = 0; i < 2; ++i)
        {
            size_t o = i * sizes[variant];
            EXPECT_EQ(out.At(o), sprite[i][0] + 1.0f);
            EXPECT_EQ(out.At(o + 8), sprite[i][2]);
            o += 12;
            // This test relies on the variant numbers being ordered, so that the variant with
            // tangents also passes it and has a normal.
            if (variant >= kSpriteVerticesPN)
            {
                // Sprites carry no normal of their own; the kernel supplies (0, 0, -1), which the
                // identity rotation leaves unchanged.
                EXPECT_EQ(out.At(o), 0.0f);
                EXPECT_EQ(out.At(o + 4), 0.0f);
                EXPECT_EQ(out.At(o + 8), -1.0f);
                o += 12;
            }
            uint32_t c;
            std::memcpy(&c, out.data() + o, 4);
            EXPECT_EQ(c, colour);
            EXPECT_EQ(out.At(o + 4), sprite[i][3]);
            EXPECT_EQ(out.At(o + 8), sprite[i][4]);
            o += 12;
            if (variant == kSpriteVerticesPNT)
            {
                // The tangent is likewise supplied: (1, 0, 0) with -1 as its fourth component.
                EXPECT_EQ(out.At(o), 1.0f);
                EXPECT_EQ(out.At(o + 4), 0.0f);
                EXPECT_EQ(out.At(o + 8), 0.0f);
                EXPECT_EQ(out.At(o + 12), -1.0f);
            }
        }
        GuardedOutput none(0);
        TransformSpriteVerticesTable[variant](sprite, sprite, m, none.data(), colour);
        EXPECT_TRUE(none.GuardIntact());
    }
}

TEST(VertexKernels, SkinningMembersMatchReference)
{
    const Matrix4x4f bones[3] = {SampleTRS(1), SampleTRS(2), SampleTRS(3)};
    struct Influence4
    {
        float w[4];
        uint32_t i[4];
    };
    // The first record names bone 1 twice, so its weights must add up to 0.25 + 0.125 = 0.375. The
    // others cover a single full weight and unused slots with weight 0.
    const Influence4 records4[3] = {{{0.5f, 0.25f, 0.125f, 0.125f}, {0, 1, 2, 1}}, {{1, 0, 0, 0}, {2, 0, 0, 0}}, {{0.3f, 0.7f, 0, 0}, {1, 0, 2, 2}}};
    struct Influence2
    {
        float w[2];
        uint32_t i[2];
    };
    const Influence2 records2[3] = {{{0.5f, 0.5f}, {0, 1}}, {{0.9f, 0.1f}, {2, 0}}, {{0.0f, 1.0f}, {1, 2}}};
    // One-bone records are bare indices with no weight.
    const uint32_t records1[3] = {2, 0, 1};

    struct Member
    {
        int bones;
        bool normals, tangents;
    };
    // Member numbers start at 1 and go in threes per bone count: with normals, positions only,
    // then with normals and tangents. Number 5 is thus two bones with positions only.
    const Member members[9] = {{1, true, false}, {1, false, false}, {1, true, true}, {2, true, false}, {2, false, false},
                               {2, true, true},  {4, true, false},  {4, false, false}, {4, true, true}};
    for (int member = 1; member <= 9; ++member)
    {
        const Member& info = members[member - 1];
        ASSERT_EQ(SelectSkinVerticesMember(info.bones, info.normals, info.tangents), member);
        // Input and output share this layout: 12, 24 or 40 bytes per vertex.
        const size_t stride = 12 + (info.normals ? 12 : 0) + (info.tangents ? 16 : 0);
        const std::vector<uint8_t> source = PatternBytes(stride * 3, member);
        // The record type depends on the bone count, so it travels as an untyped pointer and must
        // match the count passed with it.
        const void* records = info.bones == 1 ? static_cast<const void*>(records1)
                              : info.bones == 2 ? static_cast<const void*>(records2)
                                                : static_cast<const void*>(records4);
        GuardedOutput out(stride * 3);
        ASSERT_TRUE(SkinVertices(info.bones, info.normals, info.tangents, bones, source.data(), source.data() + source.size(), records,
                                 out.data()));
        SCOPED_TRACE(member);
        EXPECT_TRUE(out.GuardIntact());
        for (size_t v = 0; v < 3; ++v)
        {
            // Blend in double precision, then transform.
            Matrix4x4f blended;
            for (int e = 0; e < 16; ++e)
            {
                double sum = 0.0;
                if (info.bones == 1)
                    sum = bones[records1[v]][e];
                else if (info.bones == 2)
                    for (int k = 0; k < 2; ++k)
                        sum += double(records2[v].w[k]) * bones[records2[v].i[k]][e];
                else
                    for (int k = 0; k < 4; ++k)
                        sum += double(records4[v].w[k]) * bones[records4[v].i[k]][e];
                blended[e] = float(sum);
            }
            const uint8_t* in = source.data() + v * stride;
            double expected[3];
            Reference(blended, in, 1.0f, expected);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(out.At(v * stride + 4 * c), expected[c], 1e-4);
            if (info.normals)
            {
                // The blended normal is compared as it comes out, without being brought back to
                // unit length.
                Reference(blended, in + 12, 0.0f, expected);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(out.At(v * stride + 12 + 4 * c), expected[c], 1e-4);
            }
            if (info.tangents)
            {
                Reference(blended, in + 24, 0.0f, expected);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(out.At(v * stride + 24 + 4 * c), expected[c], 1e-4);
                // Offset 36 is the tangent's fourth component (24 + 12), which skinning copies
                // unchanged.
                EXPECT_EQ(out.At(v * stride + 36), ReadFloat(in + 36));
            }
        }
    }
}

TEST(VertexKernels, SkinningEdgeCases)
{
    const Matrix4x4f bones[2] = {SampleTRS(4), SampleTRS(5)};
    const float position[3] = {1.0f, -2.0f, 0.5f};

    // Two halves of the same bone are that bone.
    struct
    {
        float w[2];
        uint32_t i[2];
    } same = {{0.5f, 0.5f}, {1, 1}}, doubled = {{1.0f, 1.0f}, {1, 1}};
    float skinned[3], single[3], scaled[3];
    const uint32_t one = 1;
    // Members 5 and 2 are the two-bone and one-bone versions for bare positions, so a single
    // 12-byte vertex is enough.
    GetSkinVerticesMember(5)(bones, position, position + 3, &same, skinned);
    GetSkinVerticesMember(2)(bones, position, position + 3, &one, single);
    GetSkinVerticesMember(5)(bones, position, position + 3, &doubled, scaled);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(skinned[c], single[c], 1e-5f);
        EXPECT_NEAR(scaled[c], 2.0f * single[c], 1e-4f); // weights summing past 1 scale the result
    }

    // Tangents without normals and unknown bone counts are refused and write nothing.
    float out[4] = {7, 7, 7, 7};
    EXPECT_EQ(SelectSkinVerticesMember(4, false, true), 0);
    EXPECT_EQ(SelectSkinVerticesMember(3, true, false), 0);
    EXPECT_FALSE(SkinVertices(2, false, true, bones, position, position + 3, &same, out));
    EXPECT_FALSE(SkinVertices(3, false, false, bones, position, position + 3, &same, out));
    EXPECT_EQ(out[0], 7.0f);
    // 0 is what the selector returns for a refused combination, and 10 is one past the last
    // member; both give a null pointer that must not be called.
    EXPECT_EQ(GetSkinVerticesMember(0), nullptr);
    EXPECT_EQ(GetSkinVerticesMember(10), nullptr);

    // An empty range writes nothing.
    for (int member = 1; member <= 9; ++member)
    {
        // The two-bone record has the wrong layout for the one-bone and four-bone members. Passing
        // it works only because begin equals end and no vertex is processed.
        GetSkinVerticesMember(member)(bones, position, position, &same, out);
        EXPECT_EQ(out[0], 7.0f);
    }
}

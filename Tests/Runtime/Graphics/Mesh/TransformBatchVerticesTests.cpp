// The packed batch copy: the per-vertex rule on worked cases (mirroring, colour, supplied
// normals and tangents, the inverse transpose, extra blocks), the path each layout takes, and
// the kernels giving the rule's exact bytes on random data.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Graphics/Mesh/TransformBatchVertices.h"

namespace
{
Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.GetPtr()[0] = x;
    m.GetPtr()[5] = y;
    m.GetPtr()[10] = z;
    return m;
}

// Copies one vertex through the generic rule and again through the dispatcher, expects the same
// bytes from both, and returns the packed floats. A normal or tangent offset of -1 means the
// source has none. The extra block lies in the same vertex, so it shares the vertex stride.
std::vector<float> CopyOne(const std::vector<float>& vertex, uint32_t stride, int normal, int tangent, uint32_t extraOffset, uint32_t extraSize,
    const Matrix4x4f& m, uint64_t flags)
{
    BatchTransformSource source;
    source.vertices = vertex.data();
    source.count = 1;
    source.stride = stride;
    source.normalOffset = normal;
    source.tangentOffset = tangent;
    source.extra = extraSize != 0 ? reinterpret_cast<const uint8_t*>(vertex.data()) + extraOffset : nullptr;
    source.extraSize = extraSize;
    source.extraStride = stride;
    // The low 32 bits of the flags decide which blocks are written and so the size. The upper 32
    // bits carry the colour and do not affect it.
    const uint32_t size = GetBatchVertexOutputSize(source, uint32_t(flags));
    std::vector<float> out(size / 4, -99.0f);
    // The return value must equal the predicted size, since callers size their buffers from the
    // prediction.
    EXPECT_EQ(TransformBatchVerticesGeneric(out.data(), m, source, flags), size);
    std::vector<float> dispatched(size / 4, -99.0f);
    TransformBatchVertices(dispatched.data(), m, source, flags);
    EXPECT_EQ(std::memcmp(out.data(), dispatched.data(), size), 0);
    return out;
}

TEST(TransformBatchVertices, WorkedCases)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    // The colour travels in the upper half of the 64-bit flags, clear of the flag bits in the
    // lower half.
    const uint64_t colour = uint64_t(0x11223344u) << 32;
    float colourAsFloat;
    const uint32_t colourBits = 0x11223344u;
    std::memcpy(&colourAsFloat, &colourBits, 4);

    // Mirror x with the colour: position, then the colour.
    std::vector<float> out = CopyOne({0.5f, 1, 0}, 12, -1, -1, 0, 0, identity, colour | kBatchWriteColor | kBatchMirrorX);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], -0.5f);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(out[2], 0.0f);
    // The colour sits in a float slot, so its bits are copied out and compared as an integer
    // rather than as a float value.
    uint32_t written;
    std::memcpy(&written, &out[3], 4);
    EXPECT_EQ(written, colourBits);

    // Supplied normals: the third column, turned round with 0x20.
    out = CopyOne({0, 0, 0}, 12, -1, -1, 0, 0, identity, kBatchWriteNormal);
    EXPECT_EQ(std::vector<float>(out.begin() + 3, out.end()), (std::vector<float>{0, 0, 1}));
    out = CopyOne({0, 0, 0}, 12, -1, -1, 0, 0, identity, kBatchWriteNormal | kBatchSuppliedBackFacing);
    EXPECT_EQ(std::vector<float>(out.begin() + 3, out.end()), (std::vector<float>{0, 0, -1}));
    // A supplied tangent: the first column, w = -1 with 0x20.
    out = CopyOne({0, 0, 0}, 12, -1, -1, 0, 0, Scale(3, 1, 1), kBatchWriteTangent | kBatchSuppliedBackFacing);
    EXPECT_EQ(std::vector<float>(out.begin() + 3, out.end()), (std::vector<float>{3, 0, 0, -1}));

    // A source tangent under x-scale 2: not normalised, w kept.
    out = CopyOne({0, 0, 0, 1, 0, 0, -1}, 28, -1, 12, 0, 0, Scale(2, 1, 1), 0);
    EXPECT_EQ(std::vector<float>(out.begin() + 3, out.end()), (std::vector<float>{2, 0, 0, -1}));
    // Normals by the inverse transpose under (2, 1, 1).
    out = CopyOne({0, 0, 0, 1, 0, 0}, 24, 12, -1, 0, 0, Scale(2, 1, 1), kBatchNormalInverseTranspose);
    EXPECT_EQ(std::vector<float>(out.begin() + 3, out.end()), (std::vector<float>{0.5f, 0, 0}));
    out = CopyOne({0, 0, 0, 1, 0, 0}, 24, 12, -1, 0, 0, Scale(2, 1, 1), 0);
    EXPECT_EQ(out[3], 2.0f);

    // A 6-byte extra block copies one word; then the zero block.
    out = CopyOne({1, 2, 3, 7, 8}, 20, -1, -1, 12, 6, identity, kBatchWriteZero);
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 7, 0, 0}));
    // Mirroring touches positions only.
    out = CopyOne({1, 2, 3, 0, 1, 0}, 24, 12, -1, 0, 0, identity, kBatchMirrorX | kBatchMirrorY);
    EXPECT_EQ(out, (std::vector<float>{-1, -2, 3, 0, 1, 0}));
}

// One source layout and the path it must select. Strides, offsets and sizes are in bytes, and the
// extra block lies in the same vertices as the position.
struct BatchLayout
{
    const char* what;
    uint32_t stride;
    int normal, tangent;
    int extraOffset; // -1: none
    uint32_t extraSize;
    uint32_t flags;
    BatchTransformPath path;
};

TEST(TransformBatchVertices, KernelsGiveTheRuleBytesOnRandomData)
{
    // The first four rows take the sprite path, one of them with an 11-byte extra that packs as
    // two whole words. The next three change one thing each and must fall back to the generic
    // rule: a tangent without a normal, a tangent together with mirroring, and the inverse
    // transpose. A new condition in the path selection needs a row here.
    std::vector<BatchLayout> layouts = {
        {"sprite", 20, -1, -1, 12, 8, kBatchWriteColor | kBatchSuppliedBackFacing, kBatchPathSprite},
        {"sprite + normal", 20, -1, -1, 12, 8, kBatchWriteColor | kBatchSuppliedBackFacing | kBatchWriteNormal, kBatchPathSprite},
        {"sprite + normal + tangent", 20, -1, -1, 12, 11,
            kBatchWriteColor | kBatchSuppliedBackFacing | kBatchWriteNormal | kBatchWriteTangent, kBatchPathSprite},
        {"sprite mirrored", 20, -1, -1, 12, 8, kBatchWriteColor | kBatchSuppliedBackFacing | kBatchWriteNormal | kBatchMirrorX | kBatchMirrorY,
            kBatchPathSprite},
        {"sprite, tangent without normal", 20, -1, -1, 12, 8, kBatchWriteColor | kBatchSuppliedBackFacing | kBatchWriteTangent,
            kBatchPathGeneric},
        {"sprite, tangent mirrored", 20, -1, -1, 12, 8,
            kBatchWriteColor | kBatchSuppliedBackFacing | kBatchWriteNormal | kBatchWriteTangent | kBatchMirrorX, kBatchPathGeneric},
        {"sprite, inverse transpose", 20, -1, -1, 12, 8,
            kBatchWriteColor | kBatchSuppliedBackFacing | kBatchWriteNormal | kBatchNormalInverseTranspose, kBatchPathGeneric},
        {"mirrored positions with flags", 24, 12, -1, -1, 0, kBatchMirrorY, kBatchPathGeneric},
        {"tangent without normal", 28, -1, 12, -1, 0, 0, kBatchPathGeneric},
        {"normal elsewhere", 32, 20, -1, 12, 8, 0, kBatchPathGeneric},
    };
    // Extras of zero to five words stay on the plain path. With no words the offset is -1, so the
    // extra pointer is null. With two words the three strides are 20, 32 and 48.
    for (uint32_t words = 0; words <= 5; ++words)
    {
        // Position only, + normal, + normal + tangent; extras after them in the same stream.
        layouts.push_back({"plain", 12 + 4 * words, -1, -1, words ? 12 : -1, 4 * words, 0, kBatchPathPlain});
        layouts.push_back({"plain + normal", 24 + 4 * words, 12, -1, words ? 24 : -1, 4 * words, 0, kBatchPathPlain});
        layouts.push_back({"plain + normal + tangent", 40 + 4 * words, 12, 24, words ? 40 : -1, 4 * words, 0, kBatchPathPlain});
    }
    // Six words is one more than the loop above reaches and tips the layout over to the generic
    // path. A ragged 7-byte extra stays on the plain path and must copy one word, as the rule
    // does.
    layouts.push_back({"plain, 6 words", 36, -1, -1, 12, 24, 0, kBatchPathGeneric});
    layouts.push_back({"plain, ragged extra", 20, -1, -1, 12, 7, 0, kBatchPathPlain});

    std::mt19937 random(1234);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    for (const BatchLayout& layout : layouts)
    {
        SCOPED_TRACE(std::string(layout.what) + " " + std::to_string(layout.extraSize));
        // One vertex, a pair and two odd counts exercise the remainder of a kernel that works on
        // several vertices at once.
        for (uint32_t count : {1u, 2u, 7u, 33u})
        {
            std::vector<float> vertices(layout.stride / 4 * count);
            for (float& v : vertices)
                v = value(random);
            Matrix4x4f m;
            for (int i = 0; i < 16; ++i)
                m.GetPtr()[i] = value(random);
            BatchTransformSource source;
            source.vertices = vertices.data();
            source.count = count;
            source.stride = layout.stride;
            source.normalOffset = layout.normal;
            source.tangentOffset = layout.tangent;
            source.extra = layout.extraOffset >= 0 ? reinterpret_cast<const uint8_t*>(vertices.data()) + layout.extraOffset : nullptr;
            source.extraSize = layout.extraSize;
            source.extraStride = layout.stride;
            // Checked before the bytes are compared. A layout that quietly fell back to the
            // generic path would be compared with itself and prove nothing about its kernel.
            ASSERT_EQ(SelectBatchTransformPath(source, layout.flags), layout.path);
            // The random upper half is the colour, so rows that write one also check that it lands
            // in the right place.
            const uint64_t flags = (uint64_t(random()) << 32) | layout.flags;
            const size_t size = size_t(GetBatchVertexOutputSize(source, layout.flags)) * count;
            // Output exactly as large as the packed vertices: the kernels must not write past it.
            std::vector<uint8_t> rule(size + 16, 0xCD), kernel(size + 16, 0xCD);
            TransformBatchVerticesGeneric(rule.data(), m, source, flags);
            TransformBatchVertices(kernel.data(), m, source, flags);
            EXPECT_EQ(rule, kernel) << count;
            // The comparison above would pass if both versions overran with the same bytes, so the
            // 16 guard bytes are checked on their own.
            for (size_t i = size; i < size + 16; ++i)
                ASSERT_EQ(kernel[i], 0xCD) << "written past the end";
        }
    }
}
} // namespace

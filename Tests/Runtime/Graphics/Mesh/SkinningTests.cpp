// CPU skinning: the pass block's layout, the active blend-shape count, the deformation table
// (bones per vertex x vertex kinds x blend shapes), the vector kernels against the scalar rule
// on random input, a single 12-byte vertex skinned inside its buffers, and plain copies.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Graphics/Mesh/BlendShapes.h"
#include "Runtime/Graphics/Mesh/Skinning.h"

namespace
{
// The translation keeps z apart from x and y, so a caller can read off which axis a bone moved.
Matrix4x4f Translate(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// A quarter turn about z (x -> y) with a translation.
Matrix4x4f QuarterTurn(float tx)
{
    // The sixteen floats are stored column by column. Elements 0 and 1 start the first column,
    // which becomes (0, 1, 0), so x goes to y. Elements 4 and 5 start the second, (-1, 0, 0), so y
    // goes to -x. Element 12 is the x of the translation. The third column keeps its identity
    // values, so z passes through.
    Matrix4x4f m;
    m.SetIdentity();
    float* e = m.GetPtr();
    e[0] = 0, e[1] = 1, e[4] = -1, e[5] = 0, e[12] = tx;
    return m;
}

// Builds the packed influence stream the kernels read, one record per vertex with no gaps. One
// bone gives a lone 4-byte index. Otherwise the weights come first and the indices after them, 16
// bytes for two bones and 32 for four.
struct Influences
{
    std::vector<uint8_t> bytes;
    // Every vertex weighted (w, 1 - w) on bones 0 and 1 (one bone: bone 1 only).
    Influences(int bones, int vertices, float w)
    {
        for (int v = 0; v < vertices; ++v)
        {
            if (bones == 1)
                Append(uint32_t(1));
            else
            {
                const float weights[4] = {w, 1.0f - w, 0, 0};
                for (int k = 0; k < bones; ++k)
                    Append(weights[k]);
                // Slots past the second carry weight 0 but still need an index that exists in the
                // matrix array, hence bone 0.
                for (int k = 0; k < bones; ++k)
                    Append(uint32_t(k < 2 ? k : 0));
            }
        }
    }
    // Appends the raw object bytes in the machine's own order, so T must be a plain value such as
    // float or uint32_t.
    template<class T>
    void Append(T value)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
};

// Byte size of a packed vertex: 12 for the position, 12 more for the normal, and 16 more for the
// four-float tangent, which makes 40.
int StrideOf(SkinVertexKind kind)
{
    return kind == kSkinVertexPosition ? 12 : (kind == kSkinVertexPositionNormal ? 24 : 40);
}
} // namespace

TEST(SkinningDataTest, OneAlignedBlockWithTheMatricesOnA64ByteBoundary)
{
    for (const int bones : {0, 1, 3})
    {
        // Two blend shapes are requested for each bone count, so the weights pointer is set even
        // in the round with no bones, where the matrices pointer must be null.
        SkinningData* data = SkinningData::Create(bones, 2);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 64, 0u);
        EXPECT_EQ(kSkinningDataHeaderBytes % 64, 0u);
        EXPECT_GE(kSkinningDataHeaderBytes, sizeof(SkinningData));
        if (bones == 0)
        {
            EXPECT_EQ(data->skinMatrices, nullptr);
        }
        else
        {
            EXPECT_EQ(reinterpret_cast<uint8_t*>(data->skinMatrices), reinterpret_cast<uint8_t*>(data) + kSkinningDataHeaderBytes);
        }
        // The weights follow the matrices (room for one even without bones).
        EXPECT_EQ(reinterpret_cast<uint8_t*>(data->blendShapeWeights),
            reinterpret_cast<uint8_t*>(data) + kSkinningDataHeaderBytes + 64 * (bones > 0 ? bones : 1));
        EXPECT_EQ(data->GetBoneCount(), bones);
        EXPECT_EQ(data->releaseAfterJob, 1);
        EXPECT_EQ(data->GetRefCount(), 1);
        // The extra reference takes the count to 2 and the first release brings it back to 1,
        // which can still be read. The second release gives up the last reference, so data is not
        // touched afterwards.
        data->AddRef();
        data->Release();
        EXPECT_EQ(data->GetRefCount(), 1);
        data->Release();
    }
    // Without blend shapes the weights pointer is null even though bones exist, so code that walks
    // the weights must go by the shape count.
    SkinningData* none = SkinningData::Create(2, 0);
    EXPECT_EQ(none->blendShapeWeights, nullptr);
    SkinningData::ReleaseIfNotNull(none);
    // The helper has to accept null, which lets callers release an optional block without a check
    // of their own.
    SkinningData::ReleaseIfNotNull(nullptr);
}

TEST(SkinningTest, ActiveBlendShapesDropTrailingNearZeroWeights)
{
    // Only the tail is trimmed: {0, 50, 0} gives 2 because the leading zero sits before an active
    // weight. 0.0001 itself and the negative -3 both count as inactive. {10, 20, 30} with two
    // channels is capped at 2, and one weight for three channels gives 1.
    const struct
    {
        std::vector<float> weights;
        uint32_t channels;
        int32_t active;
    } cases[] = {
        {{0, 50, 0}, 3, 2}, {{50, 0, 0}, 3, 1}, {{0.0001f, 0.00005f, -3}, 3, 0}, {{10, 20, 30}, 2, 2}, {{10}, 3, 1}, {{}, 3, 0},
    };
    // An empty vector may return null from data(), so the weight count has to be looked at before
    // a weight is read.
    for (const auto& c : cases)
        EXPECT_EQ(CountActiveBlendShapes(c.weights.data(), c.weights.size(), c.channels), c.active);
}

TEST(SkinningTest, DeformationTableOverBonesVertexKindsAndBlendShapes)
{
    // Bone 0 shifts by one along x and bone 1 turns x into y. They give different results for
    // every input used here, so swapped indices or weights would show.
    const Matrix4x4f bones[2] = {Translate(1, 0, 0), QuarterTurn(0.0f)};
    for (const int bonesPerVertex : {1, 2, 4})
        for (const SkinVertexKind kind : {kSkinVertexPosition, kSkinVertexPositionNormal, kSkinVertexPositionNormalTangent})
            for (const bool shaped : {false, true})
            {
                SCOPED_TRACE(testing::Message() << bonesPerVertex << " bones, kind " << kind << (shaped ? ", shaped" : ""));
                const int stride = StrideOf(kind);
                const int n = 3;
                // Strides are in bytes and the buffers are in floats, hence the division by 4:
                // three vertices with normals are 3 * 24 / 4 = 18 floats.
                std::vector<float> source(size_t(n) * stride / 4);
                for (int v = 0; v < n; ++v)
                {
                    float* f = source.data() + v * stride / 4;
                    // z holds the vertex number and neither bone changes z, so an output written
                    // to the wrong vertex is caught by the z check below.
                    f[0] = 1, f[1] = 0, f[2] = float(v); // position
                    if (kind >= kSkinVertexPositionNormal)
                        f[3] = 1, f[4] = 0, f[5] = 0; // normal
                    if (kind == kSkinVertexPositionNormalTangent)
                        f[6] = 0, f[7] = 1, f[8] = 0, f[9] = -1; // tangent
                }
                // The skinning data stores just a pointer to this object, so it is declared before
                // the block and outlives the deformation.
                BlendShapeData shapes(kMemTempAlloc);
                float weight = 100.0f;
                if (shaped) // one frame moving vertex 1 by (1, 0, 0), position only
                {
                    BlendShapeVertex d;
                    d.vertex = Vector3f(1, 0, 0);
                    d.index = 1;
                    shapes.vertices.push_back(d);
                    shapes.shapes.push_back(MeshBlendShape{0, 1, false, false});
                    shapes.fullWeights.push_back(100.0f);
                    MeshBlendShapeChannel channel;
                    channel.frameCount = 1;
                    shapes.channels.push_back(channel);
                }
                const Influences influences(bonesPerVertex, n, 0.5f);
                SkinningData* data = SkinningData::Create(2, shaped ? 1 : 0);
                data->skinMatrices[0] = bones[0];
                data->skinMatrices[1] = bones[1];
                if (shaped)
                {
                    // The weight equals the frame's full weight of 100, so the whole offset
                    // applies and the x of vertex 1 goes from 1 to 2 before the bones act.
                    data->blendShapeWeights[0] = weight;
                    data->blendShapes = &shapes;
                }
                // The filler -7 matches none of the expected values, so a checked component that
                // was left unwritten fails.
                std::vector<float> output(source.size(), -7.0f);
                data->bonesPerVertex = bonesPerVertex;
                data->boneInfluences = influences.bytes.data();
                data->sourceVertices = source.data();
                data->outputVertices = output.data();
                data->sourceStride = data->outputStride = stride;
                // Both offsets are set for each vertex kind, and the two flags below tell which of
                // the attributes exist. For a position-only vertex of 12 bytes, offset 12 already
                // lies outside the vertex.
                data->normalOffset = 12;
                data->tangentOffset = 24;
                data->hasNormals = kind >= kSkinVertexPositionNormal;
                data->hasTangents = kind == kSkinVertexPositionNormalTangent;
                data->vertexCount = n;
                DeformSkinnedMesh(*data);
                // The source, influence and output buffers belong to the test, so the results can
                // still be read after the block is released.
                data->Release();
                for (int v = 0; v < n; ++v)
                {
                    const float* o = output.data() + v * stride / 4;
                    // For the shaped vertex 1 with two bones, px is 2. The shift gives (3, 0) and
                    // the turn gives (0, 2), so the half and half mix is (1.5, 1), which the two
                    // formulas below yield. This also fixes the order: the blend shape moves the
                    // vertex first, then the bones.
                    const float px = 1.0f + (shaped && v == 1 ? 1.0f : 0.0f);
                    // One bone: the quarter turn (x -> y). Two and four: half of a shift by x and half the turn.
                    const float ex = bonesPerVertex == 1 ? 0.0f : 0.5f * (px + 1.0f);
                    const float ey = bonesPerVertex == 1 ? px : 0.5f * px;
                    EXPECT_FLOAT_EQ(o[0], ex) << v;
                    EXPECT_FLOAT_EQ(o[1], ey) << v;
                    EXPECT_FLOAT_EQ(o[2], float(v)) << v;
                    if (kind >= kSkinVertexPositionNormal)
                    {
                        // The blended normal is not brought back to unit length: half of (1, 0, 0)
                        // plus half of (0, 1, 0) stays (0.5, 0.5, 0).
                        EXPECT_FLOAT_EQ(o[3], bonesPerVertex == 1 ? 0.0f : 0.5f) << v;
                        EXPECT_FLOAT_EQ(o[4], bonesPerVertex == 1 ? 1.0f : 0.5f) << v;
                    }
                    if (kind == kSkinVertexPositionNormalTangent)
                    {
                        // The turn takes the tangent (0, 1, 0) to (-1, 0, 0), and mixing in the
                        // shift's unchanged copy gives (-0.5, 0.5, 0). The w component is a sign,
                        // not a direction, so it must come through as exactly -1.
                        EXPECT_FLOAT_EQ(o[6], bonesPerVertex == 1 ? -1.0f : -0.5f) << v;
                        EXPECT_FLOAT_EQ(o[7], bonesPerVertex == 1 ? 0.0f : 0.5f) << v;
                        EXPECT_EQ(o[9], -1.0f) << v;
                    }
                }
            }
}

TEST(SkinningTest, VectorKernelsGiveTheScalarBytesOnRandomInput)
{
    // A fixed seed gives the same mt19937 sequence on each run, so a failure can be repeated.
    std::mt19937 random(109);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int boneCount = 6;
    std::vector<Matrix4x4f> matrices(boneCount);
    // All sixteen elements are random, so the matrices are not rigid or even affine. The two
    // implementations must agree on such input as well.
    for (Matrix4x4f& m : matrices)
        for (int e = 0; e < 16; ++e)
            m.GetPtr()[e] = value(random);
    for (const int bonesPerVertex : {1, 2, 4})
        for (const SkinVertexKind kind : {kSkinVertexPosition, kSkinVertexPositionNormal, kSkinVertexPositionNormalTangent})
        {
            SCOPED_TRACE(testing::Message() << bonesPerVertex << " bones, kind " << kind);
            // 37 is not a multiple of 2, 4 or 8, so a kernel that handles several vertices at a
            // time is left with a remainder to deal with.
            const int n = 37;
            const int stride = StrideOf(kind);
            std::vector<float> source(size_t(n) * stride / 4);
            for (float& f : source)
                f = value(random);
            std::vector<uint8_t> influences;
            for (int v = 0; v < n; ++v)
            {
                // The weights are not scaled to add up to 1, so a kernel that derived the last
                // weight from the others would differ from the scalar rule.
                float w[4] = {unit(random), unit(random), unit(random), unit(random)};
                uint32_t idx[4];
                for (uint32_t& i : idx)
                    i = uint32_t(random() % boneCount);
                if (bonesPerVertex == 1)
                    influences.insert(influences.end(), reinterpret_cast<uint8_t*>(idx), reinterpret_cast<uint8_t*>(idx) + 4);
                else
                {
                    influences.insert(influences.end(), reinterpret_cast<uint8_t*>(w), reinterpret_cast<uint8_t*>(w) + 4 * bonesPerVertex);
                    influences.insert(influences.end(), reinterpret_cast<uint8_t*>(idx), reinterpret_cast<uint8_t*>(idx) + 4 * bonesPerVertex);
                }
            }
            // The two outputs start with different fillers, so a float that neither implementation
            // writes still makes the comparison fail.
            std::vector<float> scalar(source.size(), 0.0f), vector(source.size(), 1.0f);
            SkinKernelArguments a;
            a.matrices = matrices.data();
            a.influences = influences.data();
            a.source = source.data();
            a.vertexCount = n;
            a.sourceStride = a.outputStride = stride;
            a.output = scalar.data();
            SkinVerticesScalar(bonesPerVertex, kind, false, a);
            a.output = vector.data();
            // A false return would leave the filler in the vector output, so the test stops before
            // comparing it.
            ASSERT_TRUE(SkinVerticesVector(bonesPerVertex, kind, a));
            // The comparison is of bytes and has no tolerance: a difference in the last bit, or
            // between 0 and -0, is a failure.
            EXPECT_EQ(std::memcmp(scalar.data(), vector.data(), scalar.size() * 4), 0);
        }
}

TEST(SkinningTest, EdgeLayoutsStayInsideTheirBuffersAndCopiesAreExact)
{
    // One vertex of 12 bytes in buffers of exactly 12 bytes (the address sanitizer watches).
    const Matrix4x4f bone = Translate(0, 0, 5);
    // A heap block of exactly three floats makes an overrun visible. A 16-byte load or store at
    // the position would touch four bytes past the end.
    float* source = new float[3]{1, 2, 3};
    float* output = new float[3]{};
    const uint32_t index = 0;
    SkinKernelArguments a;
    a.matrices = &bone;
    a.influences = &index;
    a.source = source;
    a.output = output;
    a.vertexCount = 1;
    a.sourceStride = a.outputStride = 12;
    SkinVerticesScalar(1, kSkinVertexPosition, false, a);
    EXPECT_EQ(output[2], 8.0f);
    // The output is cleared so that the 8 left by the scalar run cannot pass for the vector
    // result.
    std::fill(output, output + 3, 0.0f);
    ASSERT_TRUE(SkinVerticesVector(1, kSkinVertexPosition, a));
    EXPECT_EQ(output[2], 8.0f);
    delete[] source;
    delete[] output;

    // A tangent without a normal is carried over unchanged (position, then tangent at 12).
    const float withTangent[7] = {1, 0, 0, 0.5f, 0.25f, 0.125f, -1};
    // The 28-byte stride below is 12 bytes of position plus 16 of tangent.
    float skinned[7] = {};
    const Matrix4x4f turn = QuarterTurn(0);
    SkinningData* data = SkinningData::Create(1, 0);
    data->skinMatrices[0] = turn;
    data->bonesPerVertex = 1;
    data->boneInfluences = &index;
    data->sourceVertices = withTangent;
    data->outputVertices = skinned;
    data->sourceStride = data->outputStride = 28;
    data->tangentOffset = 12;
    data->hasTangents = 1;
    data->vertexCount = 1;
    DeformSkinnedMesh(*data);
    // The position did go through the bone, (1, 0, 0) to (0, 1, 0), while the tangent's 16 bytes
    // must be the same bits. Had it been turned too, its x would be -0.25 instead of 0.5.
    EXPECT_FLOAT_EQ(skinned[1], 1.0f);
    EXPECT_EQ(std::memcmp(skinned + 3, withTangent + 3, 16), 0);

    // Neither bones nor blend shapes: a plain copy.
    data->skinMatrices = nullptr;
    float copy[7] = {};
    data->outputVertices = copy;
    DeformSkinnedMesh(*data);
    EXPECT_EQ(std::memcmp(copy, withTangent, sizeof(copy)), 0);
    data->Release();
}

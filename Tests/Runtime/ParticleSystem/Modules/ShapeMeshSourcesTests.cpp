// Mesh shape sources: resolution by type and the cache rules, primitive tables per topology and
// index width, the distributions of the three placements, normal offsets, colours, the two
// warnings, skinned sources against a hand skin, the bad-data table and the deferred rebuild.
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinningData.h"
#include "Runtime/Graphics/Mesh/TriangleStrips.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleRandom.h"
#include "Runtime/ParticleSystem/Modules/ShapeMeshSources.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace shape_mesh_source_tests
{
// A submesh as the tests write it down. Indices are 32-bit here whatever width the mesh stores;
// SetIndices narrows them when it writes 16-bit data.
struct SubMeshSpec
{
    int topology;
    std::vector<uint32_t> indices;
};

// Builds small meshes and shape sources by hand and draws samples from them. MakeSource returns
// with the mesh data still held, so a test that uses it ends with EndUpdate on the shape before it
// prepares that shape again.
class MeshSourceFixture : public ParticleSystemFixture
{
public:
    // A readable mesh with the positions (and normals, and byte colours when given) and submeshes.
    Mesh* MakeMesh(const std::vector<Vector3f>& positions, const std::vector<SubMeshSpec>& subMeshes, bool indices32 = false,
        const std::vector<Vector3f>* normals = nullptr, const std::vector<uint32_t>* colors = nullptr)
    {
        Mesh* mesh = Make<Mesh>(ClassType::Mesh);
        mesh->SetIsReadable(true);
        // The mask has to be complete before the resize, which takes it together with the vertex
        // count. Normals and colours written further down need their channel in it.
        ShaderChannelMask channels = kShaderChannelMaskVertex;
        if (normals != nullptr)
            channels |= kShaderChannelMaskNormal;
        if (colors != nullptr)
            channels |= kShaderChannelMaskColor;
        mesh->ResizeVertices(uint32_t(positions.size()), channels);
        SharedMeshData& data = mesh->GetWritableSharedData();
        VertexData& v = data.m_VertexData;
        // The loops run over the positions, so normals and colours must have at least as many
        // entries as there are positions.
        for (size_t i = 0; i < positions.size(); ++i)
        {
            v.MakeStrideIterator<Vector3f>(kShaderChannelVertex)[i] = positions[i];
            if (normals != nullptr)
                v.MakeStrideIterator<Vector3f>(kShaderChannelNormal)[i] = (*normals)[i];
        }
        if (colors != nullptr)
            for (size_t i = 0; i < positions.size(); ++i)
            {
                // Colours are copied as four raw bytes to the start of the vertex's colour. On a
                // little-endian machine 0xFF0000FF lands as FF 00 00 FF: red and alpha full, green
                // and blue zero.
                StrideIterator<uint8_t> c = v.MakeStrideIterator<uint8_t>(kShaderChannelColor, uint32_t(i));
                std::memcpy(c.pointer, &(*colors)[i], 4);
            }
        SetIndices(*mesh, subMeshes, indices32);
        return mesh;
    }
    // The index bytes and submesh records, written as stored data would hold them (unchecked).
    static void SetIndices(Mesh& mesh, const std::vector<SubMeshSpec>& subMeshes, bool indices32)
    {
        // Replaces all indices and submeshes and leaves the vertices alone. Index values are not
        // compared with the vertex count, which is what lets the bad-data table build its broken
        // meshes.
        SharedMeshData& data = mesh.GetWritableSharedData();
        data.m_IndexFormat = indices32 ? kMeshIndexFormat32 : kMeshIndexFormat16;
        data.m_IndexBuffer.clear();
        data.m_SubMeshes.clear();
        for (const SubMeshSpec& s : subMeshes)
        {
            SubMesh record;
            // The start is a byte offset, not an index number. With 16-bit indices, a first
            // submesh of three indices puts the second one at byte 6; with 32-bit indices, at byte
            // 12.
            record.firstByte = uint32_t(data.m_IndexBuffer.size());
            record.indexCount = uint32_t(s.indices.size());
            record.topology = MeshTopology(s.topology);
            for (uint32_t index : s.indices)
            {
                uint8_t bytes[4];
                if (indices32)
                    std::memcpy(bytes, &index, 4);
                else
                {
                    // Values above 65535 would wrap here, so a mesh that needs them has to ask for
                    // 32-bit indices. The largest one used with this width is 60000, which fits.
                    const uint16_t small = uint16_t(index);
                    std::memcpy(bytes, &small, 2);
                }
                for (uint32_t b = 0; b < (indices32 ? 4u : 2u); ++b)
                    data.m_IndexBuffer.push_back(bytes[b]);
            }
            data.m_SubMeshes.push_back(record);
        }
    }
    // A system whose shape is a mesh source of the mesh, prepared for a step (mesh data held).
    ParticleSystem* MakeSource(Mesh* mesh, int placement, int type = kShapeFromMesh)
    {
        // The type, placement and mesh must be set before PrepareUpdate, because that call
        // resolves the mesh and builds the primitive table from them. Fields read at sampling
        // time, such as the normal offset, may still be changed by the caller afterwards.
        ParticleSystem* system = MakeSystem("Source");
        ShapeModule& shape = system->GetModules().shape;
        shape.type = type;
        shape.placementMode = placement;
        // Id 0 stands for no mesh.
        shape.m_Mesh = mesh != nullptr ? mesh->GetInstanceID() : 0;
        shape.m_UseMeshColors = false;
        shape.PrepareUpdate(*system, MathConstants::Identity4x4());
        return system;
    }
    // Draws groups of four samples, so 2000 groups give 8000 samples. The random state is started
    // anew from the seed on each call, so two calls with equal settings and equal tables draw the
    // same samples; the cache test compares two runs on that basis.
    static std::vector<MeshSampleGroup> Sample(ShapeModule& shape, int groups, uint32_t seed = 5)
    {
        ParticleRandom4 random;
        InitializeRandomStates(random, seed);
        // The view is taken on each call, after any change the test made to the shape. That is how
        // a new placement or normal offset takes effect without another PrepareUpdate.
        const MeshSamplingSource source = shape.GetMeshSamplingSource();
        std::vector<MeshSampleGroup> out;
        // The placement picks the sampler: 0 for vertices, 1 for edges, any other value for
        // triangles.
        for (int g = 0; g < groups; ++g)
            out.push_back(shape.placementMode == 0 ? SampleMeshVertices(source, random)
                    : shape.placementMode == 1     ? SampleMeshEdges(source, random)
                                                   : SampleMeshTriangles(source, random));
        return out;
    }
};

// χ² of counts against equal expectations.
double ChiSquared(const std::vector<int>& counts)
{
    // Needs at least one count above zero, or the expectation is a division by zero. For counts
    // 3960 and 4040 the expectation is 4000, and the result is 1600/4000 twice, or 0.8.
    double total = 0.0;
    for (int c : counts)
        total += c;
    const double expected = total / double(counts.size());
    double chi = 0.0;
    for (int c : counts)
        chi += (c - expected) * (c - expected) / expected;
    return chi;
}

// The system a player-loop phase prepares (the read/write check runs only inside the loop).
ParticleSystem* g_PreparedInLoop = nullptr;
// A phase callback takes no arguments, so the system comes in through the global, which must be
// set before PlayerLoop is called.
void PrepareInsideTheLoop()
{
    EXPECT_TRUE(IsInsidePlayerLoop());
    g_PreparedInLoop->GetModules().shape.PrepareUpdate(*g_PreparedInLoop, MathConstants::Identity4x4());
}

// Vertices 0 to 3 are the corners of a unit square, so 0,1,2 and 0,2,3 each have area 0.5.
// Vertices 4 and 5 add larger triangles: 0,4,5 has area 2 and 1,4,5 has area 1. The expected
// weights in several tests rest on these numbers.
const std::vector<Vector3f> kQuadPositions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 2, 0}};
} // namespace shape_mesh_source_tests

using namespace shape_mesh_source_tests;

TEST_F(MeshSourceFixture, PrimitiveTablesPerTopologyAndIndexWidth)
{
    // Weights are areas for triangles and lengths for lines, so two half-square triangles sum to 1
    // and two unit segments to 2. The strip 0,1,2,2,3,0 has four windows; 1,2,2 and 2,2,3 repeat a
    // vertex and drop out, which leaves two triangles. The line strip loses its 1,1 segment in the
    // same way. One quad submesh among those in use empties the whole table, triangles included.
    struct Case
    {
        const char* name;
        std::vector<SubMeshSpec> subMeshes;
        bool indices32;
        size_t expectPrimitives;
        int expectCorners;
        float expectWeight;
    } cases[] = {
        {"triangles, 16-bit", {{kPrimitiveTriangles, {0, 1, 2, 0, 2, 3}}}, false, 2, 3, 1.0f},
        {"triangles, 32-bit (a spare index is not a triangle)", {{kPrimitiveTriangles, {0, 1, 2, 0, 2, 3, 5}}}, true, 2, 3, 1.0f},
        {"strip with a degenerate window", {{kPrimitiveTriangleStrip, {0, 1, 2, 2, 3, 0}}}, false, 2, 3, 1.0f},
        {"lines", {{kPrimitiveLines, {0, 1, 1, 2}}}, false, 2, 2, 2.0f},
        {"line strip with a repeat gives two segments", {{kPrimitiveLineStrip, {0, 1, 1, 2}}}, true, 2, 2, 2.0f},
        {"a quad submesh among the used ones: nothing", {{kPrimitiveTriangles, {0, 1, 2}}, {kPrimitiveQuads, {0, 1, 2, 3}}}, false, 0, 0, 0.0f},
        {"points: nothing", {{kPrimitivePoints, {0, 1}}}, false, 0, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        ParticleSystem* system = MakeSource(MakeMesh(kQuadPositions, c.subMeshes, c.indices32), 2);
        const ShapeModule& shape = system->GetModules().shape;
        EXPECT_EQ(shape.m_Primitives.size(), c.expectPrimitives) << c.name;
        EXPECT_EQ(shape.m_CornersPerPrimitive, c.expectCorners) << c.name;
        EXPECT_NEAR(shape.m_TotalWeight, c.expectWeight, 1e-6f) << c.name;
        system->GetModules().shape.EndUpdate();
    }
    // Selecting the triangle submesh of the mesh with a quad submesh emits from it alone.
    ParticleSystem* system = MakeSystem("Selected");
    ShapeModule& shape = system->GetModules().shape;
    shape.type = kShapeFromMesh;
    shape.m_Mesh = MakeMesh(kQuadPositions, {{kPrimitiveQuads, {0, 1, 2, 3}}, {kPrimitiveTriangles, {0, 4, 5}}})->GetInstanceID();
    // With the index in use, submesh 1 alone is considered, so the quads in submesh 0 no longer
    // block emission.
    shape.m_UseMeshMaterialIndex = true;
    shape.m_MeshMaterialIndex = 1;
    shape.PrepareUpdate(*system, MathConstants::Identity4x4());
    ASSERT_EQ(shape.m_Primitives.size(), 1u);
    // Vertex 4 is the second index of the chosen triangle 0,4,5; the quad submesh would have given
    // vertex 1. The weight is the area of a right triangle with both legs 2.
    EXPECT_EQ(shape.m_Primitives[0].vertex1, 4u);
    EXPECT_FLOAT_EQ(shape.m_Primitives[0].weight, 2.0f);
    shape.EndUpdate();
}

TEST_F(MeshSourceFixture, WeightsAreSortedFallingWithAtMostFiftyBucketsAndTheStripHelpersKeepWinding)
{
    // 120 triangles of growing size along x.
    std::vector<Vector3f> positions;
    // The triangles are added smallest first, so a table that comes out in falling order must have
    // been sorted.
    std::vector<uint32_t> indices;
    for (uint32_t t = 0; t < 120; ++t)
    {
        // The legs grow from 0.1 to 1.29, which gives areas from 0.005 to about 0.83 and no two
        // triangles of equal size.
        const float s = 0.1f + 0.01f * float(t);
        positions.insert(positions.end(), {{float(t), 0, 0}, {float(t) + s, 0, 0}, {float(t), s, 0}});
        indices.insert(indices.end(), {3 * t, 3 * t + 1, 3 * t + 2});
    }
    ParticleSystem* system = MakeSource(MakeMesh(positions, {{kPrimitiveTriangles, indices}}), 2);
    ShapeModule& shape = system->GetModules().shape;
    ASSERT_EQ(shape.m_Primitives.size(), 120u);
    for (size_t i = 1; i < shape.m_Primitives.size(); ++i)
        EXPECT_GE(shape.m_Primitives[i - 1].weight, shape.m_Primitives[i].weight);
    // 120 primitives are more than the limit of fifty, so several primitives must share a bucket.
    ASSERT_EQ(shape.m_PrimitiveBuckets.size(), 50u);
    float cumulative = 0.0f;
    uint32_t walked = 0;
    // A bucket's cumulative weight is the sum of all primitives before its first one, not
    // including it. The running sum is carried from bucket to bucket, which works because the
    // buckets come in order of their first primitive.
    for (const MeshPrimitiveBucket& b : shape.m_PrimitiveBuckets)
    {
        for (; walked < b.firstPrimitive; ++walked)
            cumulative += shape.m_Primitives[walked].weight;
        EXPECT_NEAR(b.cumulativeWeight, cumulative, 1e-4f);
    }
    // The bucketed choice is the plain cumulative search.
    const MeshSamplingSource source = shape.GetMeshSamplingSource();
    // Covers both ends, u = 0 and u = 1, as well as the steps between them.
    for (int k = 0; k <= 1000; ++k)
    {
        const float u = float(k) / 1000.0f;
        const float target = source.totalWeight * u;
        float sum = 0.0f;
        uint32_t expected = 0;
        for (uint32_t j = 0; j < source.primitiveCount; ++j)
        {
            sum += source.primitives[j].weight;
            // A target that falls exactly on a boundary belongs to the earlier primitive, and u =
            // 0 picks the first one.
            if (target <= sum)
            {
                expected = j;
                break;
            }
        }
        // One primitive of difference is allowed, because sums taken in a different order can
        // round to either side of a boundary.
        EXPECT_NEAR(float(ChooseMeshPrimitive(source, u)), float(expected), 1.0f) << u;
    }
    shape.EndUpdate();

    // The windows are 0,1,2 then 1,2,3 then 2,3,3 then 3,3,4, and the last two repeat a vertex, so
    // two triangles count. The second window sits at an odd place in the strip and has its first
    // two indices swapped, giving 2,1,3, so that it faces the same way as the first.
    const uint16_t strip[] = {0, 1, 2, 3, 3, 4};
    ASSERT_EQ(CountTrianglesInStrip(strip, 6), 2u);
    // The output needs three entries for each triangle counted, here six.
    uint32_t list[6];
    ConvertStripToTriangleList(strip, 6, list);
    EXPECT_EQ(std::vector<uint32_t>(list, list + 6), (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
}

TEST_F(MeshSourceFixture, PlacementsPickVerticesEvenlyEdgesEvenlyAndTrianglesByArea)
{
    // Two triangles of areas 0.005 and 2: vertex placement picks each equally often.
    const std::vector<Vector3f> positions = {{0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}, {10, 0, 0}, {12, 0, 0}, {10, 2, 0}};
    Mesh* twoSizes = MakeMesh(positions, {{kPrimitiveTriangles, {0, 1, 2, 3, 4, 5}}});
    {
        ParticleSystem* system = MakeSource(twoSizes, 0);
        ShapeModule& shape = system->GetModules().shape;
        // Vertex placement chooses primitives evenly and has no use for weight buckets, so none
        // are built.
        EXPECT_TRUE(shape.m_PrimitiveBuckets.empty());
        // The small triangle lies near x = 0 and the large one starts at x = 10, so x = 5 tells
        // them apart. An even choice puts about 4000 of the 8000 samples in each count.
        std::vector<int> counts(2, 0);
        for (const MeshSampleGroup& g : Sample(shape, 2000))
            for (int k = 0; k < 4; ++k)
                counts[g.position[0][k] >= 5.0f ? 1 : 0]++;
        EXPECT_LT(ChiSquared(counts), 10.83) << counts[0] << " " << counts[1]; // p = 0.001, one degree
        // Triangle placement on the same mesh: by area, so the small one almost never.
        shape.placementMode = 2;
        // The table built for vertex placement is sampled by area here without being rebuilt. The
        // small triangle holds 0.005 of 2.005 of the area, and the limit of 60 leaves ample room
        // above the expected count for chance.
        int small = 0;
        for (const MeshSampleGroup& g : Sample(shape, 2000))
            for (int k = 0; k < 4; ++k)
                small += g.position[0][k] < 5.0f ? 1 : 0;
        EXPECT_LT(small, 60); // 20 expected of 8000
        shape.EndUpdate();
    }
    // A thin triangle: edge placement lands on each of its three edges equally often.
    const std::vector<Vector3f> thin = {{0, 0, 0}, {10, 0, 0}, {5, 0.01f, 0}};
    // The edges have lengths of about 10, 5 and 5. A choice by length would give counts near 6000,
    // 3000 and 3000, with a χ² near 1500, so the limit below clearly separates an even choice of
    // edges from one by length.
    ParticleSystem* system = MakeSource(MakeMesh(thin, {{kPrimitiveTriangles, {0, 1, 2}}}), 1);
    std::vector<int> edges(3, 0);
    for (const MeshSampleGroup& g : Sample(system->GetModules().shape, 3000))
        for (int k = 0; k < 4; ++k)
        {
            // The two sloping edges rise to only 0.01, so y falls below 1e-6 on just a
            // ten-thousandth of their length. Samples counted for the wrong edge are too rare to
            // shift the result.
            const float x = g.position[0][k], y = g.position[1][k];
            // On c0→c1 y is 0; on c1→c2 x ≥ 5; else c2→c0.
            edges[y < 1e-6f ? 0 : (x >= 5.0f ? 1 : 2)]++;
        }
    EXPECT_LT(ChiSquared(edges), 13.82) << edges[0] << " " << edges[1] << " " << edges[2]; // p = 0.001, two degrees
    system->GetModules().shape.EndUpdate();
}

TEST_F(MeshSourceFixture, NormalOffsetMovesAlongTheNormalAndNeedsNormals)
{
    const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The triangle lies in the plane z = 0 and its normals point along z, so the z of a sample is
    // exactly how far it was moved.
    const std::vector<Vector3f> up = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    for (float offset : {0.5f, -0.25f})
    {
        ParticleSystem* system = MakeSource(MakeMesh(positions, {{kPrimitiveTriangles, {0, 1, 2}}}, false, &up), 2);
        ShapeModule& shape = system->GetModules().shape;
        // Set after the source was prepared; the offset is applied while sampling and is not baked
        // into the table. The two values cover a push outwards and one inwards.
        shape.m_MeshNormalOffset = offset;
        for (const MeshSampleGroup& g : Sample(shape, 10))
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(g.position[2][k], offset, 1e-6f);
        shape.EndUpdate();
    }
    // The same triangle without a normal channel. An offset of 3 must then have no effect at all,
    // hence the exact comparison with zero.
    ParticleSystem* system = MakeSource(MakeMesh(positions, {{kPrimitiveTriangles, {0, 1, 2}}}), 2);
    system->GetModules().shape.m_MeshNormalOffset = 3.0f;
    for (const MeshSampleGroup& g : Sample(system->GetModules().shape, 10))
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(g.position[2][k], 0.0f);
    system->GetModules().shape.EndUpdate();
}

TEST_F(MeshSourceFixture, ColoursComeFromTheMeshOrItsRenderersMaterials)
{
    const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Packed with red in the lowest byte and alpha in the highest.
    const std::vector<uint32_t> red = {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu};
    // Vertex colours are used when asked for; off, white (the exact multiply leaves colours). On
    // vertices the colour is the vertex's own; inside a triangle the corners' weighted sum, whose
    // weight bytes are truncated (so a little below the corners' red).
    for (bool use : {true, false})
    {
        ParticleSystem* system = MakeSystem("Coloured");
        ShapeModule& shape = system->GetModules().shape;
        shape.type = kShapeFromMesh;
        shape.placementMode = 0;
        shape.m_UseMeshColors = use;
        shape.m_Mesh = MakeMesh(positions, {{kPrimitiveTriangles, {0, 1, 2}}}, false, nullptr, &red)->GetInstanceID();
        shape.PrepareUpdate(*system, MathConstants::Identity4x4());
        // In vertex placement nothing is blended, so the colour can be compared exactly.
        for (const MeshSampleGroup& g : Sample(shape, 5))
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(g.color[k], use ? 0xFF0000FFu : 0xFFFFFFFFu) << use;
        shape.placementMode = 2;
        for (const MeshSampleGroup& g : Sample(shape, 5))
            for (int k = 0; k < 4; ++k)
            {
                // Three corner weights are each cut down to a whole byte, so their sum can fall
                // short of 255 by a few steps; 252 leaves room for three. White, with mesh colours
                // off, skips the blend and must stay at 255.
                EXPECT_GE(g.color[k] & 0xFFu, use ? 252u : 255u) << use;
                // The mask covers green and blue. Both are zero for red corners whatever the
                // weights, so no tolerance is needed.
                EXPECT_EQ(g.color[k] & 0xFFFF00u, use ? 0u : 0xFFFF00u) << use;
            }
        shape.EndUpdate();
    }
    // Multiplying by white must return every byte unchanged. A plain shift by eight would not do:
    // 0x80 times 0xFF would become 0x7F.
    EXPECT_EQ(MultiplyMeshColors(ShapeUInt4{0x80402010u, 0, 0, 0}, ShapeUInt4{0xFFFFFFFFu, 0, 0, 0})[0], 0x80402010u);
    // Half times half: 128 * 128 / 255 is about 64, which is 0x40. Alpha is full on both sides and
    // stays full.
    EXPECT_EQ(MultiplyMeshColors(ShapeUInt4{0xFF808080u, 0, 0, 0}, ShapeUInt4{0xFF808080u, 0, 0, 0})[0], 0xFF404040u);

    // A plain mesh without vertex colours: white. A mesh renderer whose material has "_TintColor"
    // only: tinted with it.
    Mesh* plain = MakeMesh(positions, {{kPrimitiveTriangles, {0, 1, 2}}});
    {
        ParticleSystem* system = MakeSystem("Plain");
        ShapeModule& shape = system->GetModules().shape;
        shape.type = kShapeFromMesh;
        shape.m_Mesh = plain->GetInstanceID();
        shape.PrepareUpdate(*system, MathConstants::Identity4x4());
        for (const MeshSampleGroup& g : Sample(shape, 3))
            EXPECT_EQ(g.color[0], 0xFFFFFFFFu);
        shape.EndUpdate();
    }
    // The name registry is shared by the process and may already exist. The test remembers whether
    // it created the registry, so that at the end it takes down only its own.
    const bool madeNames = GetPropertyNameRegistry() == nullptr;
    if (madeNames)
        InitializePropertyNames(nullptr);
    GameObject* go = MakeGameObject("Drawn");
    MeshRenderer* renderer = Make<MeshRenderer>(ClassType::MeshRenderer);
    go->AddComponentInternal(renderer);
    renderer->SetMeshInstanceID(plain->GetInstanceID());
    Material* material = Make<Material>(ClassType::Material);
    FastPropertyName tint;
    tint.Init("_TintColor");
    ASSERT_TRUE(tint.IsValid());
    material->SetColor(tint, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    // The slot count is set first so that slot 0 exists when the material is assigned to it.
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material->GetInstanceID(), 0);
    ParticleSystem* system = MakeSystem("Tinted");
    ShapeModule& shape = system->GetModules().shape;
    shape.type = kShapeFromMeshRenderer;
    shape.m_MeshRenderer = renderer->GetInstanceID();
    shape.PrepareUpdate(*system, MathConstants::Identity4x4());
    EXPECT_EQ(shape.m_CachedMesh, plain);
    ASSERT_EQ(shape.m_SlotColors.size(), 1u);
    // Green of (0, 1, 0, 1) packs to 0xFF00FF00, with green in the second byte and alpha in the
    // highest. The tint is worked out once per material slot during preparation, and the samples
    // then take it from there.
    EXPECT_EQ(shape.m_SlotColors[0], 0xFF00FF00u);
    for (const MeshSampleGroup& g : Sample(shape, 3))
        EXPECT_EQ(g.color[1], 0xFF00FF00u);
    // Preparation also links the source into the mesh's list of users, including when the mesh was
    // reached through a renderer.
    EXPECT_TRUE(plain->GetUsers().IsLinkedWith(shape.m_MeshUserNode));
    shape.EndUpdate();
    if (madeNames)
        CleanupPropertyNames(nullptr);
}

TEST_F(MeshSourceFixture, ResolutionTheMaterialIndexClampAndTheCacheRules)
{
    // Three submeshes of one triangle each, with areas 0.5, 0.5 and 1. The count shows how many
    // submeshes were used, and the total weight of 1 below shows that the last one was picked.
    Mesh* mesh = MakeMesh(kQuadPositions, {{kPrimitiveTriangles, {0, 1, 2}}, {kPrimitiveTriangles, {0, 2, 3}}, {kPrimitiveTriangles, {1, 4, 5}}});
    ParticleSystem* system = MakeSystem("Cached");
    ShapeModule& shape = system->GetModules().shape;
    shape.type = kShapeFromMesh;
    shape.m_Mesh = mesh->GetInstanceID();
    shape.m_UseMeshMaterialIndex = true;
    shape.m_MeshMaterialIndex = 7;
    shape.PrepareUpdate(*system, MathConstants::Identity4x4());
    // 7 on three submeshes uses submesh 2, and the field itself changed.
    EXPECT_EQ(shape.m_MeshMaterialIndex, 2);
    ASSERT_EQ(shape.m_Primitives.size(), 1u);
    EXPECT_FLOAT_EQ(shape.m_TotalWeight, 1.0f);
    EXPECT_TRUE(mesh->GetUsers().IsLinkedWith(shape.m_MeshUserNode));
    // Held: a second preparation changes nothing.
    SharedMeshData* held = shape.m_MeshData;
    // Submesh 0 is asked for while the mesh data is still held. The preparation that follows must
    // not touch the tables, since a job could be reading them.
    shape.m_MeshMaterialIndex = 0;
    shape.PrepareUpdate(*system, MathConstants::Identity4x4());
    EXPECT_EQ(shape.m_MeshData, held);
    EXPECT_EQ(shape.m_Primitives.size(), 1u);
    shape.EndUpdate();
    // The index changed while playing, with the index not used: the next step rebuilds all.
    shape.m_UseMeshMaterialIndex = false;
    // The cached flag is set to match the new one, so the flag cannot be what triggers the
    // rebuild. The material index is then the remaining difference: 2 when the table was built, 0
    // now.
    shape.m_CachedUseMeshMaterialIndex = false;
    shape.PrepareUpdate(*system, MathConstants::Identity4x4());
    // The index takes part in the check for changes even while it is unused, but not in the choice
    // of submeshes, so all three are in the table.
    EXPECT_EQ(shape.m_Primitives.size(), 3u);
    EXPECT_EQ(shape.m_CachedMeshMaterialIndex, 0);
    // Vertex to triangle placement: no rebuild (no buckets), the same choices as a rebuild gives.
    shape.placementMode = 0;
    shape.EndUpdate();
    shape.m_MeshMaterialIndex = 1; // forces the next rebuild in vertex placement
    shape.PrepareUpdate(*system, MathConstants::Identity4x4());
    EXPECT_TRUE(shape.m_PrimitiveBuckets.empty());
    shape.placementMode = 2;
    const std::vector<MeshSampleGroup> unbucketed = Sample(shape, 50);
    // Rebuilds in place while the mesh data is still held, now with triangle placement set, so
    // buckets appear.
    shape.BuildMeshPrimitives();
    EXPECT_FALSE(shape.m_PrimitiveBuckets.empty());
    const std::vector<MeshSampleGroup> bucketed = Sample(shape, 50);
    // Both runs start from the same seed, so each draw must pick the same primitive with and
    // without buckets; the positions are compared exactly.
    for (size_t g = 0; g < unbucketed.size(); ++g)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(unbucketed[g].position[0][k], bucketed[g].position[0][k]);
    shape.EndUpdate();
    // The source going away: nothing cached, nothing held.
    shape.m_Mesh = 0;
    shape.PrepareUpdate(*system, MathConstants::Identity4x4());
    EXPECT_EQ(shape.m_CachedMesh, nullptr);
    EXPECT_EQ(shape.m_MeshData, nullptr);
    // A skinned mesh renderer's mesh.
    GameObject* go = MakeGameObject("Skin");
    SkinnedMeshRenderer* skinned = Make<SkinnedMeshRenderer>(ClassType::SkinnedMeshRenderer);
    go->AddComponentInternal(skinned);
    skinned->SetMesh(mesh);
    shape.type = kShapeFromSkinnedMeshRenderer;
    // The same mesh is now reached through a renderer, and the mesh data is held and released just
    // as for a direct mesh.
    shape.m_SkinnedMeshRenderer = skinned->GetInstanceID();
    shape.PrepareUpdate(*system, MathConstants::Identity4x4());
    EXPECT_EQ(shape.m_CachedMesh, mesh);
    EXPECT_NE(shape.m_MeshData, nullptr);
    shape.EndUpdate();
    EXPECT_EQ(shape.m_MeshData, nullptr);
}

TEST_F(MeshSourceFixture, TheTwoWarnings)
{
    // Three points on one line, so the triangle has zero area but its vertices are still usable
    // for vertex placement.
    const std::vector<Vector3f> flat = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    Mesh* zeroArea = MakeMesh(flat, {{kPrimitiveTriangles, {0, 1, 2}}});
    for (int placement : {2, 0})
    {
        LogCapture log;
        ParticleSystem* system = MakeSource(zeroArea, placement);
        ShapeModule& shape = system->GetModules().shape;
        shape.EndUpdate();
        // MakeSource has already prepared the source once, so this is the second preparation. The
        // zero-area warning comes with both of them, which is why two are expected below for
        // triangle placement.
        shape.PrepareUpdate(*system, MathConstants::Identity4x4());
        EXPECT_EQ(log.Count("Particle System is trying to spawn on a mesh with zero surface area"), placement == 2 ? 2u : 0u);
        // The entries must name the particle system, not the mesh, as the object they concern.
        for (const CapturedLog& entry : log.Entries())
            EXPECT_EQ(entry.instanceID, system->GetInstanceID());
        if (placement == 0)
        {
            for (const MeshSampleGroup& g : Sample(shape, 3))
                EXPECT_EQ(g.position[1][0], 0.0f); // on its vertices
        }
        shape.EndUpdate();
    }
    // Unreadable: the warning only inside the player loop (this test runs outside it), and then
    // the reference is cleared.
    Mesh* locked = MakeMesh(flat, {{kPrimitiveTriangles, {0, 1, 2}}});
    locked->SetIsReadable(false);
    locked->SetKeepVertices(false);
    LogCapture log;
    ParticleSystem* system = MakeSource(locked, 0);
    ShapeModule& shape = system->GetModules().shape;
    // Outside the loop the unreadable mesh is still resolved and the reference is kept.
    EXPECT_EQ(shape.m_CachedMesh, locked);
    EXPECT_EQ(log.CountContaining("requires Read/Write Enabled"), 0u);
    shape.EndUpdate();
    // Inside the loop (a frame whose only phase prepares the source): the warning with the mesh's
    // name, and the source's reference cleared.
    locked->SetName("Sealed");
    // Forgetting the cached mesh makes the next preparation resolve the source from the start, so
    // that it reaches the readability check again.
    shape.m_CachedMesh = nullptr;
    // The callbacks are global. They are copied, emptied so that the loop runs nothing but the
    // phase set here, and put back right after the loop, before the checks, so that later tests
    // find them as they were.
    const PlayerLoopCallbacks saved = GetPlayerLoopCallbacks();
    GetPlayerLoopCallbacks() = PlayerLoopCallbacks();
    GetPlayerLoopCallbacks().phases[9] = &PrepareInsideTheLoop;
    g_PreparedInLoop = system;
    PlayerLoop();
    GetPlayerLoopCallbacks() = saved;
    EXPECT_EQ(log.Count("Mesh Sealed requires Read/Write Enabled to be set in the importer to work on the particle system shape module"), 1u);
    // The id itself is cleared, not just the cached pointer, so a later step has no mesh left to
    // warn about.
    EXPECT_EQ(shape.m_Mesh, 0);
    EXPECT_EQ(shape.m_CachedMesh, nullptr);
    EXPECT_TRUE(shape.m_Primitives.empty());
}

TEST_F(MeshSourceFixture, BadMeshDataGivesNoEmissionAndOneWarningPerRebuild)
{
    // Each row breaks one rule and names the warning text it must cause. In the first row index 3
    // on three vertices is the smallest value out of range, which pins down the check at the limit
    // itself.
    struct Case
    {
        const char* name;
        std::vector<Vector3f> positions;
        std::vector<SubMeshSpec> subMeshes;
        bool truncate; // the submesh claims more indices than the data holds
        const char* expect;
    } cases[] = {
        {"an index at the vertex count", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{kPrimitiveTriangles, {0, 1, 3}}}, false,
            "an index lies at or beyond its vertex count"},
        {"an index far beyond", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{kPrimitiveLineStrip, {0, 60000}}}, false,
            "an index lies at or beyond its vertex count"},
        {"index data shorter than the submesh", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{kPrimitiveTriangles, {0, 1, 2}}}, true,
            "a submesh's index range lies beyond its index data"},
        {"a NaN position", {{0, 0, 0}, {NAN, 0, 0}, {0, 1, 0}}, {{kPrimitiveTriangles, {0, 1, 2}}}, false,
            "a vertex position is not a finite number"},
        {"an infinite position", {{0, 0, 0}, {1, 0, 0}, {0, -INFINITY, 0}}, {{kPrimitiveTriangles, {0, 1, 2}}}, false,
            "a vertex position is not a finite number"},
        {"no vertices", {}, {{kPrimitiveTriangles, {0, 1, 2}}}, false, "it has no vertices"},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeMesh(c.positions, c.subMeshes);
        // Thirty 16-bit indices need 60 bytes, while the buffer holds the 6 bytes of a single
        // triangle.
        if (c.truncate)
            mesh->GetWritableSharedData().m_SubMeshes[0].indexCount = 30;
        LogCapture log;
        ParticleSystem* system = MakeSource(mesh, 2);
        ShapeModule& shape = system->GetModules().shape;
        EXPECT_TRUE(shape.m_Primitives.empty()) << c.name;
        // Exactly one warning per rebuild, even where more than one index is out of range, as in
        // the truncated or empty meshes.
        EXPECT_EQ(log.CountContaining(c.expect), 1u) << c.name;
        // The sampling view must be empty as well, since that is what the samplers are given.
        EXPECT_EQ(shape.GetMeshSamplingSource().primitiveCount, 0u) << c.name;
        shape.EndUpdate();
    }
    // A skinned source whose bone index names no bone, and one whose weights do not sum to 1.
    for (int fault = 0; fault < 2; ++fault)
    {
        Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{kPrimitiveTriangles, {0, 1, 2}}});
        const Matrix4x4f pose = MathConstants::Identity4x4();
        // One bind pose means one bone, so 0 is the sole valid bone index.
        mesh->SetBindPoses(&pose, 1);
        // Starts at zero, so after the loop every vertex hangs on bone 0 with full weight. The
        // faults are then put on vertex 1 and vertex 2, so a check that looked at the first vertex
        // alone would miss them.
        BoneWeights4 weights[3] = {};
        for (BoneWeights4& w : weights)
            w.weight[0] = 1.0f;
        if (fault == 0)
            weights[1].boneIndex[0] = 5;
        else
            weights[2].weight[0] = 0.5f;
        mesh->SetBoneWeights(weights, 3);
        GameObject* go = MakeGameObject("Bones");
        SkinnedMeshRenderer* skinned = Make<SkinnedMeshRenderer>(ClassType::SkinnedMeshRenderer);
        go->AddComponentInternal(skinned);
        skinned->SetMesh(mesh);
        LogCapture log;
        ParticleSystem* system = MakeSystem("Skinned");
        ShapeModule& shape = system->GetModules().shape;
        shape.type = kShapeFromSkinnedMeshRenderer;
        shape.m_SkinnedMeshRenderer = skinned->GetInstanceID();
        shape.PrepareUpdate(*system, MathConstants::Identity4x4());
        EXPECT_TRUE(shape.m_Primitives.empty()) << fault;
        EXPECT_EQ(log.CountContaining(fault == 0 ? "a bone index lies beyond its bones" : "the bone weights of a vertex do not sum to 1"), 1u);
        shape.EndUpdate();
    }
}

// A hand skin of the sampled vertices: blend shape first, then the blended bone matrices.
TEST_F(MeshSourceFixture, SkinnedSourcesMatchAHandSkinForOneTwoAndFourBones)
{
    // Each vertex lies on a different axis, so an error in one column of the matrix shows up on a
    // particular vertex.
    const std::vector<Vector3f> positions = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
    const std::vector<Vector3f> normals = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    Mesh* mesh = MakeMesh(positions, {{kPrimitiveTriangles, {0, 1, 2}}}, false, &normals);
    // One blend shape moving vertex 1 by (0, 0, 1) at full weight.
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    // The last field is the index of the vertex that moves. The normal delta is zero, so normals
    // are handled by the blend shape but must come out unchanged.
    shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 0, 1), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1});
    MeshBlendShape frame{};
    frame.firstVertex = 0;
    frame.vertexCount = 1;
    frame.hasNormals = true;
    shapes.shapes.push_back(frame);
    MeshBlendShapeChannel channel;
    channel.frameIndex = 0;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    // The frame is fully applied at weight 100. The pose below uses the same 100, so the whole
    // delta counts.
    shapes.fullWeights.push_back(100.0f);

    Matrix4x4f bones[4];
    for (int b = 0; b < 4; ++b)
    {
        bones[b] = MathConstants::Identity4x4();
        bones[b].Get(0, 3) = float(b + 1); // translations 1, 2, 3, 4 along x
        // The scales are 0.5, 1, 1.5 and 2. They make the matrices change directions too; with
        // translations alone the normals could not tell the bones apart.
        bones[b].Get(1, 1) = float(b + 1) * 0.5f;  // and a y scale
    }
    // With one bone per vertex the influence is a bare bone index with an implied weight of 1. The
    // wider layouts hold the weights first and then the bone indices.
    const int32_t one[3] = {0, 1, 2};
    const BoneWeights2 two[3] = {{{0.5f, 0.5f}, {0, 1}}, {{0.25f, 0.75f}, {1, 2}}, {{1.0f, 0.0f}, {3, 0}}};
    const BoneWeights4 four[3] = {{{0.1f, 0.2f, 0.3f, 0.4f}, {0, 1, 2, 3}}, {{0.25f, 0.25f, 0.25f, 0.25f}, {3, 2, 1, 0}},
        {{0.5f, 0.5f, 0.0f, 0.0f}, {2, 3, 0, 0}}};
    for (int bonesPerVertex : {1, 2, 4})
    {
        ParticleSystem* system = MakeSource(mesh, 0);
        ShapeModule& shape = system->GetModules().shape;
        ASSERT_NE(shape.m_MeshData, nullptr);
        // Room for four bones and one blend shape weight, which is what the lines below fill in.
        SkinningData* pose = SkinningData::Create(4, 1);
        ASSERT_NE(pose, nullptr);
        for (int b = 0; b < 4; ++b)
            pose->skinMatrices[b] = bones[b];
        pose->boneCount = 4;
        pose->bonesPerVertex = bonesPerVertex;
        // The pointer has no type, so bonesPerVertex must match the array it points to: 1 for
        // plain indices, 2 and 4 for the matching weight structs. The arrays are locals of the
        // test and outlive the sampling.
        pose->boneInfluences = bonesPerVertex == 1 ? static_cast<const void*>(one) : bonesPerVertex == 2 ? static_cast<const void*>(two)
                                                                                                        : static_cast<const void*>(four);
        pose->vertexCount = 3;
        pose->blendShapeWeights[0] = 100.0f;
        pose->blendShapeCount = 1;
        pose->blendShapes = &shapes;
        // The source is a plain mesh; attaching a pose by hand is enough to have its corners
        // skinned. The sampling view is taken after this so that it includes the pose.
        shape.m_SkinningData = pose;
        const MeshSamplingSource source = shape.GetMeshSamplingSource();
        for (uint32_t v = 0; v < 3; ++v)
        {
            // The blend shape must come before the bones, as the delta is in the mesh's own space.
            // Vertex 1 with two bones goes from (0, 2, 0) to (0, 2, 1). Bones 1 and 2 at 0.25 and
            // 0.75 give a shift of 2.75 and a y scale of 1.375, so it ends at (2.75, 2.75, 1).
            Vector3f p = positions[v] + (v == 1 ? Vector3f(0, 0, 1) : Vector3f(0, 0, 0));
            Matrix4x4f m;
            std::memset(m.m_Data, 0, sizeof(m.m_Data));
            const int n = bonesPerVertex;
            for (int k = 0; k < n; ++k)
            {
                const float w = n == 1 ? 1.0f : (n == 2 ? two[v].weight[k] : four[v].weight[k]);
                const int bone = n == 1 ? one[v] : (n == 2 ? two[v].boneIndex[k] : four[v].boneIndex[k]);
                // The matrices are blended element by element and applied once, which is why they
                // must start from zero.
                for (int e = 0; e < 16; ++e)
                    m.m_Data[e] += w * bones[bone].m_Data[e];
            }
            const float* d = m.m_Data;
            const Vector3f& q = normals[v];
            // Elements are stored by column, so 12 to 14 are the translation.
            const Vector3f expectP(d[0] * p.x + d[4] * p.y + d[8] * p.z + d[12], d[1] * p.x + d[5] * p.y + d[9] * p.z + d[13],
                d[2] * p.x + d[6] * p.y + d[10] * p.z + d[14]);
            // Normals leave out the translation and are not brought back to unit length: normal
            // (0, 1, 0) of vertex 1 becomes (0, 1.375, 0) with two bones.
            const Vector3f expectN(d[0] * q.x + d[4] * q.y + d[8] * q.z, d[1] * q.x + d[5] * q.y + d[9] * q.z, d[2] * q.x + d[6] * q.y + d[10] * q.z);
            const uint32_t primitive[4] = {0, 0, 0, 0};
            // All four lanes ask for the same corner of primitive 0, so checking lane 0 is enough.
            const uint32_t corner[4] = {v, v, v, v};
            ShapeFloat4 pos[3], nrm[3];
            ShapeUInt4 color;
            bool hasColor = false;
            GatherMeshCorners(source, primitive, corner, pos, nrm, color, hasColor);
            // The table's corner v is vertex v of the single triangle.
            const MeshPrimitive& t = shape.m_Primitives[0];
            // Building the table could have put the corners in another order. If it did, the hand
            // skin would be compared with the wrong vertex, so this stops the test first.
            ASSERT_EQ((v == 0 ? t.vertex0 : v == 1 ? t.vertex1 : t.vertex2), v);
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_NEAR(pos[axis][0], expectP[axis], 1e-5f) << bonesPerVertex << " vertex " << v;
                EXPECT_NEAR(nrm[axis][0], expectN[axis], 1e-5f) << bonesPerVertex << " vertex " << v;
            }
        }
        shape.EndUpdate();
        // EndUpdate lets go of the pose together with the mesh data; the test does not free it
        // itself.
        EXPECT_EQ(shape.m_SkinningData, nullptr);
    }
}

// A change notice arriving while the system's job reads the tables is applied by the next
// preparation on the main thread, never under the job (run under ThreadSanitizer too).
TEST_F(MeshSourceFixture, AMeshChangeDuringTheJobRebuildsAtTheNextStep)
{
    Mesh* mesh = MakeMesh(kQuadPositions, {{kPrimitiveTriangles, {0, 1, 2}}});
    ParticleSystem* system = MakeSystem(MakeGameObject("Busy"));
    // 2000 per second over steps of 0.05 seconds is about 100 particles a step, enough to give the
    // job real work while the notice arrives.
    system->GetModules().emission.rateOverTime.Reset(kMinMaxCurveConstant, 2000.0f);
    ShapeModule& shape = system->GetModules().shape;
    shape.type = kShapeFromMesh;
    shape.placementMode = 2;
    shape.m_Mesh = mesh->GetInstanceID();
    system->Play(false);
    for (int frame = 0; frame < 3; ++frame)
    {
        m_Manager.deltaTime = m_Manager.unscaledDeltaTime = 0.05f;
        ParticleSystemBeginUpdateAll();
        // The job may be running now: the notice only marks the tables.
        if (frame == 1)
        {
            SetIndices(*mesh, {{kPrimitiveTriangles, {0, 1, 2, 0, 2, 3}}}, false);
            // SetIndices writes the data directly, so the notice is given by hand.
            shape.OnMeshModified();
        }
        ParticleSystemEndUpdateAll();
        // In frame 1 the notice came after that frame's preparation, so the table still holds one
        // triangle. The preparation of frame 2 picks up the change, and from then on there are
        // two.
        EXPECT_EQ(shape.m_Primitives.size(), frame < 2 ? 1u : 2u) << frame;
    }
    // Without this check the loop below could pass by having no particles to look at.
    EXPECT_GT(system->GetParticleCount(), 0u);
    for (size_t i = 0; i < system->GetParticleCount(); ++i)
    {
        // The old triangle and the new one both lie between x = 0 and x = 1, so a position outside
        // that range would mean a table read while it was changing.
        EXPECT_GE(system->GetParticles().position[0][i], -1e-5f);
        EXPECT_LE(system->GetParticles().position[0][i], 1.0f + 1e-5f);
    }
}

// A sub-emitter's mesh source is prepared with its parent (whose job places its particles) and
// hands the data back by the end of the parent's update when no job of its own is scheduled.
TEST_F(MeshSourceFixture, ASubEmittersMeshDataIsHeldThroughItsParentsUpdateOnly)
{
    Mesh* mesh = MakeMesh(kQuadPositions, {{kPrimitiveTriangles, {0, 1, 2}}});
    ParticleSystem* child = MakeSystem("Child");
    ShapeModule& shape = child->GetModules().shape;
    shape.type = kShapeFromMesh;
    shape.m_Mesh = mesh->GetInstanceID();
    ParticleSystem* parent = MakeSystem("Parent");
    parent->GetModules().sub.enabled = true;
    // The child is linked by its instance id, and from here on preparing the parent reaches the
    // child's shape as well.
    parent->GetModules().sub.subEmitters.push_back(ParticleSubEmitterEntry{child->GetInstanceID(), 0, 0});
    ParticleSystemUpdateData* data = ParticleSystem::NewUpdateData();
    ASSERT_NE(data, nullptr);
    // Only the parent is prepared, yet the child's shape now has its table and holds the mesh
    // data.
    parent->PrepareUpdate(*data);
    EXPECT_NE(shape.m_MeshData, nullptr);
    EXPECT_EQ(shape.m_Primitives.size(), 1u);
    ParticleSystem::FreeUpdateData(data);
    // No update was run to its end here, so the child's data is released by hand. Otherwise the
    // check after Simulate would start from data that was already held.
    shape.EndUpdate();
    // A full update of the parent, which must both take and return the child's mesh data before it
    // comes back.
    parent->Simulate(0, 0.1f);
    EXPECT_EQ(shape.m_MeshData, nullptr);
}

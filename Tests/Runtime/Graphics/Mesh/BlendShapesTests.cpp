// Blend shapes: the channel weighting and frame application tables, the sampled variant, name
// hashes and lookups, the renderer's weights and the animation binding registered with a fake
// animation module.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/BlendShapes.h"
#include "Runtime/Graphics/Mesh/BlendshapePropertyBinding.h"
#include "Tests/Runtime/Graphics/Mesh/SkinnedMeshRendererTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/FakeAnimation.h"

namespace
{
// One vertex laid out as position, normal, tangent (40 bytes).
struct Vertex
{
    // The members sit at offsets 0, 12 and 24, which JobFor passes on through sizeof and offsetof.
    float position[3];
    float normal[3];
    float tangent[4];
};

// Channels over frames whose single displacement moves vertex 0 by 1 along the frame's own axis
// (frame k: position axis k % 3, normal and tangent likewise when the frame has them).
struct ShapeSet
{
    // Shapes and full weights run in parallel, one entry per frame across the channels. Channels
    // refer into them by first frame and count, and shapes refer into the vertices the same way.
    BlendShapeData data{kMemTempAlloc};

    void AddChannel(const char* name, const std::vector<float>& fullWeights, bool normals = true, bool tangents = true)
    {
        MeshBlendShapeChannel channel;
        channel.name = InternedString(name, kMemTempAlloc);
        channel.nameHash = CalculateBlendShapeNameHash(name);
        // Read before the loop adds frames, so it is the index of this channel's first frame.
        // After one channel of two frames, the next one starts at 2.
        channel.frameIndex = int32_t(data.shapes.size());
        channel.frameCount = int32_t(fullWeights.size());
        for (float full : fullWeights)
        {
            // The axis follows the frame's index in the whole set, not within its channel, so a
            // second channel carries on where the first one stopped.
            const int axis = int(data.shapes.size()) % 3;
            BlendShapeVertex d;
            // The x members are addressed as arrays of three, so that the axis number selects x, y
            // or z.
            float* p = &d.vertex.x;
            float* n = &d.normal.x;
            float* t = &d.tangent.x;
            p[axis] = 1.0f;
            n[axis] = 1.0f;
            t[axis] = 1.0f;
            // The shape takes the current vertex count as its first vertex, so it must be built
            // before its displacement is pushed.
            data.shapes.push_back(MeshBlendShape{uint32_t(data.vertices.size()), 1, normals, tangents});
            data.vertices.push_back(d);
            data.fullWeights.push_back(full);
        }
        data.channels.push_back(channel);
    }
};

// The job keeps raw pointers to the vertex, the shape data and the weights, so these must outlive
// its use. One flag switches normals and tangents of the layout together.
BlendShapeApplyJob JobFor(const Vertex& source, const BlendShapeData& data, const std::vector<float>& weights, bool normals = true)
{
    BlendShapeApplyJob job;
    job.sourceVertices = &source;
    job.vertexCount = 1;
    job.stride = sizeof(Vertex);
    job.normalOffset = offsetof(Vertex, normal);
    job.tangentOffset = offsetof(Vertex, tangent);
    job.hasNormals = normals;
    job.hasTangents = normals;
    job.weights = weights.data();
    job.weightCount = int32_t(weights.size());
    job.blendShapes = &data;
    return job;
}
} // namespace

TEST(BlendShapesTest, ChannelWeightsBecomeFrameWeights)
{
    // Positions: x, y, z carry the weights of frames 0, 1 and 2 of the channel.
    const struct
    {
        std::vector<float> fullWeights;
        float weight;
        // Below the first full weight, frame 0 is scaled from nothing: 25 / 50 = 0.5. Between two
        // frames they are blended: 75 between 50 and 100 gives (75 - 50) / 50 = 0.5 for the later
        // frame and 1 - 0.5 for the earlier one.
        float expected[3];
    } cases[] = {
        {{100}, 50, {0.5f, 0, 0}},
        {{100}, 150, {1, 0, 0}}, // no extrapolation
        {{50, 100}, 25, {0.5f, 0, 0}},
        {{50, 100}, 75, {0.5f, 0.5f, 0}},
        {{50, 100}, 50, {1, 0, 0}}, // frame 1 at 0 is skipped
        {{50, 100}, 0.00005f, {0, 0, 0}},
        {{50, 100}, 150, {0, 1, 0}},     // past the last frame: the last frame whole
        {{50, 50, 100}, 50, {0, 1, 0}},  // two equal full weights: the later frame whole
        {{50, 50, 100}, 75, {0, 0.5f, 0.5f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fullWeights.size() << " frames, w = " << c.weight);
        ShapeSet set;
        set.AddChannel("c", c.fullWeights);
        // The base values differ from zero, so the differences below also prove that the output is
        // the source plus the displacement. The tangent's w of -1 must come through unchanged.
        const Vertex source{{10, 20, 30}, {0, 0, 1}, {1, 0, 0, -1}};
        Vertex out{};
        const std::vector<float> weights = {c.weight};
        ApplyBlendShapes(JobFor(source, set.data, weights), &out);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_FLOAT_EQ(out.position[k] - source.position[k], c.expected[k]) << k;
            // The weight 0.00005 would give 0.00005 / 50 = 0.000001. Added to a position of 10
            // that is lost in rounding, but it would show in a normal or tangent component that
            // starts at 0, so such a weight must count as none.
            EXPECT_FLOAT_EQ(out.normal[k] - source.normal[k], c.expected[k]) << k;
            EXPECT_FLOAT_EQ(out.tangent[k] - source.tangent[k], c.expected[k]) << k;
        }
        EXPECT_EQ(out.tangent[3], -1.0f);
    }
}

TEST(BlendShapesTest, FramesMoveOnlyTheChannelsBothTheLayoutAndTheFrameHave)
{
    const struct
    {
        // The layout flag covers normals and tangents at once, while the frame has a flag for
        // each. The position moves in every row, whatever the flags say.
        bool layoutNormals, frameNormals, frameTangents;
        bool movesNormal, movesTangent;
    } cases[] = {
        {true, true, true, true, true},
        {true, true, false, true, false},
        {true, false, true, false, false},
        {false, true, true, false, false},
    };
    for (const auto& c : cases)
    {
        ShapeSet set;
        set.AddChannel("c", {100}, c.frameNormals, c.frameTangents);
        const Vertex source{{0, 0, 0}, {0, 0, 0}, {0, 0, 0, 1}};
        Vertex out{};
        const std::vector<float> weights = {100};
        ApplyBlendShapes(JobFor(source, set.data, weights, c.layoutNormals), &out);
        EXPECT_EQ(out.position[0], 1.0f);
        EXPECT_EQ(out.normal[0], c.movesNormal ? 1.0f : 0.0f);
        EXPECT_EQ(out.tangent[0], c.movesTangent ? 1.0f : 0.0f);
    }

    // The sampled variant: four requested vertices, structure of arrays, only where displaced.
    ShapeSet set;
    set.AddChannel("c", {100});
    // The displacement is moved from vertex 0 to vertex 2, so that a sampler which ignored the
    // index would fill the wrong lanes.
    set.data.vertices[0].index = 2;
    std::vector<Vertex> three(3);
    BlendShapeApplyJob job = JobFor(three[0], set.data, {});
    const std::vector<float> weights = {50};
    // The empty weights passed to JobFor were a temporary that is gone by now, so the job needs a
    // pointer to a living vector before it runs.
    job.weights = weights.data();
    job.weightCount = 1;
    job.vertexCount = 3;
    // Vertex 2 is asked for twice and must be displaced in both lanes, 1 and 3.
    const uint32_t indices[4] = {0, 2, 1, 2};
    // Twelve floats hold four x values, then four y, then four z. The displacement is along x at
    // 50 / 100 = 0.5, so entries 4 to 7 stay 0.
    float positions[12] = {}, normals[12] = {};
    ApplyBlendShapesToSampledVertices(job, indices, positions, normals);
    const float expectedX[4] = {0, 0.5f, 0, 0.5f};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(positions[k], expectedX[k]) << k;
        EXPECT_EQ(normals[k], expectedX[k]) << k;
        EXPECT_EQ(positions[4 + k], 0.0f);
    }
}

TEST(BlendShapesTest, NamesHashAsCrc32AndLookUpByHash)
{
    for (const char* name : {"", "Smile", "blink_L", "a much longer channel name with spaces"})
        EXPECT_EQ(CalculateBlendShapeNameHash(name), uint32_t(crc32(0, reinterpret_cast<const Bytef*>(name), uInt(std::strlen(name))))) << name;
    ShapeSet set;
    set.AddChannel("Smile", {100});
    set.AddChannel("Frown", {100});
    // A repeated name has the same hash, and the lookup returns the first channel that carries it,
    // index 0.
    set.AddChannel("Smile", {100});
    EXPECT_EQ(set.data.GetChannelIndex(CalculateBlendShapeNameHash("Smile")), 0);
    EXPECT_EQ(set.data.GetChannelIndex(CalculateBlendShapeNameHash("Frown")), 1);
    EXPECT_EQ(set.data.GetChannelIndex(CalculateBlendShapeNameHash("smile")), -1);
    EXPECT_STREQ(set.data.GetChannelName(1), "Frown");
    EXPECT_STREQ(set.data.GetChannelName(-1), "");
    EXPECT_STREQ(set.data.GetChannelName(3), "");
    BlendShapeData empty(kMemTempAlloc);
    EXPECT_EQ(empty.GetChannelIndex(0), -1);
}

namespace
{
class BlendShapeRendererTest : public SkinTest::SkinFixture
{
protected:
    // The channels get names and hashes but no frames, which is enough for tests that store
    // weights and look channels up without deforming anything.
    SkinnedMeshRenderer* MakeShapedRenderer()
    {
        Mesh* mesh = MakeMesh(1, true);
        BlendShapeData& shapes = mesh->GetBlendShapeData();
        for (const char* name : {"Smile", "Frown", "Blink"})
        {
            MeshBlendShapeChannel channel;
            channel.name = InternedString(name, kMemTempAlloc);
            channel.nameHash = CalculateBlendShapeNameHash(name);
            shapes.channels.push_back(channel);
        }
        GameObject* go = MakeGameObject("shaped");
        return AddSkinned(*go, {}, mesh);
    }
};
} // namespace

TEST_F(BlendShapeRendererTest, WeightsGrowToTheChannelsAndRefuseOtherIndices)
{
    SkinnedMeshRenderer* r = MakeShapedRenderer();
    EXPECT_TRUE(r->GetBlendShapeWeights().empty());
    // The first write sizes the empty array to the mesh's three channels and fills the others with
    // 0.
    r->SetBlendShapeWeight(2, 40.0f);
    ASSERT_EQ(r->GetBlendShapeWeights().size(), 3u);
    EXPECT_EQ(r->GetBlendShapeWeights()[0], 0.0f);
    EXPECT_EQ(r->GetBlendShapeWeights()[1], 0.0f);
    EXPECT_EQ(r->GetBlendShapeWeight(2), 40.0f);
    LogCapture log;
    // Index 3 equals the channel count. The write is refused with one log message and does not
    // grow the array, while reading a bad index below simply gives 0.
    r->SetBlendShapeWeight(3, 1.0f);
    EXPECT_EQ(log.Count("Array index (3) is out of bounds (size=3)"), 1u);
    EXPECT_EQ(r->GetBlendShapeWeights().size(), 3u);
    EXPECT_EQ(r->GetBlendShapeWeight(5), 0.0f);
    // With no mesh there are no channels to index, so the weight that was 40 now reads as 0.
    r->SetMesh(nullptr);
    EXPECT_EQ(r->GetBlendShapeWeight(2), 0.0f);
}

TEST_F(BlendShapeRendererTest, TheBindingRegistersWithTheAnimationModuleAndDrivesWeights)
{
    // The fake has to exist before the initialisation, which registers the binding that the rest
    // of the test calls through.
    FakeAnimation animation;
    InitializeBlendshapePropertyBinding();
    ASSERT_EQ(animation.registrations.size(), 1u);
    EXPECT_EQ(animation.registrations[0].type, &ClassType::SkinnedMeshRenderer);
    EXPECT_EQ(animation.registrations[0].customType, 20);
    const IAnimationBinding& binding = *animation.registrations[0].binding;

    SkinnedMeshRenderer* r = MakeShapedRenderer();
    GenericBinding generic;
    // Resolving strips the prefix and hashes the rest without looking at a mesh. A name that no
    // channel has therefore resolves too, and fails later in BindTarget.
    EXPECT_TRUE(binding.ResolveAttribute("blendShape.Frown", false, generic));
    EXPECT_EQ(generic.attribute, CalculateBlendShapeNameHash("Frown"));
    GenericBinding other;
    // The prefix is matched with its case and its dot, and a true second argument refuses even a
    // good name.
    EXPECT_FALSE(binding.ResolveAttribute("BlendShape.Frown", false, other));
    EXPECT_FALSE(binding.ResolveAttribute("blendShape.Frown", true, other));
    EXPECT_FALSE(binding.ResolveAttribute("blendShape", false, other));

    BoundProperty bound;
    bound.targetObject = r;
    // Binding finds the hash among the mesh's channels and keeps the index, 1 for Frown, in
    // targetWord. Reads and writes then go by that index instead of searching again.
    EXPECT_EQ(binding.BindTarget(r, generic, bound), &MessageParameterType::Float);
    EXPECT_EQ(bound.targetWord, 1u);
    binding.WriteFloat(bound, 25.0f);
    EXPECT_EQ(r->GetBlendShapeWeight(1), 25.0f);
    EXPECT_EQ(binding.ReadFloat(bound), 25.0f);
    EXPECT_EQ(binding.ReadReference(bound), 0);
    GenericBinding unknown;
    ASSERT_TRUE(binding.ResolveAttribute("blendShape.Nope", false, unknown));
    BoundProperty none;
    EXPECT_EQ(binding.BindTarget(r, unknown, none), nullptr);

    // Property paths both ways.
    EXPECT_EQ(std::string(binding.PropertyPathFromBinding(bound).c_str()), "m_BlendShapeWeights.Array.data[1]");
    // Index -1 gives the bare prefix, as the channel name for -1 is empty. Index 3, the first past
    // the end, gives an empty attribute, as does a path to another property.
    const struct
    {
        const char* path;
        const char* attribute;
    } paths[] = {{"m_BlendShapeWeights.Array.data[2]", "blendShape.Blink"}, {"m_BlendShapeWeights.Array.data[0]", "blendShape.Smile"},
        {"m_BlendShapeWeights.Array.data[-1]", "blendShape."}, {"m_BlendShapeWeights.Array.data[3]", ""}, {"m_Materials.Array.data[0]", ""}};
    for (const auto& p : paths)
        EXPECT_EQ(std::string(binding.AttributeFromPropertyPath(r, p.path).c_str()), p.attribute) << p.path;
    r->SetMesh(nullptr);
    EXPECT_EQ(binding.BindTarget(r, generic, none), nullptr);
    // The binding reference taken from the registration is used up to here, so the cleanup comes
    // last.
    CleanupBlendshapePropertyBinding();
}

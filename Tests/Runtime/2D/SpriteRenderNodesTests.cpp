// Sprite node draws on the recording device: which consecutive nodes merge into one dynamic batch
// (equal mask interaction and formats; the per-sprite limits of 300 vertices and 900 vertex
// channels; the batch limits of 65535 vertices and 32000 indices), the neutral colour and flip a
// batched draw applies, the single draw's colour (linear space), mirroring and static format,
// the instancing buffers, and a mask interaction outside 0 to 2.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Math/Color.h"
#include "Tests/Runtime/2D/SpriteRendererTestSupport.h"

namespace SpriteRenderNodesTestsDetail
{
using namespace SpriteRendererTesting;

// Describes one node. The defaults are a white quad, 4 vertices and 6 indices, without mask or
// flip, so a test changes just the property it is about.
struct NodeSpec
{
    uint32_t vertices = 4;
    uint32_t indices = 6;
    int mask = 0;
    bool withNormal = false;
    bool flipX = false;
    float grey = 1.0f;
};

// Builds nodes by hand instead of through a renderer, which lets a test choose vertex and index
// counts freely, then draws them on the recording device.
class SpriteRenderNodesTest : public SpriteRendererFixture
{
protected:
    // A sprite-like mesh: position and uv0 (and a normal when asked), vertex i at x = 0.5.
    static SharedMeshData* MakeMesh(const NodeSpec& spec)
    {
        SharedMeshData* mesh = ONDREL_NEW(SharedMeshData, kMemSprites)(kMemSprites);
        ShaderChannelMask channels = kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0;
        if (spec.withNormal)
            channels |= kShaderChannelMaskNormal;
        // Allocates the channels; the iterator below must be taken after this, as it points into
        // that storage.
        mesh->m_VertexData.Resize(spec.vertices, channels, 0, kDefaultVertexStreamsLayout, kDefaultChannelFormats);
        StrideIterator<Vector3f> p = mesh->m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
        for (uint32_t i = 0; i < spec.vertices; ++i)
            p[i] = Vector3f(0.5f, float(i), 0.0f);
        // Two bytes per index, all zero. The batching tests need the counts only, and index 0 is
        // valid for any mesh with a vertex.
        mesh->m_IndexBuffer.resize_initialized(size_t(spec.indices) * 2, 0);
        SubMesh sub;
        sub.indexCount = spec.indices;
        sub.vertexCount = spec.vertices;
        mesh->m_SubMeshes.push_back(sub);
        return mesh;
    }
    // Nodes made as the preparation makes them (their queue releases the references).
    void MakeNodes(const std::vector<NodeSpec>& specs)
    {
        // Assigning destroys the previous queue together with its nodes, so a test may call this
        // once per case. The entries are cleared below because they index into the queue.
        m_Queue = std::make_unique<RenderNodeQueue>(kMemTempAlloc);
        m_Queue->Reserve(specs.size());
        m_Queue->SetSize(specs.size());
        entries.clear();
        for (size_t i = 0; i < specs.size(); ++i)
        {
            RenderNode& node = m_Queue->GetNode(i);
            // Clears the raw node so that fields not set here are zero, then fills in what the
            // draw functions use.
            std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
            node.worldMatrix = MathConstants::Identity4x4();
            // The data lives in the queue's own linear buffer, so it is never deleted here and
            // must not be used after the queue is gone.
            SpriteRenderNodeData* data = new (m_Queue->GetLinearBuffer().Allocate(sizeof(SpriteRenderNodeData))) SpriteRenderNodeData();
            for (int c = 0; c < 3; ++c)
                data->instance.color[c] = specs[i].grey;
            // Alpha is 0.5 for each node whatever the spec says, so it can be told apart from a
            // neutral 1.
            data->instance.color[3] = 0.5f;
            data->instance.flipX = specs[i].flipX ? 1 : 0;
            data->maskInteraction = specs[i].mask;
            data->mesh = MakeMesh(specs[i]);
            node.customData = data;
            // The single and the multiple draw callbacks come as a pair with the cleanup, which
            // gives back the mesh reference handed over above.
            node.drawCallback = &DrawSpriteRenderNode;
            node.drawMultipleCallback = &DrawSpriteRenderNodes;
            node.cleanupCallback = &CleanupSpriteRenderNode;
            entries.push_back(BatchEntry{uint32_t(i), 0});
        }
    }
    // Passes the requested channels twice, as the batch's channel mask and through the pass
    // pointer, so both draw paths see the same request. Earlier batches and draws are dropped
    // first, and the counts afterwards belong to this call.
    void Draw(uint32_t requested, bool batching = true)
    {
        const int32_t pass = int32_t(requested);
        device.batches.clear();
        device.GetRecordingDynamicVBO().ClearDraws();
        DrawSpriteRenderNodes(*m_Queue, entries.data(), int(entries.size()), requested, batching, nullptr, &pass);
    }
    // Counts batched and single draws together: two merged quads count as one, the same two
    // without batching as two.
    size_t DrawCount() { return device.GetRecordingDynamicVBO().GetDraws().size(); }
    void TearDown() override
    {
        // The queue goes first, so its nodes are cleaned up while the base fixture's device and
        // objects still exist.
        m_Queue.reset();
        SpriteRendererFixture::TearDown();
    }

    std::vector<BatchEntry> entries;
    std::unique_ptr<RenderNodeQueue> m_Queue;
};

// Three channels, which is what the per-sprite limit multiplies by. 0x0F adds the normal and makes
// four.
constexpr uint32_t kSpriteChannels = 0x0D; // position, colour, uv0

// Each row lists the batches expected, as vertex and index totals, and the total number of draws.
// A node over a per-sprite limit leaves no batch but still makes a draw, while a lone node within
// the limits goes through a batch of one.
TEST_F(SpriteRenderNodesTest, BatchingTable)
{
    struct Case
    {
        const char* name;
        std::vector<NodeSpec> nodes;
        uint32_t requested;
        std::vector<std::pair<uint32_t, uint32_t>> batches; // vertices, indices
        size_t draws;
    };
    const NodeSpec small;
    NodeSpec big;
    // Exactly at both limits: 300 vertices times 3 channels is 900. With 4 channels it is 1200, so
    // the same mesh is drawn alone. The channels counted are the requested ones; the mesh itself
    // has just position and uv0.
    big.vertices = 300;
    NodeSpec tooBig;
    tooBig.vertices = 301;
    NodeSpec inside = small;
    inside.mask = 1;
    NodeSpec normal = small;
    normal.withNormal = true;
    NodeSpec heavy; // 100 vertices, 3000 indices
    heavy.vertices = 100;
    heavy.indices = 3000;
    // 218 nodes make 65400 vertices and 218 * 6 = 1308 indices; the 219th would reach 65700, above
    // 65535, and starts a second batch.
    std::vector<NodeSpec> manyBig(219, big);
    // Ten nodes make 30000 indices and 1000 vertices; the eleventh would reach 33000, above 32000,
    // so here the index limit ends the batch long before the vertex limit.
    std::vector<NodeSpec> manyHeavy(11, heavy);
    const Case cases[] = {
        {"two small", {small, small}, kSpriteChannels, {{8, 12}}, 1},
        {"301 vertices alone", {tooBig}, kSpriteChannels, {}, 1},
        {"300 vertices of 3 channels", {big}, kSpriteChannels, {{300, 6}}, 1},
        {"300 vertices of 4 channels alone", {big}, 0x0F, {}, 1},
        {"mask interaction ends the batch", {small, small, inside, inside}, kSpriteChannels, {{8, 12}, {8, 12}}, 2},
        // A normal among the batch channels makes the layouts differ.
        {"other channels end the batch", {small, normal}, 0x0F, {{4, 6}, {4, 6}}, 2},
        {"65535 vertices", manyBig, kSpriteChannels, {{65400, 1308}, {300, 6}}, 2},
        {"32000 indices", manyHeavy, kSpriteChannels, {{1000, 30000}, {100, 3000}}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeNodes(c.nodes);
        Draw(c.requested);
        // An assert, because the loop below indexes the recorded batches by the expected count.
        ASSERT_EQ(device.batches.size(), c.batches.size());
        for (size_t b = 0; b < c.batches.size(); ++b)
        {
            EXPECT_EQ(device.batches[b].vertices, c.batches[b].first);
            EXPECT_EQ(device.batches[b].indices, c.batches[b].second);
        }
        EXPECT_EQ(DrawCount(), c.draws);
    }
    // Batching off: every node alone.
    MakeNodes({small, small, small});
    Draw(kSpriteChannels, false);
    EXPECT_TRUE(device.batches.empty());
    EXPECT_EQ(DrawCount(), 3u);
}

TEST_F(SpriteRenderNodesTest, BatchedDrawsApplyANeutralColourAndFlip)
{
    MakeNodes({NodeSpec{}, NodeSpec{}});
    // Draw does not clear these two lists, so they are emptied here to hold the batched draw's
    // values alone.
    device.rendererColors.clear();
    device.flips.clear();
    Draw(kSpriteChannels);
    // Two nodes, one entry: colour and flip are applied once for the whole batch, not per node.
    ASSERT_EQ(device.rendererColors.size(), 1u);
    ASSERT_EQ(device.flips.size(), 1u);
    EXPECT_EQ(device.rendererColors[0].x, 1.0f);
    // The nodes have alpha 0.5, so a 1 here shows that the neutral colour was sent and not a
    // node's own.
    EXPECT_EQ(device.rendererColors[0].w, 1.0f);
    EXPECT_EQ(device.flips[0].x, 1.0f);
    EXPECT_EQ(device.flips[0].y, 1.0f);
    // The neutral flip is (1, 1, 0, 0): a factor of 1 on x and y leaves the vertices as they are.
    EXPECT_EQ(device.flips[0].z, 0.0f);
    EXPECT_EQ(device.flips[0].w, 0.0f);
}

TEST_F(SpriteRenderNodesTest, ASingleDrawBakesColourAndMirroring)
{
    NodeSpec spec;
    spec.flipX = true;
    spec.grey = 0.5f;
    // Makes the colour space read as linear for the draw below.
    SetActiveColorSpaceQuery([] { return 1; });
    MakeNodes({spec});
    const int32_t pass = int32_t(kSpriteChannels);
    device.GetRecordingDynamicVBO().ClearDraws();
    DrawSpriteRenderNode(*m_Queue, 0, &pass, 0);
    // Put back before the first assert, so a failure below cannot leave later tests in linear
    // space, and the last check of this test runs in gamma space.
    SetActiveColorSpaceQuery(nullptr);
    RecordingDynamicVBO& vbo = device.GetRecordingDynamicVBO();
    ASSERT_EQ(vbo.GetDraws().size(), 1u);
    const RecordedChunkDraw& draw = vbo.GetDraws()[0];
    EXPECT_EQ(draw.availableChannels, kSpriteChannels);
    const uint8_t* v = vbo.GetChunkVertices(draw.chunk);
    ASSERT_NE(v, nullptr);
    float x;
    // Position comes first in the vertex, so the first four bytes are x. The mesh has 0.5 there;
    // the flip is written into the vertex data.
    std::memcpy(&x, v, 4);
    EXPECT_EQ(x, -0.5f) << "mirrored on x";
    // Position (12 bytes), then the colour: 0.5 grey in linear space is 55, alpha unchanged (128).
    EXPECT_EQ(v[12], 55);
    EXPECT_EQ(v[13], 55);
    EXPECT_EQ(v[14], 55);
    EXPECT_EQ(v[15], 128);
    // 12 bytes of position, 4 of colour and 8 of uv0 make 24 per vertex, 96 for the quad.
    EXPECT_EQ(vbo.GetChunkVertexBytes(draw.chunk), 4u * 24u);

    // Gamma space: written as it is.
    SpriteRendererInstanceData grey{{0.5f, 0.5f, 0.5f, 1.0f}, 0, 0};
    // 0.5 * 255 = 127.5, rounded up to 128, against 55 for the same grey in linear space.
    EXPECT_EQ(SpriteNodeVertexColor(grey.color).r, 128);
}

// The quad has neither normal nor tangent, yet both can be requested. Four variants cover the
// combinations: 0x0D is number 0, 0x0F number 1, 0x8D number 2 and 0x8F number 3.
TEST_F(SpriteRenderNodesTest, TheSingleDrawFormatFollowsTheRequestedNormalAndTangent)
{
    // The declaration comes from the format of the request's variant: +1 normal, +2 tangent.
    const struct
    {
        uint32_t requested;
        uint32_t available;
    } cases[] = {{0x0D, 0x0D}, {0x0F, 0x0F}, {0x8D, 0x8D}, {0x8F, 0x8F}};
    // Includes 0x02 and 0x80, the bits by which the requests differ from 0x0D, so the device
    // supplies the channels that the mesh lacks.
    GetGraphicsCaps().defaultVertexChannels = 0x86;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.requested);
        MakeNodes({NodeSpec{}});
        const int32_t pass = int32_t(c.requested);
        device.GetRecordingDynamicVBO().ClearDraws();
        DrawSpriteRenderNode(*m_Queue, 0, &pass, 0);
        ASSERT_EQ(DrawCount(), 1u);
        const RecordedChunkDraw& draw = device.GetRecordingDynamicVBO().GetDraws()[0];
        EXPECT_EQ(draw.availableChannels, c.available) << "the copy writes what the device defaults to";
        EXPECT_EQ(draw.requestedChannels, c.requested);
        EXPECT_EQ(GetSpriteNodeFormatChannels(c.requested), c.available) << "the static format's variant";
    }
    // Bit 0x40 is added to the request and is missing from the result: normal and tangent alone
    // pick the variant.
    EXPECT_EQ(GetSpriteNodeFormatChannels(0x8F | 0x40), 0x8Fu) << "other channels do not choose";
    // The capabilities are global, so the default goes back to 0 for the tests that follow.
    GetGraphicsCaps().defaultVertexChannels = 0;
}

TEST_F(SpriteRenderNodesTest, MaskInteractionsSetTheirStencilStateAndOthersNone)
{
    NodeSpec inside;
    inside.mask = 1;
    NodeSpec odd;
    odd.mask = 5;
    NodeSpec plain;
    // The order matters: the unknown interaction sits between a masked and a plain node, so a
    // state set by it would show up between their references.
    MakeNodes({inside, odd, plain});
    device.ClearCalls();
    // Batching is off, so each node makes its own draw and its own choice of stencil state.
    Draw(kSpriteChannels, false);
    EXPECT_EQ(DrawCount(), 3u);
    // Interaction 1 sets its state (reference 1) from both paths; 5 sets none; the plain node
    // after them gets the disabled state back.
    const std::vector<RecordedGfxCall>& calls = device.GetCalls();
    std::vector<int64_t> refs;
    for (const RecordedGfxCall& call : calls)
        if (call.slot == kGfxSlotSetStencilState)
            refs.push_back(call.ints[0]);
    // A fourth entry would mean that interaction 5 had set a state; a missing 0 would leave the
    // plain node drawing with the mask's state.
    EXPECT_EQ(refs, (std::vector<int64_t>{1, 1, 0}));
}

TEST_F(SpriteRenderNodesTest, InstancingBuffersComeFromTheUploadedRecord)
{
    Sprite* sprite = MakeSpriteOf(100, 100);
    SpriteRenderer* renderer = MakeSpriteRenderer("inst", sprite);
    SpriteRenderNodeData data;
    InstancedMeshDrawData out;
    // Fresh node data points to no buffers, and the function reports this with false instead of
    // filling in a draw without them.
    EXPECT_FALSE(GetSpriteNodeDrawBuffers(&data, kSpriteChannels, 0, out)) << "no buffers";
    // The preparation creates the GPU buffers, so it has to come before the pointers are taken
    // from the sprite.
    ASSERT_TRUE(renderer->PrepareRenderData(false));
    // Plain pointers without added references: the sprite keeps ownership, and this local node
    // data has no cleanup that would release them.
    data.meshBuffers = sprite->GetRenderData().GetMeshBuffers();
    data.mesh = sprite->GetRenderData().GetSharedMeshData();
    ASSERT_TRUE(GetSpriteNodeDrawBuffers(&data, kSpriteChannels, 0, out));
    EXPECT_EQ(out.indexBuffer, data.meshBuffers->indexBuffer);
    // Position and uv0 share one interleaved stream, so one vertex buffer is bound; the range is
    // the sprite's quad, 6 indices over 4 vertices.
    EXPECT_EQ(out.streamCount, 1);
    EXPECT_EQ(out.range.indexCount, 6u);
    EXPECT_EQ(out.range.vertexCount, 4u);
}
} // namespace SpriteRenderNodesTestsDetail

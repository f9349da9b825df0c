/*
 * Draws lists of mesh nodes on a recording device and checks how they are grouped: small meshes
 * copied together into dynamic batches, static batch nodes joined into runs, and the rest drawn
 * one by one. MeshNodes builds the render queue and its entries, and its Draw hands them to
 * DrawMeshRendererNodes. The results are read from the device's frame statistics, its recorded
 * ranges, its release count and a global counter of nodes drawn alone. Each test makes its device
 * the main one and puts the old one back at the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshRendererDraw.h"
#include "Runtime/Graphics/Mesh/MeshRenderingData.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Global because the draw callback is a plain function pointer with no state of its own.
// MeshNodes::Draw resets it before each run.
int g_AloneDraws = 0;
void CountAloneDraw(const RenderNodeQueue&, uint32_t, const void*, int)
{
    ++g_AloneDraws;
}

class MeshDrawDevice : public RecordingGfxDevice
{
public:
    void DrawBuffers(GfxBuffer*, int, const VertexStreamSource*, int, const DrawBuffersRange* ranges, int rangeCount, void*, uint32_t) override
    {
        // The ranges of each call stay together, so a test can tell one merged range from several
        // ranges in a single call.
        draws.emplace_back(ranges, ranges + rangeCount);
    }
    void ReleaseSharedMeshData(SharedMeshData* data) override
    {
        // Counted before passing on, since the base class still has to drop the reference.
        ++releases;
        RecordingGfxDevice::ReleaseSharedMeshData(data);
    }
    std::vector<std::vector<DrawBuffersRange>> draws;
    int releases = 0;
};

// A triangle-list mesh of position and normal with `vertices` vertices and one triangle per sub-mesh.
std::unique_ptr<MeshRenderingData> MakeMesh(GfxDevice& device, uint32_t vertices, int subMeshes = 1, uint32_t indicesPerSubMesh = 3)
{
    auto mesh = std::make_unique<MeshRenderingData>(kMemTempAlloc);
    // Position at byte 0 and normal at byte 12, three floats each, make the vertex stride of 24.
    mesh->layout.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
    mesh->layout.channels[kShaderChannelNormal] = {0, 12, kVertexFormatFloat, 3};
    mesh->batchLayout.stride = 24;
    mesh->batchLayout.normalOffset = 12;
    mesh->m_VertexData.Resize(vertices, kShaderChannelMaskVertex | kShaderChannelMaskNormal, 0, kDefaultVertexStreamsLayout,
        kDefaultChannelFormats);
    // Indices take 2 bytes each and are all zero; only their number matters here.
    mesh->m_IndexBuffer.resize_initialized(size_t(subMeshes) * indicesPerSubMesh * 2, 0);
    GfxBufferDesc desc;
    desc.size = 24;
    desc.target = kGfxBufferTargetVertex;
    mesh->vertexBuffer = device.CreateBuffer(desc, nullptr, 0);
    for (int s = 0; s < subMeshes; ++s)
    {
        SubMeshDrawInfo info;
        info.range.indexCount = indicesPerSubMesh;
        // The sub-meshes lie back to back in the index buffer. With 30 indices each they start at
        // bytes 0, 60 and 120, which lets neighbouring ranges merge.
        info.range.firstIndexByte = static_cast<uint32_t>(s) * indicesPerSubMesh * 2;
        info.range.vertexCount = vertices;
        info.triangleRange = info.range;
        mesh->subMeshes.push_back(info);
    }
    return mesh;
}

struct MeshNodes
{
    MeshNodes() : queue(kMemTempAlloc) {}
    void Add(MeshRenderingData* mesh, uint32_t subMesh = 0, bool staticBatch = false)
    {
        // Each item is allocated separately, so the pointer stored in the node stays valid when
        // the vector grows.
        data.push_back(std::make_unique<MeshRendererNodeData>());
        data.back()->mesh = mesh;
        RenderNode& node = *queue.AddNode();
        node.worldMatrix.SetIdentity();
        node.customData = data.back().get();
        node.drawCallback = &CountAloneDraw;
        // A non-zero count is what marks the node as part of a static batch.
        node.staticBatchInfo.subMeshCount = staticBatch ? 1 : 0;
        InstanceNodeEntry entry;
        entry.nodeIndex = static_cast<uint32_t>(queue.size() - 1);
        entry.subMeshIndex = subMesh;
        entries.push_back(entry);
    }
    void Draw(uint32_t channels = 3)
    {
        g_AloneDraws = 0;
        DrawMeshRendererNodes(queue, entries.data(), static_cast<int>(entries.size()), MeshRendererDrawSettings(), channels);
    }
    std::vector<std::unique_ptr<MeshRendererNodeData>> data;
    RenderNodeQueue queue;
    std::vector<InstanceNodeEntry> entries;
};
} // namespace

TEST(MeshRendererDraw, SmallMeshesAreBatchedBelowTheVertexLimitAndGiveTheirReferencesBack)
{
    MeshDrawDevice device;
    GfxDevice* saved = SetGfxDevice(&device);
    {
        auto mesh = MakeMesh(device, 200);
        MeshNodes nodes;
        for (int i = 0; i < 400; ++i)
            nodes.Add(mesh.get());
        nodes.Draw();
        const GfxDeviceDrawStats& stats = device.GetFrameStats().GetDrawStats();
        // A 328th mesh would bring the first batch to 65,600 vertices.
        EXPECT_EQ(stats.dynamicBatches, 2u); // 327 meshes (65,400 vertices), then 73
        EXPECT_EQ(stats.dynamicBatchedMeshes, 400u);
        EXPECT_EQ(stats.dynamicBatchedVertices, 400u * 200);
        RecordingDynamicVBO& vbo = device.GetRecordingDynamicVBO();
        ASSERT_EQ(vbo.GetDraws().size(), 2u);
        EXPECT_EQ(vbo.GetChunkReleasedVertices(vbo.GetDraws()[0].chunk), 327 * 200);
        // One release per node, although all 400 nodes share one mesh.
        EXPECT_EQ(device.releases, 400);
        // Only the reference the mesh was created with is left, so each one taken for drawing was
        // given back.
        EXPECT_EQ(mesh->GetRefCount(), 1);
        EXPECT_EQ(g_AloneDraws, 0);
        device.DeleteBuffer(mesh->vertexBuffer);
    }
    SetGfxDevice(saved);
}

TEST(MeshRendererDraw, BatchabilityFollowsVertexAndChannelLimits)
{
    MeshDrawDevice device;
    GfxDevice* saved = SetGfxDevice(&device);
    struct Case
    {
        uint32_t vertices;
        uint32_t channels;
        bool cpuIndices;
        bool batched;
    };
    // The limits are on the vertices and on vertices times channels: 300 * 3 = 900 is accepted and
    // 300 * 4 = 1200 is not, while 301 fails even with one channel. The last mesh is small enough
    // but has no indices in CPU memory to copy.
    const Case cases[] = {
        {301, 0x1, true, false}, {300, 0x7, true, true}, {300, 0xF, true, false}, {10, 0x3, false, false},
    };
    for (const Case& c : cases)
    {
        auto mesh = MakeMesh(device, c.vertices);
        if (!c.cpuIndices)
            mesh->m_IndexBuffer.clear();
        SubMeshDrawInfo subMesh;
        ASSERT_TRUE(GetSubMeshDrawInfo(*mesh, 0, subMesh));
        EXPECT_EQ(IsMeshBatchable(*mesh, subMesh, c.channels), c.batched) << c.vertices << " " << c.channels;
        MeshNodes nodes;
        nodes.Add(mesh.get());
        // A second node gives the first one something to be batched with.
        nodes.Add(mesh.get());
        // The device and its statistics are shared by all cases, so only the difference counts.
        const uint32_t before = device.GetFrameStats().GetDrawStats().dynamicBatches;
        nodes.Draw(c.channels);
        EXPECT_EQ(device.GetFrameStats().GetDrawStats().dynamicBatches - before, c.batched ? 1u : 0u);
        // Nodes that cannot be batched go through their own draw callback, once each.
        EXPECT_EQ(g_AloneDraws, c.batched ? 0 : 2);
        device.DeleteBuffer(mesh->vertexBuffer);
    }
    SetGfxDevice(saved);
}

TEST(MeshRendererDraw, StaticBatchRunsMergeAdjacentRangesUpToTheIndexLimit)
{
    MeshDrawDevice device;
    GfxDevice* saved = SetGfxDevice(&device);
    {
        // Three sub-meshes of 30 indices, drawn in order, should become one range of 90.
        auto small = MakeMesh(device, 50, 3, 30);
        MeshNodes nodes;
        for (uint32_t s = 0; s < 3; ++s)
            nodes.Add(small.get(), s, true);
        nodes.Draw();
        ASSERT_EQ(device.draws.size(), 1u);
        ASSERT_EQ(device.draws[0].size(), 1u) << "adjacent ranges merge";
        EXPECT_EQ(device.draws[0][0].indexCount, 90u);

        // Removes the first draw, so that the indices below refer to the large mesh only.
        device.draws.clear();
        auto large = MakeMesh(device, 50, 3, 150000);
        MeshNodes big;
        for (uint32_t s = 0; s < 3; ++s)
            big.Add(large.get(), s, true);
        big.Draw();
        // 300,000 indices fit one run; the third would pass 393,216.
        ASSERT_EQ(device.draws.size(), 2u);
        EXPECT_EQ(device.draws[0][0].indexCount, 300000u);
        // The run is split between sub-meshes, so the third is drawn whole in a second call:
        // 450,000 indices would be over the limit.
        EXPECT_EQ(device.draws[1][0].indexCount, 150000u);
        // The buffers are deleted while the meshes that hold them and the device that made them
        // still exist.
        device.DeleteBuffer(small->vertexBuffer);
        device.DeleteBuffer(large->vertexBuffer);
    }
    SetGfxDevice(saved);
}

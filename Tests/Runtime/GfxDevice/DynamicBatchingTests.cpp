/*
 * Feeds small meshes through BeginDynamicBatching, DynamicBatchMesh and EndDynamicBatching on a
 * recording device, then reads back the chunk that was drawn and the frame statistics. The calls
 * have to come in that order, because the begin call fixes the stride, the capacity and the
 * topology that the meshes are written with. The tests cover quads, strips, meshes that do not fit
 * and a refused chunk. The last test calls the helpers for channel masks, layout comparison and
 * index rebasing directly, without a device.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/TransformBatchVertices.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
// Vertices of position and normal (24 bytes); vertex i sits at x = i.
struct BatchMesh
{
    // Six floats per vertex, zeroed by the vector, so y and z of the position stay 0 unless a
    // matrix moves them.
    explicit BatchMesh(int count) : vertices(static_cast<size_t>(count) * 6)
    {
        for (int i = 0; i < count; ++i)
        {
            vertices[6 * i] = static_cast<float>(i);
            vertices[6 * i + 5] = 1.0f; // normal +z
        }
        layout.stride = 24;
        layout.normalOffset = 12;
    }
    std::vector<float> vertices;
    BatchVertexLayout layout;
};

std::vector<uint16_t> ChunkIndices(const RecordedChunkDraw& draw, size_t count)
{
    // The indices are read as 16-bit values, and the caller must not ask for more than the batch
    // wrote.
    const uint16_t* indices = static_cast<const uint16_t*>(draw.chunk.indexPointer);
    return std::vector<uint16_t>(indices, indices + count);
}
} // namespace

TEST(DynamicBatching, QuadsBecomeTrianglesAndTheBatchCounts)
{
    RecordingGfxDevice device;
    BatchMesh mesh(4);
    const uint16_t quad[4] = {0, 1, 2, 3};
    Matrix4x4f moved;
    moved.SetIdentity();
    moved.Get(1, 3) = 10.0f;
    // Room for 8 vertices and 8 indices. The index limit counts quad indices as they are handed
    // in: 2 * 4 fit, although 12 triangle indices come out.
    device.BeginDynamicBatching(3, 7, 24, nullptr, 8, 8, kPrimitiveQuads);
    device.DynamicBatchMesh(&mesh.layout, mesh.vertices.data(), 0, 4, quad, 4, 3, moved);
    device.DynamicBatchMesh(&mesh.layout, mesh.vertices.data(), 0, 4, quad, 4, 3, moved);
    device.EndDynamicBatching(0);

    RecordingDynamicVBO& vbo = device.GetRecordingDynamicVBO();
    ASSERT_EQ(vbo.GetDraws().size(), 1u);
    const RecordedChunkDraw& draw = vbo.GetDraws()[0];
    // Each quad a b c d turns into a b c, a c d. The second mesh starts after the first one's 4
    // vertices, so its indices are raised by 4.
    EXPECT_EQ(ChunkIndices(draw, 12), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(vbo.GetChunkTopology(draw.chunk), kPrimitiveTriangles);
    EXPECT_EQ(vbo.GetChunkReleasedVertices(draw.chunk), 8);
    EXPECT_EQ(draw.requestedChannels, 3u);
    EXPECT_EQ(draw.availableChannels, 7u);
    EXPECT_EQ(draw.worldMatrix.Get(1, 3), 0.0f) << "drawn with the identity";
    float y;
    // Vertex 5 is vertex 1 of the second mesh; 4 bytes further on, past x, lies its y, which was 0
    // before the move.
    std::memcpy(&y, static_cast<const uint8_t*>(draw.chunk.vertexPointer) + 24 * 5 + 4, 4);
    EXPECT_EQ(y, 10.0f) << "vertices were moved to world space";

    const GfxDeviceDrawStats& stats = device.GetFrameStats().GetDrawStats();
    EXPECT_EQ(stats.dynamicBatches, 1u);
    EXPECT_EQ(stats.dynamicBatchedMeshes, 2u);
    EXPECT_EQ(stats.dynamicBatchedPrimitives, 6u);
    EXPECT_EQ(stats.dynamicBatchedVertices, 8u);
}

TEST(DynamicBatching, StripsAreStitchedOnlyAfterAWrittenIndex)
{
    RecordingGfxDevice device;
    BatchMesh mesh(3);
    const uint16_t strip[3] = {0, 1, 2};
    Matrix4x4f identity;
    identity.SetIdentity();
    device.BeginDynamicBatching(1, 0, 24, nullptr, 9, 20, kPrimitiveTriangleStrip);
    // Its 3 vertices still take up room, so the next strip begins at index 3, but with no index
    // written there is nothing to bridge from.
    device.DynamicBatchMesh(&mesh.layout, mesh.vertices.data(), 0, 3, nullptr, 0, 1, identity); // no indices
    device.DynamicBatchMesh(&mesh.layout, mesh.vertices.data(), 0, 3, strip, 3, 1, identity);
    device.DynamicBatchMesh(&mesh.layout, mesh.vertices.data(), 0, 3, strip, 3, 1, identity);
    device.EndDynamicBatching(0);
    const RecordedChunkDraw& draw = device.GetRecordingDynamicVBO().GetDraws().at(0);
    // 3 4 5 (+5 for the odd count), then 5 6 as the bridge, 6 7 8 (+8).
    EXPECT_EQ(ChunkIndices(draw, 10), (std::vector<uint16_t>{3, 4, 5, 5, 5, 6, 6, 7, 8, 8}));
    // A strip of 10 indices counts 10 - 2 = 8 triangles, the degenerate ones of the stitching
    // included.
    EXPECT_EQ(device.GetFrameStats().GetDrawStats().dynamicBatchedPrimitives, 8u);
}

TEST(DynamicBatching, MeshesThatDoNotFitAreLeftOutAndNoChunkMeansNothing)
{
    RecordingGfxDevice device;
    BatchMesh mesh(4);
    const uint16_t triangle[3] = {0, 1, 2};
    Matrix4x4f identity;
    identity.SetIdentity();
    ScriptingTestHarness::LogEntryCapture log;
    device.BeginDynamicBatching(1, 0, 24, nullptr, 4, 3, kPrimitiveTriangles);
    device.DynamicBatchMesh(&mesh.layout, mesh.vertices.data(), 0, 3, triangle, 3, 1, identity);
    // It would bring the batch to 6 vertices of 4 and 6 indices of 3. It is dropped with one
    // message, and the batch goes on with the first mesh.
    device.DynamicBatchMesh(&mesh.layout, mesh.vertices.data(), 0, 3, triangle, 3, 1, identity); // past both maxima
    device.EndDynamicBatching(0);
    EXPECT_EQ(log.Count("DynamicBatchMesh: the mesh does not fit"), 1u);
    EXPECT_EQ(device.GetFrameStats().GetDrawStats().dynamicBatchedMeshes, 1u);

    // A refused chunk: mesh and end do nothing.
    device.BeginDynamicBatching(1, 0, 1u << 20, nullptr, 1u << 16, 0, kPrimitiveTriangles);
    device.DynamicBatchMesh(&mesh.layout, mesh.vertices.data(), 0, 3, triangle, 3, 1, identity);
    device.EndDynamicBatching(0);
    EXPECT_EQ(device.GetFrameStats().GetDrawStats().dynamicBatches, 1u);
}

TEST(DynamicBatching, SharedHelpers)
{
    struct GapCase
    {
        uint32_t mask, filled;
    };
    // Gaps are filled only between the lowest and highest set bits among bits 2 to 6. 0x44 has
    // bits 2 and 6, so 3, 4 and 5 join it: 0x7C. In 0x29 only bit 4 is added, and bit 0 stays as
    // it is. In 0x90 bit 7 lies outside the range, so nothing is filled.
    const GapCase gaps[] = {{0x3, 0x3}, {0x4 | 0x40, 0x7C}, {0x1 | 0x8 | 0x20, 0x1 | 0x38}, {0x80 | 0x10, 0x90}, {0, 0}};
    for (const GapCase& c : gaps)
        EXPECT_EQ(FillChannelMaskGaps(c.mask), c.filled) << std::hex << c.mask;

    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelTexCoord0] = {0, 12, kVertexFormatFloat16, 2};
    EXPECT_TRUE(IsVertexLayoutBatchable(layout));
    layout.channels[kShaderChannelTexCoord0 + 1] = {0, 16, kVertexFormatUNorm8, 2}; // 4 + 2 bytes
    EXPECT_FALSE(IsVertexLayoutBatchable(layout));
    // Four bytes instead of two: the channel again fills a whole 4-byte unit.
    layout.channels[kShaderChannelTexCoord0 + 1].dimension = 4;
    EXPECT_TRUE(IsVertexLayoutBatchable(layout));
    // Its 8 bytes are a multiple of 4 as well, so size is not what rules it out; normals are held
    // to a stricter rule than texture coordinates.
    layout.channels[kShaderChannelNormal] = {0, 20, kVertexFormatFloat16, 4};
    EXPECT_FALSE(IsVertexLayoutBatchable(layout));

    VertexChannelsLayout reference = layout;
    reference.channels[kShaderChannelNormal].format = kVertexFormatFloat; // outside bits 2 to 6
    EXPECT_TRUE(IsSameVertexLayout(layout, 0xFF, reference));
    // The dimension now differs, 3 against 2, but that counts only if the mask selects this
    // channel; the colour mask below does not see it.
    reference.channels[kShaderChannelTexCoord0].dimension = 3;
    EXPECT_FALSE(IsSameVertexLayout(layout, 1u << kShaderChannelTexCoord0, reference));
    EXPECT_TRUE(IsSameVertexLayout(layout, 1u << kShaderChannelColor, reference));

    uint16_t out[8] = {};
    const uint16_t source[3] = {10, 11, 12};
    // Each index becomes index - 10 + 100, so 10 turns into 100. The return value is the number of
    // indices written.
    EXPECT_EQ(WriteRebasedIndices(out, source, 3, 10, 100, false, false), 3u);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 3), (std::vector<uint16_t>{100, 101, 102}));
    // An empty source writes nothing, even with both flags set.
    EXPECT_EQ(WriteRebasedIndices(out, source, 0, 10, 0, true, true), 0u);
}

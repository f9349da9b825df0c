/*
 * Drives the immediate mode of a graphics device from Begin through colours, texture coordinates
 * and vertices to End, then inspects what reached the recording vertex buffer. A chunk holds 768
 * vertices of 88 bytes, and longer primitives spread over several chunks with one draw each.
 * Drawing needs enough vertices for the topology and an active vertex program, which the test
 * device can switch off. Each test or table case makes its own device, so no open primitive
 * carries over.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using LogEntryCapture = ScriptingTestHarness::LogEntryCapture;

class ImmediateTestDevice : public RecordingGfxDevice
{
public:
    // Only stage 1 can be active, and clearing vertexProgram before End makes the device refuse to
    // draw.
    bool IsShaderActive(int stage) const override { return stage == 1 && vertexProgram; }
    bool vertexProgram = true;
};

// Reads x as the first float of an 88-byte vertex, so index 1 starts at byte 88. It is called
// after End, so the recording buffer has to keep the memory of released chunks readable.
float VertexX(const RecordingDynamicVBO& vbo, const DynamicVBOChunkHandle& chunk, int index)
{
    const uint8_t* vertices = static_cast<const uint8_t*>(chunk.vertexPointer);
    float x;
    std::memcpy(&x, vertices + 88 * index, 4);
    (void)vbo;
    return x;
}

// Writes the vertex number into x, so a chunk's contents tell which vertices it received. A float
// holds these numbers exactly, even at 99999.
void EmitVertices(GfxDevice& device, int count)
{
    for (int i = 0; i < count; ++i)
        device.ImmediateVertex(static_cast<float>(i), 0, 0);
}
} // namespace

TEST(ImmediateMode, BeginKeepsAnOpenPrimitiveAndStartsFromOpaqueWhite)
{
    ImmediateTestDevice device;
    device.ImmediateColor(0.5f, 0.5f, 0.5f, 0.5f); // replaced by Begin
    device.ImmediateBegin(kPrimitiveLines, 0xFFFFFFFFu);
    // Has no effect because lines are still open: both the topology and the mask of the first call
    // stay.
    device.ImmediateBegin(kPrimitiveTriangles, 3);
    const ImmediateModeState* state = device.GetImmediateModeState();
    EXPECT_EQ(state->topology, kPrimitiveLines);
    // All 32 bits were requested, but only the low seven are kept, which is 127.
    EXPECT_EQ(state->channelMask, 127u);
    // Units -1 and 9 must change none of the four units checked below, where a stray write would
    // show as 9.
    device.ImmediateTexCoord(-1, 9, 9, 9);
    device.ImmediateTexCoord(9, 9, 9, 9);
    device.ImmediateTexCoord(2, 1, 2, 3);
    EmitVertices(device, 2);
    device.ImmediateEnd();

    RecordingDynamicVBO& vbo = device.GetRecordingDynamicVBO();
    ASSERT_EQ(vbo.GetDraws().size(), 1u);
    const DynamicVBOChunkHandle& chunk = vbo.GetDraws()[0].chunk;
    // The chunk has its full size of 88 * 768 = 67584 bytes, although only two vertices are
    // written and released.
    EXPECT_EQ(vbo.GetChunkVertexBytes(chunk), 88u * 768);
    EXPECT_EQ(vbo.GetChunkReleasedVertices(chunk), 2);
    EXPECT_EQ(vbo.GetDraws()[0].requestedChannels, 127u);
    EXPECT_EQ(vbo.GetDraws()[0].availableChannels, 127u);
    ImmediateVertex first;
    std::memcpy(&first, chunk.vertexPointer, sizeof(first));
    for (float c : first.color)
        EXPECT_EQ(c, 1.0f);
    for (int unit = 0; unit < 4; ++unit)
        EXPECT_EQ(first.texCoords[unit][0], unit == 2 ? 1.0f : 0.0f) << unit;
    EXPECT_FALSE(state->IsOpen());
}

TEST(ImmediateMode, FullChunksSplitAndStripsContinue)
{
    struct Case
    {
        int topology;
        int vertices;
        std::vector<int64_t> released; // per chunk
        std::vector<float> secondChunkStart;
    };
    // A triangle strip repeats its last two vertices: chunk two holds 766 and 767, then 768 to
    // 999, which is 2 + 232 = 234. A line strip repeats one vertex and gets 233. Separate
    // triangles repeat none, since 768 is a multiple of 3 and no triangle straddles the boundary.
    const Case cases[] = {
        {kPrimitiveTriangleStrip, 1000, {768, 234}, {766, 767}},
        {kPrimitiveLineStrip, 1000, {768, 233}, {767, 768}},
        {kPrimitiveTriangles, 1000, {768, 232}, {768, 769}},
        {kPrimitiveTriangles, 100000, {}, {768, 769}},
    };
    for (const Case& c : cases)
    {
        ImmediateTestDevice device;
        device.ImmediateBegin(c.topology, 1);
        EmitVertices(device, c.vertices);
        device.ImmediateEnd();
        RecordingDynamicVBO& vbo = device.GetRecordingDynamicVBO();
        const auto& draws = vbo.GetDraws();
        // An empty list leaves the released counts unchecked and expects the vertices divided by
        // 768, rounded up: 100000 gives 131 chunks.
        const size_t expectedChunks = c.released.empty() ? (static_cast<size_t>(c.vertices) + 767) / 768 : c.released.size();
        ASSERT_EQ(draws.size(), expectedChunks) << c.topology;
        for (size_t i = 0; i < c.released.size(); ++i)
            EXPECT_EQ(vbo.GetChunkReleasedVertices(draws[i].chunk), c.released[i]) << c.topology << " chunk " << i;
        EXPECT_EQ(VertexX(vbo, draws[1].chunk, 0), c.secondChunkStart[0]) << c.topology;
        EXPECT_EQ(VertexX(vbo, draws[1].chunk, 1), c.secondChunkStart[1]) << c.topology;
    }
}

TEST(ImmediateMode, PrimitiveCountsDecideWhetherAnythingIsDrawn)
{
    struct Case
    {
        int topology;
        int vertices;
        bool drawn;
    };
    // Topology 9 draws nothing even with 30 vertices, so the count alone does not decide.
    const Case cases[] = {
        {kPrimitiveTriangles, 2, false}, {kPrimitiveTriangles, 3, true}, {kPrimitiveTriangleStrip, 1, false},
        {kPrimitiveTriangleStrip, 3, true}, {kPrimitiveQuads, 3, false}, {kPrimitiveQuads, 4, true}, {kPrimitiveLines, 1, false},
        {kPrimitiveLines, 2, true}, {kPrimitiveLineStrip, 1, false}, {kPrimitiveLineStrip, 2, true}, {kPrimitivePoints, 1, true},
        {kPrimitivePoints, 0, false}, {9, 30, false},
    };
    for (const Case& c : cases)
    {
        ImmediateTestDevice device;
        device.ImmediateBegin(c.topology, 1);
        EmitVertices(device, c.vertices);
        device.ImmediateEnd();
        RecordingDynamicVBO& vbo = device.GetRecordingDynamicVBO();
        EXPECT_EQ(vbo.GetDraws().size(), c.drawn ? 1u : 0u) << c.topology << " x " << c.vertices;
        // One chunk is taken even when nothing is drawn, zero vertices included.
        EXPECT_EQ(vbo.GetChunkCount(), 1u);
    }
}

TEST(ImmediateMode, EndWithoutAVertexProgramReportsAndStillReleasesTheChunk)
{
    ImmediateTestDevice device;
    device.vertexProgram = false;
    LogEntryCapture log;
    device.ImmediateBegin(kPrimitiveTriangles, 1);
    EmitVertices(device, 3);
    device.ImmediateEnd();
    EXPECT_EQ(log.Count("GL.End requires material.SetPass before!"), 1u);
    RecordingDynamicVBO& vbo = device.GetRecordingDynamicVBO();
    EXPECT_TRUE(vbo.GetDraws().empty());
    ASSERT_EQ(vbo.GetChunkCount(), 1u);
    // The chunk is released with the three vertices written, although no draw used them.
    EXPECT_EQ(vbo.GetChunkReleasedVertices(vbo.GetLastChunk()), 3);
    // Vertices without an open primitive and a second End change nothing.
    device.ImmediateVertex(1, 2, 3);
    device.ImmediateEnd();
    EXPECT_EQ(vbo.GetChunkCount(), 1u);
}

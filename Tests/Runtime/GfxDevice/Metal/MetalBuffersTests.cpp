#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Console/Console.h"
#include "Tests/Runtime/GfxDevice/Metal/MetalDeviceTestFixture.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace MetalBuffersTestsDetail
{
// Moves the frame counters as frame starts and completions would.
void StartFrame(int32_t frame, int32_t completed)
{
    gMetalFrameIndex.store(frame);
    gMetalCompletedFrameIndex.store(completed);
}

GfxBufferDesc Desc(uint64_t size, uint32_t target, int32_t usage, ComputeBufferID id = 0)
{
    GfxBufferDesc d;
    d.size = size;
    d.target = target;
    d.usage = usage;
    d.computeBufferID = id;
    return d;
}
} // namespace MetalBuffersTestsDetail


TEST_F(MetalDeviceTest, ScratchPagesFollowFrames)
{
    GfxDeviceMetal& device = *CreateDevice();
    MetalScratchBuffer& scratch = device.GetScratchBuffer();
    MetalBuffersTestsDetail::StartFrame(10, 0);
    ScratchAllocation a, b, c, big;
    ASSERT_NE(scratch.Allocate(100, &a, 16), nullptr);
    ASSERT_NE(scratch.Allocate(100, &b, 16), nullptr);
    EXPECT_EQ(a.buffer, b.buffer);        // one page serves the frame
    EXPECT_EQ(b.offset, 112u);            // aligned to 16 behind the first range
    EXPECT_EQ(a.buffer->Label(), "ScratchBuffer0_0");
    EXPECT_EQ(a.buffer->Length(), 0x400000u);
    MetalBuffersTestsDetail::StartFrame(11, 0);
    ASSERT_NE(scratch.Allocate(100, &c, 16), nullptr);
    EXPECT_NE(c.buffer, a.buffer);        // the next frame takes another page although the first has room
    EXPECT_EQ(c.offset, 0u);
    EXPECT_EQ(c.buffer->Label(), "ScratchBuffer0_1");
    ASSERT_NE(scratch.Allocate(0x500001, &big, 0), nullptr);
    EXPECT_EQ(big.buffer->Length(), 0x800000u); // the next power of two at or above the request
    // Alignment need not be a power of two.
    ScratchAllocation odd1, odd2;
    MetalBuffersTestsDetail::StartFrame(12, 0);
    scratch.Allocate(10, &odd1, 12);
    scratch.Allocate(10, &odd2, 12);
    EXPECT_EQ(odd2.offset, 12u);
}

TEST_F(MetalDeviceTest, ScratchReusesCompletedPagesAndRecyclesWhenFull)
{
    GfxDeviceMetal& device = *CreateDevice();
    MetalScratchBuffer& scratch = device.GetScratchBuffer();
    ScratchAllocation first;
    MetalBuffersTestsDetail::StartFrame(20, 0);
    scratch.Allocate(64, &first, 0);
    NSRef<MTLBuffer> firstBuffer = first.buffer;
    // Fifteen more frames while the GPU completes none: every page stays in use.
    for (int32_t f = 21; f <= 35; ++f)
    {
        MetalBuffersTestsDetail::StartFrame(f, 0);
        ScratchAllocation a;
        scratch.Allocate(64, &a, 0);
    }
    EXPECT_EQ(scratch.GetFreePageCount(), 15u);
    const int created = scratch.GetPagesCreated();
    // Sixteen free pages, all in GPU use: the oldest record is recycled with a new buffer.
    MetalBuffersTestsDetail::StartFrame(36, 0);
    ScratchAllocation recycled;
    scratch.Allocate(64, &recycled, 0);
    EXPECT_EQ(scratch.GetPagesCreated(), created + 1);
    EXPECT_EQ(scratch.GetFreePageCount(), 15u);
    EXPECT_NE(recycled.buffer, firstBuffer);
    // Once the GPU has completed their frames, pages come back with their buffers.
    MetalBuffersTestsDetail::StartFrame(37, 37);
    ScratchAllocation reused;
    scratch.Allocate(64, &reused, 0);
    EXPECT_EQ(scratch.GetPagesCreated(), created + 1);
}

TEST_F(MetalDeviceTest, ScratchTrimsOnlyEverySixtiethUpdate)
{
    GfxDeviceMetal& device = *CreateDevice();
    MetalScratchBuffer& scratch = device.GetScratchBuffer();
    // One page a frame: three frames' worth (3) are kept, and never fewer than four.
    for (int32_t f = 100; f < 110; ++f)
    {
        MetalBuffersTestsDetail::StartFrame(f, 0);
        scratch.FrameUpdate();
        ScratchAllocation a;
        scratch.Allocate(64, &a, 0);
    }
    const size_t pages = scratch.GetFreePageCount();
    ASSERT_EQ(pages, 9u);
    EXPECT_EQ(scratch.GetTargetFreePages(), 3);
    // Every page is done; frames take no new pages, so only trimming changes the list.
    for (int32_t f = 200; f < 249; ++f)
    {
        MetalBuffersTestsDetail::StartFrame(f, 1000);
        scratch.FrameUpdate();
    }
    EXPECT_EQ(scratch.GetFreePageCount(), pages);
    EXPECT_EQ(scratch.GetTrimCounter(), 59);
    MetalBuffersTestsDetail::StartFrame(259, 1000);
    scratch.FrameUpdate();
    EXPECT_EQ(scratch.GetFreePageCount(), pages - 2); // at most a third of the completed pages
    EXPECT_GE(scratch.GetFreePageCount(), 4u); // never below the minimum
    EXPECT_EQ(scratch.GetTrimCounter(), 0);
}

TEST_F(MetalDeviceTest, ScratchRefusesRequestsNoPageCanHold)
{
    GfxDeviceMetal& device = *CreateDevice();
    ScriptingTestHarness::LogEntryCapture capture;
    EXPECT_EQ(device.GetScratchBuffer().Allocate((1ull << 31) + 1, nullptr, 0), nullptr);
    EXPECT_EQ(capture.Count("larger than the largest page"), 1u);
    GfxBufferDesc desc = MetalBuffersTestsDetail::Desc((1ull << 31) - 2, kGfxBufferTargetStructured, 0, 5);
    EXPECT_EQ(device.CreateBuffer(desc, nullptr, 0), nullptr);
    EXPECT_EQ(capture.Count("Metal: a buffer of"), 1u);
    EXPECT_TRUE(device.GetComputeBufferMap().empty());
}

TEST_F(MetalDeviceTest, RetiredPagesAreWalkedOnEveryTenthFrame)
{
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    MetalBuffersTestsDetail::StartFrame(41, 0);
    {
        GfxBuffer* buffer = device.CreateBuffer(MetalBuffersTestsDetail::Desc(32, kGfxBufferTargetVertex, 0), nullptr, 0);
        device.DeleteBuffer(buffer); // its page is still in GPU use: retired
    }
    ASSERT_EQ(device.GetRetiredPages().size(), 1u);
    MetalBuffersTestsDetail::StartFrame(48, 45);
    device.OnFrameStart();
    EXPECT_EQ(device.GetRetiredPages().size(), 1u); // 48 is no multiple of 10
    MetalBuffersTestsDetail::StartFrame(50, 45);
    device.OnFrameStart();
    EXPECT_TRUE(device.GetRetiredPages().empty());
}

TEST_F(MetalDeviceTest, BufferSizesLabelsAndComputeLayout)
{
    GfxDeviceMetal& device = *CreateDevice();
    GfxBuffer* empty = nullptr;
    {
        ScopedConsoleCapture capture;
        empty = device.CreateBuffer(MetalBuffersTestsDetail::Desc(0, kGfxBufferTargetVertex, 0), nullptr, 0);
        EXPECT_EQ(capture.text, "Metal: buffer with 0 size was requested\n");
    }
    EXPECT_EQ(static_cast<BufferMetal*>(empty)->GetRange().size, 1u);

    GfxBuffer* compute = device.CreateBuffer(MetalBuffersTestsDetail::Desc(16, kGfxBufferTargetStructured | kGfxBufferTargetRaw, 0, 7), nullptr, 0);
    BufferMetal& metal = *static_cast<BufferMetal*>(compute);
    EXPECT_EQ(metal.GetRange().size, 20u);
    EXPECT_EQ(metal.GetLabel(), "Compute_7");
    EXPECT_EQ(device.GetComputeBufferMap().at(7), &metal);
    uint8_t read[20];
    std::memset(read, 0xAA, sizeof(read));
    device.GetComputeBufferData(compute, read, 16, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(read[i], 0);
    const uint32_t data[4] = {1, 2, 3, 4};
    device.SetComputeBufferData(compute, data, sizeof(data), 0);
    device.SetComputeBufferCounterValue(compute, 99);
    uint32_t counter;
    std::memcpy(&counter, metal.GetRange().contents + metal.GetRange().offset, 4);
    EXPECT_EQ(counter, 99u); // the counter sits in front of the data
    uint32_t back[4] = {};
    device.GetComputeBufferData(compute, back, sizeof(back), 0);
    EXPECT_EQ(back[3], 4u);
    // Reads past the data copy what is left, and nothing once the offset passes it.
    std::memset(back, 0xEE, sizeof(back));
    device.GetComputeBufferData(compute, back, sizeof(back), 8);
    EXPECT_EQ(back[0], 3u);
    EXPECT_EQ(back[2], 0xEEEEEEEEu);
    std::memset(back, 0xEE, sizeof(back));
    device.GetComputeBufferData(compute, back, sizeof(back), 40);
    EXPECT_EQ(back[0], 0xEEEEEEEEu);
    // A write that passes the buffer is refused.
    ScriptingTestHarness::LogEntryCapture capture;
    EXPECT_EQ(device.BeginBufferWrite(empty, 0, 2), nullptr);
    EXPECT_EQ(capture.Count("passes the buffer"), 1u);
    device.DeleteBuffer(compute);
    EXPECT_TRUE(device.GetComputeBufferMap().empty());
    device.DeleteBuffer(empty);
}

TEST_F(MetalDeviceTest, DynamicBufferRenamesAndStaticWritesInPlace)
{
    GfxDeviceMetal& device = *CreateDevice();
    MetalBuffersTestsDetail::StartFrame(5, 0);
    GfxBuffer* dynamic = device.CreateBuffer(MetalBuffersTestsDetail::Desc(8, kGfxBufferTargetVertex, kGfxBufferUsageDynamic), nullptr, 0);
    BufferMetal& d = *static_cast<BufferMetal*>(dynamic);
    std::memset(device.BeginBufferWrite(dynamic, 0, 8), 0x11, 8);
    device.EndBufferWrite(dynamic, 8);
    const ScratchAllocation first = d.GetRange();
    uint8_t* second = static_cast<uint8_t*>(device.BeginBufferWrite(dynamic, 4, 4));
    const ScratchAllocation renamed = d.GetRange();
    EXPECT_TRUE(renamed.buffer != first.buffer || renamed.offset != first.offset);
    EXPECT_EQ(second, renamed.contents + renamed.offset + 4);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(renamed.contents[renamed.offset + i], 0x11); // begins as a copy of the first range
    device.EndBufferWrite(dynamic, 4);

    GfxBuffer* fixed = device.CreateBuffer(MetalBuffersTestsDetail::Desc(8, kGfxBufferTargetIndex, kGfxBufferUsageStatic), nullptr, 0);
    BufferMetal& s = *static_cast<BufferMetal*>(fixed);
    const ScratchAllocation before = s.GetRange();
    device.BeginBufferWrite(fixed, 0, 8);
    device.BeginBufferWrite(fixed, 0, 8);
    EXPECT_EQ(s.GetRange().buffer, before.buffer);
    EXPECT_EQ(s.GetRange().offset, before.offset);
    device.SetBufferName(dynamic, "Positions");
    EXPECT_EQ(d.GetMTLBuffer()->Label(), "Positions");
    device.DeleteBuffer(dynamic);
    device.DeleteBuffer(fixed);
}

// Captures what the dynamic VBO hands to DrawBuffers.
class DrawCapturingMetalDevice : public GfxDeviceMetal
{
public:
    using GfxDeviceMetal::GfxDeviceMetal;
    void DrawBuffers(GfxBuffer* indexBuffer, int, const VertexStreamSource* streams, int, const DrawBuffersRange* ranges, int rangeCount, void*,
        uint32_t) override
    {
        hadIndexBuffer = indexBuffer != nullptr;
        stride = streams[0].stride;
        drawn.assign(ranges, ranges + rangeCount);
    }
    bool hadIndexBuffer = false;
    uint32_t stride = 0;
    std::vector<DrawBuffersRange> drawn;
};

TEST_F(MetalDeviceTest, DynamicVBOChunksAndTheirDrawRanges)
{
    InitMetalCaps(GetGraphicsCaps(), m_Display->device.Get());
    m_Device = ONDREL_NEW_ALIGNED(DrawCapturingMetalDevice, kMemGfxDevice, 16)(m_Display->device.Get());
    auto& device = *static_cast<DrawCapturingMetalDevice*>(m_Device);
    MetalDynamicVBO& vbo = static_cast<MetalDynamicVBO&>(device.GetDynamicVBO());
    vbo.NewFrame(3);
    MetalBuffersTestsDetail::StartFrame(7, 0);
    // Something else takes the start of the page, so the chunk's vertices begin at an offset.
    device.GetScratchBuffer().Allocate(24, nullptr, 0);
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.GetChunk(12, 4, 2, 6, kPrimitiveTriangles, chunk));
    EXPECT_NE(chunk.frame & MetalDynamicVBO::kRenderThreadFrameTag, 0u);
    DynamicChunkRecord* record = vbo.GetChunkRecord(chunk, false);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->vertices.offset, 24u); // aligned to the stride
    vbo.ReleaseChunk(chunk, 4, 6);
    EXPECT_EQ(device.GetDynamicUploadCount(), 2u);
    EXPECT_EQ(device.GetDynamicUploadBytes(), 48u + 12u);
    DynamicVBOChunkRange range;
    range.vertexStride = 12;
    range.indexSize = 2;
    range.indexCount = 6;
    range.firstVertex = 1; // the base vertex of an indexed chunk
    range.firstIndexByte = 2;
    range.vertexCount = 4;
    vbo.DrawChunk(chunk, 1, 0, nullptr, &range, 1);
    ASSERT_EQ(device.drawn.size(), 1u);
    EXPECT_TRUE(device.hadIndexBuffer);
    EXPECT_EQ(device.stride, 12u);
    // Whole vertices the range's byte offset spans (24 / 12) plus the caller's base vertex.
    EXPECT_EQ(device.drawn[0].baseVertex, 3u);
    EXPECT_EQ(device.drawn[0].firstIndexByte, 2u + record->indices.offset);

    DynamicVBOChunkHandle plain;
    ASSERT_TRUE(vbo.GetChunk(12, 2, 0, 0, kPrimitiveLines, plain));
    vbo.ReleaseChunk(plain, 2, 0);
    DynamicVBOChunkRange lines;
    lines.vertexStride = 12;
    lines.firstVertex = 1;
    lines.vertexCount = 2;
    const uint32_t offset = vbo.GetChunkRecord(plain, false)->vertices.offset;
    vbo.DrawChunk(plain, 1, 0, nullptr, &lines, 1);
    EXPECT_FALSE(device.hadIndexBuffer);
    EXPECT_EQ(device.drawn[0].firstVertex, 1u + (offset + 11) / 12);

    // A handle of the previous frame finds an emptied record array.
    vbo.NewFrame(4);
    EXPECT_EQ(vbo.GetRecordCount(), 0u);
    EXPECT_EQ(vbo.GetChunkRecord(chunk, false), nullptr);
    device.drawn.clear();
    vbo.DrawChunk(chunk, 1, 0, nullptr, &range, 1);
    EXPECT_TRUE(device.drawn.empty());
}

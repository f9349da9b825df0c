// The dynamic VBO on ordinary device buffers: quad emulation, where chunks land in both buffer
// modes and how buffers are sized, handles across frames and threads, and the draw records.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/Core/LabelAllocationCounter.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Counts the temporary allocations alive while a draw reaches the device.
class DrawCountingDevice : public RecordingGfxDevice
{
public:
    void DrawBuffers(GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
        int rangeCount, void* vertexDeclaration, uint32_t channelMask) override
    {
        if (temporary != nullptr)
            temporaryAtDraw = temporary->Live();
        draws.emplace_back(ranges, ranges + rangeCount);
        drawnIndexBuffer = indexBuffer;
        drawnVertexBuffer = streamCount > 0 ? streams[0].buffer : nullptr;
        RecordingGfxDevice::DrawBuffers(indexBuffer, indexSize, streams, streamCount, ranges, rangeCount, vertexDeclaration, channelMask);
    }

    LabelAllocationCounter* temporary = nullptr;
    int temporaryAtDraw = -1;
    std::vector<std::vector<DrawBuffersRange>> draws;
    GfxBuffer* drawnIndexBuffer = nullptr;
    GfxBuffer* drawnVertexBuffer = nullptr;
};

class DynamicVBOTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMainThreadID();
        m_SavedQuads = GetGraphicsCaps().hasNativeQuads;
        GetGraphicsCaps().hasNativeQuads = false;
        NextFrame();
    }
    void TearDown() override { GetGraphicsCaps().hasNativeQuads = m_SavedQuads; }

    // The frame turn as the player makes it.
    void NextFrame(DynamicVBO* vbo = nullptr)
    {
        const uint32_t old = DynamicVBO::AdvanceMainThreadFrame();
        if (vbo != nullptr)
            vbo->NewFrame(old);
    }
    std::vector<uint16_t> Indices16(const DynamicVBOChunkRecord& record)
    {
        const auto* buffer = static_cast<RecordingGfxBuffer*>(record.indexBuffer);
        std::vector<uint16_t> out(record.indexCount);
        std::memcpy(out.data(), buffer->data.data() + record.indexByteOffset, out.size() * 2);
        return out;
    }
    // The offset of the last BeginBufferWrite.
    int64_t LastWriteOffset() const { return m_Device.Last(kGfxSlotBeginBufferWrite).ints.at(0); }

    DrawCountingDevice m_Device;
    bool m_SavedQuads = false;
};
} // namespace

TEST_F(DynamicVBOTest, QuadsBecomeTrianglesOnADeviceWithoutThem)
{
    GenericDynamicVBO vbo(m_Device, 1, 0, 0);
    // Four quads without indices: 24 triangle indices.
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.GetChunkDefaultMode(16, 16, 0, kPrimitiveQuads, chunk));
    vbo.ReleaseChunk(chunk, 16, 0);
    const DynamicVBOChunkRecord* record = vbo.GetChunkRecord(chunk, false);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->renderMode, kPrimitiveTriangles);
    EXPECT_TRUE(record->hasIndices);
    EXPECT_EQ(Indices16(*record), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11, 12, 13, 14, 12, 14, 15}));
    vbo.DrawChunk(chunk, 1, 1, nullptr, nullptr, 0);
    ASSERT_EQ(m_Device.draws.size(), 1u);
    EXPECT_EQ(m_Device.draws[0][0].indexCount, 24u);
    EXPECT_EQ(m_Device.draws[0][0].topology, kPrimitiveTriangles);

    struct Case
    {
        uint32_t vertices;
        std::vector<uint16_t> quadIndices; // written into the scratch
        std::vector<uint16_t> triangles;
    };
    const Case cases[] = {
        {6, {}, {0, 1, 2, 0, 2, 3}}, // one whole quad
        {3, {}, {}},                 // none: drawn as nothing
        {4, {3, 2, 1, 0, 9}, {3, 2, 1, 3, 1, 0}},
    };
    for (const Case& c : cases)
    {
        m_Device.draws.clear();
        DynamicVBOChunkHandle quads;
        ASSERT_TRUE(vbo.GetChunkDefaultMode(16, c.vertices, uint32_t(c.quadIndices.size()), kPrimitiveQuads, quads));
        if (!c.quadIndices.empty())
            std::memcpy(quads.indexPointer, c.quadIndices.data(), c.quadIndices.size() * 2);
        vbo.ReleaseChunk(quads, c.vertices, uint32_t(c.quadIndices.size()));
        const DynamicVBOChunkRecord* r = vbo.GetChunkRecord(quads, false);
        EXPECT_EQ(r->indexCount, c.triangles.size()) << c.vertices;
        if (!c.triangles.empty())
        {
            EXPECT_EQ(Indices16(*r), c.triangles);
        }
        vbo.DrawChunk(quads, 1, 1, nullptr, nullptr, 0);
        EXPECT_EQ(m_Device.draws.size(), c.triangles.empty() ? 0u : 1u) << c.vertices;
    }

    // 32-bit quad indices cannot be emulated.
    DynamicVBOChunkHandle wide;
    EXPECT_FALSE(vbo.GetChunk(16, 4, 4, 4, kPrimitiveQuads, wide));
    EXPECT_EQ(wide.vertexPointer, nullptr);
    EXPECT_FALSE(vbo.GetLastResult());
}

TEST_F(DynamicVBOTest, ModeTwoPacksChunksOnWholeVerticesAndGrowsByPowersOfTwo)
{
    GenericDynamicVBO vbo(m_Device, 2, 256, 64);
    // Stride 10 x 3: the write offset ends at 30; a stride-20 chunk then starts at 40.
    DynamicVBOChunkHandle a, b;
    ASSERT_TRUE(vbo.GetChunk(10, 3, 2, 3, kPrimitiveTriangles, a));
    EXPECT_EQ(LastWriteOffset(), 0);
    vbo.ReleaseChunk(a, 3, 3);
    EXPECT_EQ(vbo.GetVertexWriteOffset(), 30u);
    ASSERT_TRUE(vbo.GetChunk(20, 2, 0, 0, kPrimitiveTriangles, b));
    EXPECT_EQ(LastWriteOffset(), 40);
    vbo.ReleaseChunk(b, 2, 0);
    EXPECT_EQ(vbo.GetChunkRecord(b, false)->vertexByteOffset, 40u);

    // Indices: 6 bytes used; a stride-10 chunk with 32-bit indices rounds 6 to 10 and then to 12.
    DynamicVBOChunkHandle c;
    ASSERT_TRUE(vbo.GetChunk(10, 1, 4, 3, kPrimitiveTriangles, c));
    EXPECT_EQ(LastWriteOffset(), 12) << "a whole 4-byte index";
    vbo.ReleaseChunk(c, 1, 3);
    EXPECT_EQ(vbo.GetChunkRecord(c, false)->indexByteOffset, 12u);

    // 90 + 166 = 256: a chunk that would end at the buffer's end takes the next buffer.
    EXPECT_EQ(vbo.GetVertexWriteOffset(), 90u);
    DynamicVBOChunkHandle d;
    ASSERT_TRUE(vbo.GetChunk(2, 83, 0, 0, kPrimitiveTriangles, d));
    EXPECT_EQ(LastWriteOffset(), 0);
    EXPECT_EQ(vbo.GetVertexPoolSize(), 2u);
    vbo.ReleaseChunk(d, 83, 0);

    // Sizes: the request or the minimum, whichever is larger, up to a power of two.
    struct Size
    {
        uint32_t minimum, bytes;
        uint64_t created;
    };
    const Size sizes[] = {{0x100000, 70000, 0x100000}, {0x100000, 1500000, 0x200000}, {0, 300, 512}};
    for (const Size& s : sizes)
    {
        GenericDynamicVBO sized(m_Device, 2, s.minimum, 0x10000);
        DynamicVBOChunkHandle chunk;
        ASSERT_TRUE(sized.GetChunk(4, s.bytes / 4, 0, 0, kPrimitiveTriangles, chunk));
        EXPECT_EQ(sized.GetVertexPoolEntry(0)->GetDesc().size, s.created) << s.bytes;
        EXPECT_EQ(sized.GetVertexPoolEntry(0)->GetDesc().usage, 2) << "the mode is the usage";
        EXPECT_EQ(sized.GetVertexPoolEntry(0)->GetDesc().secondHint, 1u);
        sized.ReleaseChunk(chunk, s.bytes / 4, 0);
    }

    // After the frame turn the first buffer is used again from its start.
    NextFrame(&vbo);
    DynamicVBOChunkHandle e;
    ASSERT_TRUE(vbo.GetChunk(20, 2, 0, 0, kPrimitiveTriangles, e));
    EXPECT_EQ(m_Device.Last(kGfxSlotBeginBufferWrite).pointers.at(0), vbo.GetVertexPoolEntry(0));
    EXPECT_EQ(LastWriteOffset(), 0);
    vbo.ReleaseChunk(e, 2, 0);
}

TEST_F(DynamicVBOTest, ModeOneGivesEveryChunkABufferOfItsExactSize)
{
    GenericDynamicVBO vbo(m_Device, 1, 0, 0);
    DynamicVBOChunkHandle a, b;
    ASSERT_TRUE(vbo.GetChunk(16, 8, 0, 0, kPrimitiveTriangles, a));
    vbo.ReleaseChunk(a, 8, 0);
    ASSERT_TRUE(vbo.GetChunk(16, 4, 0, 0, kPrimitiveTriangles, b));
    vbo.ReleaseChunk(b, 4, 0);
    ASSERT_EQ(vbo.GetVertexPoolSize(), 2u);
    EXPECT_EQ(vbo.GetVertexPoolEntry(0)->GetDesc().size, 128u);
    EXPECT_EQ(vbo.GetVertexPoolEntry(1)->GetDesc().size, 64u);
    EXPECT_NE(vbo.GetChunkRecord(a, false)->vertexBuffer, vbo.GetChunkRecord(b, false)->vertexBuffer);

    // The frame turn sets the walk back to entry 0, and the next chunk takes the entry after it:
    // entry 1 (64 bytes) is recreated for a 32-byte chunk although it is larger.
    NextFrame(&vbo);
    m_Device.ClearCalls();
    DynamicVBOChunkHandle c;
    ASSERT_TRUE(vbo.GetChunk(16, 2, 0, 0, kPrimitiveTriangles, c));
    EXPECT_EQ(m_Device.Count(kGfxSlotDeleteBuffer), 1u);
    EXPECT_EQ(m_Device.Count(kGfxSlotCreateBuffer), 1u);
    EXPECT_EQ(vbo.GetVertexPoolEntry(1)->GetDesc().size, 32u);
    EXPECT_EQ(vbo.GetVertexPoolEntry(0)->GetDesc().size, 128u);
    vbo.ReleaseChunk(c, 2, 0);
}

TEST_F(DynamicVBOTest, HandlesBelongToAFrameAndADomain)
{
    GenericDynamicVBO vbo(m_Device, 1, 0, 0);
    EXPECT_FALSE(vbo.IsRenderThreadDomain());
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.GetChunk(16, 0, 2, 0, kPrimitiveTriangles, chunk)) << "nothing asked, nothing mapped";
    EXPECT_EQ(chunk.vertexPointer, nullptr);
    EXPECT_EQ(chunk.indexPointer, nullptr);
    EXPECT_EQ(chunk.frame & DynamicVBO::kRenderThreadFrameBit, 0u);
    const int32_t id = chunk.chunkId;

    // A handle of the current frame keeps its id; its record is overwritten.
    ASSERT_TRUE(vbo.GetChunk(16, 3, 0, 0, kPrimitiveLines, chunk));
    EXPECT_EQ(chunk.chunkId, id);
    EXPECT_EQ(vbo.GetChunkRecord(chunk, false)->renderMode, kPrimitiveLines);
    vbo.ReleaseChunk(chunk, 3, 0);

    // A handle of the previous frame is replaced: the new frame's ids start again.
    const uint32_t frame = chunk.frame;
    NextFrame(&vbo);
    EXPECT_FALSE(vbo.IsHandleValid(chunk));
    ASSERT_TRUE(vbo.GetChunk(16, 3, 0, 0, kPrimitiveTriangles, chunk));
    EXPECT_EQ(chunk.frame, frame + 1);
    EXPECT_EQ(chunk.chunkId, 0);
    vbo.ReleaseChunk(chunk, 3, 0);

    // A VBO made off the main thread takes the render-thread domain.
    DynamicVBOChunkHandle other;
    bool renderDomain = false;
    std::thread([&] {
        GenericDynamicVBO offThread(m_Device, 1, 0, 0);
        renderDomain = offThread.IsRenderThreadDomain();
        other = offThread.AllocateChunkHandle();
    }).join();
    EXPECT_TRUE(renderDomain);
    EXPECT_NE(other.frame & DynamicVBO::kRenderThreadFrameBit, 0u);

    // Too many bytes: refused, committed empty.
    DynamicVBOChunkHandle huge;
    EXPECT_FALSE(vbo.GetChunk(1024, 0x20000, 0, 0, kPrimitiveTriangles, huge));
    EXPECT_EQ(huge.vertexPointer, nullptr);
    EXPECT_EQ(vbo.GetChunkRecord(huge, false)->vertexCount, 0u);
}

TEST_F(DynamicVBOTest, DrawRecordsCountChunkOffsetsInWholeVertices)
{
    GenericDynamicVBO vbo(m_Device, 2, 1024, 256);
    DynamicVBOChunkHandle first, indexed, plain;
    ASSERT_TRUE(vbo.GetChunk(20, 2, 0, 0, kPrimitiveTriangles, first));
    vbo.ReleaseChunk(first, 2, 0); // the next chunks start at byte 40: vertex 2
    ASSERT_TRUE(vbo.GetChunk(20, 30, 2, 6, kPrimitiveTriangles, indexed));
    vbo.ReleaseChunk(indexed, 30, 6);
    // Two ranges; the second with a first vertex larger than the stride.
    const DynamicVBOChunkRange ranges[2] = {{20, 0, 3, 2, 0, 3}, {20, 25, 3, 2, 6, 3}};
    vbo.DrawChunk(indexed, 1, 1, nullptr, ranges, 2);
    ASSERT_EQ(m_Device.draws.size(), 1u);
    const std::vector<DrawBuffersRange>& drawn = m_Device.draws[0];
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].baseVertex, 2u);
    EXPECT_EQ(drawn[1].baseVertex, 27u) << "2 whole vertices of offset plus the range's 25";
    EXPECT_EQ(drawn[1].firstIndexByte, 6u + vbo.GetChunkRecord(indexed, false)->indexByteOffset);
    EXPECT_EQ(m_Device.drawnIndexBuffer, vbo.GetChunkRecord(indexed, false)->indexBuffer);

    ASSERT_TRUE(vbo.GetChunk(20, 4, 0, 0, kPrimitiveLines, plain));
    vbo.ReleaseChunk(plain, 4, 0);
    const uint32_t base = vbo.GetChunkRecord(plain, false)->vertexByteOffset / 20;
    const DynamicVBOChunkRange lines = {20, 1, 2, 0, 0, 0};
    vbo.DrawChunk(plain, 1, 1, nullptr, &lines, 1);
    ASSERT_EQ(m_Device.draws.size(), 2u);
    EXPECT_EQ(m_Device.draws[1][0].firstVertex, base + 1);
    EXPECT_EQ(m_Device.draws[1][0].topology, kPrimitiveLines);
    EXPECT_EQ(m_Device.drawnIndexBuffer, nullptr);
}

TEST_F(DynamicVBOTest, UpToSixtyTwoRangesDrawWithoutATemporaryAllocation)
{
    GenericDynamicVBO vbo(m_Device, 1, 0, 0);
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.GetChunk(16, 64, 0, 0, kPrimitivePoints, chunk));
    vbo.ReleaseChunk(chunk, 64, 0);
    std::vector<DynamicVBOChunkRange> ranges(63, DynamicVBOChunkRange{16, 0, 1, 0, 0, 0});
    for (int count : {62, 63})
    {
        LabelAllocationCounter temporary(kMemTempAlloc);
        m_Device.temporary = &temporary;
        vbo.DrawChunk(chunk, 1, 1, nullptr, ranges.data(), count);
        EXPECT_EQ(m_Device.temporaryAtDraw, count == 62 ? 0 : 1) << count << " ranges";
        m_Device.temporary = nullptr;
    }
}

/*
 * Checks the dynamic vertex buffer that the client hands out: a chunk is filled in staging memory,
 * and its release copies the used part into the command stream for the real buffer. Two tests
 * capture that stream and compare it at computed offsets, including the cases where nothing may be
 * written. The last sends a chunk larger than the ring through a render thread and compares the
 * bytes that arrive. Each chunk goes through GetChunk, ReleaseChunk and DrawChunk in this order,
 * and its pointers are written only before the release.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Threaded/ThreadedDynamicVBO.h"
#include "Tests/Runtime/GfxDevice/Threaded/ThreadedDeviceTest.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// Offsets of a captured 10125: the id, the 8-aligned record, the vertex block's length and bytes.
constexpr size_t kRecordAt = 8;
// The vertex block starts with its 32-bit length directly after the record; the vertex bytes
// follow four bytes later.
constexpr size_t kVertexLengthAt = kRecordAt + sizeof(GfxCmdDynamicVBOChunkRecord);

TEST(ThreadedDynamicVBO, WhatAReleaseSends)
{
    struct Case
    {
        const char* what;
        uint32_t vertices, indices;       // requested (32-byte vertices, 2-byte indices)
        uint32_t usedVertices, usedIndices;
        bool sent;
        uint32_t sentVertices, sentIndices;
    };
    // A chunk is sent only if it has vertices and, when indices were asked for, at least one used
    // index. Counts above the request are cut to it, so 9 and 7 of 4 and 6 are sent as 4 and 6.
    const Case cases[] = {
        {"4 and 6 of 4 and 6", 4, 6, 4, 6, true, 4, 6},
        {"no vertices", 4, 6, 0, 6, false, 0, 0},
        {"no indices of 6 asked", 4, 6, 3, 0, false, 0, 0},
        {"no indices, none asked", 4, 0, 3, 0, true, 3, 0},
        {"more than asked is clamped", 4, 6, 9, 7, true, 4, 6},
    };
    for (const Case& c : cases)
    {
        // A new client for each case gives an empty capture, so the command sits at offset 0.
        CapturingClient capturing;
        DynamicVBO& vbo = capturing.client.GetDynamicVBO();
        ASSERT_NE(dynamic_cast<ThreadedDynamicVBO*>(&vbo), nullptr) << "the client hands out its own buffer";
        DynamicVBOChunkHandle chunk;
        ASSERT_TRUE(vbo.GetChunk(32, c.vertices, 2, c.indices, kPrimitiveTriangles, chunk)) << c.what;
        ASSERT_NE(chunk.vertexPointer, nullptr);
        std::memset(chunk.vertexPointer, 0x11, 32u * c.vertices);
        if (c.indices > 0)
            std::memset(chunk.indexPointer, 0x22, 2u * c.indices);
        LogCapture log;
        vbo.ReleaseChunk(chunk, c.usedVertices, c.usedIndices);
        EXPECT_EQ(static_cast<ThreadedDynamicVBO&>(vbo).GetStagingBytes(), 0u) << c.what << ": freed in every case";
        // The last case exceeds both counts, yet one message covers vertices and indices together.
        EXPECT_EQ(log.CountContaining("clamped"), c.usedVertices > c.vertices ? 1u : 0u) << c.what;
        const std::vector<uint8_t> bytes = CapturedBytes(capturing.capture);
        if (!c.sent)
        {
            EXPECT_TRUE(bytes.empty()) << c.what;
            continue;
        }
        const size_t vertexBytes = 32u * c.sentVertices, indexBytes = 2u * c.sentIndices;
        const size_t indexLengthAt = kVertexLengthAt + 4 + vertexBytes;
        // The index block is padded to four bytes and is left out entirely, length included, when
        // there are no indices. With 4 vertices and 6 indices, 4 + 12 bytes follow the 128 vertex
        // bytes; with 3 vertices and no indices, the stream ends after 96.
        ASSERT_EQ(bytes.size(), indexLengthAt + (c.sentIndices > 0 ? 4 + ((indexBytes + 3) & ~size_t(3)) : 0)) << c.what;
        EXPECT_EQ(ValueAt<uint32_t>(bytes, 0), uint32_t(kGfxCmd_DynamicVBOReleaseChunk));
        const GfxCmdDynamicVBOChunkRecord record = ValueAt<GfxCmdDynamicVBOChunkRecord>(bytes, kRecordAt);
        EXPECT_EQ(record.vertexCount, c.sentVertices) << c.what;
        EXPECT_EQ(record.indexCount, c.sentIndices) << c.what;
        EXPECT_EQ(ValueAt<uint32_t>(bytes, kVertexLengthAt), vertexBytes) << c.what;
        if (c.sentIndices > 0)
        {
            EXPECT_EQ(ValueAt<uint32_t>(bytes, indexLengthAt), indexBytes) << c.what;
        }
    }
}

TEST(ThreadedDynamicVBO, DrawsAndRefusals)
{
    CapturingClient capturing;
    DynamicVBO& vbo = capturing.client.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    LogCapture log;
    // The product is 2 to the power of 32, which would be 0 in 32-bit arithmetic and pass as a
    // tiny chunk. The pair refused further down would likewise wrap, to 1.
    EXPECT_FALSE(vbo.GetChunk(0x10000, 0x10000, 0, 0, kPrimitiveTriangles, chunk)) << "4 GiB: more than a chunk holds";
    EXPECT_EQ(chunk.vertexPointer, nullptr);
    EXPECT_EQ(log.CountContaining("more than one chunk holds"), 1u);
    EXPECT_FALSE(vbo.GetChunk(0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, kPrimitiveTriangles, chunk)) << "the product does not wrap";

    // A chunk released without vertices draws nothing without ranges; so does an empty first range.
    ASSERT_TRUE(vbo.GetChunk(16, 3, 0, 0, kPrimitiveTriangles, chunk));
    vbo.ReleaseChunk(chunk, 0, 0);
    vbo.DrawChunk(chunk, 1, 0, nullptr, nullptr, 0);
    DynamicVBOChunkRange empty;
    empty.vertexStride = 16;
    vbo.DrawChunk(chunk, 1, 0, nullptr, &empty, 1);
    // Covers everything so far: neither the refusals, the empty release nor the two draws wrote a
    // byte.
    EXPECT_EQ(capturing.capture.GetAllocatedSize(), 0u);

    ASSERT_TRUE(vbo.GetChunk(16, 3, 0, 0, kPrimitiveTriangles, chunk));
    vbo.ReleaseChunk(chunk, 3, 0);
    const uint32_t drawAt = capturing.capture.GetAllocatedSize();
    vbo.DrawChunk(chunk, 1, 0, nullptr, nullptr, 0);
    const std::vector<uint8_t> bytes = CapturedBytes(capturing.capture);
    // The record begins at the next multiple of 8 after the four-byte id: a draw at 100 has it at
    // 104, a draw at 104 has it at 112.
    const size_t recordAt = (drawAt + 4 + 7) & ~size_t(7);
    ASSERT_EQ(bytes.size(), recordAt + sizeof(GfxCmdDynamicVBODrawRecord));
    EXPECT_EQ(ValueAt<uint32_t>(bytes, drawAt), uint32_t(kGfxCmd_DynamicVBODrawChunk));
    EXPECT_EQ(ValueAt<GfxCmdDynamicVBODrawRecord>(bytes, recordAt).rangeCount, 0) << "no ranges: the real chunk's own";

    // An invalid device drops the chunk's bytes and draws nothing; the stream stays in step.
    capturing.real.SimulateDeviceLoss(true);
    // Written behind the release and the draw, so it is decoded correctly only if the reader
    // consumed the whole vertex block even though the device is lost.
    capturing.client.SetWireframe(true);
    capturing.Execute();
    EXPECT_TRUE(capturing.real.GetRecordingDynamicVBO().GetDraws().empty());
    EXPECT_EQ(capturing.real.Count(kGfxSlotSetWireframe), 1u);
}

TEST_F(ThreadedDeviceTest, AChunkLargerThanTheRingReachesTheRealBuffer)
{
    ASSERT_NE(Create(2), nullptr);
    DynamicVBO& vbo = m_Device->GetDynamicVBO();
    // 200000 * 48 is 9600000 bytes against a ring of 8388608, so the release can only complete
    // while the render thread is reading and freeing space.
    const uint32_t count = 200000, stride = 48; // 9.6 MB through an 8 MiB ring
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.GetChunk(stride, count, 0, 0, kPrimitiveTriangles, chunk));
    std::vector<uint8_t> expected(size_t(count) * stride);
    // i * 7 alone repeats every 256 bytes and would make all 4096-byte blocks equal. The second
    // term shifts each block by one, so blocks that swap places within a mebibyte are noticed.
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = uint8_t(i * 7 + (i >> 12));
    std::memcpy(chunk.vertexPointer, expected.data(), expected.size());
    vbo.ReleaseChunk(chunk, count, 0);
    vbo.DrawChunk(chunk, 1, 0, nullptr, nullptr, 0);
    // Waits for the render thread; the returned calls are not needed, since the draws are read
    // from the real buffer.
    SettledCalls();
    RecordingDynamicVBO& real = Real().GetRecordingDynamicVBO();
    ASSERT_EQ(real.GetDraws().size(), 1u);
    // This is the handle the real buffer drew with, and the bytes are looked up through it rather
    // than through the client's chunk.
    const DynamicVBOChunkHandle& drawn = real.GetDraws()[0].chunk;
    ASSERT_EQ(real.GetChunkVertexBytes(drawn), expected.size());
    EXPECT_EQ(std::memcmp(real.GetChunkVertices(drawn), expected.data(), expected.size()), 0) << "every byte arrived";
    EXPECT_EQ(real.GetDraws()[0].ranges.size(), 0u);
}
} // namespace

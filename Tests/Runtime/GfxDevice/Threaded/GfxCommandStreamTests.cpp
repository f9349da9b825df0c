/*
 * Checks, byte for byte, what the client and the command stream helpers write, and how the ring
 * behaves when it runs full. The layout and refusal tests and part of the bulk test write to a
 * growable stream prefilled with 0xCD, so padding that was skipped can be told from padding that
 * was written. These streams are read back directly and are not executed. The last test runs a
 * real reader thread, and there the order of writing, publishing and releasing decides whether
 * both sides finish.
 */
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
constexpr uint8_t kFill = 0xCD;
constexpr uint32_t kFillBytes = 512;

// A growable stream whose memory holds 0xCD where nothing was written.
struct PrefilledStream
{
    ThreadedStreamBuffer stream{ThreadedStreamBuffer::kModeGrowable, 0, kMemTempAlloc};
    PrefilledStream()
    {
        // The fill goes through a normal reservation. The reset then moves the write position back
        // to the start while the bytes stay in memory, so later records overwrite the fill from
        // offset 0.
        std::memset(stream.ReserveWrite(kFillBytes, 4), kFill, kFillBytes);
        stream.ResetGrowable();
    }
    std::vector<uint8_t> Bytes() const
    {
        // The allocated size counts what was written since the reset, not the 512 bytes of fill,
        // so an unused stream gives an empty vector.
        const uint8_t* data = static_cast<const uint8_t*>(stream.GetReadDataPointer());
        return std::vector<uint8_t>(data, data + stream.GetAllocatedSize());
    }
};

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    // Copied rather than cast, because a word at an arbitrary offset need not be aligned. The
    // caller must make sure that offset + 4 stays inside the vector.
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// One client call and the bytes it must leave: ids at their offsets, fill bytes where values
// are padded, and the total length.
struct LayoutCase
{
    const char* what;
    void (*call)(GfxDeviceClient& client);
    size_t totalBytes;
    std::vector<std::pair<size_t, uint32_t>> words; // offset, expected 32-bit value
    std::vector<size_t> untouched;                  // offsets still 0xCD
};

TEST(GfxCommandStream, RecordLayoutsOnAPrefilledGrowableStream)
{
    // Static, so that the lambda can name it without a capture. A lambda with a capture would not
    // convert to the plain function pointer in LayoutCase.
    static GfxBlendState blend;
    // Alignment explains the totals. In the buffer creation the id takes bytes 0 to 3, the pointer
    // moves up to 8, the bool sits at 16 and the 7 at 20, which makes 24 with gaps at 4 and 17. In
    // the present record the word at 4 must equal 1, so the three bytes after the bool are written
    // as zeros and not left as 0xCD.
    const LayoutCase cases[] = {
        {"pointer after the id leaves 4 bytes", [](GfxDeviceClient& c) { c.SetBlendState(reinterpret_cast<const DeviceBlendState*>(&blend)); },
            16, {{0, kGfxCmd_SetBlendState}}, {4, 5, 6, 7}},
        {"bool then uint32 take 8 bytes",
            [](GfxDeviceClient& c) {
                // Nothing reads the capture: the proxy is freed here instead of by the render thread.
                ONDREL_DELETE(static_cast<ThreadedBuffer*>(c.CreateBuffer(GfxBufferDesc(), nullptr, 7)), kMemGfxThread);
            },
            24, {{0, kGfxCmd_CreateBuffer}, {20, 7}}, {4, 17, 18, 19}},
        {"the clear is one 28-byte record", [](GfxDeviceClient& c) { c.Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 3); },
            32, {{0, kGfxCmd_Clear}, {4, kGfxClearAll}, {28, 3}}, {}},
        {"the render-target setup is copied whole, 8-aligned",
            [](GfxDeviceClient& c) {
                RenderTargetSetup setup;
                setup.colorCount = 1;
                setup.color[0] = c.GetBackBufferColorSurface();
                setup.depth = c.GetBackBufferDepthSurface();
                c.SetRenderTargets(setup);
            },
            8 + sizeof(RenderTargetSetup), {{0, kGfxCmd_SetRenderTargets}, {8 + offsetof(RenderTargetSetup, colorCount), 1}}, {4, 5, 6, 7}},
        {"a present is {signal, 3 bytes, argument, id}", [](GfxDeviceClient& c) { c.QueuePresentFrame(5); },
            16, {{0, kGfxCmd_QueuePresentFrame}, {4, 1}, {8, 5}, {12, 1}}, {}},
        {"an empty name is {id, 1} and one zero byte", [](GfxDeviceClient& c) { c.SetTextureName(TextureID(42), ""); },
            16, {{0, kGfxCmd_SetTextureName}, {4, 42}, {8, 1}}, {13, 14, 15}},
        {"an empty property sheet writes nothing",
            [](GfxDeviceClient& c) {
                ShaderPropertySheet sheet(kMemTempAlloc);
                c.ApplyShaderProperties(sheet);
                c.ApplySharedShaderProperties(sheet);
            },
            0, {}, {0}},
        {"a matrix is 64 bytes, 4-aligned", [](GfxDeviceClient& c) { c.SetWorldMatrix(Matrix4x4f().SetIdentity()); },
            68, {{0, kGfxCmd_SetWorldMatrix}}, {}},
    };
    for (const LayoutCase& c : cases)
    {
        // A new client and stream for each case keep mirrored state and earlier bytes from
        // changing what the next call writes.
        GfxDeviceClient client(false, kMemGfxDevice);
        PrefilledStream prefilled;
        client.CaptureCommandsForTesting(&prefilled.stream);
        c.call(client);
        // The stream is declared after the client and so destroyed before it; the client must let
        // go of it first.
        client.CaptureCommandsForTesting(nullptr);
        const std::vector<uint8_t> bytes = prefilled.Bytes();
        EXPECT_EQ(bytes.size(), c.totalBytes) << c.what;
        for (const auto& [offset, value] : c.words)
        {
            // The size check above does not stop the test, so a record that came out too short
            // must not be read past its end.
            if (offset + 4 <= bytes.size())
            {
                EXPECT_EQ(U32At(bytes, offset), value) << c.what << " at " << offset;
            }
        }
        // Read through the stream's own pointer, since an untouched offset can lie beyond the
        // written size: the empty sheet writes 0 bytes and still checks offset 0.
        const uint8_t* raw = static_cast<const uint8_t*>(prefilled.stream.GetReadDataPointer());
        for (size_t offset : c.untouched)
            EXPECT_EQ(raw[offset], kFill) << c.what << " at " << offset;
        if (c.untouched == std::vector<size_t>{13, 14, 15})
        {
            EXPECT_EQ(raw[12], 0) << "the name's terminating zero";
        }
    }
}

TEST(GfxCommandStream, BulkDataFormsByStreamAndSize)
{
    constexpr uint32_t kRing = 8388608;
    std::vector<uint8_t> data(kRing / 2 + 1);
    // Multiplying by 7 gives 256 different values before the pattern repeats, so data shifted by 1
    // to 255 bytes fails the comparison.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    {
        // Half the ring fits inline: the data follows at once.
        ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, kRing, kMemTempAlloc);
        GfxCommandStream::WriteBulkData(ring, data.data(), kRing / 2, false);
        EXPECT_EQ(std::memcmp(ring.GetReadDataPointer(), data.data(), kRing / 2), 0);
    }
    {
        // One byte more is a u32 length, then 4096-byte chunks (4-aligned, contiguous here).
        ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, kRing, kMemTempAlloc);
        // Nothing reads this ring, so the whole write has to fit: 4 + 4194305 bytes is well below
        // 8388608. The payload makes 1024 full chunks and a last one of a single byte.
        GfxCommandStream::WriteBulkData(ring, data.data(), kRing / 2 + 1, false);
        const uint8_t* raw = static_cast<const uint8_t*>(ring.GetReadDataPointer());
        uint32_t length = 0;
        std::memcpy(&length, raw, 4);
        EXPECT_EQ(length, kRing / 2 + 1);
        EXPECT_EQ(std::memcmp(raw + 4, data.data(), data.size()), 0);
    }
    {
        // By reference: one 8-aligned pointer.
        PrefilledStream prefilled;
        // The leading word puts the stream at offset 4, so the pointer needs 4 bytes of padding: 4
        // + 4 + 8 = 16.
        GfxCommandStream::WriteValue<uint32_t>(prefilled.stream, 1);
        GfxCommandStream::WriteBulkData(prefilled.stream, data.data(), data.size(), true);
        const std::vector<uint8_t> bytes = prefilled.Bytes();
        ASSERT_EQ(bytes.size(), 16u);
        const void* pointer = nullptr;
        std::memcpy(&pointer, bytes.data() + 8, 8);
        EXPECT_EQ(pointer, data.data());
    }
    {
        // The growable stream never chunks.
        PrefilledStream prefilled;
        GfxCommandStream::WriteBulkData(prefilled.stream, data.data(), data.size(), false);
        const std::vector<uint8_t> bytes = prefilled.Bytes();
        // The length is rounded up to 4, so 4194305 bytes take 4194308. The comparison below
        // leaves out the three padding bytes.
        ASSERT_EQ(bytes.size(), (data.size() + 3) & ~size_t(3));
        EXPECT_EQ(std::memcmp(bytes.data(), data.data(), data.size()), 0);
    }
}

TEST(GfxCommandStream, SizesPastTheThirtyTwoBitFieldsAreRefused)
{
    GfxDeviceClient client(false, kMemGfxDevice);
    PrefilledStream prefilled;
    client.CaptureCommandsForTesting(&prefilled.stream);
    LogCapture log;
    // Cut to 32 bits, this size would become 0 and the size plus 5 used below would become 5,
    // which looks like a valid small upload. The source is a single byte, so the refusal has to
    // come before the data is read.
    const size_t huge = size_t(1) << 32;
    const uint8_t byte = 0;
    client.UploadTexture2D(TextureID(3), 2, &byte, huge, 1, 1, 4, 1, 0);
    client.UploadTextureSubData2D(TextureID(3), &byte, huge + 5, 0, RectInt{0, 0, 1, 1}, 4);
    client.UploadTextureCube(TextureID(3), &byte, huge, 1, 1, 4, 1, 0);
    client.UploadTexture3D(TextureID(3), &byte, huge, 1, 1, 1, 4, 1, 0);
    client.UploadSparseTextureTile(TextureID(3), 0, 0, 0, &byte, huge);
    client.CaptureCommandsForTesting(nullptr);
    EXPECT_EQ(prefilled.stream.GetAllocatedSize(), 0u) << "nothing is written";
    EXPECT_EQ(log.CountContaining("4294967296 bytes do not fit"), 4u);
    EXPECT_EQ(log.CountContaining("4294967301 bytes do not fit"), 1u);
}

TEST(GfxCommandStream, AFullRingPublishesWhatIsPendingBeforeItWaits)
{
    // Nothing is submitted by the writer: the reader can only go on because the writer publishes
    // its pending data before waiting for space.
    constexpr uint32_t kRing = 64 * 1024;
    // 200 blocks of 3000 bytes are 600000 bytes, about nine times the ring. At most 21 blocks fit
    // at once, so the writer cannot finish without the reader.
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, kRing, kMemTempAlloc);
    constexpr uint32_t kBlock = 3000;
    constexpr int kBlocks = 200;
    std::thread reader([&] {
        for (int i = 0; i < kBlocks; ++i)
        {
            const uint8_t* p = static_cast<const uint8_t*>(ring.ReserveRead(kBlock, 4));
            ASSERT_NE(p, nullptr);
            // Checking both ends of the block shows that the writer has not reused its space
            // before the release. The block number stays below 200 and so fits in a byte.
            EXPECT_EQ(p[0], uint8_t(i));
            EXPECT_EQ(p[kBlock - 1], uint8_t(i));
            // Hands the block's space back; a writer waiting for room depends on it.
            ring.ReleaseRead();
        }
    });
    for (int i = 0; i < kBlocks; ++i)
        std::memset(ring.ReserveWrite(kBlock, 4), i, kBlock);
    // The blocks written after the last wait are still pending. Without this submit the reader
    // would not get them and the join would not return.
    ring.SubmitWrite();
    reader.join();
    // The reader can release nothing before the first publication, and that comes when the writer
    // runs out of room, so at least one wait is certain.
    EXPECT_GT(ring.GetWriterWaitCount(), 0u);
}
} // namespace

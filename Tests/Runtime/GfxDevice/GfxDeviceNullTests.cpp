// The null device (-nographics): made by the factory for renderer kind 4; buffers and chunks
// hold what is written; one state object per description; chunks go with the frame.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
TEST(GfxDeviceNull, KeepsWhatIsWrittenAndDrawsNothing)
{
    ScopedGraphicsCaps caps;
    GfxDevice* device = CreateRealGfxDevice(kGfxRendererNull);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererNull);
    EXPECT_EQ(GetGraphicsCaps().rendererString, "Null Device");

    // A buffer holds its initial data and a mapped range; a range past its end maps nothing.
    GfxBufferDesc desc;
    desc.size = 16;
    const uint8_t initial[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    GfxBuffer* buffer = device->CreateBuffer(desc, initial, 0);
    ASSERT_NE(buffer, nullptr);
    auto* mapped = static_cast<uint8_t*>(device->BeginBufferWrite(buffer, 8, 8));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped[0], 9);
    mapped[0] = 99;
    device->EndBufferWrite(buffer, 8);
    EXPECT_EQ(static_cast<uint8_t*>(device->BeginBufferWrite(buffer, 0, 0))[8], 99) << "offset and size 0: the whole buffer";
    EXPECT_EQ(device->BeginBufferWrite(buffer, 12, 8), nullptr);
    device->DeleteBuffer(buffer);

    // The same description gives the same state object; another gives another.
    GfxBlendState blend;
    DeviceBlendState* first = device->CreateBlendState(blend);
    EXPECT_EQ(device->CreateBlendState(blend), first);
    blend.destinationBlend = 1;
    EXPECT_NE(device->CreateBlendState(blend), first);

    // A chunk's memory is writable for its frame; the next frame's handles are new.
    DynamicVBO& vbo = device->GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.GetChunk(16, 4, 2, 6, 0, chunk));
    ASSERT_NE(chunk.vertexPointer, nullptr);
    ASSERT_NE(chunk.indexPointer, nullptr);
    std::memset(chunk.vertexPointer, 0xAB, 64);
    std::memset(chunk.indexPointer, 0xCD, 12);
    vbo.ReleaseChunk(chunk, 4, 6);
    vbo.DrawChunk(chunk, 0, 0, nullptr, nullptr, 0);
    EXPECT_TRUE(vbo.IsHandleValid(chunk));
    vbo.NewFrame(DynamicVBO::AdvanceMainThreadFrame());
    EXPECT_FALSE(vbo.IsHandleValid(chunk));
    DynamicVBOChunkHandle tooLarge;
    EXPECT_FALSE(vbo.GetChunk(1u << 20, 1u << 10, 0, 0, 0, tooLarge)) << "1 GB is refused";

    device->BeginFrame();
    EXPECT_TRUE(device->IsInsideFrame());
    device->Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    device->EndFrame();
    device->PresentFrame();
    EXPECT_FALSE(device->IsInsideFrame());
    ONDREL_DELETE(device, kMemGfxDevice);
}
} // namespace

/*
 * Checks which Metal commands the device picks for texture copies, resolves and mip generation. A
 * copy becomes a blit copy, a draw for each level when the two formats differ, or a logged refusal
 * that leaves the destination alone. Results are judged by reading textures back after the GPU is
 * idle, or by the recorded commands when only the choice or the sizes matter.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/GfxDevice/Metal/MetalDeviceTestFixture.h"

namespace MetalCopiesTestsDetail
{
// Fills bytes with 1, 2, 3 and so on, wrapping from 255 to 0. Nearly all bytes are non-zero, so
// copied data stands out from an empty texture.
std::vector<uint8_t> Counting(size_t bytes)
{
    std::vector<uint8_t> data(bytes);
    std::iota(data.begin(), data.end(), uint8_t(1));
    return data;
}

// Makes a square texture directly on the Metal device, without a TextureID, for the calls that go
// to CopyTextureImpl.
NSRef<MTLTexture> MakeCopyTestTexture(uint32_t format, uint32_t size, uint32_t levels)
{
    MTLTextureDescriptor d;
    d.pixelFormat = format, d.width = d.height = size, d.mipmapLevelCount = levels;
    return GetMetalBackendDevice()->NewTextureWithDescriptor(&d);
}

RectInt Rect(int x, int y, int w, int h)
{
    RectInt r;
    r.x = x, r.y = y, r.width = w, r.height = h;
    return r;
}
} // namespace MetalCopiesTestsDetail

TEST_F(MetalDeviceTest, CopiesOfCompressedTextures)
{
    using namespace MetalCopiesTestsDetail;
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    const TextureID source = device.CreateTextureID(), destination = device.CreateTextureID();
    // Two bits per pixel make four pixels per byte, so 32 * 32 / 4 gives 256 bytes.
    const std::vector<uint8_t> data = Counting(32 * 32 / 4); // PVRTC 2 bits per pixel
    device.UploadTexture2D(source, 2, data.data(), data.size(), 32, 32, kTexFormatPVRTC_RGB2, 1, 0);
    device.UploadTexture2D(destination, 2, nullptr, 0, 32, 32, kTexFormatPVRTC_RGB2, 1, 0);
    {
        ScopedConsoleCapture console;
        device.CopyTextureRegion(source, 0, 0, Rect(0, 0, 16, 16), destination, 0, 0, 0, 0);
        EXPECT_EQ(console.text, "Metal: CopyTexture cannot be used with a subregion of a texture that has a PVRTC pixel format\n");
    }
    // The refused copy must not have touched the destination, so it still reads as zeros.
    EXPECT_EQ(ReadTexture(GetMetalTexture(destination)), std::vector<uint8_t>(data.size(), 0));
    device.CopyTexture(source, destination);
    EXPECT_FALSE(MetalActiveTargets.m_PassOpen) << "the next draw opens a new pass";
    // The copy is only recorded so far. It has to be submitted and finished before the CPU reads
    // the texture.
    device.Flush();
    MTLStandInWaitIdle();
    EXPECT_EQ(ReadTexture(GetMetalTexture(destination)), data);

    // Levels 1 to 3 of 256 x 256, and a 2 x 2 level copied as one 4 x 4 block.
    NSRef<MTLTexture> big = MakeCopyTestTexture(MTLPixelFormatEAC_RGBA8, 256, 9), bigCopy = MakeCopyTestTexture(MTLPixelFormatEAC_RGBA8, 256, 9);
    MetalCopyDescription copy;
    copy.source = big, copy.destination = bigCopy;
    copy.sourceLevel = copy.destinationLevel = 1;
    copy.width = copy.height = 128;
    copy.levelCount = 3;
    copy.blockSize = 4;
    device.CopyTextureImpl(copy);
    // Level 7 of a 256 texture is 256 >> 7, or 2 pixels wide, less than one block. The copy is
    // widened to the block size of 4.
    copy.sourceLevel = copy.destinationLevel = 7;
    copy.width = copy.height = 2;
    copy.levelCount = 1;
    device.CopyTextureImpl(copy);
    std::vector<int64_t> widths;
    for (const MTLCommandRecord* record : RecordedMetalCommands("copyFromTexture"))
        widths.push_back(record->args[4]);
    ASSERT_GE(widths.size(), 4u);
    // Earlier copies may be in the log too, so only the last four count: 128, 64 and 32 for levels
    // 1 to 3, then the widened 4.
    EXPECT_EQ(std::vector<int64_t>(widths.end() - 4, widths.end()), (std::vector<int64_t>{128, 64, 32, 4}));

    // A region outside the source copies nothing.
    ScopedConsoleCapture console;
    // 252 is a multiple of the block size, so only the bounds are at fault: 252 + 8 is 260, beyond
    // the 256 of level 0.
    copy.sourceX = 252;
    copy.sourceLevel = copy.destinationLevel = 0;
    copy.width = copy.height = 8;
    device.CopyTextureImpl(copy);
    EXPECT_NE(console.text.find("does not fit"), std::string::npos);
    device.DeleteTexture(source);
    device.DeleteTexture(destination);
}

TEST_F(MetalDeviceTest, CopiesBetweenRenderTargetFormatsDrawEachLevel)
{
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    const TextureID rgba = device.CreateTextureID(), bgra = device.CreateTextureID();
    device.UploadTexture2D(rgba, 2, nullptr, 0, 8, 8, kTexFormatRGBA32, 2, 0);
    device.UploadTexture2D(bgra, 2, nullptr, 0, 8, 8, kTexFormatBGRA32, 2, 0);
    // Counted beforehand so that copies recorded by the setup do not affect the check that this
    // copy adds none.
    const size_t copies = RecordedMetalCommands("copyFromTexture").size();
    device.CopyTexture(rgba, bgra);
    EXPECT_EQ(RecordedMetalCommands("copyFromTexture").size(), copies);
    EXPECT_EQ(RecordedMetalCommands("drawIndexedPrimitives").size(), 2u) << "one blit per level";
    device.DeleteTexture(rgba);
    device.DeleteTexture(bgra);
}

TEST_F(MetalDeviceTest, ResolvesShareTheResolvedTexture)
{
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    RenderColorSurfaceMetal* msaa = NewColor(4, 4, 2);
    RenderColorSurfaceMetal* single = NewColor(4, 4);
    ASSERT_TRUE(msaa->resolveTexture);
    device.ResolveColorSurface(msaa, single);
    // The same pointer on both sides shows that the resolve hands over the texture instead of
    // copying pixels. The lookup by texture ID must lead to it as well.
    EXPECT_EQ(single->texture.Get(), msaa->resolveTexture.Get());
    EXPECT_EQ(GetMetalTexture(single->textureID), msaa->resolveTexture.Get());

    RenderColorSurfaceMetal* mipped = NewColor(4, 4, 1, 7, kSurfaceHasMips);
    // Mip generation is a blit command, which Metal does not allow inside a render pass, so the
    // pass must be closed afterwards.
    device.BeforeDrawCall();
    device.GenerateMips(mipped);
    EXPECT_FALSE(MetalActiveTargets.m_PassOpen);
    EXPECT_EQ(RecordedMetalCommands("generateMipmapsForTexture").size(), 1u);
}

/*
 * Checks reading pixels back from Metal render targets on three paths: into an Image, into another
 * render texture, and into a raw screenshot buffer. The tests give a target known contents, by a
 * clear or by writing its texture memory directly, make it active, and compare bytes afterwards.
 * Rectangles count rows from the bottom, so the row pattern from FillRows reveals which way up a
 * result lands. Refused requests are recognised by captured console text, and a GPU copy needs a
 * flush and a wait before its result is read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/GfxDevice/Metal/MetalDeviceTestFixture.h"

namespace MetalReadbackTestsDetail
{
RenderTargetSetup Targets(RenderSurfaceBase* color, int face = -1)
{
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.cubemapFace = face;
    return setup;
}

// Rows of a 4x4 RGBA8 texture: row r holds r + 1 in every byte.
void FillRows(MTLTexture* texture, uint32_t slice = 0)
{
    // The slice adds 10 per index, so a value names both face and row: the last row of slice 3
    // holds 3 + 1 + 30 = 34. The write goes straight to the memory of mip 0 and issues no GPU
    // command.
    std::vector<uint8_t> bytes(texture->LevelSliceBytes(0));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i / texture->LevelRowBytes(0) + 1 + slice * 10);
    std::memcpy(texture->SliceBytes(0, slice), bytes.data(), bytes.size());
}

RectInt Rect(int x, int y, int w, int h)
{
    RectInt r;
    r.x = x, r.y = y, r.width = w, r.height = h;
    return r;
}
} // namespace MetalReadbackTestsDetail

TEST_F(MetalDeviceTest, ReadbackReturnsTheClearedPixelsAndBoundsTheRectangle)
{
    using namespace MetalReadbackTestsDetail;
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    RenderColorSurfaceMetal* color = NewColor(4, 4);
    device.SetRenderTargets(Targets(color));
    device.Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    Image image(4, 4, kTexFormatRGBA32);
    EXPECT_TRUE(device.ReadbackImage(image, Rect(0, 0, 4, 4), 0, 0)) << "a rectangle ending at the edge";
    EXPECT_EQ(image.GetImageData()[0], 255);
    EXPECT_EQ(image.GetImageData()[1], 0);
    EXPECT_EQ(image.GetImageData()[3], 255);
    // Readback ends the pass that held the clear, since the texture has the pixels once the pass
    // has stored them.
    EXPECT_FALSE(MetalActiveTargets.m_PassOpen);
    // The next pass keeps the contents.
    device.BeforeDrawCall();
    ASSERT_NE(device.GetCommandContext().GetPassDescriptor(), nullptr);
    // A Clear action here would wipe the contents a second time; the pending clear was used up by
    // the pass that readback closed.
    EXPECT_EQ(device.GetCommandContext().GetPassDescriptor()->colorAttachments[0]->loadAction, uint32_t(MTLLoadActionLoad));

    {
        ScopedConsoleCapture log;
        EXPECT_FALSE(device.ReadbackImage(image, Rect(1, 0, 4, 4), 0, 0));
        EXPECT_TRUE(log.text.find("Reading pixels out of bounds of the current active render texture") != std::string::npos);
        // The 2x2 source lies inside the target, but at destination x 3 it needs 3 + 2 = 5 columns
        // of an Image that has 4, so a different message is expected.
        EXPECT_FALSE(device.ReadbackImage(image, Rect(0, 0, 2, 2), 3, 0)) << "the destination is too small";
        EXPECT_TRUE(log.text.find("does not fit the destination") != std::string::npos);
    }

    RenderColorSurfaceMetal* memoryless = NewColor(4, 4, 1, 7, kSurfaceMemoryless);
    device.SetRenderTargets(Targets(memoryless));
    // A fresh capture starts empty, which shows that readback from a memoryless target fails
    // without a message.
    ScopedConsoleCapture quiet;
    EXPECT_FALSE(device.ReadbackImage(image, Rect(0, 0, 4, 4), 0, 0));
    EXPECT_EQ(quiet.text, "");
}

TEST_F(MetalDeviceTest, ReadbackFlipsRowsAndReadsTheActiveFace)
{
    using namespace MetalReadbackTestsDetail;
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    RenderColorSurfaceMetal* color = NewColor(4, 4);
    FillRows(color->texture.Get());
    device.SetRenderTargets(Targets(color));
    Image row(4, 1, kTexFormatRGBA32);
    ASSERT_TRUE(device.ReadbackImage(row, Rect(0, 0, 4, 1), 0, 0));
    EXPECT_EQ(row.GetImageData()[0], 4) << "row 0 without the inverted projection is the texture's last row";
    device.SetInvertProjectionMatrix(true);
    ASSERT_TRUE(device.ReadbackImage(row, Rect(0, 0, 4, 1), 0, 0));
    // With the inverted projection, row 0 is the texture's first row, which FillRows set to 1.
    EXPECT_EQ(row.GetImageData()[0], 1);
    device.SetInvertProjectionMatrix(false);

    // Whole rectangles land flipped at the destination offset, straight or through a conversion;
    // the destination's other pixels stay as they were.
    for (int32_t format : {int32_t(kTexFormatRGBA32), int32_t(kTexFormatRGB24)})
    {
        Image large(8, 8, format);
        std::memset(large.GetImageData(), 0xEE, size_t(large.GetRowBytes()) * 8);
        ASSERT_TRUE(device.ReadbackImage(large, Rect(0, 0, 4, 4), 2, 3)) << format;
        const int pixel = format == kTexFormatRGBA32 ? 4 : 3;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                // At offset (2, 3) the rectangle fills columns 2 to 5 and rows 3 to 6. Image row 3
                // gets 4 and row 6 gets 1.
                const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
                EXPECT_EQ(large.GetRowPtr(y)[x * pixel], inside ? 4 - (y - 3) : 0xEE) << format << " at " << x << ", " << y;
            }
    }

    RenderSurfaceBase* cube = device.CreateRenderColorSurface(device.CreateTextureID(), 4, 4, 1, 1, 7, kSurfaceDimensionCube, 0);
    m_Surfaces.push_back(cube);
    MTLTexture* cubeTexture = GetSurfaceTexture(cube);
    ASSERT_NE(cubeTexture, nullptr);
    ASSERT_EQ(cubeTexture->TextureType(), uint32_t(MTLTextureTypeCube));
    // Slice 3 alone is filled, so reading another face could not give 34.
    FillRows(cubeTexture, 3);
    device.SetRenderTargets(Targets(cube, 3));
    ASSERT_TRUE(device.ReadbackImage(row, Rect(0, 0, 4, 1), 0, 0));
    EXPECT_EQ(row.GetImageData()[0], 34);
}

TEST_F(MetalDeviceTest, RestrictedAndMemorylessSourcesAreRefused)
{
    using namespace MetalReadbackTestsDetail;
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    RenderColorSurfaceMetal* color = NewColor(4, 4);
    RenderColorSurfaceMetal* destination = NewColor(4, 4);
    color->texture->SetFramebufferOnly(true);
    device.SetRenderTargets(Targets(color));
    // One capture spans the calls below and keeps growing; the texts differ, so each match belongs
    // to its own call.
    ScopedConsoleCapture log;
    Image image(4, 4, kTexFormatRGBA32);
    device.ReadbackImage(image, Rect(0, 0, 4, 4), 0, 0);
    EXPECT_TRUE(log.text.find("Metal: Cannot read pixels from restricted buffer. Uncheck 'Metal Restricted backbuffer Use' in PlayerSettings.") != std::string::npos);
    device.GrabIntoRenderTexture(destination, nullptr, Rect(0, 0, 4, 4));
    EXPECT_TRUE(log.text.find("Metal: Cannot grab pixels into RenderTexture from restricted buffer. Uncheck 'Metal Restricted backbuffer Use' in PlayerSettings.") != std::string::npos);
    color->texture->SetFramebufferOnly(false);

    RenderColorSurfaceMetal* memoryless = NewColor(4, 4, 1, 7, kSurfaceMemoryless);
    device.SetRenderTargets(Targets(memoryless));
    device.GrabIntoRenderTexture(destination, nullptr, Rect(0, 0, 4, 4));
    EXPECT_TRUE(log.text.find("Metal: Cannot grab pixels into RenderTexture from memoryless texture. Remove memoryless flag from Texture.") != std::string::npos);
}

TEST_F(MetalDeviceTest, GrabsCopyOnTheGpuOrConvertOnTheCpu)
{
    using namespace MetalReadbackTestsDetail;
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    RenderColorSurfaceMetal* source = NewColor(4, 4);
    FillRows(source->texture.Get());
    RenderColorSurfaceMetal* same = NewColor(2, 2);
    device.SetRenderTargets(Targets(source));
    device.GrabIntoRenderTexture(same, nullptr, Rect(0, 0, 2, 2));
    EXPECT_EQ(RecordedMetalCommands("copyFromTexture").size(), 1u);
    device.Flush();
    MTLStandInWaitIdle();
    // The bottom two rows of the source (rows 3 and 4 counted from the top).
    EXPECT_EQ(ReadTexture(same->texture.Get())[0], 3);

    RenderColorSurfaceMetal* half = NewColor(2, 2, 1, 2); // RGBA16Float
    device.SetRenderTargets(Targets(source));
    device.GrabIntoRenderTexture(half, nullptr, Rect(1, 1, 2, 2));
    const std::vector<uint8_t> bytes = ReadTexture(half->texture.Get());
    uint16_t red;
    std::memcpy(&red, bytes.data(), 2);
    // Rows 1 and 2 counted from the bottom hold 3 and 2, and the upper one lands in the
    // destination's first row. 0x2004 has exponent 8 - 15 = -7 and fraction 4 / 1024, about
    // 0.00784, which is 2 / 255.
    EXPECT_EQ(red, 0x2004) << "3 / 255 as a half float: the CPU path converted to format 17";

    ScopedConsoleCapture log;
    // The size matches the destination, but 3 + 2 = 5 exceeds the source's 4 on both axes.
    device.GrabIntoRenderTexture(same, nullptr, Rect(3, 3, 2, 2));
    EXPECT_TRUE(log.text.find("does not fit") != std::string::npos);
}

TEST_F(MetalDeviceTest, ScreenshotsReadTheBackBufferWithinItsBounds)
{
    using namespace MetalReadbackTestsDetail;
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    device.Clear(kGfxClearColor, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    const int width = GetBackBufferColorSurfaceMetal().width, height = GetBackBufferColorSurfaceMetal().height;
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    // No target was set, so the clear went to the back buffer, and its green arrives in byte 1 of
    // each pixel.
    EXPECT_TRUE(device.CaptureScreenshot(rgba.data(), Rect(0, 0, width, height)));
    EXPECT_EQ(rgba[0], 0);
    EXPECT_EQ(rgba[1], 255);
    EXPECT_EQ(rgba[3], 255);
    ScopedConsoleCapture log;
    // One column too wide. The vector has room for exactly width * height pixels, so the refusal
    // has to come before anything is written.
    EXPECT_FALSE(device.CaptureScreenshot(rgba.data(), Rect(0, 0, width + 1, height)));
    EXPECT_TRUE(log.text.find("Reading pixels out of bounds") != std::string::npos);
}

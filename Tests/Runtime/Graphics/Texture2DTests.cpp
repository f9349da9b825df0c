// Texture2D on the recording device: initialisation checks, device sizes and level counts,
// padded and scaled uploads on devices that restrict sizes, level skipping, readability after
// apply, copy on write under a pending upload, and the messages of the pixel API and read-back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/MipMap.h"
#include "Tests/Runtime/Graphics/TextureTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace Texture2DTestsDetail
{
// Reduces a log to its texts. Tests compare the whole list, so an extra, missing or reordered
// message fails as well as a wrong one.
std::vector<std::string> Messages(const LogCapture& log)
{
    std::vector<std::string> messages;
    for (const CapturedLog& entry : log.Entries())
        messages.push_back(entry.message);
    return messages;
}
TEST_F(TextureTest, InitTextureRefusesBadSizesAndFormatsAndKeepsWhatItHad)
{
    // This 2x2 RGB24 state has to survive every refusal below; width and format are checked again
    // after each one.
    Texture2D* texture = Make(2, 2, kTexFormatRGB24);
    GetGraphicsCaps().supportsTextureFormat[kTexFormatRHalf] = false;
    GetGraphicsCaps().supportsTextureFormat[kTexFormatDXT1] = false;
    // 16385 is one above the largest accepted size. Formats 0 and 37 are refused as invalid
    // numbers, while kTexFormatRHalf is a valid number that was switched off above and so gets a
    // different message.
    const struct
    {
        int width, height, format;
        const char* message;
    } refused[] = {
        {16385, 4, kTexFormatRGBA32, "Texture has out of range width / height"},
        {4, -1, kTexFormatRGBA32, "Texture has out of range width / height"},
        {4, 4, 0, "TextureFormat is invalid!"},
        {4, 4, 37, "TextureFormat is invalid!"},
        {4, 4, kTexFormatRHalf, "TextureFormat 15 is not supported on this platform"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.message);
        LogCapture log;
        EXPECT_FALSE(texture->InitTexture(c.width, c.height, c.format, 0, 1, -1, 0, 2));
        EXPECT_EQ(Messages(log), std::vector<std::string>{c.message});
        EXPECT_EQ(texture->GetDataWidth(), 2);
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    }
    {
        LogCapture log;
        // The top level alone needs 16384 * 16384 * 16 bytes, which is 2^32 and no longer fits 32
        // bits, before any smaller level is added.
        EXPECT_FALSE(texture->InitTexture(16384, 16384, kTexFormatRGBAFloat, Texture2D::kMipmapMask, 1, -1, 0, 2));
        EXPECT_TRUE(log.Entries().empty()) << "a size that overflows is refused silently";
        EXPECT_EQ(texture->GetDataWidth(), 2);
    }
    // From here on the calls succeed and replace the 2x2 state, so they have to follow the
    // refusals.
    EXPECT_TRUE(texture->InitTexture(16384, 16384, kTexFormatDXT1Crunched, 0, 1, -1, 0, 2)) << "the largest size passes";
    EXPECT_TRUE(texture->InitTexture(8, 8, kTexFormatDXT1, 0, 1, -1, 0, 2)) << "block formats do not depend on the device";
}

TEST_F(TextureTest, DeviceSizesAndLevelCountsFollowTheSizeSupport)
{
    struct Case
    {
        // As the rows show, npot 0 rounds an uncompressed 6 up to 8, 1 does so only when there is
        // a mip chain, and 2 leaves it at 6.
        int width, format, flags, mipCount, npot;
        // Makes compressed sizes round to a power of two, 12 to 16, but not where npot is 2.
        bool needsPowerOfTwo;
        int wantSize, wantMips;
    };
    // Level counts follow the device size: 4, 2, 1 makes three, 6, 3, 1 also three, and 6 rounded
    // to 8 makes four. An explicit count of 2 is honoured without the mipmap flag, while 7, more
    // than a size of 4 can have, falls back to one level. DXT1 rounds 6 to 8 for every npot value
    // because its blocks are four texels wide.
    const Case cases[] = {
        {4, kTexFormatRGBA32, 0, -1, 2, false, 4, 1},
        {4, kTexFormatRGBA32, Texture2D::kMipmapMask, -1, 2, false, 4, 3},
        {4, kTexFormatRGBA32, 0, 2, 2, false, 4, 2},
        {4, kTexFormatRGBA32, Texture2D::kMipmapMask, 7, 2, false, 4, 1},
        {6, kTexFormatDXT1, 0, -1, 0, false, 8, 1},
        {6, kTexFormatDXT1, 0, -1, 1, false, 8, 1},
        {6, kTexFormatDXT1, 0, -1, 2, false, 8, 1},
        {6, kTexFormatRGBA32, Texture2D::kMipmapMask, -1, 2, false, 6, 3},
        {6, kTexFormatRGBA32, Texture2D::kMipmapMask, -1, 1, false, 8, 4},
        {6, kTexFormatRGBA32, Texture2D::kMipmapMask, -1, 0, false, 8, 4},
        {6, kTexFormatRGBA32, 0, -1, 1, false, 6, 1},
        {6, kTexFormatRGBA32, 0, -1, 0, false, 8, 1},
        {12, kTexFormatETC2_RGB, 0, -1, 1, true, 16, 1},
        {12, kTexFormatETC2_RGB, 0, -1, 2, true, 12, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " format " << c.format << " flags " << c.flags << " npot " << c.npot);
        // The capabilities are set before Make, so that initialisation already sees them.
        GetGraphicsCaps().npotSupport = c.npot;
        GetGraphicsCaps().compressedTexturesNeedPOT = c.needsPowerOfTwo;
        Texture2D* texture = Make(c.width, c.width, c.format, c.flags, c.mipCount);
        EXPECT_EQ(texture->GetGLWidth(), c.wantSize);
        EXPECT_EQ(texture->GetGLHeight(), c.wantSize);
        EXPECT_EQ(texture->GetMipCount(), c.wantMips);
        // The texel size follows the device size and not the data size: a 6 that is rounded to 8
        // gives 1/8.
        EXPECT_EQ(texture->GetTexelSize().x, 1.0f / c.wantSize);
        // The record holds every level the texture reports, at the data size.
        const size_t chain = CalculateMipMapChainSize(c.width, c.width, c.format, c.wantMips);
        EXPECT_EQ(static_cast<size_t>(texture->GetCompleteImageSize()), chain);
        EXPECT_GE(texture->GetPixelData()->data.size(), chain);
    }
}

// Uploads one size twice on a device that limits odd sizes to textures without mipmaps. The flat
// texture goes up unchanged, while the one with a chain needs 128x64 and is sent under two
// identifiers with different contents.
TEST_F(TextureTest, RestrictedSizesUploadAScaledAndAPaddedCopy)
{
    GetGraphicsCaps().npotSupport = 1;
    // Makes the device keep the uploaded bytes, which the pixel checks below read after
    // UploadTexture has returned.
    device.SetCopyReferencedUploads(true);
    Texture2D* flat = Make(100, 60, kTexFormatRGB24);
    flat->UploadTexture();
    ASSERT_EQ(device.Count(kGfxSlotUploadTexture2D), 1u);
    const RecordedGfxCall& direct = device.Last(kGfxSlotUploadTexture2D);
    EXPECT_EQ(direct.ints[2], 100);
    EXPECT_EQ(direct.ints[3], 60);
    EXPECT_EQ(direct.pointers[0], flat->GetPixelData()->GetImageData(0)) << "without padding the CPU data goes by reference";
    EXPECT_FALSE(flat->UsesSecondTexture());

    Texture2D* chained = Make(100, 60, kTexFormatRGB24, Texture2D::kMipmapMask);
    ImageRef level;
    ASSERT_TRUE(chained->GetImageRef(0, 0, level));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
        {
            uint8_t* p = level.GetRowPtr(y) + x * 3;
            // Red encodes the column and green the row, so a pixel tells where it came from. The
            // largest values, 99 * 2 = 198 and 59 * 4 = 236, still fit a byte.
            p[0] = static_cast<uint8_t>(x * 2), p[1] = static_cast<uint8_t>(y * 4), p[2] = 7;
        }
    device.ClearCalls();
    chained->UploadTexture();
    const std::vector<RecordedGfxCall> uploads = Calls(kGfxSlotUploadTexture2D);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].ints[0], chained->GetOwnTextureID().m_ID);
    EXPECT_EQ(uploads[1].ints[0], chained->GetSecondTextureID().m_ID);
    for (const RecordedGfxCall& upload : uploads)
    {
        EXPECT_EQ(upload.ints[2], 128);
        EXPECT_EQ(upload.ints[3], 64);
        EXPECT_EQ(upload.ints[4], kTexFormatRGB24);
        // A width of 128 halves down to 1 in eight levels, so the full chain is sent.
        EXPECT_EQ(upload.ints[5], 8);
    }
    // The second identifier: the data with its last column and row repeated.
    const std::vector<uint8_t>& padded = uploads[1].bytes;
    // Addresses the top level, which comes first in the bytes. Rows have the device width of 128
    // pixels, not the 100 of the data.
    auto pixel = [](const std::vector<uint8_t>& bytes, int x, int y) { return bytes.data() + (y * 128 + x) * 3; };
    // Inside the data the pixel is unchanged: 37 * 2 = 74 and 21 * 4 = 84. Column 120 repeats
    // column 99, giving 198, and row 63 repeats row 59, giving 236.
    EXPECT_EQ(pixel(padded, 37, 21)[0], 74);
    EXPECT_EQ(pixel(padded, 37, 21)[1], 84);
    EXPECT_EQ(pixel(padded, 120, 10)[0], 198);
    EXPECT_EQ(pixel(padded, 10, 63)[1], 236);
    // The texture identifier: the data scaled to the whole device size.
    const std::vector<uint8_t>& scaled = uploads[0].bytes;
    // Scaling spreads the 100 columns over 128, so column 64 shows source column 50 with red near
    // 100, and the last column comes close to 198. The bounds leave a few steps for the filter.
    EXPECT_LE(pixel(scaled, 0, 10)[0], 2);
    EXPECT_GE(pixel(scaled, 127, 10)[0], 195);
    EXPECT_NEAR(pixel(scaled, 64, 10)[0], 100, 3);
    EXPECT_GE(pixel(scaled, 10, 63)[1], 232);

    EXPECT_TRUE(chained->UsesSecondTexture());
    // After the padded upload GetTextureID answers with the second identifier, and the texel size
    // is that of the data, 1/100 and 1/60, not of the 128x64 device texture.
    EXPECT_EQ(chained->GetTextureID(), chained->GetSecondTextureID());
    EXPECT_EQ(chained->GetTexelSize().x, 1.0f / 100);
    EXPECT_EQ(chained->GetTexelSize().y, 1.0f / 60);
}

TEST_F(TextureTest, UploadsSkipTopLevelsForQualityAndTheDeviceLimit)
{
    struct Case
    {
        int width, height, flags, quality, maxSize;
        int wantWidth, wantHeight, wantMips;
        int skippedLevels; // -1: the stand-in pixel
    };
    // Quality 2 drops two levels of 64 (64, 32, then 16) but only one of 16 and none of 8, so it
    // does not go below 8. The device limit drops one level of 8192x8, leaving 4096x4 with 13
    // levels. Without a chain there is no smaller level to use, and a 1x1 texture goes up instead.
    const Case cases[] = {
        {64, 64, Texture2D::kMipmapMask, 2, 16384, 16, 16, 5, 2},
        {16, 16, Texture2D::kMipmapMask, 2, 16384, 8, 8, 4, 1},
        {8, 8, Texture2D::kMipmapMask, 2, 16384, 8, 8, 4, 0},
        {8192, 8, 0, 0, 4096, 1, 1, 1, -1},
        {8192, 8, Texture2D::kMipmapMask, 0, 4096, 4096, 4, 13, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " quality " << c.quality);
        GetGraphicsCaps().maxTextureSize = c.maxSize;
        // The quality is global and outlives each pass of the loop, so every row sets its own; the
        // last rows leave it at 0.
        Texture::SetGlobalTextureQuality(c.quality, false);
        Texture2D* texture = Make(c.width, c.height, kTexFormatRGBA32, c.flags);
        device.ClearCalls();
        device.SetCopyReferencedUploads(c.skippedLevels < 0);
        texture->UploadTexture();
        ASSERT_EQ(device.Count(kGfxSlotUploadTexture2D), 1u);
        const RecordedGfxCall& upload = device.Last(kGfxSlotUploadTexture2D);
        EXPECT_EQ(upload.ints[2], c.wantWidth);
        EXPECT_EQ(upload.ints[3], c.wantHeight);
        EXPECT_EQ(upload.ints[5], c.wantMips);
        if (c.skippedLevels < 0)
        {
            EXPECT_EQ(upload.ints[4], kTexFormatARGB32);
            EXPECT_EQ(upload.bytes, (std::vector<uint8_t>{0xFF, 0x80, 0x80, 0xFF}));
            continue;
        }
        const uint8_t* data = texture->GetPixelData()->GetImageData(0);
        // Bytes in front of the first uploaded level. For 64x64 with two skipped levels that is
        // 16384 + 4096 = 20480, and the size handed to the device shrinks by the same amount.
        const size_t skipped = CalculateMipMapChainSize(c.width, c.height, kTexFormatRGBA32, c.skippedLevels);
        EXPECT_EQ(upload.pointers[0], data + skipped) << "skipping moves into the data, it copies nothing";
        EXPECT_EQ(static_cast<size_t>(upload.ints[7]), texture->GetPixelData()->imageSize - skipped);
    }
}

TEST_F(TextureTest, ApplyingAsNoLongerReadableDropsTheCPUCopyAndKeepsTheDeviceTexture)
{
    Texture2D* kept = Make(4, 4);
    kept->UploadTexture();
    // The two flags together mark an upload from memory that the texture goes on using. The
    // texture applied as unreadable below passes only the first.
    EXPECT_EQ(device.Last(kGfxSlotUploadTexture2D).ints[6], kUploadTextureDataByReference | kUploadTextureKeepsCPUData);
    EXPECT_NE(kept->GetPixelData(), nullptr) << "a readable texture keeps its pixels";

    Texture2D* texture = Make(4, 4);
    texture->SetName("Dropped");
    device.ClearCalls();
    // The second argument gives up the CPU copy: the pixels still go up once, then the data is
    // released and the texture can be neither read nor reloaded.
    texture->Apply(false, true);
    ASSERT_EQ(device.Count(kGfxSlotUploadTexture2D), 1u);
    EXPECT_EQ(device.Last(kGfxSlotUploadTexture2D).ints[6], kUploadTextureDataByReference);
    EXPECT_EQ(texture->GetPixelData(), nullptr);
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_FALSE(texture->IsReloadable());
    {
        LogCapture log;
        ColorRGBA32 colors[16];
        EXPECT_FALSE(texture->GetPixels32(0, 0, 4, 4, 0, colors));
        EXPECT_EQ(Messages(log), std::vector<std::string>{"Texture 'Dropped' is not readable, the texture memory can not be accessed from "
                                                          "scripts. You can make the texture readable in the Texture Import Settings."});
    }
    // A readable texture can be reloaded, so kept has to be gone before the reload calls;
    // otherwise its own deletes and uploads would be counted with those of the dropped one.
    Forget(kept);
    DeleteObjectInternal(kept);
    device.ClearCalls();
    // Nothing is left to upload again, so an unforced reload leaves the device texture alone
    // instead of deleting what it could not restore.
    Texture::ReloadAllToGfxDevice(true, true, false);
    EXPECT_EQ(device.Count(kGfxSlotDeleteTexture), 0u);
    EXPECT_EQ(device.Count(kGfxSlotUploadTexture2D), 0u);
    Texture::ReloadAllToGfxDevice(true, false, true);
    EXPECT_EQ(device.Count(kGfxSlotDeleteTexture), 1u) << "a forced unload still deletes it";
}

// Pixels are shared by reference count. A writer that finds another holder copies them first, so
// an upload still waiting to run sees the bytes it was given; a sole owner writes in place.
TEST_F(TextureTest, WritersCopyPixelsAPendingUploadStillHolds)
{
    Texture2D* texture = Make(4, 4);
    FillPattern(*texture);
    texture->UploadTexture();
    Texture2DImageData* pending = texture->GetPixelData();
    ASSERT_EQ(device.Last(kGfxSlotUploadTexture2D).pointers[0], pending->GetImageData(0));
    pending->AddRef(); // as the device holds it until its command has run
    // A copy of the bytes, since comparing pending with itself later would prove nothing.
    const std::vector<uint8_t> before(pending->data.begin(), pending->data.end());
    const ColorRGBAf red(1, 0, 0, 1);
    texture->SetPixels(1, 0, 1, 1, 1, &red, 0);
    EXPECT_NE(texture->GetPixelData(), pending);
    EXPECT_EQ(std::vector<uint8_t>(pending->data.begin(), pending->data.end()), before);
    // Pixel (1, 0) starts four bytes into the image, after the one RGBA pixel at x = 0.
    const uint8_t* written = texture->GetPixelData()->GetImageData(0) + 4;
    EXPECT_EQ(std::vector<uint8_t>(written, written + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    // The untouched first pixel shows that the new block starts as a copy of the old one and is
    // not blank.
    EXPECT_EQ(texture->GetPixelData()->data[0], before[0]);
    // Balances the AddRef above. The texture has moved to its own block, so pending must not be
    // used after this line.
    pending->Release();

    Texture2DImageData* own = texture->GetPixelData();
    texture->SetPixels(0, 0, 1, 1, 1, &red, 0);
    EXPECT_EQ(texture->GetPixelData(), own) << "nobody else holds the pixels: written in place";
}

TEST_F(TextureTest, ThePixelCallsReportMisuseAndChangeNothing)
{
    Texture2D* texture = Make(4, 4);
    texture->SetName("Pixels");
    FillPattern(*texture);
    // Zero width with a height of 4 makes a texture that is initialised but has no area, unlike
    // the one below, which Make creates without any size.
    Texture2D* flat = Make(0, 4);
    flat->SetName("Flat");
    Texture2D* empty = Make();
    empty->SetName("Empty");
    // Taken before the calls and compared at the very end, so one check covers all the rejected
    // writes.
    const std::vector<uint8_t> before(texture->GetPixelData()->data.begin(), texture->GetPixelData()->data.end());
    ColorRGBAf colors[16];
    ColorRGBA32 bytes[16] = {};
    struct Case
    {
        const char* message;
        std::function<void()> call;
    };
    // Each call breaks one rule. The texture has one image and one level, so image 1 or -1 and
    // level 3 or -1 are out of range, and 15 colors are one short of 4 * 4. The texts are compared
    // in full, with the bracket that stays open.
    const Case cases[] = {
        {"GetPixelBilinear called on an undefined image (valid values are 0 - 0",
            [&] {
                const ColorRGBAf c = texture->GetPixelBilinear(1, 0.5f, 0.5f);
                // Four channels of 1.0 add up to 4, so a failed read gives opaque white.
                EXPECT_EQ(c.r + c.g + c.b + c.a, 4.0f) << "white";
            }},
        {"Invalid mip level", [&] { EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 3, colors)); }},
        {"GetPixels called on an undefined image (valid values are 0 - 0", [&] { EXPECT_FALSE(texture->GetPixels32(0, 0, 1, 1, 0, bytes, 1)); }},
        {"SetPixels called on an undefined image (valid values are 0 - 0", [&] { texture->SetPixels(0, 0, 1, 1, 1, colors, 0, -1); }},
        {"Invalid mip level", [&] { texture->SetPixels(0, 0, 1, 1, 1, colors, -1); }},
        {"SetPixels32 called with invalid number of pixels in the array", [&] { texture->SetPixels32(0, bytes, 15); }},
        {"Texture 'Flat' is degenerate (dimensions 0x4)", [&] { EXPECT_FALSE(flat->GetPixels(0, 0, 1, 1, 0, colors)); }},
        {"Texture 'Empty' has no data", [&] { EXPECT_EQ(empty->GetPixelBilinear(0, 0, 0).g, 1.0f); }},
        {"Texture rectangle is out of bounds (2 + 3 > 4)", [&] { EXPECT_FALSE(texture->GetPixels(2, 0, 3, 1, 0, colors)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        LogCapture log;
        c.call();
        EXPECT_EQ(Messages(log), std::vector<std::string>{c.message});
    }
    LogCapture quiet;
    // A width of zero counts as success: the call returns true and logs nothing, although its
    // height is 4.
    EXPECT_TRUE(texture->GetPixels(0, 0, 0, 4, 0, colors)) << "an empty rectangle reads nothing";
    EXPECT_TRUE(quiet.Entries().empty());
    EXPECT_EQ(std::vector<uint8_t>(texture->GetPixelData()->data.begin(), texture->GetPixelData()->data.end()), before);
}

TEST_F(TextureTest, ReadPixelsChecksItsRectangleAndClipsItToTheTexture)
{
    RecordingRenderSurface backBuffer = {};
    backBuffer.backBuffer = 1;
    RenderTargetSetup setup;
    setup.color[0] = &backBuffer;
    setup.colorCount = 1;
    // ReadPixels reads from the active target, so the back buffer is made active first. The row
    // about reading outside a frame depends on it.
    device.SetRenderTargetsImpl(setup);
    Texture2D* texture = Make(8, 8);
    Texture2D* packed = Make(8, 8, kTexFormatRGB565);
    struct Case
    {
        const char* what;
        Texture2D* texture;
        int image, x, y, width, height, destinationX, destinationY;
        bool insideFrame;
        const char* message; // nullptr: none
        // The rectangle that should reach the device after clipping, in source coordinates.
        int readX, readY, readWidth, readHeight; // -1: nothing read
    };
    // With a destination at x = 4 in a width of 8, four columns are left, so a width of 10 becomes
    // 4. An origin of (-2, -1) with 6x3 loses two columns and one row and reads 4x2 from (0, 0).
    const Case cases[] = {
        {"a destination at the width", texture, 0, 0, 0, 2, 2, 8, 0, true, "Trying to read pixels out of bounds", -1, 0, 0, 0},
        {"a negative destination", texture, 0, 0, 0, 2, 2, 0, -1, true, "Trying to read pixels out of bounds", -1, 0, 0, 0},
        {"a negative width", texture, 0, 0, 0, -2, 2, 0, 0, true, "Negative read pixels rectangle width|height", -1, 0, 0, 0},
        {"an undefined image", texture, 1, 0, 0, 2, 2, 0, 0, true, "ReadPixels called on undefined image 1 (valid values are 0 - 0", -1, 0, 0, 0},
        {"a format it cannot read", packed, 0, 0, 0, 2, 2, 0, 0, true,
            "Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf", -1, 0, 0, 0},
        {"the back buffer outside a frame is still read", texture, 0, 1, 2, 3, 4, 0, 0, false,
            "ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.", 1, 2, 3, 4},
        {"wider than the space left reads to the right edge", texture, 0, 0, 0, 10, 3, 4, 1, true, nullptr, 0, 0, 4, 3},
        {"a negative origin shrinks the rectangle", texture, 0, -2, -1, 6, 3, 0, 0, true, nullptr, 0, 0, 4, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.insideFrame)
            device.BeginFrame();
        // Cleared after BeginFrame, so that only calls made by ReadPixels are counted.
        device.ClearCalls();
        LogCapture log;
        c.texture->ReadPixels(c.image, c.x, c.y, c.width, c.height, c.destinationX, c.destinationY, 0);
        if (c.insideFrame)
            device.EndFrame();
        EXPECT_EQ(Messages(log), c.message != nullptr ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        if (c.readX < 0)
        {
            EXPECT_EQ(device.Count(kGfxSlotReadbackImage), 0u);
            continue;
        }
        ASSERT_EQ(device.Count(kGfxSlotReadbackImage), 1u);
        const RecordedGfxCall& read = device.Last(kGfxSlotReadbackImage);
        // The destination is passed on as given, even when a negative origin was cut off: the
        // first pixel that exists lands at the requested place.
        EXPECT_EQ(read.ints, (std::vector<int64_t>{c.readX, c.readY, c.readWidth, c.readHeight, c.destinationX, c.destinationY}));
    }
}

TEST_F(TextureTest, CrunchedDataThatCannotBeDecodedIsNotUploaded)
{
    // Thirty-two zero bytes do not form a Crunch stream, so decoding fails while reading its
    // header information.
    uint8_t stream[32] = {};
    Texture2D::UploadParameters parameters;
    parameters.textureID = TextureID(9);
    parameters.data = stream;
    parameters.dataSize = sizeof(stream);
    parameters.width = 8;
    parameters.height = 8;
    parameters.format = kTexFormatDXT1Crunched;
    parameters.device = &device;
    {
        LogCapture log;
        EXPECT_FALSE(Texture2D::UploadImageData(parameters));
        // Two messages in order: the decoder reports the bad stream first, then the upload reports
        // the failure with size, format number and level count.
        EXPECT_EQ(Messages(log), (std::vector<std::string>{"Failed getting crunch texture info.",
                                     "Failed to decompress Crunch texture data (size 8x8 format 28 mips 1)"}));
    }
    // Missing data is refused as well, and the count below covers this call together with the one
    // before.
    parameters.data = nullptr;
    EXPECT_FALSE(Texture2D::UploadImageData(parameters)) << "no stream, nothing to decode";
    EXPECT_EQ(device.Count(kGfxSlotUploadTexture2D), 0u);

    // Data that must be padded is decoded first: the stream is never padded as blocks.
    GetGraphicsCaps().npotSupport = 0;
    // With npotSupport at 0 a 100x60 texture needs a larger device size and would have to be
    // padded. The message still names 100x60, which shows that decoding is tried at the data size.
    Texture2D* texture = Make(100, 60, kTexFormatETC_RGB4Crunched);
    LogCapture log;
    texture->UploadTexture();
    EXPECT_EQ(Messages(log), std::vector<std::string>{"Failed to decompress Crunch texture data (size 100x60 format 64 mips 1)"});
    EXPECT_EQ(device.Count(kGfxSlotUploadTexture2D), 0u);
    // A failed decode leaves the texture marked as not uploaded.
    EXPECT_FALSE(texture->IsUploaded());
}

TEST_F(TextureTest, MipRebuildingFillsEveryStoredLevelAndRefusesBlockFormats)
{
    // 6 x 6 with a chain rounded to 8 x 8: four stored levels, one more than the data size has.
    GetGraphicsCaps().npotSupport = 1;
    Texture2D* texture = Make(6, 6, kTexFormatRGBA32, Texture2D::kMipmapMask);
    ASSERT_EQ(texture->GetMipCount(), 4);
    ImageRef top;
    ASSERT_TRUE(texture->GetImageRef(0, 0, top));
    // One color over the whole top level: averaging equal pixels gives the same color, so every
    // smaller level must hold it whatever the filter. A level that was left out would show other
    // bytes.
    top.ClearImage(ColorRGBA32(10, 20, 30, 40), 3);
    texture->RebuildMipMap();
    // Starts at 1 because level 0 was filled directly. Level 3 is the one that exists only through
    // rounding to 8.
    for (int level = 1; level < 4; ++level)
    {
        ImageRef view;
        // ASSERT, because the lines below read through the view.
        ASSERT_TRUE(texture->GetImageRef(0, level, view)) << level;
        EXPECT_EQ(view.GetImageData()[0], 10) << level;
        EXPECT_EQ(view.GetImageData()[3], 40) << level;
    }
    Texture2D* blocks = Make(8, 8, kTexFormatETC2_RGB, Texture2D::kMipmapMask);
    LogCapture log;
    // The refusal is a logged message, since the call returns nothing that a caller could test.
    blocks->RebuildMipMap();
    EXPECT_EQ(Messages(log), std::vector<std::string>{"Rebuilding mipmaps of compressed textures is not supported"});

    Texture2D* empty = Make();
    ImageRef destination;
    // A texture that was never initialised has no image to copy, and the call reports that by
    // returning false.
    EXPECT_FALSE(empty->ExtractImage(destination, kBlitCopy, true, 0));
}
} // namespace Texture2DTestsDetail

// Decoding PNG and JPEG bytes into Texture2D pixels, with pictures made by libpng's and
// libjpeg's own writers: every colour layout, the row order, storage reuse and mip chains, the
// fallback picture, the texture's limits, the JPEG data source's fills, and damaged input.
#include "Runtime/Graphics/ImageLoading.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Tests/Runtime/Graphics/PictureWriters.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
using PictureWriters::PictureRgba;
using PictureWriters::PicturePixel;
using PictureWriters::PicturePixelFunction;
using PictureWriters::TestJpegForm;
using PictureWriters::TestPngForm;
using PictureWriters::WriteTestJpeg;
using PictureWriters::WriteTestPng;

// Fixture that owns the textures of one test. MakeTexture remembers each texture it produces, and
// TearDown deletes them all. gtest calls TearDown before the fixture's members are destroyed, so
// the textures go while m_Classes still exists.
class ImageLoadingTest : public ::testing::Test
{
protected:
    // The fixture keeps ownership of the returned texture. A test must not delete it itself,
    // because TearDown would then delete it a second time.
    Texture2D* MakeTexture()
    {
        Texture2D* texture = RegisteredClassesScope::Produce<Texture2D>(ClassType::Texture2D);
        m_Textures.push_back(texture);
        return texture;
    }
    void TearDown() override
    {
        for (Texture2D* texture : m_Textures)
            DeleteObjectInternal(texture);
    }
    // The texture pixel that shows picture pixel (x, y): the picture's top row is the last row.
    static const uint8_t* PixelAt(Texture2D& texture, int x, int y)
    {
        // The view is local, but the pointer handed back leads into the texture's own storage, so
        // fetch it again after any decode that may reallocate. A texture without a level 0 image
        // gives null.
        ImageRef view;
        if (!texture.GetImageRef(0, 0, view))
            return nullptr;
        // With a height of 9, picture row 0 is texture row 8 and picture row 8 is texture row 0.
        // The column step comes from the format, 4 bytes for ARGB32 and 3 for RGB24, so the PNG
        // and JPEG tests can share this helper.
        return view.GetRowPtr(view.GetHeight() - 1 - y) + x * GetBytesPerPixel(view.GetFormat());
    }

    RegisteredClassesScope m_Classes;
    std::vector<Texture2D*> m_Textures;
};
} // namespace

TEST_F(ImageLoadingTest, PngLayoutsBecomeArgbWithTheTopRowLast)
{
    const struct
    {
        const char* name;
        TestPngForm form;
        // False for the layouts that carry no transparency; their pixels must come out with alpha
        // 255.
        bool hasAlpha;
        // True when the file stores a single brightness. The test then expects the picture's red
        // value in red, green and blue alike.
        bool gray;
    } cases[] = {
        {"rgb", {PNG_COLOR_TYPE_RGB, 8, false}, false, false},
        {"rgba", {PNG_COLOR_TYPE_RGBA, 8, false}, true, false},
        {"gray", {PNG_COLOR_TYPE_GRAY, 8, false}, false, true},
        {"gray alpha", {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false}, true, true},
        {"palette with transparency", {PNG_COLOR_TYPE_PALETTE, 8, false}, true, false},
        {"16-bit rgba", {PNG_COLOR_TYPE_RGBA, 16, false}, true, false},
        {"interlaced rgba", {PNG_COLOR_TYPE_RGBA, 8, true}, true, false},
    };
    // Neither side is a multiple of 8, so the interlaced case has to cope with passes that end in
    // the middle of the 8 x 8 interlacing pattern.
    constexpr int kWidth = 13, kHeight = 9;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool palette = c.form.colorType == PNG_COLOR_TYPE_PALETTE;
        // The same function feeds the writer and the comparison. The palette picture repeats the
        // colours of picture row 0 on every row; at a width of 13 the modulo never wraps, but it
        // keeps the column within 16 colours if the width grows.
        const auto expected = [&](int x, int y) { return palette ? PicturePixel(x % 16, 0) : PicturePixel(x, y); };
        const std::vector<uint8_t> bytes = WriteTestPng(kWidth, kHeight, c.form, expected);
        ASSERT_FALSE(bytes.empty());
        Texture2D* texture = MakeTexture();
        LogCapture log;
        // The first flag asks for compression and the second for a texture that is not readable.
        // With both off, the pixels can be compared byte by byte.
        ASSERT_TRUE(DecodeImageToTexture(*texture, bytes.data(), static_cast<uint32_t>(bytes.size()), false, false));
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
        ASSERT_EQ(texture->GetDataWidth(), kWidth);
        ASSERT_EQ(texture->GetDataHeight(), kHeight);
        for (int y = 0; y < kHeight; ++y)
        {
            for (int x = 0; x < kWidth; ++x)
            {
                const PictureRgba want = expected(x, y);
                const uint8_t* got = PixelAt(*texture, x, y);
                const uint8_t wantA = c.hasAlpha ? want.a : 255;
                const uint8_t wantR = want.r, wantG = c.gray ? want.r : want.g, wantB = c.gray ? want.r : want.b;
                // ARGB32 is laid out in memory as alpha, red, green, blue, so got[0] is the alpha.
                // ASSERT ends the whole test at the first wrong pixel instead of printing up to
                // 117 failures for one broken layout.
                ASSERT_TRUE(got[0] == wantA && got[1] == wantR && got[2] == wantG && got[3] == wantB)
                    << "pixel " << x << "," << y << ": " << int(got[0]) << " " << int(got[1]) << " " << int(got[2]) << " " << int(got[3]);
            }
        }
        // An intact picture must decode without a single log entry, warnings included.
        EXPECT_TRUE(log.Entries().empty());
    }
}

TEST_F(ImageLoadingTest, JpegLayoutsBecomeRgbWithTheTopRowLast)
{
    // Top half red, bottom half blue: the texture's last row shows the red.
    const auto halves = [](int, int y) { return y < 8 ? PictureRgba{230, 20, 20, 255} : PictureRgba{20, 20, 230, 255}; };
    // The gray picture has its edge at the same row as the coloured one, so one list of sample
    // rows serves both.
    const auto gray = [](int, int y) { return y < 8 ? PictureRgba{200, 200, 200, 255} : PictureRgba{40, 40, 40, 255}; };
    const struct
    {
        const char* name;
        TestJpegForm form;
        bool grayPicture;
    } cases[] = {{"baseline", {JCS_RGB, 3, false}, false}, {"progressive", {JCS_RGB, 3, true}, false}, {"gray", {JCS_GRAYSCALE, 1, false}, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const PicturePixelFunction pixel = c.grayPicture ? PicturePixelFunction(gray) : PicturePixelFunction(halves);
        const std::vector<uint8_t> bytes = WriteTestJpeg(24, 16, c.form, pixel);
        Texture2D* texture = MakeTexture();
        ASSERT_TRUE(DecodeImageToTexture(*texture, bytes.data(), static_cast<uint32_t>(bytes.size()), false, false));
        // JPEG has no alpha channel, so the result is RGB24 even for the grayscale file, whose one
        // channel is spread over all three.
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
        ASSERT_EQ(texture->GetDataWidth(), 24);
        ASSERT_EQ(texture->GetDataHeight(), 16);
        // JPEG is lossy and smears colours close to an edge. These rows keep at least three rows
        // away from the change between rows 7 and 8, which lets a tolerance of 12 hold; row 3 must
        // still be red and row 12 blue.
        for (int y : {0, 3, 12, 15})
        {
            const PictureRgba want = pixel(5, y);
            const uint8_t* got = PixelAt(*texture, 5, y);
            EXPECT_NEAR(got[0], want.r, 12) << y;
            EXPECT_NEAR(got[1], want.g, 12) << y;
            EXPECT_NEAR(got[2], want.b, 12) << y;
        }
    }
}

TEST_F(ImageLoadingTest, TexturesOfTheSameSizeAndFormatAreReusedAndMipChainsFollowTheTexture)
{
    const std::vector<uint8_t> png = WriteTestPng(16, 8, {PNG_COLOR_TYPE_RGBA, 8, false}, &PicturePixel);
    const uint32_t size = static_cast<uint32_t>(png.size());

    Texture2D* same = MakeTexture();
    ASSERT_TRUE(same->Reallocate(16, 8, kTexFormatARGB32, 0, 1, -1, 0, 2));
    // The address of the pixels is kept, because an equal size and format alone would not show
    // whether the storage had been replaced by a new block.
    const uint8_t* storage = same->GetPixelData()->data.data();
    ASSERT_TRUE(DecodeImageToTexture(*same, png.data(), size, false, false));
    EXPECT_EQ(same->GetPixelData()->data.data(), storage) << "no reallocation";

    Texture2D* otherFormat = MakeTexture();
    // The size matches but the byte order does not. Reusing this storage unchanged would show
    // alpha in the wrong channel, so the decoder has to switch the format.
    ASSERT_TRUE(otherFormat->Reallocate(16, 8, kTexFormatRGBA32, 0, 1, -1, 0, 2));
    ASSERT_TRUE(DecodeImageToTexture(*otherFormat, png.data(), size, false, false));
    EXPECT_EQ(otherFormat->GetTextureFormat(), kTexFormatARGB32);

    Texture2D* mipmapped = MakeTexture();
    // A 4 x 4 chain has the levels 4, 2 and 1. Decoding a 16 x 8 picture into it must keep the
    // wish for mipmaps but rebuild the chain as 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
    ASSERT_TRUE(mipmapped->Reallocate(4, 4, kTexFormatARGB32, Texture2D::kAllocateMipMaps, 1, -1, 0, 2));
    EXPECT_EQ(mipmapped->GetMipCount(), 3);
    ASSERT_TRUE(DecodeImageToTextureAndApply(*mipmapped, png.data(), size, false, false));
    EXPECT_EQ(mipmapped->GetMipCount(), 5) << "the full chain of 16 x 8";
    ImageRef smallest;
    // Levels count from 0, so the last of five is level 4.
    ASSERT_TRUE(mipmapped->GetImageRef(0, 4, smallest));
    EXPECT_EQ(smallest.GetWidth(), 1);

    // A fresh texture never asked for mipmaps, so the decoder must not add any.
    Texture2D* single = MakeTexture();
    ASSERT_TRUE(DecodeImageToTexture(*single, png.data(), size, false, false));
    EXPECT_EQ(single->GetMipCount(), 1);
    EXPECT_FALSE(single->HasMipMap());
}

TEST_F(ImageLoadingTest, BytesThatAreNoPictureGiveTheQuestionMark)
{
    static const uint8_t kText[] = "not a picture";
    // Only the first byte agrees with a real PNG signature. A check that looks at that byte alone
    // would send these bytes to the PNG decoder, which has to refuse them.
    static const uint8_t kFakePng[] = {0x89, 'N', 'O', 'P', 'E'};
    static const uint8_t kFakeJpeg[] = {0xFF, 0xD8, 0xFF, 0x00};
    const struct
    {
        const char* name;
        // The first two cases split the ways of having no data: a null pointer with a size of 10,
        // and a valid pointer with a size of 0.
        const uint8_t* bytes;
        uint32_t size;
    } cases[] = {{"null", nullptr, 10}, {"empty", kText, 0}, {"text", kText, sizeof(kText)}, {"png signature only", kFakePng, sizeof(kFakePng)},
        {"jpeg markers only", kFakeJpeg, sizeof(kFakeJpeg)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D* texture = MakeTexture();
        // The fallback counts as success: the call returns true although nothing could be decoded.
        // A caller has to look at the texture to notice.
        ASSERT_TRUE(DecodeImageToTexture(*texture, c.bytes, c.size, false, true));
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
        ASSERT_EQ(texture->GetDataWidth(), 8);
        ASSERT_EQ(texture->GetDataHeight(), 8);
        EXPECT_FALSE(texture->IsReadable());
        ImageRef view;
        // The texture is already marked as not readable, yet its pixels are still present, because
        // decoding alone does not upload and drop them.
        ASSERT_TRUE(texture->GetImageRef(0, 0, view));
        EXPECT_EQ(std::memcmp(view.GetImageData(), kQuestionMarkImage, sizeof(kQuestionMarkImage)), 0);
    }
    // The picture itself: red at these (column, row) cells, row 0 first, white elsewhere.
    const std::set<std::pair<int, int>> red = {{3, 0}, {4, 0}, {3, 1}, {4, 1}, {3, 3}, {4, 3}, {4, 4}, {5, 4}, {1, 5}, {2, 5}, {5, 5}, {6, 5},
        {1, 6}, {2, 6}, {5, 6}, {6, 6}, {2, 7}, {3, 7}, {4, 7}, {5, 7}};
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
        {
            // Three bytes per cell with no padding between rows: cell (4, 4) starts at (4 * 8 + 4)
            // * 3 = 108. The dot of the mark sits in rows 0 and 1 and its arch in rows 5 to 7, so
            // the array is stored bottom row first, like a texture.
            const uint8_t* p = kQuestionMarkImage + (row * 8 + column) * 3;
            const bool isRed = red.count({column, row}) != 0;
            EXPECT_TRUE(p[0] == 255 && p[1] == (isRed ? 0 : 255) && p[2] == (isRed ? 0 : 255)) << column << "," << row;
        }

    Texture2D* prepared = MakeTexture();
    dynamic_array<uint8_t> temporary(kMemTexture);
    // The PNG step on its own reports failure and leaves the texture at 0 x 0. The question mark
    // is added by DecodeImageToTexture, so code that calls this step directly must check the
    // result.
    EXPECT_FALSE(DecodePngToTexture(*prepared, nullptr, 0, false, kTexFormatARGB32, temporary));
    EXPECT_EQ(prepared->GetDataWidth(), 0);
    EXPECT_EQ(prepared->GetDataHeight(), 0);
}

TEST_F(ImageLoadingTest, ReallocateRefusesWhatTheTextureCannotHoldAndChangesNothing)
{
    Texture2D* texture = MakeTexture();
    ASSERT_TRUE(texture->Reallocate(2, 2, kTexFormatRGB24, 0, 1, -1, 0, 2));
    EXPECT_EQ(texture->GetPixelData()->data[0], 0xCD) << "new pixels are filled unless asked otherwise";
    const struct
    {
        // 16385 is one more than the largest side. Formats 0 and 999 are unknown, while
        // kTexFormatRHalf is a known format that gets switched off below, which is why it earns a
        // different message.
        int width, height, format;
        const char* message;
    } cases[] = {{16385, 4, kTexFormatRGB24, "Texture has out of range width / height"}, {4, 16385, kTexFormatRGB24, "Texture has out of range width / height"},
        {4, 4, 0, "TextureFormat is invalid!"}, {4, 4, 999, "TextureFormat is invalid!"},
        {4, 4, kTexFormatRHalf, "TextureFormat 15 is not supported on this platform"}};
    ScopedGraphicsCaps caps;
    GetGraphicsCaps().supportsTextureFormat[kTexFormatRHalf] = false;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        // A new capture for each case, so that exactly one entry means one message from this call
        // alone.
        LogCapture log;
        EXPECT_FALSE(texture->Reallocate(c.width, c.height, c.format, 0, 1, -1, 0, 2));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.message);
        // The cases share one texture, so a refusal that changed it would also spoil the starting
        // point of the next case.
        EXPECT_EQ(texture->GetDataWidth(), 2);
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    }

    // A picture wider than the limit falls back to the question mark.
    const std::vector<uint8_t> wide = WriteTestPng(16385, 1, {PNG_COLOR_TYPE_GRAY, 8, false}, &PicturePixel);
    LogCapture log;
    ASSERT_TRUE(DecodeImageToTexture(*texture, wide.data(), static_cast<uint32_t>(wide.size()), false, false));
    // One message and no more: the wide size is refused once, and the 8 x 8 fallback then fits
    // without a complaint.
    EXPECT_EQ(log.Count("Texture has out of range width / height"), 1u);
    EXPECT_EQ(texture->GetDataWidth(), 8);

    // Compression is not available on this device: the picture arrives uncompressed.
    const std::vector<uint8_t> png = WriteTestPng(4, 4, {PNG_COLOR_TYPE_RGB, 8, false}, &PicturePixel);
    ASSERT_TRUE(DecodeImageToTexture(*texture, png.data(), static_cast<uint32_t>(png.size()), true, false));
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);

    // Applying a texture that is not readable drops its pixels after the upload.
    ASSERT_TRUE(DecodeImageToTextureAndApply(*texture, png.data(), static_cast<uint32_t>(png.size()), false, true));
    EXPECT_EQ(texture->GetPixelData(), nullptr);
}

TEST_F(ImageLoadingTest, TheJpegSourceAppendsTheEndMarkerToShortFills)
{
    const struct
    {
        size_t inputSize;
        // A fill reads at most 65536 bytes and adds the two marker bytes only when it got fewer.
        // So 10 gives 12 and 65535 gives 65537, the largest fill, while 65536 is full and stays
        // unmarked. The buffer therefore needs room for one byte more than a full read.
        size_t firstFill;
        bool firstHasMarker;
    } cases[] = {{10, 12, true}, {65535, 65537, true}, {65536, 65536, false}, {70000, 65536, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.inputSize);
        // The filler holds no 0xFF, so a marker found at the end of a fill cannot come from the
        // input.
        std::vector<uint8_t> data(c.inputSize, 0x42);
        MemoryRange range{data.data(), data.size()};
        ImageDecoderInput input{&range, &ReadFromMemoryRange};
        jpeg_decompress_struct decompressor;
        jpeg_error_mgr errors;
        // libjpeg needs the error manager in place before jpeg_create_decompress, which may
        // already report through it.
        decompressor.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&decompressor);
        SetJpegMemorySource(&decompressor, &input);
        jpeg_source_mgr* source = decompressor.src;
        // The first fill has happened by the time SetJpegMemorySource returns; nothing here asks
        // for it.
        ASSERT_EQ(source->bytes_in_buffer, c.firstFill);
        const JOCTET* end = source->next_input_byte + source->bytes_in_buffer;
        EXPECT_EQ(c.firstHasMarker, end[-2] == 0xFF && end[-1] == JPEG_EOI);

        source->skip_input_data(&decompressor, 0);
        source->skip_input_data(&decompressor, -5);
        EXPECT_EQ(source->bytes_in_buffer, c.firstFill) << "skips of 0 or less do nothing";
        // Skipping past everything: from then on each fill holds the marker alone.
        source->skip_input_data(&decompressor, static_cast<long>(c.inputSize + 100000));
        // Two rounds show that the marker is offered again and again. A decoder that runs out of
        // data thus meets an end of image, and the fill returns true rather than asking libjpeg to
        // suspend.
        for (int fill = 0; fill < 2; ++fill)
        {
            ASSERT_TRUE(source->fill_input_buffer(&decompressor));
            ASSERT_EQ(source->bytes_in_buffer, 2u);
            EXPECT_EQ(source->next_input_byte[0], 0xFF);
            EXPECT_EQ(source->next_input_byte[1], JPEG_EOI);
        }
        jpeg_destroy_decompress(&decompressor);
    }
}

TEST_F(ImageLoadingTest, DamagedPicturesNeverCrashAndGiveThePictureOrTheFallback)
{
    // The interlaced PNG and the progressive JPEG are both built up over several passes, so damage
    // can strike after part of the picture has been decoded.
    const std::vector<uint8_t> png = WriteTestPng(20, 10, {PNG_COLOR_TYPE_RGBA, 8, true}, &PicturePixel);
    const std::vector<uint8_t> jpeg = WriteTestJpeg(20, 10, {JCS_RGB, 3, true}, &PicturePixel);
    const std::vector<uint8_t> cmyk = WriteTestJpeg(20, 10, {JCS_CMYK, 4, false}, &PicturePixel);
    Texture2D* texture = MakeTexture();
    LogCapture log;
    ASSERT_TRUE(DecodeImageToTexture(*texture, cmyk.data(), static_cast<uint32_t>(cmyk.size()), false, false));
    EXPECT_EQ(texture->GetDataWidth(), 8) << "CMYK is not decoded";
    for (const std::vector<uint8_t>* picture : {&png, &jpeg})
    {
        // About 40 cuts for each picture. The lower bound of 1 matters for pictures under 40
        // bytes, where the division gives 0 and the loop would never advance.
        for (size_t cut = 1; cut < picture->size(); cut += std::max<size_t>(1, picture->size() / 40))
        {
            // A copy of exactly the kept bytes, so that reading past them shows under the sanitizer.
            std::vector<uint8_t> truncated(picture->begin(), picture->begin() + static_cast<std::ptrdiff_t>(cut));
            ASSERT_TRUE(DecodeImageToTexture(*texture, truncated.data(), static_cast<uint32_t>(truncated.size()), false, false)) << cut;
            // A cut picture may still be shown at its full width of 20 or be replaced by the
            // fallback of width 8, but no other size may appear.
            EXPECT_TRUE(texture->GetDataWidth() == 8 || texture->GetDataWidth() == 20) << cut;
        }
        for (size_t at = 0; at < picture->size(); at += 3)
        {
            std::vector<uint8_t> flipped = *picture;
            // XOR with a value other than zero always changes the byte, and the fresh copy keeps
            // the damage to one byte at a time.
            flipped[at] ^= 0xA5;
            ASSERT_TRUE(DecodeImageToTexture(*texture, flipped.data(), static_cast<uint32_t>(flipped.size()), false, false)) << at;
            // JPEG headers carry no checksum, so a changed byte may declare another size. That is
            // why only the texture limit is checked here, not a width of 20.
            EXPECT_TRUE(texture->GetDataWidth() == 8 || texture->GetDataHeight() <= 16384) << at;
        }
    }
}

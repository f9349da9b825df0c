// The PNG decoder's transforms beyond the plain layouts: packed grey, the file's gamma, chunk
// checksums (refused in the header, tolerated in the image data), the compress path, and
// pixels against libpng's and libjpeg's own decoding of the same bytes.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ImageLoading.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Tests/Runtime/Graphics/PictureWriters.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace ImageDecodersTestsDetail
{
// Writes PNG and JPEG pictures into memory, loads them through LoadImageData and compares the
// texture's bytes with worked values or with what libpng and libjpeg decode themselves. Damaged
// pictures are made from good ones by changing a checksum byte or cutting the data. The fixture
// keeps the textures it produces and deletes them after each test, and its At method turns picture
// coordinates into the texture's bottom-up rows. Pixels loaded from PNG are compared with alpha
// first, those from JPEG as plain RGB.
void Append(png_structp png, png_bytep data, png_size_t length)
{
    // This is the vector whose address WritePng passed to png_set_write_fn.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Memory needs no flush, but given a null function libpng would use its default one, which treats
// the vector's address as a stdio file.
void NoFlush(png_structp) {}

// A PNG of packed rows as given; gamma 0 writes no gAMA chunk.
std::vector<uint8_t> WritePng(int width, int height, int colorType, int bitDepth, const std::vector<std::vector<uint8_t>>& rows, double gamma)
{
    std::vector<png_bytep> pointers;
    // The pointers borrow the caller's rows, which must stay alive until the image is written. The
    // cast drops const because libpng takes pointers to non-const bytes.
    for (const auto& row : rows)
        pointers.push_back(const_cast<png_bytep>(row.data()));
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here. Both structures are then freed and the caller
    // gets an empty vector.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, &Append, &NoFlush);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (gamma > 0.0)
        png_set_gAMA(png, info, gamma);
    png_write_info(png, info);
    // No packing transform is set, so the rows must already have the file's bit depth: four pixels
    // of 4-bit grey are two bytes.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The offset of a chunk's checksum, or 0.
size_t ChunkChecksumOffset(const std::vector<uint8_t>& png, const char* type)
{
    // Chunks begin after the 8-byte PNG signature, so no checksum can be at offset 0 and 0 is free
    // to mean not found.
    size_t at = 8;
    // A chunk has 4 bytes each of length, type and checksum around its data, so at least 12 must
    // remain. IHDR starts at 8 with 13 bytes of data: its checksum is at 8 + 8 + 13 = 29 and the
    // next chunk starts at 33.
    while (at + 12 <= png.size())
    {
        const uint32_t length = (uint32_t(png[at]) << 24) | (uint32_t(png[at + 1]) << 16) | (uint32_t(png[at + 2]) << 8) | png[at + 3];
        if (std::memcmp(&png[at + 4], type, 4) == 0)
            return at + 8 + length;
        at += 12 + length;
    }
    return 0;
}

class ImageDecodersTest : public ::testing::Test
{
protected:
    // This runs before the fixture's members are destroyed, so the textures are deleted while the
    // class registration is still in place.
    void TearDown() override
    {
        for (Texture2D* texture : m_Textures)
            DeleteObjectInternal(texture);
    }
    Texture2D* Load(const std::vector<uint8_t>& bytes, bool expectTrue = true)
    {
        Texture2D* texture = RegisteredClassesScope::Produce<Texture2D>(ClassType::Texture2D);
        // Recorded before loading, so the texture is deleted even when the expectation below
        // fails.
        m_Textures.push_back(texture);
        EXPECT_EQ(LoadImageData(*texture, bytes.data(), static_cast<uint32_t>(bytes.size()), false, false), expectTrue);
        return texture;
    }
    static bool IsPlaceholder(Texture2D& texture)
    {
        // The 192 bytes compared are 8 × 8 pixels of 3 bytes. Width and format are tested first,
        // so a picture of another width or format is ruled out before its bytes are compared.
        return texture.GetDataWidth() == 8 && texture.GetTextureFormat() == kTexFormatRGB24 &&
            std::memcmp(texture.GetPixelData()->data.data(), kLoadImagePlaceholder, 192) == 0;
    }
    // The texture's bytes of picture pixel (x, y) (the top row is the texture's last).
    static const uint8_t* At(Texture2D& texture, int x, int y)
    {
        const int bpp = GetBytesPerPixel(texture.GetTextureFormat());
        // In a picture two rows high, y = 0 is texture row 2 - 1 - 0 = 1.
        return texture.GetPixelData()->data.data() + (static_cast<size_t>(texture.GetDataHeight() - 1 - y) * texture.GetDataWidth() + x) * bpp;
    }

    RegisteredClassesScope m_Classes;
    std::vector<Texture2D*> m_Textures;
};

TEST_F(ImageDecodersTest, PackedGreyAndTheFileGamma)
{
    // Grey 4-bit: each value v becomes v * 17 in all three colours.
    std::vector<std::vector<uint8_t>> rows(2, std::vector<uint8_t>(2));
    // Each byte holds two pixels, the left one in the high half: 0x01 is 0 then 1.
    rows[0] = {0x01, 0x23};
    rows[1] = {0xCD, 0xEF};
    Texture2D* grey = Load(WritePng(4, 2, PNG_COLOR_TYPE_GRAY, 4, rows, 0.0));
    ASSERT_EQ(grey->GetDataWidth(), 4);
    for (int i = 0; i < 8; ++i)
    {
        const int values[8] = {0, 1, 2, 3, 0xC, 0xD, 0xE, 0xF};
        const uint8_t* p = At(*grey, i % 4, i / 4);
        // Alpha comes first and is 255, as the file has none. The factor 17 spreads 0 to 15 over
        // the full byte range, 15 * 17 = 255.
        EXPECT_TRUE(p[0] == 255 && p[1] == values[i] * 17 && p[2] == values[i] * 17 && p[3] == values[i] * 17) << i;
    }

    // A gAMA chunk: corrected for a screen gamma of 2.0; grey 31 at file gamma 1.0 is about 89.
    const std::vector<std::vector<uint8_t>> flat = {{31, 0, 255}};
    const struct
    {
        double gamma;
        int lo, hi;
    } cases[] = {{0.0, 31, 31}, {1.0, 88, 90}, {0.5, 31, 31}};
    // The value is raised to 1 / (file gamma * 2.0). At file gamma 1.0 that is a square root: 255
    // * sqrt(31 / 255) is about 88.9. At 0.5 the exponent is 1, and with no gAMA chunk nothing is
    // corrected, so 31 stays. Black and white don't move in any case.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.gamma);
        Texture2D* t = Load(WritePng(3, 1, PNG_COLOR_TYPE_GRAY, 8, flat, c.gamma));
        const uint8_t* p = At(*t, 0, 0);
        EXPECT_GE(p[1], c.lo);
        EXPECT_LE(p[1], c.hi);
        EXPECT_EQ(At(*t, 1, 0)[1], 0);
        EXPECT_EQ(At(*t, 2, 0)[1], 255);
    }
}

TEST_F(ImageDecodersTest, ChecksumsAreCheckedInTheHeaderAndToleratedInTheImageData)
{
    const std::vector<uint8_t> good = PictureWriters::WriteTestPng(5, 3, {PNG_COLOR_TYPE_RGB, 8, false}, &PictureWriters::PicturePixel);
    std::vector<uint8_t> badHeader = good;
    // XOR with a non-zero value changes the byte whatever it was, so the checksum is sure to be
    // wrong.
    badHeader[ChunkChecksumOffset(good, "IHDR")] ^= 0x5A;
    EXPECT_TRUE(IsPlaceholder(*Load(badHeader)));
    std::vector<uint8_t> badData = good;
    const size_t idat = ChunkChecksumOffset(good, "IDAT");
    // With an offset of 0 the next step would damage the file's signature and test something else.
    ASSERT_NE(idat, 0u);
    badData[idat] ^= 0x5A;
    Texture2D* tolerated = Load(badData);
    ASSERT_EQ(tolerated->GetDataWidth(), 5);
    const PictureWriters::PictureRgba want = PictureWriters::PicturePixel(2, 1);
    // Index 1 is red, because alpha comes first.
    EXPECT_EQ(At(*tolerated, 2, 1)[1], want.r);

    // Unknown, empty and cut pictures: the placeholder and true.
    EXPECT_TRUE(IsPlaceholder(*Load({'G', 'I', 'F', '8', '9', 'a', 0, 0})));
    EXPECT_TRUE(IsPlaceholder(*Load({})));
    EXPECT_TRUE(IsPlaceholder(*Load(std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2))));
}

TEST_F(ImageDecodersTest, CompressPathOnADeviceWithBlockCompressionReturnsFalse)
{
    ScopedGraphicsCaps caps;
    GetGraphicsCaps().supportsTextureFormat[kTexFormatDXT5] = true;
    // DXT5 works on blocks of 4 × 4 pixels, so this picture is exactly one block.
    const std::vector<uint8_t> png = PictureWriters::WriteTestPng(4, 4, {PNG_COLOR_TYPE_RGB, 8, false}, &PictureWriters::PicturePixel);
    Texture2D* texture = RegisteredClassesScope::Produce<Texture2D>(ClassType::Texture2D);
    m_Textures.push_back(texture);
    // Called directly because Load passes false as the last argument, which asks for compression
    // here.
    EXPECT_FALSE(LoadImageData(*texture, png.data(), static_cast<uint32_t>(png.size()), false, true));
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatDXT5);
}

// libpng's simplified reader and libjpeg's own scanline loop over the same bytes.
std::vector<uint8_t> LibpngRgba(const std::vector<uint8_t>& bytes, int& width, int& height)
{
    png_image image;
    // The simplified reader needs a cleared structure with its version set before the first call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    // The format must be set before the buffer is sized, since PNG_IMAGE_SIZE works from it: 17 ×
    // 6 pixels of RGBA take 408 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, top row first, which is how the test indexes
    // them.
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr))
        return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return out;
}

std::vector<uint8_t> LibjpegRgb(const std::vector<uint8_t>& bytes)
{
    jpeg_decompress_struct d;
    jpeg_error_mgr errors;
    // The standard handler ends the process on a fatal error, so this helper is for valid pictures
    // only.
    d.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d, TRUE);
    // Reading the header sets a default output colour space, so the choice has to come after it
    // and before decompression starts.
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    // The output size is filled in by jpeg_start_decompress, so the buffer can't be sized earlier.
    std::vector<uint8_t> out(static_cast<size_t>(d.output_width) * d.output_height * 3);
    while (d.output_scanline < d.output_height)
    {
        JSAMPROW row = out.data() + static_cast<size_t>(d.output_scanline) * d.output_width * 3;
        // Each call reads one row and advances output_scanline, which ends the loop and picks the
        // next row's address.
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return out;
}

TEST_F(ImageDecodersTest, PixelsEqualTheLibrariesOwnDecoding)
{
    const PictureWriters::TestPngForm pngForms[] = {{PNG_COLOR_TYPE_RGB, 8, false}, {PNG_COLOR_TYPE_RGBA, 8, true},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false}, {PNG_COLOR_TYPE_PALETTE, 8, false}};
    for (const auto& form : pngForms)
    {
        SCOPED_TRACE(form.colorType);
        const std::vector<uint8_t> bytes = PictureWriters::WriteTestPng(17, 6, form, &PictureWriters::PicturePixel);
        int w = 0, h = 0;
        const std::vector<uint8_t> reference = LibpngRgba(bytes, w, h);
        // LibpngRgba returns an empty vector on failure, so this stops the test before the loops
        // index into it.
        ASSERT_EQ(reference.size(), 17u * 6u * 4u);
        Texture2D* t = Load(bytes);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const uint8_t* r = &reference[(static_cast<size_t>(y) * w + x) * 4];
                const uint8_t* p = At(*t, x, y);
                // The reference is red, green, blue, alpha and the texture alpha, red, green,
                // blue, so the channels are matched one by one.
                ASSERT_TRUE(p[0] == r[3] && p[1] == r[0] && p[2] == r[1] && p[3] == r[2]) << x << "," << y;
            }
    }
    const std::vector<uint8_t> jpeg = PictureWriters::WriteTestJpeg(19, 7, {JCS_RGB, 3, true}, &PictureWriters::PicturePixel, 80);
    const std::vector<uint8_t> reference = LibjpegRgb(jpeg);
    Texture2D* t = Load(jpeg);
    ASSERT_EQ(t->GetDataWidth(), 19);
    // Both sides hold three bytes per pixel in the same order, so whole rows of 57 bytes can be
    // compared; At takes care of the reversed row order.
    for (int y = 0; y < 7; ++y)
        EXPECT_EQ(std::memcmp(At(*t, 0, y), &reference[static_cast<size_t>(y) * 19 * 3], 19 * 3), 0) << "row " << y;
}
} // namespace ImageDecodersTestsDetail

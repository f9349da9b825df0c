#pragma once
// Test pictures written by libpng's and libjpeg's own writers, for the image-loading tests and
// benchmarks: a pixel function per picture, PNG in any colour layout, bit depth and interlace,
// JPEG baseline or progressive in any colour space. Header-only; any thread.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace PictureWriters
{
struct PictureRgba
{
    uint8_t r, g, b, a;
};
using PicturePixelFunction = std::function<PictureRgba(int x, int y)>;

inline PictureRgba PicturePixel(int x, int y)
{
    return PictureRgba{static_cast<uint8_t>(x * 17), static_cast<uint8_t>(y * 29), static_cast<uint8_t>(200 - x * 3), static_cast<uint8_t>(255 - y * 7)};
}

inline void AppendTestPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

struct TestPngForm
{
    int colorType;
    int bitDepth;
    bool interlaced;
};

// The rows of a test PNG in the given layout (palette pictures take index x % 16).
inline std::vector<std::vector<png_byte>> TestPngRows(int width, int height, TestPngForm form, const PicturePixelFunction& pixel)
{
    const int channels = form.colorType == PNG_COLOR_TYPE_RGB ? 3 : form.colorType == PNG_COLOR_TYPE_RGBA ? 4 : form.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    const int bytesPerSample = form.bitDepth == 16 ? 2 : 1;
    std::vector<std::vector<png_byte>> rows(height, std::vector<png_byte>(static_cast<size_t>(width * channels * bytesPerSample)));
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const PictureRgba c = pixel(x, y);
            const uint8_t samples[4] = {c.r, c.g, c.b, c.a};
            uint8_t values[4];
            if (form.colorType == PNG_COLOR_TYPE_PALETTE)
                values[0] = static_cast<uint8_t>(x % 16);
            else if (form.colorType == PNG_COLOR_TYPE_GRAY || form.colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            {
                values[0] = c.r;
                values[1] = c.a;
            }
            else
                std::memcpy(values, samples, 4);
            for (int s = 0; s < channels; ++s)
            {
                png_byte* at = &rows[y][static_cast<size_t>((x * channels + s) * bytesPerSample)];
                at[0] = values[s];
                if (bytesPerSample == 2)
                    at[1] = 0x5A; // low byte, dropped by the 16-to-8 reduction
            }
        }
    }
    return rows;
}

// Writes width x height pixels through libpng in the given layout; palette pictures use a
// palette of the gradient's first 16 colours, each with its alpha in tRNS. The rows and the
// palette are made before libpng's error jump is set, so no local the jump could clobber is
// written after it.
inline std::vector<uint8_t> WriteTestPng(int width, int height, TestPngForm form, const PicturePixelFunction& pixel)
{
    std::vector<std::vector<png_byte>> rows = TestPngRows(width, height, form, pixel);
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_color palette[16];
    png_byte alpha[16];
    for (int i = 0; i < 16 && form.colorType == PNG_COLOR_TYPE_PALETTE; ++i)
    {
        const PictureRgba c = pixel(i, 0);
        palette[i] = png_color{c.r, c.g, c.b};
        alpha[i] = c.a;
    }
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, &AppendTestPngBytes, nullptr);
    png_set_IHDR(png, info, width, height, form.bitDepth, form.colorType, form.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (form.colorType == PNG_COLOR_TYPE_PALETTE)
    {
        png_set_PLTE(png, info, palette, 16);
        png_set_tRNS(png, info, alpha, 16, nullptr);
    }
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct TestJpegForm
{
    J_COLOR_SPACE space;
    int components;
    bool progressive;
};

// Writes a picture through libjpeg (quality 95 unless given).
inline std::vector<uint8_t> WriteTestJpeg(int width, int height, TestJpegForm form, const PicturePixelFunction& pixel, int quality = 95)
{
    jpeg_compress_struct compressor;
    jpeg_error_mgr errors;
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compressor, &buffer, &size);
    compressor.image_width = static_cast<JDIMENSION>(width);
    compressor.image_height = static_cast<JDIMENSION>(height);
    compressor.input_components = form.components;
    compressor.in_color_space = form.space;
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, quality, TRUE);
    if (form.progressive)
        jpeg_simple_progression(&compressor);
    jpeg_start_compress(&compressor, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width * form.components));
    while (compressor.next_scanline < compressor.image_height)
    {
        const int y = static_cast<int>(compressor.next_scanline);
        for (int x = 0; x < width; ++x)
        {
            const PictureRgba c = pixel(x, y);
            const uint8_t values[4] = {c.r, c.g, c.b, c.a};
            for (int s = 0; s < form.components; ++s)
                row[static_cast<size_t>(x * form.components + s)] = values[s];
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&compressor, &pointer, 1);
    }
    jpeg_finish_compress(&compressor);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&compressor);
    free(buffer);
    return out;
}

} // namespace PictureWriters

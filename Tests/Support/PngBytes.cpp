/*
 * Makes PNG files in memory by driving libpng's write side into a byte vector. Gradient fills an
 * RGBA8 array through GradientPixel and hands it to Encode, whose callbacks append the compressed
 * output to the vector it returns.
 */
#include "Tests/Support/PngBytes.h"

#include <png.h>

namespace
{
void PngAppend(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered outside the vector, so there is nothing to do. The callback still has to
// exist: given a null one, libpng falls back to a stdio flush that treats the io pointer as a
// FILE.
void PngFlush(png_structp)
{
}
} // namespace

void PngBytes::GradientPixel(int x, int y, uint8_t rgba[4])
{
    rgba[0] = static_cast<uint8_t>(x * 16);
    rgba[1] = static_cast<uint8_t>(y * 16);
    rgba[2] = 200;
    rgba[3] = 255;
}

std::vector<uint8_t> PngBytes::Gradient(int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            GradientPixel(x, y, &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4]);
    return Encode(width, height, pixels.data());
}

std::vector<uint8_t> PngBytes::Encode(int width, int height, const uint8_t* rgba)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp with a non-zero value, so a failure in
    // a later call also ends in this cleanup. A null png leaves info null, which skips png_jmpbuf.
    if (info == nullptr || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        return {};
    }
    png_set_write_fn(png, &out, &PngAppend, &PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba + static_cast<size_t>(y) * static_cast<size_t>(width) * 4));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

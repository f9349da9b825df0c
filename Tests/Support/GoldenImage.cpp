/*
 * Writes, reads and compares RGBA8 frames as PNG files. Compare either rewrites the golden or
 * loads it, checks its size and hands both frames to CompareFrames, which measures them and writes
 * images only on a mismatch. Pixels stay bottom-up in memory and top-down on disk, so the writer
 * and the reader each flip the rows. Failures come back as return values, not as test assertions.
 */
#include "Tests/Support/GoldenImage.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace GoldenImageLocal
{
struct FileCloser
{
    void operator()(FILE* file) const
    {
        if (file != nullptr)
            std::fclose(file);
    }
};

// Only the exact value "1" turns updating on; an unset variable, "0" or "true" leaves the
// comparison in force.
bool UpdateRequested()
{
    const char* update = std::getenv("ONDREL_UPDATE_GOLDENS");
    return update != nullptr && std::strcmp(update, "1") == 0;
}
} // namespace GoldenImageLocal

bool GoldenImage::WritePNG(const std::string& path, int width, int height, const uint8_t* rgba)
{
    if (width <= 0 || height <= 0 || rgba == nullptr)
        return false;
    // The error code keeps this from throwing; a folder that could not be made shows up as the
    // failed fopen below.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::unique_ptr<FILE, GoldenImageLocal::FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back here, so a failure in any later png call lands in this
    // branch. The null test comes first because png_jmpbuf needs a valid png. The file closes
    // itself on return.
    if (info == nullptr || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Starts at the last row in memory, which is the top of the picture: for height 3 the rows go
    // out as 2, 1, 0.
    for (int row = height - 1; row >= 0; --row)
        png_write_row(png, const_cast<png_bytep>(rgba + static_cast<size_t>(row) * static_cast<size_t>(width) * 4u));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool GoldenImage::ReadPNG(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Asks libpng to convert whatever the file holds to 8-bit RGBA; it must be set before the size
    // and stride macros, which compute from it.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A negative row stride stores the top row last: rows bottom-up.
    const int stride = -static_cast<int>(PNG_IMAGE_ROW_STRIDE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), stride, nullptr))
    {
        png_image_free(&image);
        return false;
    }
    // The outputs are assigned only after the whole read has succeeded, which keeps the caller's
    // values intact on failure.
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    rgba = std::move(pixels);
    return true;
}

std::string GoldenImage::OutputDirectory()
{
    std::error_code error;
    return (std::filesystem::current_path(error) / "golden-output").string();
}

// Both limits must hold, and the share is tested in whole numbers to avoid rounding. With the
// defaults a 64x64 frame has 4096 pixels: 4 outliers pass (4000 <= 4096), 5 fail (5000 > 4096).
// The max keeps an outlier bound smaller than the channel bound from tightening the latter.
bool GoldenImage::Difference::Within() const
{
    return worst <= std::max(tolerance.channel, tolerance.outlierChannel) && beyondChannel * 1000 <= pixels * tolerance.outlierPixelsPerThousand;
}

GoldenImage::Difference GoldenImage::Measure(const uint8_t* actual, const uint8_t* expected, size_t pixelCount, const Tolerance& tolerance)
{
    Difference difference;
    difference.pixels = pixelCount;
    difference.tolerance = tolerance;
    for (size_t p = 0; p < pixelCount; ++p)
    {
        // A pixel counts once, by its worst channel: differences of 3, 0, 5 and 0 give 5 and one
        // pixel beyond a bound of 2. Alpha counts like the colours.
        int largest = 0;
        for (int c = 0; c < 4; ++c)
            largest = std::max(largest, std::abs(int(actual[p * 4 + c]) - int(expected[p * 4 + c])));
        difference.worst = std::max(difference.worst, largest);
        if (largest > tolerance.channel)
            ++difference.beyondChannel;
    }
    return difference;
}

GoldenImage::Comparison GoldenImage::CompareFrames(const std::string& name, int width, int height, const uint8_t* actual, const uint8_t* expected,
    const Tolerance& tolerance)
{
    const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    const Difference difference = Measure(actual, expected, pixelCount, tolerance);
    if (difference.Within())
        return {true, {}};
    std::vector<uint8_t> image(pixelCount * 4u, 0);
    for (size_t p = 0; p < pixelCount; ++p)
    {
        int largest = 0;
        for (int c = 0; c < 4; ++c)
            largest = std::max(largest, std::abs(int(actual[p * 4 + c]) - int(expected[p * 4 + c])));
        // Grey at 16 times the difference makes small errors visible: 2 becomes 32, and 16 or more
        // saturates at 255. Alpha is forced opaque so that the picture shows.
        image[p * 4 + 0] = image[p * 4 + 1] = image[p * 4 + 2] = static_cast<uint8_t>(std::min(255, largest * 16));
        image[p * 4 + 3] = 255;
    }
    const std::string output = OutputDirectory();
    WritePNG(output + "/" + name + ".actual.png", width, height, actual);
    WritePNG(output + "/" + name + ".difference.png", width, height, image.data());
    return {false, name + ": " + std::to_string(difference.beyondChannel) + " of " + std::to_string(pixelCount) + " pixels differ by more than " +
            std::to_string(tolerance.channel) + " (at most " + std::to_string(tolerance.outlierPixelsPerThousand) + " in 1000 may, by up to " +
            std::to_string(tolerance.outlierChannel) + "; worst " + std::to_string(difference.worst) + "); actual and difference images in " +
            output};
}

GoldenImage::Comparison GoldenImage::Compare(const std::string& goldenDirectory, const std::string& name, int width, int height,
    const uint8_t* rgba, const Tolerance& tolerance)
{
    using namespace GoldenImageLocal;
    const std::string golden = goldenDirectory + "/" + name + ".png";
    // In update mode the frame becomes the golden and nothing is compared, so the result is a
    // match unless the write fails.
    if (UpdateRequested())
    {
        if (!WritePNG(golden, width, height, rgba))
            return {false, "cannot write the golden " + golden};
        return {true, {}};
    }
    int goldenWidth = 0, goldenHeight = 0;
    std::vector<uint8_t> expected;
    if (!ReadPNG(golden, goldenWidth, goldenHeight, expected))
        return {false, "no readable golden " + golden + " (ONDREL_UPDATE_GOLDENS=1 writes it)"};
    // Must precede CompareFrames, which indexes both buffers with one pixel count taken from the
    // frame's size.
    if (goldenWidth != width || goldenHeight != height)
        return {false, "golden " + golden + " is " + std::to_string(goldenWidth) + "x" + std::to_string(goldenHeight) + ", the frame " +
                std::to_string(width) + "x" + std::to_string(height)};
    return CompareFrames(name, width, height, rgba, expected.data(), tolerance);
}

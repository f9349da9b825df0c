// Golden images for rendering tests: small RGBA8 PNGs kept in the source tree, compared with a
// tolerance (every channel within 2; at most 0.5 % of the pixels beyond it). A failure writes the
// actual frame and a difference image into the test's output folder; with ONDREL_UPDATE_GOLDENS=1
// the golden is rewritten instead. Test code only (no test framework needed); any thread, one
// file at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GoldenImage
{
/// Writes RGBA8 pixels (rows bottom-up, as GL reads them) as a PNG, top row first.
bool WritePNG(const std::string& path, int width, int height, const uint8_t* rgba);
/// Reads a PNG as RGBA8 rows bottom-up; false (nothing changed) when it cannot be read.
bool ReadPNG(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);
struct Comparison
{
    bool matches = false;
    std::string message; // why not, when it does not
};
/// Compares the pixels with `<goldenDirectory>/<name>.png`.
Comparison Compare(const std::string& goldenDirectory, const std::string& name, int width, int height, const uint8_t* rgba);
/// Where failures write their images (the working folder's "golden-output").
std::string OutputDirectory();
} // namespace GoldenImage

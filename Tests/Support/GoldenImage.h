// Golden images for rendering tests: small RGBA8 PNGs kept in the source tree, compared by default
// with one tolerance (every channel of every pixel within 2, except at most 0.1 % of the pixels, and those
// within 16; Mesa updates move edges by a step or two, never paint a region). A failure writes the
// actual frame and a difference image into the test's output folder; with ONDREL_UPDATE_GOLDENS=1
// the golden is rewritten instead. Test code only (no test framework needed); any thread, one
// file at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace GoldenImage
{
/// Writes RGBA8 pixels (rows bottom-up, as GL reads them) as a PNG, top row first.
bool WritePNG(const std::string& path, int width, int height, const uint8_t* rgba);
/// Reads a PNG as RGBA8 rows bottom-up; false (nothing changed) when it cannot be read.
bool ReadPNG(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);
/// How far a frame may be off: every channel of every pixel within `channel`, except at most
/// `outlierPixelsPerThousand` of the pixels in a thousand, which may be off by up to
/// `outlierChannel`. The default is the rendering tolerance above; a test whose picture must be
/// exact to a step asks for {1, 1, 0}.
struct Tolerance
{
    int channel = 2;
    int outlierChannel = 16;
    size_t outlierPixelsPerThousand = 1;
};
struct Comparison
{
    bool matches = false;
    std::string message; // why not, when it does not
};
/// How two frames of the same size differ.
struct Difference
{
    size_t pixels = 0;        // pixels compared
    size_t beyondChannel = 0; // pixels with a channel more than the tolerance's channel bound off
    int worst = 0;            // the largest channel difference
    Tolerance tolerance;      // what it was measured with
    bool Within() const;      // inside the tolerance
};
/// Compares two RGBA8 frames of `pixelCount` pixels.
Difference Measure(const uint8_t* actual, const uint8_t* expected, size_t pixelCount, const Tolerance& tolerance = {});
/// Compares two frames of the same size: the message names the difference when it is too large.
Comparison CompareFrames(const std::string& name, int width, int height, const uint8_t* actual, const uint8_t* expected,
    const Tolerance& tolerance = {});
/// Compares the pixels with `<goldenDirectory>/<name>.png`.
Comparison Compare(const std::string& goldenDirectory, const std::string& name, int width, int height, const uint8_t* rgba,
    const Tolerance& tolerance = {});
/// Where failures write their images (the working folder's "golden-output").
std::string OutputDirectory();
} // namespace GoldenImage

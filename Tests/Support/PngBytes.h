// Test helper: small PNG files made in memory with libpng (RGBA8, top row first), for tests whose
// fixtures carry pictures. Any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace PngBytes
{
/// A width x height picture whose pixel (x, y) is (x * 16, y * 16, 200, 255), wrapping at 256.
std::vector<uint8_t> Gradient(int width, int height);
/// The RGBA8 pixel Gradient puts at (x, y).
void GradientPixel(int x, int y, uint8_t rgba[4]);
/// An encoded picture of the given RGBA8 pixels (rows top first); empty on failure.
std::vector<uint8_t> Encode(int width, int height, const uint8_t* rgba);
} // namespace PngBytes

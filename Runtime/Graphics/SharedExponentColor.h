// Shared-exponent RGB9E5 texels: three 9-bit mantissas (red in bits 0-8, green 9-17, blue 18-26)
// and a 5-bit exponent (bits 27-31) scaling them by 2^(E − 24). Any thread.
#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"

// The texel's colour in floats, alpha 1.
ColorRGBAf DecodeRGB9E5ToColor(uint32_t texel);
// The same, converted to 8-bit channels (each clamped to [0, 1]).
ColorRGBA32 DecodeRGB9E5ToColor32(uint32_t texel);

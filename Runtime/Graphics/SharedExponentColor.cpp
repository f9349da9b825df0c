/*
 * Unpacks shared-exponent texels with one power-of-two scale for all three channels; the 8-bit
 * variant converts the float result.
 */
#include "Runtime/Graphics/SharedExponentColor.h"

#include <cmath>

ColorRGBAf DecodeRGB9E5ToColor(uint32_t texel)
{
    const int exponent = static_cast<int>(texel >> 27);
    // Exponent 16 gives 1/256, so a mantissa of 256 decodes to 1.0.
    const float scale = std::ldexp(1.0f, exponent - 24);
    return ColorRGBAf(static_cast<float>(texel & 0x1FFu) * scale, static_cast<float>((texel >> 9) & 0x1FFu) * scale,
        static_cast<float>((texel >> 18) & 0x1FFu) * scale, 1.0f);
}

ColorRGBA32 DecodeRGB9E5ToColor32(uint32_t texel)
{
    return ColorRGBA32(DecodeRGB9E5ToColor(texel));
}

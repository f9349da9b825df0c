// Colours with float channels (ColorRGBAf, "ColorRGBA" in serialized data) and with 8-bit
// channels (ColorRGBA32). Plain value types; any thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/String.h"

struct ColorRGBAf
{
    static constexpr const char* kTypeName = "ColorRGBA"; // serialized type name

    float r, g, b, a;

    constexpr ColorRGBAf() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    constexpr bool operator==(const ColorRGBAf& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const ColorRGBAf& o) const { return !(*this == o); }
};

// 8-bit colour; r, g, b, a in memory order.
struct ColorRGBA32
{
    uint8_t r, g, b, a;

    constexpr ColorRGBA32() : r(0), g(0), b(0), a(0) {}
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    // Each channel clamped to [0, 1], times 255, plus 0.5, truncated; NaN gives 0.
    explicit ColorRGBA32(const ColorRGBAf& c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

    constexpr bool operator==(const ColorRGBA32& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const ColorRGBA32& o) const { return !(*this == o); }

    // Each channel / 255.
    ColorRGBAf ToColorRGBAf() const { return ColorRGBAf(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }
    // The four bytes r, g, b, a as they lie in memory.
    uint32_t GetUInt32() const { uint32_t v; __builtin_memcpy(&v, this, 4); return v; }
    void SetUInt32(uint32_t v) { __builtin_memcpy(this, &v, 4); }

    static uint8_t ToByte(float c)
    {
        if (!(c > 0.0f))
            return 0;
        if (c > 1.0f)
            c = 1.0f;
        return static_cast<uint8_t>(c * 255.0f + 0.5f);
    }
};
static_assert(sizeof(ColorRGBA32) == 4, "ColorRGBA32 is four bytes r, g, b, a");

// The player settings' active colour space (1 = linear), or -1 while no player settings exist.
int GetActiveColorSpace();
// The player settings install the query that reads their colour space; null removes it.
void SetActiveColorSpaceQuery(int (*query)());

// One colour component between gamma and linear space, in single precision: below 0.04045
// (negatives included) x / 12.92, up to 1 the sRGB curve, exactly 1 stays 1, above 1 x^2.2.
float GammaToLinearSpace(float value);
// The way back: 0 and below give 0, up to 0.0031308 12.92 x, up to 1 the sRGB curve, exactly 1
// stays 1, above 1 x^(1/2.2).
float LinearToGammaSpace(float value);

// Black-body colour of a temperature in kelvin, clamped to [1000, 40000]; alpha 1.
ColorRGBAf ColorTemperatureToRGB(float kelvin);

// "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" or one of the named colours (ASCII case ignored).
// On failure returns false and leaves opaque white in color.
bool ParseHtmlColor(const core::string& text, ColorRGBA32& color);

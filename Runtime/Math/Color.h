// Colours with float channels (ColorRGBAf, "ColorRGBA" in serialized data) and with 8-bit
// channels (ColorRGBA32). Plain value types; any thread.
#pragma once

#include <cstdint>

struct ColorRGBAf
{
    static constexpr const char* kTypeName = "ColorRGBA"; // serialized type name

    float r, g, b, a;

    constexpr ColorRGBAf() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}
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

    static uint8_t ToByte(float c)
    {
        if (!(c > 0.0f))
            return 0;
        if (c > 1.0f)
            c = 1.0f;
        return static_cast<uint8_t>(c * 255.0f + 0.5f);
    }
};

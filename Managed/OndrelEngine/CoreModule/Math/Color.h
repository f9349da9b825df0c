// OndrelEngine.Color (four 32-bit floats r, g, b, a, not clamped), OndrelEngine.Color32 (four
// bytes; r in bits 0-7 of the little-endian word) and OndrelEngine.ColorUtility's text form.
// `==` on Color is the approximate Vector4 comparison, Equals exact. Plain values: any attached
// thread.
#pragma once

#include <cstdint>

#include "Managed/OndrelEngine/CoreModule/Math/Vector4.h"

namespace OndrelEngine
{
struct Color
{
    using Self = Color;
    float r, g, b, a;

    constexpr Color() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr Color(float inR, float inG, float inB, float inA) : r(inR), g(inG), b(inB), a(inA) {}
    constexpr Color(float inR, float inG, float inB) : r(inR), g(inG), b(inB), a(1.0f) {}
    void ctor(float inR, float inG, float inB, float inA) { r = inR; g = inG; b = inB; a = inA; }
    void ctor(float inR, float inG, float inB) { r = inR; g = inG; b = inB; a = 1.0f; }
    constexpr operator Vector4() const { return Vector4(r, g, b, a); }

    static Color get_red() { return Color(1.0f, 0.0f, 0.0f, 1.0f); }
    static Color get_green() { return Color(0.0f, 1.0f, 0.0f, 1.0f); }
    static Color get_blue() { return Color(0.0f, 0.0f, 1.0f, 1.0f); }
    static Color get_white() { return Color(1.0f, 1.0f, 1.0f, 1.0f); }
    static Color get_black() { return Color(0.0f, 0.0f, 0.0f, 1.0f); }
    static Color get_yellow() { return Color(1.0f, 0.921568632f, 0.0156862754f, 1.0f); }
    static Color get_magenta() { return Color(1.0f, 0.0f, 1.0f, 1.0f); }
    static Color get_clear() { return Color(0.0f, 0.0f, 0.0f, 0.0f); }

    static Color Lerp(Color a, Color b, float t);
    // Alpha is kept as it is.
    Color get_linear() const;
    Color get_gamma() const;
    // Alpha is ignored.
    float get_maxColorComponent() const;

    friend constexpr Color operator*(Color c, float d) { return Color(c.r * d, c.g * d, c.b * d, c.a * d); }
    friend bool operator==(Color lhs, Color rhs) { return Vector4(lhs) == Vector4(rhs); }
    friend bool operator!=(Color lhs, Color rhs) { return !(lhs == rhs); }

    bool Equals(mr::Ref<mr::Object> other) const;
    int32_t GetHashCode() const;
    mr::String ToString() const;
};

struct Color32
{
    using Self = Color32;
    uint8_t r, g, b, a;

    constexpr Color32() : r(0), g(0), b(0), a(0) {}
    constexpr Color32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    void ctor(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) { r = inR; g = inG; b = inB; a = inA; }
    // Each channel: below 0 gives 0, else min(c, 1) * 255 truncated (0.999 gives 254); NaN gives 0.
    static Color32 FromColor(Color c);
    Color ToColor() const { return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }

    mr::String ToString() const;
};

class ColorUtility : public mr::Object
{
    MR_CLASS(ColorUtility, mr::Object)
public:
    // "RRGGBBAA": each channel RoundToInt(c * 255) clamped to 0..255, two upper-case hex digits.
    static mr::String ToHtmlStringRGBA(Color color);
};
} // namespace OndrelEngine

// Colour with float channels ("ColorRGBA" in serialized data). Plain value type; any thread.
#pragma once

struct ColorRGBAf
{
    static constexpr const char* kTypeName = "ColorRGBA"; // serialized type name

    float r, g, b, a;

    constexpr ColorRGBAf() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}
};

// Axis-aligned rectangles in float ("Rectf") and int ("RectInt") coordinates.
// Plain value types; any thread.
#pragma once

#include <cstdint>

struct Rectf
{
    static constexpr const char* kTypeName = "Rectf"; // serialized type name

    float x, y, width, height;
};

struct RectInt
{
    static constexpr const char* kTypeName = "RectInt"; // serialized type name

    int32_t x, y, width, height;
};

// Rounds the origin to the nearest integer and the far edges likewise, so adjacent rectangles
// stay adjacent. Huge or NaN values clamp (NaN counts as 0).
RectInt RoundRectToInt(const Rectf& r);

// Two-component float vector ("Vector2f" in serialized type trees). Plain value type; any thread.
#pragma once

struct Vector2f
{
    static constexpr const char* kTypeName = "Vector2f"; // serialized type name

    float x, y;

    constexpr Vector2f() : x(0.0f), y(0.0f) {}
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    constexpr Vector2f operator+(const Vector2f& o) const { return Vector2f(x + o.x, y + o.y); }
    constexpr Vector2f operator-(const Vector2f& o) const { return Vector2f(x - o.x, y - o.y); }
    constexpr Vector2f operator*(float s) const { return Vector2f(x * s, y * s); }
    constexpr bool operator==(const Vector2f& o) const { return x == o.x && y == o.y; }
};

static_assert(sizeof(Vector2f) == 8, "Vector2f is two consecutive floats");

// Four-component float vector ("Vector4f" in serialized type trees). Plain value type; any thread.
#pragma once

struct Vector4f
{
    static constexpr const char* kTypeName = "Vector4f"; // serialized type name

    float x, y, z, w;

    constexpr Vector4f() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    constexpr bool operator==(const Vector4f& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

static_assert(sizeof(Vector4f) == 16, "Vector4f is four consecutive floats");

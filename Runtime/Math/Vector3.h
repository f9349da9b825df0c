// Three-component float vector ("Vector3f" in serialized type trees) and its small helpers.
// Plain value type; any thread.
#pragma once

#include <cmath>

// Holds three consecutive floats and offers component-wise arithmetic, with products and lengths
// as free functions built on Dot. Indexing and GetPtr depend on the packed 12-byte layout, which
// the assertion after the struct pins down, so no member may be added or reordered.
struct Vector3f
{
    static constexpr const char* kTypeName = "Vector3f"; // serialized type name

    float x, y, z;

    constexpr Vector3f() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    // i must be 0, 1 or 2, for x, y and z.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    const float* GetPtr() const { return &x; }
    float* GetPtr() { return &x; }

    constexpr Vector3f operator+(const Vector3f& o) const { return Vector3f(x + o.x, y + o.y, z + o.z); }
    constexpr Vector3f operator-(const Vector3f& o) const { return Vector3f(x - o.x, y - o.y, z - o.z); }
    constexpr Vector3f operator-() const { return Vector3f(-x, -y, -z); }
    constexpr Vector3f operator*(float s) const { return Vector3f(x * s, y * s, z * s); }
    constexpr Vector3f operator/(float s) const { return Vector3f(x / s, y / s, z / s); }
    Vector3f& operator+=(const Vector3f& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3f& operator-=(const Vector3f& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // Exact comparison without tolerance: 0 equals -0, and a vector holding a NaN differs even
    // from itself.
    constexpr bool operator==(const Vector3f& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Vector3f& o) const { return !(*this == o); }
};

static_assert(sizeof(Vector3f) == 12, "Vector3f is three consecutive floats");

constexpr float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// X cross Y gives +Z; swapping the arguments negates the result.
constexpr Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// Enough for comparing lengths, and it saves the square root.
constexpr float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
inline float Magnitude(const Vector3f& v) { return std::sqrt(Dot(v, v)); }
// v must have a non-zero length: (3, 0, 4) becomes (0.6, 0, 0.8), but a zero vector divides 0 by 0
// and yields NaN. NormalizeRobust covers that case.
inline Vector3f Normalize(const Vector3f& v) { return v / Magnitude(v); }

// Normalises v without overflow or underflow: components with magnitude ≤ tolerance become 0
// first; the zero vector gives (0, 1, 0) and inverseLength 0.
Vector3f NormalizeRobust(const Vector3f& v, float tolerance, float& inverseLength);

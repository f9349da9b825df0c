// OndrelEngine.Vector4: four 32-bit floats (also the columns of Matrix4x4 and the channels of a
// Color as a vector). `==` is approximate, Equals exact. A plain value: any attached thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"

namespace OndrelEngine
{
struct Vector4
{
    using Self = Vector4;
    float x, y, z, w;

    constexpr Vector4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vector4(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    // From Vector2 (z = w = 0) and Vector3 (w = 0); to Vector3 drops w.
    constexpr Vector4(Vector2 v) : x(v.x), y(v.y), z(0.0f), w(0.0f) {}
    constexpr Vector4(Vector3 v) : x(v.x), y(v.y), z(v.z), w(0.0f) {}
    constexpr operator Vector3() const { return Vector3(x, y, z); }
    void ctor(float inX, float inY, float inZ, float inW) { x = inX; y = inY; z = inZ; w = inW; }

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    float operator[](int32_t index) const { return get_Item(index); }

    static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static float SqrMagnitude(Vector4 v) { return v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w; }
    float get_sqrMagnitude() const { return SqrMagnitude(*this); }

    static Vector4 get_zero();
    static Vector4 get_one();
    static Vector4 get_positiveInfinity();
    static Vector4 get_negativeInfinity();
    static void cctor();

    friend constexpr Vector4 operator-(Vector4 a, Vector4 b) { return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
    friend constexpr Vector4 operator*(Vector4 a, float d) { return Vector4(a.x * d, a.y * d, a.z * d, a.w * d); }
    friend constexpr Vector4 operator/(Vector4 a, float d) { return Vector4(a.x / d, a.y / d, a.z / d, a.w / d); }
    friend bool operator==(Vector4 a, Vector4 b) { return SqrMagnitude(a - b) < Vector3::kEpsilonNormalSqrt; }
    friend bool operator!=(Vector4 a, Vector4 b) { return !(a == b); }

    bool Equals(mr::Ref<mr::Object> other) const;
    int32_t GetHashCode() const;
    mr::String ToString() const;
};

struct Vector4Statics
{
    Vector4 zeroVector, oneVector, positiveInfinityVector, negativeInfinityVector;
};
Vector4Statics& Vector4StaticsStorage();

// h(x) ^ (h(y) << 2) ^ (h(z) >> 2) ^ (h(w) >> 1) over the bit patterns: Vector4's, Quaternion's
// and Color's hash.
int32_t HashFourFloats(float x, float y, float z, float w);
// Each component equal by the float's own equality, NaN equal to NaN.
bool ExactFourFloatsEqual(const float* a, const float* b);
} // namespace OndrelEngine

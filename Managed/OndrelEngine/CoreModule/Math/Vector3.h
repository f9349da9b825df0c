// OndrelEngine.Vector3: three 32-bit floats, the scripts' 3D vector and point. `==` is
// approximate (squared difference below 1e-5 squared), Equals exact; normalising leaves vectors
// of length 1e-5 or less at zero. A plain value: any attached thread.
#pragma once

#include <cmath>

#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"

namespace OndrelEngine
{
// Declares the 3D vector, its conversions to and from the 2D one, and the holder of its shared
// constants. The static Magnitude, SqrMagnitude and Normalize hold the arithmetic, and the
// instance forms pass themselves to these, so a change to a static form reaches both. Normalising
// and operator== each use their own threshold constant, one on a length and one on a squared
// length. The constant getters are out of line because they need the class initialised first.
struct Vector3
{
    using Self = Vector3;
    // Compared with a length when normalising.
    static constexpr float kEpsilon = 1e-5f;
    // Compared with a squared length in operator==, so it must stay on the scale of kEpsilon
    // squared if either is changed.
    static constexpr float kEpsilonNormalSqrt = 9.99999944e-11f;

    float x, y, z;

    constexpr Vector3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    constexpr Vector3(float inX, float inY) : x(inX), y(inY), z(0.0f) {}
    // The conversions between Vector2 and Vector3: z is 0 one way and dropped the other.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0.0f) {}
    // Implicit, so a Vector3 can be passed where a Vector2 is expected and silently loses z: (1,
    // 2, 3) sent there and back is (1, 2, 0). As both directions are implicit, an operator given
    // one of each type is ambiguous and one side must be converted explicitly.
    constexpr operator Vector2() const { return Vector2(x, y); }
    void ctor(float inX, float inY, float inZ) { x = inX; y = inY; z = inZ; }
    // Sets z as well, so no earlier value survives when it is called on an existing vector.
    void ctor(float inX, float inY) { x = inX; y = inY; z = 0.0f; }

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    float operator[](int32_t index) const { return get_Item(index); }

    static Vector3 Lerp(Vector3 a, Vector3 b, float t);
    static Vector3 Scale(Vector3 a, Vector3 b) { return Vector3(a.x * b.x, a.y * b.y, a.z * b.z); }
    // Perpendicular to both inputs: (1, 0, 0) and (0, 1, 0) give (0, 0, 1). Swapping the arguments
    // flips the sign, and parallel inputs give zero.
    static Vector3 Cross(Vector3 a, Vector3 b) { return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x); }
    // Inline: scripts call these in their inner loops, where a call per vector costs more than the work.
    static Vector3 Normalize(Vector3 value)
    {
        const float m = Magnitude(value);
        // (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). A NaN length fails the comparison and
        // gives zero. The zero is built in place because get_zero would add a class initialisation
        // check to each call.
        return m > kEpsilon ? value / m : Vector3(0.0f, 0.0f, 0.0f);
    }
    void Normalize() { *this = Normalize(*this); }
    Vector3 get_normalized() const { return Normalize(*this); }
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static float Distance(Vector3 a, Vector3 b);
    // Root of the sum of squares; where only an ordering of lengths is needed, SqrMagnitude gives
    // the same order without the root.
    static float Magnitude(Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
    float get_magnitude() const { return Magnitude(*this); }
    static float SqrMagnitude(Vector3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
    float get_sqrMagnitude() const { return SqrMagnitude(*this); }
    // Degrees, in [0, 180].
    static float Angle(Vector3 from, Vector3 to);
    static Vector3 Min(Vector3 a, Vector3 b);
    static Vector3 Max(Vector3 a, Vector3 b);

    static Vector3 get_zero();
    static Vector3 get_one();
    static Vector3 get_up();
    static Vector3 get_down();
    static Vector3 get_left();
    static Vector3 get_right();
    static Vector3 get_forward();
    static Vector3 get_back();
    static Vector3 get_positiveInfinity();
    static Vector3 get_negativeInfinity();
    static void cctor();

    friend constexpr Vector3 operator+(Vector3 a, Vector3 b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
    friend constexpr Vector3 operator-(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
    friend constexpr Vector3 operator-(Vector3 a) { return Vector3(-a.x, -a.y, -a.z); }
    friend constexpr Vector3 operator*(Vector3 a, float d) { return Vector3(a.x * d, a.y * d, a.z * d); }
    friend constexpr Vector3 operator*(float d, Vector3 a) { return Vector3(a.x * d, a.y * d, a.z * d); }
    friend constexpr Vector3 operator/(Vector3 a, float d) { return Vector3(a.x / d, a.y / d, a.z / d); }
    // The difference is measured over all three axes together: 0.000008 on one axis squares to
    // 6.4e-11 and passes, but the same on two axes sums to 1.28e-10 and fails. Vectors with
    // matching infinite components compare unequal, because their difference is NaN.
    friend bool operator==(Vector3 a, Vector3 b) { return SqrMagnitude(a - b) < kEpsilonNormalSqrt; }
    friend bool operator!=(Vector3 a, Vector3 b) { return !(a == b); }

    bool Equals(mr::Ref<mr::Object> other) const;
    int32_t GetHashCode() const;
    mr::String ToString() const;
};

// Defined after Vector3 because it holds complete vectors by value. A new constant needs a member
// here, an assignment in cctor, a getter and a StaticField entry.
struct Vector3Statics
{
    Vector3 zeroVector, oneVector, upVector, downVector, leftVector, rightVector, forwardVector, backVector, positiveInfinityVector,
        negativeInfinityVector;
};
// Does not trigger class initialisation, unlike the getters.
Vector3Statics& Vector3StaticsStorage();
} // namespace OndrelEngine

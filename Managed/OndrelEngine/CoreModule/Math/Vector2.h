// OndrelEngine.Vector2: two 32-bit floats, the scripts' 2D vector. `==` is approximate (squared
// difference below 1e-5 squared), Equals exact. A plain value: any attached thread.
#pragma once

#include <cstdint>

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassRecord.h"
#include "Platform/ManagedRuntime/ManagedString.h"

namespace OndrelEngine
{
// Declares the 2D vector and the holder of its shared constants. Arithmetic is inline and returns
// new values, while the constant getters are defined out of line because they must have the class
// initialised first. Lengths build on one another: Distance takes the magnitude of a difference,
// and the approximate equality takes its squared magnitude. The holder is only named here, since
// it stores vectors by value and can be defined only once the vector type is complete.
struct Vector2Statics;

struct Vector2
{
    using Self = Vector2;
    float x, y;

    constexpr Vector2() : x(0.0f), y(0.0f) {}
    constexpr Vector2(float inX, float inY) : x(inX), y(inY) {}
    void ctor(float inX, float inY) { x = inX; y = inY; }

    // 0 is x, 1 is y; other indices throw IndexOutOfRangeException.
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    // Returns a copy, so it cannot be assigned through; use set_Item or the fields to write.
    float operator[](int32_t index) const { return get_Item(index); }

    static Vector2 Lerp(Vector2 a, Vector2 b, float t);
    static Vector2 Scale(Vector2 a, Vector2 b) { return Vector2(a.x * b.x, a.y * b.y); }
    void Normalize();
    Vector2 get_normalized() const;
    float get_magnitude() const;
    // Avoids the square root, which is enough for comparing lengths: (3, 4) gives 25.
    float get_sqrMagnitude() const { return x * x + y * y; }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).get_magnitude(); }

    static Vector2 get_zero();
    static Vector2 get_one();
    static Vector2 get_up();
    static Vector2 get_down();
    static Vector2 get_left();
    static Vector2 get_right();
    static Vector2 get_positiveInfinity();
    static Vector2 get_negativeInfinity();
    static void cctor();

    friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return Vector2(a.x + b.x, a.y + b.y); }
    friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y); }
    friend constexpr Vector2 operator-(Vector2 a) { return Vector2(-a.x, -a.y); }
    friend constexpr Vector2 operator*(Vector2 a, float d) { return Vector2(a.x * d, a.y * d); }
    friend constexpr Vector2 operator*(float d, Vector2 a) { return Vector2(a.x * d, a.y * d); }
    friend constexpr Vector2 operator/(Vector2 a, float d) { return Vector2(a.x / d, a.y / d); }
    // A difference of 0.000005 on one axis squares to 2.5e-11 and counts as equal; 0.00002 squares
    // to 4e-10 and does not. The relation is not transitive, so it does not suit keys or sorting.
    // Equal infinities subtract to NaN and compare unequal here, whereas Equals accepts them.
    friend bool operator==(Vector2 a, Vector2 b) { return (a - b).get_sqrMagnitude() < 9.99999944e-11f; }
    friend bool operator!=(Vector2 a, Vector2 b) { return !(a == b); }

    bool Equals(mr::Ref<mr::Object> other) const;
    int32_t GetHashCode() const;
    mr::String ToString() const;
};

// One instance exists, inside Vector2StaticsStorage; cctor assigns each member.
struct Vector2Statics
{
    Vector2 zeroVector, oneVector, upVector, downVector, leftVector, rightVector, positiveInfinityVector, negativeInfinityVector;
};
// Gives the storage without initialising the class; code that wants the constants should call the
// getters.
Vector2Statics& Vector2StaticsStorage();
} // namespace OndrelEngine

// Value records of the 2D rigid-body engine: vectors, rotations, transforms, sweeps, boxes, the
// 3 x 3 matrix of the joints, ray records and the per-step records. Plain values: any thread.
#pragma once

#include <cmath>

#include "Modules/Physics2D/Engine/b2Settings.h"

namespace physics2d
{
inline bool b2IsValid(float x)
{
    return std::isfinite(x);
}

inline float b2Sqrt(float x)
{
    return std::sqrt(x);
}

inline float b2Atan2(float y, float x)
{
    return std::atan2(y, x);
}

struct b2Vec2
{
    b2Vec2() = default;
    constexpr b2Vec2(float xIn, float yIn) : x(xIn), y(yIn) {}

    void SetZero() { x = 0.0f; y = 0.0f; }
    void Set(float xIn, float yIn) { x = xIn; y = yIn; }
    b2Vec2 operator-() const { return b2Vec2(-x, -y); }
    float operator()(int32 i) const { return i == 0 ? x : y; }
    void operator+=(const b2Vec2& v) { x += v.x; y += v.y; }
    void operator-=(const b2Vec2& v) { x -= v.x; y -= v.y; }
    void operator*=(float a) { x *= a; y *= a; }
    float Length() const { return b2Sqrt(x * x + y * y); }
    float LengthSquared() const { return x * x + y * y; }
    /// Makes the vector unit length and returns its former length; shorter than epsilon stays.
    float Normalize()
    {
        float length = Length();
        if (length < b2_epsilon)
            return 0.0f;
        float inv = 1.0f / length;
        x *= inv;
        y *= inv;
        return length;
    }
    bool IsValid() const { return b2IsValid(x) && b2IsValid(y); }
    /// The vector turned a quarter counter-clockwise: (-y, x).
    b2Vec2 Skew() const { return b2Vec2(-y, x); }

    float x, y;
};

struct b2Vec3
{
    b2Vec3() = default;
    constexpr b2Vec3(float xIn, float yIn, float zIn) : x(xIn), y(yIn), z(zIn) {}
    void SetZero() { x = 0.0f; y = 0.0f; z = 0.0f; }
    b2Vec3 operator-() const { return b2Vec3(-x, -y, -z); }
    void operator+=(const b2Vec3& v) { x += v.x; y += v.y; z += v.z; }
    void operator-=(const b2Vec3& v) { x -= v.x; y -= v.y; z -= v.z; }
    void operator*=(float s) { x *= s; y *= s; z *= s; }

    float x, y, z;
};

/// Three columns ex, ey, ez; the upper-left 2 x 2 part is (ex.x, ey.x; ex.y, ey.y). A zero (or
/// unrepresentably small) determinant gives zero results.
struct b2Mat33
{
    b2Mat33() = default;
    constexpr b2Mat33(const b2Vec3& c1, const b2Vec3& c2, const b2Vec3& c3) : ex(c1), ey(c2), ez(c3) {}
    void SetZero() { ex.SetZero(); ey.SetZero(); ez.SetZero(); }

    /// Solves A * x = b for the full matrix.
    b2Vec3 Solve33(const b2Vec3& b) const;
    /// Solves the upper-left 2 x 2 system.
    b2Vec2 Solve22(const b2Vec2& b) const;
    /// The inverse of the 2 x 2 part, in the upper-left of out (the rest zero).
    void GetInverse22(b2Mat33* out) const;
    /// The inverse of a symmetric matrix (only the upper triangle is read).
    void GetSymInverse33(b2Mat33* out) const;

    b2Vec3 ex, ey, ez;
};

struct b2Rot
{
    b2Rot() = default;
    explicit b2Rot(float angle) : s(std::sin(angle)), c(std::cos(angle)) {}
    void Set(float angle) { s = std::sin(angle); c = std::cos(angle); }
    void SetIdentity() { s = 0.0f; c = 1.0f; }
    float GetAngle() const { return b2Atan2(s, c); }
    b2Vec2 GetXAxis() const { return b2Vec2(c, s); }
    b2Vec2 GetYAxis() const { return b2Vec2(-s, c); }

    float s, c;
};

/// Maps a local point p to p + R * p.
struct b2Transform
{
    b2Transform() = default;
    b2Transform(const b2Vec2& position, const b2Rot& rotation) : p(position), q(rotation) {}
    void SetIdentity() { p.SetZero(); q.SetIdentity(); }
    void Set(const b2Vec2& position, float angle) { p = position; q.Set(angle); }

    b2Vec2 p;
    b2Rot q;
};

/// The motion of a body's centre of mass over one step; alpha0 is the fraction already taken.
struct b2Sweep
{
    /// The transform at fraction beta of the remaining motion.
    void GetTransform(b2Transform* xf, float beta) const;
    /// Moves the start of the sweep forward to alpha (alpha0 <= alpha < 1).
    void Advance(float alpha);
    /// Brings the angles into [0, 2 pi) by whole turns.
    void Normalize();

    b2Vec2 localCenter;
    b2Vec2 c0, c;
    float a0, a;
    float alpha0;
};

/// Axis-aligned box.
struct b2AABB
{
    /// Finite bounds with lower <= upper.
    bool IsValid() const;
    b2Vec2 GetCenter() const;
    b2Vec2 GetExtents() const;
    float GetPerimeter() const;
    void Combine(const b2AABB& aabb);
    void Combine(const b2AABB& a, const b2AABB& b);
    /// True when this box contains the other (bounds may coincide).
    bool Contains(const b2AABB& aabb) const;

    b2Vec2 lowerBound;
    b2Vec2 upperBound;
};

/// The ray runs from p1 towards p2; hits beyond maxFraction are ignored.
struct b2RayCastInput
{
    b2Vec2 p1, p2;
    float maxFraction;
};

struct b2RayCastOutput
{
    b2Vec2 normal;
    float fraction;
};

/// One simulation step's time record, built by the world's step.
struct b2TimeStep
{
    float dt;
    float inv_dt;
    float dtRatio;
    int32 velocityIterations;
    int32 positionIterations;
    bool warmStarting;
};

/// Timings of the last step in milliseconds.
struct b2Profile
{
    float step;
    float collide;
    float solve;
    float solveInit;
    float solveVelocity;
    float solvePosition;
    float broadphase;
    float solveTOI;
};

inline b2Vec2 operator+(const b2Vec2& a, const b2Vec2& b) { return b2Vec2(a.x + b.x, a.y + b.y); }
inline b2Vec2 operator-(const b2Vec2& a, const b2Vec2& b) { return b2Vec2(a.x - b.x, a.y - b.y); }
inline b2Vec2 operator*(float s, const b2Vec2& a) { return b2Vec2(s * a.x, s * a.y); }
inline bool operator==(const b2Vec2& a, const b2Vec2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const b2Vec2& a, const b2Vec2& b) { return !(a == b); }
inline b2Vec3 operator+(const b2Vec3& a, const b2Vec3& b) { return b2Vec3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline b2Vec3 operator-(const b2Vec3& a, const b2Vec3& b) { return b2Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline b2Vec3 operator*(float s, const b2Vec3& a) { return b2Vec3(s * a.x, s * a.y, s * a.z); }

inline float b2Dot(const b2Vec2& a, const b2Vec2& b) { return a.x * b.x + a.y * b.y; }
inline float b2Cross(const b2Vec2& a, const b2Vec2& b) { return a.x * b.y - a.y * b.x; }
/// v x s: (s * v.y, -s * v.x).
inline b2Vec2 b2Cross(const b2Vec2& a, float s) { return b2Vec2(s * a.y, -s * a.x); }
/// s x v: (-s * v.y, s * v.x).
inline b2Vec2 b2Cross(float s, const b2Vec2& a) { return b2Vec2(-s * a.y, s * a.x); }
inline float b2Dot(const b2Vec3& a, const b2Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline b2Vec3 b2Cross(const b2Vec3& a, const b2Vec3& b)
{
    return b2Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline float b2Distance(const b2Vec2& a, const b2Vec2& b) { return (a - b).Length(); }
inline float b2DistanceSquared(const b2Vec2& a, const b2Vec2& b) { return (a - b).LengthSquared(); }

template <typename T> inline T b2Abs(T a) { return a > T(0) ? a : -a; }
inline b2Vec2 b2Abs(const b2Vec2& a) { return b2Vec2(b2Abs(a.x), b2Abs(a.y)); }
template <typename T> inline T b2Min(T a, T b) { return a < b ? a : b; }
template <typename T> inline T b2Max(T a, T b) { return a > b ? a : b; }
inline b2Vec2 b2Min(const b2Vec2& a, const b2Vec2& b) { return b2Vec2(b2Min(a.x, b.x), b2Min(a.y, b.y)); }
inline b2Vec2 b2Max(const b2Vec2& a, const b2Vec2& b) { return b2Vec2(b2Max(a.x, b.x), b2Max(a.y, b.y)); }
template <typename T> inline T b2Clamp(T a, T low, T high) { return b2Max(low, b2Min(a, high)); }

inline b2Vec2 b2Mul(const b2Rot& q, const b2Vec2& v) { return b2Vec2(q.c * v.x - q.s * v.y, q.s * v.x + q.c * v.y); }
inline b2Vec2 b2MulT(const b2Rot& q, const b2Vec2& v) { return b2Vec2(q.c * v.x + q.s * v.y, -q.s * v.x + q.c * v.y); }
/// q * r and transpose(q) * r.
inline b2Rot b2Mul(const b2Rot& q, const b2Rot& r)
{
    b2Rot out;
    out.s = q.s * r.c + q.c * r.s;
    out.c = q.c * r.c - q.s * r.s;
    return out;
}
inline b2Rot b2MulT(const b2Rot& q, const b2Rot& r)
{
    b2Rot out;
    out.s = q.c * r.s - q.s * r.c;
    out.c = q.c * r.c + q.s * r.s;
    return out;
}
inline b2Vec2 b2Mul(const b2Transform& t, const b2Vec2& v)
{
    return b2Vec2(t.q.c * v.x - t.q.s * v.y + t.p.x, t.q.s * v.x + t.q.c * v.y + t.p.y);
}
inline b2Vec2 b2MulT(const b2Transform& t, const b2Vec2& v)
{
    float px = v.x - t.p.x;
    float py = v.y - t.p.y;
    return b2Vec2(t.q.c * px + t.q.s * py, -t.q.s * px + t.q.c * py);
}
/// a * b and inverse(a) * b.
inline b2Transform b2Mul(const b2Transform& a, const b2Transform& b)
{
    return b2Transform(b2Mul(a.q, b.p) + a.p, b2Mul(a.q, b.q));
}
inline b2Transform b2MulT(const b2Transform& a, const b2Transform& b)
{
    return b2Transform(b2MulT(a.q, b.p - a.p), b2MulT(a.q, b.q));
}

/// Boxes overlap unless one lies wholly beyond the other on an axis; boxes that only touch
/// overlap. A box with a NaN bound overlaps nothing.
inline bool b2TestOverlap(const b2AABB& a, const b2AABB& b)
{
    return a.lowerBound.x <= b.upperBound.x && b.lowerBound.x <= a.upperBound.x &&
           a.lowerBound.y <= b.upperBound.y && b.lowerBound.y <= a.upperBound.y;
}

inline b2Vec2 b2AABB::GetCenter() const { return 0.5f * (lowerBound + upperBound); }
inline b2Vec2 b2AABB::GetExtents() const { return 0.5f * (upperBound - lowerBound); }
inline float b2AABB::GetPerimeter() const
{
    return 2.0f * ((upperBound.x - lowerBound.x) + (upperBound.y - lowerBound.y));
}
inline void b2AABB::Combine(const b2AABB& aabb)
{
    lowerBound = b2Min(lowerBound, aabb.lowerBound);
    upperBound = b2Max(upperBound, aabb.upperBound);
}
inline void b2AABB::Combine(const b2AABB& a, const b2AABB& b)
{
    lowerBound = b2Min(a.lowerBound, b.lowerBound);
    upperBound = b2Max(a.upperBound, b.upperBound);
}
inline bool b2AABB::Contains(const b2AABB& aabb) const
{
    return lowerBound.x <= aabb.lowerBound.x && lowerBound.y <= aabb.lowerBound.y &&
           aabb.upperBound.x <= upperBound.x && aabb.upperBound.y <= upperBound.y;
}
} // namespace physics2d

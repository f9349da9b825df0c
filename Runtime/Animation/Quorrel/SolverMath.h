#pragma once
// Small vector helpers shared by the humanoid solvers (joint axes, retargeting, twist, inverse
// kinematics): three-component vectors taken from the lanes of blob vectors, quaternion products
// on the kernels' math path, and the polynomial arctangent of the joint conversions. Pure values;
// any thread.
#include <cmath>

#include "Runtime/Animation/Quorrel/QuorrelMath.h"

namespace quorrel
{
namespace solver
{
struct V3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

inline V3 MakeV3(float x, float y, float z)
{
    V3 v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}
inline V3 ToV3(const float3& a) { return MakeV3(a.x, a.y, a.z); }
inline V3 ToV3(const float4& a) { return MakeV3(a.x, a.y, a.z); }
inline float3 ToFloat3(const V3& a) { return float3{a.x, a.y, a.z, 0.0f}; }
inline float4 ToFloat4(const V3& a, float w = 0.0f) { return float4{a.x, a.y, a.z, w}; }

inline V3 operator+(const V3& a, const V3& b) { return MakeV3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline V3 operator-(const V3& a, const V3& b) { return MakeV3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline V3 operator*(const V3& a, float k) { return MakeV3(a.x * k, a.y * k, a.z * k); }
inline V3 operator*(float k, const V3& a) { return a * k; }
inline V3 Mul(const V3& a, const V3& b) { return MakeV3(a.x * b.x, a.y * b.y, a.z * b.z); }
inline float Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(const V3& a, const V3& b) { return MakeV3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x); }
inline float Length(const V3& a) { return std::sqrt(Dot(a, a)); }
/// a / |a|, or the zero vector when a has no length.
inline V3 Normalize(const V3& a)
{
    const float l = Length(a);
    return l > 0.0f ? a * (1.0f / l) : V3();
}
inline bool IsFinite(const V3& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

inline float4 Quat(float x, float y, float z, float w) { return float4{x, y, z, w}; }
inline float4 Identity() { return float4{0.0f, 0.0f, 0.0f, 1.0f}; }
inline float4 Conj(const float4& q) { return float4{-q.x, -q.y, -q.z, q.w}; }
inline float4 QMul(const float4& a, const float4& b) { return math::QuatMul(a, b); }
/// The unit quaternion; the zero quaternion gives the identity.
inline float4 QNormalize(const float4& q) { return math::NormalizeQuat(q); }
inline float QDot(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float4 QScale(const float4& q, float k) { return float4{q.x * k, q.y * k, q.z * k, q.w * k}; }
inline float4 QAdd(const float4& a, const float4& b) { return float4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline float4 QSub(const float4& a, const float4& b) { return float4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
/// q rotating v (also for quaternions that are not of unit length).
inline V3 Rotate(const float4& q, const V3& v) { return ToV3(math::RotateVector(q, ToFloat4(v))); }
/// The shortest rotation taking a onto b, (a × b, a·b + |a|·|b|) normalised; the identity when
/// either has no length or they point apart.
inline float4 FromToRotation(const V3& a, const V3& b)
{
    const V3 c = Cross(a, b);
    return QNormalize(float4{c.x, c.y, c.z, Dot(a, b) + Length(a) * Length(b)});
}
/// The x axis of a unit quaternion's frame.
inline V3 XAxis(const float4& n)
{
    return MakeV3(1.0f - 2.0f * (n.y * n.y + n.z * n.z), 2.0f * (n.x * n.y + n.z * n.w), 2.0f * (n.x * n.z - n.y * n.w));
}
/// The y axis of a unit quaternion's frame.
inline V3 YAxis(const float4& n)
{
    return MakeV3(2.0f * (n.x * n.y - n.w * n.z), 2.0f * (n.y * n.y + n.w * n.w) - 1.0f, 2.0f * (n.y * n.z + n.w * n.x));
}
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
/// clamp(v, 0, 1), NaN giving 0.
inline float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

/// u·(0.9999995 − 0.3332646·u² + 0.1988152·u⁴ − 0.1348727·u⁶ + 0.0838714·u⁸ − 0.0370131·u¹⁰ +
/// 0.0078625·u¹²) for |u| ≤ 1, π/2 − atan(1/u) beyond.
inline float PolyAtan(float u)
{
    const bool outside = std::fabs(u) > 1.0f;
    const float v = outside ? 1.0f / u : u;
    const float v2 = v * v;
    const float p = v * (0.9999995f + v2 * (-0.3332646f + v2 * (0.1988152f + v2 * (-0.1348727f + v2 * (0.0838714f + v2 * (-0.0370131f + v2 * 0.0078625f))))));
    if (!outside)
        return p;
    return (u > 0.0f ? 1.5707963f : -1.5707963f) - p;
}
/// The angle of (x, y) in (−π, π] through the polynomial arctangent; 0 for (0, 0).
inline float PolyAtan2(float y, float x)
{
    if (x == 0.0f)
        return y > 0.0f ? 1.5707963f : (y < 0.0f ? -1.5707963f : 0.0f);
    const float a = PolyAtan(y / x);
    if (x > 0.0f)
        return a;
    return y >= 0.0f ? a + 3.14159265f : a - 3.14159265f;
}
/// asin(s) as atan(s / √(1 − s²)), s within [−1, 1].
inline float PolyAsin(float s)
{
    const float c = std::sqrt(Clamp(1.0f - s * s, 0.0f, 1.0f));
    return PolyAtan2(s, c);
}
/// acos(c) for c within [−1, 1], through the polynomial arctangent.
inline float PolyAcos(float c)
{
    return PolyAtan2(std::sqrt(Clamp(1.0f - c * c, 0.0f, 1.0f)), c);
}
}
}

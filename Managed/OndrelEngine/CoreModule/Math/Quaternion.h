// OndrelEngine.Quaternion: x, y, z (vector part) and w, the scripts' rotation. The product and
// the point rotation are computed here without normalising; angle-axis, look rotation, blend,
// inverse and the Euler conversions are internal calls over the engine's quaternion math. `==`
// compares the dot product with 0.999999, so q and -q differ. A plain value: any attached thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Vector4.h"

namespace OndrelEngine
{
struct Quaternion
{
    using Self = Quaternion;
    float x, y, z, w;

    constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Quaternion(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    void ctor(float inX, float inY, float inZ, float inW) { x = inX; y = inY; z = inZ; w = inW; }

    static Quaternion get_identity();
    static void cctor();

    // angle in degrees; a zero axis (length 1e-6 or less) gives the identity.
    static Quaternion AngleAxis(float angle, Vector3 axis);
    // A zero forward logs "Look rotation viewing vector is zero" and gives the identity.
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards);
    static Quaternion LookRotation(Vector3 forward) { return LookRotation(forward, Vector3::get_up()); }
    void SetLookRotation(Vector3 view, Vector3 up) { *this = LookRotation(view, up); }
    void SetLookRotation(Vector3 view) { *this = LookRotation(view, Vector3::get_up()); }
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion Inverse(Quaternion rotation);
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(Vector3 euler);
    // Degrees, each component brought into about [-0.0057, 359.9943].
    Vector3 get_eulerAngles() const;
    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static float Angle(Quaternion a, Quaternion b);

    static Vector3 Internal_ToEulerRad(Quaternion rotation);
    static Quaternion Internal_FromEulerRad(Vector3 euler);
    static Vector3 Internal_MakePositive(Vector3 euler);

    friend constexpr Quaternion operator*(Quaternion lhs, Quaternion rhs)
    {
        return Quaternion(lhs.w * rhs.x + lhs.x * rhs.w + lhs.y * rhs.z - lhs.z * rhs.y,
            lhs.w * rhs.y + lhs.y * rhs.w + lhs.z * rhs.x - lhs.x * rhs.z,
            lhs.w * rhs.z + lhs.z * rhs.w + lhs.x * rhs.y - lhs.y * rhs.x,
            lhs.w * rhs.w - lhs.x * rhs.x - lhs.y * rhs.y - lhs.z * rhs.z);
    }
    // The point rotated (and, for a quaternion that is not of unit length, scaled and sheared).
    friend constexpr Vector3 operator*(Quaternion rotation, Vector3 point)
    {
        const float x2 = rotation.x * 2.0f;
        const float y2 = rotation.y * 2.0f;
        const float z2 = rotation.z * 2.0f;
        const float xx = rotation.x * x2;
        const float yy = rotation.y * y2;
        const float zz = rotation.z * z2;
        const float xy = rotation.x * y2;
        const float xz = rotation.x * z2;
        const float yz = rotation.y * z2;
        const float wx = rotation.w * x2;
        const float wy = rotation.w * y2;
        const float wz = rotation.w * z2;
        return Vector3((1.0f - (yy + zz)) * point.x + (xy - wz) * point.y + (xz + wy) * point.z,
            (xy + wz) * point.x + (1.0f - (xx + zz)) * point.y + (yz - wx) * point.z,
            (xz - wy) * point.x + (yz + wx) * point.y + (1.0f - (xx + yy)) * point.z);
    }
    friend bool operator==(Quaternion a, Quaternion b) { return Dot(a, b) > 0.999999f; }
    friend bool operator!=(Quaternion a, Quaternion b) { return !(a == b); }

    bool Equals(mr::Ref<mr::Object> other) const;
    int32_t GetHashCode() const;
    mr::String ToString() const;
};

struct QuaternionStatics
{
    Quaternion identityQuaternion;
};
QuaternionStatics& QuaternionStaticsStorage();
} // namespace OndrelEngine

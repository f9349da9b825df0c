/*
 * Converts rotations between matrices, quaternions and Euler triples, and blends between two
 * quaternions. The matrix conversion is the shared core: look and from-to rotations first build a
 * 3×3 matrix and then pass through it. The two Euler functions are inverses that must keep the
 * same meaning for each order, so a change to the product in one needs matching formulas in the
 * other. No state is kept between calls.
 */
#include "Runtime/Math/Quaternion.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    // A positive trace means w is above 0.5, so s, which is 2w, exceeds 1 and is a good divisor.
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        static const int kNext[3] = {1, 2, 0};
        // Otherwise the largest diagonal entry picks the largest of x, y and z. For a half turn
        // about y the diagonal is (-1, 1, -1), so i = 1, s = sqrt(4) = 2 and q.y = 1, where
        // dividing by w = 0 would have failed.
        int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        const int j = kNext[i];
        const int k = kNext[j];
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = s * 0.5f;
        s = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    // Removes the length error left by rounding or by a matrix that is not exactly orthonormal.
    q = q * (1.0f / Magnitude(q));
}

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q)
{
    MatrixToQuaternion(Matrix3x3f(m), q);
}

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    float d = Dot(a, b);
    Quaternionf target = b;
    // q and -q are the same rotation; flipping one end when the dot product is negative takes the
    // shorter arc.
    if (d < 0.0f)
    {
        target = -b;
        d = -d;
    }
    if (d < 0.95f)
    {
        // d lies in [0, 0.95) here, so acos is defined and the sine is well above zero. For ends
        // 90° apart in rotation, d = 0.7071, and t = 0.5 weights both by 0.3827 / 0.7071 = 0.541.
        const float angle = std::acos(d);
        const float invSin = 1.0f / std::sin(angle);
        return (a * std::sin((1.0f - t) * angle) + target * std::sin(t * angle)) * invSin;
    }
    // Nearly parallel: a normalised linear blend is accurate and avoids dividing by a tiny sine.
    return Normalize(a + (target - a) * t);
}

Quaternionf EulerToQuaternion(const Vector3f& angles, int order)
{
    const Quaternionf qx(std::sin(angles.x * 0.5f), 0.0f, 0.0f, std::cos(angles.x * 0.5f));
    const Quaternionf qy(0.0f, std::sin(angles.y * 0.5f), 0.0f, std::cos(angles.y * 0.5f));
    const Quaternionf qz(0.0f, 0.0f, std::sin(angles.z * 0.5f), std::cos(angles.z * 0.5f));
    switch (order)
    {
        // The rightmost factor acts first, so this applies x, then y, then z.
        case kOrderXYZ: return (qz * qy) * qx;
        case kOrderXZY: return (qy * qz) * qx;
        case kOrderYZX: return (qx * qz) * qy;
        case kOrderYXZ: return (qz * qx) * qy;
        case kOrderZXY: return (qy * qx) * qz;
        case kOrderZYX: return (qx * qy) * qz;
        default: return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

namespace
{
// The ten component products every order's formulas draw on.
struct Products
{
    float xx, yy, zz, ww, xy, xz, xw, yz, yw, zw;
};

enum AngleKind
{
    kAtan2,
    kAsin,
    kZero,
};

// One Euler angle: atan2(a, b), sign·asin(2t), or 0.
struct AngleTerm
{
    // For kAsin, a is the sign and b is t; kZero ignores both.
    AngleKind kind;
    float a, b;
};

float Evaluate(const AngleTerm& term)
{
    switch (term.kind)
    {
        case kAtan2: return std::atan2(term.a, term.b);
        // Rounding can push 2t slightly past ±1, where asin would return NaN, hence the clamp.
        case kAsin: return static_cast<float>(double(term.a) * std::asin(std::clamp(2.0 * double(term.b), -1.0, 1.0)));
        default: return 0.0f;
    }
}
} // namespace

// In each order the middle rotation comes from the arcsine and the outer two from atan2. A common
// scale cancels in atan2 but not in the arcsine, which is why q must be unit length.
Vector3f QuaternionToEuler(const Quaternionf& q, int order)
{
    const Products p = {q.x * q.x, q.y * q.y, q.z * q.z, q.w * q.w, q.x * q.y, q.x * q.z,
                        q.x * q.w, q.y * q.z, q.y * q.w, q.z * q.w};
    // Compared with half the sine, so the lock branch starts within about 0.11° of ±90°, where
    // both atan2 arguments shrink towards zero.
    const float kLock = 0.499999f;

    // For each order: T, the angle taken from the arcsine (with its sign) and the two atan2
    // angles; at gimbal lock one atan2 angle becomes 0 and the other a combined expression.
    AngleTerm x{}, y{}, z{};
    float t;
    switch (order)
    {
        case kOrderXYZ:
            t = p.xz - p.yw;
            // t is minus half the sine of y: 30° about y gives t = -0.25 and -asin(-0.5) = 30°.
            y = {kAsin, -1.0f, t};
            if (std::fabs(t) < kLock)
            {
                x = {kAtan2, 2.0f * (p.yz + p.xw), p.ww - p.xx - p.yy + p.zz};
                z = {kAtan2, 2.0f * (p.xy + p.zw), p.ww + p.xx - p.yy - p.zz};
            }
            else
            {
                // At lock the outer axes line up, so the first applied angle is set to 0 and the
                // last carries the combined turn. With y = 90°, x = 30° and z = 50° come back as x
                // = 0 and z = 20°.
                x = {kZero, 0.0f, 0.0f};
                z = {kAtan2, t * (p.xw - p.yz) + (p.yz + p.xw) * (p.xz + p.yw), (p.yz + p.xw) * (p.xw - p.yz) - t * (p.xz + p.yw)};
            }
            break;
        case kOrderXZY:
            t = p.xy + p.zw;
            z = {kAsin, 1.0f, t};
            if (std::fabs(t) < kLock)
            {
                x = {kAtan2, 2.0f * (p.xw - p.yz), p.ww - p.xx + p.yy - p.zz};
                y = {kAtan2, 2.0f * (p.yw - p.xz), p.ww + p.xx - p.yy - p.zz};
            }
            else
            {
                x = {kZero, 0.0f, 0.0f};
                y = {kAtan2, t * (p.yz + p.xw) + (p.xw - p.yz) * (p.xy - p.zw), (p.xw - p.yz) * (p.yz + p.xw) - t * (p.xy - p.zw)};
            }
            break;
        case kOrderYZX:
            t = p.xy - p.zw;
            z = {kAsin, -1.0f, t};
            if (std::fabs(t) < kLock)
            {
                x = {kAtan2, 2.0f * (p.yz + p.xw), p.ww - p.xx + p.yy - p.zz};
                y = {kAtan2, 2.0f * (p.xz + p.yw), p.ww + p.xx - p.yy - p.zz};
            }
            else
            {
                y = {kZero, 0.0f, 0.0f};
                x = {kAtan2, t * (p.yw - p.xz) + (p.xz + p.yw) * (p.xy + p.zw), (p.xz + p.yw) * (p.yw - p.xz) - t * (p.xy + p.zw)};
            }
            break;
        case kOrderYXZ:
            t = p.yz + p.xw;
            x = {kAsin, 1.0f, t};
            if (std::fabs(t) < kLock)
            {
                y = {kAtan2, 2.0f * (p.yw - p.xz), p.ww - p.xx - p.yy + p.zz};
                z = {kAtan2, 2.0f * (p.zw - p.xy), p.ww - p.xx + p.yy - p.zz};
            }
            else
            {
                y = {kZero, 0.0f, 0.0f};
                z = {kAtan2, t * (p.xz + p.yw) + (p.yw - p.xz) * (p.yz - p.xw), (p.yw - p.xz) * (p.xz + p.yw) - t * (p.yz - p.xw)};
            }
            break;
        case kOrderZXY:
            t = p.yz - p.xw;
            x = {kAsin, -1.0f, t};
            if (std::fabs(t) < kLock)
            {
                y = {kAtan2, 2.0f * (p.xz + p.yw), p.ww - p.xx - p.yy + p.zz};
                z = {kAtan2, 2.0f * (p.xy + p.zw), p.ww - p.xx + p.yy - p.zz};
            }
            else
            {
                z = {kZero, 0.0f, 0.0f};
                // For q = (0.5, 0.5, -0.5, 0.5), t is -0.5 and this is atan2(0.25, 0), so x and y
                // are both 90°.
                y = {kAtan2, (p.xy + p.zw) * (p.yz + p.xw) + (p.xw - p.yz) * (p.xy - p.zw),
                     (p.xw - p.yz) * (p.yz + p.xw) - (p.xy + p.zw) * (p.xy - p.zw)};
            }
            break;
        case kOrderZYX:
            t = p.xz + p.yw;
            y = {kAsin, 1.0f, t};
            if (std::fabs(t) < kLock)
            {
                x = {kAtan2, 2.0f * (p.xw - p.yz), p.ww - p.xx - p.yy + p.zz};
                z = {kAtan2, 2.0f * (p.zw - p.xy), p.ww + p.xx - p.yy - p.zz};
            }
            else
            {
                z = {kZero, 0.0f, 0.0f};
                x = {kAtan2, t * (p.xy + p.zw) + (p.zw - p.xy) * (p.xz - p.yw), (p.zw - p.xy) * (p.xy + p.zw) - t * (p.xz - p.yw)};
            }
            break;
        default:
            return Vector3f(0.0f, 0.0f, 0.0f);
    }
    return Vector3f(Evaluate(x), Evaluate(y), Evaluate(z));
}

bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf& q)
{
    Matrix3x3f m;
    // Returning before the conversion leaves q as the caller had it.
    if (!LookRotationToMatrix(view, up, m))
        return false;
    MatrixToQuaternion(m, q);
    return true;
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    FromToRotation(from, to, m);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

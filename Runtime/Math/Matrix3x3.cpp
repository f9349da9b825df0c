/*
 * Builds 3×3 rotation matrices from quaternions, Euler angles and vector pairs, and multiplies and
 * inverts them. Elements are written through Get(row, column) or straight into m_Data, so both
 * routes must agree on the column-major order. Inversion widens to a Matrix4x4f, runs
 * InvertMatrix4x4Full and narrows the answer back. The vector-pair constructions handle degenerate
 * inputs first, because the cross product they divide by vanishes there.
 */
#include "Runtime/Math/Matrix3x3.h"

#include <cmath>
#include <cstring>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    for (int i = 0; i < 9; ++i)
        m_Data[i] = (i % 4 == 0) ? 1.0f : 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    std::memset(m_Data, 0, sizeof(m_Data));
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& rhs)
{
    // Each result element reads a whole row and column, so writing in place would feed finished
    // elements into later sums.
    Matrix3x3f product;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            product.Get(r, c) = Get(r, 0) * rhs.Get(0, c) + Get(r, 1) * rhs.Get(1, c) + Get(r, 2) * rhs.Get(2, c);
    *this = product;
    return *this;
}

Vector3f Matrix3x3f::MultiplyVector3(const Vector3f& v) const
{
    return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                    m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                    m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f wide(*this);
    const bool ok = InvertMatrix4x4Full(wide, wide);
    *this = Matrix3x3f(wide);
    return ok;
}

bool Matrix3x3f::InvertTranspose()
{
    const bool ok = Invert();
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 3; ++c)
        {
            const float t = Get(r, c);
            Get(r, c) = Get(c, r);
            Get(c, r) = t;
        }
    return ok;
}

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& out)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    float* m = out.m_Data;
    // The result is a pure rotation when q has unit length. A quarter turn about Z (z = w =
    // 0.7071) gives zz = wz = 1, so the first column becomes (0, 1, 0): X turns to Y.
    m[0] = 1.0f - (yy + zz);
    m[1] = xy + wz;
    m[2] = xz - wy;
    m[3] = xy - wz;
    m[4] = 1.0f - (xx + zz);
    m[5] = yz + wx;
    m[6] = xz + wy;
    m[7] = yz - wx;
    m[8] = 1.0f - (xx + yy);
}

void EulerToMatrix(const Vector3f& angles, Matrix3x3f& out)
{
    const float sx = std::sin(angles.x), cx = std::cos(angles.x);
    const float sy = std::sin(angles.y), cy = std::cos(angles.y);
    const float sz = std::sin(angles.z), cz = std::cos(angles.z);
    float* m = out.m_Data;
    m[0] = cy * cz + sx * sy * sz;
    m[1] = cx * sz;
    m[2] = sx * cy * sz - sy * cz;
    m[3] = sx * sy * cz - cy * sz;
    m[4] = cx * cz;
    m[5] = sx * cy * cz + sy * sz;
    m[6] = cx * sy;
    m[7] = -sx;
    m[8] = cx * cy;
}

void FromToRotation(const Vector3f& from, const Vector3f& to, Matrix3x3f& out)
{
    // 1 - 1e-6 with the epsilon held as a float.
    const double kAlmostOne = 1.0 - double(1e-6f);
    const float e = Dot(from, to);
    if (double(e) > kAlmostOne)
    {
        out.SetIdentity();
        return;
    }
    if (double(e) < -kAlmostOne)
    {
        // Opposite vectors: a half turn about any axis perpendicular to from.
        Vector3f left(0.0f, from.z, -from.y);
        // When from lies almost along X, its Y and Z parts are too short to normalise, so the
        // perpendicular is taken in the XZ plane. For from = (1, 0, 0), left is (0, 0, 1), up is
        // (0, 1, 0) and the result is diag(-1, 1, -1).
        if (from.z * from.z + from.y * from.y < 1e-6f)
            left = Vector3f(-from.z, 0.0f, from.x);
        left = left * (1.0f / Magnitude(left));
        const Vector3f up(from.z * left.y - from.y * left.z, from.x * left.z - from.z * left.x, from.y * left.x - from.x * left.y);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                out.Get(r, c) = up[r] * up[c] - from[r] * from[c] - left[r] * left[c];
        return;
    }
    const Vector3f v = Cross(from, to);
    // For unit inputs Dot(v, v) is 1 - e², so h equals 1 / (1 + e). The two early returns keep the
    // divisor away from zero.
    const float h = (1.0f - e) / Dot(v, v);
    const float k[3][3] = {{0.0f, -v.z, v.y}, {v.z, 0.0f, -v.x}, {-v.y, v.x, 0.0f}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = h * v[r] * v[c] + (r == c ? e : 0.0f) + k[r][c];
}

bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f& out)
{
    const float kTolerance = 1e-5f;
    const float viewLength = Magnitude(view);
    // The negated comparison also sends a NaN length down the failure path.
    if (!(viewLength >= kTolerance))
    {
        out.SetIdentity();
        return false;
    }
    const Vector3f z = view / viewLength;
    Vector3f x = Cross(up, z);
    const float xLength = Magnitude(x);
    // up need not be unit length, but its length scales x, so a very short up fails here just as a
    // parallel one does.
    if (!(xLength >= kTolerance))
    {
        out.SetIdentity();
        return false;
    }
    x = x / xLength;
    const Vector3f y = Cross(z, x);
    if (!(std::fabs(SqrMagnitude(y) - 1.0f) <= 1e-6f))
        return false;
    for (int r = 0; r < 3; ++r)
    {
        out.Get(r, 0) = x[r];
        out.Get(r, 1) = y[r];
        out.Get(r, 2) = z[r];
    }
    return true;
}

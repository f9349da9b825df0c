/*
 * Solves and inverts the small matrices used by joints, and interpolates, advances and normalises
 * body sweeps. The matrix methods share one guarded reciprocal, so a singular system yields zeros.
 */
#include "Modules/Physics2D/Engine/b2Math.h"

namespace physics2d
{
namespace b2MathDetail
{
// The reciprocal of a determinant, or 0 when it is 0 or so small that its reciprocal overflows
// (which would turn a singular system's zeros into NaN).
inline float InverseDeterminant(float det)
{
    if (det == 0.0f)
        return 0.0f;
    // A determinant of 1e-39 has a reciprocal beyond float range and gives 0; a NaN determinant
    // gives 0 too.
    float inv = 1.0f / det;
    return b2IsValid(inv) ? inv : 0.0f;
}
} // namespace b2MathDetail

b2Vec3 b2Mat33::Solve33(const b2Vec3& b) const
{
    float det = b2MathDetail::InverseDeterminant(b2Dot(ex, b2Cross(ey, ez)));
    b2Vec3 x;
    // Cramer's rule: b replaces one column at a time in the triple product.
    x.x = det * b2Dot(b, b2Cross(ey, ez));
    x.y = det * b2Dot(ex, b2Cross(b, ez));
    x.z = det * b2Dot(ex, b2Cross(ey, b));
    return x;
}

b2Vec2 b2Mat33::Solve22(const b2Vec2& b) const
{
    float a11 = ex.x, a12 = ey.x, a21 = ex.y, a22 = ey.y;
    float det = b2MathDetail::InverseDeterminant(a11 * a22 - a12 * a21);
    return b2Vec2(det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x));
}

void b2Mat33::GetInverse22(b2Mat33* out) const
{
    // Copied first, so out may be this same matrix.
    float a = ex.x, b = ey.x, c = ex.y, d = ey.y;
    float det = b2MathDetail::InverseDeterminant(a * d - b * c);
    out->ex.x = det * d;
    out->ey.x = -det * b;
    out->ex.z = 0.0f;
    out->ex.y = -det * c;
    out->ey.y = det * a;
    out->ey.z = 0.0f;
    out->ez.x = 0.0f;
    out->ez.y = 0.0f;
    out->ez.z = 0.0f;
}

void b2Mat33::GetSymInverse33(b2Mat33* out) const
{
    float det = b2MathDetail::InverseDeterminant(b2Dot(ex, b2Cross(ey, ez)));
    float a11 = ex.x, a12 = ey.x, a13 = ez.x;
    float a22 = ey.y, a23 = ez.y;
    float a33 = ez.z;

    out->ex.x = det * (a22 * a33 - a23 * a23);
    out->ex.y = det * (a13 * a23 - a12 * a33);
    out->ex.z = det * (a12 * a23 - a13 * a22);

    out->ey.x = out->ex.y;
    out->ey.y = det * (a11 * a33 - a13 * a13);
    out->ey.z = det * (a13 * a12 - a11 * a23);

    out->ez.x = out->ex.z;
    out->ez.y = out->ey.z;
    out->ez.z = det * (a11 * a22 - a12 * a12);
}

void b2Sweep::GetTransform(b2Transform* xf, float beta) const
{
    xf->p = (1.0f - beta) * c0 + beta * c;
    float angle = (1.0f - beta) * a0 + beta * a;
    xf->q.Set(angle);
    // The sweep follows the centre of mass, so the rotated local centre is subtracted to get the
    // body origin; the rotation must be set first.
    xf->p -= b2Mul(xf->q, localCenter);
}

void b2Sweep::Advance(float alpha)
{
    // A sweep already at its end has no remaining motion to advance through.
    if (alpha0 >= 1.0f)
        return;
    // Rescales alpha to the remaining motion: from alpha0 = 0.5 to 0.75, beta is 0.5.
    float beta = (alpha - alpha0) / (1.0f - alpha0);
    c0 += beta * (c - c0);
    a0 += beta * (a - a0);
    alpha0 = alpha;
}

void b2Sweep::Normalize()
{
    // Both angles lose the same whole turns, which preserves a - a0; only a0 is sure to land in
    // range. For a0 = 7 and a = 7.5 they become about 0.717 and 1.217.
    float d = b2_twoPi * std::floor(a0 * b2_invTwoPi);
    a0 -= d;
    a -= d;
}

bool b2AABB::IsValid() const
{
    return lowerBound.IsValid() && upperBound.IsValid() && lowerBound.x <= upperBound.x &&
           lowerBound.y <= upperBound.y;
}
} // namespace physics2d

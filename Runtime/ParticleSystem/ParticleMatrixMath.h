// Points and directions through the affine matrices of the particle simulation (column-major,
// the translation in elements 12 to 14).
#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

inline Vector3f ParticleMultiplyPoint(const Matrix4x4f& m, const Vector3f& v)
{
    const float* d = m.m_Data;
    return Vector3f(d[0] * v.x + d[4] * v.y + d[8] * v.z + d[12], d[1] * v.x + d[5] * v.y + d[9] * v.z + d[13],
        d[2] * v.x + d[6] * v.y + d[10] * v.z + d[14]);
}

inline Vector3f ParticleMultiplyVector(const Matrix4x4f& m, const Vector3f& v)
{
    const float* d = m.m_Data;
    return Vector3f(d[0] * v.x + d[4] * v.y + d[8] * v.z, d[1] * v.x + d[5] * v.y + d[9] * v.z, d[2] * v.x + d[6] * v.y + d[10] * v.z);
}

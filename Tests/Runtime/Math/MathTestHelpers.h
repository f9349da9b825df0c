// Small helpers shared by the math tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/Matrix4x4.h"

namespace mathtest
{
// Takes 16 values in reading order; a longer list would index past the last row.
inline Matrix4x4f FromRows(std::initializer_list<float> rowMajor)
{
    Matrix4x4f m;
    int i = 0;
    for (float v : rowMajor)
    {
        m.Get(i / 4, i % 4) = v;
        ++i;
    }
    return m;
}

// Plain reference product, summed in double and written to a separate matrix, so a and b may be
// the same.
inline Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += double(a.Get(r, k)) * double(b.Get(k, c));
            out.Get(r, c) = float(sum);
        }
    return out;
}

inline ::testing::AssertionResult MatricesNear(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tolerance))
            return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}

// A deterministic well-conditioned test matrix: a rotation, scale and translation.
inline Matrix4x4f SampleTRS(int seed)
{
    const float s = float(seed);
    // The scale gives a determinant of 1.5 * (0.5 + 0.1s) * 2, so 1.8 for seed 1, and it stays
    // above zero for seeds from 0 up.
    const Quaternionf q = Normalize(Quaternionf(0.3f + 0.1f * s, -0.2f * s, 0.5f, 0.8f - 0.05f * s));
    Matrix4x4f m;
    m.SetTRS(Vector3f(1.0f + s, -2.0f, 0.5f * s), q, Vector3f(1.5f, 0.5f + 0.1f * s, 2.0f));
    return m;
}
} // namespace mathtest

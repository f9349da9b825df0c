#include "Runtime/Camera/FrustumPlanes.h"

#include <cmath>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "Runtime/Geometry/Plane.h"

namespace
{
constexpr float kDegeneratePlaneNormalLength = 1e-20f;

// Row 3 plus `sign` times row `row`.
void CombineRows(const Matrix4x4f& m, int row, float sign, Vector3f& normal, float& distance)
{
    normal = Vector3f(m.Get(3, 0) + sign * m.Get(row, 0), m.Get(3, 1) + sign * m.Get(row, 1), m.Get(3, 2) + sign * m.Get(row, 2));
    distance = m.Get(3, 3) + sign * m.Get(row, 3);
}

#if !defined(__SSE2__)
Plane NormalizedPlane(const Vector3f& normal, float distance)
{
    const float length = Magnitude(normal);
    // Written so that a NaN length is degenerate too.
    if (!(length >= kDegeneratePlaneNormalLength))
        return Plane(Vector3f(0.0f, 0.0f, 0.0f), distance);
    const float inverse = 1.0f / length;
    return Plane(normal * inverse, distance * inverse);
}
#endif
} // namespace

#if defined(__SSE2__)
namespace
{
// The planes of rows 0, 1 and 2 combined with row 3 by one sign, in lanes 0-2: each column
// (the rows' coefficients of one variable) plus or minus its row-3 element, the normals' lengths
// four at a time, and the results turned back into one plane per lane. The same operations in
// the same order as the one-plane form, so the results are the same to the bit.
// Writes out[0], out[2] and out[4] (the row 3 ± row 3 lane is dropped).
template <bool kPlus>
inline void ExtractThreePlanes(const __m128 columns[4], Plane* out)
{
    __m128 v[4];
    for (int i = 0; i < 4; ++i)
    {
        const __m128 row3 = _mm_shuffle_ps(columns[i], columns[i], _MM_SHUFFLE(3, 3, 3, 3));
        v[i] = kPlus ? _mm_add_ps(row3, columns[i]) : _mm_sub_ps(row3, columns[i]);
    }
    const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(v[0], v[0]), _mm_mul_ps(v[1], v[1])), _mm_mul_ps(v[2], v[2])));
    const __m128 inverse = _mm_div_ps(_mm_set1_ps(1.0f), length);
    // Ordered comparison: a NaN length is degenerate too. Degenerate planes keep a zero normal
    // and their unscaled distance.
    const __m128 usable = _mm_cmpge_ps(length, _mm_set1_ps(kDegeneratePlaneNormalLength));
    __m128 a = _mm_and_ps(usable, _mm_mul_ps(v[0], inverse));
    __m128 b = _mm_and_ps(usable, _mm_mul_ps(v[1], inverse));
    __m128 c = _mm_and_ps(usable, _mm_mul_ps(v[2], inverse));
    __m128 d = _mm_or_ps(_mm_and_ps(usable, _mm_mul_ps(v[3], inverse)), _mm_andnot_ps(usable, v[3]));
    _MM_TRANSPOSE4_PS(a, b, c, d);
    static_assert(sizeof(Plane) == 16, "a plane is one lane group");
    _mm_storeu_ps(reinterpret_cast<float*>(&out[0]), a);
    _mm_storeu_ps(reinterpret_cast<float*>(&out[2]), b);
    _mm_storeu_ps(reinterpret_cast<float*>(&out[4]), c);
}
} // namespace
#endif

void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6])
{
#if defined(__SSE2__)
    // A matrix is stored by columns: column j holds rows 0-3 of variable j.
    const float* data = m.GetPtr();
    const __m128 columns[4] = {_mm_loadu_ps(data), _mm_loadu_ps(data + 4), _mm_loadu_ps(data + 8), _mm_loadu_ps(data + 12)};
    // Even planes are row 3 plus a row, odd ones row 3 minus it; each call fills every other one.
    ExtractThreePlanes<true>(columns, planes);
    ExtractThreePlanes<false>(columns, planes + 1);
#else
    for (int i = 0; i < 6; ++i)
    {
        Vector3f normal;
        float distance;
        CombineRows(m, i / 2, (i % 2) == 0 ? 1.0f : -1.0f, normal, distance);
        planes[i] = NormalizedPlane(normal, distance);
    }
#endif
}

void ExtractProjectionPlanesRobust(const Matrix4x4f& m, Plane planes[6])
{
    ExtractProjectionPlanes(m, planes);
    Vector3f normal;
    float distance;
    CombineRows(m, 2, -1.0f, normal, distance);
    float inverseLength = 0.0f;
    const Vector3f unit = NormalizeRobust(normal, 1e-16f, inverseLength);
    planes[5] = inverseLength != 0.0f ? Plane(unit, distance * inverseLength) : Plane(Vector3f(0.0f, 0.0f, 0.0f), distance);
}

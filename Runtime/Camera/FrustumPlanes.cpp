#include "Runtime/Camera/FrustumPlanes.h"

#include <cmath>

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

Plane NormalizedPlane(const Vector3f& normal, float distance)
{
    const float length = Magnitude(normal);
    // Written so that a NaN length is degenerate too.
    if (!(length >= kDegeneratePlaneNormalLength))
        return Plane(Vector3f(0.0f, 0.0f, 0.0f), distance);
    const float inverse = 1.0f / length;
    return Plane(normal * inverse, distance * inverse);
}
} // namespace

void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6])
{
    for (int i = 0; i < 6; ++i)
    {
        Vector3f normal;
        float distance;
        CombineRows(m, i / 2, (i % 2) == 0 ? 1.0f : -1.0f, normal, distance);
        planes[i] = NormalizedPlane(normal, distance);
    }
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

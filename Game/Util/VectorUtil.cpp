/*
 * Averages points, compares directions and rays within tolerances, and snaps a vector to an axis.
 * The functions share no state.
 */
#include "Game/Util/VectorUtil.h"

#include <cmath>

namespace Brelloq
{
using OndrelEngine::Vector3;

Vector3 VectorUtil::Average(mr::Array<Vector3> points)
{
    const int32_t count = points ? points.get_Length() : 0;
    if (count == 0)
        return Vector3();
    Vector3 sum;
    for (int32_t i = 0; i < count; ++i)
        sum = sum + points[i];
    return sum / static_cast<float>(count);
}

bool VectorUtil::SameDirection(Vector3 a, Vector3 b)
{
    // A zero vector has no direction, so it is rejected before an angle is taken with it.
    if (Vector3::SqrMagnitude(a) == 0.0f || Vector3::SqrMagnitude(b) == 0.0f)
        return false;
    return Vector3::Angle(a, b) < kSameDirectionAngle;
}

Vector3 VectorUtil::SnapToAxis(Vector3 v)
{
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    if (ax == 0.0f && ay == 0.0f && az == 0.0f)
        return Vector3();
    // The >= tests settle ties in favour of the earlier axis: (2, -2, 1) gives (1, 0, 0), while
    // (0, -3, 1) fails here and gives (0, -1, 0) below.
    if (ax >= ay && ax >= az)
        return Vector3(v.x > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f);
    if (ay >= az)
        return Vector3(0.0f, v.y > 0.0f ? 1.0f : -1.0f, 0.0f);
    return Vector3(0.0f, 0.0f, v.z > 0.0f ? 1.0f : -1.0f);
}

bool RayUtil::SameRay(OndrelEngine::Ray a, OndrelEngine::Ray b)
{
    // Unit directions make the dot product a length along a and the cross product's magnitude the
    // sine of the angle between the rays.
    const Vector3 da = Vector3::Normalize(a.m_Direction);
    const Vector3 db = Vector3::Normalize(b.m_Direction);
    // With a running from the origin along x and b starting at (5, 0.005, 0), removing the part
    // along a leaves (0, 0.005, 0), which is inside the 0.01 tolerance.
    const Vector3 offset = b.m_Origin - a.m_Origin;
    // The distance of b's origin from a's line.
    const Vector3 across = offset - da * Vector3::Dot(offset, da);
    return Vector3::Magnitude(across) < kOriginTolerance && Vector3::Magnitude(Vector3::Cross(da, db)) < kParallelTolerance;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::VectorUtil, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "VectorUtil");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_METHOD(c, Average, mr::Public);
    MR_STATIC_METHOD(c, SameDirection, mr::Public);
    MR_STATIC_METHOD(c, SnapToAxis, mr::Public);
}

MR_DESCRIBE(Brelloq::RayUtil, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "RayUtil");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    MR_STATIC_METHOD(c, SameRay, mr::Public);
}

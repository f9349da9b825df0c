/*
 * Answers overlap and hit queries between boxes, spheres, rays, segments, triangles and planes.
 * Planes are read as facing inward for culling: a volume is rejected once it lies wholly on the
 * negative side of one of them, and passing them all does not prove that it touches the region
 * they enclose. PackPlanes has to run before the packed tests, which take its groups and its
 * padded count. Many comparisons are written negated, as !(x >= y), so that NaN takes the
 * rejecting branch; rewriting them as x < y would change the answer for NaN. The functions share
 * nothing but constants and small helpers.
 */
#include "Runtime/Geometry/Intersection.h"

#include <cmath>

#include "Platform/Simd/Simd4.h"
#include "Runtime/Math/Matrix3x3.h"

namespace IntersectionDetail
{
constexpr float kParallelEpsilon = 1e-6f;
// Limit on the cosine between two box axes; 1e-4 is a deviation of about 0.006 degrees from a
// right angle.
constexpr float kSkewEpsilon = 1e-4f;
constexpr float kDegenerateRowLength = 1e-5f;

// NaN is the one float value that differs from itself, so this needs no library call.
bool HasNaN(const Vector3f& v)
{
    return v.x != v.x || v.y != v.y || v.z != v.z;
}

Vector3f AbsVector(const Vector3f& v)
{
    return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}

// n . c + d + |n| . e: negative when the whole box lies behind the plane.
float BoxPlaneDistance(const AABB& box, const Plane& plane)
{
    return plane.GetDistanceToPoint(box.m_Center) + Dot(AbsVector(plane.m_Normal), box.m_Extent);
}

// max(x, 0), but NaN stays NaN (std::fmax would hide it).
float PositivePartKeepingNaN(float x)
{
    return x <= 0.0f ? 0.0f : x;
}

// The larger of the two; NaN wins.
float MaxKeepingNaN(float a, float b)
{
    return (a != a || a > b) ? a : b;
}

// Elements are stored column by column: columns 0 to 2 are the transformed axes and column 3 is
// the translation. The fourth row is dropped.
Vector3f MatrixColumn(const Matrix4x4f& m, int column)
{
    return Vector3f(m[column * 4], m[column * 4 + 1], m[column * 4 + 2]);
}
} // namespace IntersectionDetail

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * Magnitude(Cross(b - a, c - a));
}

// Solves for the barycentric weights u and v and the ray parameter t, leaving early as soon as one
// is out of range. The sign of the determinant is not tested, so both sides of the triangle can be
// hit. t counts in lengths of ray.m_Direction, and outT is written on a hit alone.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float* outT)
{
    const Vector3f edge1 = b - a;
    const Vector3f edge2 = c - a;
    const Vector3f p = Cross(ray.m_Direction, edge2);
    const float determinant = Dot(edge1, p);
    if (!(std::fabs(determinant) >= IntersectionDetail::kParallelEpsilon))
        return false;
    const float inverse = 1.0f / determinant;
    const Vector3f s = ray.m_Origin - a;
    const float u = Dot(s, p) * inverse;
    if (!(u >= 0.0f && u <= 1.0f))
        return false;
    const Vector3f q = Cross(s, edge1);
    const float v = Dot(ray.m_Direction, q) * inverse;
    // u alone may reach 1, but the sum has to stay within 1 as well: u = 0.7 and v = 0.6 lie in
    // the parallelogram of the two edges yet outside the triangle.
    if (!(v >= 0.0f && u + v <= 1.0f))
        return false;
    const float t = Dot(edge2, q) * inverse;
    if (!(t >= 0.0f))
        return false;
    if (outT != nullptr)
        *outT = t;
    return true;
}

// The boxes overlap when on each axis the centres are closer than the sum of the half sizes.
// Centres 3 apart with extents 1 and 2 just touch, and the strict comparison rejects that.
bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(a.m_Min[i] <= b.m_Max[i] && b.m_Min[i] <= a.m_Max[i]))
            return false;
    return true;
}

// The larger minimum and the smaller maximum on each axis bound the common part. out may be a or
// b, since each component is read before it is overwritten. Boxes that merely touch give a box of
// zero thickness.
bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out)
{
    if (!IntersectMinMaxAABB(a, b))
        return false;
    for (int i = 0; i < 3; ++i)
    {
        out.m_Min[i] = a.m_Min[i] > b.m_Min[i] ? a.m_Min[i] : b.m_Min[i];
        out.m_Max[i] = a.m_Max[i] < b.m_Max[i] ? a.m_Max[i] : b.m_Max[i];
    }
    return true;
}

// Sums the squared distance from the sphere's centre to the box, where an axis on which the centre
// is within the box adds nothing. Being 3 and 4 outside on two axes gives 25, so a radius of 5 is
// tangent and misses. A radius of 0 never intersects, even inside the box.
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    float squared = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float outside = std::fabs(sphere.m_Center[i] - box.m_Center[i]) - box.m_Extent[i];
        if (!(outside <= 0.0f)) // NaN carries through and answers false
            squared += outside * outside;
    }
    return squared < sphere.m_Radius * sphere.m_Radius;
}

bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& localToWorld, uint32_t flags, const Sphere& sphere)
{
    using namespace IntersectionDetail;
    const Vector3f translation = MatrixColumn(localToWorld, 3);
    // The general flag is tested first and wins when both are set. Without it the sphere is moved
    // into the box's local space, where the plain box test applies.
    if ((flags & kTransformedBoxGeneral) == 0)
    {
        float scale = 1.0f;
        if ((flags & kTransformedBoxUniformScale) != 0)
            scale = 1.0f / Magnitude(MatrixColumn(localToWorld, 0));
        const Vector3f offset = sphere.m_Center - translation;
        Sphere local;
        // The dot product with a column carries the scale once and the world offset carries it
        // again, so it is divided out twice. With scale 2, an offset of 4 along the axis gives a
        // dot product of 8, times 0.25 is 2 local units. The radius needs the factor once.
        for (int i = 0; i < 3; ++i)
            local.m_Center[i] = Dot(offset, MatrixColumn(localToWorld, i)) * scale * scale;
        local.m_Radius = sphere.m_Radius * scale;
        return IntersectAABBSphere(box, local);
    }

    // The general case stays in world space, because a nonuniform scale would turn the sphere into
    // an ellipsoid in local space. A centre of the box inside the sphere settles it early.
    const Vector3f v = sphere.m_Center - TransformPointAffine(localToWorld, box.m_Center);
    const float radiusSquared = sphere.m_Radius * sphere.m_Radius;
    if (SqrMagnitude(v) < radiusSquared)
        return true;
    Vector3f columns[3], axes[3];
    float lengths[3];
    for (int j = 0; j < 3; ++j)
    {
        columns[j] = MatrixColumn(localToWorld, j);
        lengths[j] = Magnitude(columns[j]);
        axes[j] = lengths[j] > 0.0f ? columns[j] / lengths[j] : Vector3f();
    }
    const float skew = std::fmax(std::fabs(Dot(axes[0], axes[1])), std::fmax(std::fabs(Dot(axes[0], axes[2])), std::fabs(Dot(axes[1], axes[2]))));
    const bool skewed = skew > kSkewEpsilon;
    Vector3f extents;
    if (skewed)
    {
        // The inverse's rows are the normals of the box's faces in world space.
        Matrix3x3f basis;
        for (int j = 0; j < 3; ++j)
            for (int r = 0; r < 3; ++r)
                basis.Get(r, j) = axes[j][r];
        basis.Invert();
        for (int j = 0; j < 3; ++j)
        {
            const Vector3f row(basis.Get(j, 0), basis.Get(j, 1), basis.Get(j, 2));
            const float length = Magnitude(row);
            axes[j] = length >= kDegenerateRowLength ? row / length : Vector3f();
            // In a skewed box the edge is not perpendicular to its face, so the half thickness is
            // the edge projected on the face normal instead of the edge's length.
            extents[j] = box.m_Extent[j] * Dot(columns[j], axes[j]);
        }
    }
    else
    {
        for (int j = 0; j < 3; ++j)
            extents[j] = box.m_Extent[j] * lengths[j];
    }
    Vector3f distances;
    for (int j = 0; j < 3; ++j)
        distances[j] = PositivePartKeepingNaN(std::fabs(Dot(v, axes[j])) - std::fabs(extents[j]));
    // Squared distances may be added just for axes at right angles. For skewed axes the largest
    // single distance is used instead; it cannot exceed the real distance, so near edges and
    // corners the answer leans towards intersecting.
    if (!skewed)
        return SqrMagnitude(distances) < radiusSquared;
    return MaxKeepingNaN(distances.x, MaxKeepingNaN(distances.y, distances.z)) < sphere.m_Radius;
}

bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask)
{
    // Bit i selects planes[i], and the loop ends once no set bits remain, so planes above the
    // highest set bit are not read. A mask of 5 tests planes 0 and 2.
    for (int i = 0; mask != 0 && i < 32; ++i, mask >>= 1)
        if ((mask & 1) != 0 && !(IntersectionDetail::BoxPlaneDistance(box, planes[i]) >= 0.0f))
            return false;
    return true;
}

bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (!(IntersectionDetail::BoxPlaneDistance(box, planes[i]) >= 0.0f))
            return false;
    return true;
}

int PackPlanes(const Plane* planes, int count, PackedPlanes4* out)
{
    if (planes == nullptr || out == nullptr || count <= 0)
        return 0;
    // Rounds up to a multiple of four: 6 planes become 8, with plane 5 repeated in lanes 2 and 3
    // of the second group. A repeated plane cannot change the result, because a volume must pass
    // every plane anyway.
    const int padded = (count + 3) / 4 * 4;
    for (int i = 0; i < padded; ++i)
    {
        const Plane& p = planes[i < count ? i : count - 1];
        PackedPlanes4& group = out[i / 4];
        group.nx[i % 4] = p.m_Normal.x;
        group.ny[i % 4] = p.m_Normal.y;
        group.nz[i % 4] = p.m_Normal.z;
        group.d[i % 4] = p.m_Distance;
    }
    return padded;
}

bool IntersectAABBPackedPlanes(const AABB& box, const PackedPlanes4* planes, int paddedCount)
{
    // NaN has to be caught up front: a NaN distance is not less than zero, so the lane test below
    // would let the box through.
    if (IntersectionDetail::HasNaN(box.m_Center) || IntersectionDetail::HasNaN(box.m_Extent))
        return false;
    const simd::float4 cx = simd::Splat(box.m_Center.x), cy = simd::Splat(box.m_Center.y), cz = simd::Splat(box.m_Center.z);
    const simd::float4 ex = simd::Splat(box.m_Extent.x), ey = simd::Splat(box.m_Extent.y), ez = simd::Splat(box.m_Extent.z);
    const simd::float4 zero = simd::Zero();
    for (int g = 0; g < paddedCount / 4; ++g)
    {
        const PackedPlanes4& p = planes[g];
        const simd::float4 nx = simd::Load(p.nx), ny = simd::Load(p.ny), nz = simd::Load(p.nz);
        simd::float4 distance = simd::MulAdd(nx, cx, simd::MulAdd(ny, cy, simd::MulAdd(nz, cz, simd::Load(p.d))));
        // Adds |n| . e to the centre's distance, which gives the distance of the box corner
        // farthest along the normal. If even that corner is behind, the whole box is.
        distance = simd::MulAdd(simd::Abs(nx), ex, simd::MulAdd(simd::Abs(ny), ey, simd::MulAdd(simd::Abs(nz), ez, distance)));
        if (simd::AnyLess(distance, zero))
            return false;
    }
    return true;
}

bool IntersectSpherePackedPlanes(const Sphere& sphere, const PackedPlanes4* planes, int paddedCount)
{
    if (IntersectionDetail::HasNaN(sphere.m_Center) || sphere.m_Radius != sphere.m_Radius)
        return false;
    const simd::float4 cx = simd::Splat(sphere.m_Center.x), cy = simd::Splat(sphere.m_Center.y), cz = simd::Splat(sphere.m_Center.z);
    const simd::float4 negativeRadius = simd::Splat(-sphere.m_Radius);
    for (int g = 0; g < paddedCount / 4; ++g)
    {
        const PackedPlanes4& p = planes[g];
        const simd::float4 distance =
            simd::MulAdd(simd::Load(p.nx), cx, simd::MulAdd(simd::Load(p.ny), cy, simd::MulAdd(simd::Load(p.nz), cz, simd::Load(p.d))));
        // The sphere is wholly behind when its centre is more than a radius behind. For radius 2,
        // a distance of -2 still passes and -2.5 is rejected.
        if (simd::AnyLess(distance, negativeRadius))
            return false;
    }
    return true;
}

bool IntersectRayPlaneFrontFacing(const Ray& ray, const Plane& plane, float& outT)
{
    const float facing = Dot(plane.m_Normal, ray.m_Direction);
    if (facing > 0.0f || std::fabs(facing) <= IntersectionDetail::kParallelEpsilon)
        return false;
    // outT is written before its sign is known, so it can change even when the result is false.
    // From 5 in front of the plane with facing = -0.5, t is 10.
    outT = -plane.GetDistanceToPoint(ray.m_Origin) / facing;
    return outT > 0.0f;
}

float IntersectRayPlanes(const Ray& ray, const Plane* planes, int count, int& outIndex)
{
    float nearest = -1.0f;
    outIndex = -1;
    for (int i = 0; i < count; ++i)
    {
        float t = 0.0f;
        // The index test accepts the first hit, which could never be less than the starting value
        // of -1. On equal distances the lower index stays.
        if (IntersectRayPlaneFrontFacing(ray, planes[i], t) && (outIndex < 0 || t < nearest))
        {
            nearest = t;
            outIndex = i;
        }
    }
    return nearest;
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outT)
{
    const float facing = Dot(plane.m_Normal, ray.m_Direction);
    if (!(std::fabs(facing) > IntersectionDetail::kParallelEpsilon))
        return false;
    outT = -plane.GetDistanceToPoint(ray.m_Origin) / facing;
    return outT > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& outPoint)
{
    const Vector3f direction = b - a;
    const float facing = Dot(direction, plane.m_Normal);
    if (!(std::fabs(facing) > IntersectionDetail::kParallelEpsilon))
        return false;
    // The direction is not normalised, so t is the fraction of the segment, and both end points
    // count as crossings. With a at distance 2 and b at -6, facing is -8 and t is 0.25.
    const float t = -plane.GetDistanceToPoint(a) / facing;
    if (!(t >= 0.0f && t <= 1.0f))
        return false;
    outPoint = a + direction * t;
    return true;
}

float PointBehindPlanesDistance(const Vector3f& point, const Plane* planes, int count)
{
    float closest = 0.0f;
    bool found = false;
    for (int i = 0; i < count; ++i)
    {
        const float distance = planes[i].GetDistanceToPoint(point);
        // Distances behind a plane are negative, so the nearest plane has the largest one: of -5,
        // -2 and 3 the result is 2. The found flag is needed because no negative distance exceeds
        // the initial 0.
        if (distance < 0.0f && (!found || distance > closest))
        {
            closest = distance;
            found = true;
        }
    }
    return found ? -closest : 0.0f;
}

/*
 * Answers world-bounds and ray queries for single geometries using only the arguments passed in,
 * with no state kept between calls. A ray against a box, sphere or capsule is moved into the
 * geometry's own frame, tested there for a start inside, then solved in closed form, and the hit
 * normal is rotated back to the world. Mesh and height-field geometries are handed to
 * MeshWorldBounds and MeshRaycast instead. Both entry points check their input first, so the local
 * helpers do no checks of their own and rely on positive sizes and a unit direction.
 */
#include "Platform/PhysicsKit/PhysicsKitGeometryQuery.h"

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PhysicsKit
{
bool Geometry::IsValid() const
{
    switch (type)
    {
    case kGeometryBox:
        return halfExtents.IsFinite() && halfExtents.x > 0.0f && halfExtents.y > 0.0f && halfExtents.z > 0.0f;
    case kGeometrySphere:
        return std::isfinite(radius) && radius > 0.0f;
    case kGeometryCapsule:
        // A half height of 0 is accepted: both caps then share one centre and the capsule is a
        // sphere.
        return std::isfinite(radius) && radius > 0.0f && std::isfinite(halfHeight) && halfHeight >= 0.0f;
    case kGeometryConvexMesh:
        return convexMesh != nullptr && meshScale.IsValid();
    case kGeometryTriangleMesh:
        return triangleMesh != nullptr && meshScale.IsValid();
    case kGeometryHeightField:
        // The scales need only be finite and non-zero, so negative ones pass.
        return heightField != nullptr && std::isfinite(heightScale) && heightScale != 0.0f && std::isfinite(rowScale) && rowScale != 0.0f &&
            std::isfinite(columnScale) && columnScale != 0.0f;
    default:
        return false;
    }
}

namespace
{
constexpr float kGeometryQueryInfinity = std::numeric_limits<float>::infinity();

// The local-frame hit of a ray; t < 0 for none.
struct LocalRayHit
{
    // Callers test t before reading the normal, which is set only on a hit.
    float t = -1.0f;
    Vec3 normal;
};

float AxisOf(const Vec3& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

Vec3 UnitAxis(int i, float sign)
{
    return Vec3(i == 0 ? sign : 0.0f, i == 1 ? sign : 0.0f, i == 2 ? sign : 0.0f);
}

// Slab test: the ray is inside the box where its intervals between the three pairs of faces
// overlap, from the latest entry to the earliest exit. With o = (-5, 0, 0), d = (1, 0, 0) and h =
// (1, 1, 1), x gives 4 to 6 and the other axes pass as parallel, so t is 4 with normal (-1, 0, 0).
LocalRayHit RayBox(const Vec3& o, const Vec3& d, const Vec3& h)
{
    LocalRayHit hit;
    float tNear = -kGeometryQueryInfinity, tFar = kGeometryQueryInfinity;
    int nearAxis = -1;
    float nearSign = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float oi = AxisOf(o, i), di = AxisOf(d, i), hi = AxisOf(h, i);
        // A ray parallel to these faces never crosses them, and dividing by 0 could give NaN. It
        // misses if it starts outside the slab; otherwise this axis sets no limit.
        if (di == 0.0f)
        {
            if (oi < -hi || oi > hi)
                return hit;
            continue;
        }
        float t0 = (-hi - oi) / di, t1 = (hi - oi) / di;
        float sign = -1.0f; // entering through the -h face
        // A negative direction component meets the +h face first, so the entry and the normal's
        // sign swap.
        if (t0 > t1)
        {
            std::swap(t0, t1);
            sign = 1.0f;
        }
        // The strict comparison keeps the earlier axis when the ray enters exactly through an edge
        // or corner.
        if (t0 > tNear)
        {
            tNear = t0;
            nearAxis = i;
            nearSign = sign;
        }
        tFar = std::min(tFar, t1);
        if (tNear > tFar)
            return hit;
    }
    // A negative tFar puts the box wholly behind the start. For a start inside, tNear is negative
    // and so also reads as no hit.
    if (tFar < 0.0f || nearAxis < 0)
        return hit;
    hit.t = tNear;
    hit.normal = UnitAxis(nearAxis, nearSign);
    return hit;
}

// The smaller non-negative root of |o + t d - c|^2 = r^2 (d unit); -1 for none. The distance
// of the ray's closest approach is computed directly, not as a difference of large squares.
float RaySphereT(const Vec3& o, const Vec3& d, const Vec3& c, float r)
{
    const Vec3 m = o - c;
    const float b = m.Dot(d);
    const Vec3 closest = m - d * b;
    // The squared half chord. For o = (-5, 3, 0), d = (1, 0, 0), c at 0 and r = 5: b = -5, closest
    // = (0, 3, 0), gap = 16 and t = 5 - 4 = 1.
    const float gap = r * r - closest.Dot(closest);
    if (gap < 0.0f)
        return -1.0f;
    const float t = -b - std::sqrt(gap);
    // Only the entry root counts, so a start inside the sphere gives -1, not the exit.
    return t >= 0.0f ? t : -1.0f;
}

LocalRayHit RaySphere(const Vec3& o, const Vec3& d, const Vec3& c, float r)
{
    LocalRayHit hit;
    const float t = RaySphereT(o, d, c, r);
    if (t < 0.0f)
        return hit;
    hit.t = t;
    const Vec3 n = o + d * t - c;
    const float len = n.Length();
    // The fallback avoids dividing by a zero length.
    hit.normal = len > 0.0f ? n * (1.0f / len) : Vec3(0.0f, 1.0f, 0.0f);
    return hit;
}

LocalRayHit RayCapsule(const Vec3& o, const Vec3& d, float r, float hh)
{
    LocalRayHit best;
    // The cylinder about x, between the caps: the same closest-approach form in the y-z plane.
    const float a = d.y * d.y + d.z * d.z;
    // A ray along x cannot enter through the cylinder's side; the caps alone decide it.
    if (a > 0.0f)
    {
        const float invLength = 1.0f / std::sqrt(a);
        const float dy = d.y * invLength, dz = d.z * invLength;
        const float b = o.y * dy + o.z * dz;
        const float cy = o.y - dy * b, cz = o.z - dz * b;
        const float gap = r * r - (cy * cy + cz * cz);
        if (gap >= 0.0f)
        {
            // The planar distance is divided by the ray's speed in the y-z plane: with d = (0.8,
            // 0.6, 0), a planar 3 becomes t = 5.
            const float t = (-b - std::sqrt(gap)) * invLength;
            const float x = o.x + d.x * t;
            if (t >= 0.0f && x >= -hh && x <= hh)
            {
                best.t = t;
                const Vec3 p = o + d * t;
                const float len = std::sqrt(p.y * p.y + p.z * p.z);
                best.normal = len > 0.0f ? Vec3(0.0f, p.y / len, p.z / len) : Vec3(0.0f, 1.0f, 0.0f);
            }
        }
    }
    // Whole spheres are tested at both ends. Their inner halves lie within the capsule, so a ray
    // from outside reaches the true surface earlier and the smallest t wins.
    for (float end : {-hh, hh})
    {
        const LocalRayHit cap = RaySphere(o, d, Vec3(end, 0.0f, 0.0f), r);
        if (cap.t >= 0.0f && (best.t < 0.0f || cap.t < best.t))
            best = cap;
    }
    return best;
}

bool InsideLocal(const Vec3& o, const Geometry& g)
{
    switch (g.type)
    {
    case kGeometryBox:
        return std::fabs(o.x) <= g.halfExtents.x && std::fabs(o.y) <= g.halfExtents.y && std::fabs(o.z) <= g.halfExtents.z;
    case kGeometrySphere:
        return o.Dot(o) <= g.radius * g.radius;
    case kGeometryCapsule:
    {
        // The nearest point of the capsule's core segment; o is inside when within the radius of
        // it.
        const float x = std::clamp(o.x, -g.halfHeight, g.halfHeight);
        const Vec3 m = o - Vec3(x, 0.0f, 0.0f);
        return m.Dot(m) <= g.radius * g.radius;
    }
    // Meshes never get here from raycast, which passes them on beforehand.
    default:
        return false;
    }
}
} // namespace

namespace GeometryQuery
{
Bounds3 getWorldBounds(const Geometry& geometry, const Pose& pose, float inflation)
{
    Bounds3 bounds;
    // Set first so that every early return gives a zero-size box at the pose.
    bounds.minimum = bounds.maximum = pose.p;
    if (!geometry.IsValid() || !pose.IsFinite() || !std::isfinite(inflation))
        return bounds;
    Vec3 extents;
    switch (geometry.type)
    {
    case kGeometryConvexMesh:
    case kGeometryTriangleMesh:
    case kGeometryHeightField:
    {
        const Bounds3 tight = MeshWorldBounds(geometry, pose);
        const Vec3 centre = (tight.minimum + tight.maximum) * 0.5f;
        // Scaled about the box's own centre, which for a mesh need not be the pose's position.
        const Vec3 half = (tight.maximum - tight.minimum) * (0.5f * inflation);
        bounds.minimum = centre - half;
        bounds.maximum = centre + half;
        return bounds;
    }
    case kGeometryBox:
    {
        const Vec3 ax = pose.q.Rotate(Vec3(geometry.halfExtents.x, 0.0f, 0.0f));
        const Vec3 ay = pose.q.Rotate(Vec3(0.0f, geometry.halfExtents.y, 0.0f));
        const Vec3 az = pose.q.Rotate(Vec3(0.0f, 0.0f, geometry.halfExtents.z));
        // Summing the absolute parts of the turned half axes gives the tight box: a unit
        // half-extent cube turned 45 degrees about z reaches about 1.414 in x and y.
        extents = Vec3(std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x), std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
            std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z));
        break;
    }
    case kGeometrySphere:
        extents = Vec3(geometry.radius, geometry.radius, geometry.radius);
        break;
    case kGeometryCapsule:
    {
        const Vec3 axis = pose.q.Rotate(Vec3(geometry.halfHeight, 0.0f, 0.0f));
        // The turned core segment's reach plus the radius, which is the same in every direction.
        extents = Vec3(std::fabs(axis.x) + geometry.radius, std::fabs(axis.y) + geometry.radius, std::fabs(axis.z) + geometry.radius);
        break;
    }
    default:
        return bounds;
    }
    extents = extents * inflation;
    bounds.minimum = pose.p - extents;
    bounds.maximum = pose.p + extents;
    return bounds;
}

uint32_t raycast(const Vec3& origin, const Vec3& unitDirection, const Geometry& geometry, const Pose& pose, float maxDistance,
    uint16_t hitFlags, uint32_t maxHits, RaycastHit* hits)
{
    // An infinite maxDistance is allowed; only NaN and negative values are refused.
    if (maxHits == 0 || hits == nullptr || !geometry.IsValid() || !pose.IsSane() || !origin.IsFinite() || !unitDirection.IsFinite() ||
        std::isnan(maxDistance) || maxDistance < 0.0f)
        return 0;
    const float length = unitDirection.Length();
    if (std::fabs(length - 1.0f) > 1e-3f)
        return 0;
    if (geometry.type == kGeometryConvexMesh || geometry.type == kGeometryTriangleMesh || geometry.type == kGeometryHeightField)
        return MeshRaycast(origin, unitDirection, geometry, pose, maxDistance, hitFlags, hits[0]);
    // The conjugate undoes the rotation of a unit quaternion. Turning and shifting keep lengths,
    // so the local t is also the world distance.
    const Quat inverse = pose.q.Conjugate();
    const Vec3 o = inverse.Rotate(origin - pose.p);
    const Vec3 d = inverse.Rotate(unitDirection);

    RaycastHit& hit = hits[0];
    // Cleared before the test, so a miss also overwrites hits[0].
    hit = RaycastHit();
    // Must come before the closed forms, which report only entries from outside.
    if (InsideLocal(o, geometry))
    {
        hit.distance = 0.0f;
        hit.position = origin;
        hit.normal = -unitDirection;
    }
    else
    {
        LocalRayHit local;
        switch (geometry.type)
        {
        case kGeometryBox: local = RayBox(o, d, geometry.halfExtents); break;
        case kGeometrySphere: local = RaySphere(o, d, Vec3(), geometry.radius); break;
        case kGeometryCapsule: local = RayCapsule(o, d, geometry.radius, geometry.halfHeight); break;
        default: break;
        }
        if (local.t < 0.0f || local.t > maxDistance)
            return 0;
        hit.distance = local.t;
        hit.position = origin + unitDirection * local.t;
        hit.normal = pose.q.Rotate(local.normal);
    }
    // Position, normal and distance are filled whatever was asked; the mask only limits what is
    // reported as valid. A request of 15 (with kHitUV) comes back as 7.
    hit.flags = static_cast<uint16_t>(hitFlags & (kHitPosition | kHitNormal | kHitDistance));
    return 1;
}
} // namespace GeometryQuery
} // namespace PhysicsKit

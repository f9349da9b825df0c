// The geometric questions of culling and picking: boxes, spheres and points against planes (one
// at a time and four at a time), box against box, sphere against box, rays against triangles
// and planes, segments against planes. Results are booleans or distances; nothing allocates or
// logs, and NaN input answers "no intersection" (a NaN box is culled). Any thread.
#pragma once

#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Math/Matrix4x4.h"

// Half the length of (b - a) x (c - a).
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);
// Moller-Trumbore; hits on an edge count, a ray parallel to the triangle misses. `outT` may be null.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float* outT = nullptr);

// Touching boxes do not intersect.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
// Touching boxes intersect.
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
// Touching boxes intersect.
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);
// The common box when the boxes intersect (`out` untouched otherwise).
bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);
// A sphere tangent to the box does not intersect it.
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);

// Flags of IntersectTransformedAABBSphere.
enum TransformedAABBSphereFlags : uint32_t
{
    kTransformedBoxUniformScale = 1, // rotation, translation and the uniform scale of column 0
    kTransformedBoxGeneral = 2,      // any affine matrix (skew included)
};
// A box in local space with its local-to-world matrix against a sphere in world space.
bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& localToWorld, uint32_t flags, const Sphere& sphere);

// True when the mask is 0; else false as soon as the box lies wholly behind plane i for a set bit i.
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask);
// False as soon as the box lies wholly behind one of the planes; true for no planes.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count);
// Packs planes by four, repeating the last to fill the final group; returns the padded count
// (0 for no planes). `out` holds (count + 3) / 4 groups.
int PackPlanes(const Plane* planes, int count, PackedPlanes4* out);
// The box and sphere tests against packed planes (`paddedCount` as PackPlanes returned).
bool IntersectAABBPackedPlanes(const AABB& box, const PackedPlanes4* planes, int paddedCount);
bool IntersectSpherePackedPlanes(const Sphere& sphere, const PackedPlanes4* planes, int paddedCount);

// A hit of the ray from the front of the plane, at t > 0.
bool IntersectRayPlaneFrontFacing(const Ray& ray, const Plane& plane, float& outT);
// The nearest front-facing hit over the planes and its index; -1 and index -1 when none.
float IntersectRayPlanes(const Ray& ray, const Plane* planes, int count, int& outIndex);
// A hit from either side at t > 0.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outT);
// The point where the segment from a to b crosses the plane.
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& outPoint);
// Of the planes the point lies behind, the distance to the nearest, as a positive number; 0
// when the point is in front of every plane.
float PointBehindPlanesDistance(const Vector3f& point, const Plane* planes, int count);

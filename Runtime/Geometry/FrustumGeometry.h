// Frustum corners and slices, polygon clipping, light-volume screen bounds, shadow-fitting
// intersection points and bounding spheres. Allocation-free except through given output arrays;
// any thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

// Capacity of CalculateClippedScreenBounds' stack buffer.
constexpr int kMaxClippedScreenPolygons = 8;
constexpr int kMaxClippedScreenVertices = 64; // in total, at each clipping stage

// Corners of the frustum of clipToWorld: near plane (z = -1) then far plane (z = +1), each in the
// order (-x,-y), (+x,-y), (+x,+y), (-x,+y). A corner whose w is within 1e-7 of 0 gives (0, 0, 0).
void GetFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f out[8]);

// A slice of the frustum between the fractions nearFraction and farFraction of each edge.
void InterpolateFrustumCorners(const Vector3f in[8], Vector3f out[8], float nearFraction, float farFraction);

// Grows box by the part of the polygons in front of the eye and the near plane, in normalised
// device coordinates, then clamps it to [-1, 1]. Input beyond the capacity constants is refused
// with an error (the box is only clamped).
void CalculateClippedScreenBounds(const Vector3f* points, const uint8_t* vertexCounts, int polygonCount,
    const Matrix4x4f& worldToClip, MinMaxAABB& box);

// Clips polygon by plane (a, b, c, d), keeping points where a*x + b*y + c*z + d >= 0. Intersection
// points are appended to caps as well. Returns true when the result is not empty.
bool ClipPolygonByPlane(const dynamic_array<Vector3f>& polygon, const Vector4f& plane,
    dynamic_array<Vector3f>& out, dynamic_array<Vector3f>& caps);

// Appends the parts of the frustum inside box together with, for each, the point where the ray
// against direction leaves the box (used to fit shadow projections).
void CalculateFrustumBoxIntersectionPoints(const Vector3f corners[8], const Vector3f& direction,
    const MinMaxAABB& box, dynamic_array<Vector3f>& out);

// A sphere around the frustum slice given by its eight corners.
void CalculateFrustumBoundingSphere(const Vector3f corners[8], Vector3f& center, float& radius);

// The sphere through four points. Points that are coplanar (to float precision) give false, the
// first point as centre and radius 0.
bool CalculateSphereFrom4Points(const Vector3f points[4], Vector3f& center, float& radius);

// Apex (the translation of m) and the four far corners of the pyramid of a spot light at
// distance d with half size d / k.
void CalculateSpotLightPyramid(const Matrix4x4f& m, float distance, float divisor, Vector3f out[5]);

// Barycentric weights of a point in a triangle, computed in the coordinate plane where the
// triangle is largest. A degenerate triangle gives non-finite weights. Any thread.
#pragma once

#include "Runtime/Math/Vector3.h"

// Weights of A, B and C (summing to 1) for point p.
Vector3f TriangleBarycentric(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p);

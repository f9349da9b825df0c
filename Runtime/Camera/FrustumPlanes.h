// The six planes of a projection or world-to-clip matrix, for culling and the camera's clip-plane
// shader values. Planes come as left, right, bottom, top, near, far; a point p is inside a plane
// when normal . p + distance >= 0. Any thread.
#pragma once

#include "Runtime/Math/Matrix4x4.h"

struct Plane;

// Row 3 plus or minus rows 0, 1 and 2, each plane scaled to a unit normal. A plane whose normal
// is shorter than 1e-20 (a degenerate matrix) is kept as (0, 0, 0, distance) instead of being
// divided into NaN.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[6]);
// The same, with the far plane's normal normalised robustly (components of magnitude 1e-16 or
// less count as 0), for far planes of very distant or very thin frusta.
void ExtractProjectionPlanesRobust(const Matrix4x4f& matrix, Plane planes[6]);

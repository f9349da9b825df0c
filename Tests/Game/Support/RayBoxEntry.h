// The distance at which a ray enters an axis-aligned box (the slab test), for the stand-in scene
// queries of the game tests and benchmarks. The direction is expected normalised; a ray starting
// inside the box enters at 0. Answers -1 when the ray misses.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"

namespace RayBoxEntry
{
inline float Enter(OndrelEngine::Vector3 origin, OndrelEngine::Vector3 direction, OndrelEngine::Vector3 lo, OndrelEngine::Vector3 hi)
{
    float near = 0.0f, far = std::numeric_limits<float>::infinity();
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    const float l[3] = {lo.x, lo.y, lo.z};
    const float h[3] = {hi.x, hi.y, hi.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        if (std::fabs(d[axis]) < 1e-12f)
        {
            if (o[axis] < l[axis] || o[axis] > h[axis])
                return -1.0f;
            continue;
        }
        float t0 = (l[axis] - o[axis]) / d[axis];
        float t1 = (h[axis] - o[axis]) / d[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
        if (near > far)
            return -1.0f;
    }
    return near;
}
} // namespace RayBoxEntry

/*
 * Drops the coordinate along which the normal is largest and takes the weights as ratios of signed
 * areas in the remaining plane.
 */
#include "Runtime/Geometry/TriangleBarycentric.h"

#include <cmath>

Vector3f TriangleBarycentric(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p)
{
    const Vector3f n = Cross(b - a, c - a);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // (s, t) coordinates of each point in the chosen plane, and the matching normal component.
    float as, at, bs, bt, cs, ct, ps, pt, k;
    if (ax >= ay && ax >= az)
    {
        as = a.y, at = a.z, bs = b.y, bt = b.z, cs = c.y, ct = c.z, ps = p.y, pt = p.z, k = n.x;
    }
    else if (ay >= az)
    {
        as = a.x, at = a.z, bs = b.x, bt = b.z, cs = c.x, ct = c.z, ps = p.x, pt = p.z, k = -n.y;
    }
    else
    {
        as = a.x, at = a.y, bs = b.x, bt = b.y, cs = c.x, ct = c.y, ps = p.x, pt = p.y, k = n.z;
    }
    // k is twice the signed area in the chosen plane; for x and z that is -n.y, hence the minus
    // above.
    const float inverse = 1.0f / k;
    // For a (0,0,0), b (1,0,0), c (0,1,0) and p (0.25,0.25,0), k is 1 and the weights are 0.5,
    // 0.25, 0.25.
    const float wa = ((ps - bs) * (bt - ct) - (bs - cs) * (pt - bt)) * inverse;
    const float wb = ((ps - cs) * (ct - at) - (cs - as) * (pt - ct)) * inverse;
    return Vector3f(wa, wb, 1.0f - wa - wb);
}

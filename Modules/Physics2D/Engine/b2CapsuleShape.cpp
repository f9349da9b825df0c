/*
 * Treats a capsule as all points within a radius of a core segment, and derives point tests, ray
 * casts, bounds and mass from that. The shape's methods hand their vertices to free functions that
 * work in the capsule's local frame. A ray is tried against the side facing its start, then
 * against the two end circles.
 */
#include "Modules/Physics2D/Engine/b2CapsuleShape.h"

#include "Modules/Physics2D/Engine/b2CircleShape.h"

namespace physics2d
{
namespace b2CapsuleShapeDetail
{
// Ray against one side of the capsule, culling back faces: the ray must come from the side's
// outer half-plane and cross the side between its ends (with a small tolerance).
bool TestSide(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& s1, const b2Vec2& s2)
{
    constexpr float kSlop = 100.0f * b2_epsilon;
    b2Vec2 d = input.p2 - input.p1;
    b2Vec2 e = s2 - s1;
    b2Vec2 n(e.y, -e.x);
    // n points outward and is not normalized yet, as its length cancels in a / denominator. The
    // negated comparisons also turn NaN input into a miss.
    float denominator = -b2Dot(d, n);
    if (!(denominator > kSlop))
        return false;
    b2Vec2 b = input.p1 - s1;
    float a = b2Dot(b, n);
    if (!(0.0f <= a && a <= input.maxFraction * denominator))
        return false;
    // mu / denominator is the position along the side. For the side (0,0) to (0,4) and a ray from
    // (3,1) to (-3,1), denominator is 24, a is 12 and mu is 6: a hit at fraction 0.5, a quarter of
    // the way up.
    float mu = d.y * b.x - d.x * b.y;
    if (!(-kSlop * denominator <= mu && mu <= denominator * (1.0f + kSlop)))
        return false;
    n.Normalize();
    output->fraction = a / denominator;
    output->normal = n;
    return true;
}
} // namespace b2CapsuleShapeDetail

b2Vec2 ClosestPointOnSegment(const b2Vec2& a, const b2Vec2& b, const b2Vec2& p)
{
    b2Vec2 e = b - a;
    float ee = b2Dot(e, e);
    // A segment of almost no length has no usable direction, and dividing by ee would fail.
    if (ee < b2_epsilon * b2_epsilon)
        return a;
    float t = b2Min(b2Dot(p - a, e) / ee, 1.0f);
    if (t <= 0.0f)
        t = 0.0f;
    return a + t * e;
}

bool b2TestPointCapsule(const b2Vec2& v1, const b2Vec2& v2, float radius, const b2Vec2& p)
{
    b2Vec2 closest = ClosestPointOnSegment(v1, v2, p);
    return b2DistanceSquared(p, closest) <= radius * radius;
}

bool b2RayCastCapsule(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& v1, const b2Vec2& v2,
    float radius)
{
    const b2Vec2& p1 = input.p1;
    // A ray that starts inside the capsule reports no hit.
    if (b2TestPointCapsule(v1, v2, radius, p1))
        return false;

    b2Vec2 e = v2 - v1;
    float ee = b2Dot(e, e);
    float c = e.x * (v1.y - p1.y) - e.y * (v1.x - p1.x);
    // c is the distance from p1 to the core line times the core length, so comparing squares needs
    // no root. When both vertices coincide, 0 > 0 is false and the division by the length is
    // skipped.
    if (c * c > ee * radius * radius)
    {
        // p1 lies outside the slab around the core line: the side facing it may be hit. A miss
        // still leaves the round ends to try.
        b2Vec2 o = (radius / b2Sqrt(ee)) * b2Vec2(e.y, -e.x);
        bool hit = c >= 0.0f ? b2CapsuleShapeDetail::TestSide(output, input, v1 + o, v2 + o)
                             : b2CapsuleShapeDetail::TestSide(output, input, v2 - o, v1 - o);
        if (hit)
            return true;
    }

    b2Vec2 d = input.p2 - p1;
    if (!(b2Dot(d, d) >= b2_epsilon))
        return false;
    // The end nearer to p1 is tried first, and a hit there skips the other.
    bool v2First = b2DistanceSquared(v2, p1) < b2DistanceSquared(v1, p1);
    const b2Vec2& first = v2First ? v2 : v1;
    const b2Vec2& second = v2First ? v1 : v2;
    return b2RayCastCircle(output, input, first, radius) || b2RayCastCircle(output, input, second, radius);
}

b2Shape* b2CapsuleShape::Clone(b2BlockAllocator* allocator) const
{
    return b2CloneShape(*this, allocator);
}

bool b2CapsuleShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    return b2TestPointCapsule(m_vertex1, m_vertex2, m_radius, b2MulT(xf, p));
}

bool b2RayCastCapsule(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, const b2Vec2& v1,
    const b2Vec2& v2, float radius)
{
    b2RayCastInput local;
    local.p1 = b2MulT(xf, input.p1);
    local.p2 = b2MulT(xf, input.p2);
    local.maxFraction = input.maxFraction;
    b2RayCastOutput hit;
    if (!b2RayCastCapsule(&hit, local, v1, v2, radius))
        return false;
    // A rigid transform keeps the fraction, and the normal only needs rotating. On a miss output
    // is left untouched.
    output->fraction = hit.fraction;
    output->normal = b2Mul(xf.q, hit.normal);
    return true;
}

bool b2CapsuleShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
    int32 childIndex) const
{
    return b2RayCastCapsule(output, input, transform, m_vertex1, m_vertex2, m_radius);
}

void b2CapsuleShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32 childIndex, bool includeRadius) const
{
    b2Vec2 v1 = b2Mul(xf, m_vertex1);
    b2Vec2 v2 = b2Mul(xf, m_vertex2);
    b2Vec2 r(m_radius, m_radius);
    // The capsule is the hull of two equal discs, so the box of its ends grown by the radius fits
    // exactly.
    aabb->lowerBound = b2Min(v1, v2) - r;
    aabb->upperBound = b2Max(v1, v2) + r;
}

void b2CapsuleShape::ComputeMass(b2MassData* massData, float density) const
{
    // A box of 2r by L plus two half discs whose centroids lie 4r/(3 pi) beyond the core's ends.
    float r = m_radius;
    float length = b2Distance(m_vertex1, m_vertex2);
    float boxArea = 2.0f * length * r;
    float discArea = b2_pi * r * r;
    float area = boxArea + discArea;
    massData->mass = density * area;
    massData->center = 0.5f * (m_vertex1 + m_vertex2);
    massData->area = area;
    float boxInertia = density * boxArea * (length * length + 4.0f * r * r) / 12.0f;
    // Both half discs about the capsule's centre: each is shifted from its own centroid by the
    // parallel axis theorem. At length 0 only 0.5 * r * r remains, the value for a full disc.
    float capInertia = density * discArea *
        (0.5f * r * r + 0.25f * length * length + 4.0f * length * r / (3.0f * b2_pi));
    // The last term moves the inertia to the body origin, the reference that b2Body::ResetMassData
    // sums and later shifts back from.
    massData->I = boxInertia + capInertia + massData->mass * b2Dot(massData->center, massData->center);
}
} // namespace physics2d

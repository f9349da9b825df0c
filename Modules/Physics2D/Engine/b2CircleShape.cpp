/*
 * Implements the circle shape by moving the local centre m_p through the given transform and
 * working from that point and m_radius, with the ray test as a free function that takes a centre
 * already in the ray's frame.
 */
#include "Modules/Physics2D/Engine/b2CircleShape.h"


namespace physics2d
{
b2Shape* b2CircleShape::Clone(b2BlockAllocator* allocator) const
{
    return b2CloneShape(*this, allocator);
}

bool b2CircleShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    b2Vec2 center = b2Mul(xf, m_p);
    b2Vec2 d = p - center;
    return b2Dot(d, d) <= m_radius * m_radius;
}

bool b2RayCastCircle(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& center, float radius)
{
    b2Vec2 s = input.p1 - center;
    b2Vec2 r = input.p2 - input.p1;
    float rr = b2Dot(r, r);
    // Written so that NaN inputs fail every test.
    if (!(rr >= b2_epsilon))
        return false;
    float b = b2Dot(s, s) - radius * radius;
    float c = b2Dot(s, r);
    float sigma = c * c - rr * b;
    if (!(sigma >= 0.0f))
        return false;
    // Nearer root of rr*t^2 + 2*c*t + b = 0, still multiplied by rr so that misses are refused
    // before dividing. From (-3,0) to (3,0) against a unit circle at the origin, a = 12 and rr =
    // 36, so the fraction is 1/3. A start inside makes b, and with it a, negative: a miss.
    float a = -(c + b2Sqrt(sigma));
    if (0.0f <= a && a <= input.maxFraction * rr)
    {
        a /= rr;
        output->fraction = a;
        output->normal = s + a * r;
        output->normal.Normalize();
        return true;
    }
    return false;
}

bool b2CircleShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
    int32 childIndex) const
{
    return b2RayCastCircle(output, input, b2Mul(transform, m_p), m_radius);
}

void b2CircleShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32 childIndex, bool includeRadius) const
{
    b2Vec2 p = b2Mul(xf, m_p);
    aabb->lowerBound.Set(p.x - m_radius, p.y - m_radius);
    aabb->upperBound.Set(p.x + m_radius, p.y + m_radius);
}

void b2CircleShape::ComputeMass(b2MassData* massData, float density) const
{
    float area = b2_pi * m_radius * m_radius;
    massData->mass = density * area;
    massData->center = m_p;
    // Disc inertia plus the parallel-axis term, so it is taken about the shape frame's origin, not
    // about m_p.
    massData->I = massData->mass * (0.5f * m_radius * m_radius + b2Dot(m_p, m_p));
    massData->area = area;
}
} // namespace physics2d

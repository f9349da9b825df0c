/*
 * Answers point, ray, bounds and mass queries for a two-point segment. Point and ray queries bring
 * their input into the shape's local frame, while the bounds carry the vertices out to world
 * space. A rounded edge is ray cast as a capsule, a thin one as a bare segment.
 */
#include "Modules/Physics2D/Engine/b2EdgeShape.h"

#include "Modules/Physics2D/Engine/b2CapsuleShape.h"

namespace physics2d
{
// Clears the ghost flags but leaves m_vertex0 and m_vertex3 as they were, so ghosts have to be
// assigned after this call.
void b2EdgeShape::Set(const b2Vec2& v1, const b2Vec2& v2)
{
    m_vertex1 = v1;
    m_vertex2 = v2;
    m_hasVertex0 = false;
    m_hasVertex3 = false;
}

b2Shape* b2EdgeShape::Clone(b2BlockAllocator* allocator) const
{
    return b2CloneShape(*this, allocator);
}

bool b2EdgeShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    return b2TestPointCapsule(m_vertex1, m_vertex2, m_radius, b2MulT(xf, p));
}

bool b2EdgeShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
    int32 childIndex) const
{
    if (b2IsRounded(m_radius))
        return b2RayCastCapsule(output, input, xf, m_vertex1, m_vertex2, GetCollisionRadius());

    b2Vec2 p1 = b2MulT(xf, input.p1);
    b2Vec2 p2 = b2MulT(xf, input.p2);
    // The ends must not lie strictly on one side of the ray's line.
    float side1 = b2Cross(p1 - m_vertex1, p2 - m_vertex1);
    float side2 = b2Cross(p1 - m_vertex2, p2 - m_vertex2);
    if (!(side1 * side2 <= 0.0f))
        return false;

    b2Vec2 e = m_vertex2 - m_vertex1;
    b2Vec2 normal(e.y, -e.x);
    normal.Normalize();
    b2Vec2 d = p2 - p1;
    // A ray lying along the edge's own line passes the side test with a product of 0 and is turned
    // away here, before the division.
    float denominator = b2Dot(normal, d);
    if (denominator == 0.0f)
        return false;
    // Edge (0,0)-(2,0) and a ray from (1,1) to (1,-1) give normal (0,-1), denominator 2 and t =
    // 0.5; the normal then flips to (0,1), towards p1.
    float t = b2Dot(normal, m_vertex1 - p1) / denominator;
    if (!(0.0f < t && t < 1.0f))
        return false;

    if (b2Dot(normal, m_vertex1 - p1) > 0.0f)
        normal = -normal;
    output->fraction = t;
    output->normal = b2Mul(xf.q, normal);
    return true;
}

void b2EdgeShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32 childIndex, bool includeRadius) const
{
    b2Vec2 v1 = b2Mul(xf, m_vertex1);
    b2Vec2 v2 = b2Mul(xf, m_vertex2);
    float radius = includeRadius ? GetCollisionRadius() : 0.0f;
    b2Vec2 r(radius, radius);
    aabb->lowerBound = b2Min(v1, v2) - r;
    aabb->upperBound = b2Max(v1, v2) + r;
}

void b2EdgeShape::ComputeMass(b2MassData* massData, float density) const
{
    // The segment has no area, so density plays no part.
    massData->mass = 0.0f;
    massData->center = 0.5f * (m_vertex1 + m_vertex2);
    massData->I = 0.0f;
    massData->area = 0.0f;
}
} // namespace physics2d

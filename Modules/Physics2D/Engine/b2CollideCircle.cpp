/*
 * Builds contact manifolds for a circle against another circle or a convex polygon. Both functions
 * zero pointCount first and raise it only through the shared single-point helper, so an early
 * return means no contact. What they store is in shape-local frames, not world space. The polygon
 * case finds the face of greatest separation, then decides whether the centre is nearest to that
 * face or to one of its ends.
 */
#include "Modules/Physics2D/Engine/b2CircleShape.h"
#include "Modules/Physics2D/Engine/b2Collision.h"
#include "Modules/Physics2D/Engine/b2PolygonShape.h"

namespace physics2d
{
namespace b2CollideCircleDetail
{
void SetSinglePoint(b2Manifold* manifold, const b2Vec2& localPoint)
{
    manifold->pointCount = 1;
    manifold->points[0].localPoint = localPoint;
    manifold->points[0].id.key = 0;
    manifold->points[0].normalImpulse = 0.0f;
    manifold->points[0].tangentImpulse = 0.0f;
}
} // namespace b2CollideCircleDetail

void CollideCircles(b2Manifold* manifold, const b2CircleShape* circleA, const b2Transform& xfA,
    const b2CircleShape* circleB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    b2Vec2 pA = b2Mul(xfA, circleA->m_p);
    b2Vec2 pB = b2Mul(xfB, circleB->m_p);
    float distanceSquared = b2DistanceSquared(pA, pB);
    float radius = circleA->m_radius + circleB->m_radius;
    // Exact touching counts as contact; the negated test turns a NaN distance into no contact.
    if (!(distanceSquared <= radius * radius))
        return;

    manifold->type = b2Manifold::e_circles;
    manifold->localPoint = circleA->m_p;
    manifold->localNormal.SetZero();
    b2CollideCircleDetail::SetSinglePoint(manifold, circleB->m_p);
}

void CollidePolygonAndCircle(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
    const b2CircleShape* circleB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    // The circle's centre in the polygon's frame.
    b2Vec2 c = b2MulT(xfA, b2Mul(xfB, circleB->m_p));

    int32 normalIndex = 0;
    float separation = -3.4028235e38f;
    float radius = polygonA->m_radius + circleB->m_radius;
    int32 vertexCount = polygonA->m_count;
    const b2Vec2* vertices = polygonA->m_vertices;
    const b2Vec2* normals = polygonA->m_normals;
    if (vertexCount <= 0)
        return;

    for (int32 i = 0; i < vertexCount; ++i)
    {
        float s = b2Dot(normals[i], c - vertices[i]);
        // One face further from the centre than the summed radii is a separating axis, so the
        // search can stop.
        if (!(s <= radius))
            return;
        if (s > separation)
        {
            separation = s;
            normalIndex = i;
        }
    }

    int32 vertIndex1 = normalIndex;
    int32 vertIndex2 = vertIndex1 + 1 < vertexCount ? vertIndex1 + 1 : 0;
    b2Vec2 v1 = vertices[vertIndex1];
    b2Vec2 v2 = vertices[vertIndex2];

    manifold->type = b2Manifold::e_faceA;
    // Must come before the corner regions: a centre lying on a vertex would leave c - v1 without a
    // direction to normalise, while the face normal is still usable.
    if (separation < b2_epsilon)
    {
        // The centre is inside the polygon.
        manifold->localNormal = normals[normalIndex];
        manifold->localPoint = 0.5f * (v1 + v2);
        b2CollideCircleDetail::SetSinglePoint(manifold, circleB->m_p);
        return;
    }

    // Projections along the face from either end; zero or less puts the centre beyond that end.
    // With v1 = (1,-1), v2 = (1,1) and c = (2,1.5), u1 = 5 and u2 = -1, so v2 is nearest.
    float u1 = b2Dot(c - v1, v2 - v1);
    float u2 = b2Dot(c - v2, v1 - v2);
    if (u1 <= 0.0f)
    {
        // Passing the face tests is not enough at a corner: with radius 1, a centre 0.9 outside
        // both faces of a square is about 1.27 from the vertex.
        if (b2DistanceSquared(c, v1) > radius * radius)
            return;
        manifold->localNormal = c - v1;
        manifold->localNormal.Normalize();
        manifold->localPoint = v1;
    }
    else if (u2 <= 0.0f)
    {
        if (b2DistanceSquared(c, v2) > radius * radius)
            return;
        manifold->localNormal = c - v2;
        manifold->localNormal.Normalize();
        manifold->localPoint = v2;
    }
    else
    {
        b2Vec2 faceCenter = 0.5f * (v1 + v2);
        if (b2Dot(c - faceCenter, normals[vertIndex1]) > radius)
            return;
        manifold->localNormal = normals[vertIndex1];
        manifold->localPoint = faceCenter;
    }
    b2CollideCircleDetail::SetSinglePoint(manifold, circleB->m_p);
}
} // namespace physics2d

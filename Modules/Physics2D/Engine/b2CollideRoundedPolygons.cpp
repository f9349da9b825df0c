/*
 * Builds the contact manifold of two polygons whose corners are rounded by their radii.
 * FindReferenceFace picks the reference face, then ClipToReferenceFace tries a face contact along
 * the straight core. If that leaves no points, the nearest reference and incident vertices become
 * one circles point, provided they lie within the summed radii.
 */
#include "Modules/Physics2D/Engine/b2Collision.h"
#include "Modules/Physics2D/Engine/b2PolygonShape.h"

namespace physics2d
{
void CollideRoundedPolygons(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
    const b2PolygonShape* polygonB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    float totalRadius = polygonA->m_radius + polygonB->m_radius;
    b2CollisionDetail::ReferenceFace face;
    if (!b2CollisionDetail::FindReferenceFace(&face, polygonA, xfA, polygonB, xfB, totalRadius))
        return;

    // Face to face along the core geometry: the side planes are not widened by the radius.
    if (b2CollisionDetail::ClipToReferenceFace(manifold, face, totalRadius, 0.0f) && manifold->pointCount > 0)
        return;
    // Reached when a clip failed and also when no clipped point lay within totalRadius.
    manifold->pointCount = 0;

    // Beyond the ends of the core the rounded corners meet: the nearest pair of vertices decides.
    int32 count1 = face.poly1->m_count;
    int32 iv1 = face.edge1;
    int32 iv2 = face.edge1 + 1 < count1 ? face.edge1 + 1 : 0;
    b2Vec2 v11 = b2Mul(face.xf1, face.poly1->m_vertices[iv1]);
    b2Vec2 v12 = b2Mul(face.xf1, face.poly1->m_vertices[iv2]);
    const b2Vec2& i0 = face.incidentEdge[0].v;
    const b2Vec2& i1 = face.incidentEdge[1].v;

    float m1 = b2Min(b2DistanceSquared(i0, v11), b2DistanceSquared(i1, v11));
    float m2 = b2Min(b2DistanceSquared(i0, v12), b2DistanceSquared(i1, v12));
    // Distances stay squared to avoid a root: radii 0.2 and 0.3 give a limit of 0.25.
    float rr = totalRadius * totalRadius;
    b2Vec2 referenceVertex;
    if (m1 < m2)
    {
        if (m1 > rr)
            return;
        referenceVertex = v11;
    }
    else
    {
        // The negated test also rejects a NaN distance.
        if (!(m2 <= rr))
            return;
        referenceVertex = v12;
    }
    b2Vec2 incidentVertex =
        b2DistanceSquared(i0, referenceVertex) < b2DistanceSquared(i1, referenceVertex) ? i0 : i1;

    // The reference vertex belongs to B when flip is set, while the manifold stores A's point
    // first.
    const b2Vec2& vertexA = face.flip ? incidentVertex : referenceVertex;
    const b2Vec2& vertexB = face.flip ? referenceVertex : incidentVertex;
    manifold->type = b2Manifold::e_circles;
    manifold->localPoint = b2MulT(xfA, vertexA);
    manifold->localNormal.SetZero();
    manifold->pointCount = 1;
    manifold->points[0].localPoint = b2MulT(xfB, vertexB);
    // The constant key lets b2Contact::Update carry the impulses from one corner point to the
    // next.
    manifold->points[0].id.key = 0;
    manifold->points[0].normalImpulse = 0.0f;
    manifold->points[0].tangentImpulse = 0.0f;
}
} // namespace physics2d

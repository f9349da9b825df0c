/*
 * Collides an edge, optionally joined to neighbours through ghost vertices, with a circle or a
 * convex polygon, working in the edge's frame. The circle case picks the nearest feature of the
 * segment and leaves a shared vertex to the neighbour where that one covers it. The polygon case
 * first settles which side of the edge counts as the front, then compares the edge's normal with
 * the polygon's as separating axes, and finally clips the incident segment against the chosen
 * reference face. Both report no contact by leaving pointCount at zero, so the other manifold
 * fields matter only when it is positive.
 */
#include "Modules/Physics2D/Engine/b2CircleShape.h"
#include "Modules/Physics2D/Engine/b2Collision.h"
#include "Modules/Physics2D/Engine/b2EdgeShape.h"
#include "Modules/Physics2D/Engine/b2PolygonShape.h"

#include <cfloat>

namespace physics2d
{
void CollideEdgeAndCircle(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
    const b2CircleShape* circleB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    // The circle's centre in the edge's frame.
    b2Vec2 Q = b2MulT(xfA, b2Mul(xfB, circleB->m_p));
    b2Vec2 A = edgeA->m_vertex1, B = edgeA->m_vertex2;
    b2Vec2 e = B - A;
    // Unnormalised barycentric weights of Q's projection: u belongs to A, v to B, and they sum to
    // dot(e, e). With A = (0,0), B = (4,0) and Q = (1,1), u = 12 and v = 4, so P below becomes
    // (1,0).
    float u = b2Dot(e, B - Q);
    float v = b2Dot(e, Q - A);
    float radius = edgeA->m_radius + circleB->m_radius;

    b2ContactFeature cf;
    cf.indexB = 0;
    cf.typeB = b2ContactFeature::e_vertex;

    // Captures cf by reference, so indexA and typeA must be filled in before each call. The key is
    // cleared first and the feature fields are written over it.
    auto setPoint = [&](b2Manifold::Type type, const b2Vec2& localNormal, const b2Vec2& localPoint) {
        manifold->pointCount = 1;
        manifold->type = type;
        manifold->localNormal = localNormal;
        manifold->localPoint = localPoint;
        manifold->points[0].id.key = 0;
        manifold->points[0].id.cf = cf;
        manifold->points[0].localPoint = circleB->m_p;
        manifold->points[0].normalImpulse = 0.0f;
        manifold->points[0].tangentImpulse = 0.0f;
    };

    // A zero-length edge gives v = 0 and ends in this branch, so the division by den further down
    // is reached only with a positive den.
    if (v <= 0.0f)
    {
        // Region of A.
        if (!(b2DistanceSquared(Q, A) <= radius * radius))
            return;
        // The neighbour edge owns the vertex when the circle lies in its region.
        if (edgeA->m_hasVertex0 && b2Dot(A - edgeA->m_vertex0, A - Q) > 0.0f)
            return;
        cf.indexA = 0;
        cf.typeA = b2ContactFeature::e_vertex;
        setPoint(b2Manifold::e_circles, b2Vec2(0.0f, 0.0f), A);
        return;
    }
    if (u <= 0.0f)
    {
        // Region of B.
        if (!(b2DistanceSquared(Q, B) <= radius * radius))
            return;
        // Mirror of the test at A: a positive projection on the next edge means the circle is past
        // B along it, and reporting the vertex here too would duplicate that contact.
        if (edgeA->m_hasVertex3 && b2Dot(edgeA->m_vertex3 - B, Q - B) > 0.0f)
            return;
        cf.indexA = 1;
        cf.typeA = b2ContactFeature::e_vertex;
        setPoint(b2Manifold::e_circles, b2Vec2(0.0f, 0.0f), B);
        return;
    }

    // Region of the face.
    float den = b2Dot(e, e);
    b2Vec2 P = (1.0f / den) * (u * A + v * B);
    if (!(b2DistanceSquared(Q, P) <= radius * radius))
        return;
    // The perpendicular is turned towards the circle, so this test collides on both sides of the
    // edge.
    b2Vec2 n(-e.y, e.x);
    if (b2Dot(n, Q - A) < 0.0f)
        n.Set(-n.x, -n.y);
    n.Normalize();
    cf.indexA = 0;
    cf.typeA = b2ContactFeature::e_face;
    setPoint(b2Manifold::e_faceA, n, A);
}

namespace b2CollideEdgeDetail
{
// A candidate separating axis. The separation is negative on overlap, and e_unknown means that no
// usable axis was found.
struct EPAxis
{
    enum Type
    {
        e_unknown,
        e_edgeA,
        e_edgeB,
    };
    Type type;
    int32 index;
    float separation;
};

// The polygon in the edge's frame.
struct TempPolygon
{
    b2Vec2 vertices[b2_maxPolygonVertices];
    b2Vec2 normals[b2_maxPolygonVertices];
    int32 count;
};

// The reference face of the chosen axis.
struct ReferenceFace
{
    // v1 to v2 runs so that normal lies to its right; the side planes built from normal depend on
    // that order. Positions are in the edge's frame whichever shape supplies the face.
    int32 i1, i2;
    b2Vec2 v1, v2;
    b2Vec2 normal;
    b2Vec2 sideNormal1;
    float sideOffset1;
    b2Vec2 sideNormal2;
    float sideOffset2;
};

// Edge collision with ghost vertices: the neighbours decide which side of the edge is solid and
// which directions a polygon axis may take, so that a polygon slides across a chain of edges
// without catching on inner vertices.
class EPCollider
{
public:
    // Sets up the whole per-call state before using the two separation queries, which read the
    // members and take no arguments.
    void Collide(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
        const b2PolygonShape* polygonB, const b2Transform& xfB);

private:
    EPAxis ComputeEdgeSeparation() const;
    EPAxis ComputePolygonSeparation() const;

    TempPolygon m_polygonB;
    // Maps polygon B's frame into edge A's frame.
    b2Transform m_xf;
    b2Vec2 m_centroidB;
    // m_v1 and m_v2 are the edge's ends; m_v0 and m_v3 are the ghost vertices, meaningful only
    // when the edge's matching flag is set.
    b2Vec2 m_v0, m_v1, m_v2, m_v3;
    // m_normal0 and m_normal2 are computed only when that neighbour exists.
    b2Vec2 m_normal0, m_normal1, m_normal2;
    // Normal of the side being collided: m_normal1 in front, its negation behind.
    b2Vec2 m_normal;
    // Extreme directions a polygon axis may take when it leans to one side of m_normal or the
    // other.
    b2Vec2 m_lowerLimit, m_upperLimit;
    float m_radius;
    bool m_front;
};

void EPCollider::Collide(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
    const b2PolygonShape* polygonB, const b2Transform& xfB)
{
    m_xf = b2MulT(xfA, xfB);
    // The centroid alone stands for the polygon when the side is chosen, so a polygon straddling
    // the edge still gets one definite side.
    m_centroidB = b2Mul(m_xf, polygonB->m_centroid);

    m_v0 = edgeA->m_vertex0;
    m_v1 = edgeA->m_vertex1;
    m_v2 = edgeA->m_vertex2;
    m_v3 = edgeA->m_vertex3;
    bool hasVertex0 = edgeA->m_hasVertex0;
    bool hasVertex3 = edgeA->m_hasVertex3;

    b2Vec2 edge1 = m_v2 - m_v1;
    edge1.Normalize();
    // Points to the right of the edge's direction: an edge along (1,0) has the normal (0,-1).
    m_normal1.Set(edge1.y, -edge1.x);
    float offset1 = b2Dot(m_normal1, m_centroidB - m_v1);
    float offset0 = 0.0f, offset2 = 0.0f;
    bool convex1 = false, convex2 = false;

    if (hasVertex0)
    {
        b2Vec2 edge0 = m_v1 - m_v0;
        edge0.Normalize();
        m_normal0.Set(edge0.y, -edge0.x);
        // With normals on the right, a left turn is convex seen from the front. From (1,0) to
        // (0,1) the cross product is 1, so the corner is convex.
        convex1 = b2Cross(edge0, edge1) >= 0.0f;
        offset0 = b2Dot(m_normal0, m_centroidB - m_v0);
    }
    if (hasVertex3)
    {
        b2Vec2 edge2 = m_v3 - m_v2;
        edge2.Normalize();
        m_normal2.Set(edge2.y, -edge2.x);
        convex2 = b2Cross(edge1, edge2) > 0.0f;
        offset2 = b2Dot(m_normal2, m_centroidB - m_v2);
    }

    // Limits come as a front pair and a back pair because perp in ComputePolygonSeparation
    // reverses with m_normal. Hence the lower limit concerns the m_v1 end in front but the m_v2
    // end behind.
    const b2Vec2 N = m_normal1;
    auto decide = [&](bool front, const b2Vec2& frontLower, const b2Vec2& frontUpper, const b2Vec2& backLower,
                      const b2Vec2& backUpper) {
        m_front = front;
        if (front)
        {
            m_normal = N;
            m_lowerLimit = frontLower;
            m_upperLimit = frontUpper;
        }
        else
        {
            m_normal = -N;
            m_lowerLimit = backLower;
            m_upperLimit = backUpper;
        }
    };

    if (hasVertex0 && hasVertex3)
    {
        // In front of a convex corner means in front of either edge, so offsets are joined with
        // "or"; at a reflex corner both must agree, hence "and". A limit equal to the collided
        // normal pins the axis to it at that end, while a neighbour's normal lets the axis swing
        // that far.
        if (convex1 && convex2)
            decide(offset0 >= 0.0f || offset1 >= 0.0f || offset2 >= 0.0f, m_normal0, m_normal2, -N, -N);
        else if (convex1)
            decide(offset0 >= 0.0f || (offset1 >= 0.0f && offset2 >= 0.0f), m_normal0, N, -m_normal2, -N);
        else if (convex2)
            decide(offset2 >= 0.0f || (offset0 >= 0.0f && offset1 >= 0.0f), N, m_normal2, -N, -m_normal0);
        else
            decide(offset0 >= 0.0f && offset1 >= 0.0f && offset2 >= 0.0f, N, N, -m_normal2, -m_normal0);
    }
    else if (hasVertex0)
    {
        // The free end at m_v2 gets the opposite of the collided normal as its limit. No unit axis
        // can fall below that, so the end is unrestricted.
        if (convex1)
            decide(offset0 >= 0.0f || offset1 >= 0.0f, m_normal0, -N, N, -N);
        else
            decide(offset0 >= 0.0f && offset1 >= 0.0f, N, -N, N, -m_normal0);
    }
    else if (hasVertex3)
    {
        if (convex2)
            decide(offset1 >= 0.0f || offset2 >= 0.0f, -N, m_normal2, -N, N);
        else
            decide(offset1 >= 0.0f && offset2 >= 0.0f, -N, N, -m_normal2, N);
    }
    else
    {
        // Without neighbours neither end restricts the axis, and only the centroid's side matters.
        decide(offset1 >= 0.0f, -N, -N, N, N);
    }

    m_polygonB.count = polygonB->m_count;
    for (int32 i = 0; i < polygonB->m_count; ++i)
    {
        m_polygonB.vertices[i] = b2Mul(m_xf, polygonB->m_vertices[i]);
        m_polygonB.normals[i] = b2Mul(m_xf.q, polygonB->m_normals[i]);
    }
    // Both shapes' radii are summed, so contact starts while the bare outlines are still this far
    // apart.
    m_radius = polygonB->m_radius + edgeA->m_radius;
    manifold->pointCount = 0;

    EPAxis edgeAxis = ComputeEdgeSeparation();
    // Also covers an empty polygon, which must leave before normals[0] is read below.
    if (edgeAxis.type == EPAxis::e_unknown || !(edgeAxis.separation <= m_radius))
        return;
    EPAxis polygonAxis = ComputePolygonSeparation();
    // An unknown polygon axis is no proof of separation: the neighbours may have refused all of
    // its faces, and the edge axis then serves alone.
    if (polygonAxis.type != EPAxis::e_unknown && !(polygonAxis.separation <= m_radius))
        return;

    // Prefer the edge axis unless the polygon axis is clearly better.
    constexpr float kRelativeTolerance = 0.98f;
    // With an edge separation of -0.010 the threshold is -0.0088: a polygon axis at -0.009 loses
    // and one at -0.008 wins. This bias keeps nearly equal axes from swapping the reference face
    // between steps.
    constexpr float kAbsoluteTolerance = 0.001f;
    EPAxis primaryAxis = edgeAxis;
    if (polygonAxis.type != EPAxis::e_unknown &&
        polygonAxis.separation > kRelativeTolerance * edgeAxis.separation + kAbsoluteTolerance)
        primaryAxis = polygonAxis;

    b2ClipVertex ie[2];
    ReferenceFace rf;
    if (primaryAxis.type == EPAxis::e_edgeA)
    {
        manifold->type = b2Manifold::e_faceA;

        // The polygon face most anti-parallel to the normal.
        int32 bestIndex = 0;
        float bestValue = b2Dot(m_normal, m_polygonB.normals[0]);
        for (int32 i = 1; i < m_polygonB.count; ++i)
        {
            float value = b2Dot(m_normal, m_polygonB.normals[i]);
            if (value < bestValue)
            {
                bestValue = value;
                bestIndex = i;
            }
        }
        int32 i1 = bestIndex;
        // The face runs from its own vertex to the next, with the last one wrapping to vertex 0.
        int32 i2 = i1 + 1 < m_polygonB.count ? i1 + 1 : 0;

        ie[0].v = m_polygonB.vertices[i1];
        ie[0].id.cf.indexA = 0;
        ie[0].id.cf.indexB = static_cast<uint8>(i1);
        ie[0].id.cf.typeA = b2ContactFeature::e_face;
        ie[0].id.cf.typeB = b2ContactFeature::e_vertex;
        ie[1].v = m_polygonB.vertices[i2];
        ie[1].id.cf.indexA = 0;
        ie[1].id.cf.indexB = static_cast<uint8>(i2);
        ie[1].id.cf.typeA = b2ContactFeature::e_face;
        ie[1].id.cf.typeB = b2ContactFeature::e_vertex;

        // On the back side the ends are swapped along with the normal, which keeps the normal to
        // the right of v1 to v2 and the side planes facing outwards.
        if (m_front)
        {
            rf.i1 = 0;
            rf.i2 = 1;
            rf.v1 = m_v1;
            rf.v2 = m_v2;
            rf.normal = m_normal1;
        }
        else
        {
            rf.i1 = 1;
            rf.i2 = 0;
            rf.v1 = m_v2;
            rf.v2 = m_v1;
            rf.normal = -m_normal1;
        }
    }
    else
    {
        manifold->type = b2Manifold::e_faceB;

        ie[0].v = m_v1;
        ie[0].id.cf.indexA = 0;
        ie[0].id.cf.indexB = static_cast<uint8>(primaryAxis.index);
        ie[0].id.cf.typeA = b2ContactFeature::e_vertex;
        ie[0].id.cf.typeB = b2ContactFeature::e_face;
        ie[1].v = m_v2;
        ie[1].id.cf.indexA = 0;
        ie[1].id.cf.indexB = static_cast<uint8>(primaryAxis.index);
        ie[1].id.cf.typeA = b2ContactFeature::e_vertex;
        ie[1].id.cf.typeB = b2ContactFeature::e_face;

        rf.i1 = primaryAxis.index;
        rf.i2 = rf.i1 + 1 < m_polygonB.count ? rf.i1 + 1 : 0;
        rf.v1 = m_polygonB.vertices[rf.i1];
        rf.v2 = m_polygonB.vertices[rf.i2];
        rf.normal = m_polygonB.normals[rf.i1];
    }

    // sideNormal1 points out of the face past v1 and sideNormal2 past v2. For the normal (0,-1)
    // and a face along (1,0), sideNormal1 is (-1,0). No radius is added, so clipping stops exactly
    // at the ends.
    rf.sideNormal1.Set(rf.normal.y, -rf.normal.x);
    rf.sideNormal2 = -rf.sideNormal1;
    rf.sideOffset1 = b2Dot(rf.sideNormal1, rf.v1);
    rf.sideOffset2 = b2Dot(rf.sideNormal2, rf.v2);

    b2ClipVertex clipPoints1[2];
    b2ClipVertex clipPoints2[2];
    // Both points must survive each cut, since the second cut and the final loop read a full pair.
    if (ClipSegmentToLine(clipPoints1, ie, rf.sideNormal1, rf.sideOffset1, rf.i1) < b2_maxManifoldPoints)
        return;
    if (ClipSegmentToLine(clipPoints2, clipPoints1, rf.sideNormal2, rf.sideOffset2, rf.i2) < b2_maxManifoldPoints)
        return;

    if (primaryAxis.type == EPAxis::e_edgeA)
    {
        manifold->localNormal = rf.normal;
        manifold->localPoint = rf.v1;
    }
    else
    {
        // rf is in the edge's frame, but a face of B has to be stored in B's own frame, so the
        // untransformed polygon data is read by index.
        manifold->localNormal = polygonB->m_normals[rf.i1];
        manifold->localPoint = polygonB->m_vertices[rf.i1];
    }

    int32 pointCount = 0;
    for (int32 i = 0; i < b2_maxManifoldPoints; ++i)
    {
        // Clipping bounds the points only sideways, so depth is checked here; one or both may
        // still be dropped, and the kept ones are packed from the front.
        float separation = b2Dot(rf.normal, clipPoints2[i].v - rf.v1);
        if (separation <= m_radius)
        {
            b2ManifoldPoint* cp = manifold->points + pointCount;
            if (primaryAxis.type == EPAxis::e_edgeA)
            {
                // Points are stored in the frame of the shape that does not own the reference
                // face: B here, whereas the other branch's points are already in A's frame.
                cp->localPoint = b2MulT(m_xf, clipPoints2[i].v);
                cp->id = clipPoints2[i].id;
            }
            else
            {
                cp->localPoint = clipPoints2[i].v;
                cp->id = b2SwapContactID(clipPoints2[i].id);
            }
            cp->normalImpulse = 0.0f;
            cp->tangentImpulse = 0.0f;
            ++pointCount;
        }
    }
    manifold->pointCount = pointCount;
}

// Projects the polygon on m_normal and keeps the smallest value, that of its deepest vertex. Needs
// m_normal, m_front and m_polygonB to be set.
EPAxis EPCollider::ComputeEdgeSeparation() const
{
    EPAxis axis;
    axis.type = EPAxis::e_edgeA;
    axis.index = m_front ? 0 : 1;
    axis.separation = FLT_MAX;
    if (m_polygonB.count <= 0)
    {
        axis.type = EPAxis::e_unknown;
        return axis;
    }
    for (int32 i = 0; i < m_polygonB.count; ++i)
    {
        // Measuring from m_v1 is enough, as m_v2 projects to the same value on the edge's normal.
        float s = b2Dot(m_normal, m_polygonB.vertices[i] - m_v1);
        if (s < axis.separation)
            axis.separation = s;
    }
    return axis;
}

// Tries each polygon face as an axis and keeps the greatest separation among those the neighbours
// allow. Returns e_unknown if none qualifies.
EPAxis EPCollider::ComputePolygonSeparation() const
{
    EPAxis axis;
    axis.type = EPAxis::e_unknown;
    axis.index = -1;
    axis.separation = -FLT_MAX;

    b2Vec2 perp(-m_normal.y, m_normal.x);
    for (int32 i = 0; i < m_polygonB.count; ++i)
    {
        // The normal is negated so that the axis points from the edge towards the polygon, like
        // m_normal, and can be compared with the limits.
        b2Vec2 n = -m_polygonB.normals[i];
        float s1 = b2Dot(n, m_polygonB.vertices[i] - m_v1);
        float s2 = b2Dot(n, m_polygonB.vertices[i] - m_v2);
        float s = b2Min(s1, s2);
        // Tested before the limits because a gap on this axis proves separation even if a
        // neighbour would forbid it as a contact direction.
        if (s > m_radius)
        {
            // No collision.
            axis.type = EPAxis::e_edgeB;
            axis.index = i;
            axis.separation = s;
            return axis;
        }

        // Adjacency: the axis must lie within the limits the neighbours allow.
        if (b2Dot(n, perp) >= 0.0f)
        {
            // The axis must lean away from m_normal no further than the limit does. With m_normal
            // = (0,-1), limit (0.6,-0.8) and n = (0.8,-0.6), the product is -0.2, which is then
            // held against the slop.
            if (b2Dot(n - m_upperLimit, m_normal) < -b2_angularSlop)
                continue;
        }
        else
        {
            if (b2Dot(n - m_lowerLimit, m_normal) < -b2_angularSlop)
                continue;
        }

        if (s > axis.separation)
        {
            axis.type = EPAxis::e_edgeB;
            axis.index = i;
            axis.separation = s;
        }
    }
    return axis;
}
} // namespace b2CollideEdgeDetail

void CollideEdgeAndPolygon(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
    const b2PolygonShape* polygonB, const b2Transform& xfB)
{
    // The collider holds the working state of a single call; its members have no values until
    // Collide fills them.
    b2CollideEdgeDetail::EPCollider collider;
    collider.Collide(manifold, edgeA, xfA, polygonB, xfB);
}
} // namespace physics2d

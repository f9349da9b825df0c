/*
 * Collides two convex polygons with the separating axis test followed by clipping. The faces of
 * each polygon are measured against the other's vertices, and a gap wider than the summed radii
 * ends the work. Otherwise the face of greatest separation becomes the reference, and the facing
 * edge of the other polygon is cut to its width. The reference may belong to either polygon, so a
 * flip flag travels with it, and the manifold type and contact ids are set from that flag.
 */
#include "Modules/Physics2D/Engine/b2Collision.h"
#include "Modules/Physics2D/Engine/b2PolygonShape.h"

#include <cfloat>

namespace physics2d
{
namespace b2CollisionDetail
{
// For each face of poly1 takes the lowest projection of poly2's vertices, then returns the highest
// of these. For two squares of half-width 1 with centres 1.5 apart along x, the facing side gives
// -0.5 and the other faces less. Both polygons need vertices: an empty poly2 would yield FLT_MAX.
float FindMaxSeparation(int32* edgeIndex, const b2PolygonShape* poly1, const b2Transform& xf1,
    const b2PolygonShape* poly2, const b2Transform& xf2)
{
    int32 count1 = poly1->m_count;
    int32 count2 = poly2->m_count;
    const b2Vec2* n1s = poly1->m_normals;
    const b2Vec2* v1s = poly1->m_vertices;
    const b2Vec2* v2s = poly2->m_vertices;
    // Poly1's faces in poly2's frame.
    b2Transform xf = b2MulT(xf2, xf1);

    int32 bestIndex = 0;
    float maxSeparation = -FLT_MAX;
    for (int32 i = 0; i < count1; ++i)
    {
        b2Vec2 n = b2Mul(xf.q, n1s[i]);
        b2Vec2 v1 = b2Mul(xf, v1s[i]);
        float si = FLT_MAX;
        for (int32 j = 0; j < count2; ++j)
        {
            float sij = b2Dot(n, v2s[j] - v1);
            if (sij < si)
                si = sij;
        }
        if (si > maxSeparation)
        {
            maxSeparation = si;
            bestIndex = i;
        }
    }
    *edgeIndex = bestIndex;
    return maxSeparation;
}

// Picks poly2's face most opposed to the reference normal and returns its two ends in world space.
// The ids put the reference face in the A slots, whichever polygon it came from.
void FindIncidentEdgeOfPolygons(b2ClipVertex c[2], const b2PolygonShape* poly1, const b2Transform& xf1, int32 edge1,
    const b2PolygonShape* poly2, const b2Transform& xf2)
{
    int32 count2 = poly2->m_count;
    const b2Vec2* vertices2 = poly2->m_vertices;
    const b2Vec2* normals2 = poly2->m_normals;

    // The reference normal in poly2's frame.
    b2Vec2 normal1 = b2MulT(xf2.q, b2Mul(xf1.q, poly1->m_normals[edge1]));

    int32 index = 0;
    float minDot = FLT_MAX;
    for (int32 i = 0; i < count2; ++i)
    {
        float dot = b2Dot(normal1, normals2[i]);
        // Equal values replace the earlier choice, so the last of several equally opposed faces
        // wins.
        if (dot <= minDot)
        {
            minDot = dot;
            index = i;
        }
    }

    const int32 vertexIndices[2] = {index, index + 1 < count2 ? index + 1 : 0};
    for (int32 k = 0; k < 2; ++k)
    {
        c[k].v = b2Mul(xf2, vertices2[vertexIndices[k]]);
        c[k].id.cf.indexA = static_cast<uint8>(edge1);
        c[k].id.cf.indexB = static_cast<uint8>(vertexIndices[k]);
        c[k].id.cf.typeA = b2ContactFeature::e_face;
        c[k].id.cf.typeB = b2ContactFeature::e_vertex;
    }
}
// Returns false when either polygon is empty or an axis separates them by more than totalRadius;
// face is then left unwritten. The second search runs only if the first finds no gap.
bool FindReferenceFace(ReferenceFace* face, const b2PolygonShape* polyA, const b2Transform& xfA,
    const b2PolygonShape* polyB, const b2Transform& xfB, float totalRadius)
{
    if (polyA->m_count <= 0 || polyB->m_count <= 0)
        return false;
    int32 edgeA = 0;
    float separationA = FindMaxSeparation(&edgeA, polyA, xfA, polyB, xfB);
    if (!(separationA <= totalRadius))
        return false;
    int32 edgeB = 0;
    float separationB = FindMaxSeparation(&edgeB, polyB, xfB, polyA, xfA);
    if (!(separationB <= totalRadius))
        return false;

    // B's face is preferred only when clearly better, so that the choice does not flicker.
    constexpr float kTolerance = 0.1f * b2_linearSlop;
    if (separationB > separationA + kTolerance)
    {
        face->poly1 = polyB;
        face->poly2 = polyA;
        face->xf1 = xfB;
        face->xf2 = xfA;
        face->edge1 = edgeB;
        face->flip = true;
    }
    else
    {
        face->poly1 = polyA;
        face->poly2 = polyB;
        face->xf1 = xfA;
        face->xf2 = xfB;
        face->edge1 = edgeA;
        face->flip = false;
    }
    // Relies on the fields just assigned: poly1 with xf1 is the reference and poly2 with xf2 the
    // incident polygon, in either order.
    FindIncidentEdgeOfPolygons(face->incidentEdge, face->poly1, face->xf1, face->edge1, face->poly2, face->xf2);
    return true;
}

// False means that clipping left fewer than two points. True does not promise contact, because the
// depth test can still drop both, so pointCount has to be checked.
bool ClipToReferenceFace(b2Manifold* manifold, const ReferenceFace& face, float totalRadius, float sideRadius)
{
    manifold->pointCount = 0;
    int32 count1 = face.poly1->m_count;
    const b2Vec2* vertices1 = face.poly1->m_vertices;
    int32 iv1 = face.edge1;
    int32 iv2 = face.edge1 + 1 < count1 ? face.edge1 + 1 : 0;
    b2Vec2 v11 = vertices1[iv1];
    b2Vec2 v12 = vertices1[iv2];

    b2Vec2 localTangent = v12 - v11;
    localTangent.Normalize();
    // Crossing with 1 turns the tangent to its right, which is outward for counter-clockwise
    // vertices: (0,1) becomes (1,0).
    b2Vec2 localNormal = b2Cross(localTangent, 1.0f);
    b2Vec2 planePoint = 0.5f * (v11 + v12);

    b2Vec2 tangent = b2Mul(face.xf1.q, localTangent);
    b2Vec2 normal = b2Cross(tangent, 1.0f);
    v11 = b2Mul(face.xf1, v11);
    v12 = b2Mul(face.xf1, v12);

    float frontOffset = b2Dot(normal, v11);
    // sideRadius widens the strip past both ends of the face. For a face from y = -1 to y = 1 and
    // a radius of 0.02, both offsets are 1.02, keeping y between -1.02 and 1.02.
    float sideOffset1 = -b2Dot(tangent, v11) + sideRadius;
    float sideOffset2 = b2Dot(tangent, v12) + sideRadius;

    b2ClipVertex clipPoints1[2];
    b2ClipVertex clipPoints2[2];
    if (ClipSegmentToLine(clipPoints1, face.incidentEdge, -tangent, sideOffset1, iv1) < 2)
        return false;
    if (ClipSegmentToLine(clipPoints2, clipPoints1, tangent, sideOffset2, iv2) < 2)
        return false;

    manifold->type = face.flip ? b2Manifold::e_faceB : b2Manifold::e_faceA;
    manifold->localNormal = localNormal;
    manifold->localPoint = planePoint;

    int32 pointCount = 0;
    for (int32 i = 0; i < b2_maxManifoldPoints; ++i)
    {
        float separation = b2Dot(normal, clipPoints2[i].v) - frontOffset;
        // Points up to totalRadius in front of the bare face are kept, so a positive separation
        // can still be a contact.
        if (separation <= totalRadius)
        {
            b2ManifoldPoint* cp = manifold->points + pointCount;
            // Stored in the incident polygon's frame, while localNormal and planePoint are in the
            // reference polygon's; manifold->type tells which is which.
            cp->localPoint = b2MulT(face.xf2, clipPoints2[i].v);
            // When B supplies the reference face its index sits in the A slot, so the halves are
            // exchanged to match polygons A and B again.
            cp->id = face.flip ? b2SwapContactID(clipPoints2[i].id) : clipPoints2[i].id;
            cp->normalImpulse = 0.0f;
            cp->tangentImpulse = 0.0f;
            ++pointCount;
        }
    }
    manifold->pointCount = pointCount;
    return true;
}
} // namespace b2CollisionDetail

void CollidePolygons(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
    const b2PolygonShape* polygonB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    float totalRadius = polygonA->m_radius + polygonB->m_radius;
    b2CollisionDetail::ReferenceFace face;
    if (!b2CollisionDetail::FindReferenceFace(&face, polygonA, xfA, polygonB, xfB, totalRadius))
        return;
    // The radius sum serves both as depth limit and as side margin here, though the two are
    // separate parameters.
    b2CollisionDetail::ClipToReferenceFace(manifold, face, totalRadius, totalRadius);
}
} // namespace physics2d

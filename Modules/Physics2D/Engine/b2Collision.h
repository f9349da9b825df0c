// Contact manifolds of the 2D rigid-body engine: the manifold record and its point ids, the world
// manifold, clipping, and the collide routine of each shape pair. Pure functions of their
// arguments: any thread.
#pragma once

#include "Modules/Physics2D/Engine/b2Math.h"

namespace physics2d
{
class b2Shape;
class b2CircleShape;
class b2EdgeShape;
class b2PolygonShape;

/// The features that meet at a contact point.
struct b2ContactFeature
{
    enum Type
    {
        e_vertex = 0,
        e_face = 1,
    };

    uint8 indexA;
    uint8 indexB;
    uint8 typeA;
    uint8 typeB;
};

/// Feature ids compared as one 32-bit key.
union b2ContactID
{
    b2ContactFeature cf;
    uint32 key;
};

/// Exchanges the A and B parts of an id.
inline b2ContactID b2SwapContactID(b2ContactID id)
{
    b2ContactID out;
    out.cf.indexA = id.cf.indexB;
    out.cf.indexB = id.cf.indexA;
    out.cf.typeA = id.cf.typeB;
    out.cf.typeB = id.cf.typeA;
    return out;
}

struct b2ManifoldPoint
{
    /// Circles: B's centre in B's frame; face A: the point in B's frame; face B: in A's frame.
    b2Vec2 localPoint;
    float normalImpulse;
    float tangentImpulse;
    b2ContactID id;
};

struct b2Manifold
{
    enum Type
    {
        e_circles = 0,
        e_faceA = 1,
        e_faceB = 2,
    };

    b2ManifoldPoint points[b2_maxManifoldPoints];
    /// Face normal in the reference shape's frame (not used for circles).
    b2Vec2 localNormal;
    /// Circles: A's centre in A's frame; face A or B: a point on the reference face.
    b2Vec2 localPoint;
    Type type;
    int32 pointCount;
    /// The shape radii in effect, stored by the contact before each evaluation.
    float radiusA;
    float radiusB;
};

/// A manifold in world space: the normal points from A to B; points lie midway between the
/// surfaces; separations are negative when penetrating.
struct b2WorldManifold
{
    b2Vec2 normal;
    b2Vec2 points[b2_maxManifoldPoints];
    float separations[b2_maxManifoldPoints];
};

struct b2ClipVertex
{
    b2Vec2 v;
    b2ContactID id;
};

/// Fills worldManifold from manifold (nothing when it has no points).
void InitializeWorldManifold(b2WorldManifold* worldManifold, const b2Manifold& manifold, const b2Transform& xfA,
    float radiusA, const b2Transform& xfB, float radiusB);

/// Keeps the part of segment vIn on the non-positive side of the line dot(normal, v) = offset.
/// Returns the number of points written to vOut.
int32 ClipSegmentToLine(b2ClipVertex vOut[2], const b2ClipVertex vIn[2], const b2Vec2& normal, float offset,
    int32 vertexIndexA);

void CollideCircles(b2Manifold* manifold, const b2CircleShape* circleA, const b2Transform& xfA,
    const b2CircleShape* circleB, const b2Transform& xfB);
void CollidePolygonAndCircle(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
    const b2CircleShape* circleB, const b2Transform& xfB);
void CollideEdgeAndCircle(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
    const b2CircleShape* circleB, const b2Transform& xfB);
void CollideEdgeAndPolygon(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
    const b2PolygonShape* polygonB, const b2Transform& xfB);
void CollidePolygons(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
    const b2PolygonShape* polygonB, const b2Transform& xfB);
/// Capsules (as two-vertex polygons) and rounded polygons: face contacts along the core
/// geometry, a single circles point between the nearest vertices beyond it.
void CollideRoundedPolygons(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
    const b2PolygonShape* polygonB, const b2Transform& xfB);

namespace b2CollisionDetail
{
/// The reference face chosen by the separating-axis test of two polygons and the incident face
/// of the other, shared by the sharp and the rounded polygon routines.
struct ReferenceFace
{
    const b2PolygonShape* poly1; // owner of the reference face
    const b2PolygonShape* poly2; // owner of the incident face
    b2Transform xf1;
    b2Transform xf2;
    int32 edge1;
    bool flip; // poly1 is shape B
    b2ClipVertex incidentEdge[2]; // world points
};

/// False when the polygons are separated by more than totalRadius.
bool FindReferenceFace(ReferenceFace* face, const b2PolygonShape* polyA, const b2Transform& xfA,
    const b2PolygonShape* polyB, const b2Transform& xfB, float totalRadius);
/// Clips the incident face to the reference face's side planes (moved out by sideRadius) and
/// stores the points within totalRadius as a face manifold. False, with no points, when a clip
/// keeps fewer than two points.
bool ClipToReferenceFace(b2Manifold* manifold, const ReferenceFace& face, float totalRadius, float sideRadius);
} // namespace b2CollisionDetail
} // namespace physics2d

/*
 * Turns a manifold stored in body frames into world points, separations and a normal, and clips a
 * segment against a line. The manifold type decides which transform applies to which stored point,
 * and the radii are added only here, so the stored points lie on the core shapes.
 */
#include "Modules/Physics2D/Engine/b2Collision.h"

namespace physics2d
{
void InitializeWorldManifold(b2WorldManifold* worldManifold, const b2Manifold& manifold, const b2Transform& xfA,
    float radiusA, const b2Transform& xfB, float radiusB)
{
    // On this return worldManifold keeps whatever it held, so callers check the point count first.
    if (manifold.pointCount == 0)
        return;

    switch (manifold.type)
    {
    case b2Manifold::e_circles:
    {
        // Fallback direction for coinciding points, whose difference has no direction to
        // normalize.
        worldManifold->normal.Set(1.0f, 0.0f);
        b2Vec2 pointA = b2Mul(xfA, manifold.localPoint);
        b2Vec2 pointB = b2Mul(xfB, manifold.points[0].localPoint);
        if (b2DistanceSquared(pointA, pointB) > b2_epsilon * b2_epsilon)
        {
            worldManifold->normal = pointB - pointA;
            worldManifold->normal.Normalize();
        }
        // Each surface point lies one radius from its centre towards the other. Centres 1.5 apart
        // with radii of 1 put cA at 1 and cB at 0.5, giving a midpoint of 0.75 and a separation of
        // -0.5.
        b2Vec2 cA = pointA + radiusA * worldManifold->normal;
        b2Vec2 cB = pointB - radiusB * worldManifold->normal;
        worldManifold->points[0] = 0.5f * (cA + cB);
        worldManifold->separations[0] = b2Dot(cB - cA, worldManifold->normal);
        break;
    }
    case b2Manifold::e_faceA:
    {
        worldManifold->normal = b2Mul(xfA.q, manifold.localNormal);
        b2Vec2 planePoint = b2Mul(xfA, manifold.localPoint);
        for (int32 i = 0; i < manifold.pointCount; ++i)
        {
            b2Vec2 clipPoint = b2Mul(xfB, manifold.points[i].localPoint);
            // Drops the clip point onto the face plane and lifts it by radiusA. A point 0.1 in
            // front with radii 0.2 and 0 gives cA at 0.2, cB at 0.1 and a separation of -0.1.
            b2Vec2 cA = clipPoint + (radiusA - b2Dot(clipPoint - planePoint, worldManifold->normal)) * worldManifold->normal;
            b2Vec2 cB = clipPoint - radiusB * worldManifold->normal;
            worldManifold->points[i] = 0.5f * (cA + cB);
            worldManifold->separations[i] = b2Dot(cB - cA, worldManifold->normal);
        }
        break;
    }
    case b2Manifold::e_faceB:
    {
        worldManifold->normal = b2Mul(xfB.q, manifold.localNormal);
        b2Vec2 planePoint = b2Mul(xfB, manifold.localPoint);
        for (int32 i = 0; i < manifold.pointCount; ++i)
        {
            b2Vec2 clipPoint = b2Mul(xfA, manifold.points[i].localPoint);
            b2Vec2 cB = clipPoint + (radiusB - b2Dot(clipPoint - planePoint, worldManifold->normal)) * worldManifold->normal;
            b2Vec2 cA = clipPoint - radiusA * worldManifold->normal;
            worldManifold->points[i] = 0.5f * (cA + cB);
            // The normal still points from B to A here, so the operands are exchanged; it must not
            // be negated before the loop ends.
            worldManifold->separations[i] = b2Dot(cA - cB, worldManifold->normal);
        }
        // The normal always points from A to B.
        worldManifold->normal = -worldManifold->normal;
        break;
    }
    }
}

int32 ClipSegmentToLine(b2ClipVertex vOut[2], const b2ClipVertex vIn[2], const b2Vec2& normal, float offset,
    int32 vertexIndexA)
{
    int32 count = 0;
    float distance0 = b2Dot(normal, vIn[0].v) - offset;
    float distance1 = b2Dot(normal, vIn[1].v) - offset;

    // An end exactly on the line counts as inside.
    if (distance0 <= 0.0f)
        vOut[count++] = vIn[0];
    if (distance1 <= 0.0f)
        vOut[count++] = vIn[1];

    // Strictly opposite signs mean one end was kept above, so the crossing point fits as the
    // second entry. Distances -1 and 3 give interp 0.25.
    if (distance0 * distance1 < 0.0f)
    {
        float interp = distance0 / (distance0 - distance1);
        vOut[count].v = vIn[0].v + interp * (vIn[1].v - vIn[0].v);
        // The new id pairs the clipping vertex with the incident index, so the point can be
        // recognised in the next step.
        vOut[count].id.cf.indexA = static_cast<uint8>(vertexIndexA);
        vOut[count].id.cf.indexB = vIn[0].id.cf.indexB;
        vOut[count].id.cf.typeA = b2ContactFeature::e_vertex;
        vOut[count].id.cf.typeB = b2ContactFeature::e_face;
        ++count;
    }
    return count;
}
} // namespace physics2d

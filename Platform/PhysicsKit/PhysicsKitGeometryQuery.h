// Geometry queries of the physics kit that need no scene: the world bounds of a geometry at a
// pose, a ray against one geometry and a sphere swept against one geometry. Exact closed forms for
// the primitive geometries; boxes around the scaled vertices for meshes (exact for convex meshes,
// the turned box of the mesh's own box for triangle meshes and height fields); pure functions,
// safe on any thread.
#pragma once

#include <cstdint>

#include "Platform/PhysicsKit/PhysicsKitTypes.h"

namespace PhysicsKit
{
class Shape;
class RigidActor;

enum HitFlags : uint16_t
{
    kHitPosition = 1,
    kHitNormal = 2,
    kHitDistance = 4,
    kHitUV = 8,
    kHitMeshBothSides = 128,
};

struct RaycastHit
{
    Shape* shape = nullptr;
    RigidActor* actor = nullptr;
    uint32_t faceIndex = 0xFFFFFFFFu;
    uint16_t flags = 0; // which fields are valid (HitFlags)
    Vec3 position;
    Vec3 normal;
    float distance = 0.0f;
    float u = 0.0f, v = 0.0f;
};

struct SweepHit
{
    Shape* shape = nullptr;
    RigidActor* actor = nullptr;
    uint32_t faceIndex = 0xFFFFFFFFu;
    uint16_t flags = 0;
    Vec3 position;
    Vec3 normal;
    float distance = 0.0f; // scene sweeps: 0 for a geometry that starts overlapping the shape
};

namespace GeometryQuery
{
// The tight box around the geometry at the pose, scaled about its centre by inflation. An invalid
// geometry or pose gives an empty box at the pose's position.
Bounds3 getWorldBounds(const Geometry& geometry, const Pose& pose, float inflation = 1.01f);

// The first hit of the ray (unit direction) on the geometry within maxDistance, written to
// hits[0]: 1 on a hit, else 0. A ray starting inside the geometry hits at distance 0 at its
// origin with the normal opposite to the ray. Non-finite input, a non-unit direction or an
// invalid geometry gives 0.
uint32_t raycast(const Vec3& origin, const Vec3& unitDirection, const Geometry& geometry, const Pose& pose, float maxDistance,
    uint16_t hitFlags, uint32_t maxHits, RaycastHit* hits);

// A sphere of `radius` at `center` swept along the unit direction for `distance` against the
// geometry at pose: 1 with the hit, else 0. The hit's distance is the first touch along the sweep
// (> 0); exactly 0 when the sphere touches the geometry at the start without overlapping it; and
// below 0 when it overlaps at the start: the negative depth, with the normal the direction that
// separates them (the minimum translation). The normal points out of the geometry towards the
// sphere, the position is the point on the geometry, the face index a mesh's kit triangle.
// A zero direction asks only how the sphere stands at the start; a radius of 0 sweeps a point.
// Primitives, triangle meshes and height fields are swept in closed form (a ray against the
// geometry grown by the radius); convex meshes with the library's convex cast (within about 1e-4).
// Reads only: safe from several threads at once on the same geometries.
uint32_t sweepSphere(const Vec3& center, float radius, const Vec3& unitDirection, float distance, const Geometry& geometry, const Pose& pose,
    SweepHit& hit);
} // namespace GeometryQuery
} // namespace PhysicsKit

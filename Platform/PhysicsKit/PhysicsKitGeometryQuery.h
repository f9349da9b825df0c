// Geometry queries of the physics kit that need no scene: the world bounds of a geometry at a
// pose, and a ray against one geometry. Exact closed forms for the primitive geometries; pure
// functions, safe on any thread.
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
} // namespace GeometryQuery
} // namespace PhysicsKit

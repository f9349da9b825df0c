// The records particle systems hand to the particle operations of the raycast interface
// (IRaycast.h) and of the 2D interface (IPhysics2D.h):
// particles four at a time, each field one 16-byte lane vector (lane k is particle k of the
// group), the collision settings, and the hits and forces the operations append. Plain data.
#pragma once

#include <cstdint>

#include "Runtime/Math/Vector3.h"

class Rigidbody;
class Rigidbody2D;

// A lane whose index is not below the particle count of the call is a filler lane.
struct alignas(16) ParticleCollisionGroup
{
    int32_t index[4];
    float previousX[4], previousY[4], previousZ[4];
    float currentX[4], currentY[4], currentZ[4];
    float radius[4];
};
static_assert(sizeof(ParticleCollisionGroup) == 128, "eight lane vectors");

// The same lanes, then per lane 1 when the particle touches one of the trigger colliders.
struct alignas(16) ParticleTriggerGroup
{
    int32_t index[4];
    float previousX[4], previousY[4], previousZ[4];
    float currentX[4], currentY[4], currentZ[4];
    float radius[4];
    int32_t result[4];
};
static_assert(sizeof(ParticleTriggerGroup) == 144, "nine lane vectors");

struct ParticleCollisionParams
{
    int32_t layerMask = -1;
    int32_t candidateLimit = 0;  // the most collider shapes one call considers
    float colliderForce = 0.0f;
    bool includeDynamicActors = false;
    bool multiplyBySize = false;
    bool multiplyBySpeed = false;
    bool multiplyByAngle = false;
};

// One colliding particle: where it started, its unit direction, the normal and the centre at the
// contact, the collider and the rigid body it belongs to (the collider's own id without one).
struct ParticleCollisionHit
{
    int32_t particleIndex = 0;
    Vector3f start = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f direction = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f normal = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f point = Vector3f(0.0f, 0.0f, 0.0f);
    int32_t colliderInstanceID = 0;
    int32_t bodyInstanceID = 0;
};
static_assert(sizeof(ParticleCollisionHit) == 60, "4-byte fields without gaps");

// A force a particle's hit puts on a rigid body, applied on the main thread after the jobs.
struct ParticleForceRecord
{
    Vector3f force = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f point = Vector3f(0.0f, 0.0f, 0.0f);
    Rigidbody* body = nullptr;
};

// The same for a 2D rigid body (z of both vectors 0), applied through the 2D interface.
struct ParticleForceRecord2D
{
    Vector3f force = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f point = Vector3f(0.0f, 0.0f, 0.0f);
    Rigidbody2D* body = nullptr;
};

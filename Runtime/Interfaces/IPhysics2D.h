// The 2D physics module's interface object, published through SetIPhysics2D: the player loop's
// step and interpolation, the messages' collision conversion, picking of 2D objects with a 3D ray,
// particle collision against 2D shapes and the few rigid-body reads other subsystems make. Reached through ModuleInterfaces.h; main
// thread.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Interfaces/ParticleCollisionRecords.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Collider2D;
class Component;
class ParticleCollisionEvents;
class GameObject;

// One 2D query hit, in the layout scripts receive (the collider becomes a managed reference).
struct RaycastHit2DRecord
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance = 0.0f;
    float fraction = 0.0f;
    Collider2D* collider = nullptr;
};

class IPhysics2D
{
public:
    virtual ~IPhysics2D() {}
    // Steps the world by the fixed delta when auto-simulation is on.
    virtual void FixedUpdate() = 0;
    // Per-frame interpolation and extrapolation of body poses.
    virtual void InterpolatePoses() = 0;
    // The managed collision object for a queued contact record (null without the class cache).
    virtual ScriptingObjectPtr ConvertContactToCollision2D(void* contact) = 0;
    // The first 2D collider met by a 3D ray; true when there is one.
    virtual bool GetRayIntersection(const Vector3f& origin, const Vector3f& direction, float distance, int32_t layerMask,
        RaycastHit2DRecord& hit) = 0;
    // The hit collider's rigid body's game object, else the collider's own; null without a collider.
    virtual GameObject* GetRaycastHitGameObject(const RaycastHit2DRecord& hit) = 0;
    // The first 2D collider each moving particle meets: an event each, and a force on the
    // collider's dynamic body while the world plays. deltaTimes[0] is the update's step.
    // CollideParticles and TestParticleTriggers run in particle update jobs, on worker threads
    // too, over a world no one changes meanwhile; ApplyParticleForces runs on the main thread.
    virtual void CollideParticles(const float* deltaTimes, const dynamic_array<ParticleCollisionGroup, 16>& groups, int particleCount,
        const ParticleCollisionParams& params, ParticleCollisionEvents& events, dynamic_array<ParticleForceRecord2D, 16>& forces) = 0;
    // Marks the lanes of particles that touch one of the colliders.
    virtual void TestParticleTriggers(dynamic_array<ParticleTriggerGroup, 16>& groups, Collider2D* const* colliders, int colliderCount) = 0;
    virtual void ApplyParticleForces(const dynamic_array<ParticleForceRecord2D, 16>& forces) = 0;
    virtual Vector2f GetRigidbodyVelocity(Component* rigidbody) = 0;
    virtual bool IsRigidbodyKinematic(Component* rigidbody) = 0;
    // Pulls transform edits into the world when auto-sync is on.
    virtual void AutoSyncTransforms() = 0;
    virtual void SetAutoSyncTransforms(bool value) = 0;
    virtual bool GetAutoSyncTransforms() = 0;
    virtual void Unused16() = 0;
};

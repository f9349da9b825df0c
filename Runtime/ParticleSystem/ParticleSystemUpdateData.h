// ParticleSystemUpdateData: what one update job of a particle system works on, gathered on the
// main thread before the job is scheduled (PrepareUpdate) and freed by the job. Its sub-emitter
// list is resolved here too, because looking objects up is a main-thread operation.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"

class Collider;
class Collider2D;
class IPhysics2D;
class IRaycast;
class ParticleSystem;
class ParticleSystemMainSettings;
struct ParticleSystemState;

enum ParticleSubEmitterType : int32_t
{
    kParticleSubEmitterBirth = 0,
    kParticleSubEmitterCollision = 1,
    kParticleSubEmitterDeath = 2, // and every value above
};

// Inherit flags of a sub-emitter entry.
enum ParticleSubEmitterInherit : int32_t
{
    kParticleSubEmitterInheritColor = 1,
    kParticleSubEmitterInheritSize = 2,
    kParticleSubEmitterInheritRotation = 4,
    kParticleSubEmitterInheritLifetime = 8,
};

// A collision plane of one step in simulation space: a point p lies at signed distance
// dot(normal, p) + distance; instanceID is the plane's transform.
struct CollisionPlane
{
    float normal[3];
    float distance;
    int32_t instanceID;
};

// One active wind source of the step, taken on the main thread: the position (translation of its
// local-to-world matrix) and forward axis (third column, scale kept) in world space, its mode
// (0 directional, 1 spherical, others ignored), radius and strength with its pulse applied.
struct WindSnapshot
{
    float position[3];
    float direction[3];
    int32_t mode;
    float radius;
    float strength;
};
static_assert(sizeof(WindSnapshot) == 36, "nine 4-byte words");

struct ParticleSubEmitterLink
{
    ParticleSystem* system;
    int32_t properties;
};

struct ParticleSystemUpdateData
{
    explicit ParticleSystemUpdateData(MemLabelId label)
        : subEmitters(label), collisionPlanes(label), windSnapshots(label), triggerColliders(label), triggerColliders2D(label)
    {
    }

    ParticleSystem* system = nullptr;
    ParticleSystemMainSettings* settings = nullptr;
    ParticleSystemState* state = nullptr;
    // Birth entries first, then collision entries, then death entries.
    dynamic_array<ParticleSubEmitterLink> subEmitters;
    int32_t birthCount = 0;
    int32_t collisionCount = 0;
    int32_t deathCount = 0;
    // The collision module's planes, resolved on the main thread for the job.
    dynamic_array<CollisionPlane> collisionPlanes;
    // The external-forces module's wind sources and the time their pulse was taken at.
    dynamic_array<WindSnapshot> windSnapshots;
    float windTime = 0.0f;
    // The trigger module's colliders, resolved on the main thread, and the interfaces to test them.
    dynamic_array<Collider*> triggerColliders;
    dynamic_array<Collider2D*> triggerColliders2D;
    IRaycast* raycast = nullptr;
    IPhysics2D* physics2D = nullptr;
    // The system's renderer draws meshes (the lights' range follows a 3D size's cube root).
    bool rendersMeshes = false;
    // The clock's facts the job needs, read on the main thread.
    float maximumParticleTimestep = 0.03f;
    float fixedDeltaTime = 0.02f;
    float fixedUnscaledDeltaTime = 0.02f;
    bool worldPlaying = false;
    // The frame's delta for this system (unscaled when it uses unscaled time), for its job.
    float deltaTime = 0.0f;

    const ParticleSubEmitterLink* GetDeathSubEmitters() const { return subEmitters.data() + birthCount + collisionCount; }
};

// An emission state: the spacing and carried fraction of the emission counts, then a generator.
struct ParticleEmissionState
{
    float accumulators[2] = {0.0f, 0.0f};
    ParticleRandom random;
};

// A request of a parent particle's event to a sub-emitter system.
struct SubEmitterEmitRequest
{
    ParticleEmissionState* random = nullptr;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f velocity = Vector3f(0.0f, 0.0f, 0.0f);
    uint32_t color = 0xFFFFFFFFu;
    Vector3f size = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f rotation = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f rotationAxis = Vector3f(0.0f, 0.0f, 0.0f);
    float lifetimeFactor = 1.0f;
    size_t count = 0;
    size_t secondaryCount = 0;
    int32_t subEmitterIndex = 0;
    float timeSpan = 0.0f;
    float eventTime = 0.0f;
    uint32_t parentSeed = 0;
    float timeToSimulate = 0.0f;
};

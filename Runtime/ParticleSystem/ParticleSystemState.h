// The two records a particle system owns besides its particles and modules: the main settings
// (stored with the component) and the runtime state (play state, cycle time, emission carry, the
// transform snapshot). Main thread, read and written by the system's own update job between
// scheduling and sync.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Interfaces/ParticleCollisionRecords.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"

enum ParticleSystemStopAction : int32_t
{
    kParticleSystemStopActionNone = 0,
    kParticleSystemStopActionDisable = 1,
    kParticleSystemStopActionDestroy = 2,
    kParticleSystemStopActionCallback = 3,
};

enum ParticleSystemPlayState : int32_t
{
    kParticleSystemPlayStopped = 0,
    kParticleSystemPlayPlaying = 1,
    kParticleSystemPlayPaused = 2,
};

class ParticleSystemMainSettings
{
public:
    explicit ParticleSystemMainSettings(MemLabelId label);
    ParticleSystemMainSettings(const ParticleSystemMainSettings&) = delete;
    ParticleSystemMainSettings& operator=(const ParticleSystemMainSettings&) = delete;

    // The defaults of a new system, with the given seed; false when the start delay could not
    // allocate (it cannot in constant mode).
    bool Reset(uint32_t seed);
    // Clamped as scripts and bindings set it: 0 to 100, negative gives 0.
    void SetSimulationSpeed(float speed);
    // Only a looping system prewarms, and a prewarming one has no start delay.
    void CheckConsistency();
    // The stored fields, clamped to their ranges after reading (a value out of range is logged
    // once for the system whose instance id is given through SetOwner).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void SetOwner(int32_t instanceID) { ownerInstanceID = instanceID; }

    MinMaxCurve startDelay;
    float lengthInSec = 5.0f;
    float simulationSpeed = 1.0f;
    uint32_t randomSeed = 0;
    bool autoRandomSeed = true;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    bool useUnscaledTime = false;
    bool useRigidbodyForVelocity = true;
    int32_t stopAction = kParticleSystemStopActionNone;
    int32_t moveWithTransform = 0; // 0 local, 1 world, 2 custom transform
    int32_t scalingMode = 1;       // 0 hierarchy, 1 local, 2 shape
    int32_t moveWithCustomTransform = 0; // instance id of the Transform (0 = none)
    int32_t ownerInstanceID = 0;
    bool loggedOutOfRange = false;
};

// Emissions queued while a system steps in procedural mode.
struct ParticleEmissionRecord
{
    float time;
    float age;
    float phase;
    float spacing;
    uint64_t count;
    uint64_t rateCount;
};

struct ParticleSystemState
{
    explicit ParticleSystemState(MemLabelId label) : emissionRecords(label), colliderForces(label), colliderForces2D(label) {}
    ParticleSystemState(const ParticleSystemState&) = delete;
    ParticleSystemState& operator=(const ParticleSystemState&) = delete;

    float accumulatedTime = 0.0f;
    float startDelayRemaining = 0.0f;
    int32_t playState = kParticleSystemPlayStopped;
    bool restartPending = true;
    bool stopEmitting = false;
    // World collision queries: particles that may still be cast this step (a multiple of 4), and
    // the first particle of the next query window.
    int32_t collisionQueryBudget = 0;
    int64_t collisionQueryCursor = 0;
    bool isSubEmitter = false;
    bool supportsProcedural = true;
    bool invalidateProcedural = false;
    bool transformDirty = false;
    bool keep3DRotation = false;
    bool keep3DSize = false;
    bool culled = false;
    bool firstUpdate = true;
    double cullTime = 0.0;
    double stopTime = 0.0;
    int32_t loopCount = 0;

    // Transform snapshot: the simulation space and the emitter's place in it.
    Matrix4x4f localToWorld = MathConstants::Identity4x4(); // its translation is the emitter position
    Quaternionf emitterRotation;
    Matrix3x3f emitterToSimulation = MathConstants::Identity3x3();
    Matrix4x4f nextLocalToWorld = MathConstants::Identity4x4();
    Matrix4x4f worldToLocal = MathConstants::Identity4x4();
    Quaternionf localRotation;
    Vector3f previousEmitterPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f shapeScale = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
    bool usesRigidbodyVelocity = false;
    Vector3f rigidbodyPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f previousRigidbodyPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f rigidbodyVelocity = Vector3f(0.0f, 0.0f, 0.0f);

    float bounds[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}; // minimum corner, maximum corner
    float cycleTime = 0.0f;
    dynamic_array<ParticleEmissionRecord> emissionRecords;
    float emissionAccumulators[2] = {0.0f, 0.0f}; // spacing and fractional carry of the emission
    ParticleRandom random;
    // Forces the step's particle collisions put on rigid bodies, applied on the main thread after
    // the jobs.
    dynamic_array<ParticleForceRecord, 16> colliderForces;
    dynamic_array<ParticleForceRecord2D, 16> colliderForces2D;
};

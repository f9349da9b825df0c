// Collision: particles bounce off up to six planes or off the physics world's colliders, lose
// speed and lifetime at each collision, may die by speed, fire their collision sub-emitters and
// record events for scripts. The planes are resolved on the main thread when the step is prepared;
// detection and response run on the system's update job and touch only this system's particles,
// this module's generator and its collision cache. Settings change on the main thread after the
// system's jobs synced.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Interfaces/ParticleCollisionRecords.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"

class IPhysics2D;
class IRaycast;
class ParticleCollisionCache;
class ParticleSystemMainSettings;
class ParticleSystemParticles;
struct ParticleSystemState;
struct ParticleSystemUpdateData;

enum CollisionModuleType : int32_t
{
    kCollisionTypePlanes = 0,
    kCollisionTypeWorld = 1,
};

enum CollisionModuleMode : int32_t
{
    kCollisionMode3D = 0,
    kCollisionMode2D = 1,
};

// The response curves' rules: dampen and energy loss in [0, 1] (ValidateMinMaxCurveUnit), bounce
// in [0, 2].
inline void ValidateMinMaxCurveZeroToTwo(MinMaxCurve& curve)
{
    curve.scalar = ClampParticleValue(curve.scalar, 0.0f, 2.0f);
    RebuildMinMaxCurve(curve);
    curve.minScalar = ClampParticleValue(curve.minScalar, 0.0f, 2.0f);
}

using ParticleCollisionHitList = dynamic_array<ParticleCollisionHit, 16>;

// What one step's detection and response work with, built by PostUpdate.
struct CollisionModuleParameters
{
    const MinMaxCurve* bounce = nullptr;
    const MinMaxCurve* energyLoss = nullptr;
    const MinMaxCurve* dampen = nullptr;
    float minKillSpeedSq = 0.0f;
    float maxKillSpeedSq = 0.0f;
    float radiusFactor = 0.5f;
    ParticleCollisionCache* cache = nullptr; // world type with quality 1 or 2 only
    IRaycast* raycast = nullptr;             // 3D world collisions
    IPhysics2D* physics2D = nullptr;         // 2D world collisions
    int64_t queryBudget = 0;
    int64_t windowStart = 0;
    float voxelSize = 0.5f;
    bool isWorld = false;
    ParticleCollisionParams query;
};

class CollisionModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "CollisionModule"; }
    static constexpr int kMaxPlanes = 6;
    static constexpr int kVersion = 3;

    explicit CollisionModule(MemLabelId label);
    ~CollisionModule() override;

    // Every setting back to its default; the plane references, the cache and the generator stay.
    bool Reset();

    // The stored form (CollisionModuleTransfer.h).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The generator from the system's seed: lane i from "randomSeed" + 367 × i.
    void ResetSeed(const ParticleSystemMainSettings& settings);
    void AfterLoad(const ParticleSystemMainSettings& settings) { ResetSeed(settings); }

    // Main thread, once per step before the job: creates the cache for world queries and turns
    // the live plane references into planes in simulation space in the step's data. Transforms
    // are read here only, so the job never touches an object that may be destroyed meanwhile.
    void PrepareUpdate(ParticleSystemUpdateData& data, const ParticleSystemMainSettings& settings, const ParticleSystemState& state);
    // After integration: detects at most one collision per particle of [from, count) and responds
    // to each. `dt` is the step in four lanes.
    void PostUpdate(const ParticleSystemUpdateData& data, ParticleSystemParticles& particles, size_t from, const float dt[4]);
    // The step's planes go back, enabled or not.
    static void EndUpdate(ParticleSystemUpdateData& data);

    // Detection against the step's planes (hits appended in particle order).
    static void CollidePlanes(const ParticleSystemUpdateData& data, const ParticleSystemParticles& particles, const CollisionModuleParameters& params,
        size_t from, ParticleCollisionHitList& hits);
    // The response to every hit; returns nothing, writes the particles, the events and m_Random.
    void Respond(const ParticleSystemUpdateData& data, ParticleSystemParticles& particles, const CollisionModuleParameters& params,
        const ParticleCollisionHitList& hits, const float dt[4]);

    ParticleCollisionCache* GetCollisionCache() const { return collisionCache; }

    int32_t type = kCollisionTypePlanes;
    int32_t collisionMode = kCollisionMode3D;
    float colliderForce = 0.0f;
    bool multiplyColliderForceByCollisionAngle = true;
    bool multiplyColliderForceByParticleSpeed = false;
    bool multiplyColliderForceByParticleSize = false;
    MinMaxCurve m_Dampen;
    MinMaxCurve m_Bounce;
    MinMaxCurve m_EnergyLossOnCollision;
    float minKillSpeed = 0.0f;
    float maxKillSpeed = 10000.0f;
    float radiusScale = 1.0f;
    bool collidesWithDynamic = true;
    int32_t maxCollisionShapes = 256;
    // Stored and bound; no step reads it.
    bool interiorCollisions = false;
    uint32_t collidesWith = 0xFFFFFFFFu;
    int32_t quality = 0;
    float voxelSize = 0.5f;
    bool collisionMessages = false;
    ParticleObjectReference planes[kMaxPlanes] = {};
    ParticleCollisionCache* collisionCache = nullptr;
    // Random values of the two-constant and two-curve response curves; every lane seeded from 0
    // at construction.
    ParticleRandom4 m_Random;

private:
    MemLabelId m_Label;
};

class CollisionModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kRowCount = 12;
    static const char* const kNames[kRowCount];

    void RegisterBindings(ParticleSystemPropertyBindings& table) const override;
    float GetValue(const ParticleSystem& system, int32_t index) const override;
    void SetValue(ParticleSystem& system, int32_t index, float value) const override;
};

// Collision: particles bounce off planes or the world's colliders, lose energy and may die.
// Record and defaults.
#pragma once

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"

class CollisionModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "CollisionModule"; }
    static constexpr int kMaxPlanes = 6;

    explicit CollisionModule(MemLabelId label) : m_Dampen(label), m_Bounce(label), m_EnergyLossOnCollision(label) {}

    bool Reset()
    {
        enabled = false;
        type = 0;
        collisionMode = 0;
        colliderForce = 0.0f;
        multiplyColliderForceByCollisionAngle = true;
        multiplyColliderForceByParticleSpeed = false;
        multiplyColliderForceByParticleSize = false;
        for (ParticleObjectReference& plane : planes)
            plane = 0;
        bool ok = m_Dampen.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= m_Bounce.Reset(kMinMaxCurveConstant, 1.0f);
        ok &= m_EnergyLossOnCollision.Reset(kMinMaxCurveConstant, 0.0f);
        minKillSpeed = 0.0f;
        maxKillSpeed = 10000.0f;
        radiusScale = 1.0f;
        collidesWith = 0xFFFFFFFFu;
        maxCollisionShapes = 256;
        quality = 0;
        voxelSize = 0.5f;
        collisionMessages = false;
        collidesWithDynamic = true;
        interiorCollisions = false;
        return ok;
    }

    int32_t type = 0;
    int32_t collisionMode = 0;
    float colliderForce = 0.0f;
    bool multiplyColliderForceByCollisionAngle = true;
    bool multiplyColliderForceByParticleSpeed = false;
    bool multiplyColliderForceByParticleSize = false;
    ParticleObjectReference planes[kMaxPlanes] = {};
    MinMaxCurve m_Dampen;
    MinMaxCurve m_Bounce;
    MinMaxCurve m_EnergyLossOnCollision;
    float minKillSpeed = 0.0f;
    float maxKillSpeed = 10000.0f;
    float radiusScale = 1.0f;
    uint32_t collidesWith = 0xFFFFFFFFu;
    int32_t maxCollisionShapes = 256;
    int32_t quality = 0;
    float voxelSize = 0.5f;
    bool collisionMessages = false;
    bool collidesWithDynamic = true;
    bool interiorCollisions = false;
    // Four lanes, each seeded with 0 at construction.
    ParticleRandom4 random;
};

// The main module: the start values of new particles (lifetime, speed, colour, size, rotation),
// the particle limit and gravity: the start values of new particles and the gravity step. Runs in
// the system's update job; the inherited values are set by the job around a sub-emitter spawn.
#pragma once

#include <cstddef>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"

class ParticleSystemParticles;

class InitialModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "InitialModule"; }
    static constexpr int32_t kDefaultMaxNumParticles = 1000;

    explicit InitialModule(MemLabelId label)
        : startLifetime(label), startSpeed(label), startColor(label), startSize(label), startSizeY(label), startSizeZ(label),
          startRotationX(label), startRotationY(label), startRotation(label), gravityModifier(label)
    {
    }

    // The defaults of a new system; false when a parameter could not allocate.
    bool Reset()
    {
        enabled = true;
        bool ok = startLifetime.Reset(kMinMaxCurveConstant, 5.0f);
        ok &= startSpeed.Reset(kMinMaxCurveConstant, 5.0f);
        ok &= startColor.Reset(kMinMaxGradientColor);
        ok &= startSize.Reset(kMinMaxCurveConstant, 1.0f);
        ok &= startSizeY.Reset(kMinMaxCurveConstant, 1.0f);
        ok &= startSizeZ.Reset(kMinMaxCurveConstant, 1.0f);
        ok &= startRotationX.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= startRotationY.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= startRotation.Reset(kMinMaxCurveConstant, 0.0f);
        randomizeRotationDirection = 0.0f;
        maxNumParticles = kDefaultMaxNumParticles;
        size3D = false;
        rotation3D = false;
        ok &= gravityModifier.Reset(kMinMaxCurveConstant, 0.0f);
        return ok;
    }

    // The stored form (every transfer kind).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The particle limit; a negative stored value counts as 0.
    int32_t GetMaxNumParticles() const { return maxNumParticles < 0 ? 0 : maxNumParticles; }

    // Start values of the particles from `first` to the count at normalized cycle time t: seeds,
    // position and direction from the emission matrix (its translation and normalized z axis),
    // age 0, lifetime, size, rotation and colour, drawing from the emission generator.
    void Start(ParticleSystemParticles& particles, size_t first, float t, ParticleRandom& random, const Matrix4x4f& emission) const;
    // The gravity step over [from, to): velocity += gravity × modifier × dt (gravity already in
    // the simulation space); animated velocity is cleared.
    void Update(ParticleSystemParticles& particles, size_t from, size_t to, float t, float dt, const Vector3f& gravity) const;
    // The gravity the module applies in world space: zero when the modifier's scalar is 0.
    Vector3f GetGravity() const;
    // Values a sub-emitter spawn inherits from its parent particle, and back to the defaults.
    void SetEmitOverrides(uint32_t color, const Vector3f& sizeScale, const Vector3f& rotationOffset, const Vector3f& rotationAxis,
        uint32_t parentSeed, float lifetimeScale);
    void ResetEmitOverrides() { SetEmitOverrides(0xFFFFFFFFu, Vector3f(1, 1, 1), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0, 1.0f); }

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startSizeY;
    MinMaxCurve startSizeZ;
    MinMaxCurve startRotationX;
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation;
    MinMaxCurve gravityModifier;
    float randomizeRotationDirection = 0.0f;
    int32_t maxNumParticles = kDefaultMaxNumParticles;
    bool size3D = false;
    bool rotation3D = false;

    uint32_t overrideColor = 0xFFFFFFFFu;
    Vector3f overrideSizeScale = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f overrideRotationOffset = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f overrideRotationAxis = Vector3f(0.0f, 0.0f, 0.0f);
    uint32_t overrideParentSeed = 0;
    float overrideLifetimeScale = 1.0f;
    // The inherited-velocity number of the oldest stored systems (0 when absent).
    float legacyInheritVelocity = 0.0f;
};

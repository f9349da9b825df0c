// The main module: the start values of new particles (lifetime, speed, colour, size, rotation),
// the particle limit and gravity: the start values of new particles and the gravity step. Runs in
// the system's update job; the inherited values are set by the job around a sub-emitter spawn.
#pragma once

#include <cstddef>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"

class ParticleSystem;
class ParticleSystemMainSettings;
class ParticleSystemParticles;

class InitialModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "InitialModule"; }
    static constexpr int32_t kDefaultMaxNumParticles = 1000;
    // The stored start lifetime's floor, and the floors of the lifetime a particle is given.
    static constexpr float kMinimumStartLifetime = 0.0001f;
    static constexpr float kMinimumParticleLifetime = 0.00001f;
    static constexpr float kMinimumProceduralLifetime = 0.000001f;
    // Per-particle random offsets of the rotation sign and of a random gravity modifier.
    static constexpr uint32_t kRotationSignOffset = 0xFF2BB1A4u;
    static constexpr uint32_t kGravityModifierOffset = 0xE2B7C3C3u;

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
        ResetEmitOverrides();
        return ok;
    }
    // The start-value generator from the system's seed (lane i from seed + 367 × i), so that a
    // restart with the same seed repeats the same particles.
    void AfterLoad(ParticleSystem& system, const ParticleSystemMainSettings& settings);
    void ResetSeed(const ParticleSystemMainSettings& settings);

    // The stored form (every transfer kind).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The particle limit; a negative stored value counts as 0.
    int32_t GetMaxNumParticles() const { return maxNumParticles < 0 ? 0 : maxNumParticles; }
    // The stored limit clamped to what one system's storage may hold (a larger value is logged
    // for the system whose instance id is given).
    void ValidateMaxNumParticles(int32_t ownerInstanceID);

    // Start values of the particles from `first` to the count at normalized cycle time t, four at
    // a time: seeds, position and direction from the emission matrix (its translation and
    // normalized z axis), age 0, lifetime, size, rotation and colour, each a step of the module's
    // generator (or of the one given).
    void Start(ParticleSystemParticles& particles, size_t first, float t, const Matrix4x4f& emission) const { Start(particles, first, t, m_Random, emission); }
    void Start(ParticleSystemParticles& particles, size_t first, float t, ParticleRandom4& random, const Matrix4x4f& emission) const;
    // The gravity step over [from, to): velocity += gravity × modifier × dt (gravity already in
    // the simulation space); animated velocity is cleared, and the angular velocity too when a
    // rotation module adds to it.
    void Update(ParticleSystemParticles& particles, size_t from, size_t to, float t, float dt, const Vector3f& gravity,
        bool rotationModuleEnabled = false) const;
    // One procedural emission batch: `count` particles of which the first `spacedCount` are spaced
    // by `interval` from `offset`; a particle already dead at `age` is not created. Returns the
    // number created (appended after the current count).
    size_t UpdateProcedural(ParticleSystemParticles& particles, float t, ParticleRandom4& random, const Matrix4x4f& emission, float age,
        float offset, float interval, size_t count, size_t spacedCount) const;
    // The gravity the module applies in world space: zero when the modifier's scalar is 0, else
    // the physics module's gravity, or standard gravity (with a warning, once per process) when
    // there is no physics module.
    Vector3f GetGravity() const;
    // Lets the next fallback warn again (tests of the warning).
    static void ResetGravityWarningForTests();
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
    // The start values' generator: every lane seeded with 0 until the system's seed arrives.
    // Drawn by the system's update job (the only code stepping this system).
    mutable ParticleRandom4 m_Random;
    // The system whose stored limit is reported when it is clamped (0 outside a system).
    int32_t ownerInstanceID = 0;
};

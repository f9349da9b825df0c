// Rotation over lifetime: adds angular speed to particles by curves of their normalized age (the
// main module clears the angular velocity at the start of each step while a rotation module is
// on), and on the procedural path adds the rotation that speed produced since birth. Settings
// change on the main thread after the system's jobs synced; the updates only read them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;

// The per-particle turning direction the main module also gave the start rotation: +1 when the
// particle's value for the sign offset is above the threshold, else −1.
float ParticleRotationSign(uint32_t particleSeed, float threshold);



class RotationModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "RotationModule"; }
    static constexpr float kDefaultAngularSpeed = 0.7853982f; // a quarter of pi per second
    static constexpr uint32_t kSeedOffset = 0x6AED452Eu;

    explicit RotationModule(MemLabelId label) : x(label), y(label), curve(label) {}

    bool Reset()
    {
        enabled = false;
        bool ok = x.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= y.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= curve.Reset(kMinMaxCurveConstant, kDefaultAngularSpeed);
        separateAxes = false;
        return ok;
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurve(transfer, x, "x");
        TransferMinMaxCurve(transfer, y, "y");
        TransferMinMaxCurve(transfer, curve, "curve");
        TransferNamedBool(transfer, separateAxes, "separateAxes");
        transfer.Align();
    }

    // Adds the module's angular velocity to the particles [from, to); `threshold` is the main
    // module's "randomizeRotationDirection".
    void Update(ParticleSystemParticles& particles, size_t from, size_t to, float threshold) const;
    // Procedural path: rotation += lifetime × sign × ∫₀ᵃ value over normalized age a, for every
    // particle.
    void UpdateProcedural(ParticleSystemParticles& particles, float threshold) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes = false;
};

class RotationModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kRowCount = 7;
    static const char* const kNames[kRowCount];

    void RegisterBindings(ParticleSystemPropertyBindings& table) const override;
    float GetValue(const ParticleSystem& system, int32_t index) const override;
    void SetValue(ParticleSystem& system, int32_t index, float value) const override;
};

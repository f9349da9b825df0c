// Velocity over lifetime: an extra velocity by curves of normalized age, added to the animated
// velocity each step (so it holds for that step only), and a factor on the whole velocity (the
// speed modifier); on the closed-form path the displacement the curves gave since birth. Settings
// change on the main thread after the system's jobs synced; the updates run in the system's job
// and only read them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class Matrix4x4f;
class ParticleSystemMainSettings;
class ParticleSystemParticles;
struct ParticleSystemState;

class VelocityModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "VelocityModule"; }
    static constexpr uint32_t kVelocitySeedOffset = 0xE0FBD834u;
    static constexpr uint32_t kSpeedModifierSeedOffset = 0xBA821F34u;

    explicit VelocityModule(MemLabelId label) : x(label), y(label), z(label), speedModifier(label) {}

    bool Reset()
    {
        enabled = false;
        bool ok = x.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= y.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= z.Reset(kMinMaxCurveConstant, 0.0f);
        ok &= speedModifier.Reset(kMinMaxCurveConstant, 1.0f);
        inWorldSpace = false;
        return ok;
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurve(transfer, x, "x");
        TransferMinMaxCurve(transfer, y, "y");
        TransferMinMaxCurve(transfer, z, "z");
        TransferMinMaxCurve(transfer, speedModifier, "speedModifier");
        TransferNamedBool(transfer, inWorldSpace, "inWorldSpace");
        transfer.Align();
    }

    // Adds the curves' velocity to the animated velocity of particles [from, to) and writes their
    // speed modifier (when the array exists). Curves x, y and z in different modes are an error
    // logged on every call; nothing is touched then.
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t from,
        size_t to) const;
    // Closed-form path: position += lifetime × the curves' integral since birth, animated velocity
    // += the curves' value now, for every particle. Particles with an inverse lifetime of 0 have no
    // closed form and keep their state (reported once per system).
    void UpdateProcedural(const ParticleSystemMainSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles) const;
    // The box (minimum corner, maximum corner) the curves can move a particle over the largest
    // lifetime; a world-space module's box goes through the matrix (its translation ignored).
    void CalculateProceduralBounds(float box[6], const Matrix4x4f& matrix, float largestLifetime) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve speedModifier;
    bool inWorldSpace = false;
    // Set once the zero inverse lifetime was reported for the system (never stored).
    mutable bool m_ReportedZeroInverseLifetime = false;
};

class VelocityModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kRowCount = 9;
    static const char* const kNames[kRowCount];

    void RegisterBindings(ParticleSystemPropertyBindings& table) const override;
    float GetValue(const ParticleSystem& system, int32_t index) const override;
    void SetValue(ParticleSystem& system, int32_t index, float value) const override;
};

// The closed form cannot place particles that never age (an inverse lifetime of 0): their
// lifetime would be infinite. Logs the warning once per system (the flag remembers it).
void ReportParticleZeroInverseLifetime(const ParticleSystemMainSettings& settings, bool& reported);

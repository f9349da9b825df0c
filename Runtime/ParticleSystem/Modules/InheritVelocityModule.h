// Inherit velocity: how much of the emitter's velocity particles take, at birth (mode 0) or
// throughout their life (mode 1), as a factor by a curve over the particle's normalized age. Only
// world-space systems inherit: in any other space particles move with the emitter anyway. The
// birth part is folded into the particles' own velocity by the core's emission; Update adds the
// rest to the animated velocity of the step in the system's job.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemMainSettings;
class ParticleSystemParticles;
struct ParticleSystemState;

class InheritVelocityModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "InheritVelocityModule"; }
    static constexpr int32_t kModeInitial = 0;
    static constexpr int32_t kModeCurrent = 1;
    // The per-particle random value of the factor.
    static constexpr uint32_t kSeedOffset = 0x0033E627u;

    // The curve starts as constant 1 before the reset gives it its default of 0.
    explicit InheritVelocityModule(MemLabelId label) : m_Curve(label) { m_Curve.Reset(kMinMaxCurveConstant, 1.0f); }

    bool Reset()
    {
        enabled = false;
        m_Mode = kModeInitial;
        return m_Curve.Reset(kMinMaxCurveConstant, 0.0f);
    }

    // The stored form (every transfer kind): the mode kept in [0, 1], the curve's scalars within
    // ±100000.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(m_Mode, "m_Mode");
        m_Mode = ClampParticleInt(m_Mode, kModeInitial, kModeCurrent);
        TransferMinMaxCurveBounded(transfer, m_Curve, "m_Curve");
    }

    // Whether new particles of a world-space system keep the emitter's velocity at birth in
    // per-particle arrays (the curve changes over their life) rather than in their own velocity.
    bool NeedsBirthVelocity() const
    {
        return enabled && m_Mode == kModeInitial && m_Curve.minMaxState != kMinMaxCurveConstant &&
            m_Curve.minMaxState != kMinMaxCurveTwoConstants;
    }

    // animatedVelocity += V × k for particles [from, to), V the emitter's current velocity (mode 1)
    // or the one each particle was born with (mode 0 with a curve), k the curve at the particle's
    // age with its own random value. Nothing outside world space, and nothing in mode 0 with a
    // constant factor (the birth already added it for good).
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t from,
        size_t to) const;

    int32_t m_Mode = kModeInitial;
    MinMaxCurve m_Curve;
};

// "InheritVelocityModule.enabled", ".m_Curve.scalar", ".m_Curve.minScalar".
class InheritVelocityModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kRowCount = 3;
    static const char* const kNames[kRowCount];

    void RegisterBindings(ParticleSystemPropertyBindings& table) const override;
    float GetValue(const ParticleSystem& system, int32_t index) const override;
    void SetValue(ParticleSystem& system, int32_t index, float value) const override;
};

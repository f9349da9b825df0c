// The inherit-velocity step, four particles per iteration, and its bindings.
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"

#include <algorithm>

#include "Runtime/ParticleSystem/Modules/ParticleMainSettings.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleKernels.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

// Adds to animatedVelocity rather than setting it, so it relies on InitialModule::Update having
// cleared that range earlier in the same step; run before it, the inherited part would be wiped.
void InheritVelocityModule::Update(const ParticleSystemMainSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& p,
    size_t from, size_t to) const
{
    if (settings.moveWithTransform != 1 || from >= to)
        return;
    // Any mode other than 0 is treated as current. Mode 0 goes on only when the birth arrays are
    // both wanted by the curve and present on the particles.
    const bool current = m_Mode != kModeInitial;
    if (!current && !NeedsBirthVelocity())
        return;
    if (!current && !p.hasInitialVelocity)
        return;
    // The end is cut to the live count, so a range reaching past it is shortened, and one that
    // starts past it runs no iteration.
    to = std::min(to, p.GetParticleCount());
    const float* age = p.agePercent.data();
    const uint32_t* seeds = p.randomSeed.data();
    float* animated[3] = {p.animatedVelocity[0].data(), p.animatedVelocity[1].data(), p.animatedVelocity[2].data()};
    // These pointers are taken in both modes but read only in mode 0, where the check above has
    // shown that the arrays are in use.
    const float* birth[3] = {p.initialVelocity[0].data(), p.initialVelocity[1].data(), p.initialVelocity[2].data()};
    const float emitter[3] = {state.emitterVelocity.x, state.emitterVelocity.y, state.emitterVelocity.z};
    // The random value is read only by the modes that blend with it.
    const bool random = m_Curve.minMaxState == kMinMaxCurveTwoConstants || m_Curve.minMaxState == kMinMaxCurveTwoCurves;
    for (size_t i = from; i < to; i += 4)
    {
        const size_t n = std::min<size_t>(4, to - i);
        // Evaluate4 takes four lanes even when the last group holds fewer, so the unused lanes are
        // padded with 0 and their factors are ignored.
        float t[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float r[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (size_t k = 0; k < n; ++k)
        {
            // agePercent runs on a scale of 100 while the curve wants a normalized age: 50 becomes
            // 0.5. If the curve gives 0.25 there and the emitter moves at 8 along x, the particle
            // gets 2 added on x.
            t[k] = age[i + k] * 0.01f;
            if (random)
                r[k] = GenerateParticleRandom(seeds[i + k], kSeedOffset);
        }
        float factor[4];
        m_Curve.Evaluate4(t, r, factor);
        for (int axis = 0; axis < 3; ++axis)
            for (size_t k = 0; k < n; ++k)
                animated[axis][i + k] += (current ? emitter[axis] : birth[axis][i + k]) * factor[k];
    }
}

// ---- bindings ------------------------------------------------------------------------------------

const char* const InheritVelocityModulePropertyBindings::kNames[kRowCount] = {
    "InheritVelocityModule.enabled",
    "InheritVelocityModule.m_Curve.scalar",
    "InheritVelocityModule.m_Curve.minScalar",
};

void InheritVelocityModulePropertyBindings::RegisterBindings(ParticleSystemPropertyBindings& table) const
{
    // The row number is registered as the index that GetValue and SetValue switch on, so the order
    // of kNames has to match their cases. Row 0 is the one bool; the others are floats.
    for (int32_t i = 0; i < kRowCount; ++i)
        table.AddBinding(ParticleBindingNameHash(kNames[i]), this, i == 0 ? ParticleBindingBoolType() : ParticleBindingFloatType(), i);
}

float InheritVelocityModulePropertyBindings::GetValue(const ParticleSystem& system, int32_t index) const
{
    const InheritVelocityModule& m = system.GetModules().inheritVelocity;
    switch (index)
    {
        case 0:
            return m.enabled ? 1.0f : 0.0f;
        case 1:
            return m.m_Curve.scalar;
        case 2:
            return m.m_Curve.minScalar;
        default:
            return 0.0f;
    }
}

void InheritVelocityModulePropertyBindings::SetValue(ParticleSystem& system, int32_t index, float value) const
{
    // An index outside the table is dropped before the system is synced, so it has no effect at
    // all.
    if (index < 0 || index >= kRowCount)
        return;
    SyncParticleSystemForSet(system);
    InheritVelocityModule& m = system.GetModules().inheritVelocity;
    if (index == 0)
    {
        m.enabled = ParticleBindingBoolValue(value);
        return;
    }
    (index == 1 ? m.m_Curve.scalar : m.m_Curve.minScalar) = value;
    // Runs after the write because either scalar may have left the permitted range; the enabled
    // row has returned by then.
    ValidateMinMaxCurveBounded(m.m_Curve);
}

// The noise module's defaults, its size pass and its bindings.
#include "Runtime/ParticleSystem/Modules/NoiseModule.h"

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleKernels.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// The line from −1 at time 0 to 1 at time 1: a remap that gives back the noise inside its range.
bool ResetNoiseRemapCurve(MinMaxCurve& curve)
{
    bool ok = curve.Reset(kMinMaxCurveCurve, 1.0f);
    // Without a curve to fill, the reset reports failure through its result instead of writing
    // through null.
    if (AnimationCurve* line = curve.GetMaxCurve())
    {
        // The slope of 2 is the rise from -1 to 1 over one unit of time. With the same slope at
        // both inner ends the segment is straight: time 0.25 gives -1 + 2 * 0.25 = -0.5.
        Keyframe keys[2];
        keys[0].time = 0.0f;
        keys[0].value = -1.0f;
        keys[0].inSlope = 0.0f;
        keys[0].outSlope = 2.0f;
        keys[1].time = 1.0f;
        keys[1].value = 1.0f;
        keys[1].inSlope = 2.0f;
        keys[1].outSlope = 0.0f;
        line->Assign(keys, keys + 2);
    }
    else
        ok = false;
    // Follows the new keys, so that the rebuild works from the line and not from the curve that
    // Reset left.
    RebuildMinMaxCurve(curve);
    return ok;
}
} // namespace

bool NoiseModule::Reset()
{
    enabled = false;
    // Results are gathered with &=, which doesn't short-circuit: one failed curve makes the result
    // false, but the remaining fields still get their defaults.
    bool ok = strength.Reset(kMinMaxCurveConstant, 1.0f);
    ok &= strengthY.Reset(kMinMaxCurveConstant, 1.0f);
    ok &= strengthZ.Reset(kMinMaxCurveConstant, 1.0f);
    separateAxes = false;
    frequency = 0.5f;
    damping = true;
    octaves = 1;
    octaveMultiplier = 0.5f;
    octaveScale = 2.0f;
    quality = 2;
    ok &= scrollSpeed.Reset(kMinMaxCurveConstant, 0.0f);
    ok &= ResetNoiseRemapCurve(remap);
    ok &= ResetNoiseRemapCurve(remapY);
    ok &= ResetNoiseRemapCurve(remapZ);
    remapEnabled = false;
    ok &= positionAmount.Reset(kMinMaxCurveConstant, 1.0f);
    ok &= rotationAmount.Reset(kMinMaxCurveConstant, 0.0f);
    // A size amount of 0 makes UpdateSize leave at its first test, so a reset module doesn't touch
    // particle sizes.
    ok &= sizeAmount.Reset(kMinMaxCurveConstant, 0.0f);
    scrollOffset = 0.0f;
    return ok;
}

// Scales the sizes of particles [from, to) by the noise already stored in noiseImpulse, so that
// must be filled first. The result tells the caller whether p.size was written.
bool NoiseModule::UpdateSize(ParticleSystemParticles& p, size_t from, size_t to, bool sizeWritten) const
{
    if (sizeAmount.scalar == 0.0f || !p.hasNoiseImpulse || !p.hasSize)
        return false;
    // An end past the last particle is cut back to the particle count.
    to = to < p.GetParticleCount() ? to : p.GetParticleCount();
    for (int axis = 0; axis < (p.has3DSize ? 3 : 1); ++axis)
    {
        float* size = p.size[axis].data();
        // If an earlier pass has written sizes in this step, the noise scales those; otherwise it
        // starts from the start size, so factors don't pile up from step to step.
        const float* base = sizeWritten ? size : p.startSize[axis].data();
        const float* value = p.noiseImpulse[axis].data();
        for (size_t i = from; i < to; i += 4)
        {
            // Particles go in blocks of four with a shorter last one: from 0 to 10 the blocks
            // start at 0, 4 and 8, and the last has 2 lanes. Only those lanes are written back.
            const size_t lanes = to - i < 4 ? to - i : 4;
            float t[4], r[4], v[4];
            ParticleAgeTimes4(p, i, lanes, t);
            // The seed offset doesn't depend on the axis, so a particle gets the same random value
            // on all three; the axes differ only through their noise.
            ParticleRandomValues4(p, i, lanes, kSizeSeedOffset, r);
            sizeAmount.Evaluate4(t, r, v);
            for (size_t k = 0; k < lanes; ++k)
            {
                // The amount is halved: with amount 1, noise of 1 gives a factor of 1.5 and noise
                // of -1 gives 0.5.
                const float factor = v[k] * 0.5f * value[i + k] + 1.0f;
                // Strong negative noise can't turn a size inside out: amount 3 with noise -1 gives
                // -0.5, which becomes 0. A NaN factor fails the comparison and also gives 0.
                size[i + k] = base[i + k] * (factor > 0.0f ? factor : 0.0f);
            }
        }
    }
    return true;
}

// ---- bindings ------------------------------------------------------------------------------------

const char* const NoiseModulePropertyBindings::kNames[kRowCount] = {
    "NoiseModule.enabled",
    "NoiseModule.strength.scalar",
    "NoiseModule.strength.minScalar",
    "NoiseModule.strengthY.scalar",
    "NoiseModule.strengthY.minScalar",
    "NoiseModule.strengthZ.scalar",
    "NoiseModule.strengthZ.minScalar",
    "NoiseModule.frequency",
    "NoiseModule.damping",
    "NoiseModule.octaveMultiplier",
    "NoiseModule.octaveScale",
    "NoiseModule.scrollSpeed.scalar",
    "NoiseModule.scrollSpeed.minScalar",
    "NoiseModule.remap.scalar",
    "NoiseModule.remap.minScalar",
    "NoiseModule.remapY.scalar",
    "NoiseModule.remapY.minScalar",
    "NoiseModule.remapZ.scalar",
    "NoiseModule.remapZ.minScalar",
    "NoiseModule.positionAmount.scalar",
    "NoiseModule.positionAmount.minScalar",
    "NoiseModule.rotationAmount.scalar",
    "NoiseModule.rotationAmount.minScalar",
    "NoiseModule.sizeAmount.scalar",
    "NoiseModule.sizeAmount.minScalar",
};

namespace
{
// The curve of a curve row and whether its rule is the bounded one (rows 1-6 and 11-18) or only
// the rebuild (rows 19-24).
MinMaxCurve* NoiseRowCurve(NoiseModule& m, int32_t index, bool& bounded)
{
    // Set even for rows that have no curve, so it means something only when the returned pointer
    // is not null.
    bounded = index < 19;
    switch (index)
    {
    case 1: case 2: return &m.strength;
    case 3: case 4: return &m.strengthY;
    case 5: case 6: return &m.strengthZ;
    case 11: case 12: return &m.scrollSpeed;
    case 13: case 14: return &m.remap;
    case 15: case 16: return &m.remapY;
    case 17: case 18: return &m.remapZ;
    case 19: case 20: return &m.positionAmount;
    case 21: case 22: return &m.rotationAmount;
    case 23: case 24: return &m.sizeAmount;
    default: return nullptr;
    }
}

// ".scalar" rows: the odd rows up to 5, then the odd rows from 11.
bool NoiseScalarRow(int32_t index)
{
    // Parity alone is enough because rows 7 to 10 sit between the curve pairs as an even number of
    // rows. Rows 7 and 9 are odd too, but callers deal with them before asking.
    return index % 2 == 1;
}
} // namespace

void NoiseModulePropertyBindings::RegisterBindings(ParticleSystemPropertyBindings& table) const
{
    // Rows 0 and 8, enabled and damping, are the bools; the type given here must fit how GetValue
    // and SetValue treat the row.
    for (int32_t i = 0; i < kRowCount; ++i)
        table.AddBinding(ParticleBindingNameHash(kNames[i]), this, i == 0 || i == 8 ? ParticleBindingBoolType() : ParticleBindingFloatType(), i);
}

float NoiseModulePropertyBindings::GetValue(const ParticleSystem& system, int32_t index) const
{
    NoiseModule& m = const_cast<ParticleSystem&>(system).GetModules().noise;
    // Rows that hold a plain value are answered first; what remains is either a curve row or an
    // index outside the table, which reads as 0.
    switch (index)
    {
    case 0: return m.enabled ? 1.0f : 0.0f;
    case 7: return m.frequency;
    case 8: return m.damping ? 1.0f : 0.0f;
    case 9: return m.octaveMultiplier;
    case 10: return m.octaveScale;
    default: break;
    }
    bool bounded = false;
    const MinMaxCurve* curve = NoiseRowCurve(m, index, bounded);
    if (curve == nullptr)
        return 0.0f;
    return NoiseScalarRow(index) ? curve->scalar : curve->minScalar;
}

void NoiseModulePropertyBindings::SetValue(ParticleSystem& system, int32_t index, float value) const
{
    if (index < 0 || index >= kRowCount)
        return;
    // Comes before any write, so that a step in progress doesn't see a setting change halfway.
    SyncParticleSystemForSet(system);
    NoiseModule& m = system.GetModules().noise;
    switch (index)
    {
    case 0: m.enabled = ParticleBindingBoolValue(value); return;
    // Clamped to the module's own frequency limits, so an animated value can't leave the allowed
    // range.
    case 7: m.frequency = ClampParticleValue(value, NoiseModule::kMinFrequency, NoiseModule::kMaxFrequency); return;
    case 8: m.damping = value != 0.0f; return;
    case 9: m.octaveMultiplier = ClampParticleValue(value, 0.0f, 1.0f); return;
    // The scale between octaves stays from 1 to 4: 0.5 is stored as 1 and 6 as 4.
    case 10: m.octaveScale = ClampParticleValue(value, 1.0f, 4.0f); return;
    default: break;
    }
    bool bounded = false;
    MinMaxCurve* curve = NoiseRowCurve(m, index, bounded);
    if (curve == nullptr)
        return;
    (NoiseScalarRow(index) ? curve->scalar : curve->minScalar) = value;
    // The amounts for position, rotation and size (rows 19 to 24) take the finite check, the other
    // curves the bounded one. Either way the check follows the write and covers the whole curve.
    if (bounded)
        ValidateMinMaxCurveBounded(*curve);
    else
        ValidateMinMaxCurveFinite(*curve);
}

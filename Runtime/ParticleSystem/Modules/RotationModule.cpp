// The rotation modules' steps, four particles per iteration with each axis's curve mode tested
// once per axis, the procedural integral of the rotation over lifetime, and their bindings.
#include "Runtime/ParticleSystem/Modules/RotationModule.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleKernels.h"
#include "Runtime/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"

// The sign comes from the particle's seed and a fixed offset, with no stored state, so one
// particle turns the same way in every step, in both modules and on the procedural path. A value
// equal to the threshold gives −1: with a threshold of 0.5, 0.6 turns forward and 0.5 turns
// backward.
float ParticleRotationSign(uint32_t particleSeed, float threshold)
{
    return GenerateParticleRandom(particleSeed, InitialModule::kRotationSignOffset) > threshold ? 1.0f : -1.0f;
}

namespace
{
// Shared by both modules' Update. The caller's `time` functor fills the curve times of up to four
// particles, from age or from speed, and `seedOffset` selects the random values that blend
// two-value curves. Results are added, so both modules can contribute to the same angular
// velocity.
template<class TimeSource>
void AddAngularVelocity(ParticleSystemParticles& p, size_t from, size_t to, float threshold, bool separateAxes,
    const MinMaxCurve* const curves[3], uint32_t seedOffset, TimeSource time)
{
    if (!p.hasAngularVelocity)
        return;
    // `from` needs no clamp: if it is at or past the clamped end, the loop below does not run and
    // `to - i` cannot wrap.
    to = to < p.GetParticleCount() ? to : p.GetParticleCount();
    // Without separate axes only axis 2 runs, and it reads the member named `curve`; x and y are
    // then ignored.
    for (int axis = separateAxes ? 0 : 2; axis < 3; ++axis)
    {
        // Axes 0 and 1 are skipped without 3D rotation, while axis 2 is still handled.
        if (axis < 2 && !p.has3DRotation)
            continue;
        const MinMaxCurve& curve = *curves[axis];
        float* angular = p.angularVelocity[axis].data();
        // A block of particles at a time through the curve's run form (its mode tested and its
        // lanes loaded once a block); each value is the one Evaluate4 gives its group of four.
        for (size_t i = from; i < to; i += kParticleCurveBlock)
        {
            const size_t count = to - i < kParticleCurveBlock ? to - i : kParticleCurveBlock;
            float t[kParticleCurveBlock], r[kParticleCurveBlock], v[kParticleCurveBlock];
            for (size_t g = 0; g < count; g += 4)
            {
                // The last group can be short: a count of 10 gives groups of 4, 4 and 2.
                const size_t lanes = count - g < 4 ? count - g : 4;
                time(i + g, lanes, t + g);
                ParticleRandomValues4(p, i + g, lanes, seedOffset, r + g);
            }
            curve.Evaluate4(t, r, v, count);
            for (size_t k = 0; k < count; ++k)
                angular[i + k] += ParticleRotationSign(p.randomSeed[i + k], threshold) * v[k];
        }
    }
}

// 1 / x as a reciprocal estimate refined by two Newton steps (the raw estimate for x = 0).
inline float ReciprocalTwoNewtonSteps(float x)
{
#if defined(__SSE__)
    // The hardware estimate is good to about 12 bits, too coarse to use directly as a lifetime.
    float e = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x)));
#else
    float e = 1.0f / x;
#endif
    // The estimate for zero is infinite, and 0 × infinity in the steps below would turn it into
    // NaN.
    if (x == 0.0f)
        return e;
    // Each step squares the relative error. For x = 2 and an estimate of 0.49, the first gives
    // 0.49 × (2 − 0.98) = 0.4998 and the second about 0.4999999.
    e = e * (2.0f - x * e);
    e = e * (2.0f - x * e);
    return e;
}
} // namespace

void RotationModule::Update(ParticleSystemParticles& particles, size_t from, size_t to, float threshold) const
{
    // The array order is the axis index, so `curve` has to stay last, as the z axis.
    const MinMaxCurve* const curves[3] = {&x, &y, &curve};
    const ParticleSystemParticles* p = &particles;
    AddAngularVelocity(particles, from, to, threshold, separateAxes, curves, kSeedOffset,
        [p](size_t i, size_t lanes, float t[4]) { ParticleAgeTimes4(*p, i, lanes, t); });
}

void RotationBySpeedModule::Update(ParticleSystemParticles& particles, size_t from, size_t to, float threshold) const
{
    float scale, offset;
    // The range is turned into a scale and offset once per call, so each group of particles only
    // has to apply them to its speeds.
    SpeedRangeToScaleOffset(range, scale, offset);
    const MinMaxCurve* const curves[3] = {&x, &y, &curve};
    const ParticleSystemParticles* p = &particles;
    AddAngularVelocity(particles, from, to, threshold, separateAxes, curves, kSeedOffset,
        [p, scale, offset](size_t i, size_t lanes, float t[4]) { ParticleSpeedTimes4(*p, i, lanes, scale, offset, t); });
}

// Curves run over normalized age but their values are per second, hence the lifetime factor: a
// constant 0.5 at half of a 4-second life gives 0.5 × 0.5 × 4 = 1 radian. The result is added to
// the rotation already there, so a second call on the same particles would count the turn twice.
void RotationModule::UpdateProcedural(ParticleSystemParticles& p, float threshold) const
{
    const MinMaxCurve* const curves[3] = {&x, &y, &curve};
    const size_t count = p.GetParticleCount();
    for (int axis = separateAxes ? 0 : 2; axis < 3; ++axis)
    {
        if (axis < 2 && !p.has3DRotation)
            continue;
        const MinMaxCurve& c = *curves[axis];
        const MinMaxCurveState mode = c.GetState();
        // Only the keyed modes need an integrated curve; a constant's integral is its value times
        // the age.
        const bool keyed = mode == kMinMaxCurveCurve || mode == kMinMaxCurveTwoCurves;
        // The integrals are prepared once per axis.
        MinMaxOptimizedPolynomials optimized;
        MinMaxPolynomialCurves piecewise;
        const bool useOptimized = keyed && c.IsOptimized();
        if (useOptimized)
        {
            optimized.Build(c);
            optimized.Integrate();
        }
        else if (keyed)
        {
            piecewise.Build(c);
            piecewise.Integrate();
        }
        float* rotation = p.rotation[axis].data();
        for (size_t i = 0; i < count; i += 4)
        {
            const size_t lanes = count - i < 4 ? count - i : 4;
            float a[4], r[4], integral[4];
            ParticleAgeTimes4(p, i, lanes, a);
            ParticleRandomValues4(p, i, lanes, kSeedOffset, r);
            if (!keyed)
            {
                // With constants 1 and 3, a random value of 0.25 and age 0.5, the speed is 1.5 and
                // the integral 0.75.
                for (int k = 0; k < 4; ++k)
                    integral[k] = (mode == kMinMaxCurveTwoConstants ? c.minScalar + r[k] * (c.scalar - c.minScalar) : c.scalar) * a[k];
            }
            else if (useOptimized)
            {
                for (int k = 0; k < 4; ++k)
                {
                    // The random value is fixed for a particle's life, so blending the two
                    // integrals equals integrating the blended curve.
                    const float low = EvaluateOptimizedIntegral(optimized.min, a[k]);
                    const float high = EvaluateOptimizedIntegral(optimized.max, a[k]);
                    integral[k] = low + r[k] * (high - low);
                }
            }
            else
            {
                float low[4], high[4];
                piecewise.min.EvaluateIntegrated(a, low);
                piecewise.max.EvaluateIntegrated(a, high);
                // A single curve takes the max integral alone; the min result counts only between
                // two curves.
                for (int k = 0; k < 4; ++k)
                    integral[k] = mode == kMinMaxCurveTwoCurves ? low[k] + r[k] * (high[k] - low[k]) : high[k];
            }
            for (size_t k = 0; k < lanes; ++k)
            {
                // Particles store the inverse of their lifetime, so it is inverted back here.
                const float lifetime = ReciprocalTwoNewtonSteps(p.invStartLifetime[i + k]);
                rotation[i + k] += lifetime * ParticleRotationSign(p.randomSeed[i + k], threshold) * integral[k];
            }
        }
    }
}

// ---- bindings ------------------------------------------------------------------------------------

namespace
{
// Rows that match no curve read as 0.
float GetRotationCurveRow(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z, int32_t index)
{
    bool scalarRow = false;
    const MinMaxCurve* curve = ParticleCurveRowCurve(x, y, z, index, scalarRow);
    return curve == nullptr ? 0.0f : (scalarRow ? curve->scalar : curve->minScalar);
}

void SetRotationCurveRow(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z, int32_t index, float value)
{
    bool scalarRow = false;
    MinMaxCurve* curve = ParticleCurveRowCurve(x, y, z, index, scalarRow);
    if (curve == nullptr)
        return;
    (scalarRow ? curve->scalar : curve->minScalar) = value;
    // Validation follows the write because it has to see the new value.
    ValidateMinMaxCurveFinite(*curve);
}
} // namespace

// A name's position is the index that GetValue and SetValue receive, so reordering this table
// means changing both. Row 4, for example, is the y curve's minScalar.
const char* const RotationModulePropertyBindings::kNames[kRowCount] = {
    "RotationModule.enabled",
    "RotationModule.x.scalar",
    "RotationModule.x.minScalar",
    "RotationModule.y.scalar",
    "RotationModule.y.minScalar",
    "RotationModule.curve.scalar",
    "RotationModule.curve.minScalar",
};

void RotationModulePropertyBindings::RegisterBindings(ParticleSystemPropertyBindings& table) const
{
    for (int32_t i = 0; i < kRowCount; ++i)
        table.AddBinding(ParticleBindingNameHash(kNames[i]), this, i == 0 ? ParticleBindingBoolType() : ParticleBindingFloatType(), i);
}

float RotationModulePropertyBindings::GetValue(const ParticleSystem& system, int32_t index) const
{
    // The const_cast is there to reach the modules; nothing is modified through it.
    RotationModule& m = const_cast<ParticleSystem&>(system).GetModules().rotation;
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    return GetRotationCurveRow(m.x, m.y, m.curve, index);
}

void RotationModulePropertyBindings::SetValue(ParticleSystem& system, int32_t index, float value) const
{
    // A bad index returns before the sync, so it does not wait for jobs.
    if (index < 0 || index >= kRowCount)
        return;
    // The sync has to precede the write, since the system's jobs read these settings.
    SyncParticleSystemForSet(system);
    RotationModule& m = system.GetModules().rotation;
    if (index == 0)
        m.enabled = ParticleBindingBoolValue(value);
    else
        SetRotationCurveRow(m.x, m.y, m.curve, index, value);
}

// Rows 0 to 6 follow the layout of the other module's table, which lets both share the curve row
// helpers; the range ends come after them as 7 and 8.
const char* const RotationBySpeedModulePropertyBindings::kNames[kRowCount] = {
    "RotationBySpeedModule.enabled",
    "RotationBySpeedModule.x.scalar",
    "RotationBySpeedModule.x.minScalar",
    "RotationBySpeedModule.y.scalar",
    "RotationBySpeedModule.y.minScalar",
    "RotationBySpeedModule.curve.scalar",
    "RotationBySpeedModule.curve.minScalar",
    "RotationBySpeedModule.range.x",
    "RotationBySpeedModule.range.y",
};

void RotationBySpeedModulePropertyBindings::RegisterBindings(ParticleSystemPropertyBindings& table) const
{
    for (int32_t i = 0; i < kRowCount; ++i)
        table.AddBinding(ParticleBindingNameHash(kNames[i]), this, i == 0 ? ParticleBindingBoolType() : ParticleBindingFloatType(), i);
}

float RotationBySpeedModulePropertyBindings::GetValue(const ParticleSystem& system, int32_t index) const
{
    RotationBySpeedModule& m = const_cast<ParticleSystem&>(system).GetModules().rotationBySpeed;
    switch (index)
    {
    case 0: return m.enabled ? 1.0f : 0.0f;
    case 7: return m.range.x;
    case 8: return m.range.y;
    default: return GetRotationCurveRow(m.x, m.y, m.curve, index);
    }
}

void RotationBySpeedModulePropertyBindings::SetValue(ParticleSystem& system, int32_t index, float value) const
{
    if (index < 0 || index >= kRowCount)
        return;
    SyncParticleSystemForSet(system);
    RotationBySpeedModule& m = system.GetModules().rotationBySpeed;
    if (index == 0)
        m.enabled = ParticleBindingBoolValue(value);
    else if (index == 7 || index == 8)
    {
        (index == 7 ? m.range.x : m.range.y) = value;
        // The whole range is clamped after either end changes, as it is after a transfer, so
        // Update reads a clamped range.
        ClampSpeedRange(m.range);
    }
    else
        SetRotationCurveRow(m.x, m.y, m.curve, index, value);
}

// The size modules' part of the size pass, four particles per iteration with the curve's mode
// tested once per axis (MinMaxCurve::Evaluate4), and their bindings.
#include "Runtime/ParticleSystem/Modules/SizeModule.h"

#include <cmath>

#include "Runtime/ParticleSystem/Modules/ParticleModuleKernels.h"
#include "Runtime/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// A factor below 0 (or NaN) gives 0: sizes never turn negative.
inline float ParticleSizeFactor(float v)
{
    // The test is v > 0 because any comparison with NaN is false and so falls to 0; testing v < 0
    // instead would let NaN through into the sizes.
    return v > 0.0f ? v : 0.0f;
}

// Writes size = base × factor for each axis, where base is the current size or the start size.
// With start size 2, a first pass with factor 0.5 writes 1; a second pass with factor 3 gives 3
// when fromSize is true, but 6 when it is false. The time callback fills up to four curve times
// for the particles from i, which lets both size modules share this loop.
template<class TimeSource>
void ScaleParticleSizes(ParticleSystemParticles& p, size_t first, size_t end, bool fromSize, uint32_t seedOffset,
    const MinMaxCurve* const curves[3], TimeSource time)
{
    if (!p.hasSize)
        return;
    // Only the end is limited to the particle count; when first is at or past it, the loops below
    // do nothing.
    end = end < p.GetParticleCount() ? end : p.GetParticleCount();
    // Without 3D sizes only axis 0 is read and written.
    const int axes = p.has3DSize ? 3 : 1;
    for (int axis = 0; axis < axes; ++axis)
    {
        const MinMaxCurve& curve = *curves[axis];
        float* size = p.size[axis].data();
        // base may be the same array as size. That works because each element is read before it is
        // overwritten and no element depends on another.
        const float* base = fromSize ? size : p.startSize[axis].data();
        if (curve.minMaxState == kMinMaxCurveCurve && curve.IsOptimized())
        {
            // A single curve in its polynomial form reads no random value: the cubic alone, with
            // the same per-lane arithmetic as the general path below.
            // A copy: the size stores cannot then be taken to change its coefficients.
            const OptimizedPolynomialCurve polynomial = curve.maxCurve->polynomial;
            size_t i = first;
#if defined(__SSE2__)
            // Whole groups four wide: the maximum with 0 is the factor's rule (NaN and values
            // not above 0 give +0), and each lane's product is the scalar one.
            for (; i + 4 <= end; i += 4)
            {
                float t[4], v[4];
                time(i, 4, t);
                polynomial.Evaluate4(t, v);
                // The operand order matters: _mm_max_ps returns its second operand when either one
                // is NaN, so zero must come second.
                _mm_storeu_ps(size + i, _mm_mul_ps(_mm_loadu_ps(base + i), _mm_max_ps(_mm_loadu_ps(v), _mm_setzero_ps())));
            }
#endif
            // Finishes the tail, or does the whole range where SSE2 is absent. For the range 0 to
            // 10 the wide loop covers 0 to 7 and this one runs once, at i = 8 with two lanes.
            for (; i < end; i += 4)
            {
                // Limits the size writes to the remaining particles, so a short last group never
                // stores past end.
                const size_t lanes = end - i < 4 ? end - i : 4;
                float t[4], v[4];
                time(i, lanes, t);
                polynomial.Evaluate4(t, v);
                for (size_t k = 0; k < lanes; ++k)
                    size[i + k] = base[i + k] * ParticleSizeFactor(v[k]);
            }
            continue;
        }
        // A block of particles at a time through the curve's run form (its mode tested and its
        // lanes loaded once a block); each value is the one Evaluate4 gives its group of four.
        for (size_t i = first; i < end; i += kParticleCurveBlock)
        {
            const size_t count = end - i < kParticleCurveBlock ? end - i : kParticleCurveBlock;
            float t[kParticleCurveBlock], r[kParticleCurveBlock], v[kParticleCurveBlock];
            for (size_t g = 0; g < count; g += 4)
            {
                const size_t lanes = count - g < 4 ? count - g : 4;
                time(i + g, lanes, t + g);
                // The arguments don't include the axis, so a particle asks for the same random
                // values on all its axes, and equal curves keep its proportions.
                ParticleRandomValues4(p, i + g, lanes, seedOffset, r + g);
            }
            curve.Evaluate4(t, r, v, count);
            for (size_t k = 0; k < count; ++k)
                size[i + k] = base[i + k] * ParticleSizeFactor(v[k]);
        }
    }
}
} // namespace

// Always starts from the start size and overwrites the current one, so it must run before the
// speed pass; run later, it would discard that pass's result.
void SizeModule::UpdateSize(ParticleSystemParticles& particles, size_t first, size_t end) const
{
    const MinMaxCurve* const curves[3] = {&AxisCurve(0), &AxisCurve(1), &AxisCurve(2)};
    const ParticleSystemParticles* p = &particles;
    ScaleParticleSizes(particles, first, end, false, kSeedOffset, curves,
        [p](size_t i, size_t lanes, float t[4]) { ParticleAgeTimes4(*p, i, lanes, t); });
}

// sizeWritten says whether the size array already holds this pass's values. If it were true
// without a fresh write, the factor would multiply an earlier result: a factor of 2 would grow the
// size eightfold over three steps.
void SizeBySpeedModule::UpdateSize(ParticleSystemParticles& particles, size_t first, size_t end, bool sizeWritten) const
{
    float scale, offset;
    // Worked out once per call and captured by value, so the callback does not derive it again for
    // each group.
    SpeedRangeToScaleOffset(range, scale, offset);
    const MinMaxCurve* const curves[3] = {&AxisCurve(0), &AxisCurve(1), &AxisCurve(2)};
    const ParticleSystemParticles* p = &particles;
    ScaleParticleSizes(particles, first, end, sizeWritten, kSeedOffset, curves,
        [p, scale, offset](size_t i, size_t lanes, float t[4]) { ParticleSpeedTimes4(*p, i, lanes, scale, offset, t); });
}

// ---- bindings ------------------------------------------------------------------------------------

MinMaxCurve* ParticleCurveRowCurve(MinMaxCurve& c0, MinMaxCurve& c1, MinMaxCurve& c2, int32_t index, bool& scalarRow)
{
    // Rows 1 to 6 are pairs of scalar and minScalar for the three curves. Row 4 is even, so it is
    // a minScalar, and (4 - 1) / 2 = 1 picks c1. Any other row returns null and leaves scalarRow
    // untouched.
    if (index < 1 || index > 6)
        return nullptr;
    scalarRow = index % 2 == 1;
    MinMaxCurve* const curves[3] = {&c0, &c1, &c2};
    return curves[(index - 1) / 2];
}

namespace
{
// A row that belongs to no curve reads as 0.
float GetCurveRow(MinMaxCurve& c0, MinMaxCurve& c1, MinMaxCurve& c2, int32_t index)
{
    bool scalarRow = false;
    const MinMaxCurve* curve = ParticleCurveRowCurve(c0, c1, c2, index, scalarRow);
    return curve == nullptr ? 0.0f : (scalarRow ? curve->scalar : curve->minScalar);
}

void SetCurveRow(MinMaxCurve& c0, MinMaxCurve& c1, MinMaxCurve& c2, int32_t index, float value)
{
    bool scalarRow = false;
    MinMaxCurve* curve = ParticleCurveRowCurve(c0, c1, c2, index, scalarRow);
    if (curve == nullptr)
        return;
    (scalarRow ? curve->scalar : curve->minScalar) = value;
    // The fast path in ScaleParticleSizes reads only the polynomial and not the scalar, so a new
    // scalar must be followed by this rebuild to have an effect there.
    ValidateMinMaxCurveFinite(*curve);
}
} // namespace

// The position in this table is the binding index. Rows 1 to 6 must stay in the order
// ParticleCurveRowCurve decodes, and row 0 must stay the enabled flag.
const char* const SizeModulePropertyBindings::kNames[kRowCount] = {
    "SizeModule.enabled",
    "SizeModule.curve.scalar",
    "SizeModule.curve.minScalar",
    "SizeModule.y.scalar",
    "SizeModule.y.minScalar",
    "SizeModule.z.scalar",
    "SizeModule.z.minScalar",
};

// Each row is registered under the hash of its name, with i as the index later handed back to
// GetValue and SetValue. Renaming a row therefore changes its hash.
void SizeModulePropertyBindings::RegisterBindings(ParticleSystemPropertyBindings& table) const
{
    for (int32_t i = 0; i < kRowCount; ++i)
        table.AddBinding(ParticleBindingNameHash(kNames[i]), this, i == 0 ? ParticleBindingBoolType() : ParticleBindingFloatType(), i);
}

// The const_cast only serves to reach the modules; nothing is written. No sync is done here,
// unlike in SetValue.
float SizeModulePropertyBindings::GetValue(const ParticleSystem& system, int32_t index) const
{
    SizeModule& m = const_cast<ParticleSystem&>(system).GetModules().size;
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    return GetCurveRow(m.curve, m.y, m.z, index);
}

void SizeModulePropertyBindings::SetValue(ParticleSystem& system, int32_t index, float value) const
{
    // Checked before the sync, so an unknown index returns without waiting for the system's jobs.
    if (index < 0 || index >= kRowCount)
        return;
    // The size pass reads these curves from a job, so running work must be finished before a field
    // changes.
    SyncParticleSystemForSet(system);
    SizeModule& m = system.GetModules().size;
    if (index == 0)
        m.enabled = ParticleBindingBoolValue(value);
    else
        SetCurveRow(m.curve, m.y, m.z, index, value);
}

// Rows 0 to 6 match the layout of the size module so that the same curve helpers serve both; the
// two range rows come after them.
const char* const SizeBySpeedModulePropertyBindings::kNames[kRowCount] = {
    "SizeBySpeedModule.enabled",
    "SizeBySpeedModule.curve.scalar",
    "SizeBySpeedModule.curve.minScalar",
    "SizeBySpeedModule.y.scalar",
    "SizeBySpeedModule.y.minScalar",
    "SizeBySpeedModule.z.scalar",
    "SizeBySpeedModule.z.minScalar",
    "SizeBySpeedModule.range.x",
    "SizeBySpeedModule.range.y",
};

void SizeBySpeedModulePropertyBindings::RegisterBindings(ParticleSystemPropertyBindings& table) const
{
    for (int32_t i = 0; i < kRowCount; ++i)
        table.AddBinding(ParticleBindingNameHash(kNames[i]), this, i == 0 ? ParticleBindingBoolType() : ParticleBindingFloatType(), i);
}

// The range rows are picked out first; everything else goes to the curve helper, which gives 0 for
// an index outside the table.
float SizeBySpeedModulePropertyBindings::GetValue(const ParticleSystem& system, int32_t index) const
{
    SizeBySpeedModule& m = const_cast<ParticleSystem&>(system).GetModules().sizeBySpeed;
    switch (index)
    {
    case 0: return m.enabled ? 1.0f : 0.0f;
    case 7: return m.range.x;
    case 8: return m.range.y;
    default: return GetCurveRow(m.curve, m.y, m.z, index);
    }
}

void SizeBySpeedModulePropertyBindings::SetValue(ParticleSystem& system, int32_t index, float value) const
{
    if (index < 0 || index >= kRowCount)
        return;
    SyncParticleSystemForSet(system);
    SizeBySpeedModule& m = system.GetModules().sizeBySpeed;
    if (index == 0)
        m.enabled = ParticleBindingBoolValue(value);
    else if (index == 7 || index == 8)
    {
        (index == 7 ? m.range.x : m.range.y) = value;
        // Both ends are checked together after either one changes, by the same rule that Transfer
        // applies to loaded data.
        ClampSpeedRange(m.range);
    }
    else
        SetCurveRow(m.curve, m.y, m.z, index, value);
}

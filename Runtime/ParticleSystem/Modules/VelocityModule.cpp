// The velocity over lifetime step, four particles per iteration with one loop per evaluation kind
// (constants, two constants, polynomial forms, keyed curves), its closed form and bounds, and its
// bindings.
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/Modules/ParticleForceTransform.h"
#include "Runtime/ParticleSystem/Modules/ParticleMainSettings.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"

// The flag is set before logging, so later calls return silently; nothing here clears it.
// UpdateProcedural passes its module's mutable flag after its loop, so one call logs at most one
// message however many particles are affected.
void ReportParticleZeroInverseLifetime(const ParticleSystemMainSettings& settings, bool& reported)
{
    if (reported)
        return;
    reported = true;
    WarningStringObject("Particles that never age (an inverse lifetime of 0) have no closed-form motion; they keep their start state.",
        settings.ownerInstanceID);
}

namespace
{
using F4 = ShapeFloat4;

// Used as a template argument: the kind is chosen once per call (per group in UpdateProcedural),
// and each instantiated loop then carries only the code of its own kind.
enum VelocityKernel
{
    kKernelConstants,
    kKernelTwoConstants,
    kKernelPolynomials,
    kKernelKeyed,
};

// Only x's mode is looked at, so the answer holds for y and z only when all three modes match;
// Update checks that first. One curve without a polynomial form sends all three components to the
// keyed kernel.
VelocityKernel ChooseKernel(const MinMaxCurve* const curves[3])
{
    switch (curves[0]->minMaxState)
    {
    case kMinMaxCurveConstant: return kKernelConstants;
    case kMinMaxCurveTwoConstants: return kKernelTwoConstants;
    default:
        return curves[0]->IsOptimized() && curves[1]->IsOptimized() && curves[2]->IsOptimized() ? kKernelPolynomials : kKernelKeyed;
    }
}

// The three components' values of a group of four by the chosen kernel (the curves' own modes
// choose between one and two curves where curves are read).
template<VelocityKernel kKernel>
inline void EvaluateComponents(const MinMaxCurve* const curves[3], F4 a, const F4 r[3], F4 out[3])
{
    for (int c = 0; c < 3; ++c)
    {
        const MinMaxCurve& curve = *curves[c];
        // Constants ignore both age and random value. Two constants blend by the random value:
        // minScalar 1, scalar 3 and r 0.25 give 1.5.
        if constexpr (kKernel == kKernelConstants)
            out[c] = ShapeSplat(curve.scalar);
        else if constexpr (kKernel == kKernelTwoConstants)
            out[c] = curve.minScalar + r[c] * (curve.scalar - curve.minScalar);
        else if constexpr (kKernel == kKernelPolynomials)
        {
            float t[4] = {a[0], a[1], a[2], a[3]}, high[4];
            curve.GetMaxCurveRecord()->polynomial.Evaluate4(t, high);
            F4 h = {high[0], high[1], high[2], high[3]};
            // The polynomial kernel serves one and two curves alike, so the mode is tested here.
            // Without a minimum record the maximum curve stands alone and r is not read.
            if (curve.minMaxState == kMinMaxCurveTwoCurves && curve.GetMinCurveRecord() != nullptr)
            {
                float low[4];
                curve.GetMinCurveRecord()->polynomial.Evaluate4(t, low);
                const F4 l = {low[0], low[1], low[2], low[3]};
                h = l + r[c] * (h - l);
            }
            out[c] = h;
        }
        else
            for (int k = 0; k < 4; ++k)
                out[c][k] = EvaluateParticleKeyedComponent(curve, a[k], r[c][k]);
    }
}

// Adds to the animated velocity in groups of four counted from `from`. The last group may be
// short: from 0 to 10 gives groups of 4, 4 and 2, and the lane count n keeps AddMappedLanes to the
// particles in range. Random values come from each particle's own seed, so where a group starts
// does not change a particle's pick.
template<VelocityKernel kKernel>
void AddCurveVelocity(const MinMaxCurve* const curves[3], ParticleSystemParticles& p, size_t from, size_t to, const ModuleAxes& axes)
{
    float* const animated[3] = {p.animatedVelocity[0].data(), p.animatedVelocity[1].data(), p.animatedVelocity[2].data()};
    if constexpr (kKernel == kKernelConstants)
    {
        // One vector for every particle.
        const F4 v[3] = {ShapeSplat(curves[0]->scalar), ShapeSplat(curves[1]->scalar), ShapeSplat(curves[2]->scalar)};
        for (size_t i = from; i < to; i += 4)
            AddMappedLanes(animated, i, std::min<size_t>(4, to - i), axes, v);
        return;
    }
    const uint32_t* seeds = p.randomSeed.data();
    const float* age = p.agePercent.data();
    for (size_t i = from; i < to; i += 4)
    {
        const size_t n = std::min<size_t>(4, to - i);
        F4 r[3] = {ShapeSplat(0.0f), ShapeSplat(0.0f), ShapeSplat(0.0f)};
        // Two-constant and keyed curves get random values unconditionally. Polynomial curves need
        // them only to blend two curves; for a single curve the zeros set above are never read.
        if constexpr (kKernel != kKernelPolynomials)
            ParticleRandomTriple4(LoadParticleSeedLanes(seeds, i, n) + VelocityModule::kVelocitySeedOffset, r);
        else if (curves[0]->minMaxState == kMinMaxCurveTwoCurves)
            ParticleRandomTriple4(LoadParticleSeedLanes(seeds, i, n) + VelocityModule::kVelocitySeedOffset, r);
        F4 v[3];
        // agePercent runs in percent while curves take normalized age: 25 becomes 0.25.
        EvaluateComponents<kKernel>(curves, LoadParticleLanes(age, i, n) * 0.01f, r, v);
        AddMappedLanes(animated, i, n, axes, v);
    }
}
} // namespace

void VelocityModule::Update(const ParticleSystemMainSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& p,
    size_t from, size_t to) const
{
    // This must come before ChooseKernel, which would otherwise apply x's mode to curves of
    // another mode. The return also skips the speed modifier, so that array keeps its previous
    // values.
    if (y.minMaxState != x.minMaxState || z.minMaxState != x.minMaxState)
    {
        ErrorString("Particle Velocity curves must all be in the same mode");
        return;
    }
    // Clamping first and leaving on an empty range keeps `to - i` from wrapping around in unsigned
    // arithmetic and gives std::fill below an ordered range.
    to = std::min(to, p.GetParticleCount());
    if (from >= to)
        return;
    const ModuleAxes axes = MakeModuleAxes(settings, state, inWorldSpace);
    const MinMaxCurve* const curves[3] = {&x, &y, &z};
    switch (ChooseKernel(curves))
    {
    case kKernelConstants: AddCurveVelocity<kKernelConstants>(curves, p, from, to, axes); break;
    case kKernelTwoConstants: AddCurveVelocity<kKernelTwoConstants>(curves, p, from, to, axes); break;
    case kKernelPolynomials: AddCurveVelocity<kKernelPolynomials>(curves, p, from, to, axes); break;
    default: AddCurveVelocity<kKernelKeyed>(curves, p, from, to, axes); break;
    }
    // The velocity has already been added here, so a system without the modifier array loses only
    // the factor. The speed modifier's mode is independent of x, y and z and is not compared with
    // theirs.
    if (!p.hasSpeedModifier)
        return;
    // Written, not added: each particle's own random value picks within the two constants or
    // curves.
    float* modifier = p.speedModifier.data();
    const uint32_t* seeds = p.randomSeed.data();
    const float* age = p.agePercent.data();
    // A single constant needs neither age nor seed, so the range is filled directly.
    if (speedModifier.minMaxState == kMinMaxCurveConstant)
    {
        std::fill(modifier + from, modifier + to, speedModifier.scalar);
        return;
    }
    for (size_t i = from; i < to; i += 4)
    {
        const size_t n = std::min<size_t>(4, to - i);
        // Evaluate4 reads four lanes regardless of n; zeros give the unused lanes of a short group
        // defined input, and only n results are copied back.
        float t[4] = {0.0f, 0.0f, 0.0f, 0.0f}, r[4] = {0.0f, 0.0f, 0.0f, 0.0f}, out[4];
        for (size_t k = 0; k < n; ++k)
        {
            t[k] = age[i + k] * 0.01f;
            // A seed offset of its own keeps this pick separate from the velocity's: a particle
            // near the top of its velocity range is not thereby near the top of its speed range.
            r[k] = GenerateParticleRandom(seeds[i + k], kSpeedModifierSeedOffset);
        }
        speedModifier.Evaluate4(t, r, out);
        for (size_t k = 0; k < n; ++k)
            modifier[i + k] = out[k];
    }
}

namespace
{
// The integral over normalized age of one component, prepared once per call.
struct ComponentIntegral
{
    MinMaxCurveState mode;
    bool optimized;
    // At most one of the two forms is built, as `optimized` says, and neither for constant modes.
    // Evaluate has to follow the same flag, or it would read a form that was never filled.
    MinMaxOptimizedPolynomials polynomial;
    MinMaxPolynomialCurves piecewise;

    // The caller passes one flag for all three components, so a single curve without a polynomial
    // form moves all of them to the piecewise form. Build has to precede Integrate, which works on
    // the curves just built.
    void Prepare(const MinMaxCurve& curve, bool allOptimized)
    {
        mode = curve.GetState();
        optimized = allOptimized;
        // Constants integrate to value × age, which Evaluate computes directly.
        if (mode != kMinMaxCurveCurve && mode != kMinMaxCurveTwoCurves)
            return;
        if (optimized)
        {
            polynomial.Build(curve);
            polynomial.Integrate();
        }
        else
        {
            piecewise.Build(curve);
            piecewise.Integrate();
        }
    }
    // ∫₀ᵃ of the curve for four ages, as the mode of x decides (constants) or the component's own
    // mode (one or two curves).
    F4 Evaluate(const MinMaxCurve& curve, MinMaxCurveState modeOfX, F4 a, F4 r) const
    {
        // A constant 2 at normalized age 0.25 gives 0.5; the caller multiplies by the lifetime
        // afterwards.
        if (modeOfX == kMinMaxCurveConstant)
            return curve.scalar * a;
        if (modeOfX == kMinMaxCurveTwoConstants)
            return (curve.minScalar + r * (curve.scalar - curve.minScalar)) * a;
        float t[4] = {a[0], a[1], a[2], a[3]}, low[4], high[4];
        if (optimized)
            for (int k = 0; k < 4; ++k)
            {
                // The minimum curve is evaluated in every curve mode, but its result is dropped
                // below unless the component has two curves.
                high[k] = EvaluateOptimizedIntegral(polynomial.max, t[k]);
                low[k] = EvaluateOptimizedIntegral(polynomial.min, t[k]);
            }
        else
        {
            piecewise.max.EvaluateIntegrated(t, high);
            piecewise.min.EvaluateIntegrated(t, low);
        }
        const F4 h = {high[0], high[1], high[2], high[3]};
        if (mode != kMinMaxCurveTwoCurves)
            return h;
        const F4 l = {low[0], low[1], low[2], low[3]};
        return l + r * (h - l);
    }
};
} // namespace

// Age is normalized, so the integral over time equals the lifetime times the integral over age.
// With a constant velocity of 2, a lifetime of 4 and an age of 25 percent, the integral is 0.5 and
// the displacement 2, the same as one second at speed 2. Both arrays are added to, so a second run
// on the same state would count the motion twice.
void VelocityModule::UpdateProcedural(const ParticleSystemMainSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& p) const
{
    const size_t count = p.GetParticleCount();
    if (count == 0)
        return;
    const ModuleAxes axes = MakeModuleAxes(settings, state, inWorldSpace);
    const MinMaxCurve* const curves[3] = {&x, &y, &z};
    const MinMaxCurveState modeOfX = x.GetState();
    const bool allOptimized = x.IsOptimized() && y.IsOptimized() && z.IsOptimized();
    // Integrating the curves depends only on the settings, so it is done once here and not for
    // each group.
    ComponentIntegral integrals[3];
    for (int c = 0; c < 3; ++c)
        integrals[c].Prepare(*curves[c], allOptimized);
    float* const positions[3] = {p.position[0].data(), p.position[1].data(), p.position[2].data()};
    float* const animated[3] = {p.animatedVelocity[0].data(), p.animatedVelocity[1].data(), p.animatedVelocity[2].data()};
    const float* age = p.agePercent.data();
    const float* inverse = p.invStartLifetime.data();
    const uint32_t* seeds = p.randomSeed.data();
    bool sawZero = false;
    for (size_t i = 0; i < count; i += 4)
    {
        const size_t n = std::min<size_t>(4, count - i);
        const F4 a = LoadParticleLanes(age, i, n) * 0.01f;
        F4 r[3];
        // The seed offset is the one Update uses, so a particle picks the same point between its
        // two limits on both paths. The same r feeds the integral and the current value, which
        // keeps displacement and velocity consistent.
        ParticleRandomTriple4(LoadParticleSeedLanes(seeds, i, n) + kVelocitySeedOffset, r);
        // A true division: the lifetime of a particle that never ages would be infinite, so such a
        // particle gets nothing (its lane's factor is 0).
        const F4 inv = LoadParticleLanes(inverse, i, n);
        F4 lifetime;
        for (int k = 0; k < 4; ++k)
        {
            // Only an exact zero counts as never aging. The test on n keeps the padding lanes of a
            // short last group from raising a report.
            const bool never = k < static_cast<int>(n) && !(inv[k] != 0.0f);
            sawZero = sawZero || never;
            // An inverse of 0.25 gives a lifetime of 4. An inverse so small that its reciprocal
            // overflows, or a NaN, also gives 0; such a particle stays put but is not reported.
            lifetime[k] = inv[k] != 0.0f && std::isfinite(1.0f / inv[k]) ? 1.0f / inv[k] : 0.0f;
        }
        F4 d[3];
        for (int c = 0; c < 3; ++c)
            d[c] = integrals[c].Evaluate(*curves[c], modeOfX, a, r[c]);
        AddMappedLanes(positions, i, n, axes, d, &lifetime);
        // The value now, each component by its own mode (the polynomial forms when all have one).
        F4 v[3];
        if (modeOfX == kMinMaxCurveConstant)
            EvaluateComponents<kKernelConstants>(curves, a, r, v);
        else if (modeOfX == kMinMaxCurveTwoConstants)
            EvaluateComponents<kKernelTwoConstants>(curves, a, r, v);
        else if (allOptimized)
            EvaluateComponents<kKernelPolynomials>(curves, a, r, v);
        else
            EvaluateComponents<kKernelKeyed>(curves, a, r, v);
        // Velocity is not scaled by the lifetime, so the lifetime is reduced to a 1 or 0 mask that
        // only holds back the particles without a closed form.
        const F4 live = ShapeSelect(lifetime != 0.0f, ShapeSplat(1.0f), ShapeSplat(0.0f));
        AddMappedLanes(animated, i, n, axes, v, &live);
    }
    if (sawZero)
        ReportParticleZeroInverseLifetime(settings, m_ReportedZeroInverseLifetime);
}

// Each component's integral range is scaled by the lifetime: a range of -0.5 to 1 over 4 seconds
// gives -2 to 4. The lifetime must not be negative, or the minimum and maximum corners would swap.
void VelocityModule::CalculateProceduralBounds(float box[6], const Matrix4x4f& matrix, float largestLifetime) const
{
    const MinMaxCurve* const curves[3] = {&x, &y, &z};
    for (int c = 0; c < 3; ++c)
    {
        float low, high;
        curves[c]->IntegratedRange(low, high);
        box[c] = low * largestLifetime;
        box[c + 3] = high * largestLifetime;
    }
    // Rotation mixes the axes, so it has to wait until all six values of the box are filled.
    if (inWorldSpace)
        RotateModuleBoundsBox(box, matrix);
}

// ---- bindings ------------------------------------------------------------------------------------

const char* const VelocityModulePropertyBindings::kNames[kRowCount] = {
    "VelocityModule.enabled",
    "VelocityModule.x.scalar",
    "VelocityModule.x.minScalar",
    "VelocityModule.y.scalar",
    "VelocityModule.y.minScalar",
    "VelocityModule.z.scalar",
    "VelocityModule.z.minScalar",
    "VelocityModule.speedModifier.scalar",
    "VelocityModule.speedModifier.minScalar",
};

namespace
{
// Rows follow the order of kNames: 7 and 8 belong to the speed modifier, the lower ones to x, y
// and z. scalarRow tells which of the curve's two scalars the row means; row 8 gives false, so
// minScalar.
MinMaxCurve* VelocityRowCurve(VelocityModule& m, int32_t index, bool& scalarRow)
{
    if (index == 7 || index == 8)
    {
        scalarRow = index == 7;
        return &m.speedModifier;
    }
    return ParticleCurveRowCurve(m.x, m.y, m.z, index, scalarRow);
}
} // namespace

void VelocityModulePropertyBindings::RegisterBindings(ParticleSystemPropertyBindings& table) const
{
    // The row number is stored with the binding and comes back as `index` in GetValue and
    // SetValue, so reordering kNames means changing VelocityRowCurve as well. Row 0 is the only
    // bool.
    for (int32_t i = 0; i < kRowCount; ++i)
        table.AddBinding(ParticleBindingNameHash(kNames[i]), this, i == 0 ? ParticleBindingBoolType() : ParticleBindingFloatType(), i);
}

float VelocityModulePropertyBindings::GetValue(const ParticleSystem& system, int32_t index) const
{
    // The cast is there because the row lookup returns a writable curve; this method only reads
    // through it.
    VelocityModule& m = const_cast<ParticleSystem&>(system).GetModules().velocity;
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    bool scalarRow = false;
    const MinMaxCurve* curve = index > 0 && index < kRowCount ? VelocityRowCurve(m, index, scalarRow) : nullptr;
    // An index outside the table reads as 0.
    return curve == nullptr ? 0.0f : (scalarRow ? curve->scalar : curve->minScalar);
}

void VelocityModulePropertyBindings::SetValue(ParticleSystem& system, int32_t index, float value) const
{
    if (index < 0 || index >= kRowCount)
        return;
    // The system's jobs read these settings, so they must be finished before anything is written.
    SyncParticleSystemForSet(system);
    VelocityModule& m = system.GetModules().velocity;
    if (index == 0)
    {
        // Animated values arrive as floats, so anything within 0.001 of zero counts as off: 0.0005
        // disables, -1 enables. NaN fails both comparisons and disables too.
        m.enabled = value < -0.001f || value > 0.001f;
        return;
    }
    bool scalarRow = false;
    MinMaxCurve* curve = VelocityRowCurve(m, index, scalarRow);
    if (curve == nullptr)
        return;
    // No range: only NaN is refused (the shared rule), which would reach every particle.
    (scalarRow ? curve->scalar : curve->minScalar) = value;
    ValidateMinMaxCurveFinite(*curve);
    SyncParticleSystemForSet(system);
    // The polynomial form is derived from the scalar, so it is rebuilt last, from the value
    // validation left. Without this the polynomial kernel would go on using the old scale.
    RebuildMinMaxCurve(*curve);
}

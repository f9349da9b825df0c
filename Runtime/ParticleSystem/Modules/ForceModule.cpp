// The force over lifetime step, four particles per iteration with one loop per evaluation kind and
// random source, its closed form (first and second integrals of the curves) and bounds, and its
// bindings.
#include "Runtime/ParticleSystem/Modules/ForceModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/ParticleSystem/Modules/ParticleForceTransform.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleKernels.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"

// Adds a force given by three curves to the particles, either step by step or in closed form.
// Update picks a kernel from the mode of x and adds dt × force to the velocities; UpdateProcedural
// instead adds the force's integrals since birth to both velocity and position, and
// CalculateProceduralBounds gives the reach of that motion. Both paths take per-particle random
// values from the same seeds and offset, while the module's own generator, seeded by ResetSeed,
// serves only Update with randomizePerFrame. The bindings at the end read and write the flags and
// curve scalars by row.
void ForceModule::ResetSeed(const ParticleSystemMainSettings& settings)
{
    InitializeRandomStates(random, settings.randomSeed);
}

namespace
{
using F4 = ShapeFloat4;

// Used as a template argument, so the choice of evaluation is settled before the particle loop
// instead of being tested for each group.
enum ForceKernel
{
    kForceConstants,
    kForceTwoConstants,
    kForcePolynomials,
    kForceKeyed,
};

F4 ToF4(const float v[4])
{
    return F4{v[0], v[1], v[2], v[3]};
}

// The three components of a group at ages a with random values r, read in the mode of x.
template<ForceKernel kKernel>
inline void ForceComponents(const MinMaxCurve* const curves[3], bool twoCurves, F4 a, const F4 r[3], F4 out[3])
{
    for (int c = 0; c < 3; ++c)
    {
        // The curve's own mode is not consulted here. With two constants, minScalar 2, scalar 6
        // and a random value of 0.25 give 3.
        const MinMaxCurve& curve = *curves[c];
        if constexpr (kKernel == kForceConstants)
            out[c] = ShapeSplat(curve.scalar);
        else if constexpr (kKernel == kForceTwoConstants)
            out[c] = curve.minScalar + r[c] * (curve.scalar - curve.minScalar);
        else if constexpr (kKernel == kForcePolynomials)
        {
            const float t[4] = {a[0], a[1], a[2], a[3]};
            float high[4];
            curve.GetMaxCurveRecord()->polynomial.Evaluate4(t, high);
            out[c] = ToF4(high);
            // Without a minimum record the maximum curve stands alone. Otherwise the random value
            // blends from low to high: 1 and 5 at 0.5 give 3.
            if (twoCurves && curve.GetMinCurveRecord() != nullptr)
            {
                float low[4];
                curve.GetMinCurveRecord()->polynomial.Evaluate4(t, low);
                out[c] = ToF4(low) + r[c] * (out[c] - ToF4(low));
            }
        }
        else
            for (int k = 0; k < 4; ++k)
                out[c][k] = EvaluateParticleKeyedComponent(curve, a[k], r[c][k]);
    }
}

// Per-step random values: three steps of the module's generator per group, lane i's outputs in
// order for particle i's x, y and z.
inline void DrawPerStep(ParticleRandom4& random, F4 r[3])
{
    // All four lanes advance even when the group is short, so 5 particles use up as many values as
    // 8.
    for (int c = 0; c < 3; ++c)
    {
        uint32_t words[4];
        GetParticleRandomWords4(random, words);
        r[c] = ShapeUniform(ShapeUInt4{words[0], words[1], words[2], words[3]});
    }
}

template<ForceKernel kKernel, bool kPerStep>
void AddForce(const MinMaxCurve* const curves[3], ParticleRandom4& random, ParticleSystemParticles& p, size_t from, size_t to,
    const ModuleAxes& axes, const float dt[4])
{
    float* const velocity[3] = {p.velocity[0].data(), p.velocity[1].data(), p.velocity[2].data()};
    const uint32_t* seeds = p.randomSeed.data();
    const float* age = p.agePercent.data();
    const F4 step = ToF4(dt);
    const bool twoCurves = curves[0]->minMaxState == kMinMaxCurveTwoCurves;
    // A single polynomial curve ignores the random values, so hashing the seeds for it is skipped.
    // The keyed kernel passes them on for every curve and therefore always needs them.
    const bool random3 = kKernel == kForceTwoConstants || ((kKernel == kForcePolynomials || kKernel == kForceKeyed) && twoCurves) ||
        kKernel == kForceKeyed;
    // Groups count from `from`, which keeps lane k matched with dt[k]. For 3 to 9 the groups are 3
    // to 6 and 7 to 8, the second with n = 2.
    for (size_t i = from; i < to; i += 4)
    {
        const size_t n = std::min<size_t>(4, to - i);
        F4 r[3] = {ShapeSplat(0.0f), ShapeSplat(0.0f), ShapeSplat(0.0f)};
        if constexpr (kKernel != kForceConstants)
        {
            // The module's generator gives new values on every call, whatever random3 says. The
            // other source hashes each particle's seed, so a particle keeps the same three values
            // for as long as its seed stays the same.
            if constexpr (kPerStep)
                DrawPerStep(random, r);
            else if (random3)
                ParticleRandomTriple4(LoadParticleSeedLanes(seeds, i, n) + ForceModule::kSeedOffset, r);
        }
        F4 f[3];
        // Ages are stored as percentages and the curves take 0 to 1, so 25 becomes 0.25. Constants
        // do not depend on age and skip the load.
        const F4 a = kKernel == kForceConstants ? ShapeSplat(0.0f) : LoadParticleLanes(age, i, n) * 0.01f;
        ForceComponents<kKernel>(curves, twoCurves, a, r, f);
        AddMappedLanes(velocity, i, n, axes, f, &step);
    }
}

// Turns the run-time flag into a template argument, keeping the test out of the particle loop.
template<ForceKernel kKernel>
void AddForceBySource(bool perStep, const MinMaxCurve* const curves[3], ParticleRandom4& random, ParticleSystemParticles& p, size_t from,
    size_t to, const ModuleAxes& axes, const float dt[4])
{
    if (perStep)
        AddForce<kKernel, true>(curves, random, p, from, to, axes, dt);
    else
        AddForce<kKernel, false>(curves, random, p, from, to, axes, dt);
}
} // namespace

void ForceModule::Update(const ParticleSystemMainSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& p, size_t from,
    size_t to, const float dt[4])
{
    // Clamped because the kernels index the particle arrays directly up to this end.
    to = std::min(to, p.GetParticleCount());
    if (from >= to)
        return;
    const ModuleAxes axes = MakeModuleAxes(settings, state, inWorldSpace);
    const MinMaxCurve* const curves[3] = {&x, &y, &z};
    switch (x.minMaxState)
    {
    // Constants use no random values, so the generator stands still in this mode even with
    // randomizePerFrame set.
    case kMinMaxCurveConstant: AddForce<kForceConstants, false>(curves, random, p, from, to, axes, dt); break;
    case kMinMaxCurveTwoConstants: AddForceBySource<kForceTwoConstants>(randomizePerFrame, curves, random, p, from, to, axes, dt); break;
    default:
        // One kernel reads all three components, so a single curve that is not optimized sends x,
        // y and z to the keyed form.
        if (x.IsOptimized() && y.IsOptimized() && z.IsOptimized())
            AddForceBySource<kForcePolynomials>(randomizePerFrame, curves, random, p, from, to, axes, dt);
        else
            AddForceBySource<kForceKeyed>(randomizePerFrame, curves, random, p, from, to, axes, dt);
        break;
    }
}

namespace
{
// The first and second integrals of one component over normalized age, prepared once per call.
struct ForceIntegrals
{
    MinMaxCurveState mode;
    bool optimized;
    MinMaxOptimizedPolynomials first;
    MinMaxOptimizedPolynomials second;
    MinMaxPolynomialCurves firstPiecewise;
    MinMaxPolynomialCurves secondPiecewise;

    void Prepare(const MinMaxCurve& curve, bool allOptimized)
    {
        mode = curve.GetState();
        optimized = allOptimized;
        // Polynomials are built for the curve modes only. When x is in a constant mode, Evaluate
        // integrates straight from the scalars and reads none of them.
        if (mode != kMinMaxCurveCurve && mode != kMinMaxCurveTwoCurves)
            return;
        // The integration works on the built object itself, so the first and second integrals each
        // need their own copy made from the curve.
        if (optimized)
        {
            first.Build(curve);
            first.Integrate();
            second.Build(curve);
            second.DoubleIntegrate();
        }
        else
        {
            firstPiecewise.Build(curve);
            firstPiecewise.Integrate();
            secondPiecewise.Build(curve);
            secondPiecewise.DoubleIntegrate();
        }
    }

    // Gives the integral (f1) and double integral (f2) of one component from birth to normalized
    // age a. Both are still in units of normalized age; the caller brings in the lifetime.
    void Evaluate(const MinMaxCurve& curve, MinMaxCurveState modeOfX, F4 a, F4 r, F4& f1, F4& f2) const
    {
        if (modeOfX == kMinMaxCurveConstant || modeOfX == kMinMaxCurveTwoConstants)
        {
            const F4 c = modeOfX == kMinMaxCurveConstant ? ShapeSplat(curve.scalar) : curve.minScalar + r * (curve.scalar - curve.minScalar);
            // A constant force c integrates to c × a and c × a² / 2: with c = 4 at half the
            // lifetime, f1 is 2 and f2 is 0.5.
            f1 = c * a;
            f2 = c * a * a * 0.5f;
            return;
        }
        const float t[4] = {a[0], a[1], a[2], a[3]};
        float h1[4], l1[4], h2[4], l2[4];
        if (optimized)
            for (int k = 0; k < 4; ++k)
            {
                h1[k] = EvaluateOptimizedIntegral(first.max, t[k]);
                l1[k] = EvaluateOptimizedIntegral(first.min, t[k]);
                h2[k] = EvaluateOptimizedDoubleIntegral(second.max, t[k]);
                l2[k] = EvaluateOptimizedDoubleIntegral(second.min, t[k]);
            }
        else
        {
            firstPiecewise.max.EvaluateIntegrated(t, h1);
            firstPiecewise.min.EvaluateIntegrated(t, l1);
            secondPiecewise.max.EvaluateDoubleIntegrated(t, h2);
            secondPiecewise.min.EvaluateDoubleIntegrated(t, l2);
        }
        f1 = ToF4(h1);
        f2 = ToF4(h2);
        // Integration is linear, so blending the two integrals equals integrating the blended
        // force. The same r must serve f1 and f2, or position and velocity would follow different
        // forces.
        if (mode == kMinMaxCurveTwoCurves)
        {
            f1 = ToF4(l1) + r * (f1 - ToF4(l1));
            f2 = ToF4(l2) + r * (f2 - ToF4(l2));
        }
    }
};
} // namespace

// Adds to the arrays instead of setting them, so they must hold the particles' state without this
// force; a second call on the same arrays would count the force twice.
void ForceModule::UpdateProcedural(const ParticleSystemMainSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& p) const
{
    const size_t count = p.GetParticleCount();
    if (count == 0)
        return;
    const ModuleAxes axes = MakeModuleAxes(settings, state, inWorldSpace);
    const MinMaxCurve* const curves[3] = {&x, &y, &z};
    const MinMaxCurveState modeOfX = x.GetState();
    const bool allOptimized = x.IsOptimized() && y.IsOptimized() && z.IsOptimized();
    // Prepared before the loop because the integrals depend on the curves alone, not on the
    // particles.
    ForceIntegrals integrals[3];
    for (int c = 0; c < 3; ++c)
        integrals[c].Prepare(*curves[c], allOptimized);
    float* const positions[3] = {p.position[0].data(), p.position[1].data(), p.position[2].data()};
    float* const velocities[3] = {p.velocity[0].data(), p.velocity[1].data(), p.velocity[2].data()};
    const float* age = p.agePercent.data();
    const float* inverse = p.invStartLifetime.data();
    const uint32_t* seeds = p.randomSeed.data();
    bool sawZero = false;
    for (size_t i = 0; i < count; i += 4)
    {
        const size_t n = std::min<size_t>(4, count - i);
        const F4 a = LoadParticleLanes(age, i, n) * 0.01f;
        F4 r[3];
        // The same seed and offset as in Update, so a particle draws the same values on either
        // path.
        ParticleRandomTriple4(LoadParticleSeedLanes(seeds, i, n) + kSeedOffset, r);
        // The lifetime from the reciprocal estimate; the estimate of 0 is infinite, and such a
        // particle (it never ages) gets no contribution at all.
        const F4 inv = LoadParticleLanes(inverse, i, n);
        // Lanes with an inverse of 0 take the reciprocal of 1 instead, which avoids an infinity,
        // and then get lifetime 0, which cancels both contributions below.
        const ShapeInt4 zero = inv == 0.0f;
        const F4 lifetime = ShapeSelect(zero, ShapeSplat(0.0f), ShapeReciprocal(ShapeSelect(zero, ShapeSplat(1.0f), inv)));
        // Only the first n lanes are looked at, since the unused lanes of a short last group stand
        // for no particle and must not trigger the report.
        for (size_t k = 0; k < n; ++k)
            sawZero = sawZero || zero[k] != 0;
        F4 f1[3], f2[3];
        for (int c = 0; c < 3; ++c)
            integrals[c].Evaluate(*curves[c], modeOfX, a, r[c], f1[c], f2[c]);
        // Each integration over normalized age owes one factor of the lifetime. For a force of 4
        // at half of a lifetime of 2, velocity gains 2 × 2 = 4 and position 0.5 × 4 = 2, just as
        // one second at acceleration 4 would give.
        const F4 lifetimeSquared = lifetime * lifetime;
        AddMappedLanes(velocities, i, n, axes, f1, &lifetime);
        AddMappedLanes(positions, i, n, axes, f2, &lifetimeSquared);
    }
    // Left until after the loop so that one call reports at most once; the flag is mutable because
    // this method is const.
    if (sawZero)
        ReportParticleZeroInverseLifetime(settings, m_ReportedZeroInverseLifetime);
}

void ForceModule::CalculateProceduralBounds(float box[6], const Matrix4x4f& matrix, float largestLifetime) const
{
    const MinMaxCurve* const curves[3] = {&x, &y, &z};
    // Squared for the same reason as in UpdateProcedural: the range below is a double integral
    // over normalized age. A range of -0.5 to 2 with a lifetime of 3 gives -4.5 to 18.
    const float t2 = largestLifetime * largestLifetime;
    for (int c = 0; c < 3; ++c)
    {
        float low, high;
        curves[c]->DoubleIntegratedRange(low, high);
        box[c] = low * t2;
        box[c + 3] = high * t2;
    }
    // Done after all three axes are filled in, because a rotation mixes them.
    if (inWorldSpace)
        RotateModuleBoundsBox(box, matrix);
}

// ---- bindings ------------------------------------------------------------------------------------

const char* const ForceModulePropertyBindings::kNames[kRowCount] = {
    "ForceModule.enabled",
    "ForceModule.x.scalar",
    "ForceModule.x.minScalar",
    "ForceModule.y.scalar",
    "ForceModule.y.minScalar",
    "ForceModule.z.scalar",
    "ForceModule.z.minScalar",
    "ForceModule.randomizePerFrame",
};

void ForceModulePropertyBindings::RegisterBindings(ParticleSystemPropertyBindings& table) const
{
    // Rows 0 and 7 are the two flags; the rows between are floats. The row number is stored with
    // the name, so kNames must keep the order that GetValue and SetValue expect.
    for (int32_t i = 0; i < kRowCount; ++i)
        table.AddBinding(ParticleBindingNameHash(kNames[i]), this, i == 0 || i == 7 ? ParticleBindingBoolType() : ParticleBindingFloatType(), i);
}

float ForceModulePropertyBindings::GetValue(const ParticleSystem& system, int32_t index) const
{
    // The cast only serves to reach the curves for the row lookup that SetValue also uses; nothing
    // is written here.
    ForceModule& m = const_cast<ParticleSystem&>(system).GetModules().force;
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    if (index == 7)
        return m.randomizePerFrame ? 1.0f : 0.0f;
    // Rows 1 to 6 pair up as scalar and minScalar for x, y and z, so row 4 is the minScalar of y.
    // A row without a curve reads as 0.
    bool scalarRow = false;
    const MinMaxCurve* curve = ParticleCurveRowCurve(m.x, m.y, m.z, index, scalarRow);
    return curve == nullptr ? 0.0f : (scalarRow ? curve->scalar : curve->minScalar);
}

void ForceModulePropertyBindings::SetValue(ParticleSystem& system, int32_t index, float value) const
{
    if (index < 0 || index >= kRowCount)
        return;
    // Must come before any write, as Update and the closed form read these settings in the
    // system's job.
    SyncParticleSystemForSet(system);
    ForceModule& m = system.GetModules().force;
    if (index == 0 || index == 7)
    {
        (index == 0 ? m.enabled : m.randomizePerFrame) = ParticleBindingBoolValue(value);
        // The flags have no curve, so they leave before the lookup and the validation.
        return;
    }
    bool scalarRow = false;
    MinMaxCurve* curve = ParticleCurveRowCurve(m.x, m.y, m.z, index, scalarRow);
    if (curve == nullptr)
        return;
    (scalarRow ? curve->scalar : curve->minScalar) = value;
    // Runs after the store because the check covers the curve with its new value, which arrives
    // here unfiltered.
    ValidateMinMaxCurveFinite(*curve);
}

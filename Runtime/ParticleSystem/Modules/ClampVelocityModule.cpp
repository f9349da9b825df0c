// The limit velocity step: the limit pass (speed or components, one loop per evaluation kind of
// the deciding curve) and the drag pass, four particles per iteration; and the bindings.
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/ParticleSystem/Modules/ParticleForceTransform.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleKernels.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
using F4 = ShapeFloat4;

// One value per way of reading a curve for four particles. The kind is picked once per pass and
// becomes a template argument, so the particle loops carry no test of the curve's mode.
enum LimitKernel
{
    kLimitConstant,
    kLimitTwoConstants,
    kLimitTwoPolynomials,
    kLimitOnePolynomial,
    kLimitKeyed,
};

// Two-curves mode drops to the keyed kernel as a whole when the curve is not optimized; there is
// no mix of one polynomial and one keyed curve. The default branch treats the remaining modes as a
// single curve.
LimitKernel ChooseLimitKernel(const MinMaxCurve& deciding)
{
    switch (deciding.minMaxState)
    {
    case kMinMaxCurveConstant: return kLimitConstant;
    case kMinMaxCurveTwoConstants: return kLimitTwoConstants;
    case kMinMaxCurveTwoCurves: return deciding.IsOptimized() ? kLimitTwoPolynomials : kLimitKeyed;
    default: return deciding.IsOptimized() ? kLimitOnePolynomial : kLimitKeyed;
    }
}

// A missing record reads as 0 in all four lanes instead of being dereferenced, so a limit or a
// drag taken from it is 0.
F4 Polynomial(const OptimizedCurve* record, F4 a)
{
    if (record == nullptr)
        return ShapeSplat(0.0f);
    const float t[4] = {a[0], a[1], a[2], a[3]};
    float v[4];
    record->polynomial.Evaluate4(t, v);
    return F4{v[0], v[1], v[2], v[3]};
}

// A curve's limit for four particles, read the way the deciding curve's kind says.
template<LimitKernel kKernel>
inline F4 LimitValue(const MinMaxCurve& curve, F4 a, F4 r)
{
    if constexpr (kKernel == kLimitConstant)
        return ShapeSplat(curve.scalar);
    else if constexpr (kKernel == kLimitTwoConstants)
        return curve.minScalar + r * (curve.scalar - curve.minScalar);
    else if constexpr (kKernel == kLimitOnePolynomial)
        return Polynomial(curve.GetMaxCurveRecord(), a);
    else if constexpr (kKernel == kLimitTwoPolynomials)
    {
        // The min value is used twice in the blend, so it is evaluated once. With low 2, high 6
        // and r = 0.25 the limit is 2 + 0.25 × 4 = 3.
        const F4 low = Polynomial(curve.GetMinCurveRecord(), a);
        return low + r * (Polynomial(curve.GetMaxCurveRecord(), a) - low);
    }
    else
    {
        F4 out;
        for (int k = 0; k < 4; ++k)
            out[k] = EvaluateParticleKeyedComponent(curve, a[k], r[k]);
        return out;
    }
}

// |c| pulled toward L by the factor where it exceeds L (strictly), keeping the sign.
inline F4 LimitComponent(F4 c, F4 limit, F4 factor)
{
    // The limit has to be 0 or more: with a negative one and a factor of 1 the magnitude itself
    // would turn negative and flip the direction. For c = −5, limit 3 and factor 0.5 the magnitude
    // becomes 5 + 0.5 × (3 − 5) = 4 and the result is −4.
    const F4 magnitude = ShapeAbs(c);
    const F4 limited = ShapeSelect(magnitude > limit, magnitude + factor * (limit - magnitude), magnitude);
    // Reading the float's bits as a signed integer makes the sign bit the test. −0 has that bit
    // set as well; the zero select below turns it into +0.
    const ShapeInt4 negative = reinterpret_cast<ShapeInt4>(c) < 0;
    return ShapeSelect(c == 0.0f, ShapeSplat(0.0f), ShapeSelect(negative, -limited, limited));
}

// Raw per-axis pointers, taken once in Update. They hold only while the arrays keep their storage,
// so a pass must not resize the particles. The passes write velocity and only read animated.
struct Velocities
{
    float* velocity[3];
    const float* animated[3];
};

// The limit applies to the length of velocity plus animated velocity; the animated part is then
// taken off again, because the velocity array stores the particle's own share alone. With a total
// speed of 10, a limit of 4 and a factor of 0.5 the speed becomes 7, so each axis of the total is
// scaled by 0.7.
template<LimitKernel kKernel>
void LimitSpeed(const MinMaxCurve& magnitude, ParticleSystemParticles& p, const Velocities& v, size_t from, size_t to, F4 factor)
{
    const uint32_t* seeds = p.randomSeed.data();
    const float* age = p.agePercent.data();
    for (size_t i = from; i < to; i += 4)
    {
        // The last group may hold fewer than four particles; n tells the load and store helpers
        // how many lanes are real.
        const size_t n = std::min<size_t>(4, to - i);
        F4 r = ShapeSplat(0.0f);
        // A single constant or a single polynomial has nothing to blend, so those kernels skip the
        // draw. The value comes from the particle's own seed plus a fixed offset, not from a
        // running generator.
        if constexpr (kKernel != kLimitConstant && kKernel != kLimitOnePolynomial)
            r = ParticleRandomFirst4(LoadParticleSeedLanes(seeds, i, n) + ClampVelocityModule::kLimitSeedOffset);
        const F4 limit = LimitValue<kKernel>(magnitude, LoadParticleLanes(age, i, n) * 0.01f, r);
        F4 total[3], animated[3];
        for (int k = 0; k < 3; ++k)
        {
            animated[k] = LoadParticleLanes(v.animated[k], i, n);
            total[k] = LoadParticleLanes(v.velocity[k], i, n) + animated[k];
        }
        const F4 squared = total[0] * total[0] + total[1] * total[1] + total[2] * total[2];
        const F4 speed = ShapeSqrt(squared);
        const F4 limited = ShapeSelect(speed > limit, speed + factor * (limit - speed), speed);
        // The inner select puts 1 in place of a vanishing square so that the reciprocal root never
        // sees 0. Such a lane gets scale 0, which stores minus the animated velocity, a total of
        // exactly zero.
        const ShapeInt4 moving = squared > 1e-30f;
        const F4 scale = ShapeSelect(moving, limited * ShapeRsqrt(ShapeSelect(moving, squared, ShapeSplat(1.0f))), ShapeSplat(0.0f));
        for (int k = 0; k < 3; ++k)
            StoreParticleLanes(v.velocity[k], i, n, total[k] * scale - animated[k]);
    }
}

// Works like LimitSpeed, but each axis has its own curve and its own random value. The kernel is
// chosen from the x curve, and y and z are read the same way.
template<LimitKernel kKernel>
void LimitComponents(const MinMaxCurve* const curves[3], ParticleSystemParticles& p, const Velocities& v, size_t from, size_t to, F4 factor,
    bool convert, const Matrix3x3f& toModule, const Matrix3x3f& back)
{
    const uint32_t* seeds = p.randomSeed.data();
    const float* age = p.agePercent.data();
    for (size_t i = from; i < to; i += 4)
    {
        const size_t n = std::min<size_t>(4, to - i);
        F4 r[3] = {ShapeSplat(0.0f), ShapeSplat(0.0f), ShapeSplat(0.0f)};
        if constexpr (kKernel != kLimitConstant && kKernel != kLimitOnePolynomial)
            ParticleRandomTriple4(LoadParticleSeedLanes(seeds, i, n) + ClampVelocityModule::kLimitSeedOffset, r);
        const F4 a = LoadParticleLanes(age, i, n) * 0.01f;
        F4 total[3], animated[3];
        for (int k = 0; k < 3; ++k)
        {
            animated[k] = LoadParticleLanes(v.animated[k], i, n);
            total[k] = LoadParticleLanes(v.velocity[k], i, n) + animated[k];
        }
        F4 local[3];
        // With convert set, the total is turned into the axes the limits are given in, limited
        // there and turned back. The animated part is subtracted only after the way back, since it
        // is held in the same axes as the velocity array.
        for (int k = 0; k < 3; ++k)
            local[k] = convert ? toModule.Get(k, 0) * total[0] + toModule.Get(k, 1) * total[1] + toModule.Get(k, 2) * total[2] : total[k];
        for (int k = 0; k < 3; ++k)
            local[k] = LimitComponent(local[k], LimitValue<kKernel>(*curves[k], a, r[k]), factor);
        for (int k = 0; k < 3; ++k)
        {
            const F4 result = convert ? back.Get(k, 0) * local[0] + back.Get(k, 1) * local[1] + back.Get(k, 2) * local[2] : local[k];
            StoreParticleLanes(v.velocity[k], i, n, result - animated[k]);
        }
    }
}

// Takes dt × coefficient off the total speed and keeps the direction. With speed 10, dt 0.02, a
// drag of 0.5 and only the velocity option on, the coefficient is 0.5 × 100 = 50, the speed drops
// by 1 to 9 and the total is scaled by 0.9.
template<LimitKernel kKernel>
void ApplyDrag(const ClampVelocityModule& m, ParticleSystemParticles& p, const Velocities& v, size_t from, size_t to, F4 dt)
{
    const uint32_t* seeds = p.randomSeed.data();
    const float* age = p.agePercent.data();
    const ParticleFloatArray* sizes = p.hasSize ? p.size : p.startSize;
    const bool threeD = p.has3DSize;
    for (size_t i = from; i < to; i += 4)
    {
        const size_t n = std::min<size_t>(4, to - i);
        F4 r = ShapeSplat(0.0f);
        if constexpr (kKernel != kLimitConstant && kKernel != kLimitOnePolynomial)
            r = ParticleRandomFirst4(LoadParticleSeedLanes(seeds, i, n) + ClampVelocityModule::kDragSeedOffset);
        F4 coefficient = LimitValue<kKernel>(m.drag, LoadParticleLanes(age, i, n) * 0.01f, r);
        F4 total[3], animated[3];
        for (int k = 0; k < 3; ++k)
        {
            animated[k] = LoadParticleLanes(v.animated[k], i, n);
            total[k] = LoadParticleLanes(v.velocity[k], i, n) + animated[k];
        }
        const F4 squared = total[0] * total[0] + total[1] * total[1] + total[2] * total[2];
        const F4 speed = ShapeSqrt(squared);
        if (m.multiplyDragByParticleSize)
        {
            F4 size = LoadParticleLanes(sizes[0].data(), i, n);
            if (threeD)
                size = ShapeMax(size, ShapeMax(LoadParticleLanes(sizes[1].data(), i, n), LoadParticleLanes(sizes[2].data(), i, n)));
            // The size counts as a diameter and the coefficient is multiplied by the circle's
            // area: size 2 gives about 3.14, size 4 about 12.57. With 3D sizes the largest axis is
            // used.
            const F4 half = size * 0.5f;
            coefficient *= 3.1415927f * half * half;
        }
        if (m.multiplyDragByParticleVelocity)
            coefficient *= squared;
        // Stopping at 0 keeps a long step or a large coefficient from pushing the particle
        // backwards.
        const F4 slowed = ShapeMax(speed - dt * coefficient, ShapeSplat(0.0f));
        const ShapeInt4 moving = speed > 1e-15f;
        const F4 scale = ShapeSelect(moving, slowed * ShapeReciprocal(ShapeSelect(moving, speed, ShapeSplat(1.0f))), ShapeSplat(0.0f));
        for (int k = 0; k < 3; ++k)
            StoreParticleLanes(v.velocity[k], i, n, total[k] * scale - animated[k]);
    }
}

// Turns the run-time kernel into a template argument. A function template cannot be passed as a
// template template argument, which is why each pass has a small struct with a static Run. The
// arguments are handed on as lvalues, as Run's reference parameters need.
template<template<LimitKernel> class Pass, class... Args>
void Dispatch(LimitKernel kernel, Args&&... args)
{
    switch (kernel)
    {
    case kLimitConstant: Pass<kLimitConstant>::Run(args...); break;
    case kLimitTwoConstants: Pass<kLimitTwoConstants>::Run(args...); break;
    case kLimitTwoPolynomials: Pass<kLimitTwoPolynomials>::Run(args...); break;
    case kLimitOnePolynomial: Pass<kLimitOnePolynomial>::Run(args...); break;
    default: Pass<kLimitKeyed>::Run(args...); break;
    }
}

template<LimitKernel kKernel>
struct SpeedPass
{
    template<class... Args>
    static void Run(Args&... args) { LimitSpeed<kKernel>(args...); }
};
template<LimitKernel kKernel>
struct ComponentPass
{
    template<class... Args>
    static void Run(Args&... args) { LimitComponents<kKernel>(args...); }
};
template<LimitKernel kKernel>
struct DragPass
{
    template<class... Args>
    static void Run(Args&... args) { ApplyDrag<kKernel>(args...); }
};
} // namespace

// The limit pass comes first and drag then reads the velocities it stored, so swapping them
// changes the result. An empty range, or one past the particle count, returns before any array is
// touched.
void ClampVelocityModule::Update(const ParticleSystemMainSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& p,
    size_t from, size_t to, const float dt[4]) const
{
    to = std::min(to, p.GetParticleCount());
    if (from >= to)
        return;
    Velocities v;
    for (int k = 0; k < 3; ++k)
    {
        v.velocity[k] = p.velocity[k].data();
        v.animated[k] = p.animatedVelocity[k].data();
    }
    if (dampen > 0.0f)
    {
        // The share of the excess removed in each lane's step: (1 − dampen) of it stays per 1/30 s.
        F4 factor;
        // The exponent makes the result independent of the step length. With dampen 0.5, a step of
        // 1/30 s gives 0.5 and a step of 1/60 s about 0.293; two of the shorter steps leave 0.707
        // × 0.707 = 0.5 of the excess as well. A step of 0 gives factor 0, even with dampen 1.
        for (int k = 0; k < 4; ++k)
            factor[k] = 1.0f - std::pow(1.0f - dampen, 30.0f * dt[k]);
        if (!separateAxis)
            Dispatch<SpeedPass>(ChooseLimitKernel(magnitude), magnitude, p, v, from, to, factor);
        else
        {
            Matrix3x3f toModule, back;
            const bool convert = CalculateLimitSpaceTransforms(toModule, back, settings.moveWithTransform == 1, inWorldSpace, state.localToWorld,
                state.worldToLocal);
            const MinMaxCurve* const curves[3] = {&x, &y, &z};
            Dispatch<ComponentPass>(ChooseLimitKernel(x), curves, p, v, from, to, factor, convert, toModule, back);
        }
    }
    if (drag.scalar != 0.0f)
    {
        const F4 step = {dt[0], dt[1], dt[2], dt[3]};
        Dispatch<DragPass>(ChooseLimitKernel(drag), *this, p, v, from, to, step);
    }
}

// ---- bindings ------------------------------------------------------------------------------------

const char* const ClampVelocityModulePropertyBindings::kNames[kRowCount] = {
    "ClampVelocityModule.enabled",
    "ClampVelocityModule.x.scalar",
    "ClampVelocityModule.x.minScalar",
    "ClampVelocityModule.y.scalar",
    "ClampVelocityModule.y.minScalar",
    "ClampVelocityModule.z.scalar",
    "ClampVelocityModule.z.minScalar",
    "ClampVelocityModule.magnitude.scalar",
    "ClampVelocityModule.magnitude.minScalar",
    "ClampVelocityModule.dampen",
    "ClampVelocityModule.drag.scalar",
    "ClampVelocityModule.drag.minScalar",
};

namespace
{
// Rows 1 to 8 are scalar and minScalar pairs, row 9 is dampen and has no curve, rows 10 and 11 are
// drag. Row 6 gives slot (6 − 1) / 2 = 2, the z curve, and being even its minScalar. On null,
// scalarRow is left as it was.
MinMaxCurve* ClampRowCurve(ClampVelocityModule& m, int32_t index, bool& scalarRow)
{
    MinMaxCurve* const curves[5] = {&m.x, &m.y, &m.z, &m.magnitude, &m.drag};
    if (index < 1 || index > 11 || index == 9)
        return nullptr;
    const int slot = index < 9 ? (index - 1) / 2 : 4;
    scalarRow = index < 9 ? (index % 2 == 1) : index == 10;
    return curves[slot];
}
} // namespace

// The index registered with each name is what comes back to GetValue and SetValue, so the order of
// kNames and the row numbers used there must change together.
void ClampVelocityModulePropertyBindings::RegisterBindings(ParticleSystemPropertyBindings& table) const
{
    for (int32_t i = 0; i < kRowCount; ++i)
        table.AddBinding(ParticleBindingNameHash(kNames[i]), this, i == 0 ? ParticleBindingBoolType() : ParticleBindingFloatType(), i);
}

float ClampVelocityModulePropertyBindings::GetValue(const ParticleSystem& system, int32_t index) const
{
    // The const_cast is there because ClampRowCurve takes a mutable module; nothing is written
    // through it.
    ClampVelocityModule& m = const_cast<ParticleSystem&>(system).GetModules().clampVelocity;
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    if (index == 9)
        return m.dampen;
    bool scalarRow = false;
    const MinMaxCurve* curve = ClampRowCurve(m, index, scalarRow);
    return curve == nullptr ? 0.0f : (scalarRow ? curve->scalar : curve->minScalar);
}

void ClampVelocityModulePropertyBindings::SetValue(ParticleSystem& system, int32_t index, float value) const
{
    if (index < 0 || index >= kRowCount)
        return;
    // Comes before the module is touched, because Update reads these settings in a job. A bad
    // index has already returned and costs no wait.
    SyncParticleSystemForSet(system);
    ClampVelocityModule& m = system.GetModules().clampVelocity;
    if (index == 0)
    {
        m.enabled = ParticleBindingBoolValue(value);
        return;
    }
    if (index == 9)
    {
        m.dampen = ClampParticleValue(value, 0.0f, 1.0f);
        return;
    }
    bool scalarRow = false;
    MinMaxCurve* curve = ClampRowCurve(m, index, scalarRow);
    if (curve == nullptr)
        return;
    (scalarRow ? curve->scalar : curve->minScalar) = value;
    // The check follows the write, so it sees the curve with its new value. Drag rows go through
    // the range check, the limit rows through the non-negative one that LimitComponent relies on.
    if (index >= 10)
        ValidateMinMaxCurveRange(*curve);
    else
        ValidateMinMaxCurveNonNegative(*curve);
}

// Shape emission and the emission counts against plain code doing the same work:
// - ShapeModule::Start placing 10,000 particles on a sphere, a cone and a box (four wide, the
//   polynomial sine and cosine, estimated square roots), beside a one-particle-at-a-time loop of
//   the same formulas with std::sin, std::cos, std::sqrt (and std::cbrt for the sphere): one
//   generator step per drawn value, the direction normalized, the shape's transform and the
//   emission matrix applied (target: at most 0.4 of the plain time);
// - EmissionModule::EmissionCountOverTime with a constant rate and 8 bursts (repeating ones
//   among them), per call (target: at most 100 ns).
#include <cmath>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
constexpr size_t kShapeParticles = 10000;

// Both sides of each comparison take their parameters from here, so a change alters the engine's
// and the baseline's work alike. The uneven scale matters: with equal axes, the second
// normalization in the baseline would leave directions unchanged.
void SetUpShape(ShapeModule& m, int32_t type)
{
    m.Reset();
    m.type = type;
    m.radius.value = 2.0f;
    m.radiusThickness = 0.5f;
    m.angle = 30.0f;
    m.m_Scale = Vector3f(1.0f, 2.0f, 1.0f);
}

void ShapeEngine(benchmark::State& state, int32_t type)
{
    ShapeModule m(kMemDefault);
    SetUpShape(m, type);
    ParticleSystemParticles p(kMemDefault);
    p.Resize(kShapeParticles);
    ParticleSystemState runtime(kMemDefault);
    const float accumulators[2] = {0.0f, 0.0f};
    const Matrix3x3f emission = MathConstants::Identity3x3();
    for (auto _ : state)
    {
        // Reseeded on each pass so that every iteration draws the same sequence; the baseline does
        // this by building its generator inside the loop.
        m.m_Random.SetSeed(77);
        m.Start(runtime, p, accumulators, emission, 0, 1, kShapeParticles);
        benchmark::DoNotOptimize(p.velocity[2].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kShapeParticles));
}

// The same placement one particle at a time with the library's functions.
void ShapeBaseline(benchmark::State& state, int32_t type)
{
    ShapeModule m(kMemDefault);
    SetUpShape(m, type);
    ParticleSystemParticles p(kMemDefault);
    p.Resize(kShapeParticles);
    const float r = m.radius.value;
    // The floor of 0.01 keeps a hollow centre even at full thickness. Here 1 - 0.5 gives 0.5.
    const float thickness = std::max(1.0f - m.radiusThickness, 0.01f);
    // Degrees to radians: 30 becomes about 0.524, so sinA is 0.5 and cosA about 0.866.
    const float alpha = m.angle / 360.0f * 6.2831855f;
    const float sinA = std::sin(alpha), cosA = std::cos(alpha);
    const float scale[3] = {m.m_Scale.x, m.m_Scale.y, m.m_Scale.z};
    const Matrix3x3f emission = MathConstants::Identity3x3();
    for (auto _ : state)
    {
        ParticleRandom random(77);
        for (size_t i = 0; i < kShapeParticles; ++i)
        {
            float pos[3], dir[3];
            if (type == kShapeSphere)
            {
                // A uniform height along the axis spreads points evenly over a sphere's surface; a
                // uniform polar angle would crowd them at the poles.
                const float c = 1.0f - 2.0f * random.GetFloat();
                const float psi = 6.2831855f * random.GetFloat();
                const float u = random.GetFloat();
                // Volume grows with the cube of the radius, hence the cube root. With r = 2, u = 0
                // gives 2 and u = 1 gives about 1.59, so points fill the shell between.
                const float rho = r * std::cbrt(1.0f - u + thickness * u);
                // Clamped because a negative argument would make the square root NaN.
                const float ring = std::sqrt(std::max(0.0f, 1.0f - c * c));
                pos[0] = rho * ring * std::cos(psi), pos[1] = rho * ring * std::sin(psi), pos[2] = rho * c;
                dir[0] = pos[0], dir[1] = pos[1], dir[2] = pos[2];
            }
            else if (type == kShapeCone)
            {
                const float phi = 6.2831855f * random.GetFloat();
                const float u = random.GetFloat();
                // The square root plays the same part for a disc, whose area grows with the
                // squared radius: r * rho runs from 2 down to about 1.41.
                const float rho = std::sqrt(1.0f - u + thickness * u);
                const float x = rho * std::cos(phi), y = rho * std::sin(phi);
                pos[0] = r * x, pos[1] = r * y, pos[2] = 0.0f;
                // The tilt grows with the distance from the axis: 30 degrees at the rim (rho = 1),
                // about 22 at rho = 0.71.
                dir[0] = sinA * x, dir[1] = sinA * y, dir[2] = cosA;
            }
            else
            {
                // The comma operators fix the order of the draws as x, y, z; function arguments
                // would not.
                pos[0] = 0.5f - random.GetFloat(), pos[1] = 0.5f - random.GetFloat(), pos[2] = 0.5f - random.GetFloat();
                dir[0] = 0.0f, dir[1] = 0.0f, dir[2] = 1.0f;
            }
            float length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
            // A direction too short to divide by becomes zero instead of infinity or NaN.
            for (float& d : dir)
                d = length > 1e-15f ? d / length : 0.0f;
            float w[3];
            for (int axis = 0; axis < 3; ++axis)
                w[axis] = dir[axis] * scale[axis];
            // Scaling bends and stretches the direction, so its length is taken again. A cone
            // direction (0, 0.5, 0.866) becomes (0, 1, 0.866) with length 1.32, giving a velocity
            // of (0, 0.76, 0.65).
            length = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
            for (int row = 0; row < 3; ++row)
            {
                float q = 0.0f, v = 0.0f;
                for (int c = 0; c < 3; ++c)
                {
                    q += emission.Get(row, c) * pos[c] * scale[c];
                    v += emission.Get(row, c) * w[c] / length;
                }
                p.position[row][i] += q;
                p.velocity[row][i] = v;
            }
        }
        benchmark::DoNotOptimize(p.velocity[2].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kShapeParticles));
}

void BM_ShapeSphere_Engine(benchmark::State& state) { ShapeEngine(state, kShapeSphere); }
void BM_ShapeSphere_Baseline(benchmark::State& state) { ShapeBaseline(state, kShapeSphere); }
void BM_ShapeCone_Engine(benchmark::State& state) { ShapeEngine(state, kShapeCone); }
void BM_ShapeCone_Baseline(benchmark::State& state) { ShapeBaseline(state, kShapeCone); }
void BM_ShapeBox_Engine(benchmark::State& state) { ShapeEngine(state, kShapeBox); }
void BM_ShapeBox_Baseline(benchmark::State& state) { ShapeBaseline(state, kShapeBox); }

void BM_EmissionCountOverTime(benchmark::State& state)
{
    EmissionModule m(kMemDefault);
    m.Reset();
    m.rateOverTime.Reset(kMinMaxCurveConstant, 50.0f);
    m.m_BurstCount = EmissionModule::kMaxNumBursts;
    for (int i = 0; i < EmissionModule::kMaxNumBursts; ++i)
    {
        m.bursts[i].time = 0.1f * float(i);
        // The two modulo tests overlap so that the first four slots already cover each pairing of
        // cycle count and curve kind.
        m.bursts[i].cycleCount = i % 2 == 0 ? 0 : 3;
        m.bursts[i].repeatInterval = 0.25f;
        m.bursts[i].countCurve.Reset(i % 3 == 0 ? kMinMaxCurveTwoConstants : kMinMaxCurveConstant, 5.0f);
    }
    // Declared outside the loop, so what one call leaves here reaches the next. At 50 per second,
    // a 0.016 s step is worth only 0.8 of a particle.
    float accumulators[2] = {0.0f, 0.0f};
    ParticleRandom random(5);
    float t = 0.0f;
    for (auto _ : state)
    {
        size_t rate = 0;
        // Wraps at the 5 s duration: 4.992 leads to 0.008, so about once in 312 calls the end time
        // lies before the start time.
        const float next = t + 0.016f >= 5.0f ? t + 0.016f - 5.0f : t + 0.016f;
        benchmark::DoNotOptimize(m.EmissionCountOverTime(accumulators, random, &rate, t, next, 5.0f, 100000));
        t = next;
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(BM_ShapeSphere_Engine);
BENCHMARK(BM_ShapeSphere_Baseline);
BENCHMARK(BM_ShapeCone_Engine);
BENCHMARK(BM_ShapeCone_Baseline);
BENCHMARK(BM_ShapeBox_Engine);
BENCHMARK(BM_ShapeBox_Baseline);
BENCHMARK(BM_EmissionCountOverTime);

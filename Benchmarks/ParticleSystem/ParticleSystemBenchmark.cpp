// Particle-system kernels against plain loops doing the same work:
// - a three-key curve in its two-segment polynomial form, evaluated four particles at a time over
//   the whole run, beside a scalar loop of the same two cubics (segment pick and Horner's rule) on
//   the same times;
// - a four-key gradient in gradient mode, four particles at a time over the whole run, beside a
//   scalar loop over the gradient's sample table (find the step, blend the two 8-bit colours);
//   argument 0 scrambles the ages, 1 keeps them in emission order, as a system that kills few
//   particles holds them (neighbours of similar age, so the four lanes meet few keys);
// - both also one group of four per call, for reference;
// - the per-particle random value from a particle's seed and a property offset, beside seeding a
//   whole generator per particle and drawing its first value;
// - removing the dead tenth of 100,000 particles, beside a plain swap-remove over the same
//   arrays (the removal target is at most 1.2 times the plain time: a ratio of 0.83 or more), and
//   beside the engine's removal order written as a plain loop.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/Math/Gradient.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
constexpr size_t kParticles = 4096;
constexpr size_t kKillParticles = 100000;

// Normalized ages spread over [0, 1], in a scrambled order as particles of mixed ages hold them,
// or sorted (emission order).
std::vector<float> ParticleTimes(bool ordered = false)
{
    std::vector<float> times(kParticles);
    ParticleRandom random(7);
    for (float& t : times)
        t = random.GetFloat();
    if (ordered)
        std::sort(times.begin(), times.end());
    return times;
}

Keyframe CurveKey(float time, float value, float in, float out)
{
    Keyframe k(time, value);
    k.inSlope = in;
    k.outSlope = out;
    return k;
}

void MakeThreeKeyCurve(MinMaxCurve& curve)
{
    curve.Reset(kMinMaxCurveCurve, 2.0f);
    const Keyframe keys[3] = {CurveKey(0.0f, 0.0f, 0.0f, 1.0f), CurveKey(0.4f, 1.0f, 0.5f, -1.0f), CurveKey(1.0f, 0.25f, 0.0f, 0.0f)};
    curve.GetMaxCurve()->Assign(keys, keys + 3);
    curve.RebuildOptimized();
}

void BM_CurveEvaluate4_Engine(benchmark::State& state)
{
    MinMaxCurve curve(kMemDefault);
    MakeThreeKeyCurve(curve);
    if (!curve.IsOptimized())
        state.SkipWithError("the curve did not take the polynomial form");
    const std::vector<float> times = ParticleTimes();
    const std::vector<float> randoms(kParticles, 0.5f);
    std::vector<float> out(kParticles);
    for (auto _ : state)
    {
        curve.Evaluate4(times.data(), randoms.data(), out.data(), kParticles);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}

// The same values through one call per group of four, as kernels that compute each group's times
// on the way call it (for reference; no target).
void BM_CurveEvaluate4_OneGroupPerCall(benchmark::State& state)
{
    MinMaxCurve curve(kMemDefault);
    MakeThreeKeyCurve(curve);
    const std::vector<float> times = ParticleTimes();
    const std::vector<float> randoms(kParticles, 0.5f);
    std::vector<float> out(kParticles);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; i += 4)
            curve.Evaluate4(&times[i], &randoms[i], &out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}

void BM_CurveEvaluate4_Baseline(benchmark::State& state)
{
    MinMaxCurve curve(kMemDefault);
    MakeThreeKeyCurve(curve);
    const OptimizedPolynomialCurve poly = curve.GetMaxCurveRecord()->polynomial;
    const std::vector<float> times = ParticleTimes();
    std::vector<float> out(kParticles);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
        {
            const float t = times[i];
            const bool late = t > poly.splitTime;
            const float x = late ? t - poly.splitTime : t;
            const float* c = poly.segments[late ? 1 : 0];
            out[i] = ((c[0] * x + c[1]) * x + c[2]) * x + c[3];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}

void MakeFourKeyGradient(MinMaxGradient& gradient)
{
    gradient.Reset(kMinMaxGradientGradient);
    const GradientColorKey colors[4] = {{ColorRGBAf(1.0f, 0.9f, 0.2f, 1.0f), 0.0f}, {ColorRGBAf(1.0f, 0.4f, 0.0f, 1.0f), 0.3f},
        {ColorRGBAf(0.6f, 0.1f, 0.0f, 1.0f), 0.7f}, {ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f), 1.0f}};
    const GradientAlphaKey alphas[4] = {{0.0f, 0.0f}, {1.0f, 0.1f}, {0.8f, 0.6f}, {0.0f, 1.0f}};
    gradient.GetMaxGradient()->SetColorKeys(colors, 4);
    gradient.GetMaxGradient()->SetAlphaKeys(alphas, 4);
}

void BM_GradientEvaluate4_Engine(benchmark::State& state)
{
    MinMaxGradient gradient(kMemDefault);
    MakeFourKeyGradient(gradient);
    const std::vector<float> times = ParticleTimes(state.range(0) != 0);
    const std::vector<float> randoms(kParticles, 0.5f);
    std::vector<ColorRGBA32> out(kParticles);
    for (auto _ : state)
    {
        gradient.Evaluate4<false, false>(times.data(), randoms.data(), out.data(), kParticles);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}

// The same colours through one call per group of four (for reference; no target).
void BM_GradientEvaluate4_OneGroupPerCall(benchmark::State& state)
{
    MinMaxGradient gradient(kMemDefault);
    MakeFourKeyGradient(gradient);
    const std::vector<float> times = ParticleTimes(state.range(0) != 0);
    const std::vector<float> randoms(kParticles, 0.5f);
    std::vector<ColorRGBA32> out(kParticles);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; i += 4)
            gradient.Evaluate4<false, false>(&times[i], &randoms[i], &out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}

// One colour from the sample table: the first entry at or after t, blended with the one before
// by the distance between them, channel by channel in 8 bits.
ColorRGBA32 LookUpTable(const GradientSampleTable& table, float t)
{
    if (t <= table.times[0])
        return table.colors[0];
    int i = 1;
    while (i < table.count - 1 && table.times[i] < t)
        ++i;
    if (t >= table.times[i])
        return table.colors[i];
    const float f = (t - table.times[i - 1]) * table.reciprocalSteps[i];
    const ColorRGBA32 a = table.colors[i - 1];
    const ColorRGBA32 b = table.colors[i];
    const auto mix = [f](uint8_t x, uint8_t y) { return static_cast<uint8_t>(x + f * (static_cast<float>(y) - static_cast<float>(x)) + 0.5f); };
    return ColorRGBA32(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a));
}

void BM_GradientEvaluate4_Baseline(benchmark::State& state)
{
    MinMaxGradient gradient(kMemDefault);
    MakeFourKeyGradient(gradient);
    GradientSampleTable table;
    GradientSampleTable::Build(*gradient.GetMaxGradient(), table);
    const std::vector<float> times = ParticleTimes(state.range(0) != 0);
    std::vector<ColorRGBA32> out(kParticles);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
            out[i] = LookUpTable(table, times[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}

std::vector<uint32_t> ParticleSeeds()
{
    std::vector<uint32_t> seeds(kParticles);
    ParticleRandom random(11);
    for (uint32_t& s : seeds)
        s = random.Get();
    return seeds;
}

void BM_ParticleRandom_Engine(benchmark::State& state)
{
    const std::vector<uint32_t> seeds = ParticleSeeds();
    std::vector<float> out(kParticles);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
            out[i] = GenerateParticleRandom(seeds[i], kParticleRandomOffsetStartSpeed);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}

void BM_ParticleRandom_Baseline(benchmark::State& state)
{
    const std::vector<uint32_t> seeds = ParticleSeeds();
    std::vector<float> out(kParticles);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
        {
            ParticleRandom random(seeds[i] + kParticleRandomOffsetStartSpeed);
            out[i] = random.GetFloat();
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}

// 100,000 particles with the default arrays, every tenth one dead (age above 100 %); refilled
// before each pass.
void RefillParticles(ParticleSystemParticles& particles)
{
    particles.Resize(kKillParticles);
    for (size_t i = 0; i < kKillParticles; ++i)
    {
        particles.agePercent[i] = i % 10 == 3 ? 150.0f : 50.0f;
        particles.position[0][i] = static_cast<float>(i);
    }
}

void BM_KillDead_Engine(benchmark::State& state)
{
    ParticleSystemParticles particles(kMemDefault);
    particles.Reserve(kKillParticles);
    for (auto _ : state)
    {
        state.PauseTiming();
        RefillParticles(particles);
        state.ResumeTiming();
        int newParticles = 0;
        benchmark::DoNotOptimize(particles.KillDead(0, kKillParticles, &newParticles, false));
    }
    if (particles.GetParticleCount() != kKillParticles - kKillParticles / 10)
        state.SkipWithError("not every dead particle went");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kKillParticles));
}

void BM_KillDead_Baseline(benchmark::State& state)
{
    ParticleSystemParticles particles(kMemDefault);
    particles.Reserve(kKillParticles);
    RefillParticles(particles);
    std::vector<float*> floats;
    std::vector<uint32_t*> words;
    particles.ForEachPresentArray([&](auto& a) {
        if constexpr (std::is_same_v<std::remove_reference_t<decltype(a[0])>, float>)
            floats.push_back(a.data());
        else
            words.push_back(a.data());
    });
    const float* age = particles.agePercent.data();
    for (auto _ : state)
    {
        state.PauseTiming();
        RefillParticles(particles);
        state.ResumeTiming();
        size_t count = kKillParticles;
        for (size_t i = 0; i < count;)
        {
            if (age[i] <= 100.0f)
            {
                ++i;
                continue;
            }
            --count;
            for (float* a : floats)
                a[i] = a[count];
            for (uint32_t* a : words)
                a[i] = a[count];
        }
        particles.Resize(count);
        benchmark::DoNotOptimize(count);
    }
    if (particles.GetParticleCount() != kKillParticles - kKillParticles / 10)
        state.SkipWithError("not every dead particle went");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kKillParticles));
}
// The engine's order written plainly over the same arrays: groups of four from the highest lane
// down, a group tested again after a particle moved in (which particle lands where is fixed by it).
void BM_KillDead_BaselineGroupOrder(benchmark::State& state)
{
    ParticleSystemParticles particles(kMemDefault);
    particles.Reserve(kKillParticles);
    RefillParticles(particles);
    std::vector<float*> floats;
    std::vector<uint32_t*> words;
    particles.ForEachPresentArray([&](auto& a) {
        if constexpr (std::is_same_v<std::remove_reference_t<decltype(a[0])>, float>)
            floats.push_back(a.data());
        else
            words.push_back(a.data());
    });
    const float* age = particles.agePercent.data();
    for (auto _ : state)
    {
        state.PauseTiming();
        RefillParticles(particles);
        state.ResumeTiming();
        size_t count = kKillParticles;
        size_t end = count;
        for (size_t group = 0; group < end && group < count; group += 4)
        {
            bool again = true;
            while (again)
            {
                again = false;
                const size_t top = std::min(group + 4, count);
                for (size_t lane = top; lane-- > group;)
                {
                    if (!(age[lane] > 100.0f))
                        continue;
                    --count;
                    if (lane != count)
                    {
                        for (float* a : floats)
                            a[lane] = a[count];
                        for (uint32_t* a : words)
                            a[lane] = a[count];
                        again = true;
                    }
                    if (end > count)
                        end = count;
                }
                if (again)
                {
                    bool anyDead = false;
                    for (size_t lane = group; lane < std::min(group + 4, count); ++lane)
                        anyDead |= age[lane] > 100.0f;
                    again = anyDead;
                }
            }
        }
        particles.Resize(count);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kKillParticles));
}
} // namespace

BENCHMARK(BM_CurveEvaluate4_Engine);
BENCHMARK(BM_CurveEvaluate4_Baseline);
BENCHMARK(BM_CurveEvaluate4_OneGroupPerCall);
BENCHMARK(BM_GradientEvaluate4_Engine)->Arg(0)->Arg(1);
BENCHMARK(BM_GradientEvaluate4_Baseline)->Arg(0)->Arg(1);
BENCHMARK(BM_GradientEvaluate4_OneGroupPerCall)->Arg(0)->Arg(1);
BENCHMARK(BM_ParticleRandom_Engine);
BENCHMARK(BM_ParticleRandom_Baseline);
BENCHMARK(BM_KillDead_Engine);
BENCHMARK(BM_KillDead_Baseline);
BENCHMARK(BM_KillDead_BaselineGroupOrder);

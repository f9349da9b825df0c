// The colour over lifetime and the noise step against plain code doing the same work:
// - ColorModule::UpdateColors over 100,000 particles (a three-key gradient), beside a
//   one-particle-at-a-time loop evaluating the float gradient and multiplying the 8-bit colour
//   (target: at most 0.4 of the plain time);
// - the noise step in 3D with one octave over 100,000 particles: NoiseModule::Update on the job
//   system with four workers beside the same kernel run as one batch on the calling thread
//   (target: at least 3 times faster), and that one-thread kernel beside a scalar loop that calls
//   the field once per particle (target: at most 0.5 of the loop's time).
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/CurlNoise.h"
#include "Runtime/ParticleSystem/Modules/NoiseModule.h"
#include "Runtime/ParticleSystem/Modules/NoiseUpdate.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Threads/Thread.h"

namespace particle_color_noise_benchmark
{
constexpr size_t kParticles = 100000;

void FillParticles(ParticleSystemParticles& p)
{
    p.Resize(kParticles);
    for (size_t i = 0; i < kParticles; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            p.position[axis][i] = 0.0007f * float(i) * float(axis + 1) - 30.0f;
            p.velocity[axis][i] = 0.0f;
            p.animatedVelocity[axis][i] = 0.0f;
        }
        p.rotation[2][i] = 0.0f;
        p.agePercent[i] = float(i % 1000) * 0.1f;
        p.randomSeed[i] = uint32_t(i) * 2654435761u;
        p.invStartLifetime[i] = 0.5f;
        p.color[i] = 0xFFC8A064u;
    }
}

void SetUpColor(ColorModule& m)
{
    m.Reset();
    m.enabled = true;
    Gradient& g = *m.gradient.GetMaxGradient();
    const GradientColorKey keys[3] = {{ColorRGBAf(1, 1, 1, 1), 0.0f}, {ColorRGBAf(1, 0.5f, 0.1f, 1), 0.4f}, {ColorRGBAf(0.3f, 0, 0, 1), 1.0f}};
    g.SetColorKeys(keys, 3);
    const GradientAlphaKey alpha[2] = {{1.0f, 0.0f}, {0.0f, 1.0f}};
    g.SetAlphaKeys(alpha, 2);
}

void BM_ColorOverLifetime_Engine(benchmark::State& state)
{
    ColorModule m(kMemDefault);
    SetUpColor(m);
    ParticleSystemParticles p(kMemDefault);
    FillParticles(p);
    std::vector<ColorRGBA32> colors(kParticles);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
            colors[i].SetUInt32(p.color[i]);
        m.UpdateColors(p, colors.data());
        benchmark::DoNotOptimize(colors.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}

void BM_ColorOverLifetime_Plain(benchmark::State& state)
{
    ColorModule m(kMemDefault);
    SetUpColor(m);
    const Gradient& g = *m.gradient.GetMaxGradient();
    ParticleSystemParticles p(kMemDefault);
    FillParticles(p);
    std::vector<ColorRGBA32> colors(kParticles);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
        {
            ColorRGBA32 c;
            c.SetUInt32(p.color[i]);
            const ColorRGBA32 k(g.Evaluate(p.agePercent[i] * 0.01f));
            colors[i] = MultiplyColor32Exact(c, k);
        }
        benchmark::DoNotOptimize(colors.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}

struct NoiseBench
{
    NoiseBench()
    {
        module.Reset();
        module.enabled = true;
        module.quality = 2;
        module.octaves = 1;
        settings.Reset(7);
        FillParticles(particles);
        ComputeNoiseOffsets(settings.randomSeed, offsets);
    }
    NoiseModule module{kMemDefault};
    ParticleSystemMainSettings settings{kMemDefault};
    ParticleSystemParticles particles{kMemDefault};
    float offsets[3];
};

void BM_Noise3D_FourWorkers(benchmark::State& state)
{
    SetMainThreadID();
    SetProcessorCountOverride(5);
    CreateJobSystem();
    {
        NoiseBench b;
        const float step[4] = {0.02f, 0.02f, 0.02f, 0.02f};
        for (auto _ : state)
        {
            b.module.Update(b.particles, b.settings, 0, kParticles, step, false, 0.0f);
            benchmark::DoNotOptimize(b.particles.animatedVelocity[0].data());
        }
    }
    DestroyJobSystem();
    SetProcessorCountOverride(0);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}

void BM_Noise3D_OneThread(benchmark::State& state)
{
    NoiseBench b;
    NoiseJobData record{&b.module, &b.particles, 0, kParticles, {b.offsets[0], b.offsets[1], b.offsets[2]}, {0.02f, 0.02f, 0.02f, 0.02f}};
    for (auto _ : state)
    {
        NoiseJob<3, false, false>(&record);
        benchmark::DoNotOptimize(b.particles.animatedVelocity[0].data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}

// The field once per particle (its position in every lane), the strength of one constant and
// the velocity update written plainly.
void BM_Noise3D_ScalarField(benchmark::State& state)
{
    NoiseBench b;
    ParticleSystemParticles& p = b.particles;
    const float f = b.module.frequency;
    const float damping = 1.0f / f;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
        {
            const float x[4] = {p.position[0][i], p.position[0][i], p.position[0][i], p.position[0][i]};
            const float y[4] = {p.position[1][i], p.position[1][i], p.position[1][i], p.position[1][i]};
            const float z[4] = {p.position[2][i], p.position[2][i], p.position[2][i], p.position[2][i]};
            float n[3][4];
            CurlNoise<3, false>(x, y, z, b.offsets, 0.0f, f, 1, 2.0f, 0.5f, n);
            for (int axis = 0; axis < 3; ++axis)
                p.animatedVelocity[axis][i] += damping * n[axis][0];
        }
        benchmark::DoNotOptimize(p.animatedVelocity[0].data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}
} // namespace particle_color_noise_benchmark
using namespace particle_color_noise_benchmark;

BENCHMARK(BM_ColorOverLifetime_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColorOverLifetime_Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Noise3D_FourWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Noise3D_OneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Noise3D_ScalarField)->Unit(benchmark::kMillisecond);

// The main module and the module binding table against plain code doing the same work:
// - InitialModule::Start and one gravity Update over 100,000 particles (random lifetime, size and
//   rotation from two constants, a constant colour, gravity from a constant modifier), beside a
//   one-particle-at-a-time loop of the same formulas written here: one generator step per drawn
//   value, each value through MinMaxCurve::Evaluate, then a gravity loop (target: at most 0.4 of
//   the plain time);
// - looking rows up by hash in a binding table the size of all modules' rows (the main module's
//   rows and synthetic names for the others), beside std::lower_bound on a sorted
//   std::vector<uint32_t> of the same hashes (target: at most 1.2 times the plain time).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
constexpr size_t kStartParticles = 100000;
constexpr float kTime = 0.3f;
constexpr float kStep = 0.02f;

void SetUpModule(InitialModule& m)
{
    m.Reset();
    m.startLifetime.Reset(kMinMaxCurveTwoConstants, 3.0f);
    m.startLifetime.minScalar = 1.0f;
    m.startSize.Reset(kMinMaxCurveTwoConstants, 2.0f);
    m.startSize.minScalar = 0.5f;
    m.startRotation.Reset(kMinMaxCurveTwoConstants, 3.0f);
    m.startRotation.minScalar = 0.0f;
    m.startColor.Reset(kMinMaxGradientColor);
    m.randomizeRotationDirection = 0.5f;
    m.gravityModifier.Reset(kMinMaxCurveConstant, 1.0f);
}

void BM_InitialStartUpdate_Engine(benchmark::State& state)
{
    InitialModule m(kMemDefault);
    SetUpModule(m);
    ParticleSystemParticles p(kMemDefault);
    p.Resize(kStartParticles);
    const Matrix4x4f emission = MathConstants::Identity4x4();
    const Vector3f gravity(0.0f, -9.81f, 0.0f);
    for (auto _ : state)
    {
        InitializeRandomStates(m.m_Random, 77);
        m.Start(p, 0, kTime, emission);
        m.Update(p, 0, kStartParticles, kTime, kStep, gravity, false);
        benchmark::DoNotOptimize(p.velocity[1].data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kStartParticles));
}

uint32_t ModulateColorPlain(uint32_t a, uint32_t b)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const uint32_t m = ((a >> shift) & 0xFFu) * ((b >> shift) & 0xFFu) + 128u;
        result |= (((m + (m >> 8)) >> 8) & 0xFFu) << shift;
    }
    return result;
}

void BM_InitialStartUpdate_Baseline(benchmark::State& state)
{
    InitialModule m(kMemDefault);
    SetUpModule(m);
    ParticleSystemParticles p(kMemDefault);
    p.Resize(kStartParticles);
    const Vector3f gravity(0.0f, -9.81f, 0.0f);
    for (auto _ : state)
    {
        ParticleRandom random(77);
        for (size_t i = 0; i < kStartParticles; ++i)
        {
            p.randomSeed[i] = random.Get();
            p.position[0][i] = p.position[1][i] = p.position[2][i] = 0.0f;
            p.velocity[0][i] = 0.0f;
            p.velocity[1][i] = 0.0f;
            p.velocity[2][i] = 1.0f;
            p.animatedVelocity[0][i] = p.animatedVelocity[1][i] = p.animatedVelocity[2][i] = 0.0f;
            p.agePercent[i] = 0.0f;
            const float lifetime = m.startLifetime.Evaluate(kTime, random.GetFloat());
            p.invStartLifetime[i] = 1.0f / std::max(0.00001f, m.overrideLifetimeScale * lifetime);
            p.startSize[0][i] = m.overrideSizeScale.x * std::max(0.0f, m.startSize.Evaluate(kTime, random.GetFloat()));
            const float sign = GenerateParticleRandom(p.randomSeed[i], InitialModule::kRotationSignOffset) > m.randomizeRotationDirection ? 1.0f : -1.0f;
            p.rotation[2][i] = sign * (m.overrideRotationOffset.z + m.startRotation.Evaluate(kTime, random.GetFloat()));
            p.color[i] = ModulateColorPlain(m.startColor.Evaluate(kTime, random.GetFloat()).GetUInt32(), m.overrideColor);
        }
        const float g = m.gravityModifier.Evaluate(kTime, 0.0f) * kStep;
        for (size_t i = 0; i < kStartParticles; ++i)
        {
            p.velocity[0][i] += gravity.x * g;
            p.velocity[1][i] += gravity.y * g;
            p.velocity[2][i] += gravity.z * g;
            p.animatedVelocity[0][i] = p.animatedVelocity[1][i] = p.animatedVelocity[2][i] = 0.0f;
        }
        benchmark::DoNotOptimize(p.velocity[1].data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kStartParticles));
}

// The rows of every module: the main module's 30 and synthetic names for the other twenty.
struct BindingTableFixture
{
    BindingTableFixture() : table(kMemDefault)
    {
        initial.RegisterBindings(table);
        char name[96];
        for (int module = 0; module < 20; ++module)
            for (int row = 0; row < 16; ++row)
            {
                std::snprintf(name, sizeof(name), "Module%d.value%d.scalar", module, row);
                table.AddBinding(ParticleBindingNameHash(name), &initial, ParticleBindingFloatType(), row);
            }
        table.Sort();
        for (const PropertyBindingRow& row : table.GetRows())
            hashes.push_back(row.nameHash);
        std::sort(hashes.begin(), hashes.end());
        // Lookups: every row once, in a scrambled order, and as many absent keys.
        keys = hashes;
        for (size_t i = 0; i < hashes.size(); ++i)
            keys.push_back(hashes[i] * 2654435761u + 1u);
        ParticleRandom random(3);
        for (size_t i = keys.size(); i > 1; --i)
            std::swap(keys[i - 1], keys[random.Get() % i]);
    }
    InitialModulePropertyBindings initial;
    ParticleSystemPropertyBindings table;
    std::vector<uint32_t> hashes;
    std::vector<uint32_t> keys;
};

void BM_BindingLookup_Engine(benchmark::State& state)
{
    BindingTableFixture f;
    for (auto _ : state)
    {
        size_t found = 0;
        for (uint32_t key : f.keys)
            found += f.table.Find(key) != nullptr ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * f.keys.size()));
}

void BM_BindingLookup_Baseline(benchmark::State& state)
{
    BindingTableFixture f;
    for (auto _ : state)
    {
        size_t found = 0;
        for (uint32_t key : f.keys)
        {
            const auto it = std::lower_bound(f.hashes.begin(), f.hashes.end(), key);
            found += it != f.hashes.end() && *it == key ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * f.keys.size()));
}
} // namespace

BENCHMARK(BM_InitialStartUpdate_Engine);
BENCHMARK(BM_InitialStartUpdate_Baseline);
BENCHMARK(BM_BindingLookup_Engine);
BENCHMARK(BM_BindingLookup_Baseline);

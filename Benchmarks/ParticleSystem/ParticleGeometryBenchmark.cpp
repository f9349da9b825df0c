// Particle geometry against plain code doing the same work:
// - the camera-facing billboard generator (roll, colour, default UVs and the default 36-byte
//   streams) on 100,000 particles, beside a plain writer of axis-aligned quads of the same four
//   36-byte vertices per particle (target: at least 0.8 of the plain speed, and at least 100,000
//   particles per millisecond);
// - beside them, the floor of the generator's memory work for outputs that large: the fields it
//   reads and its bytes streamed past the caches, with no geometry, and the same bytes stored
//   through the caches in address order;
// - the sort by distance of 100,000 particles, beside std::sort of the same records by the same
//   keys (target: at least 0.8 of it, and at least 10 M particles per second).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <emmintrin.h>

#include <benchmark/benchmark.h>

#include "Runtime/ParticleSystem/BillboardGeometry.h"
#include "Runtime/ParticleSystem/ParticleGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleGeometryParams.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace particle_geometry_benchmark
{
constexpr size_t kParticles = 100000;

struct Vertex
{
    float position[3];
    float normal[3];
    uint32_t color;
    float uv[2];
};
static_assert(sizeof(Vertex) == 36, "the default particle vertex");

void FillParticles(ParticleSystemParticles& p)
{
    p.Reserve(kParticles);
    p.Resize(kParticles);
    for (size_t i = 0; i < kParticles; ++i)
    {
        p.position[0][i] = 0.001f * float(i % 1000) - 0.5f;
        p.position[1][i] = 0.001f * float(i / 1000) - 0.05f;
        p.position[2][i] = -1.0f - 0.00001f * float((i * 7919) % kParticles);
        for (int axis = 0; axis < 3; ++axis)
            p.velocity[axis][i] = p.animatedVelocity[axis][i] = 0.0f;
        p.rotation[2][i] = 0.001f * float(i % 6283);
        p.startSize[0][i] = 0.01f + 0.00001f * float(i % 100);
        p.agePercent[i] = float(i % 100);
        p.invStartLifetime[i] = 0.5f;
        p.randomSeed[i] = uint32_t(i) * 2654435761u;
        p.color[i] = 0xFFC8A064u;
    }
}

struct Setup
{
    ParticleSystemParticles particles{kMemDefault};
    ParticleSystemModules* modules = ParticleSystemModules::Create(kMemDefault);
    ParticleGeometryParams params;
    ParticleRendererSettings settings;
    ParticleGeometryScratch scratch;
    std::vector<Vertex> out = std::vector<Vertex>(kParticles * 4);

    Setup()
    {
        FillParticles(particles);
        Matrix4x4f cameraToWorld, worldToCamera, identity;
        cameraToWorld.SetIdentity();
        cameraToWorld.SetBasis(Vector3f(0.8f, 0.0f, -0.6f), Vector3f(0, 1, 0), Vector3f(0.6f, 0.0f, 0.8f));
        InvertMatrix4x4Affine(cameraToWorld, worldToCamera);
        identity.SetIdentity();
        params.SetMatrices(worldToCamera, identity, identity);
        params.orthoMax = -1.0f;
        params.baseNormal[2] = 0.5f;
        params.normalBendFactor = 0.7f;
        ParticleGeometryScratch::Allocate(scratch, kParticles, false, false);
        std::memcpy(scratch.colors, particles.color.data(), kParticles * 4);
    }
    ~Setup()
    {
        ParticleGeometryScratch::Free(scratch);
        ParticleSystemModules::Destroy(modules, kMemDefault);
    }
};

void BM_Billboards_Engine(benchmark::State& state)
{
    Setup s;
    for (auto _ : state)
    {
        GenerateBillboards(reinterpret_cast<uint8_t*>(s.out.data()), s.out.size(), s.params, s.settings, *s.modules, s.particles, s.scratch);
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}

// The plainest quad writer: axis-aligned squares of the particle's size, a fixed normal, its
// colour and the default UVs.
void BM_Billboards_Baseline(benchmark::State& state)
{
    Setup s;
    static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    static const float kCorner[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    const ParticleSystemParticles& p = s.particles;
    for (auto _ : state)
    {
        Vertex* v = s.out.data();
        for (size_t i = 0; i < kParticles; ++i)
        {
            const float h = p.startSize[0][i] * 0.5f;
            for (int j = 0; j < 4; ++j, ++v)
            {
                v->position[0] = p.position[0][i] + kCorner[j][0] * h;
                v->position[1] = p.position[1][i] + kCorner[j][1] * h;
                v->position[2] = p.position[2][i];
                v->normal[0] = 0.0f;
                v->normal[1] = 0.0f;
                v->normal[2] = 1.0f;
                v->color = s.scratch.colors[i];
                v->uv[0] = kUV[j][0];
                v->uv[1] = kUV[j][1];
            }
        }
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}

// The floor of the engine case's memory work: the seven fields the generator reads per particle
// (position, roll, size, age, colour) and its 144 bytes written as nine aligned 16-byte blocks
// with no geometry between; streamed past the caches as the generator writes outputs this large,
// or with ordinary stores in address order.
template <bool kStreamed>
void BillboardStoresFloor(benchmark::State& state)
{
    Setup s;
    if ((reinterpret_cast<uintptr_t>(s.out.data()) & 15) != 0)
        state.SkipWithError("the output is not aligned to 16 bytes");
    const ParticleSystemParticles& p = s.particles;
    for (auto _ : state)
    {
        float* out = reinterpret_cast<float*>(s.out.data());
        for (size_t i = 0; i < kParticles; i += 4, out += 4 * 36)
        {
            const __m128 x = _mm_loadu_ps(&p.position[0][i]), y = _mm_loadu_ps(&p.position[1][i]), z = _mm_loadu_ps(&p.position[2][i]);
            const __m128 roll = _mm_loadu_ps(&p.rotation[2][i]), size = _mm_loadu_ps(&p.startSize[0][i]);
            const __m128 age = _mm_loadu_ps(&p.agePercent[i]), color = _mm_loadu_ps(reinterpret_cast<const float*>(&s.scratch.colors[i]));
            const __m128 a = _mm_add_ps(x, y), b = _mm_add_ps(z, roll), c = _mm_add_ps(size, age);
            const __m128 blocks[9] = {a, b, c, color, _mm_add_ps(a, b), _mm_add_ps(b, c), _mm_add_ps(c, a), _mm_sub_ps(a, b), _mm_sub_ps(b, c)};
            // The block index is a constant of each store (an index computed per store cost
            // more than the stores themselves).
            for (int quad = 0; quad < 4; ++quad)
                for (int k = 0; k < 9; ++k)
                {
                    if constexpr (kStreamed)
                        _mm_stream_ps(out + 36 * quad + 4 * k, blocks[k]);
                    else
                        _mm_storeu_ps(out + 36 * quad + 4 * k, blocks[k]);
                }
        }
        if constexpr (kStreamed)
            _mm_sfence();
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}

void BM_Billboards_StoresFloor(benchmark::State& state)
{
    BillboardStoresFloor<true>(state);
}

void BM_Billboards_CachedStoresFloor(benchmark::State& state)
{
    BillboardStoresFloor<false>(state);
}

void BM_SortByDistance_Engine(benchmark::State& state)
{
    Setup s;
    std::vector<ParticleSortRecord> order(kParticles + 4);
    Matrix4x4f cameraToParticle;
    InvertMatrix4x4Affine(s.params.particleToCamera, cameraToParticle);
    for (auto _ : state)
    {
        SortParticles(s.params.particleToCamera, cameraToParticle, s.particles, kParticleSortByDistance, order.data());
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}

// The same keys computed the same way, then std::sort of the records by the keys' bits.
void BM_SortByDistance_Baseline(benchmark::State& state)
{
    Setup s;
    std::vector<ParticleSortRecord> order(kParticles);
    const Matrix4x4f& m = s.params.particleToCamera;
    const float length = std::sqrt(m[2] * m[2] + m[6] * m[6] + m[10] * m[10]);
    const float ax = m[2] / length, ay = m[6] / length, az = m[10] / length;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
            order[i] = ParticleSortRecord{uint32_t(i),
                std::min(ax * s.particles.position[0][i] + ay * s.particles.position[1][i] + az * s.particles.position[2][i], -0.000001f)};
        std::sort(order.begin(), order.end(), [](const ParticleSortRecord& a, const ParticleSortRecord& b) {
            uint32_t x, y;
            std::memcpy(&x, &a.key, 4);
            std::memcpy(&y, &b.key, 4);
            return x > y;
        });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kParticles));
}

BENCHMARK(BM_Billboards_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Billboards_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Billboards_StoresFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Billboards_CachedStoresFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortByDistance_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByDistance_Baseline)->Unit(benchmark::kMillisecond);
} // namespace particle_geometry_benchmark

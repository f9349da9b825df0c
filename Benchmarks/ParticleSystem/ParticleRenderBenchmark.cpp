// Particle render geometry against plain code doing the same work:
// - mesh particles: 10,000 copies of a 24-vertex mesh (position, normal, colour) streamed through
//   each particle's transform, beside a plain per-vertex transform loop writing the same 28-byte
//   vertices (target: at least 0.8 of the plain speed, and at least 2 M vertices per millisecond);
// - ribbon trails through 100,000 particles, beside a plain strip writer putting two 24-byte
//   vertices per point at a fixed side offset (target: at least 0.8 of it, and at least 1 M trail
//   points per millisecond).
// Each also has a floor case that only stores its output's bytes (the vertices every generator
// must write, with memset): a rate neither the engine nor any other form of the work can pass.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/MeshParticleGeometry.h"
#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include "Runtime/ParticleSystem/ParticleGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleGeometryParams.h"
#include "Runtime/ParticleSystem/ParticleRenderPreparation.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace particle_render_benchmark
{
constexpr size_t kMeshParticles = 10000;
constexpr uint32_t kMeshVertices = 24;
constexpr size_t kTrailParticles = 100000;

struct MeshVertex
{
    float position[3];
    float normal[3];
    uint32_t color;
};
static_assert(sizeof(MeshVertex) == 28, "position, normal and colour");

void Fill(ParticleSystemParticles& p, size_t n)
{
    p.Reserve(n);
    p.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        p.position[0][i] = 0.01f * float(i % 100);
        p.position[1][i] = 0.01f * float(i / 100 % 100);
        p.position[2][i] = -5.0f - 0.0001f * float(i);
        for (int axis = 0; axis < 3; ++axis)
            p.velocity[axis][i] = p.animatedVelocity[axis][i] = 0.0f;
        p.rotation[2][i] = 0.001f * float(i % 6283);
        p.startSize[0][i] = 0.1f;
        p.agePercent[i] = float(i % 100);
        p.invStartLifetime[i] = 0.5f;
        p.randomSeed[i] = uint32_t(i) * 2654435761u;
        p.color[i] = 0xFFC8A064u;
    }
}

struct MeshSetup
{
    ParticleSystemParticles particles{kMemDefault};
    ParticleSystemModules* modules = ParticleSystemModules::Create(kMemDefault);
    SharedMeshData* mesh = ONDREL_NEW(SharedMeshData, kMemDefault)(kMemDefault);
    std::vector<uint16_t> indices;
    ParticleMeshDrawData draw;
    ParticleGeometryParams params;
    ParticleRendererSettings settings;
    ParticleGeometryScratch scratch;
    std::vector<MeshVertex> out = std::vector<MeshVertex>(kMeshParticles * kMeshVertices);
    std::vector<uint16_t> outIndices;

    // All 240,000 vertices are written only where the platform takes 32-bit indices (else the
    // generator stops at 65,535); the 16-bit output then wraps as the baseline's does.
    bool saved32BitIndices = GetGraphicsCaps().has32BitIndexBuffer;

    MeshSetup()
    {
        GetGraphicsCaps().has32BitIndexBuffer = true;
        Fill(particles, kMeshParticles);
        ChannelFormat formats[kShaderChannelCount] = {};
        formats[kShaderChannelVertex] = {kVertexFormatFloat, 3};
        formats[kShaderChannelNormal] = {kVertexFormatFloat, 3};
        formats[kShaderChannelColor] = {kVertexFormatColor, 4};
        const ShaderChannelMask channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelColor);
        mesh->m_VertexData.Resize(kMeshVertices, channels, 0, kDefaultVertexStreamsLayout, formats);
        StrideIterator<float> position = mesh->m_VertexData.MakeStrideIterator<float>(kShaderChannelVertex);
        StrideIterator<float> normal = mesh->m_VertexData.MakeStrideIterator<float>(kShaderChannelNormal);
        StrideIterator<uint32_t> color = mesh->m_VertexData.MakeStrideIterator<uint32_t>(kShaderChannelColor);
        for (uint32_t v = 0; v < kMeshVertices; ++v, ++position, ++normal, ++color)
        {
            position.pointer[0] = float(v % 2), position.pointer[1] = float(v / 2 % 2), position.pointer[2] = float(v / 4);
            normal.pointer[0] = 0.0f, normal.pointer[1] = 0.0f, normal.pointer[2] = 1.0f;
            *color = 0xFFFFFFFFu;
        }
        for (uint16_t t = 0; uint32_t(t) + 2 < kMeshVertices; ++t)
            indices.insert(indices.end(), {t, uint16_t(t + 1), uint16_t(t + 2)});
        draw.meshCount = 1;
        draw.meshes[0] = ParticleMeshEntry{0, int32_t(indices.size()), indices.data(), mesh};
        draw.indexFormat = 0;
        outIndices.resize(indices.size() * kMeshParticles);
        Matrix4x4f identity;
        identity.SetIdentity();
        params.SetMatrices(identity, identity, identity);
        settings.renderMode = kParticleRenderMesh;
        settings.renderAlignment = kParticleAlignWorld;
        const uint8_t list[] = {kParticleStreamPosition, kParticleStreamNormal, kParticleStreamColor};
        std::memset(settings.activeStreams, kParticleStreamEnd, sizeof(settings.activeStreams));
        std::memcpy(settings.activeStreams, list, sizeof(list));
        settings.vertexStride = 28;
        ParticleGeometryScratch::Allocate(scratch, kMeshParticles, false, false);
        std::memcpy(scratch.colors, particles.color.data(), kMeshParticles * 4);
    }
    ~MeshSetup()
    {
        GetGraphicsCaps().has32BitIndexBuffer = saved32BitIndices;
        ParticleGeometryScratch::Free(scratch);
        ParticleSystemModules::Destroy(modules, kMemDefault);
        mesh->Release();
    }
};

void BM_MeshParticles_Engine(benchmark::State& state)
{
    MeshSetup s;
    for (auto _ : state)
    {
        GenerateSingleMeshParticles(s.draw, s.params, s.particles, s.scratch, s.settings, *s.modules, reinterpret_cast<uint8_t*>(s.out.data()),
            uint32_t(s.out.size()), s.outIndices.data(), uint32_t(s.outIndices.size()));
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kMeshParticles * kMeshVertices));
}

// Per particle a scale-and-translate matrix; per vertex the position through it, the normal
// copied and the colour written; the indices offset.
void BM_MeshParticles_Baseline(benchmark::State& state)
{
    MeshSetup s;
    const StrideIterator<float> position = s.mesh->m_VertexData.MakeStrideIterator<float>(kShaderChannelVertex);
    const StrideIterator<float> normal = s.mesh->m_VertexData.MakeStrideIterator<float>(kShaderChannelNormal);
    for (auto _ : state)
    {
        MeshVertex* v = s.out.data();
        uint16_t* index = s.outIndices.data();
        for (size_t i = 0; i < kMeshParticles; ++i)
        {
            const float size = s.particles.startSize[0][i];
            const float px = s.particles.position[0][i], py = s.particles.position[1][i], pz = s.particles.position[2][i];
            StrideIterator<float> p = position, n = normal;
            for (uint32_t k = 0; k < kMeshVertices; ++k, ++p, ++n, ++v)
            {
                v->position[0] = p.pointer[0] * size + px;
                v->position[1] = p.pointer[1] * size + py;
                v->position[2] = p.pointer[2] * size + pz;
                v->normal[0] = n.pointer[0];
                v->normal[1] = n.pointer[1];
                v->normal[2] = n.pointer[2];
                v->color = s.scratch.colors[i];
            }
            const uint16_t base = uint16_t(i * kMeshVertices);
            for (uint16_t k : s.indices)
                *index++ = uint16_t(k + base);
        }
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kMeshParticles * kMeshVertices));
}

// The least any mesh-particle generator does: store the 28 bytes of each of the 240,000 vertices
// (position, normal, colour) into the same output, here with memset and nothing computed.
void BM_MeshParticles_StoresOnly(benchmark::State& state)
{
    MeshSetup s;
    for (auto _ : state)
    {
        std::memset(s.out.data(), int(state.iterations() & 0x7F), s.out.size() * sizeof(MeshVertex));
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kMeshParticles * kMeshVertices));
}

struct TrailVertex
{
    float position[3];
    uint32_t color;
    float u, v;
};

struct TrailSetup
{
    ParticleSystemParticles* particles = new ParticleSystemParticles(kMemDefault);
    ParticleSystemModules* modules = ParticleSystemModules::Create(kMemDefault);
    std::vector<TrailVertex> out;

    TrailSetup()
    {
        Fill(*particles, kTrailParticles);
        for (size_t i = 0; i < kTrailParticles; ++i)
            particles->agePercent[i] = float(i) * 0.0009f; // distinct ages: one long ribbon
        modules->trail.enabled = true;
        modules->trail.mode = TrailModule::kModeRibbon;
        out.resize(ParticleTrailVertexCount(modules->trail, *particles));
    }
    ~TrailSetup()
    {
        delete particles;
        ParticleSystemModules::Destroy(modules, kMemDefault);
    }
};

void BM_RibbonTrails_Engine(benchmark::State& state)
{
    TrailSetup s;
    for (auto _ : state)
    {
        DynamicVBOJobRecord record;
        record.vertexWritePointer = s.out.data();
        record.vertexCount = uint32_t(s.out.size());
        record.vertexStride = 24;
        ParticleTrailJobData data;
        data.particles = s.particles;
        data.modules = s.modules;
        s.particles->AddReference();
        ParticleTrailJobBatch batch{&record, &data, 1};
        ParticleTrailGeometryJob(&batch, 0);
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kTrailParticles));
}

// Two vertices per point a fixed half width either side in y, u along the strip.
void BM_RibbonTrails_Baseline(benchmark::State& state)
{
    TrailSetup s;
    const ParticleSystemParticles& p = *s.particles;
    for (auto _ : state)
    {
        TrailVertex* v = s.out.data();
        const float step = 1.0f / float(kTrailParticles - 1);
        for (size_t i = 0; i < kTrailParticles; ++i)
        {
            const float u = float(i) * step;
            v[0] = TrailVertex{{p.position[0][i], p.position[1][i] + 0.05f, p.position[2][i]}, p.color[i], u, 1.0f};
            v[1] = TrailVertex{{p.position[0][i], p.position[1][i] - 0.05f, p.position[2][i]}, p.color[i], u, 0.0f};
            v += 2;
        }
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kTrailParticles));
}

// The least any ribbon writer does: store the two 24-byte vertices (position, colour, uv) of each
// of the 100,000 points into the same output, here with memset and nothing computed.
void BM_RibbonTrails_StoresOnly(benchmark::State& state)
{
    TrailSetup s;
    for (auto _ : state)
    {
        std::memset(s.out.data(), int(state.iterations() & 0x7F), s.out.size() * sizeof(TrailVertex));
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = double(s.out.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kTrailParticles));
}

BENCHMARK(BM_MeshParticles_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshParticles_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RibbonTrails_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RibbonTrails_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshParticles_StoresOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RibbonTrails_StoresOnly)->Unit(benchmark::kMicrosecond);
} // namespace particle_render_benchmark

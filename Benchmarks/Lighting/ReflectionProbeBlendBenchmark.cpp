// Reflection-probe blending of 10,000 render nodes against 8 culled probes (the blend info of
// each node: its two best probes by importance, overlap and distance, their weight and the
// box-projected entries grown over it), beside a plain loop over the same boxes that computes
// each overlap volume and takes the top two with std::partial_sort.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Camera/Lighting/ReflectionProbeBlending.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
constexpr int kBlendNodeCount = 10000;
constexpr int kBlendProbeCount = 8;

struct ReflectionBlendWorld
{
    ReflectionProbesCullingData snapshot{kMemTempAlloc};
    std::vector<AABB> nodes;

    ReflectionBlendWorld()
    {
        InitializeMemory();
        // Eight probes of 12-unit boxes on a 2 x 2 x 2 grid 8 units apart, so that neighbours
        // overlap; importance 1 but for two probes of importance 2; every other one box-projected.
        for (int i = 0; i < kBlendProbeCount; ++i)
        {
            const Vector3f centre(float(i & 1) * 8.0f, float((i >> 1) & 1) * 8.0f, float((i >> 2) & 1) * 8.0f);
            snapshot.bounds.push_back(AABB(centre, Vector3f(6.0f, 6.0f, 6.0f)));
            ReflectionProbeData row{};
            row.textureID = 100 + i;
            row.decodeValues = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
            row.localToWorld.SetTranslate(centre);
            row.importance = i == 3 || i == 6 ? 2 : 1;
            row.boxProjection = static_cast<uint8_t>(i & 1);
            row.constantOne = 1;
            snapshot.probes.push_back(row);
        }
        // Nodes of half-extent 0.5 to 1.5 spread over the probes' space and a little beyond.
        for (int i = 0; i < kBlendNodeCount; ++i)
        {
            const float x = float(i % 25) * 0.9f - 4.0f, y = float((i / 25) % 20) * 0.9f - 4.0f, z = float(i / 500) * 1.0f - 4.0f;
            const float e = 0.5f + float(i % 3) * 0.5f;
            nodes.push_back(AABB(Vector3f(x, y, z), Vector3f(e, e, e)));
        }
    }
};

ReflectionBlendWorld& BlendWorld()
{
    static ReflectionBlendWorld world;
    return world;
}

void BM_ReflectionProbeBlend_Engine(benchmark::State& state)
{
    ReflectionBlendWorld& world = BlendWorld();
    std::vector<ReflectionProbeBlendInfo> out(kBlendNodeCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kBlendNodeCount; ++i)
            ComputeReflectionProbeBlend(world.snapshot, world.nodes[size_t(i)], 1, -1, -1, world.snapshot.defaultInfo, out[size_t(i)]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlendNodeCount);
}
BENCHMARK(BM_ReflectionProbeBlend_Engine);

// The overlap volume of two boxes, negative when they do not touch.
float PlainOverlap(const AABB& a, const AABB& b)
{
    float volume = 1.0f;
    for (int k = 0; k < 3; ++k)
    {
        const float lo = std::max(a.m_Center[k] - a.m_Extent[k], b.m_Center[k] - b.m_Extent[k]);
        const float hi = std::min(a.m_Center[k] + a.m_Extent[k], b.m_Center[k] + b.m_Extent[k]);
        if (hi < lo)
            return -1.0f;
        volume *= hi - lo;
    }
    return volume;
}

void BM_ReflectionProbeBlend_Baseline(benchmark::State& state)
{
    ReflectionBlendWorld& world = BlendWorld();
    struct Pick
    {
        float weight;
        int index;
    };
    std::vector<int> best(size_t(kBlendNodeCount) * 2);
    for (auto _ : state)
    {
        for (int i = 0; i < kBlendNodeCount; ++i)
        {
            Pick picks[kBlendProbeCount];
            int count = 0;
            for (int p = 0; p < kBlendProbeCount; ++p)
            {
                const float overlap = PlainOverlap(world.nodes[size_t(i)], world.snapshot.bounds[size_t(p)]);
                if (overlap >= 0.0f)
                    picks[count++] = Pick{overlap, p};
            }
            std::partial_sort(picks, picks + std::min(count, 2), picks + count, [](const Pick& a, const Pick& b) { return a.weight > b.weight; });
            best[size_t(i) * 2] = count > 0 ? picks[0].index : -1;
            best[size_t(i) * 2 + 1] = count > 1 ? picks[1].index : -1;
        }
        benchmark::DoNotOptimize(best.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlendNodeCount);
}
BENCHMARK(BM_ReflectionProbeBlend_Baseline);
} // namespace

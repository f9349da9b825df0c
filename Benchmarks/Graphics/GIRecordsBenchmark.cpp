// Rendering-side records and script mesh writes:
// - per-camera list lookups: PerCameraRenderDataMap::Find for 64 camera ids against
//   std::unordered_map<int, void*>::find over the same ids, with a floor case (the same hash
//   and probe over a plain bucket array);
// - a script's SetVertices of 65,536 positions with an unchanged count against a memcpy of the
//   same bytes;
// - removing one of 10 scenes of 1,000 systems from a lightmap scene mapping against the same
//   erase and renumbering on std::vectors of the same records (the mapping is rebuilt, untimed,
//   before each removal on both sides).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/GISceneMapping.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/PerCameraRenderDataMap.h"
#include "Runtime/Memory/MemoryManager.h"

namespace GIRecordsBenchmarkDetail
{
constexpr int kCameras = 64;
constexpr uint32_t kPositions = 65536;
constexpr int kScenes = 10;
constexpr int kSystemsPerScene = 1000;
constexpr int kRemovedScene = 4;

// Camera instance ids as the object registry hands them out: even, increasing, with gaps.
std::vector<int32_t> CameraIDs()
{
    std::vector<int32_t> ids;
    for (int i = 0; i < kCameras; ++i)
        ids.push_back(10000 + 14 * i);
    return ids;
}

void BM_PerCameraMapFind_Engine(benchmark::State& state)
{
    InitializeMemory();
    PerCameraRenderDataMap map(kMemRenderer);
    const std::vector<int32_t> ids = CameraIDs();
    for (int32_t id : ids)
        map.GetOrCreate(id);
    for (auto _ : state)
    {
        for (int32_t id : ids)
            benchmark::DoNotOptimize(map.Find(id)->value);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCameras);
}
BENCHMARK(BM_PerCameraMapFind_Engine);

void BM_PerCameraMapFind_Baseline(benchmark::State& state)
{
    std::unordered_map<int, void*> map;
    const std::vector<int32_t> ids = CameraIDs();
    for (int32_t id : ids)
        map[id] = &map;
    for (auto _ : state)
    {
        for (int32_t id : ids)
            benchmark::DoNotOptimize(map.find(id)->second);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCameras);
}
BENCHMARK(BM_PerCameraMapFind_Baseline);

// The least a lookup of the map can do, on plain structures: the key's hash by the six-step
// integer hash the map's buckets are placed by, the first bucket (hash >> 3) & mask, and the
// probe (k buckets further at the k-th retry) until the bucket whose hash word and key match,
// over a plain array of the same 16-byte buckets laid out as the map lays them out (the same
// bucket count and insertion rule).
void BM_PerCameraMapFind_Floor(benchmark::State& state)
{
    InitializeMemory();
    struct PlainBucket
    {
        uint32_t hash;
        int32_t key;
        void* value;
    };
    const std::vector<int32_t> ids = CameraIDs();
    uint32_t bucketCount = 0;
    {
        PerCameraRenderDataMap map(kMemRenderer);
        for (int32_t id : ids)
            map.GetOrCreate(id);
        bucketCount = map.GetBucketCount();
    }
    const uint32_t mask = bucketCount - 1;
    std::vector<PlainBucket> buckets(bucketCount, PlainBucket{PerCameraRenderDataMap::kNeverUsed, 0, nullptr});
    for (int32_t id : ids)
    {
        const uint32_t hash = PerCameraRenderDataMap::Hash(id) & ~3u;
        uint32_t index = (hash >> 3) & mask;
        for (uint32_t step = 1; buckets[index].hash != PerCameraRenderDataMap::kNeverUsed; ++step)
            index = (index + step) & mask;
        buckets[index] = PlainBucket{hash, id, &buckets};
    }
    for (auto _ : state)
    {
        for (int32_t id : ids)
        {
            const uint32_t hash = PerCameraRenderDataMap::Hash(id) & ~3u;
            uint32_t index = (hash >> 3) & mask;
            for (uint32_t step = 1; buckets[index].hash != hash || buckets[index].key != id; ++step)
                index = (index + step) & mask;
            benchmark::DoNotOptimize(buckets[index].value);
        }
    }
    state.counters["buckets"] = double(bucketCount);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCameras);
}
BENCHMARK(BM_PerCameraMapFind_Floor);

std::vector<Vector3f> Positions()
{
    std::vector<Vector3f> positions(kPositions);
    for (uint32_t i = 0; i < kPositions; ++i)
        positions[i] = Vector3f(float(i % 256), float(i / 256), 0.0f);
    return positions;
}

void BM_SetVerticesSameCount_Engine(benchmark::State& state)
{
    InitializeMemory();
    Mesh* mesh = ONDREL_NEW(Mesh, kMemBaseObject)(kMemBaseObject);
    const std::vector<Vector3f> positions = Positions();
    mesh->SetVertices(positions.data(), kPositions);
    for (auto _ : state)
    {
        mesh->SetVertices(positions.data(), kPositions);
        benchmark::DoNotOptimize(mesh->GetVertexData().GetDataPtr());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPositions * sizeof(Vector3f));
    ONDREL_DELETE(mesh, kMemBaseObject);
}
BENCHMARK(BM_SetVerticesSameCount_Engine);

void BM_SetVerticesSameCount_Baseline(benchmark::State& state)
{
    const std::vector<Vector3f> positions = Positions();
    std::vector<Vector3f> stored(kPositions);
    for (auto _ : state)
    {
        std::memcpy(stored.data(), positions.data(), kPositions * sizeof(Vector3f));
        benchmark::DoNotOptimize(stored.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPositions * sizeof(Vector3f));
}
BENCHMARK(BM_SetVerticesSameCount_Baseline);

Hash128 SystemHash(int system)
{
    Hash128 hash;
    std::memcpy(hash.bytes, &system, sizeof(system));
    return hash;
}

// Ten scenes, each of 1,000 systems with one renderer record and one atlas per 100 systems.
GISceneMapping TenScenes()
{
    GISceneMapping scene;
    for (int i = 0; i < kSystemsPerScene; ++i)
    {
        GIRendererInformation renderer;
        renderer.systemId = i;
        scene.GetRenderers().push_back(renderer);
        GISystemInformation system;
        system.rendererIndex = static_cast<uint32_t>(i);
        system.rendererSize = 1;
        system.atlasIndex = i / 100;
        system.inputSystemHash = SystemHash(i);
        scene.GetSystems().push_back(system);
    }
    for (int a = 0; a < kSystemsPerScene / 100; ++a)
    {
        GISystemAtlasInformation atlas;
        atlas.firstSystemId = a * 100;
        scene.GetSystemAtlases().push_back(atlas);
    }
    GISceneMapping mapping;
    for (int s = 0; s < kScenes; ++s)
    {
        for (int i = 0; i < kSystemsPerScene; ++i)
            scene.GetRenderers()[i].renderer.SetInstanceID(2 * (s * kSystemsPerScene + i) + 2);
        mapping.AppendScene(s + 1, scene);
    }
    return mapping;
}

void BM_RemoveSceneRange_Engine(benchmark::State& state)
{
    InitializeMemory();
    const GISceneMapping source = TenScenes();
    GISceneMapping mapping;
    for (auto _ : state)
    {
        state.PauseTiming();
        mapping = source;
        state.ResumeTiming();
        benchmark::DoNotOptimize(mapping.RemoveSceneRange(kRemovedScene));
    }
}
BENCHMARK(BM_RemoveSceneRange_Engine);

// Baseline: the same records in std::vectors, the same erases and renumbering, and the sorted
// renderer index brought up to date (records of the removed span dropped, later ones moved).
struct PlainMapping
{
    std::vector<GIRendererInformation> renderers;
    std::vector<GISystemInformation> systems;
    std::vector<GISystemAtlasInformation> atlases;
    std::vector<SceneRange> ranges;
    std::vector<std::pair<int32_t, int32_t>> index;
};

void BM_RemoveSceneRange_Baseline(benchmark::State& state)
{
    const GISceneMapping engine = TenScenes();
    PlainMapping source;
    source.renderers.assign(engine.GetRenderers().begin(), engine.GetRenderers().end());
    source.systems.assign(engine.GetSystems().begin(), engine.GetSystems().end());
    source.atlases.assign(engine.GetSystemAtlases().begin(), engine.GetSystemAtlases().end());
    source.ranges.assign(engine.GetSceneRanges().begin(), engine.GetSceneRanges().end());
    for (size_t i = 0; i < source.renderers.size(); ++i)
        source.index.emplace_back(source.renderers[i].renderer.GetInstanceID(), int32_t(i));
    PlainMapping m;
    for (auto _ : state)
    {
        state.PauseTiming();
        m = source;
        state.ResumeTiming();
        const SceneRange range = m.ranges[kRemovedScene];
        m.ranges.erase(m.ranges.begin() + kRemovedScene);
        const int s0 = range.firstIndex, n = range.count;
        const uint32_t r0 = m.systems[s0].rendererIndex;
        const uint32_t u = m.systems[s0 + n - 1].rendererIndex + m.systems[s0 + n - 1].rendererSize - r0;
        int amin = int(m.atlases.size()), amax = 0;
        for (int i = s0; i < s0 + n; ++i)
        {
            amin = std::min(amin, m.systems[i].atlasIndex);
            amax = std::max(amax, m.systems[i].atlasIndex);
        }
        const int v = amax - amin + 1;
        m.renderers.erase(m.renderers.begin() + r0, m.renderers.begin() + r0 + u);
        m.systems.erase(m.systems.begin() + s0, m.systems.begin() + s0 + n);
        m.atlases.erase(m.atlases.begin() + amin, m.atlases.begin() + amax + 1);
        for (size_t i = r0; i < m.renderers.size(); ++i)
            m.renderers[i].systemId -= n;
        for (size_t i = s0; i < m.systems.size(); ++i)
        {
            m.systems[i].rendererIndex -= u;
            m.systems[i].atlasIndex -= v;
        }
        for (size_t i = amin; i < m.atlases.size(); ++i)
            m.atlases[i].firstSystemId -= n;
        for (size_t i = kRemovedScene; i < m.ranges.size(); ++i)
            m.ranges[i].firstIndex -= n;
        size_t kept = 0;
        for (const auto& entry : m.index)
        {
            if (uint32_t(entry.second) >= r0 && uint32_t(entry.second) < r0 + u)
                continue;
            m.index[kept++] = {entry.first, uint32_t(entry.second) >= r0 + u ? entry.second - int32_t(u) : entry.second};
        }
        m.index.resize(kept);
        benchmark::DoNotOptimize(m.index.data());
    }
}
BENCHMARK(BM_RemoveSceneRange_Baseline);
} // namespace GIRecordsBenchmarkDetail

// The shadow paths that run per camera and per shadowed light, each beside the plain loop that
// does the same work in this program:
// - caster culling of 10,000 renderers for one directional light on 4 workers against one thread
//   testing the same boxes with IntersectAABBPackedPlanes and the layer mask, writing the same
//   index list;
// - renderer culling of 100,000 renderers in five lists on 4 workers against the same kind of
//   single-thread loop over the camera's planes;
// - the key building and sort of 4,096 shadow caster items against std::sort of the same
//   precomputed 64-bit keys.
// Each culling case also has the engine's own culling on the calling thread alone, which shows
// what the jobs have to split. The floor cases do only what any implementation must do (the
// largest caster sub-job alone; the sort items' keys and their sort on plain records; the sort of
// ready items alone) and so bound the engine's ratios from below.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Platform/Simd/Simd4.h"
#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererCullingJobs.h"
#include "Runtime/Camera/RendererSceneEntry.h"
#include "Runtime/Camera/Shadows/ShadowCasterCulling.h"
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Thread.h"

namespace
{
constexpr int kCasterCount = 10000;
constexpr int kListCount = 5;
constexpr int kRenderersPerList = 20000;
constexpr int kSortItemCount = 4096;

Plane PlaneFromRow(const Matrix4x4f& m, int row, float sign)
{
    Vector3f n(m.Get(3, 0) + sign * m.Get(row, 0), m.Get(3, 1) + sign * m.Get(row, 1), m.Get(3, 2) + sign * m.Get(row, 2));
    float d = m.Get(3, 3) + sign * m.Get(row, 3);
    const float length = Magnitude(n);
    return Plane(n / length, d / length);
}

struct RendererList
{
    std::vector<RendererSceneEntry> entries;
    std::vector<AABB> bounds;
    std::vector<int32_t> visible;
};

struct ShadowWorld
{
    CameraShadowParams camera;
    SharedLightData* sun = nullptr;
    RendererList casters;
    RendererList lists[kListCount];
    std::vector<RenderNode> nodes;
    std::vector<ShadowCasterPart> parts;
    std::vector<ShadowCasterRange> ranges;

    static void Fill(RendererList& list, int count, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> position(-120.0f, 120.0f);
        for (int i = 0; i < count; ++i)
        {
            RendererSceneEntry entry;
            entry.renderer = reinterpret_cast<BaseRenderer*>(0x10);
            entry.layer = i % 9 == 0 ? 4 : 0;
            entry.cullingFlags = 1u << RendererSceneEntry::kCastShadowsShift;
            list.entries.push_back(entry);
            list.bounds.emplace_back(Vector3f(position(random), position(random) * 0.2f, position(random)), Vector3f(1, 1, 1));
        }
        list.visible.assign(size_t(count), 0);
    }

    ShadowWorld()
    {
        InitializeMemory();
        SetMainThreadID();
        SetProcessorCountOverride(5); // 4 workers
        CreateJobSystem();
        // A camera at the origin looking down -z: 60 degrees, near 0.3, far 200, shadows to 80.
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.5f, 0.3f, 200.0f);
        camera.cameraToWorld.SetIdentity();
        camera.viewProjection = projection;
        InvertMatrix4x4Full(camera.viewProjection, camera.clipToWorld);
        const int rows[6] = {0, 0, 1, 1, 2, 2};
        const float signs[6] = {1, -1, 1, -1, 1, -1};
        for (int i = 0; i < 6; ++i)
            camera.frustumPlanes[i] = camera.receiverPlanes[i] = PlaneFromRow(camera.viewProjection, rows[i], signs[i]);
        camera.farPlaneBase = camera.frustumPlanes[5].m_Distance - 200.0f;
        camera.frustumPlanes[5].m_Distance = camera.receiverPlanes[5].m_Distance = camera.farPlaneBase + 80.0f;
        camera.shadowDistance = 80.0f;
        camera.projectionNear = camera.nearClip = 0.3f;
        camera.projectionFar = camera.farClip = 200.0f;
        camera.shadowDistanceOverFar = 80.0f / 200.0f;
        camera.cameraFov = 60.0f;
        camera.cullingMask = ~(1u << 4);

        sun = SharedLightData::Create(kMemDefault);
        sun->m_Type = kLightDirectional;
        const Vector3f forward = Normalize(Vector3f(0.3f, -1.0f, -0.4f));
        const Vector3f right = Normalize(Cross(Vector3f(0, 1, 0), forward));
        sun->m_LocalToWorld.SetPositionAndBasis(Vector3f(), right, Cross(forward, right), forward);
        Fill(casters, kCasterCount, 1);
        for (int i = 0; i < kListCount; ++i)
            Fill(lists[i], kRenderersPerList, 10 + unsigned(i));

        // Sort items: 4,096 nodes, one range each, spread in depth, over 8 shaders.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> depth(-80.0f, -1.0f);
        nodes.resize(kSortItemCount);
        for (int i = 0; i < kSortItemCount; ++i)
        {
            RenderNode node{};
            node.worldBounds = AABB(Vector3f(0, 0, depth(random)), Vector3f(0.5f, 0.5f, 0.5f));
            node.rendererFlags = (1u << 6) | 1u;
            node.batchingKey = uint32_t(i % 5);
            nodes[size_t(i)] = node;
            ranges.push_back(ShadowCasterRange{i % 3, 0, nullptr, nullptr, uint32_t(1 + i % 8)});
        }
        for (int i = 0; i < kSortItemCount; ++i)
            parts.push_back(ShadowCasterPart{&nodes[size_t(i)].worldBounds, i, 1, i, i + 1});
    }
};

ShadowWorld& World()
{
    static ShadowWorld world;
    return world;
}

void BM_ShadowCasterCulling_Engine(benchmark::State& state)
{
    ShadowWorld& world = World();
    ShadowCasterCullingContext context;
    context.camera = &world.camera;
    context.lists[kDynamicRendererList] =
        RendererCullData{world.casters.entries.data(), world.casters.bounds.data(), uint32_t(kCasterCount)};
    ShadowCasterCullingLight record;
    SetupLightCullingParameters(*world.sun, context, record);
    for (auto _ : state)
    {
        ScheduleShadowCasterCulling(&record, 0, 1, context);
        SyncFence(record.fence);
        benchmark::DoNotOptimize(record.casters[kDynamicRendererList].size);
    }
    state.counters["kept"] = double(record.casters[kDynamicRendererList].size);
    state.SetItemsProcessed(state.iterations() * kCasterCount);
}
BENCHMARK(BM_ShadowCasterCulling_Engine)->UseRealTime();

void BM_ShadowCasterCulling_Baseline(benchmark::State& state)
{
    ShadowWorld& world = World();
    ShadowCasterCullingContext context;
    context.camera = &world.camera;
    ShadowCasterCullingLight record;
    SetupLightCullingParameters(*world.sun, context, record);
    PackedPlanes4 packed[3];
    const int padded = PackPlanes(record.planes, record.planeCount, packed);
    std::vector<int32_t> out(kCasterCount);
    int kept = 0;
    for (auto _ : state)
    {
        kept = 0;
        for (int i = 0; i < kCasterCount; ++i)
        {
            if ((record.info.cullingMask & (1u << (world.casters.entries[size_t(i)].layer & 31))) != 0 &&
                IntersectAABBPackedPlanes(world.casters.bounds[size_t(i)], packed, padded))
                out[size_t(kept++)] = i;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["kept"] = double(kept);
    state.SetItemsProcessed(state.iterations() * kCasterCount);
}
BENCHMARK(BM_ShadowCasterCulling_Baseline)->UseRealTime();

// The engine's culling of the same list on the calling thread alone: what the jobs split.
void BM_ShadowCasterCulling_EngineOneThread(benchmark::State& state)
{
    ShadowWorld& world = World();
    ShadowCasterCullingContext context;
    context.camera = &world.camera;
    const RendererCullData list{world.casters.entries.data(), world.casters.bounds.data(), uint32_t(kCasterCount)};
    ShadowCasterCullingLight record;
    SetupLightCullingParameters(*world.sun, context, record);
    std::vector<int32_t> out(kCasterCount);
    int kept = 0;
    for (auto _ : state)
    {
        MinMaxAABB bounds;
        kept = CullShadowCasterRange(record, context, list, 0, kCasterCount, out.data(), &bounds);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(bounds);
    }
    state.counters["kept"] = double(kept);
    state.SetItemsProcessed(state.iterations() * kCasterCount);
}
BENCHMARK(BM_ShadowCasterCulling_EngineOneThread)->UseRealTime();

// The least the jobs can take: none of them ends before the largest of the sub-jobs the list is
// cut into (at least 4,096 casters each, so 3 for 10,000), and that sub-job does at least the
// baseline's mask and plane test plus, per caster, the cast-shadows mode from the culling word
// and, per kept caster, the union of its box into the light's caster bounds. Here that sub-job
// runs alone on the calling thread, with no scheduling, no wake-up and no combine step.
void BM_ShadowCasterCulling_FloorLargestSubJob(benchmark::State& state)
{
    ShadowWorld& world = World();
    ShadowCasterCullingContext context;
    context.camera = &world.camera;
    ShadowCasterCullingLight record;
    SetupLightCullingParameters(*world.sun, context, record);
    PackedPlanes4 packed[3];
    const int padded = PackPlanes(record.planes, record.planeCount, packed);
    BlockRange ranges[16];
    const int rangeCount = SplitIntoBlockRangesWithMinIndices(ranges, kCasterCount, kMinShadowCastersPerJob);
    BlockRange largest = ranges[0];
    for (int r = 1; r < rangeCount; ++r)
        if (ranges[r].rangeSize > largest.rangeSize)
            largest = ranges[r];
    std::vector<int32_t> out(kCasterCount);
    int kept = 0;
    for (auto _ : state)
    {
        kept = 0;
        float minimum[3] = {INFINITY, INFINITY, INFINITY}, maximum[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (int i = largest.startIndex; i < largest.startIndex + largest.rangeSize; ++i)
        {
            const RendererSceneEntry& entry = world.casters.entries[size_t(i)];
            if ((entry.cullingFlags >> RendererSceneEntry::kCastShadowsShift) == 0 ||
                (record.info.cullingMask & (1u << (entry.layer & 31))) == 0)
                continue;
            const AABB& box = world.casters.bounds[size_t(i)];
            if (!IntersectAABBPackedPlanes(box, packed, padded))
                continue;
            out[size_t(kept++)] = i;
            for (int k = 0; k < 3; ++k)
            {
                minimum[k] = std::min(minimum[k], box.m_Center[k] - box.m_Extent[k]);
                maximum[k] = std::max(maximum[k], box.m_Center[k] + box.m_Extent[k]);
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(minimum);
        benchmark::DoNotOptimize(maximum);
    }
    state.counters["subJobs"] = double(rangeCount);
    state.counters["kept"] = double(kept);
    state.SetItemsProcessed(state.iterations() * largest.rangeSize);
}
BENCHMARK(BM_ShadowCasterCulling_FloorLargestSubJob)->UseRealTime();

// The culling input of the world's camera: its six planes and masks, every scene.
RendererCullingInput CameraCullingInput(const ShadowWorld& world)
{
    RendererCullingInput input;
    input.planes = world.camera.frustumPlanes;
    input.planeCount = 6;
    input.cullingMask = world.camera.cullingMask;
    input.sceneMask = ~0ull;
    return input;
}

void BM_RendererCulling_Engine(benchmark::State& state)
{
    ShadowWorld& world = World();
    const RendererCullingInput input = CameraCullingInput(world);
    RendererCullData data[kRendererListCount];
    IndexList visible[kRendererListCount];
    for (int i = 0; i < kListCount; ++i)
    {
        data[i] = RendererCullData{world.lists[i].entries.data(), world.lists[i].bounds.data(), uint32_t(kRenderersPerList)};
        visible[i] = IndexList{world.lists[i].visible.data(), 0, kRenderersPerList};
    }
    int total = 0;
    for (auto _ : state)
    {
        JobFence fences[kRendererListCount];
        const int count = ScheduleRendererCullingJobs(data, input, visible, fences, JobFence());
        for (int i = 0; i < count; ++i)
            SyncFence(fences[i]);
        total = 0;
        for (const IndexList& list : visible)
            total += list.size;
        benchmark::DoNotOptimize(total);
    }
    state.counters["visible"] = double(total);
    state.SetItemsProcessed(state.iterations() * kListCount * kRenderersPerList);
}
BENCHMARK(BM_RendererCulling_Engine)->UseRealTime();

// The engine's culling of the five lists on the calling thread alone: what the jobs split.
void BM_RendererCulling_EngineOneThread(benchmark::State& state)
{
    ShadowWorld& world = World();
    const RendererCullingInput input = CameraCullingInput(world);
    int total = 0;
    for (auto _ : state)
    {
        total = 0;
        for (RendererList& list : world.lists)
        {
            IndexList visible{list.visible.data(), 0, kRenderersPerList};
            CullRendererList(RendererCullData{list.entries.data(), list.bounds.data(), uint32_t(kRenderersPerList)}, input, visible);
            total += visible.size;
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["visible"] = double(total);
    state.SetItemsProcessed(state.iterations() * kListCount * kRenderersPerList);
}
BENCHMARK(BM_RendererCulling_EngineOneThread)->UseRealTime();

void BM_RendererCulling_Baseline(benchmark::State& state)
{
    ShadowWorld& world = World();
    PackedPlanes4 packed[2];
    const int padded = PackPlanes(world.camera.frustumPlanes, 6, packed);
    std::vector<int32_t> out(kRenderersPerList);
    int total = 0;
    for (auto _ : state)
    {
        total = 0;
        for (const RendererList& list : world.lists)
        {
            int kept = 0;
            for (int i = 0; i < kRenderersPerList; ++i)
            {
                if ((world.camera.cullingMask & (1u << (list.entries[size_t(i)].layer & 31))) != 0 &&
                    IntersectAABBPackedPlanes(list.bounds[size_t(i)], packed, padded))
                    out[size_t(kept++)] = i;
            }
            total += kept;
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["visible"] = double(total);
    state.SetItemsProcessed(state.iterations() * kListCount * kRenderersPerList);
}
BENCHMARK(BM_RendererCulling_Baseline)->UseRealTime();

void BM_ShadowCasterSort_Engine(benchmark::State& state)
{
    ShadowWorld& world = World();
    std::vector<ShadowCasterSortItem> items(kSortItemCount);
    for (auto _ : state)
    {
        // What DrawShadowCasters does before it draws: the items of the split's parts, then the sort.
        const int count = CollectShadowCasterItems(1, world.parts.data(), kSortItemCount, nullptr, world.nodes.data(),
            world.ranges.data(), world.camera.viewProjection, items.data());
        SortShadowCasterItems(items.data(), count);
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * kSortItemCount);
}
BENCHMARK(BM_ShadowCasterSort_Engine);

void BM_ShadowCasterSort_Baseline(benchmark::State& state)
{
    ShadowWorld& world = World();
    std::vector<uint64_t> keys;
    for (int i = 0; i < kSortItemCount; ++i)
        keys.push_back(BuildShadowSortKey(MakeShadowSortKeyInput(world.nodes[size_t(i)], world.ranges[size_t(i)], world.camera.viewProjection)));
    std::vector<uint64_t> work(keys.size());
    for (auto _ : state)
    {
        std::copy(keys.begin(), keys.end(), work.begin());
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * kSortItemCount);
}
BENCHMARK(BM_ShadowCasterSort_Baseline);

// Floors must build the keys the engine's collection makes: a floor whose keys differ is skipped.
// Counts the sorted items.
void CheckFloorKeysAndCount(benchmark::State& state, ShadowWorld& world, const std::vector<ShadowCasterSortItem>& items, const char* whose)
{
    std::vector<ShadowCasterSortItem> engine(kSortItemCount);
    const int engineCount = CollectShadowCasterItems(1, world.parts.data(), kSortItemCount, nullptr, world.nodes.data(),
        world.ranges.data(), world.camera.viewProjection, engine.data());
    SortShadowCasterItems(engine.data(), engineCount);
    for (int i = 0; i < engineCount; ++i)
        if (engine[size_t(i)].key != items[size_t(i)].key)
        {
            state.SkipWithError(whose);
            break;
        }
    state.SetItemsProcessed(state.iterations() * kSortItemCount);
}

// The least the key building and sort can do: per part, its filter bit; per caster range, the
// key from the node (its cast-shadows mode, batching field, explicit order and the depth of its
// box's centre through the view-projection) and the range (shader and sub-mesh) into a 16-byte
// item with its part and range; then std::sort of the items by key (itself an introspective
// sort). The node fields the key needs sit together in a plain 24-byte record per node (the
// engine's render nodes spread them over several cache lines), one pass, no four-at-a-time
// depths: any collection and sort of these items does at least this work.
void BM_ShadowCasterSort_Floor(benchmark::State& state)
{
    ShadowWorld& world = World();
    const Matrix4x4f& m = world.camera.viewProjection;
    struct PlainCaster
    {
        Vector3f centre;
        uint32_t rendererFlags;
        uint32_t batchingKey;
        uint32_t sortingKey;
    };
    std::vector<PlainCaster> casters;
    for (const RenderNode& node : world.nodes)
        casters.push_back(PlainCaster{node.worldBounds.m_Center, node.rendererFlags, node.batchingKey, node.sortingKey});
    std::vector<ShadowCasterSortItem> items(kSortItemCount);
    const float z0 = m[2], z1 = m[6], z2 = m[10], z3 = m[14], w0 = m[3], w1 = m[7], w2 = m[11], w3 = m[15];
    const ShadowCasterPart* parts = world.parts.data();
    const ShadowCasterRange* ranges = world.ranges.data();
    for (auto _ : state)
    {
        int count = 0;
        ShadowCasterSortItem* out = items.data();
        for (int p = 0; p < kSortItemCount; ++p)
        {
            const ShadowCasterPart& part = parts[p];
            if ((part.cascadeMask & 1) == 0)
                continue;
            const PlainCaster& node = casters[size_t(part.nodeIndex)];
            const Vector3f& c = node.centre;
            const float d = (z0 * c.x + z1 * c.y + z2 * c.z + z3) / (w0 * c.x + w1 * c.y + w2 * c.z + w3);
            const uint64_t depth = uint64_t(int32_t((d >= 0.0f ? std::min(d, 1.0f) : 0.0f) * 16383.0f));
            const uint64_t nodeKey = (((node.rendererFlags >> 6) & 3u) == 2u ? uint64_t(1) << 63 : 0) |
                (uint64_t(node.batchingKey & 0xFFFFu) << 24);
            for (int r = part.firstRange; r < part.endRange; ++r)
            {
                const ShadowCasterRange& range = ranges[r];
                uint64_t key = nodeKey | (uint64_t(range.shaderIdentity & 0x7FFFFFu) << 40);
                key |= (node.sortingKey >> 16) != 0 ? uint64_t(node.sortingKey & 0xFFFFFFu)
                                                    : ((uint64_t(uint32_t(range.subMeshIndex) & 0xFFu) << 16) | depth);
                out[count++] = ShadowCasterSortItem{key, p, r};
            }
        }
        std::sort(items.begin(), items.begin() + count,
            [](const ShadowCasterSortItem& a, const ShadowCasterSortItem& b) { return a.key < b.key; });
        benchmark::DoNotOptimize(items.data());
    }
    CheckFloorKeysAndCount(state, world, items, "the plain keys differ from the engine's");
}
BENCHMARK(BM_ShadowCasterSort_Floor);

#if ONDREL_SIMD_SSE2
// The floor above with its depths four casters at a time: the node fields the key needs in plain
// arrays, one per field, the four centres' depths through the view-projection in one vector
// (the same operations in the same order, so the same keys), the rest of each key and its items
// as above, then the same std::sort. It bounds the key building and sort from below without
// leaning on the one-at-a-time depth.
void BM_ShadowCasterSort_FloorFourLane(benchmark::State& state)
{
    ShadowWorld& world = World();
    const Matrix4x4f& m = world.camera.viewProjection;
    std::vector<float> centreX, centreY, centreZ;
    std::vector<uint32_t> rendererFlags, batchingKeys, sortingKeys;
    for (const RenderNode& node : world.nodes)
    {
        centreX.push_back(node.worldBounds.m_Center.x);
        centreY.push_back(node.worldBounds.m_Center.y);
        centreZ.push_back(node.worldBounds.m_Center.z);
        rendererFlags.push_back(node.rendererFlags);
        batchingKeys.push_back(node.batchingKey);
        sortingKeys.push_back(node.sortingKey);
    }
    std::vector<ShadowCasterSortItem> items(kSortItemCount);
    const __m128 z0 = _mm_set1_ps(m[2]), z1 = _mm_set1_ps(m[6]), z2 = _mm_set1_ps(m[10]), z3 = _mm_set1_ps(m[14]);
    const __m128 w0 = _mm_set1_ps(m[3]), w1 = _mm_set1_ps(m[7]), w2 = _mm_set1_ps(m[11]), w3 = _mm_set1_ps(m[15]);
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps(), steps = _mm_set1_ps(16383.0f);
    const ShadowCasterPart* parts = world.parts.data();
    const ShadowCasterRange* ranges = world.ranges.data();
    const auto emit = [&](ShadowCasterSortItem* out, int& count, int p, int32_t depthSteps) {
        const ShadowCasterPart& part = parts[p];
        const int n = part.nodeIndex;
        const uint64_t depth = uint64_t(depthSteps);
        const uint64_t nodeKey =
            (((rendererFlags[size_t(n)] >> 6) & 3u) == 2u ? uint64_t(1) << 63 : 0) | (uint64_t(batchingKeys[size_t(n)] & 0xFFFFu) << 24);
        const uint32_t sortingKey = sortingKeys[size_t(n)];
        for (int r = part.firstRange; r < part.endRange; ++r)
        {
            const ShadowCasterRange& range = ranges[r];
            uint64_t key = nodeKey | (uint64_t(range.shaderIdentity & 0x7FFFFFu) << 40);
            key |= (sortingKey >> 16) != 0 ? uint64_t(sortingKey & 0xFFFFFFu)
                                           : ((uint64_t(uint32_t(range.subMeshIndex) & 0xFFu) << 16) | depth);
            out[count++] = ShadowCasterSortItem{key, p, r};
        }
    };
    for (auto _ : state)
    {
        int count = 0;
        ShadowCasterSortItem* out = items.data();
        int p = 0;
        for (; p + 4 <= kSortItemCount; p += 4)
        {
            const int n0 = parts[p].nodeIndex, n1 = parts[p + 1].nodeIndex, n2 = parts[p + 2].nodeIndex, n3 = parts[p + 3].nodeIndex;
            const __m128 x = _mm_setr_ps(centreX[size_t(n0)], centreX[size_t(n1)], centreX[size_t(n2)], centreX[size_t(n3)]);
            const __m128 y = _mm_setr_ps(centreY[size_t(n0)], centreY[size_t(n1)], centreY[size_t(n2)], centreY[size_t(n3)]);
            const __m128 z = _mm_setr_ps(centreZ[size_t(n0)], centreZ[size_t(n1)], centreZ[size_t(n2)], centreZ[size_t(n3)]);
            const __m128 clipZ = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(z0, x), _mm_mul_ps(z1, y)), _mm_mul_ps(z2, z)), z3);
            const __m128 clipW = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(w0, x), _mm_mul_ps(w1, y)), _mm_mul_ps(w2, z)), w3);
            const __m128 d = _mm_div_ps(clipZ, clipW);
            // d >= 0 ? min(d, 1) : 0, NaN to 0, then the 14-bit step by truncation.
            const __m128 clamped = _mm_and_ps(_mm_cmpge_ps(d, zero), _mm_min_ps(one, d));
            alignas(16) int32_t depthSteps[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(depthSteps), _mm_cvttps_epi32(_mm_mul_ps(clamped, steps)));
            for (int lane = 0; lane < 4; ++lane)
                if ((parts[p + lane].cascadeMask & 1) != 0)
                    emit(out, count, p + lane, depthSteps[lane]);
        }
        for (; p < kSortItemCount; ++p)
        {
            if ((parts[p].cascadeMask & 1) == 0)
                continue;
            const int n = parts[p].nodeIndex;
            const float d = (m[2] * centreX[size_t(n)] + m[6] * centreY[size_t(n)] + m[10] * centreZ[size_t(n)] + m[14]) /
                (m[3] * centreX[size_t(n)] + m[7] * centreY[size_t(n)] + m[11] * centreZ[size_t(n)] + m[15]);
            emit(out, count, p, int32_t((d >= 0.0f ? std::min(d, 1.0f) : 0.0f) * 16383.0f));
        }
        std::sort(items.begin(), items.begin() + count,
            [](const ShadowCasterSortItem& a, const ShadowCasterSortItem& b) { return a.key < b.key; });
        benchmark::DoNotOptimize(items.data());
    }
    CheckFloorKeysAndCount(state, world, items, "the four-lane keys differ from the engine's");
}
BENCHMARK(BM_ShadowCasterSort_FloorFourLane);
#endif

// The sort alone: the same 16-byte items with their keys already built, copied in and sorted by
// key with std::sort, as the baseline copies in and sorts its bare keys.
void BM_ShadowCasterSort_FloorSortOnly(benchmark::State& state)
{
    ShadowWorld& world = World();
    std::vector<ShadowCasterSortItem> built(kSortItemCount);
    const int count = CollectShadowCasterItems(1, world.parts.data(), kSortItemCount, nullptr, world.nodes.data(),
        world.ranges.data(), world.camera.viewProjection, built.data());
    std::vector<ShadowCasterSortItem> items(built.size());
    for (auto _ : state)
    {
        std::copy(built.begin(), built.begin() + count, items.begin());
        std::sort(items.begin(), items.begin() + count,
            [](const ShadowCasterSortItem& a, const ShadowCasterSortItem& b) { return a.key < b.key; });
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * kSortItemCount);
}
BENCHMARK(BM_ShadowCasterSort_FloorSortOnly);
} // namespace

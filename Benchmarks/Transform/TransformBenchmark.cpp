// Transform costs against plain baselines: the world position of a depth-8 transform against the
// same walk (the leaf's origin moved up through each level's TRS matrix), and apart from it the
// algorithmic gain over seven full 4x4 products; the parallel change collection over 1,000 hierarchies against a one-thread
// scan of the same masks, and a leaf's SetLocalPosition against a flag write plus a vector push.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
struct Setup
{
    TransformChangeDispatch dispatch;
    int system = -1;
    std::vector<Transform*> chain;
    std::vector<Transform*> roots;
    std::vector<TransformHierarchy*> hierarchies;
    Setup()
    {
        SetTransformChangeDispatch(&dispatch);
        system = dispatch.RegisterSystem("bench", TransformChangeDispatch::kTranslationChange);
        for (int i = 0; i < 8; ++i)
        {
            chain.push_back(new Transform(kMemBaseObject));
            chain.back()->SetSerializedLocalValues(Vector3f(1.0f, 0.5f * i, 0.0f), NormalizeTransformRotation(Quaternionf(0.1f, 0.2f * i, 0.0f, 1.0f)),
                Vector3f(1.1f, 1.0f, 0.9f));
            if (i > 0)
                chain[i - 1]->AttachChildInternal(*chain[i]);
        }
        BuildTransformHierarchy(*chain[0]);
        for (int h = 0; h < 1000; ++h)
        {
            Transform* root = new Transform(kMemBaseObject);
            for (int c = 0; c < 99; ++c)
                root->AttachChildInternal(*new Transform(kMemBaseObject));
            BuildTransformHierarchy(*root);
            TransformHierarchy& hierarchy = *root->GetTransformAccess().hierarchy;
            for (uint32_t i = 0; i < 100; ++i)
                dispatch.SetSystemInterested(hierarchy, i, system, true);
            roots.push_back(root);
            hierarchies.push_back(&hierarchy);
        }
    }
    void MarkAll()
    {
        const uint64_t bit = uint64_t(1) << system;
        for (Transform* root : roots)
        {
            TransformHierarchy& h = *root->GetTransformAccess().hierarchy;
            for (uint32_t i = 0; i < 100; ++i)
                h.changedSystems[i] |= bit;
            h.pendingSystems |= bit;
            dispatch.QueueHierarchy(h);
        }
    }
};

Setup& GetSetup()
{
    static Setup* setup = new Setup;
    return *setup;
}

void BM_WorldPositionDepth8_Engine(benchmark::State& state)
{
    Transform* leaf = GetSetup().chain.back();
    for (auto _ : state)
        benchmark::DoNotOptimize(leaf->GetPosition());
}
BENCHMARK(BM_WorldPositionDepth8_Engine);

std::vector<Matrix4x4f> LocalMatrices()
{
    std::vector<Matrix4x4f> locals;
    for (Transform* t : GetSetup().chain)
    {
        Matrix4x4f m;
        m.SetTRS(t->GetLocalPosition(), t->GetLocalRotation(), t->GetLocalScale());
        locals.push_back(m);
    }
    return locals;
}

// The engine's algorithm in plain form: one point carried from the leaf up to the root.
void BM_WorldPositionDepth8_Baseline(benchmark::State& state)
{
    const std::vector<Matrix4x4f> locals = LocalMatrices();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(locals.data());
        Vector3f p = locals.back().GetPosition();
        for (size_t level = locals.size() - 1; level-- > 0;)
        {
            const Matrix4x4f& m = locals[level];
            p = Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
        }
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_WorldPositionDepth8_Baseline);

// The algorithmic gain, named apart: composing the full world matrix with seven 4x4 products.
void BM_WorldPositionDepth8_BaselineMatrixProducts(benchmark::State& state)
{
    const std::vector<Matrix4x4f> locals = LocalMatrices();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(locals.data());
        Matrix4x4f world = locals[0];
        for (size_t level = 1; level < locals.size(); ++level)
        {
            Matrix4x4f product;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                {
                    float sum = 0.0f;
                    for (int k = 0; k < 4; ++k)
                        sum += world.Get(r, k) * locals[level].Get(k, c);
                    product.Get(r, c) = sum;
                }
            world = product;
        }
        benchmark::DoNotOptimize(world.GetPosition());
    }
}
BENCHMARK(BM_WorldPositionDepth8_BaselineMatrixProducts);

// One counter per job on its own cache line, as a consumer keeps per-job output.
struct alignas(64) JobCount
{
    uint32_t value;
};
void CountBatch(void* userData, unsigned jobIndex, const TransformAccess*, const uint64_t*, uint32_t count)
{
    if (userData != nullptr)
        static_cast<JobCount*>(userData)[jobIndex].value += count;
}

void CollectChangesEngine(benchmark::State& state)
{
    Setup& s = GetSetup();
    SetMainThreadID();
    SetProcessorCountOverride(int(state.range(0)) + 1); // the argument is the worker count
    CreateJobSystem();
    const uint64_t bit = uint64_t(1) << s.system;
    for (auto _ : state)
    {
        state.PauseTiming();
        s.MarkAll();
        state.ResumeTiming();
        JobCount counts[TransformChangeDispatch::kMaxJobs] = {};
        s.dispatch.ForEachChangedTransform(bit, &CountBatch, counts);
        benchmark::DoNotOptimize(counts);
    }
    state.counters["workers"] = GetJobQueueThreadCount();
    DestroyJobSystem();
    SetProcessorCountOverride(0);
}

// One thread, the same masks, clearing and batching like the collection. `RunWalk` steps through
// consecutive slots by counting, as the collection does; without it each step waits on the link.
template <bool RunWalk>
void CollectChangesBaseline(benchmark::State& state)
{
    Setup& s = GetSetup();
    const uint64_t bit = uint64_t(1) << s.system;
    for (auto _ : state)
    {
        state.PauseTiming();
        s.MarkAll();
        state.ResumeTiming();
        uint32_t count = 0;
        TransformAccess batch[32];
        uint32_t inBatch = 0;
        // The queued hierarchies, as the dispatch holds them (not through the root transforms,
        // a load the collection does not make).
        for (TransformHierarchy* queued : s.hierarchies)
        {
            TransformHierarchy& h = *queued;
            for (int32_t slot = 0; slot != -1;)
            {
                for (;;) // one run of consecutive slots (a single slot without RunWalk)
                {
                    if (h.changedSystems[slot] & bit)
                    {
                        h.changedSystems[slot] &= ~bit;
                        batch[inBatch++] = TransformAccess{&h, static_cast<uint32_t>(slot)};
                        if (inBatch == 32)
                        {
                            count += inBatch;
                            inBatch = 0;
                            benchmark::DoNotOptimize(batch);
                        }
                    }
                    const int32_t following = h.nextInOrder[slot];
                    if (!RunWalk || following != slot + 1)
                    {
                        slot = following;
                        break;
                    }
                    ++slot;
                }
            }
            h.pendingSystems &= ~bit;
        }
        count += inBatch;
        benchmark::DoNotOptimize(count);
    }
    // Leave the engine's queue as the collection would.
    s.dispatch.ForEachChangedTransform(bit, &CountBatch, nullptr);
}

void BM_CollectChanges_Engine(benchmark::State& state)
{
    CollectChangesEngine(state);
}
BENCHMARK(BM_CollectChanges_Engine)->Arg(8)->Arg(2)->UseRealTime();

void BM_CollectChanges_Baseline(benchmark::State& state)
{
    CollectChangesBaseline<false>(state);
}
BENCHMARK(BM_CollectChanges_Baseline)->UseRealTime();

// The same collection against a one-thread scan that walks like it: the parallel part alone.
void BM_CollectChangesSameWalk_Engine(benchmark::State& state)
{
    CollectChangesEngine(state);
}
BENCHMARK(BM_CollectChangesSameWalk_Engine)->Arg(8)->Arg(2)->UseRealTime();

void BM_CollectChangesSameWalk_Baseline(benchmark::State& state)
{
    CollectChangesBaseline<true>(state);
}
BENCHMARK(BM_CollectChangesSameWalk_Baseline)->UseRealTime();

void BM_SetLocalPosition_Engine(benchmark::State& state)
{
    Transform* leaf = GetSetup().chain.back();
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        leaf->SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
    }
}
BENCHMARK(BM_SetLocalPosition_Engine);

void BM_SetLocalPosition_Baseline(benchmark::State& state)
{
    std::vector<uint8_t> flags(8, 0);
    std::vector<Transform*> queue;
    queue.reserve(1024);
    Transform* leaf = GetSetup().chain.back();
    float x = 0.0f;
    Vector3f stored;
    for (auto _ : state)
    {
        x += 1.0f;
        stored = Vector3f(x, 0.0f, 0.0f);
        benchmark::DoNotOptimize(stored);
        flags[7] = 1;
        if (queue.size() == 1024)
            queue.clear();
        queue.push_back(leaf);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SetLocalPosition_Baseline);
} // namespace

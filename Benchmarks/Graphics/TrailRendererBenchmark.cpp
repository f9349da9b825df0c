// Trail point recording: 1,000 moving trails through the change-dispatch jobs on 8 and 2 workers
// against a main-thread loop over the same trails (world position, record, expire, bounds).
// TrailAddPointsWithCollection1000 is the like-for-like pair: its baseline also walks the queued
// hierarchies and clears the system's bits, as the engine's pass must. TrailAddPoints1000's
// baseline skips that walk (it drops the changes untimed), so it measures the pass with its
// collection against the recording alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "Platform/Threads/ProcessorCount.h"
#include "Benchmarks/Support/JobWorkers.h"
#include "Benchmarks/Support/RendererWorld.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
constexpr int kTrailCount = 1000;

class StepClock : public IDelayedCallClock
{
public:
    double GetFixedTime() override { return now; }
    double GetFrameTime() override { return now; }
    double GetCurTime() override { return now; }
    int32_t GetFrameCount() override { return 0; }
    double now = 0.0;
};

template <class T>
T* Make(const TypeRecord& type)
{
    return static_cast<T*>(Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault));
}

struct World
{
    StepClock clock;
    std::vector<TrailRenderer*> trails;
    std::vector<Transform*> transforms;
    std::vector<TransformHierarchy*> hierarchies;
    int step = 0;

    World()
    {
        InitializeRendererWorld();
        TrailRenderer::InitializeClass();
        GetMessageHandler().ResolveCallbacks();
        SetDelayedCallClock(&clock);
        SetProcessorCountOverride(9); // 8 workers
        CreateJobSystem();

        // Each trail sits under a two-deep parent chain, keeps about 20 points alive.
        for (int i = 0; i < kTrailCount; ++i)
        {
            GameObject* root = Make<GameObject>(ClassType::GameObject);
            root->AddComponentInternal(Make<Transform>(ClassType::Transform));
            GameObject* go = Make<GameObject>(ClassType::GameObject);
            go->AddComponentInternal(Make<Transform>(ClassType::Transform));
            go->QueryTransform()->SetParent(root->QueryTransform());
            root->QueryTransform()->SetLocalPosition(Vector3f(float(i), 0, 0));
            root->QueryTransform()->SetLocalRotation(Quaternionf(0, 0.3826834f, 0, 0.9238795f));
            TrailRenderer* trail = Make<TrailRenderer>(ClassType::TrailRenderer);
            trail->Reset();
            trail->SetTime(1.0f);
            go->AddComponentInternal(trail);
            root->Activate();
            go->Activate();
            trails.push_back(trail);
            transforms.push_back(go->QueryTransform());
        }
        for (Transform* t : transforms)
            hierarchies.push_back(t->GetTransformAccess().hierarchy);
    }

    // Every trail moves far enough to record a point; the clock advances so that old points expire.
    void MoveAll()
    {
        ++step;
        clock.now = step * 0.05;
        for (int i = 0; i < kTrailCount; ++i)
            transforms[i]->SetLocalPosition(Vector3f(float(step % 64), float(i % 7), 0.0f));
    }
};

World& GetWorld()
{
    static World* world = new World;
    return *world;
}

void BM_TrailAddPoints1000_Engine(benchmark::State& state)
{
    World& w = GetWorld();
    RestartJobSystemWithWorkers(int(state.range(0))); // the argument is the worker count
    TransformChangeDispatch& dispatch = *GetTransformChangeDispatch();
    const int system = TrailRenderer::GetAddPointSystem();
    if (system == -1 || GetJobQueueThreadCount() < 1)
    {
        state.SkipWithError("no add-point system or no workers");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        w.MoveAll();
        state.ResumeTiming();
        dispatch.ForEachChangedTransform(uint64_t(1) << system, &TrailRendererAddPointsJob, nullptr);
    }
    benchmark::DoNotOptimize(w.trails.back()->GetPointCount());
    state.SetItemsProcessed(int64_t(state.iterations()) * kTrailCount);
}

void BM_TrailAddPoints1000_Baseline(benchmark::State& state)
{
    World& w = GetWorld();
    TransformChangeDispatch& dispatch = *GetTransformChangeDispatch();
    const int system = TrailRenderer::GetAddPointSystem();
    for (auto _ : state)
    {
        state.PauseTiming();
        w.MoveAll();
        // The same pending changes are dropped untimed so that both paths start alike.
        dispatch.ForEachChangedTransform(uint64_t(1) << system,
            [](void*, unsigned, const TransformAccess*, const uint64_t*, uint32_t) {}, nullptr);
        state.ResumeTiming();
        for (int i = 0; i < kTrailCount; ++i)
        {
            TrailRenderer& trail = *w.trails[i];
            trail.AddPoint(w.transforms[i]->GetPosition());
            trail.ExpirePoints(false);
            trail.UpdatePointBounds();
        }
    }
    benchmark::DoNotOptimize(w.trails.back()->GetPointCount());
    state.SetItemsProcessed(int64_t(state.iterations()) * kTrailCount);
}
// The same moves with the change collection in both paths: the engine's dispatch jobs against a
// main-thread scan of the queued hierarchies that clears the system's bits and records the trails
// it finds (the work the dispatch does, on one thread).
void BM_TrailAddPointsWithCollection1000_Engine(benchmark::State& state)
{
    BM_TrailAddPoints1000_Engine(state);
}

void BM_TrailAddPointsWithCollection1000_Baseline(benchmark::State& state)
{
    World& w = GetWorld();
    const uint64_t bit = uint64_t(1) << TrailRenderer::GetAddPointSystem();
    for (auto _ : state)
    {
        state.PauseTiming();
        w.MoveAll();
        state.ResumeTiming();
        for (TransformHierarchy* h : w.hierarchies)
        {
            for (int32_t slot = 0; slot != -1; slot = h->nextInOrder[slot])
            {
                if ((h->changedSystems[slot] & bit) == 0)
                    continue;
                h->changedSystems[slot] &= ~bit;
                const TransformAccess access{h, static_cast<uint32_t>(slot)};
                const uint64_t changed = bit;
                TrailRendererAddPointsJob(nullptr, 0, &access, &changed, 1);
            }
        }
    }
    benchmark::DoNotOptimize(w.trails.back()->GetPointCount());
    state.SetItemsProcessed(int64_t(state.iterations()) * kTrailCount);
}
} // namespace

BENCHMARK(BM_TrailAddPoints1000_Engine)->Arg(8)->Arg(2)->UseRealTime();
BENCHMARK(BM_TrailAddPoints1000_Baseline)->UseRealTime();

BENCHMARK(BM_TrailAddPointsWithCollection1000_Engine)->Arg(8)->Arg(2)->UseRealTime();
BENCHMARK(BM_TrailAddPointsWithCollection1000_Baseline)->UseRealTime();

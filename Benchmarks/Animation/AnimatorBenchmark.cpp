// Animators: 1000 generic animators of 64 bones, each in the middle of a cross-fade between two
// states of its controller, through the state-machine and the write pass (the controller's step,
// two clips sampled and blended, the bones written), on one worker and on four; beside a plain
// loop that samples the same two straight-line poses per bone, blends them by the fade's weight
// and writes each bone's position. And the parameter setter by identifier. A program of its own:
// it keeps a script harness, the Animator class, a director and a playing world for the run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Animation/AnimatorRigSupport.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
constexpr int kAnimators = 1000;
constexpr int kBones = 64;
constexpr float kFrame = 1.0f / 60.0f;

DirectorTimeSample g_Sample;
DirectorTimeSample ReadSample()
{
    return g_Sample;
}

struct World
{
    void Start()
    {
        cache = std::make_unique<AnimationBindingCache>();
        SetAnimationBindingCache(cache.get());
        harness = std::make_unique<ScriptHarness::Harness>();
        Animator::InitializeClass();
        GetMessageHandler().ResolveCallbacks();
        DestroyDirectorManager();
        CreateDirectorManager();
        DirectorManager::SetTimeSource(&ReadSample);
        SetIsWorldPlaying(true);
        std::vector<animator_test::Channel> idle, walk;
        for (int b = 0; b < kBones; ++b)
        {
            const std::string path = "b" + std::to_string(b);
            idle.push_back({path, 1, Vector3f(0, float(b), 0), Vector3f(0, float(b), 0)});
            walk.push_back({path, 1, Vector3f(0, float(b), 0), Vector3f(1, float(b), 1)});
        }
        AnimationClip* a = rig.Clip("Idle", 1.0f, idle);
        AnimationClip* b = rig.Clip("Walk", 1.0f, walk);
        // A fade far longer than the run: every frame is a two-state blend.
        AnimatorController* controller = rig.Controller("Idle", "Walk", "moving", 1.0e6f, a, b);
        for (int i = 0; i < kAnimators; ++i)
        {
            GameObject& root = harness->NewGameObject(("Rig" + std::to_string(i)).c_str());
            for (int bone = 0; bone < kBones; ++bone)
            {
                GameObject& child = harness->NewGameObject(("b" + std::to_string(bone)).c_str());
                child.QueryTransform()->SetParent(root.QueryTransform(), 0);
                bones.push_back(child.QueryTransform());
            }
            Animator& animator = *static_cast<Animator*>(AddComponentByName(&root, "Animator", nullptr));
            animator.SetRuntimeAnimatorController(controller);
            animator.SetBool(Animator::StringToHash("moving", 6), true);
            animators.push_back(&animator);
        }
        g_Sample.gameDelta = g_Sample.realDelta = kFrame;
        for (int f = 0; f < 3; ++f)
        {
            DirectorManager& director = *GetDirectorManagerPtr();
            director.SampleFrameTime();
            director.RunPhase(kDirectorPhaseAnimationBegin);
            director.RunPhase(kDirectorPhaseAnimationEnd);
        }
        for (Animator* animator : animators)
            outputs.push_back(animator->GetOutput());
    }

    std::unique_ptr<AnimationBindingCache> cache;
    std::unique_ptr<ScriptHarness::Harness> harness;
    animator_test::RigAssets rig;
    std::vector<Animator*> animators;
    std::vector<Transform*> bones;
    dynamic_array<PlayableOutput*> outputs{kMemTempAlloc};
};

World& GetWorld()
{
    static World* world = [] {
        World* w = new World();
        w->Start();
        return w;
    }();
    return *world;
}

void RunPasses(benchmark::State& state, int workers)
{
    World& world = GetWorld();
    SetProcessorCountOverride(workers + 1);
    DestroyJobSystem();
    CreateJobSystem();
    for (auto _ : state)
    {
        // The controllers' step (the graph's prepare) and both passes of every animator.
        for (Animator* animator : world.animators)
            animator->GetControllerPlayable()->UpdateController(kFrame);
        Animator::UpdateAnimators(world.outputs, true, true, false);
    }
    state.counters["workers"] = GetJobQueueThreadCount();
    state.counters["ns/bone"] = benchmark::Counter(double(kAnimators) * kBones, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    DestroyJobSystem();
    SetProcessorCountOverride(0);
    CreateJobSystem();
}
void BM_AnimatorPasses_Engine(benchmark::State& state)
{
    RunPasses(state, 1);
}
BENCHMARK(BM_AnimatorPasses_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();

// Recorded only: the same passes over four workers (their wake-up costs a share).
void BM_AnimatorPassesFourWorkers(benchmark::State& state)
{
    RunPasses(state, 4);
}
BENCHMARK(BM_AnimatorPassesFourWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain loop: per bone two straight-line poses at the frame's time, blended by the weight,
// written as the bone's local position.
void BM_AnimatorPasses_Baseline(benchmark::State& state)
{
    World& world = GetWorld();
    float time = 0.0f;
    for (auto _ : state)
    {
        time += kFrame;
        const float t = time - float(int(time));
        const float weight = 0.5f;
        for (size_t i = 0; i < world.bones.size(); ++i)
        {
            const float y = float(i % kBones);
            const Vector3f idle(0, y, 0);
            const Vector3f walk(t, y, t);
            world.bones[i]->SetLocalPositionInternal(idle + (walk - idle) * weight, 0);
        }
        benchmark::ClobberMemory();
    }
    state.counters["ns/bone"] = benchmark::Counter(double(kAnimators) * kBones, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnimatorPasses_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AnimatorSetBoolByID(benchmark::State& state)
{
    World& world = GetWorld();
    Animator& animator = *world.animators[0];
    const int32_t id = Animator::StringToHash("moving", 6);
    bool value = true;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(animator.SetBool(id, value));
        value = !value;
    }
    animator.SetBool(id, true);
}
BENCHMARK(BM_AnimatorSetBoolByID);
} // namespace

// The ease evaluation over a designer curve (the smooth in-and-out curve of ease type 17, two keys
// with flat ends): EaseUtil::Evaluate of 1,000 times across 0..1 (the lookup of the type's sampled
// curve, the interpolation between two samples), beside the engine curve's own Evaluate of the
// same curve called directly from C++ for the same times.
#include <benchmark/benchmark.h>

#include "Game/Ease/EaseUtil.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
constexpr int kTimes = 1000;

struct EaseBenchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{"Game.dll"}};
    mr::Ref<Brelloq::EaseCurveSet> set;
    ::AnimationCurve* engineCurve = nullptr;

    EaseBenchWorld()
    {
        set = OndrelEngine::ScriptableObject::CreateInstance<Brelloq::EaseCurveSet>();
        mr::Array<OndrelEngine::Keyframe> keys = mr::Array<OndrelEngine::Keyframe>::New(2);
        keys[0] = OndrelEngine::Keyframe(0, 0);
        keys[1] = OndrelEngine::Keyframe(1, 1);
        mr::Ref<OndrelEngine::AnimationCurve> curve = mr::New<OndrelEngine::AnimationCurve>(keys);
        set->entries->get_Item(17)->curve = curve;
        Brelloq::EaseCurveData::StaticsStorage().instance = mr::New<Brelloq::EaseCurveData>(set);
        Brelloq::EaseUtil::StaticsStorage().initialised = true;
        engineCurve = reinterpret_cast<::AnimationCurve*>(curve->m_Ptr.m_Value);
    }
};

void BM_EaseEvaluateThousandTimes_Engine(benchmark::State& state)
{
    EaseBenchWorld world;
    float sum = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kTimes; ++i)
            sum += Brelloq::EaseUtil::Evaluate(Brelloq::EaseType::Smooth, 0.0f, 1.0f, i / float(kTimes));
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EaseEvaluateThousandTimes_Engine);

void BM_EaseEvaluateThousandTimes_Baseline(benchmark::State& state)
{
    EaseBenchWorld world;
    float sum = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kTimes; ++i)
            sum += 0.0f + (1.0f - 0.0f) * world.engineCurve->Evaluate(i / float(kTimes));
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EaseEvaluateThousandTimes_Baseline);
} // namespace

// The camera rig at rest in the harness (the kit's manager, gesture and touch source beside it, a
// main camera), one harness frame per iteration: the collector's bytes and the engine's
// allocations per frame, beside the bytes of one end-of-frame wait object (the follow routine
// yields the one it made at its start every frame).
#include "Game/App/AppFlowManager.h"
#include "Game/Camera/ZoomCameraRig.h"
#include "Platform/Gestures/InputTouchSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Benchmarks/Support/AllocationCounters.h"
#include "Managed/OndrelEngine/CoreModule/Coroutines.h"

#include <gc/gc.h>

namespace
{
void BM_CameraRigAtRestFrame_Engine(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{"Game.dll", "Gestures.dll"}};
    GameObject& cameraObject = harness.NewGameObject("Main Camera", false);
    cameraObject.SetTagInternal(kMainCameraTag);
    AddComponentOfType(cameraObject, ClassType::Camera);
    cameraObject.Activate();
    harness.AddScript<Gestures::TouchManager>(harness.NewGameObject("touch manager"));
    GameObject& rig = harness.NewGameObject("rig", false);
    harness.AddScript<Gestures::TransformGesture>(rig);
    harness.AddScript<Gestures::InputTouchSource>(rig);
    harness.AddScript<Brelloq::ZoomCameraRig>(rig);
    rig.Activate();
    for (int i = 0; i < 3; ++i)
        harness.Step(1.0f / 60.0f);
    const size_t bytesBefore = GC_get_total_bytes();
    const int64_t engineBefore = EngineAllocations();
    for (auto _ : state)
        harness.Step(1.0f / 60.0f);
    const double frames = static_cast<double>(state.iterations());
    state.counters["collectorBytesPerFrame"] = static_cast<double>(GC_get_total_bytes() - bytesBefore) / frames;
    state.counters["engineAllocationsPerFrame"] = static_cast<double>(EngineAllocations() - engineBefore) / frames;
    const size_t waitBefore = GC_get_total_bytes();
    for (int i = 0; i < 1000; ++i)
        benchmark::DoNotOptimize(mr::New<OndrelEngine::WaitForEndOfFrame>().get());
    state.counters["waitObjectBytes"] = static_cast<double>(GC_get_total_bytes() - waitBefore) / 1000.0;
    harness.DestroyAllObjects();
}
BENCHMARK(BM_CameraRigAtRestFrame_Engine)->Iterations(2000);

// The same harness frame without the rig: what a frame costs with nothing in it.
void BM_CameraRigAtRestFrame_Baseline(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{"Game.dll", "Gestures.dll"}};
    for (int i = 0; i < 3; ++i)
        harness.Step(1.0f / 60.0f);
    const size_t bytesBefore = GC_get_total_bytes();
    for (auto _ : state)
        harness.Step(1.0f / 60.0f);
    state.counters["collectorBytesPerFrame"] = static_cast<double>(GC_get_total_bytes() - bytesBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CameraRigAtRestFrame_Baseline)->Iterations(2000);
} // namespace

// The ease evaluation over a designer curve (the smooth in-and-out curve of ease type 17, two keys
// with flat ends): EaseUtil::Evaluate of 1,000 times across 0..1 (the table lookup, the managed
// curve's binding to its engine curve, the interpolation), beside the engine curve's own Evaluate
// of the same curve called directly from C++ for the same times.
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

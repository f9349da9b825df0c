// The game's most called service functions in the script harness, each beside the plainest way
// to do the same work on the same call path: AppServiceRoot's two getters with a loaded
// configuration beside reading its two static pointers through the statics accessor; and the log
// capture's handler given an unmarked error beside a std::u16string_view starts_with test of the
// marker.
#include <benchmark/benchmark.h>

#include "Game/Services/AppServiceRoot.h"
#include "Game/Services/DebugTools.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
void BM_ServiceRootGetters_Engine(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness({"Game.dll"});
    mr::Ref<Brelloq::AnalyticsConfig> config = OndrelEngine::ScriptableObject::CreateInstance<Brelloq::AnalyticsConfig>();
    Brelloq::AppServiceRoot::set_Instance(config);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Brelloq::AppServiceRoot::get_Settings().ObjectStart());
        benchmark::DoNotOptimize(Brelloq::AppServiceRoot::get_Instance().ObjectStart());
    }
    Brelloq::AppServiceRoot::set_Instance(nullptr);
    OndrelEngine::Object::DestroyImmediate(config);
}
BENCHMARK(BM_ServiceRootGetters_Engine);

// The same two static pointers read through the class's statics accessor, the path every managed
// static read takes (its class-initialisation check included), without the getters' load test.
void BM_ServiceRootGetters_Baseline(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness({"Game.dll"});
    mr::Ref<Brelloq::AnalyticsConfig> config = OndrelEngine::ScriptableObject::CreateInstance<Brelloq::AnalyticsConfig>();
    Brelloq::AppServiceRoot::set_Instance(config);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Brelloq::AppServiceRoot::S().settings.ObjectStart());
        benchmark::DoNotOptimize(Brelloq::AppServiceRoot::S().instance.ObjectStart());
    }
    Brelloq::AppServiceRoot::set_Instance(nullptr);
    OndrelEngine::Object::DestroyImmediate(config);
}
BENCHMARK(BM_ServiceRootGetters_Baseline);

void BM_LogCaptureUnmarked_Engine(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness({"Game.dll"});
    const mr::String message = u"Bridge: the piece could not move to its target"_ms;
    const mr::String stack = u"at Bridge.Move"_ms;
    for (auto _ : state)
    {
        mr::String seen = message;
        benchmark::DoNotOptimize(seen);
        Brelloq::DebugTools::OnLogMessage(seen, stack, OndrelEngine::LogType::Error);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LogCaptureUnmarked_Engine);

void BM_LogCaptureUnmarked_Baseline(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness({"Game.dll"});
    const mr::String message = u"Bridge: the piece could not move to its target"_ms;
    for (auto _ : state)
    {
        mr::String seen = message;
        benchmark::DoNotOptimize(seen);
        const std::u16string_view text = seen.View();
        benchmark::DoNotOptimize(text.starts_with(Brelloq::DebugTools::kReportMarker));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LogCaptureUnmarked_Baseline);
} // namespace

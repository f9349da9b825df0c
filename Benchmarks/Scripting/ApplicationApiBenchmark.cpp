// The script API's logging and random numbers beside their plain forms: Debug.Log of a boxed
// object that the logger's filter drops (nothing is formatted) against an empty managed static
// call with the same argument, and Random.Range against the same xorshift step of the global
// generator and the same mapping inline.
#include <benchmark/benchmark.h>

#include <bit>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Random.h"
#include "Platform/ManagedRuntime/Boxing.h"
#include "Runtime/Math/Random.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/Managed/ObjectModelFixture/ObjectModelFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
struct LoggingWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{ObjectModelFixture::kAssembly}};
    mr::Ref<mr::Object> boxed = mr::Ref<mr::Object>::FromObject(mr::BoxValue(mr::ClassOf<int32_t>(), &kValue));
    static constexpr int32_t kValue = 42;

    LoggingWorld() { OndrelEngine::Debug::get_logger()->set_filterLogType(OndrelEngine::LogType::Warning); }
    ~LoggingWorld() { OndrelEngine::Debug::get_logger()->set_filterLogType(OndrelEngine::LogType::Log); }
};
} // namespace

static void BM_DebugLogFiltered_Engine(benchmark::State& state)
{
    LoggingWorld world;
    for (auto _ : state)
        OndrelEngine::Debug::Log(world.boxed);
}
BENCHMARK(BM_DebugLogFiltered_Engine);

static void BM_DebugLogFiltered_Baseline(benchmark::State& state)
{
    LoggingWorld world;
    for (auto _ : state)
        ObjectModelFixture::EmptyCalls::Sink(world.boxed);
}
BENCHMARK(BM_DebugLogFiltered_Baseline);

static void BM_RandomRange_Engine(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness;
    for (auto _ : state)
        benchmark::DoNotOptimize(OndrelEngine::Random::Range(-3.0f, 7.0f));
}
BENCHMARK(BM_RandomRange_Engine);

static void BM_RandomRange_Baseline(benchmark::State& state)
{
    // The same process-wide generator, stepped and mapped in place.
    Rand& generator = GetGlobalRand();
    const float scale = std::bit_cast<float>(0x34000001u);
    for (auto _ : state)
    {
        const float f = static_cast<float>(generator.Get() & 0x7FFFFFu) * scale;
        benchmark::DoNotOptimize(f * -3.0f + (1.0f - f) * 7.0f);
    }
}
BENCHMARK(BM_RandomRange_Baseline);

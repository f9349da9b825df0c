// Two engine-called helpers beside the plain way to do their work: a 24-character ASCII name's
// property-name identifier through the managed call and its binding, beside zlib's crc32 over the
// same 24 bytes (both count engine and collector allocations in the loop); and ExecuteTasks called
// by name with 20 posted callbacks, the way the player loop calls it each frame (through the
// scripting invoker), beside invoking the 20 delegates directly (only the run is timed: the
// posting happens outside the measured interval; both windows hold the same pair of clock reads).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include <gc/gc.h>
#include <zlib.h>

#include "Benchmarks/Support/AllocationCounters.h"
#include "Managed/OndrelEngine/CoreModule/OndrelSynchronizationContext.h"
#include "Managed/OndrelEngine/CoreModule/PropertyName.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
constexpr const char* kHelperBenchName = "_EmissionColorTextureMap"; // 24 characters
constexpr int kHelperBenchCallbacks = 20;

struct HelperBenchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness;
};

HelperBenchWorld& HelperWorld()
{
    static HelperBenchWorld* world = new HelperBenchWorld();
    return *world;
}

static void BM_PropertyNameAscii_Engine(benchmark::State& state)
{
    HelperWorld();
    const mr::String name = mr::String::FromUtf8(kHelperBenchName);
    const int64_t engineBefore = EngineAllocations();
    const size_t collectorBefore = GC_get_total_bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(OndrelEngine::PropertyNameUtils::PropertyNameFromString(name).id);
    state.counters["engineAllocations"] = static_cast<double>(EngineAllocations() - engineBefore);
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - collectorBefore);
}
BENCHMARK(BM_PropertyNameAscii_Engine);

static void BM_PropertyNameAscii_Baseline(benchmark::State& state)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(kHelperBenchName);
    const uInt length = static_cast<uInt>(std::strlen(kHelperBenchName));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(crc32(0L, bytes, length));
    }
}
BENCHMARK(BM_PropertyNameAscii_Baseline);

// One counter bumped by every callback of both cases.
int64_t g_HelperBenchRuns = 0;

mr::Ref<System::Threading::SendOrPostCallback> NewCountingCallback()
{
    return mr::New<System::Threading::SendOrPostCallback>(mr::FromLambda([](mr::Ref<mr::Object>) { ++g_HelperBenchRuns; }));
}

static void BM_ExecuteTasks20_Engine(benchmark::State& state)
{
    HelperWorld();
    using System::Threading::SynchronizationContext;
    mr::Ref<SynchronizationContext> saved = SynchronizationContext::get_Current();
    SynchronizationContext::SetSynchronizationContext(nullptr);
    ScriptingMethodCall initialize(GetCoreScriptingClasses().initializeSynchronizationContext);
    initialize.Invoke();
    mr::Ref<OndrelEngine::OndrelSynchronizationContext> context =
        mr::As<OndrelEngine::OndrelSynchronizationContext>(mr::Ref<mr::Object>(SynchronizationContext::get_Current()));
    mr::Ref<System::Threading::SendOrPostCallback> callbacks[kHelperBenchCallbacks];
    for (auto& callback : callbacks)
        callback = NewCountingCallback();
    const ScriptingMethodPtr executeTasks = GetCoreScriptingClasses().executeTasks;
    for (auto _ : state)
    {
        for (auto& callback : callbacks)
            context->Post(callback, nullptr);
        const auto start = std::chrono::steady_clock::now();
        Scripting::InvokeStatic(executeTasks);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    SynchronizationContext::SetSynchronizationContext(saved);
}
BENCHMARK(BM_ExecuteTasks20_Engine)->UseManualTime();

static void BM_ExecuteTasks20_Baseline(benchmark::State& state)
{
    HelperWorld();
    mr::Ref<System::Threading::SendOrPostCallback> callbacks[kHelperBenchCallbacks];
    for (auto& callback : callbacks)
        callback = NewCountingCallback();
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (auto& callback : callbacks)
            callback->Invoke(nullptr);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    benchmark::DoNotOptimize(g_HelperBenchRuns);
}
BENCHMARK(BM_ExecuteTasks20_Baseline)->UseManualTime();
} // namespace

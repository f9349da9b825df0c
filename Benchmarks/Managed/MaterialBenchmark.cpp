// Setting a material float by name (the name turned into its identifier through the property-name
// table, then the by-identifier binding, here a recording store) beside the engine's own
// identifier look-up plus the same store called directly; the engine case counts the collector's
// bytes in the loop.
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include "Managed/OndrelEngine/CoreModule/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
int32_t g_StoredId = 0;
float g_StoredValue = 0.0f;

void RecordingSetFloat(ScriptingObjectPtr, int32_t id, float value)
{
    g_StoredId = id;
    g_StoredValue = value;
    benchmark::ClobberMemory();
}

struct MaterialBenchWorld
{
    MaterialBenchWorld()
    {
        if (GetPropertyNameRegistry() == nullptr)
        {
            InitializePropertyNames(nullptr);
            madePropertyNames = true;
        }
    }
    ~MaterialBenchWorld()
    {
        if (madePropertyNames)
            CleanupPropertyNames(nullptr);
    }

    ConsoleCapture quiet;
    ScriptHarness::Harness harness;
    ScriptingTestHarness::FakeInternalCall setFloat{"OndrelEngine.Material::SetFloatImpl", &RecordingSetFloat};
    bool madePropertyNames = false;
};

static void BM_MaterialSetFloatByName_Engine(benchmark::State& state)
{
    MaterialBenchWorld world;
    mr::Ref<OndrelEngine::Material> material(mr::AllocateInstance<OndrelEngine::Material>());
    const mr::String name = mr::String::FromUtf8("_Glossiness");
    float value = 0.0f;
    material->SetFloat(name, value);
    const size_t collectorBefore = GC_get_total_bytes();
    for (auto _ : state)
    {
        material->SetFloat(name, value);
        value += 1.0f;
    }
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - collectorBefore);
}
BENCHMARK(BM_MaterialSetFloatByName_Engine);

static void BM_MaterialSetFloatByName_Baseline(benchmark::State& state)
{
    MaterialBenchWorld world;
    float value = 0.0f;
    for (auto _ : state)
    {
        FastPropertyName property;
        property.Init("_Glossiness");
        RecordingSetFloat(nullptr, property.index, value);
        value += 1.0f;
    }
}
BENCHMARK(BM_MaterialSetFloatByName_Baseline);
} // namespace

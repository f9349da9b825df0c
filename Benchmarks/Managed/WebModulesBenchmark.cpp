// The web module's hot paths beside the plain way to do their work: URL-encoding 64 KiB of mixed
// bytes into a managed array, beside a table-driven C++ percent-encoder writing the same output
// into a reserved string; and polling a request's state through its managed property (the binding
// and the engine's accessor), beside reading the engine request's state directly.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Managed/OndrelEngine/WebRequestModule/FormTextCodec.h"
#include "Managed/OndrelEngine/WebRequestModule/OndrelWebRequest.h"
#include "Modules/OndrelWebRequest/OndrelWebRequest.h"
#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
constexpr size_t kWebModulesBenchBytes = 64 * 1024;

struct WebModulesBenchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{"OndrelEngine.OndrelWebRequestModule.dll"}};
    std::vector<uint8_t> bytes;
    mr::Array<uint8_t> input;
    mr::Ref<OndrelEngine::Networking::OndrelWebRequest> request;
    ScriptingObjectHandle keepInput; // the collector does not see this struct
    ScriptingObjectHandle keepRequest;
    WebModulesBenchWorld()
    {
        // Text-like bytes: mostly letters, some spaces, punctuation, controls and high bytes.
        std::mt19937 random(64);
        const std::string common = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ0123456789 ";
        bytes.resize(kWebModulesBenchBytes);
        for (uint8_t& b : bytes)
            b = random() % 8 == 0 ? static_cast<uint8_t>(random() % 256) : static_cast<uint8_t>(common[random() % common.size()]);
        input = mr::Array<uint8_t>::New(static_cast<int64_t>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), input.Data());
        keepInput.AcquireStrong(input.ObjectStart());
        request = mr::New<OndrelEngine::Networking::OndrelWebRequest>();
        keepRequest.AcquireStrong(request.ObjectStart());
    }
};

WebModulesBenchWorld& WebModulesWorld()
{
    static WebModulesBenchWorld* world = new WebModulesBenchWorld(); // kept for the process
    return *world;
}

// The baseline's escape table: letters, digits and "-._~" stay, space becomes "+".
struct PlainUrlTable
{
    bool keep[256];
    PlainUrlTable()
    {
        for (int b = 0; b < 256; ++b)
            keep[b] = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' || b == '~';
    }
};

void PlainUrlEncode(const std::vector<uint8_t>& in, std::string& out)
{
    static const PlainUrlTable table;
    static const char* digits = "0123456789ABCDEF";
    out.clear();
    out.reserve(in.size() * 3);
    for (uint8_t b : in)
    {
        if (table.keep[b])
            out.push_back(static_cast<char>(b));
        else if (b == ' ')
            out.push_back('+');
        else
        {
            const char pair[3] = {'%', digits[b >> 4], digits[b & 15]};
            out.append(pair, 3);
        }
    }
}

void BM_UrlEncodeBytes64KiB_Engine(benchmark::State& state)
{
    WebModulesBenchWorld& world = WebModulesWorld();
    for (auto _ : state)
        benchmark::DoNotOptimize(OndrelEngine::Networking::FormTextCodec::UrlEncodeBytes(world.input).ObjectStart());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kWebModulesBenchBytes));
}
BENCHMARK(BM_UrlEncodeBytes64KiB_Engine);

void BM_UrlEncodeBytes64KiB_Baseline(benchmark::State& state)
{
    WebModulesBenchWorld& world = WebModulesWorld();
    std::string out;
    for (auto _ : state)
    {
        PlainUrlEncode(world.bytes, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kWebModulesBenchBytes));
}
BENCHMARK(BM_UrlEncodeBytes64KiB_Baseline);

void BM_RequestIsDonePoll_Engine(benchmark::State& state)
{
    WebModulesBenchWorld& world = WebModulesWorld();
    for (auto _ : state)
        benchmark::DoNotOptimize(world.request->get_isDone());
}
BENCHMARK(BM_RequestIsDonePoll_Engine);

void BM_RequestIsDonePoll_Baseline(benchmark::State& state)
{
    WebModulesBenchWorld& world = WebModulesWorld();
    const ::OndrelWebRequest* native = reinterpret_cast<const ::OndrelWebRequest*>(world.request->m_OwnedNativePtr.m_Value);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(native);
        benchmark::DoNotOptimize(native->IsDone());
    }
}
BENCHMARK(BM_RequestIsDonePoll_Baseline);
} // namespace

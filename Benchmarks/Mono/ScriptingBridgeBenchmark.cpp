// The scripting bridge's hot paths beside their plain counterparts: registering and resolving the
// internal-call names against a standard hash map, a resolved binding against a function pointer,
// a managed call through the call record against the runtime's own call, and string conversion
// against the UTF-16 encoder with an engine string.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "Benchmarks/Support/AllocationCounters.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Core/UnicodeConversion.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
// Times four bridge paths in pairs: the _Engine case goes through the bridge and the _Baseline
// case does a comparable job with plain code. Names, strings and managed methods are prepared
// before the timed loop, so their set-up cost stays out of the result. The registration case and
// the binding case share the global internal-call registry. The first empties it when it ends, so
// the second registers the one name it needs before its loop. NativeTwice stands behind each
// registered name and both binding cases.
int32_t NativeTwice(int32_t v)
{
    return v * 2;
}

std::vector<std::string> ListedNames()
{
    std::vector<std::string> names;
    for (size_t i = 0; i < kInternalCallCount; ++i)
        names.emplace_back(GetInternalCallName(i));
    return names;
}

// What the bindings resolve: the name with a parameter list.
std::vector<std::string> BindingTexts(const std::vector<std::string>& names)
{
    std::vector<std::string> texts;
    // Keeps the order of names; "A::B" becomes "A::B(System.Int32)", while registration uses the
    // bare "A::B".
    for (const std::string& name : names)
        texts.push_back(name + "(System.Int32)");
    return texts;
}


// A script manager over the default assemblies; what it logs about the classes the core module
// does not have yet stays off the console.
struct QuietWorld
{
    // Declared before world, so capture starts before the world is built and ends after it is torn
    // down, members being destroyed in reverse order.
    ConsoleCapture quiet;
    ScriptingTestHarness::ScriptingWorld world;
};

int32_t CallTwiceThroughBinding(int32_t v)
{
    // The function type here has to agree with NativeTwice, because the binding is looked up by
    // its text.
    return MR_ICALL("BridgeBench.Calls::Twice(System.Int32)", int32_t (*)(int32_t))(v);
}
} // namespace

static void BM_RegisterAndResolveAll_Engine(benchmark::State& state)
{
    const std::vector<std::string> names = ListedNames();
    const std::vector<std::string> texts = BindingTexts(names);
    mr::InternalCallRegistry& registry = mr::InternalCallRegistry::Global();
    for (auto _ : state)
    {
        // Every iteration starts from an empty registry, so each pass pays for the full
        // registration again.
        registry.Clear();
        for (const std::string& name : names)
            Scripting::RegisterInternalCall(name.c_str(), &NativeTwice);
        for (const std::string& text : texts)
            benchmark::DoNotOptimize(mirrak_resolve_internal_call(text.c_str()));
    }
    // Leaves none of these names behind in the global registry for the cases that run later.
    registry.Clear();
}
BENCHMARK(BM_RegisterAndResolveAll_Engine);

static void BM_RegisterAndResolveAll_Baseline(benchmark::State& state)
{
    const std::vector<std::string> names = ListedNames();
    const std::vector<std::string> texts = BindingTexts(names);
    for (auto _ : state)
    {
        // Built and destroyed inside the loop, the counterpart of clearing the registry on each
        // pass.
        std::unordered_map<std::string, const void*> map;
        for (const std::string& name : names)
            map.emplace(name, reinterpret_cast<const void*>(&NativeTwice));
        for (const std::string& text : texts)
        {
            // Cuts the text at the bracket: in "A::B(System.Int32)" it stands at index 4, so the
            // key is "A::B". The temporary string is part of the measured cost.
            auto found = map.find(text.substr(0, text.find('(')));
            benchmark::DoNotOptimize(found == map.end() ? nullptr : found->second);
        }
    }
}
BENCHMARK(BM_RegisterAndResolveAll_Baseline);

static void BM_ResolvedBinding_Engine(benchmark::State& state)
{
    ScriptingTestHarness::EnsureRuntime();
    // Has to come before the loop, whose first call already needs the name to resolve.
    Scripting::RegisterInternalCall("BridgeBench.Calls::Twice", &NativeTwice);
    int32_t value = 1;
    for (auto _ : state)
    {
        // Feeding the result back chains the calls, and the mask keeps the doubling far from
        // overflow: 32768 gives 65536, which masks to 0, and from there the value stays 0.
        value = CallTwiceThroughBinding(value) & 0xFFFF;
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ResolvedBinding_Engine);

static void BM_ResolvedBinding_Baseline(benchmark::State& state)
{
    // The pointer itself is volatile, so it is read again for each call and the compiler can't
    // turn the call into an inlined NativeTwice.
    int32_t (*volatile function)(int32_t) = &NativeTwice;
    int32_t value = 1;
    for (auto _ : state)
    {
        value = function(value) & 0xFFFF;
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ResolvedBinding_Baseline);

static void BM_MethodCallInvoke_Engine(benchmark::State& state)
{
    QuietWorld world;
    ScriptingMethodPtr sum = Scripting::FindMethodInAssembly("BridgeFixture.dll", "BridgeFixture", "Calls", "Sum");
    // Read after the world and the method lookup, so their allocations are not counted.
    const int64_t before = EngineAllocations();
    for (auto _ : state)
    {
        ScriptingMethodCall call(sum);
        call.AddInt(1);
        call.AddInt(2);
        benchmark::DoNotOptimize(call.Invoke());
    }
    // A total over all iterations, not a figure per call.
    state.counters["engineAllocations"] = static_cast<double>(EngineAllocations() - before);
}
BENCHMARK(BM_MethodCallInvoke_Engine);

static void BM_MethodCallInvoke_Baseline(benchmark::State& state)
{
    QuietWorld world;
    ScriptingMethodPtr sum = Scripting::FindMethodInAssembly("BridgeFixture.dll", "BridgeFixture", "Calls", "Sum");
    for (auto _ : state)
    {
        int32_t a = 1, b = 2;
        // Arguments are passed by address, so a and b must stay alive until the invoke returns.
        void* arguments[] = {&a, &b};
        MirrakException* exception = nullptr;
        benchmark::DoNotOptimize(mirrak_runtime_invoke(sum, nullptr, arguments, &exception));
    }
}
BENCHMARK(BM_MethodCallInvoke_Baseline);

namespace
{
std::u16string HundredAsciiCharacters()
{
    std::u16string units;
    // Runs through a to z and starts over: index 26 is 'a' again and the last, 99, is 'v' (99 % 26
    // = 21).
    for (int i = 0; i < 100; ++i)
        units += static_cast<char16_t>(u'a' + i % 26);
    return units;
}
} // namespace

static void BM_StringToCoreString_Engine(benchmark::State& state)
{
    ScriptingTestHarness::EnsureRuntime();
    const std::u16string units = HundredAsciiCharacters();
    ScriptingStringPtr string = mr::String::FromUtf16(units.data(), units.size()).get();
    for (auto _ : state)
        benchmark::DoNotOptimize(Scripting::StringToCoreString(string));
}
BENCHMARK(BM_StringToCoreString_Engine);

static void BM_StringToCoreString_Baseline(benchmark::State& state)
{
    const std::u16string units = HundredAsciiCharacters();
    for (auto _ : state)
    {
        // A UTF-16 unit needs at most 3 bytes in UTF-8, so 100 units fit in 300; these ASCII ones
        // take 100.
        char buffer[400];
        size_t written = 0;
        UTF16ToUTF8(reinterpret_cast<const uint16_t*>(units.data()), units.size(), buffer, sizeof(buffer), &written);
        // Builds an engine string from the bytes written, so both cases end with the same kind of
        // result.
        benchmark::DoNotOptimize(core::string(buffer, written, kMemString));
    }
}
BENCHMARK(BM_StringToCoreString_Baseline);

// The managed immediate-mode GUI beside the plain work it stands for:
//  - control ids: 200 GUIUtility.GetControlIdFor calls in a stable order within one script's GUI
//    call (the id list already holds them) against a plain std::vector walk that matches each
//    hint from a cursor;
//  - key descriptions: Event.ParseKeyboardEvent over the key-name table's names and a few
//    prefixed characters against a plain C++ parse of the same texts into a record (prefix scan,
//    lower-casing, an unordered_map lookup, the same table of results).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Benchmarks/Support/PlainControlIds.h"
#include "Managed/OndrelEngine/IMGUIModule/Event.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIUtility.h"
#include "Platform/ManagedRuntime/GcHandles.h"
#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/IMGUI/ImmediateGUIManager.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
namespace OE = OndrelEngine;
constexpr int kControls = 200;

using PlainControlIds::HintOf;

struct IMGUIBenchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{OE::kIMGUIModuleAssembly}};
    ScriptGUIState list;
    std::vector<mr::String> keyTexts;
    // The world lives in native memory, which the collector does not scan: the key texts are
    // also held in a managed array under a strong handle, so that no collection frees them.
    uint32_t keyTextsHandle = 0;

    IMGUIBenchWorld()
    {
        CreateIMGUIModule();
        DisplayGUIState& state = GetCurrentGUIState();
        state.Event().m_Type = GUIInputEvent::kRepaint;
        BeginScriptOnGUI(state, list);
        for (int i = 0; i < kControls; ++i)
            OE::GUIUtility::GetControlIdFor(HintOf(i), OE::FocusType::Passive);
        EndScriptOnGUI(state);
        for (int32_t i = 0; i < OE::Event::kKeyNameCount; ++i)
            keyTexts.push_back(mr::String::Concat(mr::String::FromUtf8(i % 3 == 0 ? "#" : i % 3 == 1 ? "^&" : ""), OE::Event::KeyNameAt(i)));
        for (const char* text : {"#a", "b", "%z", "^q"})
            keyTexts.push_back(mr::String::FromUtf8(text));
        mr::Array<mr::String> held = mr::Array<mr::String>::New(static_cast<int64_t>(keyTexts.size()));
        for (size_t i = 0; i < keyTexts.size(); ++i)
            held[static_cast<int64_t>(i)] = keyTexts[i];
        keyTextsHandle = mr::GcHandleTable::Global().NewStrong(held.ObjectStart(), false);
    }
};

IMGUIBenchWorld& World()
{
    static IMGUIBenchWorld* world = new IMGUIBenchWorld();
    return *world;
}

void BM_ManagedControlIds_Engine(benchmark::State& run)
{
    IMGUIBenchWorld& world = World();
    DisplayGUIState& state = GetCurrentGUIState();
    for (auto _ : run)
    {
        BeginScriptOnGUI(state, world.list);
        int64_t sum = 0;
        for (int i = 0; i < kControls; ++i)
            sum += OE::GUIUtility::GetControlIdFor(HintOf(i), OE::FocusType::Passive);
        EndScriptOnGUI(state);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ManagedControlIds_Engine);

void BM_ManagedControlIds_Baseline(benchmark::State& run)
{
    World();
    const std::vector<PlainControlIds::Entry> entries = PlainControlIds::MakeEntries(kControls);
    for (auto _ : run)
        benchmark::DoNotOptimize(PlainControlIds::LookUpAll(entries, kControls));
}
BENCHMARK(BM_ManagedControlIds_Baseline);

void BM_KeyDescriptionParse_Engine(benchmark::State& run)
{
    IMGUIBenchWorld& world = World();
    for (auto _ : run)
        for (const mr::String& text : world.keyTexts)
            benchmark::DoNotOptimize(OE::Event::ParseKeyboardEvent(text).ObjectStart());
}
BENCHMARK(BM_KeyDescriptionParse_Engine);

// What every parse must do before it reads a character: make the key event it answers (a managed
// object that owns a native event and releases it when finalized). Beside the parse, this is the
// floor of its cost.
void BM_KeyDescriptionParse_EventOnly(benchmark::State& run)
{
    IMGUIBenchWorld& world = World();
    for (auto _ : run)
        for (size_t i = 0; i < world.keyTexts.size(); ++i)
            benchmark::DoNotOptimize(mr::New<OE::Event>(0).ObjectStart());
}
BENCHMARK(BM_KeyDescriptionParse_EventOnly);

// The plain parse: the same texts, the same table of results, into a plain record.
struct PlainKey
{
    int32_t type, modifiers, keyCode;
    char16_t character;
};

void BM_KeyDescriptionParse_Baseline(benchmark::State& run)
{
    IMGUIBenchWorld& world = World();
    std::vector<std::u16string> texts;
    for (const mr::String& text : world.keyTexts)
        texts.emplace_back(text.View());
    std::unordered_map<std::u16string, int32_t> table;
    for (int32_t i = 0; i < OE::Event::kKeyNameCount; ++i)
        table.emplace(std::u16string(OE::Event::KeyNameAt(i).View()), i);
    // Index → key code, character, function flag, as the managed table gives them.
    auto apply = [](int32_t i, PlainKey& key) {
        static const int32_t codes[] = {273, 274, 276, 275, 277, 278, 279, 281, 280, 280, 281, 8, 127};
        static const char16_t pad[] = u"./-+==";
        static const int32_t padCodes[] = {266, 267, 269, 270, 272, 272};
        if (i <= 9)
            key = {key.type, key.modifiers, 256 + i, char16_t(u'0' + i)};
        else if (i <= 15)
            key = {key.type, key.modifiers, padCodes[i - 10], pad[i - 10]};
        else if (i == 16)
            key = {key.type, key.modifiers, 271, 10};
        else if (i <= 29)
            key = {key.type, key.modifiers | 64, codes[i - 17], key.character};
        else if (i == 30)
            key.keyCode = 9;
        else if (i <= 45)
            key = {key.type, key.modifiers | 64, 282 + (i - 31), key.character};
        else if (i == 46)
            key.keyCode = 27;
        else if (i == 47)
            key = {key.type, key.modifiers & ~64, 13, 10};
        else
            key = {key.type, key.modifiers & ~64, 32, 32};
    };
    for (auto _ : run)
        for (const std::u16string& text : texts)
        {
            PlainKey key{4, 0, 0, 0};
            size_t start = 0;
            for (; start < text.size(); ++start)
            {
                const char16_t c = text[start];
                const int32_t flag = c == u'#' ? 1 : c == u'^' ? 2 : c == u'&' ? 4 : c == u'%' ? 8 : 0;
                if (flag == 0)
                    break;
                key.modifiers |= flag;
            }
            std::u16string rest = text.substr(start);
            for (char16_t& c : rest)
                if (c >= u'A' && c <= u'Z')
                    c = char16_t(c + 32);
            auto found = table.find(rest);
            if (found != table.end())
                apply(found->second, key);
            else if (rest.size() == 1)
                key = {key.type, key.modifiers, rest[0], key.modifiers != 0 ? char16_t(0) : rest[0]};
            benchmark::DoNotOptimize(key);
        }
}
BENCHMARK(BM_KeyDescriptionParse_Baseline);
} // namespace

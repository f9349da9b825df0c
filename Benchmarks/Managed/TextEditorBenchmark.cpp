// The text editor of GUI text fields beside the plain work it stands for:
//  - walking a 10,000-unit mixed text word by word with CaretWordRight, and with StartOfNextWord,
//    against a plain std::u16string scan with the same character classes;
//  - looking a bound and an unbound key event up with ApplyKeyBinding, against a
//    std::unordered_map<uint64_t, int> lookup of the packed (type, modifiers, key code), and the
//    bound key's editing command alone (the floor of the bound case).
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "Managed/OndrelEngine/IMGUIModule/Event.h"
#include "Managed/OndrelEngine/IMGUIModule/TextFieldEditor.h"
#include "Platform/ManagedRuntime/Corlib/CharInfo.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
namespace OE = OndrelEngine;
constexpr size_t kTextUnits = 10000;

struct EditorBenchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{OE::kIMGUIModuleAssembly}};
    std::u16string text;
    mr::Ref<OE::TextFieldEditor> editor;
    mr::Ref<OE::Event> bound;
    mr::Ref<OE::Event> unbound;

    EditorBenchWorld()
    {
        CreateIMGUIModule();
        // Words, numbers, punctuation, runs of spaces, tabs and line breaks, an apostrophe.
        const std::u16string pieces[] = {u"word", u" ", u"Zebra42", u"  ", u"it's", u", ", u"\t", u"x", u"\n", u"...", u"7"};
        for (size_t i = 0; text.size() < kTextUnits; ++i)
            text += pieces[(i * 7 + i / 3) % std::size(pieces)];
        text.resize(kTextUnits);
        editor = mr::New<OE::TextFieldEditor>();
        editor->controlId = -1;
        editor->set_text(mr::String::FromUtf16(text.data(), text.size()));
        OE::TextFieldEditor::BuildKeyMap();
        bound = OE::Event::ParseKeyboardEvent(mr::String::FromUtf8("^left"));
        unbound = OE::Event::ParseKeyboardEvent(mr::String::FromUtf8("f9"));
    }
};

EditorBenchWorld& World()
{
    static EditorBenchWorld* world = new EditorBenchWorld();
    return *world;
}

bool PlainWordChar(char16_t c)
{
    return c == u'\'' || System::Char::IsLetterOrDigit(c);
}

int PlainClass(char16_t c)
{
    if (System::Char::IsWhiteSpace(c))
        return 3;
    return PlainWordChar(c) ? 0 : 1;
}

void BM_CaretWordRight_Engine(benchmark::State& run)
{
    EditorBenchWorld& world = World();
    const int32_t length = static_cast<int32_t>(world.text.size());
    for (auto _ : run)
    {
        world.editor->set_caretIndex(0);
        world.editor->set_selectionIndex(0);
        int steps = 0;
        while (world.editor->get_caretIndex() < length)
        {
            world.editor->Perform(OE::TextEditCommand::CaretWordRight);
            ++steps;
        }
        benchmark::DoNotOptimize(steps);
    }
}
BENCHMARK(BM_CaretWordRight_Engine);

void BM_CaretWordRight_Baseline(benchmark::State& run)
{
    const std::u16string& text = World().text;
    const size_t length = text.size();
    for (auto _ : run)
    {
        size_t p = 0;
        int steps = 0;
        while (p < length)
        {
            while (p < length && !PlainWordChar(text[p]))
                ++p;
            while (p < length && PlainWordChar(text[p]))
                ++p;
            ++steps;
        }
        benchmark::DoNotOptimize(steps);
    }
}
BENCHMARK(BM_CaretWordRight_Baseline);

void BM_StartOfNextWord_Engine(benchmark::State& run)
{
    EditorBenchWorld& world = World();
    const int32_t length = static_cast<int32_t>(world.text.size());
    for (auto _ : run)
    {
        int32_t p = 0;
        int steps = 0;
        while (p < length)
        {
            const int32_t next = world.editor->StartOfNextWord(p);
            p = next > p ? next : p + 1;
            ++steps;
        }
        benchmark::DoNotOptimize(steps);
    }
}
BENCHMARK(BM_StartOfNextWord_Engine);

void BM_StartOfNextWord_Baseline(benchmark::State& run)
{
    const std::u16string& text = World().text;
    const size_t length = text.size();
    for (auto _ : run)
    {
        size_t p = 0;
        int steps = 0;
        while (p < length)
        {
            size_t q = p;
            const char16_t c = text[q];
            const int k = PlainClass(c);
            if (k != 3)
            {
                ++q;
                while (q < length && PlainClass(text[q]) == k)
                    ++q;
            }
            else if (c == u'\t' || c == u'\n')
                q = q + 1;
            if (q < length && q > p && text[q] == u' ' && !(k == 3 && (c == u'\t' || c == u'\n')))
                while (q < length && System::Char::IsWhiteSpace(text[q]))
                    ++q;
            p = q > p ? q : p + 1;
            ++steps;
        }
        benchmark::DoNotOptimize(steps);
    }
}
BENCHMARK(BM_StartOfNextWord_Baseline);

void BM_ApplyKeyBinding_Engine(benchmark::State& run)
{
    EditorBenchWorld& world = World();
    world.editor->set_caretIndex(5000);
    for (auto _ : run)
    {
        const bool found = world.editor->ApplyKeyBinding(run.range(0) != 0 ? world.bound : world.unbound);
        world.editor->set_caretIndex(5000);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ApplyKeyBinding_Engine)->Arg(1)->Arg(0);

// What the bound key leads to once it is found: its editing command (the caret a word left from
// the middle of the text) run alone, without the look-up. Beside the plain look-up it is the floor
// of the bound case.
void BM_ApplyKeyBinding_CommandOnly(benchmark::State& run)
{
    EditorBenchWorld& world = World();
    world.editor->set_caretIndex(5000);
    for (auto _ : run)
    {
        const bool changed = world.editor->Perform(OE::TextEditCommand::CaretWordLeft);
        world.editor->set_caretIndex(5000);
        benchmark::DoNotOptimize(changed);
    }
}
BENCHMARK(BM_ApplyKeyBinding_CommandOnly);

void BM_ApplyKeyBinding_Baseline(benchmark::State& run)
{
    World();
    auto pack = [](uint64_t type, uint64_t modifiers, uint64_t key) { return type << 48 | modifiers << 32 | key; };
    std::unordered_map<uint64_t, int> map;
    const int keys[] = {273, 274, 275, 276, 8, 127, 278, 279, 97, 99, 118, 120, 277};
    int command = 0;
    for (uint64_t modifiers : {64u, 65u, 66u, 67u, 68u, 2u, 1u})
        for (int key : keys)
            map.emplace(pack(4, modifiers, static_cast<uint64_t>(key)), command++);
    int caret = 5000;
    const uint64_t wanted = run.range(0) != 0 ? pack(4, 66, 276) : pack(4, 64, 290);
    for (auto _ : run)
    {
        const auto found = map.find(wanted);
        if (found != map.end())
            caret -= found->second;
        caret = 5000;
        benchmark::DoNotOptimize(caret);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ApplyKeyBinding_Baseline)->Arg(1)->Arg(0);
} // namespace

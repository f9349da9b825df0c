// The text entry field's hot paths beside plain C++ doing the same work: the shown window of a
// 2,000-character line refreshed from a cached layout with the caret moved inside it (against a
// window search over a std::vector<float> of widths and one std::u16string substring), a
// 100,000-character value assigned under the mail rule (against a loop applying the same rule
// into a std::u16string), and the selection mesh of 40 lines (against a loop writing the same
// vertex records into std::vectors). The layout answers from the scripted generator (10 units a
// character, 20 a line). Each engine case counts the collector's bytes.
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include <string>
#include <vector>

#include "Managed/OndrelEngine/UI/Controls/TextEntry/TextEntryField.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/FakeTextGenerator.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using namespace OndrelEngine::UI;
using OndrelEngine::Vector2;
using OndrelEngine::Vector3;
using Fake = ScriptingTestHarness::FakeInternalCall;

constexpr intptr_t kEntryBenchNative = 0x5EED;
constexpr int kLineLength = 2000;
constexpr int kMailLength = 100000;
constexpr int kSelectionLines = 40;

// Holds one entry field and the text it shows, on two separate objects of the same size. As in any
// struct, members are destroyed in reverse order, so the references and the fakes go before the
// harness they were made under.
struct EntryBenchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{OndrelEngine::kUIModuleAssembly, OndrelEngine::kTextRenderingModuleAssembly, kUIAssembly}};
    Fake renderMode{"OndrelEngine.Canvas::get_renderMode", +[](ScriptingObjectPtr) { return int32_t(0); }};
    Fake scaleFactor{"OndrelEngine.Canvas::get_scaleFactor", +[](ScriptingObjectPtr) { return 1.0f; }};
    Fake pixelPerfect{"OndrelEngine.Canvas::get_pixelPerfect", +[](ScriptingObjectPtr) { return false; }};
    Fake platform{"OndrelEngine.Application::get_platform", +[]() { return int32_t(13); }};
    Fake composition{"OndrelEngine.Input::get_compositionString", +[]() { return mr::String::Empty(); }};
    FakeTextGenerator::Natives generator;
    mr::Ref<OndrelEngine::Canvas> canvas;
    mr::Ref<TextGraphic> text;
    mr::Ref<TextEntryField> field;

    EntryBenchWorld(float width, float height, TextLineMode mode)
    {
        // Switches the scripted generator to laying out the text it is given, so no glyph list has
        // to be supplied. It is set before the text and the field exist.
        FakeTextGenerator::g_Script.layoutFromText = true;
        canvas = mr::New<OndrelEngine::Canvas>();
        canvas->cachedPtr.m_Value = kEntryBenchNative;
        GameObject& node = Node(width, height);
        GameObject& label = Node(width, height);
        text = mr::Ref<TextGraphic>::FromObject(static_cast<mr::Object*>(harness.AddScript<TextGraphic>(label, false)->GetInstance()));
        text->cachedCanvas = canvas;
        text->fontSettings->font = generator.LiveFont(harness);
        field = mr::Ref<TextEntryField>::FromObject(static_cast<mr::Object*>(harness.AddScript<TextEntryField>(node, true)->GetInstance()));
        field->set_textTarget(text);
        field->set_lineMode(mode);
        field->blinkFrequency = 0.0f;
    }
    // The canvas handle is zeroed first, as it points at no real object. The rebuild queues belong
    // to a shared instance that outlives this world, and they are emptied last so that entries
    // added during destruction are dropped as well.
    ~EntryBenchWorld()
    {
        canvas->cachedPtr.m_Value = 0;
        harness.DestroyAllObjects();
        CanvasRebuildQueue::get_Instance()->graphicQueue->Clear();
        CanvasRebuildQueue::get_Instance()->layoutQueue->Clear();
    }
    // Returns a reference to a native object that stays valid until DestroyAllObjects runs. The
    // zero pivot puts the rect's lower left corner at 0, 0.
    GameObject& Node(float w, float h)
    {
        GameObject* made = static_cast<GameObject*>(Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        made->Reset();
        made->SetName("entry");
        Object* r = Object::Produce(&ClassType::RectTransform, &ClassType::RectTransform, 0, kMemBaseObject, kCreateObjectDefault);
        r->Reset();
        made->AddComponentInternal(static_cast<Component*>(r));
        made->Activate();
        auto wrapper = mr::Ref<OndrelEngine::GameObject>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(made)));
        mr::Ref<OndrelEngine::RectTransform> managed = mr::As<OndrelEngine::RectTransform>(wrapper->get_transform());
        managed->set_pivot(Vector2(0, 0));
        managed->set_sizeDelta(Vector2(w, h));
        return *made;
    }
};

std::u16string Letters(int count)
{
    std::u16string s;
    // The letters repeat after 26, so neighbouring characters differ and a window shifted by one
    // would show different text.
    for (int i = 0; i < count; ++i)
        s.push_back(char16_t(u'a' + i % 26));
    return s;
}

// ---- The window refresh

void BM_TextEntryWindowRefresh_Engine(benchmark::State& state)
{
    EntryBenchWorld world(300, 20, TextLineMode::OneLine); // 30 characters fit
    const std::u16string letters = Letters(kLineLength);
    world.field->SetValue(mr::String::FromUtf16(letters.data(), letters.size()));
    world.field->editing = true;
    // Anchor and focus are equal, so there is a caret and no selection. With the caret at 1,000
    // and room for 30 characters, the window being set up is 970 to 1,000, the one the baseline
    // starts from.
    world.field->anchorIndex = world.field->focusIndex = 1000;
    world.field->RefreshDisplay(); // the layout is kept from here on
    const size_t collectorBefore = GC_get_total_bytes();
    int32_t step = 0;
    for (auto _ : state)
    {
        // The caret cycles through 990 to 997, short of both ends of that window, so the refresh
        // has no reason to scroll.
        world.field->anchorIndex = world.field->focusIndex = 990 + (step++ & 7); // inside the window
        world.field->RefreshDisplay();
        benchmark::DoNotOptimize(world.field->firstVisible);
    }
    // The populate count should not rise with the iterations as long as the kept layout is reused.
    // The bytes are divided by the iterations, so runs of different length can be compared.
    state.counters["populates"] = FakeTextGenerator::g_Script.populates;
    state.counters["collectorBytesPerRefresh"] = static_cast<double>(GC_get_total_bytes() - collectorBefore) / double(state.iterations());
}
BENCHMARK(BM_TextEntryWindowRefresh_Engine)->Unit(benchmark::kMicrosecond);

void BM_TextEntryWindowRefresh_Baseline(benchmark::State& state)
{
    const std::u16string letters = Letters(kLineLength);
    const std::vector<float> widths(size_t(kLineLength), 10.0f);
    const float w = 300.0f;
    int32_t first = 970, end = 1000, step = 0;
    for (auto _ : state)
    {
        const int32_t caret = 990 + (step++ & 7);
        const int32_t visibleCount = int32_t(widths.size());
        float sum = 0.0f;
        // A caret past the end, or on it while text is hidden to the left, makes the window end at
        // the caret and grow backwards. For a caret at 1,001 it would be 971 to 1,001. With carets
        // from 990 to 997 this branch is not taken; it is here so the baseline makes the same
        // decision.
        if (caret > end || (caret == end && first > 0))
        {
            end = caret;
            int32_t k = caret - 1;
            // The index is tested before it is used, and it is signed so that it can reach -1,
            // which makes first 0.
            while (k >= 0 && sum + widths[size_t(k)] <= w)
                sum += widths[size_t(k--)];
            first = k + 1;
        }
        else
        {
            if (caret < first)
                first = caret;
            // Starting again from first lets the loop below measure the window afresh: 30 widths
            // of 10 make exactly 300 and still fit, the next one makes 310 and stops it, so end
            // returns to 1,000.
            end = first;
        }
        // The sum carries over from the backward walk, so only the room left there is filled. The
        // end of the text stops the loop as well.
        while (end < visibleCount)
        {
            sum += widths[size_t(end)];
            if (sum > w)
                break;
            ++end;
        }
        std::u16string shown = letters.substr(size_t(first), size_t(end - first));
        benchmark::DoNotOptimize(shown.data());
    }
}
BENCHMARK(BM_TextEntryWindowRefresh_Baseline)->Unit(benchmark::kMicrosecond);

// ---- The value setter under the mail rule

std::u16string MailText(int count, char16_t salt)
{
    static constexpr char16_t kPattern[] = u"ab.c@d..e!f\u00e9g#h.i@j";
    std::u16string s;
    for (int i = 0; i < count; ++i)
        s.push_back(kPattern[i % 20]);
    // The first character tells the two test values apart. The count must be at least 1, since
    // this writes to an existing character.
    s[0] = salt;
    return s;
}

void BM_TextEntryMailValue_Engine(benchmark::State& state)
{
    EntryBenchWorld world(300, 20, TextLineMode::OneLine);
    world.field->validation = CharacterRule::MailAddressChars;
    // The field is cleared directly and not through the setter that the world used to attach the
    // text.
    world.field->textTarget = nullptr; // the value only: no display
    const std::u16string a = MailText(kMailLength, u'x'), b = MailText(kMailLength, u'y');
    // Both strings are converted before the loop, so the conversion is not timed. Alternating
    // between them means that no assignment repeats the text of the one before.
    const mr::String values[2] = {mr::String::FromUtf16(a.data(), a.size()), mr::String::FromUtf16(b.data(), b.size())};
    int32_t step = 0;
    for (auto _ : state)
    {
        world.field->SetValue(values[step++ & 1]);
        benchmark::DoNotOptimize(world.field->textValue.get_Length());
    }
}
BENCHMARK(BM_TextEntryMailValue_Engine)->Unit(benchmark::kMicrosecond);

void BM_TextEntryMailValue_Baseline(benchmark::State& state)
{
    const std::u16string a = MailText(kMailLength, u'x'), b = MailText(kMailLength, u'y');
    const std::u16string* values[2] = {&a, &b};
    // The at sign and the dot are missing from this set on purpose, because each has a rule of its
    // own below.
    static constexpr std::u16string_view kSpecials = u"!#$%&'*+-/=?^_`{|}~";
    std::u16string out;
    int32_t step = 0;
    for (auto _ : state)
    {
        const std::u16string& in = *values[step++ & 1];
        out.clear();
        bool at = false;
        for (char16_t c : in)
        {
            const bool ascii = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
            bool accept = ascii || (c == u'@' && !at) || kSpecials.find(c) != kSpecials.npos;
            // A dot is compared with the last accepted character, not the last one read. So "d..e"
            // becomes "d.e", and a rejected character between two dots does not save the second.
            if (!accept && c == u'.')
                accept = out.empty() || out.back() != u'.';
            if (!accept)
                continue;
            out.push_back(c);
            // Once an at sign has been accepted, every later one in the same value is dropped. The
            // flag starts afresh with each value.
            at = at || c == u'@';
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_TextEntryMailValue_Baseline)->Unit(benchmark::kMicrosecond);

// ---- The selection mesh

std::u16string Lines(int count)
{
    std::u16string s;
    for (int i = 0; i < count; ++i)
    {
        // Breaks go between lines and not after the last, so 40 lines of 20 characters have 39
        // breaks and 839 characters in all.
        if (i > 0)
            s.push_back(u'\n');
        s += u"line of twenty chars";
    }
    return s;
}

void BM_TextEntrySelectionMesh_Engine(benchmark::State& state)
{
    EntryBenchWorld world(300, 20.0f * kSelectionLines, TextLineMode::ManyLinesReturnBreaks);
    const std::u16string lines = Lines(kSelectionLines);
    const mr::String value = mr::String::FromUtf16(lines.data(), lines.size());
    world.field->SetValue(value);
    world.field->editing = true;
    // Fills the text's layout by hand with the same value and the same size as the field, because
    // the selection mesh is built here without a display refresh just before it. At 10 units a
    // character each line is 200 wide and does not wrap at 300.
    world.text->get_DrawGenerator()->PopulateWithError(value, world.text->BuildGenerationSettings(Vector2(300, 20.0f * kSelectionLines)));
    world.field->anchorIndex = 0;
    // The selection runs from 0 to 839, from the first character to the end of the last line.
    world.field->focusIndex = int32_t(lines.size());
    mr::Ref<VertexHelper> builder = mr::New<VertexHelper>();
    world.field->BuildSelectionQuads(builder, Vector2(0, 0));
    const size_t collectorBefore = GC_get_total_bytes();
    for (auto _ : state)
    {
        // Without this the quads of each pass would be added to those of the one before, and both
        // the time and the vertex count would grow.
        builder->Clear();
        world.field->BuildSelectionQuads(builder, Vector2(0, 0));
        benchmark::DoNotOptimize(builder->get_VertexCount());
    }
    state.counters["vertices"] = builder->get_VertexCount();
    state.counters["collectorBytesPerMesh"] = static_cast<double>(GC_get_total_bytes() - collectorBefore) / double(state.iterations());
    builder->Dispose();
}
BENCHMARK(BM_TextEntrySelectionMesh_Engine)->Unit(benchmark::kMicrosecond);

void BM_TextEntrySelectionMesh_Baseline(benchmark::State& state)
{
    struct Line
    {
        int32_t first;
        float top;
    };
    std::vector<Line> lines;
    std::vector<float> cursor;
    for (int i = 0; i < kSelectionLines; ++i)
    {
        // Each line takes 21 places, its 20 characters and the break. The tops go down from 800
        // for the first line to 20 for the last, whose bottom is then 0.
        lines.push_back(Line{i * 21, 20.0f * float(kSelectionLines - i)});
        for (int c = 0; c < 21; ++c)
            cursor.push_back(10.0f * float(c));
    }
    std::vector<OndrelEngine::UIVertex> vertices;
    std::vector<int32_t> indices;
    const OndrelEngine::UIVertex plain = OndrelEngine::UIVertex::get_plainVertex();
    for (auto _ : state)
    {
        vertices.clear();
        indices.clear();
        for (const Line& line : lines)
        {
            const float left = cursor[size_t(line.first)];
            // Place 19 is the last visible character; its left edge at 190 plus its width of 10
            // gives a right edge of 200. Place 20 belongs to the break and is left out.
            const float right = cursor[size_t(line.first + 19)] + 10.0f;
            const float top = line.top, bottom = line.top - 20.0f;
            const int32_t n = int32_t(vertices.size());
            for (const Vector3& corner : {Vector3(left, bottom, 0), Vector3(right, bottom, 0), Vector3(right, top, 0), Vector3(left, top, 0)})
            {
                // Starting from the plain vertex fills the fields that are not set here. Forty
                // lines give 160 vertices and 240 indices.
                OndrelEngine::UIVertex v = plain;
                v.position = corner;
                v.color = OndrelEngine::Color32(168, 206, 255, 192);
                vertices.push_back(v);
            }
            indices.insert(indices.end(), {n, n + 1, n + 2, n + 2, n + 3, n});
        }
        benchmark::DoNotOptimize(vertices.data());
    }
}
BENCHMARK(BM_TextEntrySelectionMesh_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace

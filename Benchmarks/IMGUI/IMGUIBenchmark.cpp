// The immediate-mode GUI beside the plain work it stands for:
//  - ControlIDs: 1,000 GetControlID calls in a stable order within one OnGUI call (the id list
//    already holds them) against a plain std::vector walk that matches each hint from a cursor.
//  - Repaint: one repaint OnGUI call on display 0 drawing 100 labels and 100 buttons (each a
//    nine-sliced background and its text, every generator cached) with DejaVu Sans 16, against a
//    plain loop making the same 200 text-cache lookups and the same 400 submissions to the same
//    recorder. No graphics device is installed here, so the GUI's texture drawer hands its
//    submissions to the recorder alone, which stands for the device.
// The class registry, the text module, the GUI's shared state and display states belong to this program.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Benchmarks/Support/DejaVuFont.h"
#include "Benchmarks/Support/PlainControlIds.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUITextureDrawing.h"
#include "Runtime/IMGUI/GUIUtility.h"
#include "Runtime/Interfaces/ITextRendering.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextRenderingModule.h"

namespace
{
// Two pairs run against the GUI state of display 0. The control ID pair replays a list of hints
// that the fixture has already registered, so it times finding IDs, not adding them. The repaint
// pair shares a second fixture with the font, style, contents, rectangles and a recorder that
// receives the submissions of both bodies. That second fixture builds the first, because drawing
// needs the display states. The recorder's counts are shared as well, so each repaint body zeroes
// them before it ends.
constexpr int kControls = 1000;

using PlainControlIds::HintOf;

// The constructor runs one whole OnGUI pass so that the list holds every ID before timing. The
// timed passes must use the same hints in the same order with this same list to stay on the lookup
// path.
struct Environment
{
    DisplayGUIState* state = nullptr;
    ScriptGUIState list;

    Environment()
    {
        CreateDisplayGUIStates();
        state = GetDisplayGUIState(0);
        state->Event().m_Type = GUIInputEvent::kRepaint;
        BeginScriptOnGUI(*state, list);
        for (int i = 0; i < kControls; ++i)
            GetControlID(*state, HintOf(i), 0);
        EndScriptOnGUI(*state);
    }
};

Environment& Env()
{
    static Environment environment;
    return environment;
}

void BM_ControlIDs_Engine(benchmark::State& run)
{
    Environment& env = Env();
    for (auto _ : run)
    {
        // Begin and End bracket each pass and are timed with it, since a pass starts over from the
        // first hint.
        BeginScriptOnGUI(*env.state, env.list);
        int64_t sum = 0;
        // Summing the IDs gives every call a used result.
        for (int i = 0; i < kControls; ++i)
            sum += GetControlID(*env.state, HintOf(i), 0);
        EndScriptOnGUI(*env.state);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ControlIDs_Engine);

void BM_ControlIDs_Baseline(benchmark::State& run)
{
    // Built once before the loop, as the engine's list is.
    const std::vector<PlainControlIds::Entry> entries = PlainControlIds::MakeEntries(kControls);
    for (auto _ : run)
        benchmark::DoNotOptimize(PlainControlIds::LookUpAll(entries, kControls));
}
BENCHMARK(BM_ControlIDs_Baseline);

constexpr int kLabels = 100;
constexpr int kButtons = 100;

// Stands at the end of the drawing path and does next to nothing per call. The counts feed the
// submissions counter; area is no real area but a sum of widths and x positions that keeps the
// arguments in use.
struct CountingRecorder final : GUIDrawRecorder
{
    void OnTexture(const GUITextureDraw& draw) override
    {
        ++textures;
        area += draw.screenRect.width;
    }
    void OnText(const GUITextDraw& draw) override
    {
        ++texts;
        area += draw.position.x;
    }
    int64_t textures = 0;
    int64_t texts = 0;
    double area = 0.0;
};

// ready turns true on the constructor's last line. Without the font it returns early, with no
// style, contents or recorder set up, so both bodies must check ready before they touch the rest.
struct RepaintEnvironment
{
    TextRendering::Font* font = nullptr;
    Texture2D* background = nullptr;
    GUIStyle style;
    std::vector<GUIContentRecord> contents;
    std::vector<Rectf> rects;
    CountingRecorder recorder;
    bool ready = false;

    RepaintEnvironment()
    {
        // The types must exist before the font class is initialized, and the text module before a
        // font is made.
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        GetGraphicsCaps().updatesDynamicTexturesFromCPU = true;
        GetGraphicsCaps().maxTextureSize = 4096;
        TextRendering::SetFontRebuildAnnouncer(nullptr);
        TextRendering::Font::InitializeClass();
        TextRendering::CreateTextRenderingModule();
        // Going through Env() creates the display states once per process, whichever benchmark
        // runs first.
        Env(); // the display states
        font = MakeFont(16);
        if (font == nullptr)
            return;
        background = Texture2D::CreateFromCode(8, kMemBaseObject);
        // The style refers to font and background by instance ID, so both objects have to stay
        // alive for as long as it is drawn with.
        style.font = font->GetInstanceID();
        style.states[0].background = background->GetInstanceID();
        style.states[0].textColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        style.border = RectOffset{3, 3, 3, 3};
        style.padding = RectOffset{4, 4, 2, 2};
        style.alignment = 4;
        for (int i = 0; i < kLabels + kButtons; ++i)
        {
            GUIContentRecord content;
            // Indices below 100 become labels and the rest buttons, each with its own text and so
            // its own cached generator. Index 123 is "Button 123" at x = 3 * 90 = 270, y = 12 * 24
            // = 288; at 88 x 22 it stays 2 units clear of its neighbors.
            content.text = Utf16String::FromUtf8((std::string(i < kLabels ? "Label " : "Button ") + std::to_string(i)).c_str());
            contents.push_back(content);
            rects.push_back(Rectf{static_cast<float>((i % 10) * 90), static_cast<float>((i / 10) * 24), 88.0f, 22.0f});
        }
        // The GUI is given a pointer to a member, which stays valid because the fixture is a
        // static.
        SetGUIDrawRecorder(&recorder);
        ready = true;
    }

    static TextRendering::Font* MakeFont(int32_t size) { return MakeBenchmarkDejaVuFont(size, "DejaVu Sans"); }
};

RepaintEnvironment& Repaint()
{
    static RepaintEnvironment environment;
    return environment;
}

void BM_Repaint_Engine(benchmark::State& run)
{
    RepaintEnvironment& env = Repaint();
    if (!env.ready)
        return run.SkipWithError("no DejaVu Sans");
    DisplayGUIState& state = *GetDisplayGUIState(0);
    // Lives across the passes, so what the first pass registers is there for the later ones.
    ScriptGUIState list;
    for (auto _ : run)
    {
        GUIInputEvent& event = state.Event();
        // The event belongs to the display state and is used again in each pass, so its type and
        // mouse position are set anew.
        event.m_Type = GUIInputEvent::kRepaint;
        // All rectangles start at 0 or above, so the mouse is over none of them and no control
        // draws as hovered.
        event.m_MousePosition = Vector2f(-100.0f, -100.0f);
        // The clip scope encloses the script scope: opened first, closed last.
        state.clip.BeginOnGUI(event);
        BeginScriptOnGUI(state, list);
        for (int i = 0; i < kLabels; ++i)
            DoLabelControl(state, env.rects[i], env.contents[i], env.style);
        for (int i = kLabels; i < kLabels + kButtons; ++i)
            DoButtonControl(state, env.rects[i], env.contents[i], env.style);
        EndScriptOnGUI(state);
        state.clip.EndOnGUI(event);
    }
    benchmark::DoNotOptimize(env.recorder.area);
    // Averages the counts over the passes: 200 backgrounds and 200 texts should show as 400.
    run.counters["submissions"] = static_cast<double>(env.recorder.textures + env.recorder.texts) / static_cast<double>(run.iterations());
    // The library may call the body several times while it settles on an iteration count, and the
    // baseline uses the same recorder, so leftover counts would inflate the next result.
    env.recorder.textures = env.recorder.texts = 0;
}
BENCHMARK(BM_Repaint_Engine);

void BM_Repaint_Baseline(benchmark::State& run)
{
    RepaintEnvironment& env = Repaint();
    if (!env.ready)
        return run.SkipWithError("no DejaVu Sans");
    TextRendering::ITextRendering* text = GetITextRendering();
    const ColorRGBA32 white(255, 255, 255, 255);
    for (auto _ : run)
    {
        for (int i = 0; i < kLabels + kButtons; ++i)
        {
            const Rectf& r = env.rects[i];
            // Repeats by hand what the style holds: its background, the whole texture as source,
            // and the same border of 3 on every side.
            GUITextureDraw quad{r, env.style.states[0].background, Rectf{0, 0, 1, 1}, 3, 3, 3, 3, ColorRGBAf(1, 1, 1, 1),
                GUIMaterialKind::kTextureClip, r};
            env.recorder.OnTexture(quad);
            // The text, font and settings are the same in each pass, so after the first one this
            // is a cache lookup.
            TextRendering::TextMeshGenerator* generator = text->GetTextMeshGenerator(env.contents[i].text.data(), env.contents[i].text.length(),
                *env.font, 4, 3, true, 1, white, 0, 0, 0.0f, 16.0f, 1.0f, 1.0f);
            env.recorder.OnText(GUITextDraw{generator, generator->GetAnchorOffset(r), env.font->GetTexture(), r});
        }
    }
    benchmark::DoNotOptimize(env.recorder.area);
    run.counters["submissions"] = static_cast<double>(env.recorder.textures + env.recorder.texts) / static_cast<double>(run.iterations());
    env.recorder.textures = env.recorder.texts = 0;
}
BENCHMARK(BM_Repaint_Baseline);
} // namespace

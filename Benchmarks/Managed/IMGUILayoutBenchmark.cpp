// The managed GUI layout beside the plain work it stands for:
//  - measure and place, both axes, a tree of 200 entries in 20 nested groups, against the plain
//    recursive model over structs with the same rules (Tests/Support/Managed/IMGUIFixture/PlainLayout.h);
//  - one layout event and one repaint of 200 layout buttons through GUILayoutUtility (styles
//    measured by a constant, the button binding answering at once), against filling a
//    std::vector<Rect> with 200 stacked rectangles and walking it, and the same buttons at fixed
//    rectangles with no layout (the floor of the layout case).
#include <benchmark/benchmark.h>

#include <vector>

#include "Managed/OndrelEngine/IMGUIModule/Event.h"
#include "Managed/OndrelEngine/IMGUIModule/GUI.h"
#include "Managed/OndrelEngine/IMGUIModule/GUILayoutUtility.h"
#include "Managed/OndrelEngine/IMGUIModule/GUISkin.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/IMGUI/ImmediateGUIManager.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/Managed/IMGUIFixture/PlainLayout.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
namespace OE = OndrelEngine;
constexpr int kEntries = 200;
constexpr int kGroups = 20;
constexpr int kButtons = 200;

struct LayoutBenchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{OE::kIMGUIModuleAssembly}};
    ScriptGUIState list;
    ScriptingTestHarness::FakeInternalCall measure{"OndrelEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints",
        +[](mr::IntPtr, mr::Ref<OE::GUIContent>, OE::Vector2*, OE::Vector2* result) { *result = OE::Vector2(80.0f, 20.0f); }};
    ScriptingTestHarness::FakeInternalCall button{"OndrelEngine.GUI::INTERNAL_CALL_DoButton",
        +[](OE::Rect*, mr::Ref<OE::GUIContent>, mr::IntPtr) { return false; }};
    mr::Ref<OE::GUISkin> skin;
    mr::Ref<OE::GUIStyle> entryStyle;
    PlainLayout::Style plainStyle;
    PlainLayout::Style plainEmpty;

    LayoutBenchWorld()
    {
        CreateIMGUIModule();
        OE::Event::Internal_MakeMasterEventCurrent(0);
        skin = mr::Cast<OE::GUISkin>(OE::ScriptableObject::CreateInstance(mr::TypeOf<OE::GUISkin>()));
        mr::Ref<OE::GUIStyle> buttonStyle = mr::New<OE::GUIStyle>();
        buttonStyle->set_stretchWidth(false);
        skin->set_button(buttonStyle);
        entryStyle = mr::New<OE::GUIStyle>();
        entryStyle->set_stretchWidth(false);
        entryStyle->get_marginOffset()->set_left(2);
        entryStyle->get_marginOffset()->set_right(3);
        entryStyle->get_marginOffset()->set_top(1);
        plainStyle.margin = {2, 3, 1, 0};
        plainEmpty.empty = true;
        plainEmpty.stretchWidth = true;
    }

    // 20 groups nested one in the next, alternating direction, with 10 entries each.
    mr::Ref<OE::LayoutGroup> ManagedTree()
    {
        mr::Ref<OE::LayoutGroup> root = mr::New<OE::LayoutGroup>();
        mr::Ref<OE::LayoutGroup> group = root;
        for (int g = 0; g < kGroups; ++g)
        {
            group->vertical = g % 2 == 0;
            for (int i = 0; i < kEntries / kGroups; ++i)
                group->AddEntry(mr::New<OE::LayoutEntry>(10.0f + i, 30.0f + i, 8.0f, 12.0f, entryStyle));
            if (g + 1 < kGroups)
            {
                mr::Ref<OE::LayoutGroup> inner = mr::New<OE::LayoutGroup>();
                group->AddEntry(inner);
                group = inner;
            }
        }
        return root;
    }

    PlainLayout::Node PlainTree()
    {
        PlainLayout::Node root;
        PlainLayout::Node* group = &root;
        for (int g = 0; g < kGroups; ++g)
        {
            group->group = true;
            group->style = &plainEmpty;
            group->vertical = g % 2 == 0;
            PlainLayout::ApplyStyle(*group);
            group->children.reserve(kEntries / kGroups + 1);
            for (int i = 0; i < kEntries / kGroups; ++i)
            {
                PlainLayout::Node entry;
                entry.style = &plainStyle;
                entry.min[0] = 10.0 + i;
                entry.max[0] = 30.0 + i;
                entry.min[1] = 8.0;
                entry.max[1] = 12.0;
                PlainLayout::ApplyStyle(entry);
                group->children.push_back(entry);
            }
            if (g + 1 < kGroups)
            {
                group->children.emplace_back();
                group = &group->children.back();
            }
        }
        return root;
    }
};

LayoutBenchWorld& World()
{
    static LayoutBenchWorld* world = new LayoutBenchWorld();
    return *world;
}

void BM_LayoutTree_Engine(benchmark::State& run)
{
    mr::Ref<OE::LayoutGroup> root = World().ManagedTree();
    for (auto _ : run)
    {
        root->ComputeWidth();
        root->PlaceHorizontally(0.0f, 1024.0f);
        root->ComputeHeight();
        root->PlaceVertically(0.0f, 768.0f);
        benchmark::DoNotOptimize(root->placedRect);
    }
}
BENCHMARK(BM_LayoutTree_Engine);

void BM_LayoutTree_Baseline(benchmark::State& run)
{
    PlainLayout::Node root = World().PlainTree();
    for (auto _ : run)
    {
        PlainLayout::Layout(root, 1024.0, 768.0);
        benchmark::DoNotOptimize(root.size[0]);
    }
}
BENCHMARK(BM_LayoutTree_Baseline);

// One layout event and one repaint of 200 buttons, each drawn by `button(i, label)`; with
// `layout` the buttons ask the layout for their rectangles.
template <class Button>
void RunButtonEvents(benchmark::State& run, bool layout, Button button)
{
    LayoutBenchWorld& world = World();
    DisplayGUIState& state = GetCurrentGUIState();
    const mr::String label = mr::String::FromUtf8("Button");
    for (auto _ : run)
    {
        int clicks = 0;
        for (int32_t type : {GUIInputEvent::kLayout, GUIInputEvent::kRepaint})
        {
            state.Event().m_Type = type;
            BeginScriptOnGUI(state, world.list);
            OE::GUI::ApplySkin(world.skin);
            if (layout)
                OE::GUILayoutUtility::BeginLayout(1);
            for (int i = 0; i < kButtons; ++i)
                clicks += button(i, label) ? 1 : 0;
            if (layout && type == GUIInputEvent::kLayout)
                OE::GUILayoutUtility::RunLayout();
            EndScriptOnGUI(state);
        }
        benchmark::DoNotOptimize(clicks);
    }
}

void BM_LayoutButtons_Engine(benchmark::State& run)
{
    RunButtonEvents(run, true, [](int, const mr::String& label) { return OE::GUI::LayoutButton(label, nullptr); });
}
BENCHMARK(BM_LayoutButtons_Engine);

// The same 200 buttons in the same two events placed at fixed rectangles, with no layout at all:
// what the controls cost by themselves (content, style, control id, the button binding). Beside
// the plain rectangles it is the floor of the layout case.
void BM_LayoutButtons_FixedRects(benchmark::State& run)
{
    RunButtonEvents(run, false, [](int i, const mr::String& label) {
        return OE::GUI::ShowButton(OE::Rect(0.0f, 20.0f * float(i), 80.0f, 20.0f), label);
    });
}
BENCHMARK(BM_LayoutButtons_FixedRects);

void BM_LayoutButtons_Baseline(benchmark::State& run)
{
    World();
    std::vector<OE::Rect> rects;
    for (auto _ : run)
    {
        rects.clear();
        float y = 0.0f;
        for (int i = 0; i < kButtons; ++i)
        {
            rects.push_back(OE::Rect(0.0f, y, 80.0f, 20.0f));
            y += 20.0f;
        }
        float sum = 0.0f;
        for (const OE::Rect& r : rects)
            sum += r.m_YMin;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LayoutButtons_Baseline);
} // namespace

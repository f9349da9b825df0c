// The outline effect, the event callback relay and the control factory beside plain C++ doing the
// same work: the outline of a 1,000-glyph text (6,000 triangle vertices to 30,000) against the same
// four shifted, recoloured copies into a std::vector of the 76-byte records reserved once; one
// event delivered through 17 relay entries against a std::vector<std::function> loop with the same
// kind test; and BuildScrollView against the same objects and components made by direct
// AddComponent calls (the factory's own tree read once, then replayed); and a factory drop-down of
// 50 options opening its popup on the engine's overlay canvas against the same 50 item clones
// under the popup's content, with the same rect writes, made directly.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/UI/Controls/ControlFactory.h"
#include "Managed/OndrelEngine/UI/Controls/DropDownList.h"
#include "Managed/OndrelEngine/UI/Core/CanvasRebuildQueue.h"
#include "Managed/OndrelEngine/UI/Events/UiEventSystem.h"
#include "Managed/OndrelEngine/UI/Events/UiRaycaster.h"
#include "Managed/OndrelEngine/UI/Graphics/UiGraphic.h"
#include "Managed/OndrelEngine/UI/Masking/StencilMaterialCache.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"
#include "Managed/OndrelEngine/UI/Events/EventCallbackRelay.h"
#include "Managed/OndrelEngine/UI/Graphics/OutlineEffect.h"
#include "Platform/ManagedRuntime/GcVector.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
using namespace OndrelEngine::UI;
using OndrelEngine::Color32;
using OndrelEngine::UIVertex;
using OndrelEngine::Vector2;
using VertexList = System::Collections::Generic::List<UIVertex>;

// One glyph is a quad of two triangles, so 1,000 glyphs give 6,000 vertices. The literal 30000 in
// both outline cases' item counts is 1,000 x 6 x 5 and has to change together with this constant.
constexpr int kOutlineGlyphs = 1000;

// The capture is declared before the harness, so it is built first and destroyed last and covers
// the harness's start and end. The destructor body runs before either member goes, so the scene
// objects are destroyed while the harness still exists.
struct EffectsBenchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{OndrelEngine::kUIModuleAssembly, OndrelEngine::kTextRenderingModuleAssembly, kUIAssembly}};

    template <class T>
    mr::Ref<T> Add(GameObject& owner)
    {
        // The script is attached to the native object first; the typed reference handed back is
        // the managed instance behind that native component.
        MonoBehaviour* script = harness.AddScript<T>(owner);
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(script->GetInstance()));
    }
    ~EffectsBenchWorld() { harness.DestroyAllObjects(); }
};

// The triangle vertices of kOutlineGlyphs glyph quads in a row.
mr::Ref<VertexList> OutlineGlyphTriangles()
{
    // Glyph i covers x from 10i to 10i + 8, so glyph 3 spans 30 to 38 with a gap of 2 before the
    // next one. The export turns the quads into a flat triangle list and has to come before
    // Dispose, after which the builder is done with.
    mr::Ref<VertexHelper> builder = mr::New<VertexHelper>();
    for (int i = 0; i < kOutlineGlyphs; ++i)
        builder->AppendQuad(Vector2(float(i) * 10.0f, 0.0f), Vector2(float(i) * 10.0f + 8.0f, 12.0f), Color32(240, 230, 200, 255), Vector2(0, 0),
            Vector2(1, 1));
    mr::Ref<VertexList> list = mr::New<VertexList>();
    builder->ExportTriangleList(list);
    builder->Dispose();
    return list;
}

void BM_OutlineModifyMesh_Engine(benchmark::State& state)
{
    EffectsBenchWorld world;
    mr::Ref<OutlineEffect> outline = world.Add<OutlineEffect>(world.harness.NewGameObject("Outline"));
    mr::Ref<VertexList> source = OutlineGlyphTriangles();
    mr::Ref<VertexHelper> builder = mr::New<VertexHelper>();
    for (auto _ : state)
    {
        // The effect leaves its result in the same builder. Without this reset the second pass
        // would start from 30,000 vertices instead of 6,000 and the mesh would grow fivefold per
        // iteration. The reset is inside the timing, as is the matching assign in the baseline.
        ShadowEffect::ReplaceWithTriangles(builder, source); // the text's mesh again
        outline->ModifyMesh(builder);
        benchmark::DoNotOptimize(builder->get_VertexCount());
    }
    state.SetItemsProcessed(state.iterations() * 30000);
}
BENCHMARK(BM_OutlineModifyMesh_Engine);

void BM_OutlineModifyMesh_Baseline(benchmark::State& state)
{
    EffectsBenchWorld world;
    mr::Ref<VertexList> sourceList = OutlineGlyphTriangles();
    // The vertices are copied out of the managed list once, before the timing, so that the loop
    // below reads and writes plain vectors alone.
    std::vector<UIVertex> source;
    for (int32_t i = 0; i < sourceList->get_Count(); ++i)
        source.push_back(sourceList->get_Item(i));
    std::vector<UIVertex> input;
    std::vector<UIVertex> out;
    // Both vectors get their full capacity here: 6,000 for the input and 6,000 x 5 = 30,000 for
    // the result. Neither has to reallocate inside the timed loop.
    input.reserve(source.size());
    out.reserve(source.size() * 5);
    const Color32 c(0, 0, 0, 127);
    // The four diagonal offsets. Every pass over them starts again from the unshifted input, so
    // the offsets do not add up from one copy to the next.
    const float shifts[4][2] = {{1, -1}, {1, 1}, {-1, -1}, {-1, 1}};
    for (auto _ : state)
    {
        input.assign(source.begin(), source.end()); // the text's mesh again
        // Clearing keeps the capacity reserved above, so the following 30,000 insertions reuse the
        // same memory.
        out.clear();
        for (const auto& shift : shifts)
            for (const UIVertex& v : input)
            {
                UIVertex copy = v;
                copy.position.x += shift[0];
                copy.position.y += shift[1];
                // The copy takes the outline's colour and scales its alpha by the vertex's own:
                // 127 * 255 / 255 stays 127, while a half-transparent vertex of alpha 128 would
                // give 127 * 128 / 255 = 63, rounded down. The product exceeds 8 bits, so it is
                // formed in 32 bits and narrowed after the division.
                copy.color = Color32(c.r, c.g, c.b, uint8_t(uint32_t(c.a) * v.color.a / 255u));
                out.push_back(copy);
            }
        // The originals go in after the four copies, so in triangle order they are drawn over
        // their outline.
        out.insert(out.end(), input.begin(), input.end());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 30000);
}
BENCHMARK(BM_OutlineModifyMesh_Baseline);

// Shared by both relay cases and never reset, so its value means nothing by itself. It gives the
// callbacks a visible side effect, which DoNotOptimize then keeps alive. Being a global, it lets
// the lambdas do without captures.
int g_RelayCalls = 0;

void BM_RelayExecute_Engine(benchmark::State& state)
{
    EffectsBenchWorld world;
    mr::Ref<EventCallbackRelay> relay = world.Add<EventCallbackRelay>(world.harness.NewGameObject("Relay"));
    // One entry with one listener for each kind from 0 to 16, so any kind the loop below asks for
    // has exactly one matching entry.
    for (int32_t kind = 0; kind < 17; ++kind)
    {
        mr::Ref<EventCallbackEntry> entry = mr::New<EventCallbackEntry>();
        entry->kindId = kind;
        entry->callback->AddListener(mr::New<System::Action<mr::Ref<UiEventRecord>>>(mr::FromLambda([](mr::Ref<UiEventRecord>) { ++g_RelayCalls; })));
        relay->get_triggers()->Add(entry);
    }
    // A single record, built on an empty event system reference, serves all iterations, so making
    // records is not part of the measured time.
    mr::Ref<UiEventRecord> record = mr::New<UiEventRecord>(mr::Ref<UiEventSystem>());
    int32_t kind = 0;
    for (auto _ : state)
    {
        relay->Execute(kind, record);
        // The kind runs 0, 1, ... 16 and back to 0, which moves the matching entry through the
        // whole list instead of favouring one position.
        kind = kind == 16 ? 0 : kind + 1;
    }
    benchmark::DoNotOptimize(g_RelayCalls);
}
BENCHMARK(BM_RelayExecute_Engine);

void BM_RelayExecute_Baseline(benchmark::State& state)
{
    struct Entry
    {
        int32_t kind;
        std::function<void(void*)> callback;
    };
    std::vector<Entry> entries;
    for (int32_t kind = 0; kind < 17; ++kind)
        entries.push_back({kind, [](void*) { ++g_RelayCalls; }});
    int record = 0;
    int32_t kind = 0;
    for (auto _ : state)
    {
        // Handing the entries' address to DoNotOptimize makes the compiler treat their contents as
        // possibly changed, so it cannot work the scan out ahead of the loop.
        benchmark::DoNotOptimize(entries.data());
        // The scan does not stop at a match: all 17 kinds are compared per event, and one callback
        // runs. The second test skips an empty std::function, whose call would throw
        // std::bad_function_call.
        for (const Entry& entry : entries)
            if (entry.kind == kind && entry.callback)
                entry.callback(&record);
        kind = kind == 16 ? 0 : kind + 1;
    }
    benchmark::DoNotOptimize(g_RelayCalls);
}
BENCHMARK(BM_RelayExecute_Baseline);

// One object of the factory's tree: its parent's index (-1 for the root), name and component types.
// The tree's names and component types are managed objects that nothing else holds: the lists
// live in the collector's memory, found through the caller's stack, so that no collection frees
// them while the case still reads them.
struct FactoryTreeNode
{
    int parent;
    mr::String name;
    mr::gc_vector<mr::Ref<System::Type>> components;
};

// Appends t and then its children depth first, so a parent's entry comes before those of its
// descendants. A root with children A and B, where A has a child C, becomes root (parent -1), A
// (0), C (1), B (0). The replay in the baseline depends on this order.
void ReadFactoryTree(mr::Ref<OndrelEngine::Transform> t, int parent, mr::gc_vector<FactoryTreeNode>& out)
{
    FactoryTreeNode node{parent, t->get_gameObject()->get_name(), {}};
    // Asking for the base component type returns all components of the object, its transform
    // included; GetType then records the concrete type of each.
    mr::Array<mr::Ref<OndrelEngine::Component>> components = t->get_gameObject()->GetComponents(mr::TypeOf<OndrelEngine::Component>());
    for (int32_t i = 0; i < components.get_Length(); ++i)
        node.components.push_back(components[i]->GetType());
    out.push_back(node);
    // The index is taken right after the push and before the recursion makes the list longer. An
    // index stays valid when the list reallocates, where a reference to the entry would not.
    const int self = int(out.size()) - 1;
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        ReadFactoryTree(t->GetChild(i), self, out);
}

void BM_BuildScrollView_Engine(benchmark::State& state)
{
    EffectsBenchWorld world;
    for (auto _ : state)
    {
        // Building and destroying are both timed, here and in the baseline. Destroying the root
        // takes its children with it, so no tree is left over for the next iteration.
        mr::Ref<OndrelEngine::GameObject> root = ControlFactory::BuildScrollView(ControlFactorySprites{});
        OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(root));
    }
}
BENCHMARK(BM_BuildScrollView_Engine);

// Replays the names, component types and parent links of the tree. Values the factory writes into
// its components, such as sizes or colours, are not copied, so this case measures the creation of
// objects and components.
void BM_BuildScrollView_Baseline(benchmark::State& state)
{
    EffectsBenchWorld world;
    mr::gc_vector<FactoryTreeNode> tree;
    {
        // The sample exists just long enough to be read. The list keeps its names and types, not
        // its objects, so the sample can be destroyed before the timing starts.
        mr::Ref<OndrelEngine::GameObject> sample = ControlFactory::BuildScrollView(ControlFactorySprites{});
        ReadFactoryTree(sample->get_transform(), -1, tree);
        OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(sample));
    }
    // Sized once and overwritten slot by slot in each pass; made[i] is the object for tree[i].
    mr::gc_vector<mr::Ref<OndrelEngine::GameObject>> made(tree.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < tree.size(); ++i)
        {
            made[i] = mr::New<OndrelEngine::GameObject>(tree[i].name);
            // A new object already has a plain Transform, so that exact type is skipped. The
            // comparison is by identity of the type object, which means that a RectTransform does
            // not match and is added like any other component.
            for (const mr::Ref<System::Type>& type : tree[i].components)
                if (type.ObjectStart() != mr::TypeOf<OndrelEngine::Transform>().ObjectStart())
                    made[i]->AddComponent(type);
            // The parent's index is lower than i, so its slot already holds an object of this
            // pass. Linking comes after the component loop, so get_transform returns the transform
            // the object ends up with.
            if (tree[i].parent >= 0)
                made[i]->get_transform()->SetParent(made[size_t(tree[i].parent)]->get_transform(), false);
        }
        // Slot 0 is the root because ReadFactoryTree stores it first.
        OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(made[0]));
    }
}
BENCHMARK(BM_BuildScrollView_Baseline);

// The drop-down's world: the player's natives and the engine's canvas classes over a 320 x 480
// screen, the deletion thread, a fake real-time clock and the play flag, as the drop-down tests
// have them; a hub and an overlay canvas holding a factory drop-down of kDropDownOptions options.
constexpr int kDropDownOptions = 50;
using Fake = ScriptingTestHarness::FakeInternalCall;

// A screen of constant size that needs no window. The size agrees with the 320 x 480 given to the
// canvas in DropDownBenchWorld, and the two should be changed together.
class DropDownBenchScreen final : public ScreenManager
{
public:
    int GetWidth() override { return 320; }
    int GetHeight() override { return 480; }
    bool IsStereoscopic() override { return false; }
};

// Members are built in the order declared: capture, harness, faked calls, screen; the constructor
// body then brings up the engine classes and the scene. The destructor body undoes that part while
// all members are still alive.
struct DropDownBenchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{OndrelEngine::kUIModuleAssembly, OndrelEngine::kTextRenderingModuleAssembly, kUIAssembly}, [](TypeManager&) {
                                       CoreCallbackLists lists;
                                       RegisterStaticallyLinkedModules(lists);
                                   }};
    // The unary plus turns a lambda without captures into a plain function pointer. Real time
    // stands still at 0, while the two frame-time calls below answer 1/60 second, the same step
    // that Frame passes to the harness.
    Fake realTime{"OndrelEngine.Time::get_realtimeSinceStartup", +[]() { return 0.0f; }};
    Fake playing{"OndrelEngine.Application::get_isPlaying", +[]() { return true; }};
    Fake playingCall{"OndrelEngine.Application::get_isPlaying()", +[]() { return true; }};
    Fake frameTime{"OndrelEngine.Time::get_unscaledDeltaTime()", +[]() { return 1.0f / 60.0f; }};
    Fake scaledFrameTime{"OndrelEngine.Time::get_deltaTime()", +[]() { return 1.0f / 60.0f; }};
    Fake white{"OndrelEngine.Texture2D::get_whiteTexture", +[]() -> ScriptingObjectPtr { return nullptr; }};
    Fake defaultMaterial{"OndrelEngine.Canvas::GetDefaultCanvasMaterial", +[]() -> ScriptingObjectPtr { return nullptr; }};
    DropDownBenchScreen screen;
    ScreenManager* previousScreen = nullptr;
    mr::Ref<DropDownList> list;

    DropDownBenchWorld()
    {
        // The class set-up runs before any object of these classes is made, and the destructor
        // cleans the four classes up in the reverse order. A class added here needs its
        // counterpart there.
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        ::UI::RectTransform::InitializeClass();
        ::UI::Canvas::InitializeClass();
        ::UI::CanvasRenderer::InitializeClass();
        ::UI::CanvasGroup::InitializeClass();
        GetMessageHandler().ResolveCallbacks();
        // The earlier manager is kept because the new one is a member of this world; the
        // destructor puts the old one back before that member is destroyed.
        previousScreen = SetScreenManager(&screen);
        BatchDelete::Initialize();

        RectObject("Hub", nullptr)->AddComponent(mr::TypeOf<UiEventSystem>());
        mr::Ref<OndrelEngine::GameObject> canvasObject = RectObject("Canvas", nullptr);
        mr::Cast<OndrelEngine::RectTransform>(canvasObject->get_transform())->set_sizeDelta(Vector2(320.0f, 480.0f));
        mr::Ref<OndrelEngine::Canvas> canvas = mr::Cast<OndrelEngine::Canvas>(
            mr::Ref<mr::Object>::FromObject(canvasObject->AddComponent(mr::TypeOf<OndrelEngine::Canvas>()).ObjectStart()));
        canvas->set_renderMode(OndrelEngine::RenderMode::ScreenSpaceOverlay);

        mr::Ref<OndrelEngine::GameObject> built = ControlFactory::BuildDropDownList(ControlFactorySprites{});
        built->get_transform()->SetParent(canvasObject->get_transform(), false);
        mr::Cast<OndrelEngine::RectTransform>(built->get_transform())->set_anchoredPosition(Vector2(0.0f, 100.0f));
        list = built->GetComponent<DropDownList>();
        // The factory's own options are dropped first, so the list holds exactly the 50 appended
        // below, the number the timed case checks for after opening.
        list->RemoveAllOptions();
        mr::Ref<System::Collections::Generic::List<mr::String>> texts = mr::New<System::Collections::Generic::List<mr::String>>();
        for (int i = 0; i < kDropDownOptions; ++i)
            texts->Add(mr::String::FromUtf8(("Option " + std::to_string(i)).c_str()));
        list->AppendOptions(texts);
        // One frame is run before any timing, so the first layout of the new control is not
        // charged to the first opening.
        Frame();
    }
    // The benchmark library may call a case several times in one process, each time with a new
    // world, so static state has to be emptied here. Objects go first, while the engine classes
    // still exist, then the queues, shared graphics and registries that could still refer to them,
    // then the screen, and the classes last.
    ~DropDownBenchWorld()
    {
        harness.DestroyAllObjects();
        BatchDelete::Cleanup();
        StencilMaterialCache::ReleaseAll();
        mr::Ref<CanvasRebuildQueue> queue = CanvasRebuildQueue::get_Instance();
        queue->layoutQueue->Clear();
        queue->graphicQueue->Clear();
        // The graphics' shared work mesh is an engine mesh of this world.
        UiGraphic::Statics& graphics = UiGraphic::StaticsStorage();
        if (graphics.workMesh.ObjectStart() != nullptr)
            OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(graphics.workMesh));
        // These are static and outlive the world, so the references are dropped along with the
        // mesh just destroyed.
        graphics.workMesh = nullptr;
        graphics.whiteTexture = nullptr;
        graphics.defaultGraphicMaterial = nullptr;
        UiEventSystem::S().activeEventSystems->Clear();
        RaycasterRegistry::GetAll()->Clear();
        SetScreenManager(previousScreen);
        ::UI::CanvasGroup::CleanupClass();
        ::UI::CanvasRenderer::CleanupClass();
        ::UI::Canvas::CleanupClass();
        ::UI::RectTransform::CleanupClass();
    }
    // The RectTransform is added before the object is linked, so the link is made with the final
    // transform. A null parent leaves the object at the top of the scene.
    static mr::Ref<OndrelEngine::GameObject> RectObject(const char* name, mr::Ref<OndrelEngine::GameObject> parent)
    {
        mr::Ref<OndrelEngine::GameObject> made = mr::New<OndrelEngine::GameObject>(mr::String::FromUtf8(name));
        made->AddComponent(mr::TypeOf<OndrelEngine::RectTransform>());
        if (parent.ObjectStart() != nullptr)
            made->get_transform()->SetParent(parent->get_transform(), false);
        return made;
    }
    // One frame of the scripts and the canvases' rebuild (what was made in the case is laid out
    // and drawn into its renderers, outside the timing).
    void Frame()
    {
        harness.Step(1.0f / 60.0f);
        OndrelEngine::Canvas::SendWillRenderCanvases();
    }
};

void BM_DropDownOpenList_Engine(benchmark::State& state)
{
    DropDownBenchWorld world;
    mr::Ref<DropDownList> list = world.list;
    for (auto _ : state)
    {
        list->OpenList();
        state.PauseTiming();
        if (list->openItems->get_Count() != kDropDownOptions)
            state.SkipWithError("the popup did not list every option");
        // The popup and its shield go at once, so that the next opening starts from the same state.
        list->fadeRunner->StopTween();
        // The fade is stopped before its popup is destroyed, so that the frame run below has no
        // tween left working on a dead object.
        OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(list->listInstance));
        OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(list->clickShield));
        // The popup was destroyed from outside the control, so the control's own fields are reset
        // by hand. Emptying openItems brings the count back to 0 before the next opening.
        list->listInstance = nullptr;
        list->clickShield = nullptr;
        list->openItems->Clear();
        world.Frame();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDropDownOptions);
}
BENCHMARK(BM_DropDownOpenList_Engine);

void BM_DropDownOpenList_Baseline(benchmark::State& state)
{
    DropDownBenchWorld world;
    // The popup made once as the control makes it (the template active while cloned, the clone
    // beside it), its item template found and active: the 50 clones go under its content.
    mr::Ref<OndrelEngine::RectTransform> popupTemplate = world.list->popupTemplate;
    popupTemplate->get_gameObject()->SetActive(true);
    world.list->PrepareTemplate();
    // Activated again after PrepareTemplate, whatever state that call leaves it in, because a
    // clone takes over the active state of its source.
    popupTemplate->get_gameObject()->SetActive(true);
    mr::Ref<OndrelEngine::GameObject> popup = OndrelEngine::Object::Instantiate(popupTemplate->get_gameObject());
    popup->get_transform()->SetParent(popupTemplate->get_parent(), false);
    popupTemplate->get_gameObject()->SetActive(false);
    // The true argument includes inactive objects in the search, so the item template is found
    // even when it is switched off. It is then activated, since its clones copy that state too.
    mr::Ref<DropDownItem> itemTemplate =
        mr::Cast<DropDownItem>(mr::Ref<mr::Object>::FromObject(popup->GetComponentInChildren(mr::TypeOf<DropDownItem>(), true).ObjectStart()));
    itemTemplate->get_gameObject()->SetActive(true);
    mr::Ref<OndrelEngine::Transform> content = itemTemplate->itemRect->get_parent();
    const float itemHeight = itemTemplate->itemRect->get_rect().m_Height;
    mr::gc_vector<mr::Ref<DropDownItem>> items(kDropDownOptions);
    for (auto _ : state)
    {
        for (int i = 0; i < kDropDownOptions; ++i)
        {
            mr::Ref<DropDownItem> item = OndrelEngine::Object::Instantiate(itemTemplate);
            mr::Ref<OndrelEngine::RectTransform> rect = item->itemRect;
            rect->SetParent(content, false);
            const Vector2 anchorMin = rect->get_anchorMin(), anchorMax = rect->get_anchorMax();
            // Both vertical anchors go to the bottom edge of the content, and this comes first
            // because position and size are relative to the anchors. The horizontal anchors keep
            // their values.
            rect->set_anchorMin(Vector2(anchorMin.x, 0.0f));
            rect->set_anchorMax(Vector2(anchorMax.x, 0.0f));
            const Vector2 position = rect->get_anchoredPosition();
            // Items are placed from the bottom up, with item 0 on top. For a height of 20 and a
            // pivot y of 0.5, item 0 gets 20 * 49 + 10 = 990 and item 49 gets 0 + 10 = 10.
            rect->set_anchoredPosition(Vector2(position.x, itemHeight * float(kDropDownOptions - 1 - i) + itemHeight * rect->get_pivot().y));
            const Vector2 size = rect->get_sizeDelta();
            // With the two vertical anchors equal, the size delta's y is the item's height itself.
            rect->set_sizeDelta(Vector2(size.x, itemHeight));
            items[size_t(i)] = item;
        }
        state.PauseTiming();
        for (mr::Ref<DropDownItem>& item : items)
        {
            // The game object is destroyed, not just the script on it, so the content is back to
            // the template item before the next 50 clones are made.
            OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(item->get_gameObject()));
            item = nullptr;
        }
        world.Frame();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDropDownOptions);
}
BENCHMARK(BM_DropDownOpenList_Baseline);
} // namespace

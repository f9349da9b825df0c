// The outline effect, the event callback relay and the control factory beside plain C++ doing the
// same work: the outline of a 1,000-glyph text (6,000 triangle vertices to 30,000) against the same
// four shifted, recoloured copies into a std::vector of the 76-byte records reserved once; one
// event delivered through 17 relay entries against a std::vector<std::function> loop with the same
// kind test; and BuildScrollView against the same objects and components made by direct
// AddComponent calls (the factory's own tree read once, then replayed).
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/UI/Controls/ControlFactory.h"
#include "Managed/OndrelEngine/UI/Events/EventCallbackRelay.h"
#include "Managed/OndrelEngine/UI/Graphics/OutlineEffect.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
using namespace OndrelEngine::UI;
using OndrelEngine::Color32;
using OndrelEngine::UIVertex;
using OndrelEngine::Vector2;
using VertexList = System::Collections::Generic::List<UIVertex>;

constexpr int kOutlineGlyphs = 1000;

struct EffectsBenchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{OndrelEngine::kUIModuleAssembly, OndrelEngine::kTextRenderingModuleAssembly, kUIAssembly}};

    template <class T>
    mr::Ref<T> Add(GameObject& owner)
    {
        MonoBehaviour* script = harness.AddScript<T>(owner);
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(script->GetInstance()));
    }
    ~EffectsBenchWorld() { harness.DestroyAllObjects(); }
};

// The triangle vertices of kOutlineGlyphs glyph quads in a row.
mr::Ref<VertexList> OutlineGlyphTriangles()
{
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
    std::vector<UIVertex> source;
    for (int32_t i = 0; i < sourceList->get_Count(); ++i)
        source.push_back(sourceList->get_Item(i));
    std::vector<UIVertex> input;
    std::vector<UIVertex> out;
    input.reserve(source.size());
    out.reserve(source.size() * 5);
    const Color32 c(0, 0, 0, 127);
    const float shifts[4][2] = {{1, -1}, {1, 1}, {-1, -1}, {-1, 1}};
    for (auto _ : state)
    {
        input.assign(source.begin(), source.end()); // the text's mesh again
        out.clear();
        for (const auto& shift : shifts)
            for (const UIVertex& v : input)
            {
                UIVertex copy = v;
                copy.position.x += shift[0];
                copy.position.y += shift[1];
                copy.color = Color32(c.r, c.g, c.b, uint8_t(uint32_t(c.a) * v.color.a / 255u));
                out.push_back(copy);
            }
        out.insert(out.end(), input.begin(), input.end());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 30000);
}
BENCHMARK(BM_OutlineModifyMesh_Baseline);

int g_RelayCalls = 0;

void BM_RelayExecute_Engine(benchmark::State& state)
{
    EffectsBenchWorld world;
    mr::Ref<EventCallbackRelay> relay = world.Add<EventCallbackRelay>(world.harness.NewGameObject("Relay"));
    for (int32_t kind = 0; kind < 17; ++kind)
    {
        mr::Ref<EventCallbackEntry> entry = mr::New<EventCallbackEntry>();
        entry->kindId = kind;
        entry->callback->AddListener(mr::New<System::Action<mr::Ref<UiEventRecord>>>(mr::FromLambda([](mr::Ref<UiEventRecord>) { ++g_RelayCalls; })));
        relay->get_triggers()->Add(entry);
    }
    mr::Ref<UiEventRecord> record = mr::New<UiEventRecord>(mr::Ref<UiEventSystem>());
    int32_t kind = 0;
    for (auto _ : state)
    {
        relay->Execute(kind, record);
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
        benchmark::DoNotOptimize(entries.data());
        for (const Entry& entry : entries)
            if (entry.kind == kind && entry.callback)
                entry.callback(&record);
        kind = kind == 16 ? 0 : kind + 1;
    }
    benchmark::DoNotOptimize(g_RelayCalls);
}
BENCHMARK(BM_RelayExecute_Baseline);

// One object of the factory's tree: its parent's index (-1 for the root), name and component types.
struct FactoryTreeNode
{
    int parent;
    mr::String name;
    std::vector<mr::Ref<System::Type>> components;
};

void ReadFactoryTree(mr::Ref<OndrelEngine::Transform> t, int parent, std::vector<FactoryTreeNode>& out)
{
    FactoryTreeNode node{parent, t->get_gameObject()->get_name(), {}};
    mr::Array<mr::Ref<OndrelEngine::Component>> components = t->get_gameObject()->GetComponents(mr::TypeOf<OndrelEngine::Component>());
    for (int32_t i = 0; i < components.get_Length(); ++i)
        node.components.push_back(components[i]->GetType());
    out.push_back(node);
    const int self = int(out.size()) - 1;
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        ReadFactoryTree(t->GetChild(i), self, out);
}

void BM_BuildScrollView_Engine(benchmark::State& state)
{
    EffectsBenchWorld world;
    for (auto _ : state)
    {
        mr::Ref<OndrelEngine::GameObject> root = ControlFactory::BuildScrollView(ControlFactorySprites{});
        OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(root));
    }
}
BENCHMARK(BM_BuildScrollView_Engine);

void BM_BuildScrollView_Baseline(benchmark::State& state)
{
    EffectsBenchWorld world;
    std::vector<FactoryTreeNode> tree;
    {
        mr::Ref<OndrelEngine::GameObject> sample = ControlFactory::BuildScrollView(ControlFactorySprites{});
        ReadFactoryTree(sample->get_transform(), -1, tree);
        OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(sample));
    }
    std::vector<mr::Ref<OndrelEngine::GameObject>> made(tree.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < tree.size(); ++i)
        {
            made[i] = mr::New<OndrelEngine::GameObject>(tree[i].name);
            for (const mr::Ref<System::Type>& type : tree[i].components)
                if (type.ObjectStart() != mr::TypeOf<OndrelEngine::Transform>().ObjectStart())
                    made[i]->AddComponent(type);
            if (tree[i].parent >= 0)
                made[i]->get_transform()->SetParent(made[size_t(tree[i].parent)]->get_transform(), false);
        }
        OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(made[0]));
    }
}
BENCHMARK(BM_BuildScrollView_Baseline);
} // namespace

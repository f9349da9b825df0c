// The UI rebuild's hot paths beside plain C++ doing the same work: add / contains / remove of
// 1,000 objects in the indexed unique list (against std::unordered_map<void*, int> and a
// swap-remove std::vector), the preferred-width query over an object with 6 layout sources
// (against a loop over 6 structs with the same priority rule), and one rebuild of 500 dirty
// base-fill graphics through the vertex helper, the work mesh and a recording renderer (against
// filling nine std::vectors with the same quads and copying them into the same recording mesh).
// Each engine case counts the collector's bytes in its loop. A floor case beside the query makes
// only the engine calls its two selections ask for (the gathering, the active-and-enabled tests):
// a lower bound of the query.
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include <limits>
#include <unordered_map>
#include <vector>

#include "Managed/OndrelEngine/UI/Core/IndexedUniqueList.h"
#include "Managed/OndrelEngine/UI/Graphics/UiGraphic.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutQuery.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"
#include "Tests/Managed/OndrelEngine/UI/CanvasFakes.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/Managed/UIFixture/GraphicFixture.h"
#include "Tests/Support/Managed/UIFixture/LayoutFixture.h"
#include "Tests/Support/Managed/UIFixture/UIFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
using namespace OndrelEngine::UI;
using OndrelEngine::Vector2;
using OndrelEngine::Vector3;

// Even, so the even-index and odd-index removal passes below take out 500 objects each and leave
// the list empty for the next iteration.
constexpr int kListObjects = 1000;
constexpr int kGraphics = 500;
// Stands in for a native object's address. The fakes in this benchmark just store it, and nothing
// here reads through it. It has to be non-zero while the loop runs, and it is set back to 0
// afterwards because no native object lies behind it.
constexpr intptr_t kRebuildBenchNative = 0x5EED;

// The scene that the engine cases build their objects in. Members are destroyed in reverse order
// after the destructor body has run, so the harness is still alive while the body clears the
// queues and destroys objects, and console capture ends last.
struct UiRebuildBenchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{OndrelEngine::kUIModuleAssembly, OndrelEngine::kTextRenderingModuleAssembly, kUIAssembly, UIFixture::kAssembly}};

    // Attaches a script and returns its managed instance. Pass enabled = false when fields must be
    // set before the component's enable step runs; the graphics case does this and enables the
    // script natively afterwards.
    template <class T>
    mr::Ref<T> Add(GameObject& owner, bool enabled = true)
    {
        MonoBehaviour* script = harness.AddScript<T>(owner, enabled);
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(script->GetInstance()));
    }
    static mr::Ref<OndrelEngine::GameObject> Wrap(GameObject& object)
    {
        return mr::Ref<OndrelEngine::GameObject>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(&object)));
    }
    // The RectTransform is added before Activate, and the cast to the managed RectTransform below
    // relies on that component being the object's transform. With pivot (0, 0) and size 100 x 50
    // the local rectangle runs from (0, 0) to (100, 50), the same quad that the graphics baseline
    // writes by hand.
    GameObject& RectNode(const char* name)
    {
        GameObject* made = static_cast<GameObject*>(Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        made->Reset();
        made->SetName(name);
        Object* rect = Object::Produce(&ClassType::RectTransform, &ClassType::RectTransform, 0, kMemBaseObject, kCreateObjectDefault);
        rect->Reset();
        made->AddComponentInternal(static_cast<Component*>(rect));
        made->Activate();
        mr::Ref<OndrelEngine::RectTransform> managed = mr::As<OndrelEngine::RectTransform>(Wrap(*made)->get_transform());
        managed->set_pivot(Vector2(0, 0));
        managed->set_sizeDelta(Vector2(100, 50));
        return *made;
    }
    // The rebuild queue is reached through a shared instance and so outlives this world. Its two
    // lists are emptied first, so that no entry still refers to objects that DestroyAllObjects is
    // about to remove, and the next benchmark starts with empty queues.
    ~UiRebuildBenchWorld()
    {
        mr::Ref<CanvasRebuildQueue> queue = CanvasRebuildQueue::get_Instance();
        queue->layoutQueue->Clear();
        queue->graphicQueue->Clear();
        harness.DestroyAllObjects();
    }
};

// ---- indexed unique list ----

void BM_IndexedUniqueList_Engine(benchmark::State& state)
{
    UiRebuildBenchWorld world;
    using ObjectList = IndexedUniqueList<mr::Ref<mr::Object>>;
    // The objects are created once, ahead of the counted section, so the loop measures the list's
    // own work and not the creation of its items.
    mr::Ref<System::Collections::Generic::List<mr::Ref<mr::Object>>> objects = mr::New<System::Collections::Generic::List<mr::Ref<mr::Object>>>();
    for (int i = 0; i < kListObjects; ++i)
        objects->Add(mr::New<mr::Object>());
    mr::Ref<ObjectList> list = mr::New<ObjectList>();
    // This is the collector's running total of bytes allocated, which a collection does not lower.
    // The difference taken after the loop is therefore everything allocated meanwhile, even if
    // some of it has already been reclaimed.
    const size_t collectorBefore = GC_get_total_bytes();
    for (auto _ : state)
    {
        // Each iteration starts from an empty list, so all 1,000 calls take the inserting path and
        // none is rejected as a duplicate.
        for (int i = 0; i < kListObjects; ++i)
            list->AddUnique(objects->get_Item(i));
        int found = 0;
        for (int i = 0; i < kListObjects; ++i)
            found += list->Contains(objects->get_Item(i)) ? 1 : 0;
        // Removing every second object first takes items from inside the list, and the odd pass
        // then works on what is left. Removing in plain insertion order or from the back would
        // exercise a different pattern, so the baseline must keep the same two passes.
        for (int i = 0; i < kListObjects; i += 2)
            list->Remove(objects->get_Item(i));
        for (int i = 1; i < kListObjects; i += 2)
            list->Remove(objects->get_Item(i));
        benchmark::DoNotOptimize(found);
    }
    // A sum over all iterations, not a figure per iteration. Divide by the iteration count before
    // comparing runs of different length.
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - collectorBefore);
}
BENCHMARK(BM_IndexedUniqueList_Engine);

void BM_IndexedUniqueList_Baseline(benchmark::State& state)
{
    // Separate heap allocations give 1,000 distinct addresses that stay put, which is what the map
    // uses as keys. The integers themselves are not read.
    std::vector<std::unique_ptr<int>> objects;
    for (int i = 0; i < kListObjects; ++i)
        objects.push_back(std::make_unique<int>(i));
    std::unordered_map<void*, int> indexOf;
    std::vector<void*> items;
    // The index is taken from items.size() before the push, so it names the slot the item is about
    // to fill. When the key is already present, emplace changes nothing and the vector is left
    // alone, which keeps map and vector the same length.
    auto add = [&](void* item) {
        if (indexOf.emplace(item, static_cast<int>(items.size())).second)
            items.push_back(item);
    };
    // Swap-remove in constant time: the last item fills the hole and its index is rewritten. With
    // items 0 to 999, removing item 0 moves item 999 into slot 0, and removing item 2 then moves
    // item 998 into slot 2.
    auto remove = [&](void* item) {
        auto at = indexOf.find(item);
        if (at == indexOf.end())
            return;
        // Copied out before the erase, which invalidates the iterator.
        const int index = at->second;
        indexOf.erase(at);
        // The last item needs no move. Without this test, removing it would write indexOf for the
        // very key just erased and put it back into the map while the vector loses it.
        if (index != static_cast<int>(items.size()) - 1)
        {
            items[size_t(index)] = items.back();
            indexOf[items[size_t(index)]] = index;
        }
        items.pop_back();
    };
    for (auto _ : state)
    {
        for (int i = 0; i < kListObjects; ++i)
            add(objects[size_t(i)].get());
        int found = 0;
        for (int i = 0; i < kListObjects; ++i)
            found += indexOf.count(objects[size_t(i)].get()) != 0 ? 1 : 0;
        for (int i = 0; i < kListObjects; i += 2)
            remove(objects[size_t(i)].get());
        for (int i = 1; i < kListObjects; i += 2)
            remove(objects[size_t(i)].get());
        benchmark::DoNotOptimize(found);
    }
    state.counters["collectorBytes"] = 0;
}
BENCHMARK(BM_IndexedUniqueList_Baseline);

// ---- layout query ----

void BM_LayoutPreferredWidth_Engine(benchmark::State& state)
{
    UiRebuildBenchWorld world;
    GameObject& owner = world.RectNode("Sources");
    // Priorities run 0, 1, 2, 0, 1, 2, minimum widths 0 to 50 in tens and preferred widths 40, 47,
    // 54, 61, 68, 75. The baseline and the floor use the same six rows; change all three together
    // or the times stop being comparable.
    for (int i = 0; i < 6; ++i)
    {
        mr::Ref<UIFixture::SizeSource> source = world.Add<UIFixture::SizeSource>(owner);
        source->priority = i % 3;
        source->minWidth = float(10 * i);
        source->preferredWidth = float(40 + 7 * i);
    }
    mr::Ref<OndrelEngine::RectTransform> rect = mr::As<OndrelEngine::RectTransform>(UiRebuildBenchWorld::Wrap(owner)->get_transform());
    // Read after the sources are added and the transform is fetched, so wrapper and script
    // creation stay out of the count.
    const size_t collectorBefore = GC_get_total_bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(LayoutQuery::GetPreferredWidth(rect));
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - collectorBefore);
}
BENCHMARK(BM_LayoutPreferredWidth_Engine);

struct UiBenchSource
{
    bool active;
    int32_t priority;
    float minWidth;
    float preferredWidth;
};

// The priority rule both sides share: a value below zero says nothing; a higher priority
// replaces what was found, an equal one keeps the larger value.
inline void TakeByPriority(int32_t priority, float value, float& best, int32_t& bestPriority)
{
    // Written as a negated >= so that a NaN is rejected along with negative values; value < 0
    // would let it through.
    if (priority < bestPriority || !(value >= 0.0f))
        return;
    // A higher priority wins even with a smaller value: 10 at priority 2 replaces 40 at priority
    // 1. For the six preferred widths the result goes 40, 47, 54, then skips 61 and 68 as lower
    // priority, and ends at 75, which ties on priority 2 and is larger.
    if (priority > bestPriority)
    {
        best = value;
        bestPriority = priority;
    }
    else if (value > best)
        best = value;
}

// The member pointer selects which width is read, so one function serves both passes. Starting
// from the lowest int32 lets a source of any priority take part, and the starting 0 is the answer
// when no source is active or none has a usable value.
float UiBenchLayoutValue(const std::vector<UiBenchSource>& sources, float UiBenchSource::*size)
{
    float best = 0.0f;
    int32_t bestPriority = std::numeric_limits<int32_t>::min();
    for (const UiBenchSource& source : sources)
    {
        if (source.active)
            TakeByPriority(source.priority, source.*size, best, bestPriority);
    }
    return best;
}

void BM_LayoutPreferredWidth_Baseline(benchmark::State& state)
{
    std::vector<UiBenchSource> sources;
    for (int i = 0; i < 6; ++i)
        sources.push_back({true, i % 3, float(10 * i), float(40 + 7 * i)});
    for (auto _ : state)
    {
        // Hands the records' address to the optimiser barrier, so the compiler has to assume they
        // may have changed and cannot work out the constant answer once for all iterations.
        benchmark::DoNotOptimize(sources.data());
        // A preferred width may not fall below the minimum width, hence two selections and their
        // maximum: 50 from the minimum pass, 75 from the preferred pass, so 75.
        benchmark::DoNotOptimize(
            std::max(UiBenchLayoutValue(sources, &UiBenchSource::minWidth), UiBenchLayoutValue(sources, &UiBenchSource::preferredWidth)));
    }
    state.counters["collectorBytes"] = 0;
}
BENCHMARK(BM_LayoutPreferredWidth_Baseline);

// The least the preferred-width query must do besides the baseline's work: its two value
// selections each take the object's layout sources from the engine (one gathering through the
// binding, whose native copies six kept references into the list) and ask the engine, through
// the binding, whether each behaviour is active and enabled; the priority rule then reads plain
// records. The natives are as cheap as a native can be (one read through the object's native
// pointer), with the bindings' own types so that each is called directly. No pool, no type test,
// no interface calls, no selector: a lower bound of the engine case.
struct LayoutFloorSource
{
    bool active;
    int32_t priority;
    float minWidth;
    float preferredWidth;
};
// The component being queried carries this record's address in its cachedPtr, which is how the
// faked gathering finds the sources belonging to it.
struct LayoutFloorOwner
{
    std::vector<mr::Ref<OndrelEngine::Component>> sources;
};

// One selection. It gathers afresh on each call, so taking the minimum and then the preferred
// width costs two gatherings and twelve active-and-enabled calls per query. The caller's list is
// reused between calls.
float LayoutFloorValue(const mr::Ref<OndrelEngine::Component>& owner, const mr::Ref<ComponentList>& list, float LayoutFloorSource::*size)
{
    // The type argument is null because the fake behind this binding ignores it and hands over its
    // prepared sources.
    owner->GetComponentsForListInternal(mr::Ref<System::Type>(), list);
    float best = 0.0f;
    int32_t bestPriority = std::numeric_limits<int32_t>::min();
    const int32_t count = list->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        // Reinterprets the reference without checking its type. It holds because the benchmark
        // fills the owner with Behaviour objects and nothing else.
        mr::Ref<OndrelEngine::Behaviour> behaviour = mr::Ref<OndrelEngine::Behaviour>::FromObject(list->get_Item(i).ObjectStart());
        if (!behaviour->get_isActiveAndEnabled())
            continue;
        // For these objects cachedPtr holds the address of a LayoutFloorSource record, not of a
        // native component.
        const LayoutFloorSource& source = *reinterpret_cast<const LayoutFloorSource*>(behaviour->cachedPtr.m_Value);
        TakeByPriority(source.priority, source.*size, best, bestPriority);
    }
    return best;
}

void BM_LayoutPreferredWidth_Floor(benchmark::State& state)
{
    UiRebuildBenchWorld world;
    // The fakes are declared after the world, so they are taken down before the world's destructor
    // runs.
    ScriptingTestHarness::FakeInternalCall gather{"OndrelEngine.Component::GetComponentsForListInternal(System.Type,System.Object)",
        +[](mr::Ref<OndrelEngine::Component> self, mr::Ref<System::Type>, mr::Ref<mr::Object> results) {
            const LayoutFloorOwner& owner = *reinterpret_cast<const LayoutFloorOwner*>(self->cachedPtr.m_Value);
            mr::Ref<ComponentList> list = mr::Ref<ComponentList>::FromObject(results.ObjectStart());
            // The same list comes back for every selection; without this it would grow by six
            // entries per call and each pass would read more sources than the last.
            list->Clear();
            for (const mr::Ref<OndrelEngine::Component>& source : owner.sources)
                list->Add(source);
        }};
    ScriptingTestHarness::FakeInternalCall activeAndEnabled{"OndrelEngine.Behaviour::get_isActiveAndEnabled()",
        +[](mr::Ref<OndrelEngine::Behaviour> self) -> bool { return reinterpret_cast<const LayoutFloorSource*>(self->cachedPtr.m_Value)->active; }};
    // All six records are in place before the loop below takes their addresses. A push_back after
    // that could reallocate the vector and leave every cachedPtr dangling.
    std::vector<LayoutFloorSource> records;
    for (int i = 0; i < 6; ++i)
        records.push_back({true, i % 3, float(10 * i), float(40 + 7 * i)});
    LayoutFloorOwner owner;
    for (LayoutFloorSource& record : records)
    {
        mr::Ref<OndrelEngine::Behaviour> source = mr::New<OndrelEngine::Behaviour>();
        source->cachedPtr.m_Value = reinterpret_cast<intptr_t>(&record);
        owner.sources.push_back(mr::Ref<OndrelEngine::Component>(source));
    }
    mr::Ref<OndrelEngine::Component> rect = mr::Ref<OndrelEngine::Component>(mr::New<OndrelEngine::RectTransform>());
    rect->cachedPtr.m_Value = reinterpret_cast<intptr_t>(&owner);
    mr::Ref<ComponentList> list = mr::New<ComponentList>();
    float result = 0.0f;
    for (auto _ : state)
    {
        result = std::max(LayoutFloorValue(rect, list, &LayoutFloorSource::minWidth), LayoutFloorValue(rect, list, &LayoutFloorSource::preferredWidth));
        benchmark::DoNotOptimize(result);
    }
    // Checks that the floor really computed the query's answer, 40 + 7 * 5 = 75. Exact comparison
    // is fine because small whole numbers are exact in float.
    if (result != float(40 + 7 * 5))
        state.SkipWithError("the preferred width should be the priority-2 source's 75");
    // These pointers lead to locals of this function. They are cleared because the managed objects
    // may stay around until a collection, after the records and the owner have gone.
    rect->cachedPtr.m_Value = 0;
    for (mr::Ref<OndrelEngine::Component>& source : owner.sources)
        source->cachedPtr.m_Value = 0;
    state.counters["collectorBytes"] = 0;
}
BENCHMARK(BM_LayoutPreferredWidth_Floor);

// ---- one rebuild of 500 graphics ----

void UiBenchSetMesh(ScriptingObjectPtr, ScriptingObjectPtr)
{
    // Static, so its buffers keep their capacity from call to call and the copy soon stops
    // allocating. The baseline gets the same effect by declaring its copy outside the loop.
    static UiCanvasFakes::RecordedMesh taken;
    taken = UiCanvasFakes::g_Mesh; // the renderer takes the content at the call
    benchmark::DoNotOptimize(taken.indices.data());
}

// Replaces the native calls a rebuild makes while an instance is alive. Apart from the mesh
// recording and SetMesh's copy they do next to nothing, so the time measured is mostly the managed
// side's work.
struct UiBenchRendererFakes
{
    using Fake = ScriptingTestHarness::FakeInternalCall;
    UiCanvasFakes::CanvasAndMeshFakes meshFakes;
    // Gives the new mesh a non-zero native pointer with no native mesh behind it. The benchmark
    // has to zero it again on the shared work mesh once the loop is done.
    Fake meshCreate{"OndrelEngine.Mesh::Internal_Create", +[](ScriptingObjectPtr self) {
                        static_cast<OndrelEngine::Object*>(static_cast<mr::Object*>(self))->cachedPtr.m_Value = kRebuildBenchNative;
                    }};
    Fake setName{"OndrelEngine.Object::set_name", +[](ScriptingObjectPtr, ScriptingObjectPtr) {}};
    Fake setHideFlags{"OndrelEngine.Object::set_hideFlags", +[](ScriptingObjectPtr, int32_t) {}};
    Fake white{"OndrelEngine.Texture2D::get_whiteTexture", +[]() -> ScriptingObjectPtr { return nullptr; }};
    Fake defaultMaterial{"OndrelEngine.Canvas::GetDefaultCanvasMaterial", +[]() -> ScriptingObjectPtr { return nullptr; }};
    Fake setMesh{"OndrelEngine.CanvasRenderer::SetMesh", &UiBenchSetMesh};
    Fake setMaterial{"OndrelEngine.CanvasRenderer::SetMaterial", +[](ScriptingObjectPtr, ScriptingObjectPtr, int32_t) {}};
    Fake materialCount{"OndrelEngine.CanvasRenderer::set_materialCount", +[](ScriptingObjectPtr, int32_t) {}};
    Fake setTexture{"OndrelEngine.CanvasRenderer::SetTexture", +[](ScriptingObjectPtr, ScriptingObjectPtr) {}};
    Fake clear{"OndrelEngine.CanvasRenderer::Clear", +[](ScriptingObjectPtr) {}};
    Fake getCull{"OndrelEngine.CanvasRenderer::get_cull", +[](ScriptingObjectPtr) { return false; }};
};

void BM_RebuildGraphics_Engine(benchmark::State& state)
{
    UiRebuildBenchWorld world;
    UiBenchRendererFakes fakes;
    std::vector<mr::Ref<UIFixture::TestGraphic>> graphics;
    std::vector<mr::Ref<OndrelEngine::CanvasRenderer>> renderers;
    for (int i = 0; i < kGraphics; ++i)
    {
        // Added disabled, so that the renderer and the mesh path are set before SetEnabled below
        // triggers the enable step.
        mr::Ref<UIFixture::TestGraphic> graphic = world.Add<UIFixture::TestGraphic>(world.RectNode("Quad"), false);
        mr::Ref<OndrelEngine::CanvasRenderer> renderer = mr::New<OndrelEngine::CanvasRenderer>();
        renderer->cachedPtr.m_Value = kRebuildBenchNative;
        graphic->cachedCanvasRenderer = renderer;
        graphic->set_useLegacyMeshPath(false);
        static_cast<MonoBehaviour*>(ObjectModelTestSupport::NativeOf(graphic))->SetEnabled(true);
        graphics.push_back(graphic);
        // Kept in a second list so that the placeholder pointers can be cleared after the loop.
        renderers.push_back(renderer);
    }
    OndrelEngine::Canvas::SendWillRenderCanvases(); // the first, enable-time rebuild
    // Emptied here and after each iteration, so that whatever the graphics log in this global does
    // not pile up and slow down later iterations.
    UIFixture::g_GraphicCalls.clear();
    size_t collectorBefore = GC_get_total_bytes();
    for (auto _ : state)
    {
        // Marking puts the graphics up for rebuild, and the canvas callback below then carries out
        // all 500 rebuilds in one go.
        for (mr::Ref<UIFixture::TestGraphic>& graphic : graphics)
            graphic->MarkGeometryDirty();
        OndrelEngine::Canvas::SendWillRenderCanvases();
        UIFixture::g_GraphicCalls.clear();
    }
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - collectorBefore);
    for (mr::Ref<OndrelEngine::CanvasRenderer>& renderer : renderers)
        renderer->cachedPtr.m_Value = 0;
    // The work mesh is shared static state that outlives this benchmark. Its placeholder pointer
    // is cleared first and the reference dropped after, so code that runs later does not pick up a
    // mesh without a native object. The null test covers a mesh that was not created.
    if (mr::Ref<OndrelEngine::Mesh> mesh = UiGraphic::S().workMesh; mesh.ObjectStart() != nullptr)
        mesh->cachedPtr.m_Value = 0;
    UiGraphic::S().workMesh = nullptr;
}
BENCHMARK(BM_RebuildGraphics_Engine)->Unit(benchmark::kMicrosecond);

void BM_RebuildGraphics_Baseline(benchmark::State& state)
{
    // Declared outside the loop so that clear() keeps their capacity; after the first quad the
    // filling no longer allocates.
    std::vector<Vector3> positions, normals;
    std::vector<OndrelEngine::Color32> colors;
    std::vector<Vector2> uv0, uv1, uv2, uv3;
    std::vector<OndrelEngine::Vector4> tangents;
    std::vector<int32_t> indices;
    UiCanvasFakes::RecordedMesh mesh;
    UiCanvasFakes::RecordedMesh taken;
    // The last argument counts floats, not elements: four positions are 12 floats, or 48 bytes. It
    // relies on the vector types being tightly packed floats.
    auto copyInto = [](std::vector<float>& target, const void* data, size_t floats) {
        target.resize(floats);
        std::memcpy(target.data(), data, floats * sizeof(float));
    };
    for (auto _ : state)
    {
        for (int g = 0; g < kGraphics; ++g)
        {
            positions.clear(), normals.clear(), colors.clear(), uv0.clear(), uv1.clear(), uv2.clear(), uv3.clear(), tangents.clear(),
                indices.clear();
            const Vector2 corners[4] = {{0, 0}, {0, 50}, {100, 50}, {100, 0}};
            const Vector2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            for (int v = 0; v < 4; ++v)
            {
                positions.push_back(Vector3(corners[v].x, corners[v].y, 0));
                colors.push_back(OndrelEngine::Color32(255, 255, 255, 255));
                uv0.push_back(uvs[v]);
                uv1.push_back(Vector2());
                uv2.push_back(Vector2());
                uv3.push_back(Vector2());
                normals.push_back(Vector3(0, 0, -1));
                tangents.push_back(OndrelEngine::Vector4(1, 0, 0, -1));
            }
            // Two triangles, 0-1-2 and 2-3-0, sharing the diagonal between corners 0 and 2.
            for (int32_t i : {0, 1, 2, 2, 3, 0})
                indices.push_back(i);
            // The channel numbers follow the recording mesh: 0 positions, 1 normals, 2 colours, 3
            // to 6 the four uv sets, 7 tangents.
            copyInto(mesh.channels[0], positions.data(), positions.size() * 3);
            // Colours are bytes while the channel holds floats, so each component is converted on
            // its own, 16 values per quad, and cannot go through copyInto. The clear is needed
            // because push_back appends.
            mesh.channels[2].clear();
            for (const OndrelEngine::Color32& c : colors)
                for (uint8_t b : {c.r, c.g, c.b, c.a})
                    mesh.channels[2].push_back(float(b));
            copyInto(mesh.channels[3], uv0.data(), uv0.size() * 2);
            copyInto(mesh.channels[4], uv1.data(), uv1.size() * 2);
            copyInto(mesh.channels[5], uv2.data(), uv2.size() * 2);
            copyInto(mesh.channels[6], uv3.data(), uv3.size() * 2);
            copyInto(mesh.channels[1], normals.data(), normals.size() * 3);
            copyInto(mesh.channels[7], tangents.data(), tangents.size() * 4);
            mesh.indices = indices;
            // The second copy matches the one that the engine case's SetMesh fake makes for each
            // graphic.
            taken = mesh;
            benchmark::DoNotOptimize(taken.indices.data());
        }
    }
    state.counters["collectorBytes"] = 0;
}
BENCHMARK(BM_RebuildGraphics_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace

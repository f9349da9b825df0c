// The pointer-hit and masking hot paths beside plain C++ doing the same work: the canvas graphic
// raycaster over 1,000 graphics of an overlay canvas with 20 under the pointer (against a loop
// over 1,000 structs of depth, flags and rectangle with the same rejections and a point-in-rect
// test, then std::sort by depth), and the stencil material cache's acquisition that finds one of
// 32 live entries (against std::find_if over a std::vector of the same 7-field keys). The canvas,
// its renderers and the rectangle test answer from tables, as the tests' stand-ins do; the
// graphics' hit test walks their real hierarchy. Each engine case counts the collector's bytes.
// A floor case beside the raycast makes only the three engine calls a graphic its rejections ask
// for, then the baseline's sort: a lower bound of the raycast.
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include <algorithm>
#include <map>
#include <vector>

#include "Managed/OndrelEngine/UI/Graphics/CanvasGraphicRaycaster.h"
#include "Managed/OndrelEngine/UI/Masking/StencilMaterialCache.h"
#include "Managed/OndrelEngine/UIModule/RectTransformUtility.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/Managed/UIFixture/GraphicFixture.h"
#include "Tests/Support/Managed/UIFixture/UIFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using namespace OndrelEngine::UI;
using OndrelEngine::Rect;
using OndrelEngine::Vector2;
using Fake = ScriptingTestHarness::FakeInternalCall;

constexpr int kHitGraphics = 1000;
// Must divide kHitGraphics evenly. 1000 / 20 gives a step of 50 and hits at 0, 50, ... 950,
// exactly 20. With 30 the step would be 33 and 31 graphics would be hit, so the count checks after
// the loops would report an error.
constexpr int kUnderPointer = 20;
constexpr int kLiveEntries = 32;
// Non-zero value put into cachedPtr of managed objects that have no engine object behind them. It
// is not an address, so it may be compared but not read through, and it is set back to 0 at
// teardown.
constexpr intptr_t kHitsBenchNative = 0x5EED;

// Both tables are global because the replaced engine calls are plain function pointers and cannot
// capture a benchmark's locals. The keys are raw object addresses: the renderer for depths, the
// rect transform for rectangles.
std::map<mr::Object*, int32_t> g_HitsBenchDepth;
std::map<mr::Object*, Rect> g_HitsBenchRects;

// Edges count as inside, as in the plain loop's test. A rect transform without an entry is a miss,
// so a graphic left out of the table lowers the hit count instead of crashing.
bool HitsBenchContains(ScriptingObjectPtr rect, Vector2& p, ScriptingObjectPtr)
{
    auto found = g_HitsBenchRects.find(static_cast<mr::Object*>(rect));
    if (found == g_HitsBenchRects.end())
        return false;
    const Rect& r = found->second;
    return p.x >= r.get_xMin() && p.x <= r.get_xMax() && p.y >= r.get_yMin() && p.y <= r.get_yMax();
}

// Member order matters. The replaced calls are declared after the harness, so they are removed
// before it goes, and the destructor's body runs while all of them still answer.
struct UiHitsBenchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{OndrelEngine::kUIModuleAssembly, OndrelEngine::kTextRenderingModuleAssembly, kUIAssembly, UIFixture::kAssembly}};
    // The unary plus turns a captureless lambda into a plain function pointer, the form in which
    // these replacements are handed over.
    Fake renderMode{"OndrelEngine.Canvas::get_renderMode", +[](ScriptingObjectPtr) { return int32_t(0); }};
    Fake display{"OndrelEngine.Canvas::get_targetDisplay", +[](ScriptingObjectPtr) { return int32_t(0); }};
    Fake layer{"OndrelEngine.Canvas::get_sortingLayerID", +[](ScriptingObjectPtr) { return int32_t(0); }};
    Fake order{"OndrelEngine.Canvas::get_sortingOrder", +[](ScriptingObjectPtr) { return int32_t(0); }};
    Fake width{"OndrelEngine.Screen::get_width", +[]() { return int32_t(640); }};
    Fake height{"OndrelEngine.Screen::get_height", +[]() { return int32_t(480); }};
    // operator[] inserts 0 for a renderer not in the table, so a forgotten renderer reports depth
    // 0 and not the -1 that the plain loop rejects.
    Fake depth{"OndrelEngine.CanvasRenderer::get_absoluteDepth",
        +[](ScriptingObjectPtr self) { return g_HitsBenchDepth[static_cast<mr::Object*>(self)]; }};
    Fake cull{"OndrelEngine.CanvasRenderer::get_cull", +[](ScriptingObjectPtr) { return false; }};
    Fake contains{"OndrelEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint", &HitsBenchContains};
    Fake clear{"OndrelEngine.CanvasRenderer::Clear", +[](ScriptingObjectPtr) {}};
    Fake white{"OndrelEngine.Texture2D::get_whiteTexture", +[]() -> ScriptingObjectPtr { return nullptr; }};
    // Keeps every object made by StandIn reachable, so that the destructor can reset its native
    // pointer.
    std::vector<mr::Ref<OndrelEngine::Object>> standIns;

    template <class T>
    mr::Ref<T> Add(GameObject& owner, bool enabled = true)
    {
        MonoBehaviour* script = harness.AddScript<T>(owner, enabled);
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(script->GetInstance()));
    }
    template <class T>
    mr::Ref<T> StandIn()
    {
        mr::Ref<T> object = mr::New<T>();
        // With a non-zero native pointer the object passes for one with an engine object, though
        // no constructor of an engine object has run for it.
        object->cachedPtr.m_Value = kHitsBenchNative;
        standIns.push_back(mr::Ref<OndrelEngine::Object>(object));
        return object;
    }
    static mr::Ref<OndrelEngine::GameObject> Wrap(GameObject& object)
    {
        return mr::Ref<OndrelEngine::GameObject>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(&object)));
    }
    GameObject& RectNode(const char* name, GameObject* parent)
    {
        GameObject* made = static_cast<GameObject*>(Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        made->Reset();
        made->SetName(name);
        Object* rect = Object::Produce(&ClassType::RectTransform, &ClassType::RectTransform, 0, kMemBaseObject, kCreateObjectDefault);
        rect->Reset();
        // The rect transform goes in before activation and before the parenting below, which works
        // on the transform of both nodes and so needs one on each.
        made->AddComponentInternal(static_cast<Component*>(rect));
        made->Activate();
        if (parent != nullptr)
            made->QueryTransform()->SetParent(parent->QueryTransform());
        return *made;
    }
    ~UiHitsBenchWorld()
    {
        // Objects go first, while the replaced calls and the marked native pointers are still in
        // place for whatever their teardown asks.
        harness.DestroyAllObjects();
        // These registries are reached through static accessors and outlive this world. Entries
        // left in them would be carried into the next benchmark of the same process.
        GraphicCanvasTable::get_Instance()->graphicsByCanvas->Clear();
        RaycasterRegistry::GetAll()->Clear();
        mr::Ref<CanvasRebuildQueue> queue = CanvasRebuildQueue::get_Instance();
        queue->layoutQueue->Clear();
        queue->graphicQueue->Clear();
        // Last step, after the objects and registries that could refer to these are gone. From
        // here on the marker value can no longer be taken for a native object.
        for (mr::Ref<OndrelEngine::Object> standIn : standIns)
            standIn->cachedPtr.m_Value = 0;
    }
};

// Depth d of graphic i: spread so that the sort has work to do; every 50th lies under the pointer.
int32_t HitsBenchDepth(int i)
{
    // Gives 0, 37, 74, 10 for i = 0 to 3, and stays within 0 to 100, so no graphic gets the
    // rejected -1. The 20 hits advance by 32 modulo 101 (0, 32, 64, 96, 27, ...) and have distinct
    // depths, so their sorted order is unique; the highest is 96, at i = 150.
    return (i * 37) % 101;
}
bool HitsBenchUnder(int i)
{
    return i % (kHitGraphics / kUnderPointer) == 0;
}

void BM_CanvasGraphicRaycast_Engine(benchmark::State& state)
{
    UiHitsBenchWorld world;
    GameObject& root = world.RectNode("Canvas", nullptr);
    mr::Ref<OndrelEngine::Canvas> canvas = world.StandIn<OndrelEngine::Canvas>();
    mr::Ref<CanvasGraphicRaycaster> raycaster = world.Add<CanvasGraphicRaycaster>(root);
    // The root node carries no canvas component, so the canvas is put straight into the
    // raycaster's cache.
    raycaster->cachedCanvas = canvas;
    for (int i = 0; i < kHitGraphics; ++i)
    {
        GameObject& node = world.RectNode("Graphic", &root);
        // Added disabled on purpose: the node has no renderer component, so cachedCanvasRenderer
        // must be filled before the graphic is enabled below.
        MonoBehaviour* script = world.harness.AddScript<UIFixture::TestGraphic>(node, false);
        mr::Ref<UIFixture::TestGraphic> graphic = mr::Ref<UIFixture::TestGraphic>::FromObject(static_cast<mr::Object*>(script->GetInstance()));
        graphic->cachedCanvasRenderer = world.StandIn<OndrelEngine::CanvasRenderer>();
        script->SetEnabled(true);
        // Each table is keyed by the object its replaced call receives: the renderer for the
        // depth, the rect transform for the containment test.
        g_HitsBenchDepth[graphic->cachedCanvasRenderer.ObjectStart()] = HitsBenchDepth(i);
        // Rect takes a position and a size, so the misses span 200 to 210, the same corners the
        // plain structs store. The pointer at (50, 50) lies well inside 0 to 100.
        g_HitsBenchRects[graphic->get_rectTransform().ObjectStart()] = HitsBenchUnder(i) ? Rect(0, 0, 100, 100) : Rect(200, 200, 10, 10);
        // Registered by hand under the same canvas object the raycaster holds, since the nodes'
        // hierarchy contains no canvas.
        GraphicCanvasTable::RegisterGraphic(canvas, graphic);
    }
    mr::Ref<PointerEventRecord> record = mr::New<PointerEventRecord>(nullptr);
    record->position = Vector2(50, 50);
    mr::Ref<RaycastResultList> results = mr::New<RaycastResultList>(kUnderPointer);
    // One raycast before the byte count starts, so that first-use allocations are not charged to
    // the measured loop.
    raycaster->Raycast(record, results);
    const size_t collectorBefore = GC_get_total_bytes();
    for (auto _ : state)
    {
        // Emptied each time so that the list holds a single raycast's hits when the count is
        // checked after the loop.
        results->Clear();
        raycaster->Raycast(record, results);
        benchmark::DoNotOptimize(results->get_Item(0).depth);
    }
    // Checked outside the timed loop, so it covers the last raycast only. It guards against timing
    // a raycast that rejects too much or too little.
    if (results->get_Count() != kUnderPointer)
        state.SkipWithError("the pointer should hit 20 graphics");
    // The collector's total only grows, so the difference is what was allocated since the warm-up.
    // It is the sum over all iterations, not a figure per iteration.
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - collectorBefore);
    // The keys are bare addresses. A later object at the same address would otherwise pick up an
    // old depth or rectangle.
    g_HitsBenchDepth.clear();
    g_HitsBenchRects.clear();
}
BENCHMARK(BM_CanvasGraphicRaycast_Engine);

struct HitsBenchGraphic
{
    int depth;
    bool receivesRaycasts;
    bool culled;
    // Stored as corners, not as position and size, so the test is four comparisons without
    // additions.
    float xMin, yMin, xMax, yMax;
};

void BM_CanvasGraphicRaycast_Baseline(benchmark::State& state)
{
    std::vector<HitsBenchGraphic> graphics;
    for (int i = 0; i < kHitGraphics; ++i)
        graphics.push_back(HitsBenchUnder(i) ? HitsBenchGraphic{HitsBenchDepth(i), true, false, 0, 0, 100, 100}
                                             : HitsBenchGraphic{HitsBenchDepth(i), true, false, 200, 200, 210, 210});
    std::vector<const HitsBenchGraphic*> hits;
    // clear() keeps the capacity, so with 20 hits the loop itself does not allocate.
    hits.reserve(kUnderPointer);
    const float px = 50.0f, py = 50.0f;
    for (auto _ : state)
    {
        hits.clear();
        // Every graphic here passes the depth, flag and cull checks, so the rectangle alone
        // rejects 980 of the 1,000 and no early exit shortens the loop before it.
        for (const HitsBenchGraphic& g : graphics)
            if (g.depth != -1 && g.receivesRaycasts && !g.culled && px >= g.xMin && px <= g.xMax && py >= g.yMin && py <= g.yMax)
                hits.push_back(&g);
        // Highest depth first, so the front is the hit with depth 96.
        std::sort(hits.begin(), hits.end(), [](const HitsBenchGraphic* a, const HitsBenchGraphic* b) { return a->depth > b->depth; });
        benchmark::DoNotOptimize(hits.front()->depth);
    }
    // Written as a constant, not measured as in the engine cases.
    state.counters["collectorBytes"] = 0;
}
BENCHMARK(BM_CanvasGraphicRaycast_Baseline);

// The least the raycast must do besides the baseline's work: for each of the 1,000 graphics the
// three engine answers its rejections ask for, each through its binding (the renderer's depth,
// its cull flag, the rectangle test of its rect transform), then the same sort of the 20 hits.
// The natives are as cheap as a native can be (one read through the object's native pointer into
// a plain record), with the bindings' own types so that each is called directly; the graphics are
// plain records holding the managed renderer and rect transform the bindings take. No graphic
// base, hit test, result record or canvas table: a lower bound of the engine case.
struct HitsFloorNative
{
    int32_t depth;
    bool culled;
    float xMin, yMin, xMax, yMax;
};

template <class T>
const HitsFloorNative& HitsFloorRecord(const mr::Ref<T>& object)
{
    // Valid only while cachedPtr holds the address of a HitsFloorNative, as the setup below
    // arranges. A null reference, a zero pointer or the marker value used by the other benchmarks
    // must not reach it.
    return *reinterpret_cast<const HitsFloorNative*>(object->cachedPtr.m_Value);
}

struct HitsFloorGraphic
{
    bool receivesRaycasts;
    mr::Ref<OndrelEngine::CanvasRenderer> renderer;
    mr::Ref<OndrelEngine::RectTransform> rect;
};

void BM_CanvasGraphicRaycast_Floor(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{OndrelEngine::kUIModuleAssembly, OndrelEngine::kTextRenderingModuleAssembly, kUIAssembly, UIFixture::kAssembly}};
    Fake depth{"OndrelEngine.CanvasRenderer::get_absoluteDepth()",
        +[](mr::Ref<OndrelEngine::CanvasRenderer> self) -> int32_t { return HitsFloorRecord(self).depth; }};
    Fake cull{"OndrelEngine.CanvasRenderer::get_cull()", +[](mr::Ref<OndrelEngine::CanvasRenderer> self) -> bool { return HitsFloorRecord(self).culled; }};
    Fake contains{"OndrelEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint(OndrelEngine.RectTransform,"
                  "OndrelEngine.Vector2&,OndrelEngine.Camera)",
        +[](mr::Ref<OndrelEngine::RectTransform> rect, Vector2& p, mr::Ref<OndrelEngine::Camera>) -> bool {
            const HitsFloorNative& r = HitsFloorRecord(rect);
            return p.x >= r.xMin && p.x <= r.xMax && p.y >= r.yMin && p.y <= r.yMax;
        }};
    std::vector<HitsFloorNative> natives;
    // Required, not just faster: the objects below keep addresses of elements in this vector, and
    // growing it past its capacity would move the records and leave those addresses dangling.
    natives.reserve(kHitGraphics);
    std::vector<HitsFloorGraphic> graphics;
    for (int i = 0; i < kHitGraphics; ++i)
    {
        natives.push_back(HitsBenchUnder(i) ? HitsFloorNative{HitsBenchDepth(i), false, 0, 0, 100, 100}
                                            : HitsFloorNative{HitsBenchDepth(i), false, 200, 200, 210, 210});
        HitsFloorGraphic g{true, mr::New<OndrelEngine::CanvasRenderer>(), mr::New<OndrelEngine::RectTransform>()};
        // Renderer and rect transform share one record: the depth and cull calls read it through
        // the renderer, the containment call through the rect transform.
        g.renderer->cachedPtr.m_Value = reinterpret_cast<intptr_t>(&natives.back());
        g.rect->cachedPtr.m_Value = reinterpret_cast<intptr_t>(&natives.back());
        graphics.push_back(g);
    }
    struct Hit
    {
        // The depth is kept with the hit, so the sort compares plain integers and does not go back
        // through the binding.
        int32_t depth;
        const HitsFloorGraphic* graphic;
    };
    std::vector<Hit> hits;
    hits.reserve(kUnderPointer);
    const mr::Ref<OndrelEngine::Camera> noCamera;
    const Vector2 point(50.0f, 50.0f);
    for (auto _ : state)
    {
        hits.clear();
        for (const HitsFloorGraphic& g : graphics)
        {
            // No graphic is rejected by depth, flag or cull, so each pass makes all three calls
            // for each graphic, 3,000 in total.
            const int32_t d = g.renderer->get_absoluteDepth();
            if (d == -1 || !g.receivesRaycasts || g.renderer->get_cull())
                continue;
            if (!OndrelEngine::RectTransformUtility::RectangleContainsScreenPoint(g.rect, point, noCamera))
                continue;
            // The address stays good because graphics is complete before the loop and does not
            // grow during it.
            hits.push_back(Hit{d, &g});
        }
        std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.depth > b.depth; });
        benchmark::DoNotOptimize(hits.front().graphic);
    }
    if (hits.size() != size_t(kUnderPointer))
        state.SkipWithError("the pointer should hit 20 graphics");
    // The managed objects may outlive this function, while the records they point to are freed
    // with natives, so the pointers are cleared first.
    for (HitsFloorGraphic& g : graphics)
        g.renderer->cachedPtr.m_Value = g.rect->cachedPtr.m_Value = 0;
    state.counters["collectorBytes"] = 0;
}
BENCHMARK(BM_CanvasGraphicRaycast_Floor);

void BM_StencilAcquireHit_Engine(benchmark::State& state)
{
    UiHitsBenchWorld world;
    // These replacements are local to this benchmark and are removed before the world's destructor
    // runs, so the materials have to be dealt with at the end of this function.
    Fake toId{"OndrelEngine.Shader::PropertyToID", +[](ScriptingObjectPtr) { return int32_t(1); }};
    Fake hasProperty{"OndrelEngine.Material::HasProperty", +[](ScriptingObjectPtr, int32_t) { return true; }};
    // Ignores the source material and only marks the new one as having a native object, which is
    // why a null source is enough for base below.
    Fake copy{"OndrelEngine.Material::Internal_CreateWithMaterial", +[](ScriptingObjectPtr self, ScriptingObjectPtr) {
                  static_cast<OndrelEngine::Object*>(static_cast<mr::Object*>(self))->cachedPtr.m_Value = kHitsBenchNative;
              }};
    Fake setInt{"OndrelEngine.Material::SetIntImpl", +[](ScriptingObjectPtr, int32_t, int32_t) {}};
    Fake keyword{"OndrelEngine.Material::DisableKeyword", +[](ScriptingObjectPtr, ScriptingObjectPtr) {}};
    Fake enable{"OndrelEngine.Material::EnableKeyword", +[](ScriptingObjectPtr, ScriptingObjectPtr) {}};
    Fake name{"OndrelEngine.Object::get_name", +[](ScriptingObjectPtr) -> ScriptingObjectPtr { return mr::String::FromUtf8("UI").ObjectStart(); }};
    Fake setName{"OndrelEngine.Object::set_name", +[](ScriptingObjectPtr, ScriptingObjectPtr) {}};
    Fake flags{"OndrelEngine.Object::set_hideFlags", +[](ScriptingObjectPtr, int32_t) {}};
    mr::Ref<OndrelEngine::Material> base = mr::New<OndrelEngine::Material>(mr::Ref<OndrelEngine::Material>());
    // Fills the cache with 32 entries that share the base and differ in two arguments, both
    // running from 1 to 32. This happens before the byte count, so creating the materials is not
    // measured.
    for (int i = 0; i < kLiveEntries; ++i)
        StencilMaterialCache::Acquire(base, i + 1, 0, 3, 15, i + 1, 0);
    // 28, the key of the 28th entry added, so the lookup is neither a first-element hit nor a
    // miss.
    const int32_t wanted = kLiveEntries - 4;
    const size_t collectorBefore = GC_get_total_bytes();
    for (auto _ : state)
    {
        mr::Ref<OndrelEngine::Material> found = StencilMaterialCache::Acquire(base, wanted, 0, 3, 15, wanted, 0);
        benchmark::DoNotOptimize(found.ObjectStart());
    }
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - collectorBefore);
    // The markers are reset before Clear, since afterwards the entries can no longer be reached
    // through the cache. The cache is static, so its entries would otherwise stay for later
    // benchmarks.
    for (int32_t i = 0; i < StencilMaterialCache::get_Entries()->get_Count(); ++i)
        StencilMaterialCache::get_Entries()->get_Item(i)->customMaterial->cachedPtr.m_Value = 0;
    StencilMaterialCache::get_Entries()->Clear();
    base->cachedPtr.m_Value = 0;
}
BENCHMARK(BM_StencilAcquireHit_Engine);

struct HitsBenchKey
{
    const void* base;
    // The field order differs from the argument order of Acquire: there 15 comes before the
    // repeated id, here it is last as colorMask.
    int id, operation, comparison, readMask, writeMask, colorMask;
    // Use count, not part of the key: the search ignores it and a hit raises it.
    int count;
};

void BM_StencilAcquireHit_Baseline(benchmark::State& state)
{
    // Only the address serves as the base's identity; the value is not read.
    int base = 0;
    std::vector<HitsBenchKey> entries;
    for (int i = 0; i < kLiveEntries; ++i)
        entries.push_back({&base, i + 1, 0, 3, i + 1, 0, 15, 1});
    const int wanted = kLiveEntries - 4;
    for (auto _ : state)
    {
        // All entries share the same base, so the id decides: 27 entries fail on it before the
        // 28th matches all seven fields.
        auto found = std::find_if(entries.begin(), entries.end(), [&](const HitsBenchKey& k) {
            return k.base == &base && k.id == wanted && k.operation == 0 && k.comparison == 3 && k.readMask == wanted && k.writeMask == 0 &&
                   k.colorMask == 15;
        });
        // No check for end() is needed because 28 lies within the ids 1 to 32. That holds only
        // while kLiveEntries is greater than 4.
        ++found->count;
        benchmark::DoNotOptimize(found->count);
    }
    state.counters["collectorBytes"] = 0;
}
BENCHMARK(BM_StencilAcquireHit_Baseline);
} // namespace

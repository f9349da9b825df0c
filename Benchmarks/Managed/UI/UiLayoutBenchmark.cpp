// The layout groups beside plain C++ doing the same work: one full rebuild of a column holding 20
// rows of 10 fixture-sourced children (220 rect transforms) through the layout rebuild task and
// the layout queries, against a plain function summing the same minimum, preferred and stretch
// values over vectors of structs and writing the same anchors and size deltas through the same
// rect-transform calls; and the cell grid's placement of 1,000 cells against the same loop in
// plain C++. Each engine case counts the collector's bytes in its loop. The column's floor case is
// the baseline plus the engine work the passes and the size queries cannot do without.
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Managed/OndrelEngine/TextRenderingModule/TextRenderingModuleAssembly.h"
#include "Managed/OndrelEngine/UI/Layout/CellGridLayoutGroup.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutRebuildTask.h"
#include "Managed/OndrelEngine/UI/Layout/LinearLayoutGroup.h"
#include "Managed/OndrelEngine/UIModule/UIModuleAssembly.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/Managed/UIFixture/LayoutFixture.h"
#include "Tests/Support/Managed/UIFixture/UIFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
using namespace OndrelEngine::UI;
using OndrelEngine::Vector2;
using LayoutBenchRect = mr::Ref<OndrelEngine::RectTransform>;

constexpr int kRows = 20;
constexpr int kPerRow = 10;
constexpr int kCells = 1000;

struct UiLayoutBenchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{OndrelEngine::kUIModuleAssembly, OndrelEngine::kTextRenderingModuleAssembly, kUIAssembly, UIFixture::kAssembly}};

    template <class T>
    mr::Ref<T> Add(GameObject& owner)
    {
        MonoBehaviour* script = harness.AddScript<T>(owner, true);
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(script->GetInstance()));
    }
    static LayoutBenchRect Rect(GameObject& object)
    {
        auto wrapper = mr::Ref<OndrelEngine::GameObject>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(&object)));
        return mr::As<OndrelEngine::RectTransform>(wrapper->get_transform());
    }
    GameObject& Node(const char* name, GameObject* parent, float width, float height)
    {
        GameObject* made = static_cast<GameObject*>(Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        made->Reset();
        made->SetName(name);
        Object* rect = Object::Produce(&ClassType::RectTransform, &ClassType::RectTransform, 0, kMemBaseObject, kCreateObjectDefault);
        rect->Reset();
        made->AddComponentInternal(static_cast<Component*>(rect));
        made->Activate();
        if (parent != nullptr)
            made->QueryTransform()->SetParent(parent->QueryTransform());
        Rect(*made)->set_sizeDelta(Vector2(width, height));
        return *made;
    }
    ~UiLayoutBenchWorld()
    {
        mr::Ref<CanvasRebuildQueue> queue = CanvasRebuildQueue::get_Instance();
        for (int32_t i = 0; i < queue->layoutQueue->get_Count(); ++i)
            queue->layoutQueue->get_Item(i)->OnLayoutRebuildDone();
        queue->layoutQueue->Clear();
        harness.DestroyAllObjects();
        OndrelEngine::RectTransform::remove_reapplyDrivenProperties(LayoutRebuildTask::S().reapplyHandler);
    }
};

// The column of rows, each child with a fixture source of these sizes.
struct LayoutBenchScene
{
    GameObject* column = nullptr;
    std::vector<LayoutBenchRect> rows;
    std::vector<std::vector<LayoutBenchRect>> children;
};

float ChildMin(int i)
{
    return float(5 + i % 3);
}
float ChildPref(int i)
{
    return float(20 + i % 7);
}
float ChildStretch(int i)
{
    return i % 4 == 0 ? 1.0f : 0.0f;
}

LayoutBenchScene MakeColumn(UiLayoutBenchWorld& world)
{
    LayoutBenchScene scene;
    scene.column = &world.Node("Column", nullptr, 400, 800);
    world.Add<ColumnLayoutGroup>(*scene.column)->set_spacing(2);
    for (int r = 0; r < kRows; ++r)
    {
        GameObject& row = world.Node("Row", scene.column, 100, 30);
        world.Add<RowLayoutGroup>(row)->set_spacing(3);
        scene.rows.push_back(UiLayoutBenchWorld::Rect(row));
        scene.children.emplace_back();
        for (int i = 0; i < kPerRow; ++i)
        {
            GameObject& child = world.Node("Child", &row, 10, 10);
            mr::Ref<UIFixture::SizeSource> source = world.Add<UIFixture::SizeSource>(child);
            source->minWidth = ChildMin(i);
            source->preferredWidth = ChildPref(i);
            source->stretchWidth = ChildStretch(i);
            source->minHeight = 10;
            source->preferredHeight = 24;
            source->stretchHeight = 0;
            scene.children.back().push_back(UiLayoutBenchWorld::Rect(child));
        }
    }
    return scene;
}

void BM_ColumnOfRowsRebuild_Engine(benchmark::State& state)
{
    UiLayoutBenchWorld world;
    LayoutBenchScene scene = MakeColumn(world);
    LayoutBenchRect root = UiLayoutBenchWorld::Rect(*scene.column);
    LayoutRebuildTask::RebuildNow(root);
    const size_t collectorBefore = GC_get_total_bytes();
    for (auto _ : state)
        LayoutRebuildTask::RebuildNow(root);
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - collectorBefore);
}
BENCHMARK(BM_ColumnOfRowsRebuild_Engine)->Unit(benchmark::kMicrosecond);

// ---- the same layout in plain C++ ----

struct LayoutBenchItem
{
    float min[2], pref[2], stretch[2];
    LayoutBenchRect rect;
};

struct LayoutBenchTotals
{
    float min, pref, stretch;
};

// A group's totals on one axis (no padding), stacking or across, with expand on both axes.
LayoutBenchTotals Totals(const std::vector<LayoutBenchItem>& items, int axis, bool stacking, float spacing)
{
    LayoutBenchTotals t{0, 0, 0};
    for (const LayoutBenchItem& item : items)
    {
        const float stretch = std::max(item.stretch[axis], 1.0f);
        if (stacking)
        {
            t.min += item.min[axis] + spacing;
            t.pref += item.pref[axis] + spacing;
            t.stretch += stretch;
        }
        else
        {
            t.min = std::max(t.min, item.min[axis]);
            t.pref = std::max(t.pref, item.pref[axis]);
            t.stretch = std::max(t.stretch, stretch);
        }
    }
    if (stacking && !items.empty())
    {
        t.min -= spacing;
        t.pref -= spacing;
    }
    t.pref = std::max(t.min, t.pref);
    return t;
}

void Place(std::vector<LayoutBenchItem>& items, int axis, bool stacking, float spacing, float size, LayoutBenchTotals t)
{
    const auto edge = axis == 0 ? OndrelEngine::RectTransform::Edge::Left : OndrelEngine::RectTransform::Edge::Top;
    if (!stacking)
    {
        for (LayoutBenchItem& item : items)
        {
            const float space = std::clamp(size, item.min[axis], size);
            item.rect->SetInsetAndSizeFromParentEdge(edge, 0, space);
        }
        return;
    }
    const float lerp = t.min == t.pref ? 0.0f : std::clamp((size - t.min) / (t.pref - t.min), 0.0f, 1.0f);
    const float extra = size > t.pref && t.stretch > 0 ? (size - t.pref) / t.stretch : 0.0f;
    float pos = 0;
    for (LayoutBenchItem& item : items)
    {
        const float childSize = item.min[axis] + (item.pref[axis] - item.min[axis]) * lerp + std::max(item.stretch[axis], 1.0f) * extra;
        item.rect->SetInsetAndSizeFromParentEdge(edge, pos, childSize);
        pos += childSize + spacing;
    }
}

// The plain loops' view of the column: each row's children with their three sizes, and the rows.
void MakeColumnItems(const LayoutBenchScene& scene, std::vector<std::vector<LayoutBenchItem>>& rows, std::vector<LayoutBenchItem>& rowItems)
{
    rows.assign(kRows, {});
    rowItems.assign(kRows, {});
    for (int r = 0; r < kRows; ++r)
    {
        for (int i = 0; i < kPerRow; ++i)
            rows[size_t(r)].push_back({{ChildMin(i), 10}, {ChildPref(i), 24}, {ChildStretch(i), 0}, scene.children[size_t(r)][size_t(i)]});
        rowItems[size_t(r)].rect = scene.rows[size_t(r)];
    }
}

void BM_ColumnOfRowsRebuild_Baseline(benchmark::State& state)
{
    UiLayoutBenchWorld world;
    LayoutBenchScene scene = MakeColumn(world);
    std::vector<std::vector<LayoutBenchItem>> rows;
    std::vector<LayoutBenchItem> rowItems;
    MakeColumnItems(scene, rows, rowItems);
    LayoutBenchRect root = UiLayoutBenchWorld::Rect(*scene.column);
    for (auto _ : state)
    {
        for (int axis = 0; axis < 2; ++axis)
        {
            // Sizes children first, then placement parents first, as the rebuild does.
            for (int r = 0; r < kRows; ++r)
            {
                const LayoutBenchTotals t = Totals(rows[size_t(r)], axis, axis == 0, 3);
                rowItems[size_t(r)].min[axis] = t.min;
                rowItems[size_t(r)].pref[axis] = t.pref;
                rowItems[size_t(r)].stretch[axis] = t.stretch;
            }
            const LayoutBenchTotals column = Totals(rowItems, axis, axis == 1, 2);
            Place(rowItems, axis, axis == 1, 2, root->get_rect().get_size().get_Item(axis), column);
            for (int r = 0; r < kRows; ++r)
                Place(rows[size_t(r)], axis, axis == 0, 3, rowItems[size_t(r)].rect->get_rect().get_size().get_Item(axis),
                    Totals(rows[size_t(r)], axis, axis == 0, 3));
        }
        benchmark::ClobberMemory();
    }
    state.counters["collectorBytes"] = 0;
}
BENCHMARK(BM_ColumnOfRowsRebuild_Baseline)->Unit(benchmark::kMicrosecond);

// ---- the floor: the baseline with the engine work the layout passes and queries must do ----

// What the rebuild cannot do without, besides the baseline's sums and writes: walking the subtree
// through the engine (child count and children) in each of the four passes, and each component
// search the passes and the size queries must make through the engine's own query (all of the
// object's components into one reused list, each tested for the searched interface, each
// behaviour for being active and enabled): one search per object and pass, one for each child's
// exclusions and its activity when a group gathers its children, and one per child for each
// size computation and each placement (the fewest the queries allow: one for all three sizes).
// No pool, no interface dispatch, no selector, no totals kept on the groups.
struct LayoutFloorWalk
{
    mr::Ref<ComponentList> list = mr::New<ComponentList>();
    mr::Ref<System::Type> componentType = mr::TypeOf<OndrelEngine::Component>();
    int found = 0;

    template <class I>
    void Search(const LayoutBenchRect& rect)
    {
        rect->GetComponentsForListInternal(componentType, list);
        for (int32_t i = 0; i < list->get_Count(); ++i)
        {
            mr::Object* component = list->get_Item(i).ObjectStart();
            if (!IsOfLayoutKind<I>(component))
                continue;
            if (!IsOfLayoutKind<OndrelEngine::Behaviour>(component) ||
                mr::Ref<OndrelEngine::Behaviour>::FromObject(component)->get_isActiveAndEnabled())
                ++found;
        }
    }
    // A pass's visit of one object and its walk over the children.
    template <class I>
    void Visit(const LayoutBenchRect& rect)
    {
        Search<I>(rect);
        const int32_t children = rect->get_childCount();
        for (int32_t i = 0; i < children; ++i)
            benchmark::DoNotOptimize(rect->GetChild(i).ObjectStart());
    }
};

void BM_ColumnOfRowsRebuild_Floor(benchmark::State& state)
{
    UiLayoutBenchWorld world;
    LayoutBenchScene scene = MakeColumn(world);
    std::vector<std::vector<LayoutBenchItem>> rows;
    std::vector<LayoutBenchItem> rowItems;
    MakeColumnItems(scene, rows, rowItems);
    LayoutBenchRect root = UiLayoutBenchWorld::Rect(*scene.column);
    LayoutFloorWalk walk;
    // One search per child of a group, as a size computation or a placement makes.
    auto searchChildren = [&walk](const std::vector<LayoutBenchItem>& items) {
        for (const LayoutBenchItem& item : items)
            walk.Search<LayoutElementSource>(item.rect);
    };
    for (auto _ : state)
    {
        for (int axis = 0; axis < 2; ++axis)
        {
            // The calculation pass's visits, children first.
            for (int r = 0; r < kRows; ++r)
            {
                for (const LayoutBenchItem& item : rows[size_t(r)])
                    walk.Visit<LayoutElementSource>(item.rect);
                if (axis == 0)
                    for (const LayoutBenchItem& item : rows[size_t(r)])
                    {
                        benchmark::DoNotOptimize(item.rect->get_gameObject()->get_activeInHierarchy());
                        walk.Search<LayoutExclusion>(item.rect);
                    }
                searchChildren(rows[size_t(r)]);
                walk.Visit<LayoutElementSource>(rowItems[size_t(r)].rect);
                const LayoutBenchTotals t = Totals(rows[size_t(r)], axis, axis == 0, 3);
                rowItems[size_t(r)].min[axis] = t.min;
                rowItems[size_t(r)].pref[axis] = t.pref;
                rowItems[size_t(r)].stretch[axis] = t.stretch;
            }
            if (axis == 0)
                for (const LayoutBenchItem& item : rowItems)
                {
                    benchmark::DoNotOptimize(item.rect->get_gameObject()->get_activeInHierarchy());
                    walk.Search<LayoutExclusion>(item.rect);
                }
            searchChildren(rowItems);
            walk.Visit<LayoutElementSource>(root);
            const LayoutBenchTotals column = Totals(rowItems, axis, axis == 1, 2);
            // The control pass's visits, parents first.
            walk.Visit<LayoutController>(root);
            searchChildren(rowItems);
            Place(rowItems, axis, axis == 1, 2, root->get_rect().get_size().get_Item(axis), column);
            for (int r = 0; r < kRows; ++r)
            {
                walk.Visit<LayoutController>(rowItems[size_t(r)].rect);
                searchChildren(rows[size_t(r)]);
                Place(rows[size_t(r)], axis, axis == 0, 3, rowItems[size_t(r)].rect->get_rect().get_size().get_Item(axis),
                    Totals(rows[size_t(r)], axis, axis == 0, 3));
                for (const LayoutBenchItem& item : rows[size_t(r)])
                    walk.Visit<LayoutController>(item.rect);
            }
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(walk.found);
    state.counters["collectorBytes"] = 0;
}
BENCHMARK(BM_ColumnOfRowsRebuild_Floor)->Unit(benchmark::kMicrosecond);

// ---- cell grid placement of 1,000 cells ----

struct GridBenchScene
{
    mr::Ref<CellGridLayoutGroup> grid;
    std::vector<LayoutBenchRect> cells;
};

GridBenchScene MakeGrid(UiLayoutBenchWorld& world)
{
    GridBenchScene scene;
    GameObject& root = world.Node("Grid", nullptr, 1000, 1000);
    scene.grid = world.Add<CellGridLayoutGroup>(root);
    scene.grid->set_cellSize(Vector2(30, 30));
    scene.grid->set_cellSpacing(Vector2(2, 2));
    for (int i = 0; i < kCells; ++i)
        scene.cells.push_back(UiLayoutBenchWorld::Rect(world.Node("Cell", &root, 10, 10)));
    scene.grid->ComputeHorizontalSizes(); // gathers the cells
    return scene;
}

void BM_CellGridPlacement_Engine(benchmark::State& state)
{
    UiLayoutBenchWorld world;
    GridBenchScene scene = MakeGrid(world);
    scene.grid->PlaceCells(0);
    scene.grid->PlaceCells(1);
    const size_t collectorBefore = GC_get_total_bytes();
    for (auto _ : state)
    {
        scene.grid->PlaceCells(0);
        scene.grid->PlaceCells(1);
    }
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - collectorBefore);
}
BENCHMARK(BM_CellGridPlacement_Engine)->Unit(benchmark::kMicrosecond);

void BM_CellGridPlacement_Baseline(benchmark::State& state)
{
    UiLayoutBenchWorld world;
    GridBenchScene scene = MakeGrid(world);
    LayoutBenchRect root = scene.grid->get_rectTransform();
    const float cw = 30, ch = 30, sx = 2, sy = 2;
    for (auto _ : state)
    {
        const int n = int(scene.cells.size());
        for (LayoutBenchRect& cell : scene.cells)
        {
            cell->set_anchorMin(Vector2(0, 1));
            cell->set_anchorMax(Vector2(0, 1));
            cell->set_sizeDelta(Vector2(cw, ch));
        }
        const Vector2 size = root->get_rect().get_size();
        const int cellsX = std::max(1, int(std::floor((sx + size.x + 0.001f) / (sx + cw))));
        const int cellsY = std::max(1, int(std::floor((sy + size.y + 0.001f) / (sy + ch))));
        const int usedX = std::clamp(cellsX, 1, n);
        const int usedY = std::clamp(cellsY, 1, int(std::ceil(float(n) / float(cellsX))));
        const float startX = (size.x - (float(usedX) * cw + float(usedX - 1) * sx)) * 0.0f;
        const float startY = (size.y - (float(usedY) * ch + float(usedY - 1) * sy)) * 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const int col = i % cellsX, row = i / cellsX;
            scene.cells[size_t(i)]->SetInsetAndSizeFromParentEdge(OndrelEngine::RectTransform::Edge::Left, startX + (cw + sx) * float(col), cw);
            scene.cells[size_t(i)]->SetInsetAndSizeFromParentEdge(OndrelEngine::RectTransform::Edge::Top, startY + (ch + sy) * float(row), ch);
        }
        benchmark::ClobberMemory();
    }
    state.counters["collectorBytes"] = 0;
}
BENCHMARK(BM_CellGridPlacement_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace

// The UI event system's two hot paths beside plain C++ doing the same work: collecting and
// ordering the hits of 4 raycasters x 50 targets (against filling a std::vector of the same
// records and std::stable_sort with the same six rules), and the click kind's dispatch to an
// object of 8 components of which 2 receive (against a std::vector<Base*> loop of dynamic_cast
// and a virtual call). Both count the collector's bytes in the loop.
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Managed/OndrelEngine/UI/Events/UiEventSystem.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/Managed/UIFixture/UIFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
using namespace OndrelEngine::UI;
using UIFixture::ClickCounter;
using UIFixture::HandlerProbe;
using UIFixture::RectRaycaster;

// Both collecting cases use these counts, 4 x 50 = 200 hits per pass, so they have to stay shared
// for the two times to be comparable.
constexpr int kRaycasters = 4;
constexpr int kTargets = 50;

// The distance of target t of raycaster r: spread so that the sort has work to do.
float UiBenchDistance(int r, int t)
{
    // 97 is prime and does not divide 37, so the 50 targets of one raycaster all get different
    // distances. Raycaster 1, target 3 gives (111 + 11) % 97 = 25.
    return static_cast<float>((t * 37 + r * 11) % 97);
}

struct UiBenchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{kUIAssembly, UIFixture::kAssembly}};
    mr::Ref<UiEventSystem> hub;
    mr::Ref<PointerEventRecord> record;
    mr::Ref<RaycastResultList> results;

    template <class T>
    mr::Ref<T> Add(GameObject& owner)
    {
        MonoBehaviour* script = harness.AddScript<T>(owner);
        return mr::Ref<T>::FromObject(static_cast<mr::Object*>(script->GetInstance()));
    }
    UiBenchWorld()
    {
        GameObject& hubObject = harness.NewGameObject("Hub");
        hub = Add<UiEventSystem>(hubObject);
        // The point (5, 5) lies inside the 0 to 10 rectangles used below, so all targets are hit.
        // The result list starts with room for all 200 hits.
        record = mr::New<PointerEventRecord>(hub);
        record->position = OndrelEngine::Vector2(5.0f, 5.0f);
        results = mr::New<RaycastResultList>(kRaycasters * kTargets);
    }
    ~UiBenchWorld()
    {
        // The two static registries outlive this world and a case may be called more than once per
        // process, so they are emptied after the objects are gone.
        harness.DestroyAllObjects();
        UiEventSystem::S().activeEventSystems->Clear();
        RaycasterRegistry::GetAll()->Clear();
    }
};

void BM_CollectRaycastHits_Engine(benchmark::State& state)
{
    UiBenchWorld world;
    GameObject& owner = world.harness.NewGameObject("Raycasters");
    GameObject& target = world.harness.NewGameObject("Target");
    for (int r = 0; r < kRaycasters; ++r)
    {
        mr::Ref<RectRaycaster> raycaster = world.Add<RectRaycaster>(owner);
        raycaster->hasPriorities = true;
        // Raycasters 0 and 2 share priority 0, and 1 and 3 share priority 1. Hits of different
        // raycasters therefore tie on this rule and are sorted on by order, depth and distance.
        raycaster->sortPriority = r % 2;
        for (int t = 0; t < kTargets; ++t)
            raycaster->Add(mr::Ref<OndrelEngine::GameObject>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(&target))), 0,
                0, 10, 10, t % 3, 0, t % 2, UiBenchDistance(r, t));
    }
    // A first pass outside the count, so that whatever is allocated just once does not appear in
    // the collector's figure.
    world.hub->CollectRaycastHits(world.record, world.results);
    // The collector's total grows with allocation and does not fall when memory is freed, so the
    // difference is what the loop allocated. It is reported for all iterations together, not per
    // iteration.
    const size_t collectorBefore = GC_get_total_bytes();
    for (auto _ : state)
    {
        world.hub->CollectRaycastHits(world.record, world.results);
        benchmark::DoNotOptimize(world.results->get_Item(0).distance);
    }
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - collectorBefore);
}
BENCHMARK(BM_CollectRaycastHits_Engine);

// The plain form: raycasters as structs with their priorities, hits with a pointer to theirs.
struct UiBenchRaycaster
{
    bool hasCamera;
    float cameraDepth;
    int sortPriority;
    int renderPriority;
};
struct UiBenchTarget
{
    void* object;
    float xMin, yMin, xMax, yMax;
    int depth, sortingLayer, sortingOrder;
    float distance;
};
// The index is the hit's place at collection time and serves as the last tie-break. The positions
// and the normal are not read by the ordering; they are carried along as part of the record that
// the sort has to move.
struct UiBenchHit
{
    void* object;
    const UiBenchRaycaster* raycaster;
    float distance, index;
    int depth, sortingLayer, sortingOrder;
    float worldPosition[3], worldNormal[3], screenPosition[2];
};
// Higher ids give lower values. As the ordering puts the larger value first, id 0 (value 0) comes
// before id 1 (value -1).
int UiBenchLayerValue(int id)
{
    return -id;
}
// A three-way comparison that also orders NaN: equal to another NaN and below any number. (NaN, 3)
// gives -1 and (3, NaN) gives 1. Plain < would make NaN tie with all numbers and break the
// consistent ordering that std::stable_sort requires.
int UiBenchTotal(float a, float b)
{
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    if (a == b)
        return 0;
    return std::isnan(a) == std::isnan(b) ? 0 : (std::isnan(a) ? -1 : 1);
}

void BM_CollectRaycastHits_Baseline(benchmark::State& state)
{
    UiBenchRaycaster raycasters[kRaycasters];
    std::vector<UiBenchTarget> targets[kRaycasters];
    int object = 0;
    for (int r = 0; r < kRaycasters; ++r)
    {
        raycasters[r] = {false, 0.0f, r % 2, 0};
        for (int t = 0; t < kTargets; ++t)
            targets[r].push_back({&object, 0, 0, 10, 10, t % 3, 0, t % 2, UiBenchDistance(r, t)});
    }
    std::vector<UiBenchHit> hits;
    hits.reserve(kRaycasters * kTargets);
    const float px = 5.0f, py = 5.0f;
    // The first rule that differs decides. Camera depth, priorities, layer value, sorting order
    // and depth put the larger first; distance and index put the smaller first. Here raycasters 1
    // and 3 lead by priority, then odd targets by order, then those with t % 3 == 2 by depth.
    // Target 5 of raycaster 1 has the smallest distance among these, (185 + 11) % 97 = 2, and ends
    // up in front.
    auto before = [](const UiBenchHit& l, const UiBenchHit& r) {
        if (l.raycaster != r.raycaster)
        {
            if (l.raycaster->hasCamera && r.raycaster->hasCamera)
                if (int o = UiBenchTotal(r.raycaster->cameraDepth, l.raycaster->cameraDepth); o != 0)
                    return o < 0;
            if (l.raycaster->sortPriority != r.raycaster->sortPriority)
                return l.raycaster->sortPriority > r.raycaster->sortPriority;
            if (l.raycaster->renderPriority != r.raycaster->renderPriority)
                return l.raycaster->renderPriority > r.raycaster->renderPriority;
        }
        if (l.sortingLayer != r.sortingLayer)
        {
            const int lv = UiBenchLayerValue(l.sortingLayer), rv = UiBenchLayerValue(r.sortingLayer);
            if (lv != rv)
                return lv > rv;
        }
        if (l.sortingOrder != r.sortingOrder)
            return l.sortingOrder > r.sortingOrder;
        if (l.depth != r.depth)
            return l.depth > r.depth;
        if (int o = UiBenchTotal(l.distance, r.distance); o != 0)
            return o < 0;
        // Indices are unique within a pass, so two different hits never compare as equal.
        return UiBenchTotal(l.index, r.index) < 0;
    };
    for (auto _ : state)
    {
        hits.clear();
        // The lower edges are inside the rectangle and the upper ones outside. hits.size() is read
        // before the new record is added, so the first hit gets index 0.
        for (int r = 0; r < kRaycasters; ++r)
            for (const UiBenchTarget& t : targets[r])
                if (t.object != nullptr && px >= t.xMin && px < t.xMax && py >= t.yMin && py < t.yMax)
                    hits.push_back({t.object, &raycasters[r], t.distance, static_cast<float>(hits.size()), t.depth, t.sortingLayer,
                        t.sortingOrder, {}, {}, {px, py}});
        std::stable_sort(hits.begin(), hits.end(), before);
        // Reading the front is valid because all 200 targets contain the point, so the list is not
        // empty.
        benchmark::DoNotOptimize(hits.front().distance);
    }
    state.counters["collectorBytes"] = 0;
}
BENCHMARK(BM_CollectRaycastHits_Baseline);

void BM_ExecuteClick_Engine(benchmark::State& state)
{
    UiBenchWorld world;
    GameObject& button = world.harness.NewGameObject("Button");
    // The transform, five components that receive nothing and two click receivers.
    world.Add<HandlerProbe>(button);
    world.Add<ClickCounter>(button);
    for (int i = 0; i < 4; ++i)
        world.Add<HandlerProbe>(button);
    world.Add<ClickCounter>(button);
    mr::Ref<OndrelEngine::GameObject> target =
        mr::Ref<OndrelEngine::GameObject>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(&button)));
    // The call object is fetched once and reused, and one dispatch runs before the collector's
    // total is read, so first-use costs stay out of the loop.
    mr::Ref<ReceiverCall<PointerClickReceiver>> call = EventDispatch::get_pointerClickCall();
    EventDispatch::Execute<PointerClickReceiver>(target, world.record, call);
    const size_t collectorBefore = GC_get_total_bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(EventDispatch::Execute<PointerClickReceiver>(target, world.record, call));
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - collectorBefore);
}
BENCHMARK(BM_ExecuteClick_Engine);

// The virtual destructor makes the type polymorphic, which dynamic_cast needs for its run-time
// check.
struct UiBenchComponent
{
    virtual ~UiBenchComponent() = default;
    bool enabled = true;
};
// Unrelated to UiBenchComponent, so the loop's dynamic_cast goes sideways from one base of
// UiBenchClicker to the other. For a UiBenchPlain it gives null.
struct UiBenchClickReceiver
{
    virtual ~UiBenchClickReceiver() = default;
    virtual void OnPointerClicked(void* record) = 0;
};
struct UiBenchPlain : UiBenchComponent
{
};
struct UiBenchClicker : UiBenchComponent, UiBenchClickReceiver
{
    int64_t clicks = 0;
    void OnPointerClicked(void*) override { ++clicks; }
};

void BM_ExecuteClick_Baseline(benchmark::State& state)
{
    UiBenchPlain plain[6];
    UiBenchClicker clickers[2];
    // The receivers stand third and eighth, the places they have in the engine case once the
    // transform is counted; a plain component takes the transform's place. The pointers do not own
    // the objects, which live in the two arrays above.
    std::vector<UiBenchComponent*> components = {&plain[0], &plain[1], &clickers[0], &plain[2], &plain[3], &plain[4], &plain[5], &clickers[1]};
    int record = 0;
    for (auto _ : state)
    {
        int found = 0;
        // The enabled flag is checked after the cast, so it is read for receivers alone. Both
        // clickers are enabled, so found is 2 in every pass.
        for (UiBenchComponent* c : components)
            if (UiBenchClickReceiver* r = dynamic_cast<UiBenchClickReceiver*>(c); r != nullptr && c->enabled)
            {
                r->OnPointerClicked(&record);
                ++found;
            }
        benchmark::DoNotOptimize(found);
    }
    state.counters["collectorBytes"] = 0;
}
BENCHMARK(BM_ExecuteClick_Baseline);
} // namespace

// The raycaster registry, the hub's ordering of raycast hits as a table of record pairs, hit
// collection, and the hub's frame rules (current hub, module choice, selection) as scripted steps.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Runtime/Camera/Camera.h"
#include "Tests/Managed/OndrelEngine/UI/UiTestSupport.h"

namespace
{
using namespace UiTestSupport;
using OndrelEngine::Vector2;
using UIFixture::EventRecorder;
using UIFixture::ProbeModule;
using UIFixture::RectRaycaster;

// Sorting layer values run opposite to their ids, so a comparison by id would fail.
int32_t FakeLayerValue(int32_t id)
{
    // Ids 2 and 7 become -2 and -7, so id 2 carries the greater value. The layer row of the
    // ordering table uses exactly that pair.
    return -id;
}

// Shared setup for the registry, ordering, collection and hub tests. The helpers return managed
// references, so a test can set the ordering keys of a raycaster or camera and then hand it
// straight to the hub's comparison.
class RaycastersAndHub : public UiTest
{
protected:
    // The lookup is answered by the fake, so tests can use layer ids without defining any sorting
    // layers. As a member it is constructed anew with the fixture of each test.
    ScriptingTestHarness::FakeInternalCall layerValues{"OndrelEngine.SortingLayer::GetLayerValueFromID(System.Int32)", &FakeLayerValue};

    // Builds the camera on the native side and returns its managed wrapper. The depth is written
    // after Reset() and before the camera is attached and its owner activated, so it is already in
    // place when the object goes live.
    mr::Ref<OndrelEngine::Camera> AddCamera(const char* name, float depth)
    {
        GameObject& owner = harness.NewGameObject(name, false);
        ::Camera* camera = static_cast<::Camera*>(Object::Produce(&ClassType::Camera, &ClassType::Camera, 0, kMemBaseObject, kCreateObjectDefault));
        camera->Reset();
        camera->SetDepth(depth);
        owner.AddComponentInternal(camera);
        owner.Activate();
        return ObjectModelTestSupport::Wrap<OndrelEngine::Camera>(*camera);
    }
    // Adding the component already registers it, so the fields are filled in on a listed
    // raycaster. With the defaults it has no camera and reports no priorities; `sort` and `render`
    // matter only together with `priorities`.
    mr::Ref<RectRaycaster> AddRaycaster(GameObject& owner, mr::Ref<OndrelEngine::Camera> camera = nullptr, bool priorities = false,
        int32_t sort = 0, int32_t render = 0)
    {
        mr::Ref<RectRaycaster> raycaster = Add<RectRaycaster>(owner);
        raycaster->camera = camera;
        raycaster->hasPriorities = priorities;
        raycaster->sortPriority = sort;
        raycaster->renderPriority = render;
        return raycaster;
    }
    // The comparison may answer with any magnitude, so the table checks look at its sign alone.
    static int32_t Sign(int32_t value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }
};

// `all` is fetched once and read again after each change, so the test also relies on GetAll()
// handing out the live list rather than a snapshot.
TEST_F(RaycastersAndHub, RegistryKeepsOneEntryPerRaycasterInEnableOrder)
{
    GameObject& owner = Make("Raycasters");
    mr::Ref<RectRaycaster> a = AddRaycaster(owner);
    mr::Ref<RectRaycaster> b = AddRaycaster(owner);
    mr::Ref<RaycasterRegistry::RaycasterList> all = RaycasterRegistry::GetAll();
    // `a` is already listed from being added, so this second registration must leave the count at
    // 2.
    RaycasterRegistry::Register(a);
    ASSERT_EQ(all->get_Count(), 2);
    // Disabling takes `a` off the list and enabling appends it again: [a, b] becomes [b], then [b,
    // a].
    NativeOf(a)->SetEnabled(false);
    RaycasterRegistry::Unregister(a); // not listed: nothing
    NativeOf(a)->SetEnabled(true);
    ASSERT_EQ(all->get_Count(), 2);
    EXPECT_TRUE(mr::ReferenceEquals(all->get_Item(0), b)); // re-enabled moves to the end
    EXPECT_TRUE(mr::ReferenceEquals(all->get_Item(1), a));
    // Without priorities of its own a raycaster reports the smallest int32 for both orders, which
    // no set priority can fall below. The legacy priority is 0 instead.
    EXPECT_EQ(a->get_sortOrderPriority(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(a->get_renderOrderPriority(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(a->get_legacyPriority(), 0);
}

// In each row but the last, the key named by the rule favours `first` while the index, and mostly
// the distance too, favours `second`. A comparison that skipped the rule or tested it too late
// would therefore give the opposite sign.
TEST_F(RaycastersAndHub, OrderingRulesAsRecordPairs)
{
    GameObject& owner = Make("Raycasters");
    mr::Ref<RectRaycaster> shallow = AddRaycaster(owner, AddCamera("Shallow", 0.0f));
    mr::Ref<RectRaycaster> deep = AddRaycaster(owner, AddCamera("Deep", 1.0f));
    mr::Ref<RectRaycaster> undefinedDepth = AddRaycaster(owner, AddCamera("NaN", std::nanf("")));
    // `high` and `low` differ in both priorities, in opposite directions: 5 beats 3 for sort, but
    // 0 loses to 9 for render. That pair shows sort is looked at before render. `render` ties with
    // `high` at sort 5, which leaves 7 against 0 to decide.
    mr::Ref<RectRaycaster> high = AddRaycaster(owner, nullptr, true, 5, 0);
    mr::Ref<RectRaycaster> low = AddRaycaster(owner, nullptr, true, 3, 9);
    mr::Ref<RectRaycaster> render = AddRaycaster(owner, nullptr, true, 5, 7);
    // Keys that a row does not name stay 0 on both sides and so tie, which lets the comparison
    // fall through to the key under test.
    auto hit = [](mr::Ref<UiRaycaster> raycaster, float distance, float index, int32_t depth = 0, int32_t layer = 0, int32_t order = 0) {
        RaycastResultRecord r{};
        r.raycaster = raycaster;
        r.distance = distance;
        r.index = index;
        r.depth = depth;
        r.sortingLayer = layer;
        r.sortingOrder = order;
        return r;
    };
    const float nan = std::nanf("");
    // One ordering rule as a pair of records; `rule` is printed when a check fails.
    struct Row
    {
        const char* rule;
        RaycastResultRecord first; // must come first
        RaycastResultRecord second;
    };
    const Row rows[] = {
        {"the deeper camera beats distance", hit(deep, 100.0f, 1.0f), hit(shallow, 1.0f, 0.0f)},
        {"a NaN camera depth ranks after a number", hit(shallow, 9.0f, 1.0f), hit(undefinedDepth, 1.0f, 0.0f)},
        {"the greater sort priority", hit(high, 9.0f, 1.0f), hit(low, 1.0f, 0.0f)},
        {"the greater render priority", hit(render, 9.0f, 1.0f), hit(high, 1.0f, 0.0f)},
        {"the greater layer value, not id", hit(shallow, 9.0f, 1.0f, 0, 2), hit(shallow, 1.0f, 0.0f, 0, 7)},
        {"the greater sorting order", hit(shallow, 9.0f, 1.0f, 0, 0, 4), hit(shallow, 1.0f, 0.0f, 0, 0, 3)},
        {"the greater depth", hit(shallow, 9.0f, 1.0f, 2), hit(shallow, 1.0f, 0.0f, 1)},
        {"the nearer hit", hit(shallow, 1.0f, 1.0f), hit(shallow, 2.0f, 0.0f)},
        {"a NaN distance first", hit(shallow, nan, 1.0f), hit(shallow, 0.5f, 0.0f)},
        {"ties fall to the index", hit(shallow, 1.0f, 0.0f), hit(shallow, 1.0f, 1.0f)},
    };
    // Both directions are checked because a sort needs a consistent answer: swapping the arguments
    // must flip the sign, also where one side is NaN.
    for (const Row& row : rows)
    {
        EXPECT_EQ(Sign(UiEventSystem::CompareRaycastResults(row.first, row.second)), -1) << row.rule;
        EXPECT_EQ(Sign(UiEventSystem::CompareRaycastResults(row.second, row.first)), 1) << row.rule;
    }
    // Two NaN distances count as equal here and the equal index gives 0. A plain float test would
    // call NaN different from itself, and a record would then not compare equal to its own copy.
    EXPECT_EQ(UiEventSystem::CompareRaycastResults(hit(shallow, nan, 3.0f), hit(shallow, nan, 3.0f)), 0);
}

// Runs the hub's collection three times on one result list: with no raycasters, with two, and with
// one disabled and one destroyed during the pass.
TEST_F(RaycastersAndHub, CollectsEveryEnabledRaycasterInOrder)
{
    GameObject& hubObject = Make("Hub");
    mr::Ref<UiEventSystem> hub = Add<UiEventSystem>(hubObject);
    GameObject& a = Make("A");
    GameObject& b = Make("B");
    mr::Ref<PointerEventRecord> record = mr::New<PointerEventRecord>(hub);
    // The point lies inside the 0,0,10,10 rectangles used below, so every rectangle of a raycaster
    // that casts yields a hit.
    record->position = Vector2(5.0f, 5.0f);
    mr::Ref<RaycastResultList> results = mr::New<RaycastResultList>();
    // The stale record makes the count of 0 below meaningful: it can come only from the hub
    // emptying the list.
    results->Add(RaycastResultRecord{}); // cleared first
    hub->CollectRaycastHits(record, results);
    EXPECT_EQ(results->get_Count(), 0);

    GameObject& owner = Make("Raycasters");
    mr::Ref<RectRaycaster> first = AddRaycaster(owner);
    mr::Ref<RectRaycaster> second = AddRaycaster(owner);
    // Indices follow collection order: A at distance 2 gets 0, B at distance 2 gets 1, A at
    // distance 1 gets 2. Sorting by distance and then index gives 2, 0, 1.
    first->Add(W(a), 0, 0, 10, 10, 0, 0, 0, 2.0f);
    second->Add(W(b), 0, 0, 10, 10, 0, 0, 0, 2.0f);
    second->Add(W(a), 0, 0, 10, 10, 0, 0, 0, 1.0f);
    hub->CollectRaycastHits(record, results);
    ASSERT_EQ(results->get_Count(), 3);
    EXPECT_EQ(Name(results->get_Item(0).hitObject), "A"); // the nearer
    EXPECT_EQ(results->get_Item(0).index, 2.0f);
    EXPECT_EQ(Name(results->get_Item(1).hitObject), "A"); // then by index: the first raycaster's
    EXPECT_EQ(Name(results->get_Item(2).hitObject), "B");

    // A raycaster destroyed while another casts is skipped; a disabled one casts nothing.
    GameObject* secondOwner = &Make("Doomed");
    mr::Ref<RectRaycaster> doomed = AddRaycaster(*secondOwner);
    doomed->Add(W(b), 0, 0, 10, 10);
    ScriptHarness::Harness* h = &harness;
    // `first` was enabled before `doomed`, so its cast destroys the owner of `doomed` before that
    // one's turn. The pointer is cleared ahead of Destroy(), so later calls of the hook do
    // nothing.
    RectRaycaster::g_OnRaycast = [h, &secondOwner](RectRaycaster*) {
        if (secondOwner != nullptr)
        {
            GameObject* gone = secondOwner;
            secondOwner = nullptr;
            h->Destroy(*gone);
        }
    };
    NativeOf(second)->SetEnabled(false);
    hub->CollectRaycastHits(record, results);
    // The one hit left is A from `first`: `second` is disabled and `doomed` is gone by the time
    // the loop reaches it.
    ASSERT_EQ(results->get_Count(), 1);
    EXPECT_EQ(Name(results->get_Item(0).hitObject), "A");
}

// The table test covers one key at a time; this one lets the keys interact across 240 hits and
// checks the sorted list against the same comparison.
TEST_F(RaycastersAndHub, TheCollectedOrderAgreesWithTheComparison)
{
    // Raycasters with and without cameras (one of depth NaN) and priorities, hits with every
    // key mixed: the sorted list is ordered by the comparison, and equal keys keep their index.
    GameObject& hubObject = Make("Hub");
    mr::Ref<UiEventSystem> hub = Add<UiEventSystem>(hubObject);
    GameObject& owner = Make("Raycasters");
    GameObject& target = Make("Target");
    const float depths[] = {0.0f, 2.0f, std::nanf("")};
    // Raycasters 0 to 2 have cameras of depth 0, 2 and NaN. The odd ones have priorities as
    // sort/render pairs: 1/3 for r = 1, 0/1 for r = 3 and 2/3 for r = 5.
    for (int r = 0; r < 6; ++r)
    {
        mr::Ref<RectRaycaster> raycaster =
            AddRaycaster(owner, r < 3 ? AddCamera("Eye", depths[r]) : nullptr, r % 2 == 1, r % 3, (r * 7) % 4);
        // The different moduli vary the keys independently and make many of them tie. Each seventh
        // hit, starting with t = 0, has a NaN distance; the others range from 0 to 4.
        for (int t = 0; t < 40; ++t)
            raycaster->Add(W(target), 0, 0, 10, 10, (t * 5) % 3, (t * 3 + r) % 4, t % 2, t % 7 == 0 ? std::nanf("") : static_cast<float>((t * 13) % 5));
    }
    mr::Ref<PointerEventRecord> record = mr::New<PointerEventRecord>(hub);
    record->position = Vector2(5.0f, 5.0f);
    mr::Ref<RaycastResultList> results = mr::New<RaycastResultList>();
    hub->CollectRaycastHits(record, results);
    // 6 raycasters with 40 rectangles each, all containing the point.
    ASSERT_EQ(results->get_Count(), 240);
    // Strictly less than 0 is required, not just at most 0: the index is the last key and differs
    // for every hit, so no two collected records may compare equal.
    for (int32_t i = 1; i < results->get_Count(); ++i)
        ASSERT_LT(UiEventSystem::CompareRaycastResults(results->get_Item(i - 1), results->get_Item(i)), 0) << i;
}

// Each hub has its own module on its own object, so the label in front of an event tells which hub
// ran. The hub added first starts as the current one.
TEST_F(RaycastersAndHub, OnlyTheCurrentHubRunsItsModules)
{
    GameObject& one = Make("One");
    mr::Ref<UiEventSystem> first = Add<UiEventSystem>(one);
    mr::Ref<ProbeModule> firstModule = Add<ProbeModule>(one);
    firstModule->label = mr::String::FromUtf8("First");
    GameObject& two = Make("Two");
    mr::Ref<UiEventSystem> second = Add<UiEventSystem>(two);
    mr::Ref<ProbeModule> secondModule = Add<ProbeModule>(two);
    secondModule->label = mr::String::FromUtf8("Second");
    EXPECT_TRUE(mr::ReferenceEquals(UiEventSystem::get_Current(), first));

    // TakeEvents() hands over what was recorded and empties the record, so this call discards the
    // events of the setup.
    harness.TakeEvents();
    harness.Step(0.02f);
    // The frame that activates a module does not process it; Process starts with the next frame.
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"First.UpdateModule", "First.Activate"}));
    harness.Step(0.02f);
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"First.UpdateModule", "First.Process"}));

    // The switch by itself records no First.Deactivate: the first hub keeps its active module
    // while it is not current. That is why it later resumes with Process and no second Activate.
    UiEventSystem::set_Current(second);
    UiEventSystem::set_Current(nullptr); // not listed: ignored
    harness.Step(0.02f);
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Second.UpdateModule", "Second.Activate"}));

    // Disabling the current hub deactivates its module and hands over to the next.
    NativeOf(second)->SetEnabled(false);
    // The event is there before any Step(), so the module is deactivated as part of disabling the
    // hub.
    EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{"Second.Deactivate"});
    harness.Step(0.02f);
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"First.UpdateModule", "First.Process"}));

    // Enabled, disabled and enabled again: one entry (no duplicate appended by the first enable).
    NativeOf(second)->SetEnabled(true);
    NativeOf(second)->SetEnabled(false);
    NativeOf(second)->SetEnabled(true);
    // The count covers both hubs, once each, after `second` was enabled, disabled and enabled
    // again.
    EXPECT_EQ(UiEventSystem::S().activeEventSystems->get_Count(), 2);
}

// Follows the hub's choice between two modules on one object. In a frame all listed modules are
// updated first, then the choice is made, and the active module is processed only if the choice
// did not change.
TEST_F(RaycastersAndHub, ModuleChoiceAcrossFrames)
{
    GameObject& owner = Make("Hub");
    Add<UiEventSystem>(owner);
    mr::Ref<ProbeModule> idle = Add<ProbeModule>(owner);
    idle->label = mr::String::FromUtf8("Idle");
    idle->wantsActivation = false;
    mr::Ref<ProbeModule> eager = Add<ProbeModule>(owner);
    eager->label = mr::String::FromUtf8("Eager");
    eager->wantsActivation = false;
    harness.TakeEvents();

    // Nobody wants activation: the first supported module is taken, and processed only later.
    harness.Step(0.02f);
    // Idle wins by position alone, as the module added first.
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Idle.UpdateModule", "Eager.UpdateModule", "Idle.Activate"}));
    harness.Step(0.02f);
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Idle.UpdateModule", "Eager.UpdateModule", "Idle.Process"}));
    // A module that wants activation takes over in this frame and is processed in the next.
    eager->wantsActivation = true;
    // The old module is deactivated before the new one is activated, and neither is processed in
    // the frame of the change.
    harness.Step(0.02f);
    EXPECT_EQ(harness.TakeEvents(),
        (std::vector<std::string>{"Idle.UpdateModule", "Eager.UpdateModule", "Idle.Deactivate", "Eager.Activate"}));
    harness.Step(0.02f);
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Idle.UpdateModule", "Eager.UpdateModule", "Eager.Process"}));

    // A module that disables itself while the hub ticks: the loops go on by index over the live
    // list, so the module that moved into its place waits for the next frame's tick.
    idle->disableOnUpdate = true;
    harness.Log().Clear();
    harness.Step(0.02f);
    // Idle at index 0 removes itself, Eager slides from 1 to 0, and the loop goes on at index 1,
    // past the end. Eager misses its update but is still the active module, so it is processed.
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Idle.UpdateModule", "Eager.Process"}));
    harness.Step(0.02f);
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Eager.UpdateModule", "Eager.Process"}));
    // The log was cleared just before these two frames, so a list that shrinks during the loop
    // must not produce an entry.
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

// The recorders on A, B and C name the receiving object, so the events show both what was sent and
// to whom.
TEST_F(RaycastersAndHub, SelectionSendsOnlyChangesAndRefusesReentry)
{
    GameObject& owner = Make("Hub");
    mr::Ref<UiEventSystem> hub = Add<UiEventSystem>(owner);
    GameObject& a = Make("A");
    GameObject& b = Make("B");
    GameObject& c = Make("C");
    Add<EventRecorder>(a);
    Add<EventRecorder>(b);
    Add<EventRecorder>(c);
    harness.TakeEvents();
    hub->SelectObject(W(a));
    EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{"OnSelected:A"});
    // Selecting what is already selected sends neither a deselect nor a second select.
    hub->SelectObject(W(a));
    EXPECT_TRUE(harness.TakeEvents().empty());
    hub->SelectObject(nullptr);
    EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{"OnDeselected:A"});

    // B's select receiver tries to select C: refused with an error, B stays selected.
    mr::Ref<UiEventSystem> theHub = hub;
    mr::Ref<ManagedGameObject> cObject = W(c);
    // The hook runs inside the hub's own SelectObject(B) call, which makes this a nested
    // selection.
    EventRecorder::g_Hook = [theHub, cObject](const std::string& operation, EventRecorder*, mr::Ref<UiEventRecord>) {
        if (operation == "OnSelected")
            theHub->SelectObject(cObject);
    };
    harness.Log().Clear();
    hub->SelectObject(W(b));
    EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{"OnSelected:B"});
    EXPECT_EQ(Logged("Attempting to select C while already selecting an object."), 1u);
    EXPECT_EQ(Name(hub->get_selectedObject()), "B");
    // The flag must drop again once the outer call returns, or every later selection would be
    // refused as well.
    EXPECT_FALSE(hub->get_isChangingSelection());
}
} // namespace

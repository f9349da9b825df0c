// The UI component base (handler slots, the two guards), the object and list pools, and the event
// records' defaults, pressed-object rule, raycast record text and selection through the hub.
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/UI/Core/ListPool.h"
#include "Managed/OndrelEngine/UI/Events/PointerTrackingModule.h"
#include "Tests/Managed/OndrelEngine/UI/UiTestSupport.h"

namespace
{
using namespace UiTestSupport;
using UIFixture::EventRecorder;
using UIFixture::HandlerProbe;

using UiComponentBase = UiTest;

// The handler list is compared as a whole, so a handler added, dropped or moved in UiComponent
// fails here, and so does a change in the order of its method table.
TEST_F(UiComponentBase, HandlersComeInSlotOrderAndAnOverrideIsReachedByName)
{
    std::vector<std::string> methods;
    // The constructor sits in the same table but is no handler, so it is skipped before the
    // comparison.
    for (const mr::MethodInfo& method : mr::ClassOf<UiComponent>()->m_Methods)
        if (method.m_Name != ".ctor")
            methods.push_back(method.m_Name);
    const std::vector<std::string> expected = {"Awake", "OnEnable", "Start", "OnDisable", "OnDestroy", "IsActive",
        "OnRectTransformDimensionsChange", "OnBeforeTransformParentChanged", "OnTransformParentChanged", "OnDidApplyAnimationProperties",
        "OnCanvasGroupChanged", "OnCanvasHierarchyChanged", "IsDestroyed"};
    EXPECT_EQ(methods, expected);

    GameObject& owner = Make("Probe");
    Add<HandlerProbe>(owner);
    // Taking the events also empties the list, so the check after the two messages sees only what
    // they caused.
    EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{"HandlerProbe.OnEnable"});
    // RequireReceiver makes a message that nobody handles an error in the log, which is what the
    // count of "has no receiver" below relies on.
    W(owner)->SendMessage(mr::String::FromUtf8("OnCanvasGroupChanged"), OndrelEngine::SendMessageOptions::RequireReceiver);
    W(owner)->SendMessage(mr::String::FromUtf8("OnCanvasHierarchyChanged"), OndrelEngine::SendMessageOptions::RequireReceiver);
    EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{"HandlerProbe.OnCanvasGroupChanged"});
    EXPECT_EQ(Logged("has no receiver"), 0u); // the base's empty handler answered the second
}

TEST_F(UiComponentBase, IsActiveFollowsEnabledAndActiveAndIsDestroyedOutlivesTheComponent)
{
    GameObject& parent = Make("Parent");
    GameObject& child = Make("Child", &parent);
    mr::Ref<HandlerProbe> probe = Add<HandlerProbe>(child);
    EXPECT_TRUE(probe->IsActive());
    NativeOf(probe)->SetEnabled(false);
    EXPECT_FALSE(probe->IsActive());
    NativeOf(probe)->SetEnabled(true);
    // Only the parent is switched off; the child's own flags stay on, so IsActive has to follow
    // the state of the whole hierarchy.
    parent.Deactivate(0);
    EXPECT_FALSE(probe->IsActive());
    parent.Activate();
    EXPECT_TRUE(probe->IsActive());

    EXPECT_FALSE(probe->IsDestroyed());
    // The reference keeps the managed object alive after the destruction, so IsDestroyed can still
    // be called on it.
    OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(probe));
    EXPECT_TRUE(probe->IsDestroyed());
}

class Pools : public UiTest
{
protected:
    using Pool = ObjectPool<ButtonFrameState>;
};

// Static storage lets the get callback, which captures nothing, write to the same list that the
// test reads.
struct Counting
{
    static inline std::vector<std::string> calls;
};

TEST_F(Pools, CountsReuseCallbacksAndARepeatedRelease)
{
    // The list outlives a single test run, so entries from an earlier run in the same process must
    // go first.
    Counting::calls.clear();
    using Callback = Pool::Callback;
    // The release callback sees the object before it is on the stack.
    mr::Ref<Pool> pool;
    mr::Ref<Callback> onGet = mr::New<Callback>(mr::FromLambda([](mr::Ref<ButtonFrameState>) { Counting::calls.push_back("get"); }));
    // The pool is captured by reference because it is still null here: it needs both callbacks for
    // its own construction and is assigned just below. The callback reads it only once something
    // is released.
    mr::Ref<Callback> onRelease = mr::New<Callback>(mr::FromLambda([&pool](mr::Ref<ButtonFrameState>) {
        Counting::calls.push_back("release with " + std::to_string(pool->get_InactiveCount()) + " free");
    }));
    pool = mr::New<Pool>(onGet, onRelease);

    mr::Ref<ButtonFrameState> a = pool->Get();
    mr::Ref<ButtonFrameState> b = pool->Get();
    struct Row
    {
        const char* step;
        int32_t created, inactive, active;
    };
    // In each row the active count is created minus inactive, for example 2 - 1 = 1 after the
    // reuse. The step name tells which row failed.
    auto expect = [&](const Row& row) {
        EXPECT_EQ(pool->get_CreatedCount(), row.created) << row.step;
        EXPECT_EQ(pool->get_InactiveCount(), row.inactive) << row.step;
        EXPECT_EQ(pool->get_ActiveCount(), row.active) << row.step;
    };
    expect({"two gets", 2, 0, 2});
    // The order matters: a goes in first and b lands on top, so the next Get must return b.
    pool->Release(a);
    pool->Release(b);
    expect({"two releases", 2, 2, 0});
    EXPECT_TRUE(mr::ReferenceEquals(pool->Get(), b)); // the last released comes back first
    expect({"reuse", 2, 1, 1});
    // The first release sees 0 free and the second 1. Were the object pushed before the callback
    // ran, these would read 1 and 2. The reused object goes through the get callback as well.
    EXPECT_EQ(Counting::calls, (std::vector<std::string>{"get", "get", "release with 0 free", "release with 1 free", "get"}));

    // Releasing the top object again is reported once and not pushed: it is never lent twice.
    pool->Release(b);
    // Cleared after the valid release, so the count below belongs to the repeated one alone.
    harness.Log().Clear();
    pool->Release(b);
    EXPECT_EQ(Logged("already in the pool"), 1u);
    // A second push of b would give 3 inactive of 2 created, and so an active count of -1.
    expect({"repeated release", 2, 2, 0});
    // These two calls empty the pool. Had b been pushed twice, both would return it and two users
    // would share one object.
    mr::Ref<ButtonFrameState> first = pool->Get();
    mr::Ref<ButtonFrameState> second = pool->Get();
    EXPECT_FALSE(mr::ReferenceEquals(first, second));
}

TEST_F(Pools, AListComesBackEmptyWithItsCapacity)
{
    using IntPool = ListPool<int32_t>;
    mr::Ref<System::Collections::Generic::List<int32_t>> list = IntPool::Get();
    // Ten items make the list grow, so the capacity compared later is one that a fresh, empty list
    // would not have.
    for (int32_t i = 0; i < 10; ++i)
        list->Add(i);
    const int32_t capacity = list->get_Capacity();
    IntPool::Release(list);
    mr::Ref<System::Collections::Generic::List<int32_t>> again = IntPool::Get();
    // Getting the same object back shows that the count of 0 below comes from clearing the list,
    // not from a new one.
    EXPECT_TRUE(mr::ReferenceEquals(again, list));
    EXPECT_EQ(again->get_Count(), 0);
    EXPECT_EQ(again->get_Capacity(), capacity);
    // This release is valid and puts the list back; only the one after the log is cleared is the
    // repeat.
    IntPool::Release(again);
    harness.Log().Clear();
    IntPool::Release(again);
    EXPECT_EQ(Logged("already in the pool"), 1u);
}

using EventRecords = UiTest;

TEST_F(EventRecords, DefaultsAndTheClearedRaycast)
{
    GameObject& owner = Make("Hub");
    mr::Ref<UiEventSystem> hub = Add<UiEventSystem>(owner);
    mr::Ref<PointerEventRecord> record = mr::New<PointerEventRecord>(hub);
    EXPECT_EQ(record->pointerId, -1);
    EXPECT_TRUE(record->useDragThreshold);
    EXPECT_EQ(record->button, PointerButton::Left);
    EXPECT_EQ(record->hoveredObjects->get_Count(), 0);
    EXPECT_FALSE(record->IsMoving());
    EXPECT_EQ(mr::New<AxisEventRecord>(hub)->direction, NavigationDirection::None);

    // Value initialisation leaves the normal at (0, 0, 0), while Clear sets it to (0, 1, 0), so a
    // new record and a cleared one differ.
    RaycastResultRecord hit{};
    EXPECT_EQ(hit.worldNormal.y, 0.0f);
    // A distance other than 0 is needed to show that Clear resets it.
    hit.distance = 3.0f;
    hit.Clear();
    EXPECT_EQ(hit.worldNormal.x, 0.0f);
    EXPECT_EQ(hit.worldNormal.y, 1.0f);
    EXPECT_EQ(hit.distance, 0.0f);
    EXPECT_EQ(hit.ToString().ToUtf8(), "");
    EXPECT_FALSE(record->get_enterCamera().ObjectStart());

    // Valid only with both a raycaster and a live object.
    GameObject& target = Make("Target");
    mr::Ref<UIFixture::RectRaycaster> raycaster = Add<UIFixture::RectRaycaster>(owner);
    hit.hitObject = W(target);
    EXPECT_EQ(hit.ToString().ToUtf8(), "");
    hit.raycaster = raycaster;
    // Only the part with the name is looked for, so the rest of the text may change without
    // failing this test.
    EXPECT_NE(hit.ToString().ToUtf8().find("Name: Target"), std::string::npos);
}

TEST_F(EventRecords, PressedObjectShiftsOnlyOnAChange)
{
    GameObject& owner = Make("Hub");
    mr::Ref<UiEventSystem> hub = Add<UiEventSystem>(owner);
    GameObject& a = Make("A");
    GameObject& b = Make("B");
    mr::Ref<PointerEventRecord> record = mr::New<PointerEventRecord>(hub);
    record->set_pressedObject(W(a));
    EXPECT_EQ(Name(record->lastPressedObject), "null");
    // Setting the same object again must not shift: otherwise A would become its own predecessor
    // and the next line would read "A".
    record->set_pressedObject(W(a));
    EXPECT_EQ(Name(record->lastPressedObject), "null");
    record->set_pressedObject(W(b));
    EXPECT_EQ(Name(record->lastPressedObject), "A");
    // Null counts as a change while B is held, so B moves to lastPressedObject and the record now
    // holds null.
    record->set_pressedObject(nullptr);
    EXPECT_EQ(Name(record->lastPressedObject), "B");

    // Holding null, a destroyed object counts as null: nothing shifts.
    GameObject& gone = Make("Gone");
    // The wrapper is taken while the object is alive, so that a reference to a destroyed object
    // can be passed in below.
    mr::Ref<ManagedGameObject> goneWrapper = W(gone);
    harness.Destroy(gone);
    record->set_pressedObject(goneWrapper);
    // A shift would have moved the held null here and replaced B.
    EXPECT_EQ(Name(record->lastPressedObject), "B");
}

TEST_F(EventRecords, SelectedObjectGoesThroughTheHubWithThisRecord)
{
    GameObject& owner = Make("Hub");
    mr::Ref<UiEventSystem> hub = Add<UiEventSystem>(owner);
    GameObject& a = Make("A");
    Add<EventRecorder>(a);
    mr::Ref<PointerEventRecord> record = mr::New<PointerEventRecord>(hub);
    mr::Object* seen = nullptr;
    // The hook keeps the address of the record the handler receives, to be compared by identity
    // with the one that made the selection.
    EventRecorder::g_Hook = [&seen](const std::string&, EventRecorder*, mr::Ref<UiEventRecord> r) { seen = r.ObjectStart(); };
    // Drops whatever the setup recorded, so the next check sees only the events of the selection.
    harness.TakeEvents();
    record->set_selectedObject(W(a));
    EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{"OnSelected:A"});
    EXPECT_EQ(seen, record.ObjectStart());
    // Hub and record must name the same object, though the selection was set through the record
    // alone.
    EXPECT_EQ(Name(hub->get_selectedObject()), "A");
    EXPECT_EQ(Name(record->get_selectedObject()), "A");
}
} // namespace

// Event dispatch on a fixture hierarchy (Root > Middle > Leaf): every kind with its record cast,
// eligibility, component order and isolated failures, the upward walk, and a press receiver that
// changes the selection from inside an upward dispatch.
#include <stdexcept>

#include <gtest/gtest.h>

#include "Tests/Managed/OndrelEngine/UI/UiTestSupport.h"

namespace
{
using namespace UiTestSupport;
using UIFixture::ClickOnly;
using UIFixture::EventRecorder;

// The tests hang recorders on a three-level chain, dispatch through ExecuteKind or the upward
// calls, and compare the strings drained from the harness with an expected list. The three records
// made in SetUp are reused by every dispatch in a test. TakeEvents empties what it returns, so a
// test drains it after adding components and before the call it measures; otherwise entries left
// from the preparation would be compared too.
class EventDispatchTest : public UiTest
{
protected:
    GameObject* root = nullptr;
    GameObject* middle = nullptr;
    GameObject* leaf = nullptr;
    mr::Ref<UiEventSystem> hub;
    mr::Ref<PointerEventRecord> pointer;
    mr::Ref<AxisEventRecord> axis;
    mr::Ref<UiEventRecord> plain;

    // No recorder is added here, so each test decides which levels of the chain can receive.
    // Parents are made before their children because Make takes the parent object.
    void SetUp() override
    {
        GameObject& hubObject = Make("Hub");
        hub = Add<UiEventSystem>(hubObject);
        root = &Make("Root");
        middle = &Make("Middle", root);
        leaf = &Make("Leaf", middle);
        pointer = mr::New<PointerEventRecord>(hub);
        axis = mr::New<AxisEventRecord>(hub);
        plain = mr::New<UiEventRecord>(hub);
        harness.TakeEvents();
    }

    // Executes kind `kind` on `target` with the record the kind takes (or `record` when given).
    bool ExecuteKind(int kind, mr::Ref<ManagedGameObject> target, mr::Ref<UiEventRecord> record = nullptr)
    {
        switch (kind)
        {
// Expands to one case per receiver kind, which turns a runtime number into the template argument
// Execute needs. For kind 4 without a given record, the case passes
// RecordFor<PointerEventRecord>(), which is `pointer`, and the click call.
#define UI_TEST_EXECUTE(n, R, operation, Record, call)                                                            \
    case n:                                                                                                     \
        return EventDispatch::Execute<R>(target, record.ObjectStart() ? record : RecordFor<Record>(), EventDispatch::get_##call());
            ONDREL_UI_RECEIVER_KINDS(UI_TEST_EXECUTE)
#undef UI_TEST_EXECUTE
        }
        // Reached only by a number outside the kind list, since each case returns; the answer then
        // looks the same as a kind without a receiver.
        return false;
    }
    template <class Record>
    mr::Ref<UiEventRecord> RecordFor()
    {
        // The choice is made at compile time from the kind's record type. Any type other than the
        // two named here gets the plain record.
        if constexpr (std::is_same_v<Record, PointerEventRecord>)
            return pointer;
        else if constexpr (std::is_same_v<Record, AxisEventRecord>)
            return axis;
        else
            return plain;
    }
};

TEST_F(EventDispatchTest, EveryKindReachesItsOperationInOrder)
{
    Add<EventRecorder>(*middle);
    harness.TakeEvents();
    // The position in this list is the kind number, so the order is that of the kinds and not of a
    // real gesture: exit (1) comes before press (2), and click is index 4.
    const std::vector<std::string> expected = {"OnPointerEntered:Middle", "OnPointerExited:Middle", "OnPointerPressed:Middle",
        "OnPointerReleased:Middle", "OnPointerClicked:Middle#0", "OnPotentialDrag:Middle", "OnDragStarted:Middle", "OnDragged:Middle",
        "OnDragEnded:Middle", "OnDropped:Middle", "OnScrolled:Middle", "OnSelectedUpdate:Middle", "OnSelected:Middle",
        "OnDeselected:Middle", "OnMoved:Middle#None", "OnSubmitted:Middle", "OnCancelled:Middle"};
    for (int kind = 0; kind < 17; ++kind)
        EXPECT_TRUE(ExecuteKind(kind, W(*middle))) << kind;
    EXPECT_EQ(harness.TakeEvents(), expected);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(EventDispatchTest, ReceiverSetsEligibilityAndFailures)
{
    struct Row
    {
        // The name only labels a failure through SCOPED_TRACE. `throwOn` is the operation at which
        // recorders throw, empty for none, and `errors` is the exact number of log entries
        // expected.
        const char* name;
        int kind;
        bool secondReceiver;   // a second recorder on Middle
        bool disableFirst;
        bool deactivateObject; // Root inactive
        const char* throwOn;
        bool plainRecord; // a UiEventRecord for a kind that takes a pointer record
        bool result;
        std::vector<std::string> calls;
        size_t errors;
    };
    // The result tells whether an eligible receiver was found, not whether it succeeded. In the
    // third row both recorders throw on OnSubmitted: two calls, two errors, still true. With the
    // plain record both casts fail before the operation runs: no calls, two errors, still true.
    // The last row disables the only recorder, so nothing is eligible and the result is false.
    const Row rows[] = {
        {"one receiver", 2, false, false, false, "", false, true, {"OnPointerPressed:Middle"}, 0},
        {"two run in component order", 15, true, false, false, "", false, true, {"OnSubmitted:Middle", "OnSubmitted:Middle"}, 0},
        {"the second runs after the first threw", 15, true, false, false, "OnSubmitted", false, true,
            {"OnSubmitted:Middle", "OnSubmitted:Middle"}, 2},
        {"a disabled receiver is skipped", 16, true, true, false, "", false, true, {"OnCancelled:Middle"}, 0},
        {"an inactive object receives nothing", 2, false, false, true, "", false, false, {}, 0},
        {"a plain record to a pointer kind", 4, true, false, false, "", true, true, {}, 2},
        {"a kind without a receiver", 4, false, true, false, "", false, false, {}, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        mr::Ref<EventRecorder> first = Add<EventRecorder>(*middle);
        mr::Ref<EventRecorder> second = row.secondReceiver ? Add<EventRecorder>(*middle) : nullptr;
        if (row.disableFirst)
            NativeOf(first)->SetEnabled(false);
        // Middle itself is left alone; it becomes inactive through its parent.
        if (row.deactivateObject)
            root->Deactivate(0);
        // The setting is static and so applies to both recorders, which is why the throwing row
        // expects two errors.
        EventRecorder::g_ThrowOn = row.throwOn;
        harness.TakeEvents();
        harness.Log().Clear();
        EXPECT_EQ(ExecuteKind(row.kind, W(*middle), row.plainRecord ? plain : nullptr), row.result);
        EXPECT_EQ(harness.TakeEvents(), row.calls);
        EXPECT_EQ(harness.Log().Entries().size(), row.errors);
        if (row.plainRecord)
        {
            EXPECT_EQ(Logged("Invalid type: UiEventRecord passed to event expecting PointerEventRecord"), 2u);
        }
        // Rows share one hierarchy, so each must leave it as it found it. A recorder left on
        // Middle would add calls to the next row, hence the immediate destroy.
        EventRecorder::g_ThrowOn.clear();
        root->Activate();
        OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(first));
        if (second.ObjectStart())
            OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(second));
    }
}

TEST_F(EventDispatchTest, OnlyManagedExceptionsAreContained)
{
    // A C++ fault in a receiver is not a receiver failure: it leaves the dispatch.
    Add<EventRecorder>(*middle);
    EventRecorder::g_Hook = [](const std::string&, EventRecorder*, mr::Ref<UiEventRecord>) { throw std::logic_error("native fault"); };
    EXPECT_THROW(ExecuteKind(15, W(*middle)), std::logic_error);
    // The hook is static and would throw again in the next dispatch if it stayed set.
    EventRecorder::g_Hook = nullptr;
    EXPECT_TRUE(ExecuteKind(15, W(*middle))); // and dispatch works on afterwards
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(EventDispatchTest, UpwardWalkStopsAtTheNearestReceiverAndTheSearchCallsNothing)
{
    Add<EventRecorder>(*root);
    Add<EventRecorder>(*middle);
    Add<ClickOnly>(*root);
    harness.TakeEvents();
    // Leaf has no receiver, so the walk climbs to Middle and stops there; the recorder on Root,
    // though eligible, must not be called.
    mr::Ref<ManagedGameObject> found = EventDispatch::ExecuteUpward<PointerPressReceiver>(W(*leaf), pointer, EventDispatch::get_pointerPressCall());
    EXPECT_EQ(Name(found), "Middle");
    EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{"OnPointerPressed:Middle"});

    EXPECT_EQ(Name(EventDispatch::FindReceiverObject<PointerClickReceiver>(W(*leaf))), "Middle");
    EXPECT_EQ(Name(EventDispatch::FindReceiverObject<PointerClickReceiver>(nullptr)), "null");
    EXPECT_TRUE(harness.TakeEvents().empty());

    // Only upward: a receiver below the root is never reached.
    EXPECT_EQ(Name(EventDispatch::ExecuteUpward<PointerPressReceiver>(W(*leaf), pointer, EventDispatch::get_pointerPressCall())), "Middle");
    GameObject& below = Make("Below", leaf);
    Add<EventRecorder>(below);
    // Also discards the press that the repeated walk just above recorded on Middle.
    harness.TakeEvents();
    EXPECT_EQ(Name(EventDispatch::ExecuteUpward<DropReceiver>(W(*leaf), pointer, EventDispatch::get_dropCall())), "Middle");
    EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{"OnDropped:Middle"});
    EXPECT_EQ(Name(EventDispatch::ExecuteUpward<DropReceiver>(nullptr, pointer, EventDispatch::get_dropCall())), "null");

    // The walk from null has called nothing.
    EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{});
    EXPECT_EQ(ObjectModelTestSupport::ThrownClass([&] {
        EventDispatch::CollectReceivers<PointerPressReceiver>(W(*leaf), nullptr);
    }),
        "ArgumentException");
}

TEST_F(EventDispatchTest, APressReceiverThatSelectsItselfLeavesTheOuterWalkCorrect)
{
    // Middle selects itself while it handles the press: deselect on Solo (the old selection) and
    // select on Middle run inside the outer upward walk, and the walk still answers Middle.
    GameObject& solo = Make("Solo");
    Add<EventRecorder>(solo);
    Add<EventRecorder>(*middle);
    // Solo must hold the selection first, so that the press has something to deselect. The drain
    // below drops what this selection recorded.
    hub->SelectObject(W(solo));
    harness.TakeEvents();
    mr::Ref<UiEventSystem> theHub = hub;
    mr::Ref<ManagedGameObject> soloObject = W(solo);
    EventRecorder::g_Hook = [theHub, soloObject](const std::string& operation, EventRecorder* self, mr::Ref<UiEventRecord> record) {
        // The hook also runs for the deselect, select and submit calls it causes; without this
        // test those would start selections and walks of their own.
        if (operation == "OnPointerPressed")
        {
            theHub->SelectObject(self->get_gameObject(), record);
            // A nested upward walk from elsewhere refills the shared ancestor list.
            EventDispatch::ExecuteUpward<SubmitReceiver>(soloObject, record, EventDispatch::get_submitCall());
        }
    };
    // The nested calls finish before this returns: press on Middle, deselect on Solo, select on
    // Middle, then submit on Solo, where the inner walk starts and ends. The result must still be
    // Middle, although the inner walk has since ended on Solo.
    mr::Ref<ManagedGameObject> found = EventDispatch::ExecuteUpward<PointerPressReceiver>(W(*leaf), pointer, EventDispatch::get_pointerPressCall());
    EXPECT_EQ(Name(found), "Middle");
    EXPECT_EQ(harness.TakeEvents(),
        (std::vector<std::string>{"OnPointerPressed:Middle", "OnDeselected:Solo", "OnSelected:Middle", "OnSubmitted:Solo"}));
    EXPECT_EQ(Name(hub->get_selectedObject()), "Middle");
}
} // namespace

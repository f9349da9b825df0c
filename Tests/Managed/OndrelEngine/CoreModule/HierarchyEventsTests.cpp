// Hierarchy dispatch on a fixture hierarchy (Root > Middle > Leaf): receivers that count, sends to
// one object and up the hierarchy, logged failures, a re-entrant receiver; and FromJson<T>.
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/EventSystems/HierarchyEvents.h"
#include "Managed/OndrelEngine/CoreModule/JsonUtility.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"

namespace
{
using namespace ObjectModelTestSupport;
using OndrelEngine::EventSystems::EventFunction;
using OndrelEngine::EventSystems::HierarchyEvents;
using ScriptEventsFixture::IPing;
using ScriptEventsFixture::Pinger;
using ManagedGameObject = OndrelEngine::GameObject;

// Root and Middle each carry a receiver and Leaf carries none, so a send that starts at Leaf has
// to climb, and one that climbs too far would show up as an event on Root.
class HierarchyDispatch : public ObjectModelTest
{
protected:
    GameObject* root = nullptr;
    GameObject* middle = nullptr;
    GameObject* leaf = nullptr;
    MonoBehaviour* rootPinger = nullptr;
    MonoBehaviour* middlePinger = nullptr;

    void SetUp() override
    {
        root = &harness.NewGameObject("Root");
        middle = &harness.NewGameObject("Middle");
        leaf = &harness.NewGameObject("Leaf");
        middle->QueryTransform()->SetParent(root->QueryTransform());
        leaf->QueryTransform()->SetParent(middle->QueryTransform());
        rootPinger = AddScript<Pinger>(*root);
        middlePinger = AddScript<Pinger>(*middle);
        AddScript<ObjectModelFixture::ProbeBase>(*leaf); // no receiver
        // The receiver's hooks are static and shared by all its instances, so they are reset both
        // before and after each test.
        Pinger::g_ThrowOn.clear();
        Pinger::g_OnPing = nullptr;
        // Drops anything recorded while the hierarchy was being built, so tests compare only what
        // their own sends cause.
        harness.TakeEvents();
    }
    void TearDown() override
    {
        Pinger::g_ThrowOn.clear();
        // The callback may hold a captured managed reference, so it is dropped before the base
        // class tears its state down.
        Pinger::g_OnPing = nullptr;
        ObjectModelTest::TearDown();
    }
    static mr::Ref<EventFunction<IPing>> Ping()
    {
        // The dispatcher knows only the interface type. This delegate is what turns a found
        // receiver into the actual method call.
        return mr::New<EventFunction<IPing>>(mr::FromLambda([](mr::Ref<IPing> receiver, mr::Ref<mr::Object> data) { receiver->OnPing(data); }));
    }
    mr::Ref<ManagedGameObject> W(GameObject* g) { return Wrap<ManagedGameObject>(*g); }
};

TEST_F(HierarchyDispatch, SendToObjectCountsActiveEnabledReceivers)
{
    // Events name the object and not the component, so two receivers on Middle show up as the same
    // line twice.
    MonoBehaviour* second = AddScript<Pinger>(*middle);
    harness.TakeEvents();
    EXPECT_TRUE(HierarchyEvents::SendToObject<IPing>(W(middle), nullptr, Ping()));
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Pinger.OnPing:Middle", "Pinger.OnPing:Middle"}));

    // A disabled receiver is skipped; the enabled one on the same object still gets the event.
    second->SetEnabled(false);
    EXPECT_TRUE(HierarchyEvents::SendToObject<IPing>(W(middle), nullptr, Ping()));
    EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{"Pinger.OnPing:Middle"});
    // No receiver, an inactive object, a null object.
    EXPECT_FALSE(HierarchyEvents::SendToObject<IPing>(W(leaf), nullptr, Ping()));
    // Only Root is deactivated, yet Middle stops receiving, because activity is judged through the
    // parents and not by the object's own flag.
    root->Deactivate(0);
    EXPECT_FALSE(HierarchyEvents::SendToObject<IPing>(W(middle), nullptr, Ping()));
    EXPECT_FALSE(HierarchyEvents::SendToObject<IPing>(nullptr, nullptr, Ping()));
    EXPECT_TRUE(harness.TakeEvents().empty());

    // A missing output list is reported differently by the two collectors, and the first one
    // rejects it even though the object passed is inactive at this point.
    EXPECT_EQ(ThrownClass([&] { HierarchyEvents::CollectReceivers<IPing>(W(middle), nullptr); }), "ArgumentException");
    EXPECT_EQ(ThrownClass([&] { HierarchyEvents::CollectAncestors(W(leaf), nullptr); }), "NullReferenceException");
}

TEST_F(HierarchyDispatch, SendUpHierarchyStopsAtTheFirstReceiverEvenWhenItThrew)
{
    struct Row
    {
        const char* name;
        GameObject* start;
        const char* throwOn;
        const char* found;
        std::vector<std::string> events;
        size_t logged;
    };
    // From Leaf the send reaches Middle and goes no further, so Root logs nothing. A receiver that
    // throws still counts as having handled the event: the failure is logged once and Middle is
    // returned.
    const Row rows[] = {
        {"from the leaf", leaf, "", "Middle", {"Pinger.OnPing:Middle"}, 0},
        {"from the root", root, "", "Root", {"Pinger.OnPing:Root"}, 0},
        {"throwing receiver", leaf, "Middle", "Middle", {"Pinger.OnPing:Middle"}, 1},
    };
    for (const Row& row : rows)
    {
        Pinger::g_ThrowOn = row.throwOn;
        // Cleared for each row, so the count below belongs to this send alone.
        harness.Log().Clear();
        mr::Ref<ManagedGameObject> found = HierarchyEvents::SendUpHierarchy<IPing>(W(row.start), nullptr, Ping());
        EXPECT_EQ(found ? found->get_name().ToUtf8() : std::string("null"), row.found) << row.name;
        EXPECT_EQ(harness.TakeEvents(), row.events) << row.name;
        EXPECT_EQ(harness.Log().Count("ping failed on"), row.logged) << row.name;
        // The lookup must agree with the send about who receives. It should not deliver anything,
        // since a stray ping would surface in the next row's event list.
        mr::Ref<ManagedGameObject> parent = HierarchyEvents::FindReceiverInParents<IPing>(W(row.start));
        EXPECT_EQ(parent ? parent->get_name().ToUtf8() : std::string("null"), row.found) << row.name;
    }
    EXPECT_FALSE(HierarchyEvents::FindReceiverInParents<IPing>(nullptr));
    // Both have to be disabled, because with only Middle's off the walk would continue and find
    // Root's.
    middlePinger->SetEnabled(false);
    rootPinger->SetEnabled(false);
    EXPECT_FALSE(HierarchyEvents::SendUpHierarchy<IPing>(W(leaf), nullptr, Ping()));
}

TEST_F(HierarchyDispatch, AThrowingReceiverDoesNotStopTheOnesAfterIt)
{
    AddScript<Pinger>(*middle);
    harness.TakeEvents();
    // Failure is chosen by object name, so both receivers on Middle throw. Two events and two log
    // entries show that each ran, and the send still reports true.
    Pinger::g_ThrowOn = "Middle";
    harness.Log().Clear();
    EXPECT_TRUE(HierarchyEvents::SendToObject<IPing>(W(middle), nullptr, Ping()));
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Pinger.OnPing:Middle", "Pinger.OnPing:Middle"}));
    EXPECT_EQ(harness.Log().Count("ping failed on Middle"), 2u);
}

TEST_F(HierarchyDispatch, AReceiverThatDispatchesAgainLeavesTheRunningWalkIntact)
{
    // Middle's receiver sends up a one-object hierarchy while the outer walk from Leaf runs; the
    // outer walk still answers Middle (a shared chain list would now hold only Solo).
    GameObject& solo = harness.NewGameObject("Solo");
    AddScript<Pinger>(solo);
    harness.TakeEvents();
    mr::Ref<ManagedGameObject> soloWrapper = W(&solo);
    // The name test keeps the nested send from starting another one when Solo's own receiver runs
    // this callback. The wrapper is captured by value so the callback holds its own reference.
    Pinger::g_OnPing = [soloWrapper](const std::string& name) {
        if (name == "Middle")
            HierarchyEvents::SendUpHierarchy<IPing>(soloWrapper, nullptr, Ping());
    };
    mr::Ref<ManagedGameObject> found = HierarchyEvents::SendUpHierarchy<IPing>(W(leaf), nullptr, Ping());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->get_name().ToUtf8(), "Middle");
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Pinger.OnPing:Middle", "Pinger.OnPing:Solo"}));
}

// Returns a string for one particular text and otherwise a boxed integer, which is deliberately
// the wrong type for the caller in the test. Without a type it returns null.
mr::Ref<mr::Object> FakeFromJson(mr::String json, mr::Ref<System::Type> type)
{
    if (json.ToUtf8() == "text")
        return mr::String::FromUtf8("a string");
    return type ? mr::Ref<mr::Object>(mr::Box<int32_t>(4)) : mr::Ref<mr::Object>();
}

TEST_F(HierarchyDispatch, FromJsonOfTIsATypeTestedCast)
{
    ScriptingTestHarness::FakeInternalCall fake("OndrelEngine.JsonUtility::FromJson", &FakeFromJson);
    EXPECT_EQ(OndrelEngine::JsonUtility::FromJson<mr::StringObject>(mr::String::FromUtf8("text")).ToUtf8(), "a string");
    // A result of the wrong type raises an exception instead of turning into null. Since the fake
    // answers null when no type arrives, this also shows that the requested type was passed along.
    EXPECT_EQ(ThrownClass([] { OndrelEngine::JsonUtility::FromJson<mr::StringObject>(mr::String::FromUtf8("{}")); }), "InvalidCastException");
}
} // namespace

// Script events through the script harness: listener order, removal, each argument mode, call
// states, destroyed targets, throwing listeners, changes during an invoke, method resolution and
// stored type names, the call constructors' checks, and invoking without allocating.
#include <gc/gc.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/Events/OndrelEvent.h"
#include "Managed/OndrelEngine/CoreModule/Networking/PlayerConnection/PlayerConnection.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"

namespace
{
using namespace ObjectModelTestSupport;
using namespace OndrelEngine::Events;
using ScriptEventsFixture::Listener;
using EngineObjectRef = mr::Ref<OndrelEngine::Object>;

// Shared set-up for the tests below. Listener methods and recording delegates write short strings
// to the harness, and each test compares the whole list returned by TakeEvents, so order,
// omissions and repeats all count. Taking the events also empties the record, which is why tests
// take them once before an invoke to drop anything left by set-up.
class ScriptEvents : public ObjectModelTest
{
protected:
    // Puts the script on a new game object and returns the script's managed instance. The object's
    // name is what appears after the colon in recorded events, as in "OnNone:A", so names need to
    // differ within a test. A derived script comes back as a reference to its base type, so the
    // row that uses it finds a base method on an object of a derived class.
    mr::Ref<Listener> ListenerOn(const char* name, bool derived = false)
    {
        GameObject& go = harness.NewGameObject(name);
        MonoBehaviour* script = derived ? AddScript<ScriptEventsFixture::DerivedListener>(go) : AddScript<Listener>(go);
        return mr::Ref<Listener>::FromObject(static_cast<mr::Object*>(script->GetInstance()));
    }

    // Fills in the fields of a stored listener by hand and attaches it to no event. Its arguments
    // object stays as the constructor made it, so callers set a stored argument through
    // listener->arguments before adding the listener.
    static mr::Ref<PersistentListener> Persistent(mr::Ref<OndrelEngine::Object> target, const char* method, ListenerMode mode,
        ListenerCallState state = ListenerCallState::PlayerOnly)
    {
        mr::Ref<PersistentListener> listener = mr::New<PersistentListener>();
        listener->target = target;
        // A null method gives a null string rather than an empty one, so the two cases can be
        // tested apart.
        listener->methodName = method != nullptr ? mr::String::FromUtf8(method) : mr::String();
        listener->mode = mode;
        listener->callState = state;
        return listener;
    }

    // The lambda keeps the pointer, not a copy of the text, so the tag must outlive the delegate.
    // The callers pass string literals, which do.
    static mr::Ref<ActionDelegate> Recording(const char* tag)
    {
        return mr::New<ActionDelegate>(mr::FromLambda([tag] { ScriptFixture::Record(tag); }));
    }

    // Writes straight to the stored list, which the event's own AddListener does not touch. The
    // OnAfterDeserialize call then makes the event rebuild its calls from that list, as it would
    // after loading. Anything that edits the list directly needs the same second step.
    template <class E>
    static void AddPersistent(mr::Ref<E> event, mr::Ref<PersistentListener> listener)
    {
        event->persistentCalls->listeners->Add(listener);
        event->OnAfterDeserialize();
    }
};

TEST_F(ScriptEvents, PersistentListenersRunBeforeRuntimeOnesWhateverTheAddOrder)
{
    mr::Ref<Listener> a = ListenerOn("A");
    mr::Ref<Listener> b = ListenerOn("B");
    mr::Ref<OndrelEvent<>> event = mr::New<OndrelEvent<>>();
    event->AddListener(Recording("runtime1"));
    AddPersistent(event, Persistent(a, "OnNone", ListenerMode::NoArgument));
    event->AddListener(Recording("runtime2"));
    // The event has no arguments, so the signature mode looks for a method without parameters and
    // OnNone fits.
    AddPersistent(event, Persistent(b, "OnNone", ListenerMode::EventSignature));
    harness.TakeEvents();
    event->Invoke();
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"OnNone:A", "OnNone:B", "runtime1", "runtime2"}));

    // Runtime listeners go; persistent ones stay. A removal by target and method hits runtime calls only.
    event->RemoveAllListeners();
    // Binds the same target and method that the second persistent listener already uses, so B is
    // called twice. The removal below must take away one of the two, and the single "OnNone:B"
    // left over shows that the persistent call survived.
    event->AddListener(mr::New<ActionDelegate>(mr::Bind<&Listener::OnNone>(b)));
    event->Invoke();
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"OnNone:A", "OnNone:B", "OnNone:B"}));
    event->RemoveListener(mr::Ref<mr::Object>(b), mr::TypeOf<Listener>()->GetMethod(mr::String::FromUtf8("OnNone")));
    event->Invoke();
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"OnNone:A", "OnNone:B"}));
}

// Every row is invoked with 9, a value no row stores. A 9 in the output therefore means the
// event's own argument was passed, and any other value came from the listener's stored arguments.
// Rows with an empty expected list describe calls that cannot be resolved: they are dropped
// without an exception or a log entry.
TEST_F(ScriptEvents, EachModeCallsWithItsArgument)
{
    mr::Ref<Listener> a = ListenerOn("A");
    mr::Ref<Listener> derived = ListenerOn("D", true);
    GameObject& other = harness.NewGameObject("Other");
    EngineObjectRef otherTransform = Wrap<OndrelEngine::Object>(*other.QueryTransform());
    EngineObjectRef otherObject = Wrap<OndrelEngine::Object>(other);
    struct Row
    {
        const char* name;
        mr::Ref<Listener> target;
        const char* method;
        // A plain integer rather than ListenerMode, so that the table can also hold 7, which the
        // event treats as an unknown mode.
        int32_t mode;
        // Left null by rows that need no stored argument. The loop tests it first, because calling
        // an empty std::function throws.
        std::function<void(mr::Ref<ListenerArguments>)> set;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"signature", a, "OnInt", 0, nullptr, {"OnInt:A=9"}},
        {"no argument", a, "OnNone", 1, nullptr, {"OnNone:A"}},
        {"object", a, "OnTransform", 2,
            [&](mr::Ref<ListenerArguments> x) {
                x->objectArgument = otherTransform;
                x->objectArgumentTypeName = mr::String::FromUtf8("OndrelEngine.Transform");
            },
            {"OnTransform:A=Other"}},
        {"object of another class", a, "OnTransform", 2,
            [&](mr::Ref<ListenerArguments> x) {
                // The stored object is a game object while the type name asks for a Transform. The
                // method is still chosen by the type name and still runs, but it receives null
                // instead of an object of the wrong class.
                x->objectArgument = otherObject;
                x->objectArgumentTypeName = mr::String::FromUtf8("OndrelEngine.Transform, OndrelEngine.CoreModule");
            },
            {"OnTransform:A=null"}},
        {"object without a type name", a, "OnObject", 2, [&](mr::Ref<ListenerArguments> x) { x->objectArgument = otherObject; }, {"OnObject:A=Other"}},
        {"int", a, "OnInt", 3, [](mr::Ref<ListenerArguments> x) { x->intArgument = 5; }, {"OnInt:A=5"}},
        {"float, private method", a, "OnFloat", 4, [](mr::Ref<ListenerArguments> x) { x->floatArgument = 2.5f; }, {"OnFloat:A=2.500000"}},
        {"string", a, "OnText", 5, [](mr::Ref<ListenerArguments> x) { x->stringArgument = mr::String::FromUtf8("hi"); }, {"OnText:A=hi"}},
        {"bool", a, "OnFlag", 6, [](mr::Ref<ListenerArguments> x) { x->boolArgument = true; }, {"OnFlag:A=true"}},
        {"method of the base class", derived, "OnInt", 3, [](mr::Ref<ListenerArguments> x) { x->intArgument = 7; }, {"OnInt:D=7"}},
        {"unknown mode", a, "OnNone", 7, nullptr, {}},
        {"mode with the wrong parameters", a, "OnNone", 3, nullptr, {}},
        {"missing method", a, "NoSuchMethod", 1, nullptr, {}},
        {"empty method name", a, "", 1, nullptr, {}},
        {"null method name", a, nullptr, 1, nullptr, {}},
    };
    for (const Row& row : rows)
    {
        // A new event for each row, so no listener carries over from the row before.
        mr::Ref<OndrelEvent<int32_t>> event = mr::New<OndrelEngine::Networking::PlayerConnection::PlayerIdEvent>();
        mr::Ref<PersistentListener> listener = Persistent(row.target, row.method, static_cast<ListenerMode>(row.mode));
        if (row.set)
            row.set(listener->arguments);
        AddPersistent(event, listener);
        // Both records are emptied after the listener is added, so the two checks below see what
        // Invoke itself produced.
        harness.TakeEvents();
        harness.Log().Clear();
        event->Invoke(9);
        EXPECT_EQ(harness.TakeEvents(), row.expected) << row.name;
        EXPECT_EQ(harness.Log().Entries().size(), 0u) << row.name; // nothing is reported
    }
}

TEST_F(ScriptEvents, CallStatesAndDestroyedTargets)
{
    mr::Ref<Listener> a = ListenerOn("A");
    mr::Ref<Listener> doomed = ListenerOn("Doomed");
    mr::Ref<OndrelEvent<>> event = mr::New<OndrelEvent<>>();
    // Four calls in all: one disabled, two persistent ones in enabled states and one runtime
    // delegate. The disabled one is skipped, which leaves one record for A and two for Doomed.
    AddPersistent(event, Persistent(a, "OnNone", ListenerMode::NoArgument, ListenerCallState::Disabled));
    AddPersistent(event, Persistent(a, "OnNone", ListenerMode::NoArgument, ListenerCallState::EditorAndPlayer));
    AddPersistent(event, Persistent(doomed, "OnNone", ListenerMode::NoArgument));
    event->AddListener(mr::New<ActionDelegate>(mr::Bind<&Listener::OnNone>(doomed)));
    harness.TakeEvents();
    event->Invoke();
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"OnNone:A", "OnNone:Doomed", "OnNone:Doomed"}));

    // A new listener's defaults.
    mr::Ref<PersistentListener> fresh = mr::New<PersistentListener>();
    EXPECT_EQ(fresh->mode, ListenerMode::EventSignature);
    EXPECT_EQ(fresh->callState, ListenerCallState::PlayerOnly);
    // The constructor supplies the arguments object; the other tests rely on this when they write
    // to listener->arguments directly.
    EXPECT_TRUE(fresh->arguments);

    // Once the target is destroyed both its calls are skipped, silently; a rebuild drops the persistent one.
    GameObject* doomedObject = static_cast<MonoBehaviour*>(NativeOf(doomed))->GetGameObject();
    // The managed reference doomed stays held after this, so the stored listener and the delegate
    // both still point at an instance whose engine object is gone. A plain null test on the
    // reference would not notice that.
    harness.Destroy(*doomedObject);
    EXPECT_FALSE(EventCallBase::AllowInvoke(mr::New<ActionDelegate>(mr::Bind<&Listener::OnNone>(doomed))));
    harness.Log().Clear();
    // No rebuild has happened since the destruction, so both calls to Doomed are still in place
    // and are turned away at invoke time. The rebuild further down reaches the same result by
    // another path, and the log check at the end covers both.
    event->Invoke();
    EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{"OnNone:A"});
    event->OnAfterDeserialize();
    event->Invoke();
    EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{"OnNone:A"});
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(ScriptEvents, AThrowingListenerStopsTheInvokeAndChangesTakeEffectNextTime)
{
    mr::Ref<Listener> a = ListenerOn("A");
    mr::Ref<OndrelEvent<>> event = mr::New<OndrelEvent<>>();
    // Fail records its name and then throws. Persistent calls run first, so the recording delegate
    // would come second; its missing "after" shows that the exception left Invoke before the
    // remaining calls were made.
    AddPersistent(event, Persistent(a, "Fail", ListenerMode::NoArgument));
    event->AddListener(Recording("after"));
    harness.TakeEvents();
    EXPECT_EQ(ThrownMessage([&] { event->Invoke(); }), "InvalidOperationException: listener failed");
    EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{"Fail:A"});

    // A listener added during an invoke runs from the next invoke on.
    mr::Ref<OndrelEvent<>> growing = mr::New<OndrelEvent<>>();
    mr::Ref<ActionDelegate> late = Recording("late");
    growing->AddListener(mr::New<ActionDelegate>(mr::FromLambda([growing, late] {
        ScriptFixture::Record("adder");
        growing->AddListener(late);
    })));
    growing->Invoke();
    EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{"adder"});
    // The adder calls AddListener again during this invoke, yet "late" appears once: the new
    // addition is again not seen until the following invoke.
    growing->Invoke();
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"adder", "late"}));

    // An event a listener invokes again runs the inner invoke whole and stays in bounds.
    mr::Ref<OndrelEvent<>> reentrant = mr::New<OndrelEvent<>>();
    auto depth = std::make_shared<int>(0);
    // The lambda holds a raw pointer into depth, so depth must stay in scope for as long as the
    // event is invoked.
    reentrant->AddListener(mr::New<ActionDelegate>(mr::FromLambda([reentrant, p = depth.get()] {
        ScriptFixture::Record("outer");
        // Limits the nesting to one level; without it the listener would recurse without end. The
        // outer invoke records "outer" and starts the inner one, which records "outer" and
        // "second"; then the outer one resumes with its own "second".
        if ((*p)++ == 0)
            reentrant->Invoke();
    })));
    reentrant->AddListener(Recording("second"));
    reentrant->Invoke();
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"outer", "outer", "second", "second"}));
}

// The one-argument event hands out its prepared list while nothing changed and runs calls of its
// own call class without a class test: every change between invokes must still show, a call of a
// derived class must keep its own behaviour, and a listener that re-invokes sees the rebuilt list.
TEST_F(ScriptEvents, AOneArgumentEventSeesEachChangeBetweenInvokes)
{
    mr::Ref<Listener> a = ListenerOn("A");
    mr::Ref<OndrelEvent<int32_t>> event = mr::New<OndrelEngine::Networking::PlayerConnection::PlayerIdEvent>();
    // Records the value along with the tag, so each entry shows which invoke it came from.
    auto recording = [](const char* tag) {
        return mr::New<System::Action<int32_t>>(
            mr::FromLambda([tag](int32_t value) { ScriptFixture::Record((std::string(tag) + "=" + std::to_string(value)).c_str()); }));
    };
    // Kept in a variable because RemoveListener below needs the same delegate that was added. The
    // "first" delegate is not kept and leaves through RemoveAllListeners.
    mr::Ref<System::Action<int32_t>> second = recording("second");
    mr::Ref<PersistentListener> stored = Persistent(a, "OnInt", ListenerMode::IntArgument);
    stored->arguments->intArgument = 5;
    using Strings = std::vector<std::string>;
    // Each step makes its change and then invokes with the next number from 1 to 7, so the values
    // expected are the step's position. The stored listener passes 5 at every step. At the fifth
    // step the event's value is also 5, which is why "OnInt:A=5" stands there twice: once from the
    // signature call and once from the stored argument. The fourth step changes nothing and covers
    // the reuse of the prepared list.
    const std::vector<std::pair<std::function<void()>, Strings>> steps = {
        {[&] { event->AddListener(recording("first")); }, {"first=1"}},
        {[&] { event->AddListener(second); }, {"first=2", "second=2"}},
        {[&] {
             AddPersistent(event, Persistent(a, "OnInt", ListenerMode::EventSignature));
             AddPersistent(event, stored);
             AddPersistent(event, Persistent(a, "OnNone", ListenerMode::NoArgument));
         },
            {"OnInt:A=3", "OnInt:A=5", "OnNone:A", "first=3", "second=3"}},
        {[] {}, {"OnInt:A=4", "OnInt:A=5", "OnNone:A", "first=4", "second=4"}},
        {[&] { event->RemoveListener(second); }, {"OnInt:A=5", "OnInt:A=5", "OnNone:A", "first=5"}},
        {[&] { event->RemoveAllListeners(); }, {"OnInt:A=6", "OnInt:A=5", "OnNone:A"}},
        {[&] {
             event->persistentCalls->listeners->Clear();
             event->OnAfterDeserialize();
         },
            {}},
    };
    harness.TakeEvents();
    int32_t value = 0;
    for (const auto& [change, expected] : steps)
    {
        change();
        event->Invoke(++value);
        EXPECT_EQ(harness.TakeEvents(), expected) << "invoke " << value;
    }

    // A listener that adds another and invokes the event again: the inner invoke runs the rebuilt
    // list whole, and the outer one goes on over that list.
    mr::Ref<OndrelEvent<int32_t>> reentrant = mr::New<OndrelEngine::Networking::PlayerConnection::PlayerIdEvent>();
    mr::Ref<System::Action<int32_t>> late = recording("late");
    reentrant->AddListener(mr::New<System::Action<int32_t>>(mr::FromLambda([reentrant, late](int32_t v) {
        ScriptFixture::Record(("adder=" + std::to_string(v)).c_str());
        // Values from 100 up mark the inner invoke, so the nesting stops after one level.
        // Invoke(7) records adder=7, adds late and invokes with 107, which gives adder=107 and
        // late=107. The outer loop then finds late in the rebuilt list and calls it with its own
        // value, late=7.
        if (v < 100)
        {
            reentrant->AddListener(late);
            reentrant->Invoke(v + 100);
        }
    })));
    reentrant->Invoke(7);
    EXPECT_EQ(harness.TakeEvents(), (Strings{"adder=7", "adder=107", "late=107", "late=7"}));
}

TEST_F(ScriptEvents, StoredTypeNamesResolveAndAreTidied)
{
    // Used by both tables. In the second one, resolved holds the tidied text rather than the name
    // of a type.
    struct Row
    {
        const char* stored; // null: a null string
        const char* resolved;
    };
    // A name that is null, empty, unknown, malformed or in an unknown assembly falls back to
    // OndrelEngine.Object instead of throwing. System.String resolves as itself, so this step does
    // not require the type to derive from OndrelEngine.Object.
    const Row resolution[] = {
        {nullptr, "OndrelEngine.Object"},
        {"", "OndrelEngine.Object"},
        {"OndrelEngine.Transform", "OndrelEngine.Transform"},
        {"OndrelEngine.Transform, OndrelEngine.CoreModule", "OndrelEngine.Transform"},
        {"System.String", "System.String"},
        {"Nowhere.Missing", "OndrelEngine.Object"},
        {"OndrelEngine.Transform, Missing.Assembly", "OndrelEngine.Object"},
        {"[[,,]", "OndrelEngine.Object"},
    };
    for (const Row& row : resolution)
    {
        mr::Ref<ListenerArguments> arguments = mr::New<ListenerArguments>();
        arguments->objectArgumentTypeName = row.stored != nullptr ? mr::String::FromUtf8(row.stored) : mr::String();
        EXPECT_EQ(OndrelEventBase::ResolveArgumentType(arguments)->get_FullName().ToUtf8(), row.resolved) << (row.stored ? row.stored : "null");
    }
    // Version, Culture and PublicKeyToken are cut whatever their order, and an engine module's
    // assembly name is shortened: "OndrelEngine.UI.Button, OndrelEngine.UIModule" becomes
    // "OndrelEngine.UI.Button, OndrelEngine". Other assembly names such as Game are kept, and a
    // name without an assembly stays as it is.
    const Row tidying[] = {
        {"OndrelEngine.Transform, OndrelEngine.CoreModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null", "OndrelEngine.Transform, OndrelEngine"},
        {"Game.Piece, Game, Version=1.2.3.4", "Game.Piece, Game"},
        {"Game.Piece, Game, PublicKeyToken=null, Culture=neutral", "Game.Piece, Game"},
        {"OndrelEngine.UI.Button, OndrelEngine.UIModule", "OndrelEngine.UI.Button, OndrelEngine"},
        {"Game.Piece", "Game.Piece"},
        {"", ""},
    };
    for (const Row& row : tidying)
    {
        mr::Ref<ListenerArguments> arguments = mr::New<ListenerArguments>();
        arguments->objectArgumentTypeName = mr::String::FromUtf8(row.stored);
        arguments->OnBeforeSerialize();
        EXPECT_EQ(arguments->objectArgumentTypeName.ToUtf8(), row.resolved) << row.stored;
        arguments->OnAfterDeserialize(); // tidying again changes nothing
        EXPECT_EQ(arguments->objectArgumentTypeName.ToUtf8(), row.resolved) << row.stored;
    }
}

TEST_F(ScriptEvents, CallConstructorsCheckTheirArguments)
{
    mr::Ref<Listener> a = ListenerOn("A");
    MethodInfoRef method = mr::TypeOf<Listener>()->GetMethod(mr::String::FromUtf8("OnNone"));
    ASSERT_TRUE(method);
    // Turns the outcome of a constructor into text that can be compared: the parameter name for an
    // argument exception, "?" if that exception names none, the class name for any other managed
    // exception, and "none" if nothing was thrown. Exceptions derived from ArgumentException are
    // reported the same way, so the checks below do not tell them apart.
    auto parameterOf = [](std::function<void()> run) {
        try
        {
            run();
        }
        catch (const mr::MirrakExceptionWrapper& e)
        {
            if (mr::Ref<System::ArgumentException> argument = mr::As<System::ArgumentException>(mr::Ref<mr::Object>::FromObject(e.Object())))
                return argument->get_ParamName() ? argument->get_ParamName().ToUtf8() : std::string("?");
            return std::string(e.Object()->GetClass()->m_Name);
        }
        return std::string("none");
    };
    EXPECT_EQ(parameterOf([&] { mr::New<EventCall<>>(mr::Ref<mr::Object>(), method); }), "target");
    EXPECT_EQ(parameterOf([&] { mr::New<EventCall<>>(mr::Ref<mr::Object>(a), MethodInfoRef()); }), "function");
    // With both arguments null the report names target, which fixes the order of the two checks.
    EXPECT_EQ(parameterOf([&] { mr::New<EventCall<>>(mr::Ref<mr::Object>(), MethodInfoRef()); }), "target");
    EXPECT_EQ(parameterOf([&] { mr::New<EventCall<>>(mr::Ref<mr::Object>(a), method); }), "none");

    // The event's text: the object's text, a separator and the event's full type name.
    EXPECT_NE(mr::New<OndrelEvent<>>()->ToString().ToUtf8().find(" OndrelEngine.Events.OndrelEvent"), std::string::npos);
}

TEST_F(ScriptEvents, InvokingAllocatesNothingAfterTheFirstCall)
{
    mr::Ref<Listener> a = ListenerOn("A");
    mr::Ref<OndrelEvent<>> event = mr::New<OndrelEvent<>>();
    // The two persistent listeners name the same method, and their modes pick different overloads:
    // one without parameters and one taking an int.
    AddPersistent(event, Persistent(a, "Tick", ListenerMode::NoArgument));
    AddPersistent(event, Persistent(a, "Tick", ListenerMode::IntArgument));
    // Adds a delegate call that leaves the tick count alone.
    mr::Ref<ActionDelegate> quiet = mr::New<ActionDelegate>(mr::FromLambda([] {}));
    event->AddListener(quiet);
    // Tick is overloaded, so the cast is needed to say which member function is bound.
    event->AddListener(mr::New<ActionDelegate>(mr::Bind<static_cast<void (Listener::*)()>(&Listener::Tick)>(a)));
    // The counter is static and would otherwise keep ticks from earlier use.
    Listener::s_Ticks = 0;
    // The first invoke stays outside the measurement because it may allocate while the event
    // prepares its list of calls.
    event->Invoke();
    // This is the collector's running total of bytes allocated. It does not drop when memory is
    // reclaimed, so a collection during the loop cannot hide an allocation.
    const size_t before = GC_get_total_bytes();
    for (int i = 0; i < 100; ++i)
        event->Invoke();
    EXPECT_EQ(GC_get_total_bytes(), before);
    // One invoke before the loop and 100 in it, each with three ticking calls, give 303. This
    // shows that the calls really ran while nothing was allocated.
    EXPECT_EQ(Listener::s_Ticks, 101 * 3);
}
} // namespace

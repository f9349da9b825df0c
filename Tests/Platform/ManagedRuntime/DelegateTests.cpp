/*
 * Exercises delegates and events: building, combining, removing, comparing and invoking handlers,
 * both through the typed C++ forms and through the runtime's own calls. Most tests watch behaviour
 * through a shared log: each run of Tagged::Note appends its target's letter, so a string such as
 * "aba" shows which handlers ran and in what order. HandlerSet turns such strings into invocation
 * lists, and Calls clears the log, invokes and returns the letters. The last tests cover events
 * changed by several threads at once and closure captures surviving garbage collection.
 */
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Event.h"
#include "Tests/Platform/ManagedRuntime/Fixture.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace FixtureNs;

namespace DelegateTestsNs {

std::string g_CallLog;  // main thread only

class Tagged : public mr::Object {
    MR_CLASS(Tagged, mr::Object)
public:
    char16_t tag;
    // Logs its letter before it can throw, so a failing handler still shows in the log. The result
    // carries both target and argument: tag 'c' (99) with 7 gives 99007. A negative argument is
    // the way to make a handler fail.
    int32_t Note(int32_t x)
    {
        g_CallLog += static_cast<char>(tag);
        if (x < 0)
            mr::Throw<System::InvalidOperationException>(u"negative"_ms);
        return tag * 1000 + x;
    }
    // Returns a different number from its override, so the result shows which body ran.
    virtual int32_t Kind(int32_t) { return 1; }
    static int32_t Twice(int32_t x) { return 2 * x; }
};

class DerivedTagged : public Tagged {
    MR_CLASS(DerivedTagged, Tagged)
public:
    int32_t Kind(int32_t) override { return 2; }
};

// Its signature and base are the same as those of the next class, yet the two must not mix:
// combining, removing and equality all depend on the class as well.
class IntHandler : public mr::Delegate<int32_t(int32_t)> {
    MR_CLASS(IntHandler, System::MulticastDelegate)
};
// The same signature, another class.
class OtherIntHandler : public mr::Delegate<int32_t(int32_t)> {
    MR_CLASS(OtherIntHandler, System::MulticastDelegate)
};

class EventOwner : public mr::Object {
    MR_CLASS(EventOwner, mr::Object)
public:
    mr::Event<IntHandler> changed;
    // A plain delegate reference without the event wrapper, used to hold a handler whose lifetime
    // or identity a test checks.
    mr::Ref<IntHandler> kept;
    struct Statics {
        mr::Event<IntHandler> broadcast;  // a static event
    };
    MR_STATICS(Statics)
};

// Has no method record, so a delegate bound to it can be invoked but reports a null Method.
int32_t Unregistered(int32_t x)
{
    return x + 1;
}

}  // namespace DelegateTestsNs

using namespace DelegateTestsNs;

MR_DESCRIBE(Tagged, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "Tagged");
    MR_FIELD(c, tag, mr::Public);
    MR_METHOD(c, Note, mr::Public);
    MR_METHOD(c, Kind, mr::Public).Virtual();
    MR_STATIC_METHOD(c, Twice, mr::Public);
}

MR_DESCRIBE(DerivedTagged, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "DerivedTagged");
    MR_METHOD(c, Kind, mr::Public).Virtual();
}

MR_DESCRIBE_DELEGATE(IntHandler, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "IntHandler");
}

MR_DESCRIBE_DELEGATE(OtherIntHandler, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "OtherIntHandler");
}

MR_DESCRIBE(EventOwner, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "EventOwner");
    MR_FIELD(c, changed, mr::Private);
    MR_FIELD(c, kept, mr::Private);
    MR_STATIC_FIELD(c, broadcast, mr::Private);
}

namespace {

mr::Ref<Tagged> MakeTagged(char tag)
{
    mr::Ref<Tagged> t = mr::New<Tagged>();
    t->tag = static_cast<char16_t>(tag);
    return t;
}

// Handlers "abc" bound to one target per letter; "" is null.
struct HandlerSet {
    // The letter is the index, tag - 'a', so only 'a' to 'd' may be used with this set.
    mr::Ref<Tagged> targets[4] = {MakeTagged('a'), MakeTagged('b'), MakeTagged('c'), MakeTagged('d')};
    // Makes a new delegate on each call, so handlers for the same letter are equal but not
    // identical. Removal in the tests therefore works only if it compares by value.
    mr::Ref<IntHandler> Single(char tag) { return mr::New<IntHandler>(mr::Bind<&Tagged::Note>(targets[tag - 'a'])); }
    mr::Ref<IntHandler> List(const std::string& tags)
    {
        // Begins as null, and combining null with a handler returns that handler. One letter thus
        // gives a single delegate, and an empty string leaves null.
        mr::Ref<IntHandler> d;
        for (char t : tags)
            d = mr::Combine(d, Single(t));
        return d;
    }
};

std::string Calls(mr::Ref<IntHandler> d)
{
    g_CallLog.clear();
    // A null delegate must be skipped, since invoking it raises an exception; it yields an empty
    // log.
    if (d.ObjectStart())
        d->Invoke(1);
    return g_CallLog;
}

}  // namespace

TEST(Delegates, CombineAndRemoveFollowTheInvocationLists)
{
    struct Case {
        const char* source;
        const char* value;
        const char* expected;
    };
    // Removal takes out the last place where the whole value list occurs as an unbroken run:
    // "abcbc" without "bc" leaves "abc", and "aba" without "a" leaves "ab". "ca" is not a run
    // within "abc", and "abc" is longer than "ab", so neither removes anything.
    const Case cases[] = {
        {"abc", "b", "ac"},   {"aba", "a", "ab"},  {"abcbc", "bc", "abc"}, {"abc", "ca", "abc"}, {"abc", "d", "abc"},
        {"ab", "ab", ""},     {"a", "a", ""},      {"", "a", ""},          {"a", "", "a"},       {"abcd", "bc", "ad"},
        {"abab", "ab", "ab"}, {"ab", "abc", "ab"},
    };
    HandlerSet set;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.source) + " - " + k.value);
        mr::Ref<IntHandler> source = set.List(k.source);
        mr::Ref<IntHandler> result = mr::Remove(source, set.List(k.value));
        EXPECT_EQ(Calls(result), k.expected);
        if (std::string(k.expected).empty()) {
            // The log cannot tell null from a delegate with an empty list, so null is checked on
            // its own.
            EXPECT_EQ(result.ObjectStart(), nullptr);
        }
        if (std::string(k.source) == k.expected) {
            EXPECT_EQ(result.ObjectStart(), source.ObjectStart());  // nothing removed: the source itself
        }
    }
    // Combining keeps both lists in order; the operands do not change.
    mr::Ref<IntHandler> ab = set.List("ab"), cd = set.List("cd");
    EXPECT_EQ(Calls(mr::Combine(ab, cd)), "abcd");
    EXPECT_EQ(Calls(ab), "ab");
    // With a null operand the other one is returned as it is, not as a copy.
    EXPECT_EQ(mr::Combine(ab, mr::Ref<IntHandler>()).ObjectStart(), ab.ObjectStart());
    EXPECT_EQ(mr::Combine(mr::Ref<IntHandler>(), cd).ObjectStart(), cd.ObjectStart());
}

TEST(Delegates, InvocationRunsInOrderReturnsTheLastResultAndStopsAtAnException)
{
    HandlerSet set;
    mr::Ref<IntHandler> abc = set.List("abc");
    g_CallLog.clear();
    // All three handlers run, but only the result of the last one is returned.
    EXPECT_EQ(abc->Invoke(7), 'c' * 1000 + 7);
    EXPECT_EQ(g_CallLog, "abc");

    g_CallLog.clear();
    EXPECT_TRUE(RuntimeTests::Raises<System::InvalidOperationException>([&] { abc->Invoke(-1); }));
    // The exception from the first handler leaves Invoke at once, so b and c do not run.
    EXPECT_EQ(g_CallLog, "a");

    mr::Ref<IntHandler> none;
    EXPECT_TRUE(RuntimeTests::Raises<System::NullReferenceException>([&] { none->Invoke(1); }));

    // Target, Method and GetInvocationList: a new array of the singles each time.
    mr::Array<mr::Ref<System::Delegate>> list = abc->GetInvocationList();
    ASSERT_EQ(list.get_Length(), 3);
    // Each call makes its own array, so changing one cannot affect the delegate or another caller.
    EXPECT_NE(list.get(), abc->GetInvocationList().get());
    EXPECT_EQ(list[1].Get()->get_Target().ObjectStart(), set.targets[1].ObjectStart());
    ASSERT_NE(list[1].Get()->Method(), nullptr);
    EXPECT_EQ(list[1].Get()->Method()->m_Name, "Note");
    // A combined delegate reports the target of its last handler.
    EXPECT_EQ(abc->get_Target().ObjectStart(), set.targets[2].ObjectStart());
    mr::Ref<IntHandler> a = set.Single('a');
    EXPECT_EQ(a->GetInvocationList().get_Length(), 1);
    // For a single handler the list contains the delegate itself.
    EXPECT_EQ(a->GetInvocationList()[0].Get().ObjectStart(), a.ObjectStart());
}

TEST(Delegates, BindingFormsDispatchAndRefuseBadUse)
{
    mr::Ref<DerivedTagged> derived = mr::New<DerivedTagged>();
    EXPECT_EQ(mr::New<IntHandler>(mr::Bind<&Tagged::Kind>(derived))->Invoke(0), 2);  // virtual dispatch

    mr::Ref<IntHandler> twice = mr::New<IntHandler>(mr::Bind<&Tagged::Twice>());
    EXPECT_EQ(twice->Invoke(21), 42);
    EXPECT_EQ(twice->get_Target().ObjectStart(), nullptr);
    ASSERT_NE(twice->Method(), nullptr);
    EXPECT_EQ(twice->Method()->m_Name, "Twice");
    mr::Ref<IntHandler> plain = mr::New<IntHandler>(mr::Bind<&Unregistered>());
    EXPECT_EQ(plain->Invoke(1), 2);
    EXPECT_EQ(plain->Method(), nullptr);

    mr::Ref<Tagged> base = MakeTagged('z');
    int32_t offset = 5;
    // The lambda takes its captures by value, so the closure holds its own reference to base.
    // Invoking with 1 gives 'z' + 5 + 1.
    mr::Ref<IntHandler> lambda = mr::New<IntHandler>(mr::FromLambda([base, offset](int32_t x) { return base->tag + offset + x; }));
    EXPECT_EQ(lambda->Invoke(1), 'z' + 6);
    ASSERT_NE(lambda->get_Target().ObjectStart(), nullptr);
    // A lambda has no managed target of its own; the object that carries its captures takes that
    // place.
    EXPECT_EQ(lambda->get_Target()->GetClass(), mr::ClassOf<mr::ClosureObject>());

    // An instance method needs a target, so the null is refused when the delegate is made and not
    // when it is invoked.
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentException>([] { mr::New<IntHandler>(mr::Bind<&Tagged::Note>(mr::Ref<Tagged>())); }));
    HandlerSet set;
    mr::Ref<OtherIntHandler> other = mr::New<OtherIntHandler>(mr::Bind<&Tagged::Note>(set.targets[0]));
    // Both delegates have the same target and method, so the difference in class is the only
    // reason for refusal.
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentException>(
        [&] { System::Delegate::Combine(set.Single('a'), mr::Ref<System::Delegate>(other)); }));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentException>([&] { System::Delegate::Remove(set.Single('a'), mr::Ref<System::Delegate>(other)); }));
    // A delegate object made without its constructor has nothing to call.
    mr::Object* bare = mirrak_object_new(mr::ClassOf<IntHandler>());
    // Allocation alone leaves the object without a method, and invoking it must raise a managed
    // exception and not jump to a null address.
    EXPECT_TRUE(RuntimeTests::Raises<System::NullReferenceException>([&] { static_cast<IntHandler*>(bare)->Invoke(1); }));
}

TEST(Delegates, EqualityComparesClassTargetAndMethod)
{
    HandlerSet set;
    mr::Ref<IntHandler> a = set.Single('a');
    // Passes the second delegate as a plain object, so the general Equals is the one under test.
    auto equal = [](auto x, auto y) { return x->Equals(mr::Ref<mr::Object>(y)); };
    EXPECT_TRUE(equal(a, set.Single('a')));
    EXPECT_EQ(a->GetHashCode(), set.Single('a')->GetHashCode());
    EXPECT_FALSE(equal(a, set.Single('b')));
    EXPECT_FALSE(equal(a, mr::New<IntHandler>(mr::Bind<&Tagged::Kind>(set.targets[0]))));
    EXPECT_FALSE(equal(a, mr::New<OtherIntHandler>(mr::Bind<&Tagged::Note>(set.targets[0]))));
    EXPECT_TRUE(equal(set.List("ab"), set.List("ab")));
    EXPECT_EQ(set.List("ab")->GetHashCode(), set.List("ab")->GetHashCode());
    // Lists are equal only when they hold equal handlers in the same order.
    EXPECT_FALSE(equal(set.List("ab"), set.List("ba")));
    EXPECT_FALSE(equal(set.List("ab"), a));
    auto makeLambda = [] { return mr::New<IntHandler>(mr::FromLambda([](int32_t x) { return x; })); };
    EXPECT_FALSE(equal(makeLambda(), makeLambda()));  // each closure is its own target

    // A delegate made by the managed constructor from the method record equals the bound one.
    const mr::MethodInfo* note = mr::ClassOf<Tagged>()->FindMethod("Note", 1);
    // The managed constructor takes the address of the method record as an IntPtr in place of a
    // C++ binding.
    mr::Ref<IntHandler> fromRecord = mr::New<IntHandler>(mr::Ref<mr::Object>(set.targets[0]), mr::IntPtr{reinterpret_cast<intptr_t>(note)});
    EXPECT_TRUE(equal(fromRecord, a));
    // The delegate built from the record also counts as a match for removal: "ab" without it
    // leaves "b".
    EXPECT_EQ(Calls(mr::Remove(set.List("ab"), fromRecord)), "b");
}

TEST(Delegates, DelegateClassesAreDescribedAndInvokableFromNativeCode)
{
    mr::ManagedClass* k = mr::ClassOf<IntHandler>();
    EXPECT_NE(k, mr::ClassOf<OtherIntHandler>());
    EXPECT_EQ(k->m_Parent, mr::ClassOf<System::MulticastDelegate>());
    EXPECT_EQ(k->m_Parent->m_Parent, mr::ClassOf<System::Delegate>());
    EXPECT_TRUE(k->m_TypeAttributes & mr::kTypeSealed);
    const mr::MethodInfo* ctor = k->FindMethod(".ctor", 2);
    const mr::MethodInfo* invoke = k->FindMethod("Invoke", 1);
    ASSERT_NE(ctor, nullptr);
    ASSERT_NE(invoke, nullptr);
    // BeginInvoke takes the delegate's one argument plus a callback and a state object, hence 3;
    // EndInvoke takes only the async result.
    EXPECT_NE(k->FindMethod("BeginInvoke", 3), nullptr);
    EXPECT_NE(k->FindMethod("EndInvoke", 1), nullptr);
    EXPECT_EQ(ctor->m_Parameters[1]->m_Class, mr::ClassOf<mr::IntPtr>());

    // The managed way: allocate, run .ctor(target, method), then Invoke.
    mr::Ref<Tagged> target = MakeTagged('q');
    const mr::MethodInfo* note = mr::ClassOf<Tagged>()->FindMethod("Note", 1);
    mr::Object* d = mirrak_object_new(k);
    mr::IntPtr method{reinterpret_cast<intptr_t>(note)};
    // The runtime call expects an object reference to be passed directly but a value type by
    // address, which is why only method has an ampersand.
    void* ctorArgs[] = {target.get(), &method};
    MirrakException* exception = nullptr;
    mirrak_runtime_invoke(ctor, d, ctorArgs, &exception);
    ASSERT_EQ(exception, nullptr);
    int32_t x = 4;
    void* invokeArgs[] = {&x};
    mr::Object* result = mirrak_runtime_invoke(invoke, d, invokeArgs, &exception);
    ASSERT_EQ(exception, nullptr);
    // The int result comes back boxed and must be unboxed before it is read: 'q' is 113, so the
    // value is 113004.
    EXPECT_EQ(*static_cast<int32_t*>(mirrak_object_unbox(result)), 'q' * 1000 + 4);

    // Records that do not fit the delegate's signature or target are refused.
    const mr::MethodInfo* misfits[] = {mr::ClassOf<Tagged>()->FindMethod("Twice", 1),  // static with a target
                                       mr::ClassOf<FixtureTarget>()->FindMethod(".ctor", 0),
                                       mr::ClassOf<System::Exception>()->FindMethod("get_Message", 0)};
    for (const mr::MethodInfo* m : misfits) {
        ASSERT_NE(m, nullptr);
        mr::IntPtr p{reinterpret_cast<intptr_t>(m)};
        void* args[] = {target.get(), &p};
        // Failures arrive through the exception pointer and not as a C++ throw, so it has to be
        // checked after each call. Every record gets a newly allocated delegate.
        mirrak_runtime_invoke(ctor, mirrak_object_new(k), args, &exception);
        ASSERT_NE(exception, nullptr) << m->m_Name;
        EXPECT_TRUE(exception->GetClass()->IsSubclassOf(mr::ClassOf<System::ArgumentException>()));
    }
    mr::IntPtr null{0};
    void* nullArgs[] = {target.get(), &null};
    mirrak_runtime_invoke(ctor, mirrak_object_new(k), nullArgs, &exception);
    ASSERT_NE(exception, nullptr);
    // A null method is held to the exact class, while the misfits above may raise
    // ArgumentException or a class derived from it.
    EXPECT_EQ(exception->GetClass(), mr::ClassOf<System::ArgumentNullException>());

    const MirrakImage* corlib = mirrak_get_corlib();
    // The number after the backtick is the count of type parameters, which is part of the name
    // used for lookup.
    for (const char* name : {"Action", "Action`1", "Action`2", "Action`3", "Action`4", "Func`1", "Func`2", "Func`3", "Func`4",
                             "Predicate`1", "Comparison`1", "AsyncCallback", "MulticastDelegate"})
        EXPECT_NE(mirrak_class_from_name(corlib, "System", name), nullptr) << name;
    auto func = mr::New<System::Func<int32_t, mr::String>>(mr::FromLambda([](int32_t n) { return n ? u"yes"_ms : u"no"_ms; }));
    EXPECT_EQ(func->Invoke(1).ToUtf8(), "yes");
    EXPECT_EQ((mr::ClassOf<System::Func<int32_t, mr::String>>()->m_FullName), "System.Func`2[System.Int32,System.String]");
}

TEST(Events, AddRemoveAndInvokeFollowSubscriptions)
{
    HandlerSet set;
    mr::Ref<EventOwner> owner = mr::New<EventOwner>();
    mr::Event<IntHandler>& e = owner->changed;
    // An event with no handlers returns the default value, unlike a null delegate, which raises an
    // exception when invoked.
    EXPECT_EQ(e.Invoke(1), 0);  // empty: nothing runs
    e.Add(set.Single('a'));
    e.Add(mr::Bind<&Tagged::Note>(set.targets[1]));
    e.Add(set.Single('a'));
    g_CallLog.clear();
    e.Invoke(1);
    EXPECT_EQ(g_CallLog, "aba");  // the same handler twice runs twice, in subscription order
    // Removes by an equal binding, not by the object that was added. The last "a" goes, so "aba"
    // becomes "ab".
    e.Remove(mr::Bind<&Tagged::Note>(set.targets[0]));
    EXPECT_EQ(Calls(e.Get()), "ab");  // one removal leaves one call
    // Removing a handler that was not added changes nothing.
    e.Remove(set.Single('c'));
    EXPECT_EQ(Calls(e.Get()), "ab");
    e.Remove(set.Single('a'));
    e.Remove(set.Single('b'));
    EXPECT_FALSE(e);

    // A value of another delegate class cannot get in.
    mr::Ref<OtherIntHandler> other = mr::New<OtherIntHandler>(mr::Bind<&Tagged::Note>(set.targets[0]));
    // FromObject is used to present an object of the wrong class under the IntHandler type. The
    // attempt must raise InvalidCastException, and the next check shows that the event is still
    // empty.
    EXPECT_TRUE(RuntimeTests::Raises<System::InvalidCastException>([&] { e.Add(mr::Ref<IntHandler>::FromObject(other.ObjectStart())); }));
    EXPECT_FALSE(e);
    // Metadata gives the field the type of the delegate class, not of the event wrapper.
    EXPECT_EQ(mr::ClassOf<EventOwner>()->FindField("changed")->m_Type->m_Class, mr::ClassOf<IntHandler>());

    mr::Event<IntHandler>& statics = EventOwner::S().broadcast;
    statics.Add(set.Single('c'));
    EXPECT_EQ(Calls(statics.Get()), "c");
    // Static storage outlives this test, so the handler is taken out again.
    statics.Remove(set.Single('c'));
    EXPECT_FALSE(statics);
    EXPECT_TRUE(mr::ClassOf<EventOwner>()->FindField("broadcast")->IsStatic());
}

TEST(Events, ConcurrentAddsAndRemovesLoseNothing)
{
    constexpr int kThreads = 8, kPairs = 10000;
    mr::Ref<EventOwner> owner = mr::New<EventOwner>();
    owner->kept = mr::New<IntHandler>(mr::Bind<&Tagged::Twice>());
    // Added before the threads start, so it must still be first at the end, however their changes
    // interleave.
    owner->changed.Add(owner->kept);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([owner, t] {
            // The thread has to be known to the runtime before it creates or touches managed
            // objects.
            mirrak_thread_attach(mirrak_domain_get());
            mr::Ref<Tagged> target = MakeTagged(static_cast<char>('a' + t));
            mr::Ref<IntHandler> mine = mr::New<IntHandler>(mr::Bind<&Tagged::Note>(target));
            for (int i = 0; i < kPairs; ++i) {
                // Each change replaces a list that other threads are changing too. An update that
                // overwrote another thread's would lose a handler or leave a surplus one. The
                // handlers are only added and removed here, not invoked, so the shared log stays
                // untouched.
                owner->changed.Add(mine);
                owner->changed.Remove(mine);
            }
            owner->changed.Add(mine);  // one stays per thread
        });
    for (std::thread& t : threads)
        t.join();
    mr::Array<mr::Ref<System::Delegate>> list = owner->changed.Get()->GetInvocationList();
    // Eight threads leave one handler each, and with the first one that makes 9.
    ASSERT_EQ(list.get_Length(), kThreads + 1);
    EXPECT_EQ(list[0].Get().ObjectStart(), owner->kept.ObjectStart());
    std::string tags;
    for (int i = 1; i <= kThreads; ++i)
        tags += static_cast<char>(static_cast<Tagged*>(list[i].Get()->get_Target().get())->tag);
    // The threads finish in no fixed order, so the letters are sorted before comparison.
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, "abcdefgh");
}

namespace {

// Kept out of line so that its local references live in a frame that is gone before the
// collections start. The weak handle lets the caller watch the captured object without keeping it
// alive.
__attribute__((noinline)) void StoreClosureOnly(mr::Ref<EventOwner> owner, uint32_t* weakCapture)
{
    mr::Ref<FixtureTarget> captured = mr::New<FixtureTarget>();
    captured->value = 41;
    *weakCapture = mirrak_gchandle_new_weakref(captured.get(), false);
    // The closure copies the reference, and once this function returns it is what must keep the
    // object alive.
    owner->kept = mr::New<IntHandler>(mr::FromLambda([captured](int32_t x) { return captured->value + x; }));
}

// Makes an object that nothing holds, as a control: if it is not collected, the survival of the
// captured one proves nothing.
__attribute__((noinline)) uint32_t MakeDelegateTestGarbage()
{
    return mirrak_gchandle_new_weakref(mr::New<FixtureTarget>().get(), false);
}

}  // namespace

TEST(Delegates, ClosureCapturesLiveAsLongAsTheDelegate)
{
    // A strong handle keeps the owner alive, so the captured object is reachable only through
    // owner, delegate and closure.
    uint32_t owner = mirrak_gchandle_new(mr::New<EventOwner>().get(), false);
    uint32_t captured = 0;
    StoreClosureOnly(mr::Ref<EventOwner>::FromObject(mirrak_gchandle_get_target(owner)), &captured);
    uint32_t garbage = MakeDelegateTestGarbage();
    for (int i = 0; i < 20; ++i) {
        // Pointers left over on the stack could keep the control object alive, so the stack is
        // scrubbed before each collection.
        RuntimeTests::ScrubStack();
        mirrak_gc_collect(0);
    }
    EXPECT_EQ(mirrak_gchandle_get_target(garbage), nullptr);  // collections did run
    EXPECT_NE(mirrak_gchandle_get_target(captured), nullptr);
    auto* o = static_cast<EventOwner*>(mirrak_gchandle_get_target(owner));
    // The captured 41 plus the argument 1 gives 42, so the object is not only present but still
    // intact.
    EXPECT_EQ(o->kept->Invoke(1), 42);
    // Handles are not released by themselves, and the strong one would go on holding the owner and
    // all it refers to.
    mirrak_gchandle_free(owner);
    mirrak_gchandle_free(captured);
    mirrak_gchandle_free(garbage);
}

/*
 * Checks how iterators written as coroutines behave when they are stepped, reset, disposed,
 * abandoned or looked up by name. The coroutines at the top are the subjects. Those with an
 * mr::Finally guard append a letter to g_Guards when it runs, so a test clears that string, drives
 * an iterator and compares the letters. The Sequences tests cover who gets the original object and
 * when a foreach loop disposes. The last test runs the collector over a frame held by an object
 * and over one nobody holds.
 */
#include "Platform/ManagedRuntime/Enumerator.h"
#include "Tests/Platform/ManagedRuntime/Fixture.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace FixtureNs;
using System::Collections::IEnumerator;

namespace EnumeratorTestsNs {

// Records order as well as presence: "IO" means the inner guard ran before the outer one. Clear it
// before the part being measured, since letters from earlier iterators stay in it.
std::string g_Guards;  // main thread only
// Starts as true so that a false can only have come from the inner MoveNext in Reenters.
bool g_ReentryMoved = true;
// Weak handle made inside HoldsALocal, because only the coroutine body can reach its local. The
// last test frees it.
uint32_t g_FrameLocalHandle = 0;

// A hand-written enumerator, as engine classes write them.
class CountingEnumerator : public mr::Object, public IEnumerator {
    MR_CLASS(CountingEnumerator, mr::Object)
public:
    int32_t index;
    int32_t count;
    // Increments before comparing, so index has to start at -1. With count 2 the calls give true
    // at index 0, true at 1, then false at 2.
    bool MoveNext() override { return ++index < count; }
    mr::Ref<mr::Object> get_Current() override { return mr::Box(index); }
    void Reset() override { index = -1; }
};

// The null in the middle is an ordinary step: MoveNext returns true and Current is null. Only
// running off the end finishes the iteration. The 5 comes out boxed.
mr::Enumerator ValuesAndNulls(mr::Ref<FixtureTarget> target)
{
    co_yield target;
    co_yield nullptr;
    co_yield 5;
}

// The three yields sit before, inside and after the inner scope, so the number of steps taken
// decides which guards are open when Dispose is called.
mr::Enumerator Guarded()
{
    mr::Finally outer([] { g_Guards += "O"; });
    co_yield nullptr;
    {
        mr::Finally inner([] { g_Guards += "I"; });
        co_yield nullptr;
    }
    co_yield nullptr;
}

// The second MoveNext resumes into the throw, and the guard runs as the body unwinds.
mr::Enumerator ThrowsAfterOne()
{
    mr::Finally guard([] { g_Guards += "G"; });
    co_yield nullptr;
    mr::Throw<System::InvalidOperationException>(u"boom"_ms);
}

// The body reaches its own iterator through holder->obj. The caller must store the iterator there
// before the first MoveNext, which works because the body does not start until then.
mr::Enumerator Reenters(mr::Ref<FieldFixture> holder)
{
    auto self = mr::Ref<IEnumerator>::FromObject(holder->obj.ObjectStart());
    g_ReentryMoved = self->MoveNext();
    mr::Ref<System::IDisposable>::FromObject(holder->obj.ObjectStart())->Dispose();
    co_yield nullptr;
}

mr::Generator<float> Ramp(int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        // Multiples of 0.5 are exact in binary, so the test can compare floats for equality.
        float value = static_cast<float>(i) * 0.5f;
        co_yield value;
    }
}

mr::Generator<int32_t> GuardedCount(int32_t count)
{
    // Constructed on the first step, not when the coroutine is called, so an iterator that was
    // never stepped adds no "D".
    mr::Finally guard([] { g_Guards += "D"; });
    for (int32_t i = 0; i < count; ++i)
        co_yield i;
}

mr::Enumerator HoldsALocal()
{
    mr::Ref<FixtureTarget> local = mr::New<FixtureTarget>();
    local->value = 77;
    // A weak handle does not keep the local alive, so if its target survives a collection, the
    // suspended frame must be what held it.
    g_FrameLocalHandle = mirrak_gchandle_new_weakref(local.get(), false);
    co_yield nullptr;
    co_yield local;
}

// The loop has no exit, so an "X" could only come from tearing down the suspended frame.
mr::Enumerator GuardedForever()
{
    mr::Finally guard([] { g_Guards += "X"; });
    for (;;)
        co_yield nullptr;
}

}  // namespace EnumeratorTestsNs

using namespace EnumeratorTestsNs;

// Registers the members by name, which lets the virtual lookup test find MoveNext and get_Current
// on a hand-written class.
MR_DESCRIBE(CountingEnumerator, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "CountingEnumerator").Implements<IEnumerator>();
    MR_FIELD(c, index, mr::Private);
    MR_FIELD(c, count, mr::Private);
    MR_METHOD(c, MoveNext, mr::Public).Virtual();
    MR_PROPERTY_GET(c, Current);
    MR_METHOD(c, Reset, mr::Public).Virtual();
}

TEST(Iterators, StepCurrentResetAndEnd)
{
    mr::Ref<FixtureTarget> target = mr::New<FixtureTarget>();
    mr::Ref<IEnumerator> e = ValuesAndNulls(target);
    EXPECT_EQ(e->get_Current().ObjectStart(), nullptr);  // before the first step
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->get_Current().ObjectStart(), target.ObjectStart());
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->get_Current().ObjectStart(), nullptr);
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(mr::Unbox<int32_t>(e->get_Current()), 5);
    // Reset raises and does not rewind: all three values are already used, so the MoveNext after
    // it returns false instead of starting over.
    EXPECT_TRUE(RuntimeTests::Raises<System::NotSupportedException>([&] { e->Reset(); }));
    EXPECT_FALSE(e->MoveNext());
    EXPECT_FALSE(e->MoveNext());
    EXPECT_EQ(mr::Unbox<int32_t>(e->get_Current()), 5);  // the last value stays

    mr::Generator<float> ramp = Ramp(3);
    std::vector<float> seen;
    while (ramp->MoveNext())
        seen.push_back(ramp->get_CurrentTyped());
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(mr::Unbox<float>(ramp->get_Current()), 1.0f);  // boxed through the non-generic interface
    EXPECT_EQ(mr::ClassOf<mr::CoroutineIterator<float>>()->m_FullName, "System.Runtime.CompilerServices.CoroutineIterator`1[System.Single]");
    EXPECT_TRUE(mr::ClassOf<mr::CoroutineIterator<float>>()->IsSubclassOf(mr::ClassOf<System::IDisposable>()));

    // Made without its coroutine (native allocation): an ended iterator.
    auto* bare = static_cast<mr::CoroutineIterator<float>*>(mirrak_object_new(mr::ClassOf<mr::CoroutineIterator<float>>()));
    EXPECT_FALSE(bare->MoveNext());
    bare->Dispose();
}

TEST(Iterators, DisposeRunsTheGuardsOfTheOpenScopes)
{
    // After k steps, Dispose runs what is still open; the rest ran on the way.
    const char* expected[] = {"", "O", "IO", "IO", "IO"};
    // With 2 steps both scopes are open and Dispose appends "IO". With 3, "I" ran on the way to
    // the last yield and Dispose adds only "O". The fourth MoveNext returns false and finishes the
    // body, leaving Dispose nothing to run.
    for (int steps = 0; steps <= 4; ++steps) {
        SCOPED_TRACE(steps);
        g_Guards.clear();
        mr::Enumerator e = Guarded();
        for (int i = 0; i < steps; ++i)
            EXPECT_EQ(e->MoveNext(), i < 3);
        e->Dispose();
        EXPECT_EQ(g_Guards, expected[steps]);
        // A second Dispose must not run the guards again, and a disposed iterator must refuse to
        // step.
        e->Dispose();
        EXPECT_FALSE(e->MoveNext());
        EXPECT_EQ(g_Guards, expected[steps]);
    }
}

TEST(Iterators, ExceptionsLeaveAfterTheGuardsAndReentryDoesNothing)
{
    g_Guards.clear();
    mr::Enumerator thrower = ThrowsAfterOne();
    ASSERT_TRUE(thrower->MoveNext());
    // Without this flag the test would pass silently if MoveNext did not throw, because the checks
    // in the handler would be skipped.
    bool caught = false;
    try {
        thrower->MoveNext();
    } catch (const mr::MirrakExceptionWrapper& e) {
        caught = e.Is<System::InvalidOperationException>();
        EXPECT_EQ(g_Guards, "G");
    }
    EXPECT_TRUE(caught);
    // An escaped exception ends the iterator: later steps return false instead of throwing again,
    // and Dispose does not repeat "G".
    EXPECT_FALSE(thrower->MoveNext());
    thrower->Dispose();
    EXPECT_EQ(g_Guards, "G");

    mr::Ref<FieldFixture> holder = mr::New<FieldFixture>();
    mr::Enumerator reentering = Reenters(holder);
    holder->obj = reentering;
    g_ReentryMoved = true;
    EXPECT_TRUE(reentering->MoveNext());  // the inner MoveNext and Dispose were no-ops
    EXPECT_FALSE(g_ReentryMoved);
    EXPECT_FALSE(reentering->MoveNext());
}

TEST(Iterators, VirtualLookupFindsCoroutineAndHandWrittenMembers)
{
    MirrakClass* ienumerator = mr::ClassOf<IEnumerator>();
    const MirrakMethod* moveNext = mirrak_class_get_method_from_name(ienumerator, "MoveNext", 0);
    const MirrakMethod* current = mirrak_class_get_method_from_name(ienumerator, "get_Current", 0);
    ASSERT_NE(moveNext, nullptr);
    ASSERT_NE(current, nullptr);

    mr::Ref<CountingEnumerator> counting = mr::New<CountingEnumerator>();
    counting->index = -1;
    counting->count = 2;
    mr::Ref<FixtureTarget> target = mr::New<FixtureTarget>();
    mr::Object* enumerators[] = {ValuesAndNulls(target).Get().get(), counting.get()};
    for (mr::Object* o : enumerators) {
        SCOPED_TRACE(o->GetClass()->m_FullName);
        const MirrakMethod* step = mirrak_object_get_virtual_method(o, moveNext);
        const MirrakMethod* get = mirrak_object_get_virtual_method(o, current);
        ASSERT_NE(step, nullptr);
        ASSERT_NE(get, nullptr);
        // The search starts from the interface's method, so a declaring class equal to the
        // object's own shows that the implementation was found.
        EXPECT_EQ(step->m_Declaring, o->GetClass());
        EXPECT_EQ(get->m_Declaring, o->GetClass());
        MirrakException* exception = nullptr;
        MirrakObject* moved = mirrak_runtime_invoke(step, o, nullptr, &exception);
        ASSERT_EQ(exception, nullptr);
        // The invoke call hands the bool back as a boxed object, hence the unboxing.
        EXPECT_TRUE(*static_cast<bool*>(mirrak_object_unbox(moved)));
        mirrak_runtime_invoke(get, o, nullptr, &exception);
        EXPECT_EQ(exception, nullptr);
    }
}

TEST(Sequences, FirstEnumeratorIsTheSequenceLaterOnesAreFresh)
{
    auto values = [](mr::Ref<System::Collections::Generic::IEnumerator<int32_t>> e) {
        std::vector<int32_t> out;
        while (e->MoveNext())
            out.push_back(e->get_CurrentTyped());
        return out;
    };
    const std::vector<int32_t> three{0, 1, 2};
    auto seq = mr::MakeSequence<&GuardedCount>(3);
    // This early call must also do no harm: the same object still yields 0, 1, 2 once it has been
    // requested as an enumerator.
    EXPECT_FALSE(seq->MoveNext());  // not enumerated yet
    auto first = seq->GetEnumeratorTyped();
    // Requested before first has been stepped, yet each must count from 0 independently.
    auto second = seq->GetEnumeratorTyped();
    EXPECT_EQ(first.ObjectStart(), seq.ObjectStart());
    EXPECT_NE(second.ObjectStart(), seq.ObjectStart());
    EXPECT_EQ(values(first), three);
    EXPECT_EQ(values(second), three);
    EXPECT_TRUE(RuntimeTests::Raises<System::NotSupportedException>([&] { first->Reset(); }));

    // On another thread, even the first request gets a copy.
    auto shared = mr::MakeSequence<&GuardedCount>(2);
    mr::Object* fromWorker = nullptr;
    std::vector<int32_t> workerValues;
    std::thread worker([&] {
        // The worker attaches to the runtime before it creates or steps managed objects.
        mirrak_thread_attach(mirrak_domain_get());
        auto e = shared->GetEnumeratorTyped();
        fromWorker = e.ObjectStart();
        workerValues = values(e);
    });
    worker.join();
    EXPECT_NE(fromWorker, shared.ObjectStart());
    EXPECT_EQ(workerValues, (std::vector<int32_t>{0, 1}));
    // The worker's request did not use up the original, so the creating thread's first request
    // still receives the sequence itself.
    EXPECT_EQ(shared->GetEnumeratorTyped().ObjectStart(), shared.ObjectStart());
}

TEST(Sequences, ForeachDisposesAtTheEndOnBreakAndWhileUnwinding)
{
    std::vector<int32_t> seen;
    g_Guards.clear();
    for (int32_t v : mr::Foreach(mr::MakeSequence<&GuardedCount>(3)))
        seen.push_back(v);
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(g_Guards, "D");

    g_Guards.clear();
    for (int32_t v : mr::Foreach(mr::MakeSequence<&GuardedCount>(3))) {
        if (v == 1)
            break;
        // Runs only for v == 0 and shows that the guard stays open between elements. The break at
        // 1 then triggers it.
        EXPECT_EQ(g_Guards, "");
    }
    EXPECT_EQ(g_Guards, "D");

    g_Guards.clear();
    EXPECT_TRUE(RuntimeTests::Raises<System::InvalidOperationException>([] {
        for (int32_t v : mr::Foreach(mr::MakeSequence<&GuardedCount>(3)))
            if (v == 1)
                mr::Throw<System::InvalidOperationException>();
    }));
    EXPECT_EQ(g_Guards, "D");

    // A null sequence must raise, not act as an empty loop.
    mr::Ref<mr::Sequence<int32_t>> none;
    EXPECT_TRUE(RuntimeTests::Raises<System::NullReferenceException>([&] {
        for (int32_t v : mr::Foreach(none))
            (void)v;
    }));
}

namespace {

// Kept out of line so that its locals leave the stack on return. The strong handle then keeps
// holder alive, holder keeps the iterator, and the iterator keeps the frame with its local.
__attribute__((noinline)) uint32_t StartFrameHeldByObject()
{
    mr::Ref<FieldFixture> holder = mr::New<FieldFixture>();
    mr::Enumerator e = HoldsALocal();
    e->MoveNext();  // suspended with its local
    holder->obj = e;
    return mirrak_gchandle_new(holder.get(), false);
}

// Returns only a weak handle, so after the return nothing is meant to keep the iterator alive.
__attribute__((noinline)) uint32_t AbandonSuspendedIterator()
{
    mr::Enumerator e = GuardedForever();
    e->MoveNext();
    e->MoveNext();
    return mirrak_gchandle_new_weakref(e.Get().get(), false);
}

}  // namespace

TEST(Iterators, SuspendedFramesLiveThroughTheirIteratorAndAbandonedOnesAreReclaimedQuietly)
{
    uint32_t holder = StartFrameHeldByObject();
    g_Guards.clear();
    uint32_t abandoned = AbandonSuspendedIterator();
    // Collects at least 20 times, so that the held frame is really put at risk, and goes on to at
    // most 50 while the abandoned iterator is still reachable. Scrubbing the stack first removes
    // stale pointers that could keep it alive.
    for (int i = 0; i < 20 || (mirrak_gchandle_get_target(abandoned) && i < 50); ++i) {
        RuntimeTests::ScrubStack();
        mirrak_gc_collect(0);
    }
    EXPECT_EQ(mirrak_gchandle_get_target(abandoned), nullptr);
    EXPECT_EQ(g_Guards, "");  // its guard never ran
    EXPECT_NE(mirrak_gchandle_get_target(g_FrameLocalHandle), nullptr);
    auto* h = static_cast<FieldFixture*>(mirrak_gchandle_get_target(holder));
    auto e = mr::Ref<IEnumerator>::FromObject(h->obj.ObjectStart());
    // Resumes the frame after those collections. The second yield hands out the local, and reading
    // 77 shows its contents survived.
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(static_cast<FixtureTarget*>(e->get_Current().get())->value, 77);
    mirrak_gchandle_free(holder);
    mirrak_gchandle_free(abandoned);
    mirrak_gchandle_free(g_FrameLocalHandle);
}

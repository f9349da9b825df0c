#include "Tests/Platform/ManagedRuntime/Fixture.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"
#include "Platform/ManagedRuntime/ThreadPool.h"
#include "Platform/Threads/AtomicTaggedPointer.h"

#include <gc/gc.h>
#include <gtest/gtest.h>

#include <thread>

using namespace FixtureNs;

namespace {

constexpr int kMaxCollections = 50;

__attribute__((noinline)) uint32_t MakeTarget(int32_t value, bool weak)
{
    mr::Ref<FixtureTarget> t = mr::New<FixtureTarget>();
    t->value = value;
    return weak ? mirrak_gchandle_new_weakref(t.get(), false) : mirrak_gchandle_new(t.get(), value % 2 == 0);
}

__attribute__((noinline)) void MakeFinalizables()
{
    for (int i = 0; i < 8; ++i) {
        mr::New<Finalizable>();
        mr::New<ThrowingFinalizable>();
    }
}

// A weak handle to a new finalizable object.
__attribute__((noinline)) uint32_t MakeWatchedFinalizable()
{
    return mirrak_gchandle_new_weakref(mr::New<Finalizable>().get(), false);
}

__attribute__((noinline)) uint32_t MakeWatchedSlowFinalizable()
{
    return mirrak_gchandle_new_weakref(mr::New<SlowFinalizable>().get(), false);
}

__attribute__((noinline)) void KeepNativeOwner()
{
    mr::Ref<NativeOwner> owner = mr::New<NativeOwner>();
    owner->native.m_Value = reinterpret_cast<intptr_t>(new int[4]);
    NativeOwner::S().keep = owner;
}

// Whether the handle's target is still alive, read in a frame of its own: the target's address
// then stays below the caller's frame, where the stack scrub clears it, instead of in a slot of
// the caller's frame that the collector would read as a reference.
__attribute__((noinline)) bool HandleTargetAlive(uint32_t handle)
{
    return mirrak_gchandle_get_target(handle) != nullptr;
}

}  // namespace

TEST(ManagedHeap, StrongHandlesKeepWeakHandlesDieFinalizersRun)
{
    uint32_t strong = MakeTarget(10, false);
    uint32_t pinned = MakeTarget(11, false);
    uint32_t weak = MakeTarget(12, true);
    RuntimeTests::CapturedErrors errors;
    int before = Finalizable::s_Finalized.load();
    MakeFinalizables();
    KeepNativeOwner();  // under AddressSanitizer, its native block must not be reported at exit
    for (int i = 0; i < kMaxCollections && (HandleTargetAlive(weak) || Finalizable::s_Finalized.load() == before); ++i) {
        RuntimeTests::ScrubStack();
        mirrak_gc_collect(0);
        mr::GcHeap::WaitForPendingFinalizers();
    }
    EXPECT_FALSE(HandleTargetAlive(weak));
    ASSERT_NE(mirrak_gchandle_get_target(strong), nullptr);
    EXPECT_EQ(static_cast<FixtureTarget*>(mirrak_gchandle_get_target(strong))->value, 10);
    EXPECT_EQ(static_cast<FixtureTarget*>(mirrak_gchandle_get_target(pinned))->value, 11);
    EXPECT_GT(Finalizable::s_Finalized.load(), before);
    // A throwing finalizer is reported and the finalizer thread goes on.
    if (ThrowingFinalizable::s_Attempts.load() > 0) {
        EXPECT_TRUE(errors.Contains("finalizer failed"));
    }

    // Freed and never-issued handles read null; freeing twice is ignored.
    mirrak_gchandle_free(strong);
    EXPECT_EQ(mirrak_gchandle_get_target(strong), nullptr);
    mirrak_gchandle_free(strong);
    mirrak_gchandle_free(weak);
    mirrak_gchandle_free(pinned);
    EXPECT_EQ(mirrak_gchandle_get_target(0), nullptr);
    EXPECT_EQ(mirrak_gchandle_get_target(0x7ffffff2), nullptr);
    EXPECT_EQ(mirrak_gchandle_get_target(0xffffffff), nullptr);
}

// A host that has freed what its finalizers release turns them off: an object collected then is
// not finalized; once they are back on, the next one is.
TEST(ManagedHeap, FinalizersStayOffFromTheirFinishUntilResumed)
{
    mirrak_gc_finish_finalizers();
    const int before = Finalizable::s_Finalized.load();
    uint32_t watched = MakeWatchedFinalizable();
    for (int i = 0; i < kMaxCollections && HandleTargetAlive(watched); ++i) {
        RuntimeTests::ScrubStack();
        mirrak_gc_collect(0);
        mr::GcHeap::WaitForPendingFinalizers();
    }
    EXPECT_FALSE(HandleTargetAlive(watched));
    mr::GcHeap::WaitForPendingFinalizers();
    EXPECT_EQ(Finalizable::s_Finalized.load(), before);
    mirrak_gchandle_free(watched);

    mirrak_gc_resume_finalizers();
    watched = MakeWatchedFinalizable();
    for (int i = 0; i < kMaxCollections && Finalizable::s_Finalized.load() == before; ++i) {
        RuntimeTests::ScrubStack();
        mirrak_gc_collect(0);
        mr::GcHeap::WaitForPendingFinalizers();
    }
    EXPECT_GT(Finalizable::s_Finalized.load(), before);
    mirrak_gchandle_free(watched);
}

// Waiting for the pending finalizers covers one the finalizer thread has already taken from the
// queue and still runs (an empty queue is not the end of the work).
TEST(ManagedHeap, WaitingForFinalizersWaitsForOneStillRunning)
{
    SlowFinalizable::s_Finished.store(false);
    uint32_t watched = MakeWatchedSlowFinalizable();
    for (int i = 0; i < kMaxCollections && HandleTargetAlive(watched); ++i) {
        RuntimeTests::ScrubStack();
        mirrak_gc_collect(0);
    }
    ASSERT_FALSE(HandleTargetAlive(watched));
    // Time for the finalizer thread to take it and start; the finalizer sleeps far longer.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    mr::GcHeap::WaitForPendingFinalizers();
    EXPECT_TRUE(SlowFinalizable::s_Finished.load());
    mirrak_gchandle_free(watched);
}

// Several attached threads create, retarget, read and free handles of both tables at once;
// with collectDuringRun, some of them also collect while the others work.
static void RunHandlesFromSeveralThreads(bool collectDuringRun)
{
    constexpr int kThreads = 4, kHandles = 500;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            mirrak_thread_attach(mirrak_domain_get());
            std::vector<uint32_t> handles;
            for (int i = 0; i < kHandles; ++i) {
                mr::Ref<FixtureTarget> o = mr::New<FixtureTarget>();
                o->value = t * kHandles + i;
                handles.push_back(i % 2 ? mirrak_gchandle_new(o.get(), false) : mirrak_gchandle_new_weakref(o.get(), i % 4 == 0));
                if (collectDuringRun && i % 7 == 0)
                    mirrak_gc_collect(0);
            }
            for (int i = 0; i < kHandles; i += 2)
                mr::GcHandleTable::Global().SetTarget(handles[i], mirrak_gchandle_get_target(handles[i + 1]));
            for (int i = 0; i < kHandles; ++i) {
                auto* o = static_cast<FixtureTarget*>(mirrak_gchandle_get_target(handles[i]));
                if (o && o->value != t * kHandles + (i | 1))
                    wrong.fetch_add(1);
                mirrak_gchandle_free(handles[i]);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ManagedHeap, HandlesFromSeveralThreads)
{
#if defined(ONDREL_THREAD_SANITIZER)
    // The collector stops the other threads with signals, which the thread sanitizer holds back
    // until the collector gives up; the handle table's threading is covered without collection.
    GTEST_SKIP() << "collections across threads need signals the thread sanitizer delays";
#else
    RunHandlesFromSeveralThreads(true);
#endif
}

// The same traffic with the collector held off, so that the thread sanitizer sees the handle
// table's own synchronisation, which no stop-the-world pause orders.
TEST(ManagedHeap, HandlesFromSeveralThreadsWithoutCollection)
{
    GC_disable();
    RunHandlesFromSeveralThreads(false);
    GC_enable();
}

TEST(ManagedHeap, LivenessWalkReportsReachableObjectsOfTheFilterClassOnce)
{
    mr::Array<mr::Ref<mr::Object>> root = mr::Array<mr::Ref<mr::Object>>::New(4);
    mr::Ref<FixtureTarget> a = mr::New<FixtureTarget>();
    mr::Ref<FixtureTarget> b = mr::New<FixtureTarget>();
    root[0] = mr::Ref<mr::Object>(a);
    root[1] = mr::Ref<mr::Object>(b);
    root[2] = mr::Ref<mr::Object>(a);  // twice, reported once
    root[3] = mr::Ref<mr::Object>(u"not a target"_ms);

    struct Found {
        std::vector<mr::Object*> objects;
        static void Add(mr::Object** objects, int count, void* self)
        {
            static_cast<Found*>(self)->objects.insert(static_cast<Found*>(self)->objects.end(), objects, objects + count);
        }
    };
    for (int maxCount : {10, 1}) {
        SCOPED_TRACE(maxCount);
        Found found;
        mr::LivenessState* state = mirrak_liveness_calculation_begin(mr::ClassOf<FixtureTarget>(), maxCount, &Found::Add, &found);
        mirrak_liveness_calculation_from_root(root.get(), state);
        mirrak_liveness_calculation_end(state);
        EXPECT_EQ(found.objects.size(), maxCount == 10 ? 2u : 1u);
        for (mr::Object* o : found.objects)
            EXPECT_TRUE(o == a.get() || o == b.get());
    }

    FieldFixture::S().shared = mr::New<FixtureTarget>();
    Found statics;
    mr::LivenessState* state = mirrak_liveness_calculation_begin(mr::ClassOf<FixtureTarget>(), 100, &Found::Add, &statics);
    mirrak_liveness_calculation_from_statics(state);
    mirrak_liveness_calculation_end(state);
    EXPECT_NE(std::find(statics.objects.begin(), statics.objects.end(), FieldFixture::S().shared.get()), statics.objects.end());
}

TEST(ManagedThreads, AttachDetachAndCurrent)
{
    EXPECT_NE(mirrak_thread_current(), nullptr);  // mirrak_init attached the main thread
    // Pool workers of earlier cases attach and detach on their own; without them the count is still.
    mr::ThreadPool::Global().Shutdown();
    uint32_t attachedBefore = mr::AttachedThreadCount();
    std::thread worker([&] {
        EXPECT_EQ(mirrak_thread_current(), nullptr);
        mirrak_thread_detach(nullptr);  // nothing happens
        MirrakThread* t = mirrak_thread_attach(mirrak_domain_get());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(mirrak_thread_attach(mirrak_domain_get()), t);  // attaching twice attaches once
        EXPECT_EQ(mirrak_thread_current(), t);
        EXPECT_EQ(mr::AttachedThreadCount(), attachedBefore + 1);
        ASSERT_NE(t->ThreadObject(), nullptr);
        EXPECT_EQ(t->ThreadObject()->GetClass()->m_FullName, "System.Threading.Thread");
        mirrak_thread_detach(t);
        EXPECT_EQ(mirrak_thread_current(), nullptr);
        mirrak_thread_attach(mirrak_domain_get());  // left attached: the thread's end detaches it
    });
    worker.join();
    EXPECT_EQ(mr::AttachedThreadCount(), attachedBefore);
}

// Threads and synchronization: the current Thread object and its name, the synchronization
// context per attached thread (base Post on the pool, Send inline, a subclass overriding both),
// and wait handles: timeouts, manual and automatic reset, disposal, and a wait that lets a
// collection and other threads go on.
#include "Platform/ManagedRuntime/Corlib/Threading/SynchronizationContext.h"
#include "Platform/ManagedRuntime/Corlib/WaitHandle.h"
#include "Platform/ManagedRuntime/GcHeap.h"
#include "Platform/ManagedRuntime/ManagedThreads.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CorlibTestSupport.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using CorlibTests::Text;
using RuntimeTests::Raises;
using System::Threading::AutoResetEvent;
using System::Threading::ManualResetEvent;
using System::Threading::SendOrPostCallback;
using System::Threading::SynchronizationContext;
using System::Threading::Thread;

// Runs f on a new attached thread and waits for it.
template <class F> void OnAttachedThread(F f)
{
    std::thread t([&] {
        mr::AttachCurrentThread();
        f();
        mr::DetachCurrentThread();
    });
    t.join();
}

// A context that keeps posted work for the thread that made it, as a main-thread context does.
class QueueingContext : public SynchronizationContext {
    MR_CLASS(QueueingContext, SynchronizationContext)
public:
    mr::Ref<SendOrPostCallback> pending;
    mr::Ref<mr::Object> pendingState;
    int32_t ownerThread;
    int32_t sends;

    void ctor()
    {
        Base::ctor();
        ownerThread = Thread::get_CurrentThread()->get_ManagedThreadId();
    }
    void Post(mr::Ref<SendOrPostCallback> d, mr::Ref<mr::Object> state) override
    {
        pending = d;
        pendingState = state;
    }
    void Send(mr::Ref<SendOrPostCallback> d, mr::Ref<mr::Object> state) override
    {
        ++sends;
        d->Invoke(state);  // on the owner's thread: inline
    }
};

// Makes a context current when there is none, once per thread.
mr::Ref<SynchronizationContext> InitializeQueueingContext()
{
    if (!SynchronizationContext::get_Current())
        SynchronizationContext::SetSynchronizationContext(mr::Ref<SynchronizationContext>(mr::New<QueueingContext>()));
    return SynchronizationContext::get_Current();
}

}  // namespace

MR_DESCRIBE(QueueingContext, c)
{
    c.Name("Fixture.dll", "CorlibTests", "QueueingContext");
    MR_FIELD(c, pending, mr::Private);
    MR_FIELD(c, pendingState, mr::Private);
    MR_FIELD(c, ownerThread, mr::Private);
    MR_FIELD(c, sends, mr::Private);
}

TEST(Threads, CurrentThreadIdsAndName)
{
    mr::Ref<Thread> main = Thread::get_CurrentThread();
    ASSERT_TRUE(main);
    EXPECT_TRUE(Thread::get_CurrentThread() == main);
    int32_t mainId = main->get_ManagedThreadId();
    EXPECT_GT(mainId, 0);
    int32_t otherId = 0;
    OnAttachedThread([&] {
        mr::Ref<Thread> t = Thread::get_CurrentThread();
        otherId = t->get_ManagedThreadId();
        EXPECT_TRUE(t->get_Name() == nullptr);
        t->set_Name(Text("worker"));
        EXPECT_EQ(t->get_Name().ToUtf8(), "worker");
        EXPECT_TRUE(Raises<System::InvalidOperationException>([&] { t->set_Name(Text("again")); }));
    });
    EXPECT_NE(otherId, mainId);
    std::thread([] { EXPECT_TRUE(Thread::get_CurrentThread() == nullptr); }).join();  // unattached
}

TEST(Threads, SynchronizationContextPerThread)
{
    mr::Ref<SynchronizationContext> saved = SynchronizationContext::get_Current();
    mr::Ref<SynchronizationContext> mine = InitializeQueueingContext();
    ASSERT_TRUE(mine);
    EXPECT_TRUE(InitializeQueueingContext() == mine);  // only one per thread
    OnAttachedThread([&] {
        EXPECT_TRUE(SynchronizationContext::get_Current() == nullptr);  // null until set, per thread
        mr::Ref<SynchronizationContext> theirs = InitializeQueueingContext();
        EXPECT_FALSE(theirs == mine);
    });
    EXPECT_TRUE(SynchronizationContext::get_Current() == mine);

    // The subclass's overrides receive Post and Send.
    auto queueing = mr::Cast<QueueingContext>(mr::Ref<mr::Object>(mine));
    std::atomic<int> ran{0};
    auto callback = mr::New<SendOrPostCallback>(mr::FromLambda([&ran](mr::Ref<mr::Object>) { ++ran; }));
    mine->Post(callback, nullptr);
    EXPECT_EQ(ran.load(), 0);
    EXPECT_TRUE(queueing->pending == callback);
    mine->Send(callback, nullptr);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(queueing->sends, 1);
    SynchronizationContext::SetSynchronizationContext(saved);

    // The base context: Send inline on this thread, Post on a pool worker.
    auto base = mr::New<SynchronizationContext>();
    int32_t here = Thread::get_CurrentThread()->get_ManagedThreadId();
    std::atomic<int32_t> sentOn{0}, postedOn{0};
    auto done = mr::New<ManualResetEvent>(false);
    base->Send(mr::New<SendOrPostCallback>(mr::FromLambda([&sentOn](mr::Ref<mr::Object>) {
                   sentOn = Thread::get_CurrentThread()->get_ManagedThreadId();
               })),
               nullptr);
    EXPECT_EQ(sentOn.load(), here);
    mr::Ref<mr::Object> state = Text("state");
    base->Post(mr::New<SendOrPostCallback>(mr::FromLambda([&postedOn, done, state](mr::Ref<mr::Object> s) {
                   EXPECT_EQ(s.ObjectStart(), state.ObjectStart());
                   postedOn = Thread::get_CurrentThread()->get_ManagedThreadId();
                   done->Set();
               })),
               state);
    ASSERT_TRUE(done->WaitOne(10000));
    EXPECT_NE(postedOn.load(), here);
    EXPECT_TRUE(Raises<System::ArgumentNullException>([&] { base->Post(nullptr, nullptr); }));
    EXPECT_TRUE(Raises<System::ArgumentNullException>([&] { base->Send(nullptr, nullptr); }));
}

TEST(Threads, WaitHandlesTimeoutsResetModesAndDisposal)
{
    auto manual = mr::New<ManualResetEvent>(false);
    EXPECT_FALSE(manual->WaitOne(0));
    EXPECT_FALSE(manual->WaitOne(20));
    manual->Set();
    EXPECT_TRUE(manual->WaitOne(0));
    EXPECT_TRUE(manual->WaitOne());  // stays set
    manual->Reset();
    EXPECT_FALSE(manual->WaitOne(0));
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { manual->WaitOne(-2); }));

    auto automatic = mr::New<AutoResetEvent>(true);
    EXPECT_TRUE(automatic->WaitOne(0));
    EXPECT_FALSE(automatic->WaitOne(0));  // the wait took the signal

    // Each Set of an auto-reset event releases one of several waiters.
    auto gate = mr::New<AutoResetEvent>(false);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([gate, &released] {
            mr::AttachCurrentThread();
            if (gate->WaitOne(10000))
                ++released;
            mr::DetachCurrentThread();
        });
    for (int i = 0; i < 3; ++i) {
        gate->Set();
        while (released.load() < i + 1)
            std::this_thread::yield();
        EXPECT_EQ(released.load(), i + 1);
    }
    for (auto& t : waiters)
        t.join();

    manual->Dispose();
    EXPECT_TRUE(Raises<System::ObjectDisposedException>([&] { manual->WaitOne(0); }));
    EXPECT_TRUE(Raises<System::ObjectDisposedException>([&] { manual->Set(); }));
    EXPECT_TRUE(Raises<System::ArgumentException>([] { mr::New<System::Threading::EventWaitHandle>(false, static_cast<System::Threading::EventResetMode>(5)); }));
}

TEST(Threads, AWaitBlocksOnlyItsThread)
{
    auto signal = mr::New<ManualResetEvent>(false);
    auto waiting = mr::New<ManualResetEvent>(false);
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        mr::AttachCurrentThread();
        waiting->Set();
        woke = signal->WaitOne(-1);
        mr::DetachCurrentThread();
    });
    ASSERT_TRUE(waiting->WaitOne(10000));
    // While it waits, this thread allocates and collects, and another thread runs.
    for (int i = 0; i < 1000; ++i)
        mr::Array<uint8_t>::New(1024);
    mr::GcHeap::Collect();
    bool otherRan = false;
    OnAttachedThread([&] { otherRan = Thread::get_CurrentThread() != nullptr; });
    EXPECT_TRUE(otherRan);
    EXPECT_FALSE(woke.load());
    signal->Set();
    waiter.join();
    EXPECT_TRUE(woke.load());
}

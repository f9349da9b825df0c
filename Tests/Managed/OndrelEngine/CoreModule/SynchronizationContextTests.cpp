// The main-thread synchronization context through the engine's two entry points: one context
// however often it is initialised, nothing run under another context, oldest work first with work
// posted meanwhile in the same pass, a worker posting while a callback runs, a throwing callback
// with work behind it and a sender waiting on it, Send from both threads, workers posting while
// the passes run, and a queue whose ring wraps around.
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/OndrelSynchronizationContext.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"
#include "Tests/Support/Managed/EngineHelpersFixture/EngineHelpersFixture.h"

namespace
{
using OndrelEngine::OndrelSynchronizationContext;
using System::Threading::SendOrPostCallback;
using System::Threading::SynchronizationContext;

using EngineHelpersFixture::DerivedMainThreadContext;

// A thread attached to the runtime for the length of `run`.
template <class F>
std::thread AttachedThread(F run)
{
    return std::thread([run] {
        MirrakThread* thread = mirrak_thread_attach(mirrak_domain_get());
        run();
        mirrak_thread_detach(thread);
    });
}

class SyncContext : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = SynchronizationContext::get_Current();
        SynchronizationContext::SetSynchronizationContext(nullptr);
    }
    void TearDown() override { SynchronizationContext::SetSynchronizationContext(m_Saved); }

    // The engine's calls by name; "none" or the exception's class and message.
    std::string CallByName(ScriptingMethodPtr method)
    {
        ScriptingMethodCall call(method);
        call.SetLogException(false);
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
        if (exception == nullptr)
            return "none";
        mr::Ref<System::Exception> e = mr::Ref<System::Exception>::FromObject(static_cast<mr::Object*>(exception));
        return std::string(e->GetClass()->m_Name) + ": " + e->get_Message().ToUtf8();
    }
    std::string ExecuteTasks() { return CallByName(GetCoreScriptingClasses().executeTasks); }
    mr::Ref<OndrelSynchronizationContext> Installed()
    {
        EXPECT_EQ(CallByName(GetCoreScriptingClasses().initializeSynchronizationContext), "none");
        return mr::As<OndrelSynchronizationContext>(mr::Ref<mr::Object>(SynchronizationContext::get_Current()));
    }
    // A callback that records its tag (and runs `also` afterwards).
    mr::Ref<SendOrPostCallback> Recorder(std::string tag, std::function<void()> also = {})
    {
        m_Callbacks.push_back({std::move(tag), std::move(also)});
        const size_t index = m_Callbacks.size() - 1;
        return mr::New<SendOrPostCallback>(mr::FromLambda([this, index](mr::Ref<mr::Object>) { Run(index); }));
    }
    void Run(size_t index)
    {
        const Callback& callback = m_Callbacks[index];
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Runs.push_back(callback.tag);
        }
        if (callback.also)
            callback.also();
    }
    std::vector<std::string> Runs()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Runs;
    }

    ScriptHarness::Harness harness{{EngineHelpersFixture::kAssembly}};
    mr::Ref<SynchronizationContext> m_Saved;
    struct Callback
    {
        std::string tag;
        std::function<void()> also;
    };
    std::deque<Callback> m_Callbacks; // grows while callbacks run: elements stay in place
    std::mutex m_Mutex;
    std::vector<std::string> m_Runs;
};

TEST_F(SyncContext, OneContextRunsItsWorkOldestFirstInOnePass)
{
    mr::Ref<OndrelSynchronizationContext> context = Installed();
    ASSERT_TRUE(context.ObjectStart() != nullptr);
    EXPECT_EQ(Installed().ObjectStart(), context.ObjectStart());

    mr::Ref<SendOrPostCallback> late = Recorder("late");
    context->Post(Recorder("first", [&] { context->Post(late, nullptr); }), nullptr);
    context->Post(Recorder("second"), nullptr);
    EXPECT_EQ(ExecuteTasks(), "none");
    EXPECT_EQ(Runs(), (std::vector<std::string>{"first", "second", "late"}));
    EXPECT_EQ(context->GetQueuedCount(), 0);

    // Send on the context's own thread runs at once instead of waiting for itself.
    context->Send(Recorder("sent inline"), nullptr);
    EXPECT_EQ(Runs().back(), "sent inline");
    EXPECT_EQ(ObjectModelTestSupport::ThrownMessage([&] { context->Post(nullptr, nullptr); }).substr(0, 22), "ArgumentNullException:");

    // Another context installed, or a derived one: ExecuteTasks leaves the queue alone.
    context->Post(Recorder("waits"), nullptr);
    mr::Ref<DerivedMainThreadContext> derived = mr::New<DerivedMainThreadContext>();
    derived->Post(Recorder("derived"), nullptr);
    const mr::Ref<SynchronizationContext> others[] = {mr::New<SynchronizationContext>(), derived};
    for (const mr::Ref<SynchronizationContext>& other : others)
    {
        SynchronizationContext::SetSynchronizationContext(other);
        EXPECT_EQ(ExecuteTasks(), "none");
        EXPECT_EQ(Runs().back(), "sent inline");
        // An installed context is kept by a second initialisation.
        EXPECT_EQ(CallByName(GetCoreScriptingClasses().initializeSynchronizationContext), "none");
        EXPECT_EQ(SynchronizationContext::get_Current().ObjectStart(), other.ObjectStart());
    }
    SynchronizationContext::SetSynchronizationContext(context);
    EXPECT_EQ(ExecuteTasks(), "none");
    EXPECT_EQ(Runs().back(), "waits");
}

TEST_F(SyncContext, AWorkerPostsWhileACallbackRuns)
{
    mr::Ref<OndrelSynchronizationContext> context = Installed();
    std::atomic<bool> callbackRunning{false};
    std::atomic<bool> workerPosted{false};
    mr::Ref<SendOrPostCallback> fromWorker = Recorder("from worker");
    std::thread worker = AttachedThread([&] {
        while (!callbackRunning.load())
            std::this_thread::yield();
        context->Post(fromWorker, nullptr);
        workerPosted.store(true);
    });
    // The callback waits for the worker's post: it would never come if posting waited for it.
    context->Post(Recorder("waiting callback", [&] {
        callbackRunning.store(true);
        while (!workerPosted.load())
            std::this_thread::yield();
    }),
        nullptr);
    EXPECT_EQ(ExecuteTasks(), "none");
    worker.join();
    EXPECT_EQ(Runs(), (std::vector<std::string>{"waiting callback", "from worker"}));
}

TEST_F(SyncContext, AThrowingCallbackKeepsTheWorkBehindItAndReleasesItsSender)
{
    mr::Ref<OndrelSynchronizationContext> context = Installed();
    mr::Ref<SendOrPostCallback> throwing = mr::New<SendOrPostCallback>(mr::FromLambda([this](mr::Ref<mr::Object>) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Runs.push_back("throws");
        }
        mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("callback failed"));
    }));

    // A worker sends the throwing callback and waits; two posts queue behind it.
    std::atomic<bool> sent{false};
    std::thread sender = AttachedThread([&] {
        context->Send(throwing, nullptr);
        sent.store(true);
    });
    while (context->GetQueuedCount() == 0)
        std::this_thread::yield();
    context->Post(Recorder("behind 1"), nullptr);
    context->Post(Recorder("behind 2"), nullptr);

    EXPECT_EQ(ExecuteTasks(), "InvalidOperationException: callback failed");
    sender.join(); // returns only because the wait handle was set
    EXPECT_TRUE(sent.load());
    EXPECT_EQ(Runs(), std::vector<std::string>{"throws"});
    // The work taken but not run is back at the front, in order, before work posted later.
    EXPECT_EQ(context->GetQueuedCount(), 2);
    context->Post(Recorder("posted after"), nullptr);
    EXPECT_EQ(ExecuteTasks(), "none");
    EXPECT_EQ(Runs(), (std::vector<std::string>{"throws", "behind 1", "behind 2", "posted after"}));

    // A Send from a worker returns once the main thread has run it.
    mr::Ref<SendOrPostCallback> fromWorker = Recorder("sent from worker");
    std::thread worker = AttachedThread([&] { context->Send(fromWorker, nullptr); });
    while (context->GetQueuedCount() == 0)
        std::this_thread::yield();
    EXPECT_EQ(ExecuteTasks(), "none");
    worker.join();
    EXPECT_EQ(Runs().back(), "sent from worker");
}

TEST_F(SyncContext, WorkersPostingWhileThePassesRunLoseNothingAndKeepTheirOrder)
{
    mr::Ref<OndrelSynchronizationContext> context = Installed();
    constexpr int kWorkers = 4;
    constexpr int kPostsEach = 2000;
    std::atomic<int> ran{0};
    std::vector<int> lastSeen(kWorkers, -1);
    bool inOrder = true;
    std::vector<mr::Ref<SendOrPostCallback>> callbacks;
    for (int w = 0; w < kWorkers; ++w)
        callbacks.push_back(mr::New<SendOrPostCallback>(mr::FromLambda([&, w](mr::Ref<mr::Object> state) {
            const int index = mr::Unbox<int32_t>(state);
            inOrder = inOrder && index == lastSeen[w] + 1;
            lastSeen[w] = index;
            ran.fetch_add(1);
        })));
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.push_back(AttachedThread([&, w] {
            for (int i = 0; i < kPostsEach; ++i)
                context->Post(callbacks[w], mr::Box(static_cast<int32_t>(i)));
        }));
    // A lost post would leave the passes waiting: they give up after a generous while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ran.load() < kWorkers * kPostsEach && std::chrono::steady_clock::now() < deadline)
        EXPECT_EQ(ExecuteTasks(), "none");
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(ExecuteTasks(), "none");
    EXPECT_EQ(ran.load(), kWorkers * kPostsEach);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(context->GetQueuedCount(), 0);
}

// The requests a ring still refers to: a pass leaves none in the ring it hands to the next one.
int CountHeldRequests(mr::Array<OndrelSynchronizationContext::WorkRequest> ring)
{
    int held = 0;
    for (int32_t i = 0; ring && i < ring.get_Length(); ++i)
    {
        const OndrelSynchronizationContext::WorkRequest& slot = ring.Data()[i];
        held += slot.m_DelegateCallback.ObjectStart() != nullptr || slot.m_DelegateState.ObjectStart() != nullptr ||
                slot.m_WaitHandle.ObjectStart() != nullptr;
    }
    return held;
}

TEST_F(SyncContext, AWrappedRingRunsInOrderAndLeavesNoRequestBehind)
{
    mr::Ref<OndrelSynchronizationContext> context = Installed();
    // Work taken back out of the queue moves its head near the end of the ring, so the next
    // posts wrap around to its start.
    const int32_t capacity = context->m_AsyncWorkQueue->_array.get_Length();
    mr::Ref<SendOrPostCallback> pad = Recorder("pad");
    for (int32_t i = 0; i < capacity - 3; ++i)
        context->Post(pad, nullptr);
    for (int32_t i = 0; i < capacity - 3; ++i) // no other thread uses the queue here
        context->m_AsyncWorkQueue->Dequeue();
    const mr::Ref<mr::Object> state = mr::New<mr::Object>();
    for (const char* tag : {"1", "2", "3", "4"})
        context->Post(Recorder(tag), state);
    context->Post(Recorder("5 throws", [] { mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("fifth failed")); }), state);
    context->Post(Recorder("6"), state);
    ASSERT_EQ(context->m_AsyncWorkQueue->_head, capacity - 3);
    ASSERT_EQ(context->GetQueuedCount(), 6);

    // The throw comes in the ring's second run: the request after it goes back to the queue.
    EXPECT_EQ(ExecuteTasks(), "InvalidOperationException: fifth failed");
    EXPECT_EQ(Runs(), (std::vector<std::string>{"1", "2", "3", "4", "5 throws"}));
    EXPECT_EQ(context->GetQueuedCount(), 1);
    EXPECT_EQ(CountHeldRequests(context->m_RunningWork), 0);

    EXPECT_EQ(ExecuteTasks(), "none");
    EXPECT_EQ(Runs().back(), "6");
    EXPECT_EQ(context->GetQueuedCount(), 0);
    EXPECT_EQ(CountHeldRequests(context->m_RunningWork), 0);
}
} // namespace

#include "Platform/ManagedRuntime/AsyncResult.h"
#include "Platform/ManagedRuntime/Corlib/AppDomain.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Corlib/WeakReference.h"
#include "Platform/ManagedRuntime/ThreadPool.h"
#include "Tests/Platform/ManagedRuntime/Fixture.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>

using namespace FixtureNs;
using System::Threading::ManualResetEvent;

namespace AsyncDelegateTestsNs {

class PointAndScale : public mr::Delegate<float(FixturePoint, int32_t)> {
    MR_CLASS(PointAndScale, System::MulticastDelegate)
};

// What the domain's handler saw: guarded, since finalizers raise it on their own thread.
struct SeenUnhandled {
    std::mutex m_Mutex;
    std::vector<std::string> m_Messages;
    bool m_SenderWasDomain = true;
    bool m_Terminating = false;
};
SeenUnhandled g_Seen;

void RecordUnhandled(mr::Ref<mr::Object> sender, mr::Ref<System::UnhandledExceptionEventArgs> args)
{
    std::lock_guard lock(g_Seen.m_Mutex);
    g_Seen.m_SenderWasDomain &= sender.ObjectStart() == System::AppDomain::get_CurrentDomain().ObjectStart();
    g_Seen.m_Terminating |= args->get_IsTerminating();
    mr::Object* e = args->get_ExceptionObject().ObjectStart();
    g_Seen.m_Messages.push_back(e ? static_cast<System::Exception*>(e)->get_Message().ToUtf8() : "null");
}

void ThrowingHandler(mr::Ref<mr::Object>, mr::Ref<System::UnhandledExceptionEventArgs>)
{
    mr::Throw<System::InvalidOperationException>(u"handler broke"_ms);
}

bool SawMessage(const std::string& message)
{
    std::lock_guard lock(g_Seen.m_Mutex);
    return std::find(g_Seen.m_Messages.begin(), g_Seen.m_Messages.end(), message) != g_Seen.m_Messages.end();
}

// Subscribes RecordUnhandled for its scope.
class UnhandledSubscription {
public:
    UnhandledSubscription() : m_Handler(mr::New<System::UnhandledExceptionEventHandler>(mr::Bind<&RecordUnhandled>()))
    {
        {
            std::lock_guard lock(g_Seen.m_Mutex);
            g_Seen.m_Messages.clear();
        }
        System::AppDomain::get_CurrentDomain()->add_UnhandledException(m_Handler);
    }
    ~UnhandledSubscription() { System::AppDomain::get_CurrentDomain()->remove_UnhandledException(m_Handler); }

private:
    mr::Ref<System::UnhandledExceptionEventHandler> m_Handler;
};

}  // namespace AsyncDelegateTestsNs

using namespace AsyncDelegateTestsNs;

MR_DESCRIBE_DELEGATE(PointAndScale, c)
{
    c.Name(kFixtureAssembly, "FixtureNs", "PointAndScale");
}

namespace {

using AsyncIntFunc = System::Func<int32_t, int32_t>;

mr::Ref<AsyncIntFunc> Tripler()
{
    return mr::New<AsyncIntFunc>(mr::FromLambda([](int32_t x) {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        if (std::string(name) != "Mirrak Worker" || !mr::CurrentManagedThread())
            return -1;
        return 3 * x;
    }));
}

}  // namespace

TEST(AsyncDelegates, EndInvokeGivesTheResultOrTheExceptionOnce)
{
    mr::Ref<AsyncIntFunc> triple = Tripler();
    mr::Ref<mr::Object> state = mr::New<FixtureTarget>();
    mr::Ref<System::IAsyncResult> r = triple->BeginInvoke(7, nullptr, state);
    ASSERT_NE(r.ObjectStart(), nullptr);
    EXPECT_EQ(r->get_AsyncState().ObjectStart(), state.ObjectStart());
    EXPECT_TRUE(r->get_AsyncWaitHandle()->WaitOne(-1));
    EXPECT_TRUE(r->get_IsCompleted());
    EXPECT_EQ(triple->EndInvoke(r), 21);  // on a "Mirrak Worker", attached
    EXPECT_TRUE(RuntimeTests::Raises<System::InvalidOperationException>([&] { triple->EndInvoke(r); }));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentException>([&] { Tripler()->EndInvoke(triple->BeginInvoke(1, nullptr, nullptr)); }));
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentNullException>([&] { triple->EndInvoke(nullptr); }));

    // Value arguments are boxed for the trip and unboxed for the call.
    auto scale = mr::New<PointAndScale>(mr::FromLambda([](FixturePoint p, int32_t k) { return (p.x + p.y) * static_cast<float>(k); }));
    EXPECT_EQ(scale->EndInvoke(scale->BeginInvoke(FixturePoint{1.5f, 2.0f}, 2, nullptr, nullptr)), 7.0f);

    auto failing = mr::New<AsyncIntFunc>(mr::FromLambda([](int32_t) -> int32_t { mr::Throw<System::NotSupportedException>(u"async failure"_ms); }));
    mr::Ref<System::IAsyncResult> failed = failing->BeginInvoke(0, nullptr, nullptr);
    try {
        failing->EndInvoke(failed);
        ADD_FAILURE() << "EndInvoke returned";
    } catch (const mr::MirrakExceptionWrapper& e) {
        EXPECT_TRUE(e.Is<System::NotSupportedException>());
        EXPECT_EQ(e.Get()->get_Message().ToUtf8(), "async failure");
    }
    EXPECT_LE(mr::ThreadPool::Global().WorkerCount(), mr::MaxPoolWorkers());
}

TEST(AsyncDelegates, CallbackRunsOnTheWorkerAfterCompletionAndItsExceptionIsUnhandled)
{
    RuntimeTests::CapturedErrors errors;
    UnhandledSubscription subscription;
    mr::Ref<FieldFixture> seen = mr::New<FieldFixture>();
    mr::Ref<ManualResetEvent> done = mr::New<ManualResetEvent>(false);
    auto callback = mr::New<System::AsyncCallback>(mr::FromLambda([seen, done](mr::Ref<System::IAsyncResult> r) {
        seen->b = r->get_IsCompleted();
        seen->obj = r->get_AsyncState();
        done->Set();
        mr::Throw<System::InvalidOperationException>(u"callback failure"_ms);
    }));
    mr::Ref<mr::Object> state = mr::New<FixtureTarget>();
    mr::Ref<AsyncIntFunc> triple = Tripler();
    mr::Ref<System::IAsyncResult> r = triple->BeginInvoke(2, callback, state);
    EXPECT_EQ(triple->EndInvoke(r), 6);
    ASSERT_TRUE(done->WaitOne(-1));
    EXPECT_TRUE(seen->b);
    EXPECT_EQ(seen->obj.ObjectStart(), state.ObjectStart());
    // The worker goes on: the pool drains (running the rest of the callback) and works again.
    mr::ThreadPool::Global().Shutdown();
    EXPECT_TRUE(SawMessage("callback failure"));
    EXPECT_TRUE(errors.Contains("callback failure"));
    EXPECT_EQ(mr::ThreadPool::Global().WorkerCount(), 0u);
    EXPECT_EQ(triple->EndInvoke(triple->BeginInvoke(5, nullptr, nullptr)), 15);
    EXPECT_TRUE(RuntimeTests::Raises<System::ArgumentOutOfRangeException>([&] { done->WaitOne(-5); }));
}

TEST(AsyncDelegates, ShutdownRunsWhatIsQueuedAndJoinsTheWorkers)
{
    mr::Ref<AsyncIntFunc> triple = Tripler();
    mr::Array<mr::Ref<mr::Object>> results = mr::Array<mr::Ref<mr::Object>>::New(16);
    for (int i = 0; i < 16; ++i)
        results[i] = mr::Ref<mr::Object>::FromObject(triple->BeginInvoke(i, nullptr, nullptr).ObjectStart());
    uint32_t attached = mr::AttachedThreadCount();
    mirrak_shutdown();
    EXPECT_EQ(mr::ThreadPool::Global().WorkerCount(), 0u);
    EXPECT_LE(mr::AttachedThreadCount(), attached);
    for (int i = 0; i < 16; ++i) {
        auto r = mr::Ref<System::IAsyncResult>::FromObject(results[i].Get().ObjectStart());
        EXPECT_TRUE(r->get_IsCompleted());
        EXPECT_EQ(triple->EndInvoke(r), 3 * i);
    }
    ASSERT_TRUE(mirrak_init("Tests"));  // the other tests need the runtime started
}

TEST(UnhandledExceptions, TheDomainEventRunsBeforeTheReport)
{
    RuntimeTests::CapturedErrors errors;
    {
        UnhandledSubscription subscription;
        mirrak_unhandled_exception(mr::New<System::InvalidOperationException>(u"escaped"_ms).get());
        EXPECT_TRUE(SawMessage("escaped"));
        EXPECT_TRUE(errors.Contains("escaped"));
        std::lock_guard lock(g_Seen.m_Mutex);
        EXPECT_TRUE(g_Seen.m_SenderWasDomain);
        EXPECT_FALSE(g_Seen.m_Terminating);
    }

    // A throwing handler is reported, and the exception is still reported after it.
    auto throwing = mr::New<System::UnhandledExceptionEventHandler>(mr::Bind<&ThrowingHandler>());
    System::AppDomain::get_CurrentDomain()->add_UnhandledException(throwing);
    mirrak_unhandled_exception(mr::New<System::InvalidOperationException>(u"second"_ms).get());
    System::AppDomain::get_CurrentDomain()->remove_UnhandledException(throwing);
    EXPECT_TRUE(errors.Contains("handler broke"));
    EXPECT_TRUE(errors.Contains("second"));
    EXPECT_FALSE(System::AppDomain::get_CurrentDomain()->unhandledException);
}

namespace {

__attribute__((noinline)) void DropThrowingFinalizables()
{
    for (int i = 0; i < 4; ++i)
        mr::New<ThrowingFinalizable>();
}

}  // namespace

TEST(UnhandledExceptions, FinalizerEscapesReachTheDomainEvent)
{
    RuntimeTests::CapturedErrors errors;
    UnhandledSubscription subscription;
    DropThrowingFinalizables();
    for (int i = 0; i < 50 && !SawMessage("finalizer failed"); ++i) {
        RuntimeTests::ScrubStack();
        mirrak_gc_collect(0);
        mr::GcHeap::WaitForPendingFinalizers();
    }
    EXPECT_TRUE(SawMessage("finalizer failed"));
}

TEST(UnhandledExceptionsDeathTest, TheAbortSettingEndsTheProcessAfterTheReport)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            mr::SetAbortOnUnhandledException(true);
            mirrak_unhandled_exception(mr::New<System::InvalidOperationException>(u"fatal"_ms).get());
        },
        "fatal");
    EXPECT_FALSE(mr::AbortOnUnhandledException());
}

namespace {

// The test's own frame sees only handles and booleans, so no stale copy keeps the target.
__attribute__((noinline)) uint32_t WeakToGarbage(uint32_t* weakHandle)
{
    mr::Ref<System::WeakReference> weak = mr::New<System::WeakReference>(mr::Ref<mr::Object>(mr::New<FixtureTarget>()));
    *weakHandle = static_cast<uint32_t>(weak->handle);
    return mirrak_gchandle_new(weak.get(), false);
}

__attribute__((noinline)) bool WeakTargetIsAlive(uint32_t holder)
{
    return static_cast<System::WeakReference*>(mirrak_gchandle_get_target(holder))->get_IsAlive();
}

}  // namespace

TEST(WeakReferences, TargetReadsNullOnceTheObjectDied)
{
    uint32_t handle = 0;
    uint32_t holder = WeakToGarbage(&handle);
    EXPECT_NE(handle, 0u);
    bool alive = true;
    for (int i = 0; i < 50 && alive; ++i) {
        RuntimeTests::ScrubStack();
        mirrak_gc_collect(0);
        alive = WeakTargetIsAlive(holder);
    }
    EXPECT_FALSE(alive);
    auto weak = mr::Ref<System::WeakReference>::FromObject(mirrak_gchandle_get_target(holder));
    EXPECT_EQ(weak->get_Target().ObjectStart(), nullptr);

    mr::Ref<mr::Object> kept = mr::New<FixtureTarget>();
    weak->set_Target(kept);
    mirrak_gc_collect(0);
    EXPECT_EQ(weak->get_Target().ObjectStart(), kept.ObjectStart());
    weak->Finalize();  // frees the handle; what the finalizer thread does
    EXPECT_EQ(mirrak_gchandle_get_target(handle), nullptr);
    EXPECT_EQ(weak->get_Target().ObjectStart(), nullptr);
    mirrak_gchandle_free(holder);
}

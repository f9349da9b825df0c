#include "Tests/Platform/ManagedRuntime/Fixture.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace FixtureNs;

TEST(ManagedClassInitialization, OnceOnlyWithReentryFailureAndWaitingThread)
{
    // A throwing static constructor: the triggering access gets TypeInitializationException
    // with the thrown exception inside; later accesses find the class initialised. The
    // constructor's own access to the statics (re-entry) proceeded.
    try {
        ThrowingStatics::S();
        ADD_FAILURE() << "no exception";
    } catch (const mr::MirrakExceptionWrapper& e) {
        ASSERT_TRUE(e.Is<System::TypeInitializationException>());
        EXPECT_EQ(e.Get()->get_Message().ToUtf8(), "The type initializer for 'FixtureNs.ThrowingStatics' threw an exception.");
        mr::Ref<System::Exception> inner = e.Get()->get_InnerException();
        ASSERT_TRUE(inner);
        EXPECT_EQ(inner->get_Message().ToUtf8(), "static constructor failed");
    }
    EXPECT_NO_THROW(ThrowingStatics::S());
    EXPECT_EQ(ThrowingStatics::S().value, 7);
    EXPECT_EQ(ThrowingStatics::S().reentered, 1);
    EXPECT_TRUE(mr::IsClassInitialized(mr::ClassOf<ThrowingStatics>()));

    // A second thread arriving while the first runs the constructor waits for it to finish.
    std::atomic<bool> secondEntered{false};
    int32_t firstSaw = 0, secondSaw = 0;
    std::thread first([&] {
        mirrak_thread_attach(mirrak_domain_get());
        firstSaw = SlowStatics::S().value;
    });
    while (!SlowStaticsLatch::s_Started.load())
        std::this_thread::yield();
    std::thread second([&] {
        mirrak_thread_attach(mirrak_domain_get());
        secondEntered.store(true);
        secondSaw = SlowStatics::S().value;
    });
    while (!secondEntered.load())
        std::this_thread::yield();
    EXPECT_FALSE(mr::IsClassInitialized(mr::ClassOf<SlowStatics>()));
    SlowStaticsLatch::s_Release.store(true);
    first.join();
    second.join();
    EXPECT_EQ(firstSaw, 42);
    EXPECT_EQ(secondSaw, 42);
}

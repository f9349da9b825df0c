/*
 * Checks the link between native objects and their managed wrappers, from creation through
 * destruction, under races and after garbage collection. A native object holds its wrapper through
 * a ScriptingObjectHandle and the wrapper holds the native pointer back, so the tests look at both
 * ends. The collection test relies on small non-inlined helpers that keep object pointers out of
 * the test's own stack frame, because a leftover copy there could keep an object alive.
 */
#include "Runtime/Mono/ScriptingWrappers.h"

#include <atomic>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/Object.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Tests/Runtime/Mono/FixtureEngineTypes.h"
#include "Tests/Support/ScriptingTestHarness.h"

using ScriptingTestHarness::LogEntryCapture;
using ScriptingTestHarness::ScriptingWorld;
namespace F = FixtureEngineTypes;

namespace
{
ScriptingClassPtr FixtureBaseClass()
{
    return Scripting::FindClassInAssembly("OndrelEngine.FixtureModule.dll", "OndrelEngine", "FixtureBase");
}

// Overwrites the stack below the caller, so that stale copies do not keep objects alive.
__attribute__((noinline)) void ScrubStack()
{
    // The volatile buffer and the empty asm statement, which takes its address and clobbers
    // memory, make the compiler treat the zeroes as used; otherwise it could drop the memset as a
    // dead store.
    volatile char buffer[16384];
    std::memset(const_cast<char*>(buffer), 0, sizeof(buffer));
    asm volatile("" : : "r"(buffer) : "memory");
}

// A handle record weakly holding a fresh object, made in a frame of its own.
__attribute__((noinline)) void HoldWeakly(ScriptingObjectHandle& record, ScriptingClassPtr klass)
{
    // The new object's pointer exists only in this frame, so after the return nothing but the weak
    // handle refers to it on purpose.
    record.AcquireWeak(Scripting::NewObject(klass));
}

// Asked in a frame of its own, so that the answer leaves no copy of the object behind.
__attribute__((noinline)) bool TargetIsGone(int64_t handle)
{
    return Scripting::GetHandleTarget(handle) == nullptr;
}

// Kept out of line like the helpers above, so that comparing the resolved pointers leaves none of
// them in the test's frame.
__attribute__((noinline)) bool TargetResolves(const ScriptingObjectHandle& record)
{
    return record.Resolve() != nullptr && record.Resolve() == Scripting::GetHandleTarget(record.GetHandle());
}

// Repeats scrub and collect up to 50 times, since one collection may still meet a stale pointer to
// the object. It returns false when the target outlives them all, and the caller then stops.
bool CollectUntilDead(const ScriptingObjectHandle& record)
{
    constexpr int kMaxCollections = 50;
    for (int attempt = 0; attempt < kMaxCollections; ++attempt)
    {
        ScrubStack();
        Scripting::CollectGarbage();
        if (TargetIsGone(record.GetHandle()))
            return true;
    }
    return false;
}
} // namespace

TEST(ScriptingWrappers, OneWrapperPerObjectUntilItIsDestroyed)
{
    ScriptingWorld world(ScriptingTestHarness::DefaultAssemblies(), &F::Register);
    // FixtureChild has no wrapper class of its own, so its wrapper is a FixtureBase.
    F::FixtureNative* native = F::FixtureNative::Make(F::g_Child);
    ScriptingObjectPtr wrapper = Scripting::GetOrCreateWrapper(native);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(Scripting::GetObjectClass(wrapper), FixtureBaseClass());
    EXPECT_EQ(Scripting::GetOrCreateWrapper(native), wrapper);
    EXPECT_EQ(Scripting::GetWrapperForInstanceID(native->GetInstanceID()), wrapper);
    EXPECT_EQ(Scripting::GetNativePtrFromWrapper(wrapper), native);
    EXPECT_EQ(Scripting::GetInstanceIDFromWrapper(wrapper), native->GetInstanceID());
    // The strong handle keeps the wrapper alive for as long as the native object holds it.
    EXPECT_EQ(native->GetScriptingHandle().GetKind(), ScriptingObjectHandle::kStrong);
    EXPECT_TRUE(static_cast<bool>(mr::Ref<OndrelEngine::Object>::FromObject(static_cast<mr::Object*>(wrapper))));

    // A wrapper given later loses to the live one.
    ScriptingObjectPtr late = Scripting::NewObject(FixtureBaseClass());
    EXPECT_EQ(Scripting::ConnectWrapperToNative(late, native), wrapper);
    // The losing wrapper is not half connected: its native pointer stays null, so no two wrappers
    // lead to one object.
    EXPECT_EQ(Scripting::GetNativePtrFromWrapper(late), nullptr);

    DeleteObjectInternal(native);
    // Deleting the native object cuts the link but not the managed object, which the test still
    // holds and can query.
    EXPECT_EQ(Scripting::GetNativePtrFromWrapper(wrapper), nullptr);
    EXPECT_EQ(Scripting::GetInstanceIDFromWrapper(wrapper), 0);
    EXPECT_FALSE(static_cast<bool>(mr::Ref<OndrelEngine::Object>::FromObject(static_cast<mr::Object*>(wrapper))));
    EXPECT_TRUE(mr::Ref<OndrelEngine::Object>::FromObject(static_cast<mr::Object*>(wrapper)) == nullptr);
    // The Ref converts to false and compares equal to null once its native side is gone, but the
    // reference itself is still there, which ReferenceEquals shows.
    EXPECT_FALSE(mr::ReferenceEquals(mr::Ref<OndrelEngine::Object>::FromObject(static_cast<mr::Object*>(wrapper)), nullptr));

    EXPECT_EQ(Scripting::GetInstanceIDFromWrapper(nullptr), 0);
    EXPECT_EQ(Scripting::GetOrCreateWrapper(nullptr), nullptr);
    EXPECT_EQ(Scripting::GetWrapperForInstanceID(0), nullptr);
    // An identifier that belongs to no object gives null, just as 0 does.
    EXPECT_EQ(Scripting::GetWrapperForInstanceID(123456789), nullptr);
}

TEST(ScriptingWrappers, ScriptOwnersAndClasslessTypesGetNoGenericWrapper)
{
    ScriptingWorld world(ScriptingTestHarness::DefaultAssemblies(), &F::Register);
    F::FixtureNative* owner = F::FixtureNative::Make(F::g_Base, true);
    // An owner made with the flag set gets no wrapper here, although its type has a wrapper class.
    EXPECT_EQ(Scripting::GetOrCreateWrapper(owner), nullptr);
    F::FixtureNative* orphan = F::FixtureNative::Make(F::g_Orphan);
    ScriptingObjectPtr wrapper = Scripting::GetOrCreateWrapper(orphan);
    EXPECT_STREQ(Scripting::GetClassName(Scripting::GetObjectClass(wrapper)), "Object");
    DeleteObjectInternal(owner);
    DeleteObjectInternal(orphan);
}

TEST(ScriptingWrappers, TwoThreadsConnectingOneObjectShareOneWrapper)
{
    ScriptingWorld world(ScriptingTestHarness::DefaultAssemblies(), &F::Register);
    // The outcome depends on thread timing, so the race is run 20 times, each with a fresh native
    // object.
    for (int round = 0; round < 20; ++round)
    {
        F::FixtureNative* native = F::FixtureNative::Make(F::g_Base);
        std::atomic<int> ready{0};
        ScriptingObjectPtr results[2] = {};
        auto connect = [&](int i) {
            // The thread has to be attached before it creates a managed object, and it detaches
            // again before it ends.
            Scripting::AttachCurrentThread(Scripting::GetRootDomain());
            ScriptingObjectPtr mine = Scripting::NewObject(FixtureBaseClass());
            ++ready;
            // Spins until both threads have built their wrapper, so the two connect calls start as
            // close together as possible.
            while (ready.load() < 2)
            {
            }
            // Each thread writes its own element, and the main thread reads them only after both
            // joins, so no lock is needed.
            results[i] = Scripting::ConnectWrapperToNative(mine, native);
            Scripting::DetachThread(mirrak_thread_current());
        };
        std::thread a(connect, 0), b(connect, 1);
        a.join();
        b.join();
        ASSERT_NE(results[0], nullptr);
        // Either thread may win; the loser must be handed the winner's wrapper instead of its own.
        EXPECT_EQ(results[0], results[1]);
        EXPECT_EQ(Scripting::GetOrCreateWrapper(native), results[0]);
        EXPECT_EQ(Scripting::GetNativePtrFromWrapper(results[0]), native);
        DeleteObjectInternal(native);
    }
}

TEST(ScriptingWrappers, HandleWrapperIsRefilledAfterItsWeakTargetDied)
{
    ScriptingWorld world;
    ScriptingClassPtr klass = Scripting::FindClassInAssembly("BridgeFixture.dll", "BridgeFixture", "Filtered");
    ScriptingObjectHandle record;
    HoldWeakly(record, klass);
    EXPECT_EQ(record.GetKind(), ScriptingObjectHandle::kWeak);
    // Asserted before the collection: with no handle the target would look dead from the start and
    // the refill would prove nothing.
    ASSERT_TRUE(record.HasHandle());
    EXPECT_TRUE(TargetResolves(record));
    ASSERT_TRUE(CollectUntilDead(record));

    // The record still has a handle, but its target is gone, so a new wrapper is made. The handle
    // changes from weak to strong, and the wrapper's native pointer is the record itself.
    ScriptingObjectPtr refilled = Scripting::GetOrCreateHandleWrapper(&record, klass);
    ASSERT_NE(refilled, nullptr);
    EXPECT_EQ(record.GetKind(), ScriptingObjectHandle::kStrong);
    EXPECT_EQ(Scripting::GetNativePtrFromWrapper(refilled), &record);
    EXPECT_EQ(Scripting::GetOrCreateHandleWrapper(&record, klass), refilled);
    EXPECT_EQ(Scripting::GetOrCreateHandleWrapper(nullptr, klass), nullptr);
    record.Release();
    EXPECT_FALSE(record.HasHandle());
    EXPECT_EQ(record.GetKind(), ScriptingObjectHandle::kNone);

    // Acquiring null takes no handle, even when a strong one is asked for, and Resolve then gives
    // null.
    record.Acquire(nullptr, ScriptingObjectHandle::kStrong);
    EXPECT_FALSE(record.HasHandle());
    EXPECT_EQ(record.Resolve(), nullptr);
}

TEST(ScriptingWrappers, ConstructorExceptionsAreReturnedOrLogged)
{
    ScriptingWorld world;
    LogEntryCapture log;
    ScriptingClassPtr throwing = Scripting::FindClassInAssembly("BridgeFixture.dll", "BridgeFixture", "ThrowingConstructor");
    ScriptingExceptionPtr exception = nullptr;
    // The object is returned although its constructor threw. The caller who passes an exception
    // pointer gets the exception, and nothing is logged.
    ScriptingObjectPtr object = Scripting::NewObjectAndConstruct(throwing, &exception);
    EXPECT_NE(object, nullptr);
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(log.Entries().size(), 0u);

    ScriptingObjectPtr logged = Scripting::NewObjectAndConstructLogged(throwing);
    EXPECT_NE(logged, nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    // No native object stands behind this construction, so the entry carries instance identifier
    // 0.
    EXPECT_EQ(log.Entries()[0].instanceID, 0);
    EXPECT_EQ(log.Entries()[0].type, LogType_Exception);
    EXPECT_NE(log.Entries()[0].message.find("constructor failed"), std::string::npos);
    // A null class does nothing here: the count of entries checked at the end is still 1.
    Scripting::RunDefaultConstructorLogged(nullptr);
    EXPECT_EQ(Scripting::NewObject(nullptr), nullptr);
    EXPECT_EQ(log.Entries().size(), 1u);
}

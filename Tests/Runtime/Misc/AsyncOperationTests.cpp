#include "Runtime/Misc/AsyncOperation.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"

namespace
{
std::vector<std::string> g_AsyncEvents;

class TestOperation : public AsyncOperation
{
public:
    explicit TestOperation(MemLabelId label) : AsyncOperation(label) {}
    // Logging the destructor shows when the last reference went. For operations on the stack it
    // runs after the test's final comparison, so "destroyed" is missing from their expected lists.
    ~TestOperation() override { g_AsyncEvents.push_back("destroyed"); }
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }
};

// The scripting side: hands out handles, records releases and the instance calls it receives.
class RecordingScripting final : public IScriptingObjectServices, public Scripting::IScriptingInvoker
{
public:
    // Handles count up from 1 in each test, so "release handle 2" means the second one acquired.
    int64_t AcquireStrongHandle(ScriptingObjectPtr) override { return ++lastHandle; }
    void ReleaseHandle(int64_t handle) override { g_AsyncEvents.push_back("release handle " + std::to_string(handle)); }
    ScriptingObjectPtr GetHandleTarget(int64_t) override { return nullptr; }
    void SetCachedNativePointer(ScriptingObjectPtr, Object*) override {}
    bool IsScriptingManagerPresent() override { return true; }
    ScriptingObjectPtr GetOrCreateWrapper(Object* object) override { return object; }
    ScriptingObjectPtr InvokeStatic(ScriptingMethodPtr, const ScriptingObjectPtr*, int, ScriptingObjectPtr*) override
    {
        ADD_FAILURE() << "completion is an instance call";
        return nullptr;
    }
    ScriptingObjectPtr InvokeInstance(ScriptingMethodPtr method, ScriptingObjectPtr instance, const ScriptingObjectPtr*,
        int count, ScriptingObjectPtr*) override
    {
        EXPECT_EQ(method, CompletionMethod());
        EXPECT_EQ(count, 0);
        // Tells the registered wrapper from any other instance, so an event sent to the wrong
        // object shows up as different text.
        g_AsyncEvents.push_back(instance == &wrapper ? "completion event" : "completion event on another object");
        return nullptr;
    }

    // Only the address is used, as a unique non-null method pointer; the value is never read.
    static inline const int kCompletionMethod = 0;
    static ScriptingMethodPtr CompletionMethod() { return reinterpret_cast<ScriptingMethodPtr>(&kCompletionMethod); }
    int wrapper = 0;
    int64_t lastHandle = 0;
};

void RecordCallback(Object* object, void* userData)
{
    // A null object is written into the event text, so a callback that lost its object cannot pass
    // for a normal one.
    g_AsyncEvents.push_back(std::string("callback ") + static_cast<const char*>(userData) + (object ? "" : " without object"));
}
void RecordCleanup(void* userData)
{
    g_AsyncEvents.push_back(std::string("cleanup ") + static_cast<const char*>(userData));
}

class AsyncOperationTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_Classes.IsIndexed());
        m_PreviousServices = SetScriptingObjectServices(&m_Scripting);
        m_PreviousInvoker = Scripting::SetScriptingInvoker(&m_Scripting);
        // Set by hand because the completion event is skipped while this method pointer is null.
        GetCoreScriptingClasses().invokeCompletionEvent = RecordingScripting::CompletionMethod();
        g_AsyncEvents.clear();
    }
    void TearDown() override
    {
        GetCoreScriptingClasses().invokeCompletionEvent = nullptr;
        // The globals point at a member of this fixture, so they must be restored before it is
        // destroyed.
        Scripting::SetScriptingInvoker(m_PreviousInvoker);
        SetScriptingObjectServices(m_PreviousServices);
    }
    // Any live object will do as the callback's object.
    Object* MakeObject() { return RegisteredClassesScope::Produce<Object>(ClassType::DelayedCallManager); }
    // Operations that reach their last Release or InternalDestroy must come from here, since those
    // calls destroy the object; one on the stack would be destroyed twice.
    TestOperation* MakeOperation() { return ONDREL_NEW(TestOperation, kMemSceneLoad)(kMemSceneLoad); }

    RegisteredClassesScope m_Classes;
    RecordingScripting m_Scripting;
    IScriptingObjectServices* m_PreviousServices = nullptr;
    Scripting::IScriptingInvoker* m_PreviousInvoker = nullptr;
};
} // namespace

TEST_F(AsyncOperationTest, BaseDefaultsAndANakedOperationDoesNothingOnCompletion)
{
    TestOperation operation(kMemSceneLoad);
    operation.SetPriority(9);
    operation.SetAllowSceneActivation(false);
    // The base class ignores both setters: priority stays 0 after a request for 9, and scene
    // activation stays allowed.
    EXPECT_EQ(operation.GetPriority(), 0);
    EXPECT_TRUE(operation.GetAllowSceneActivation());
    EXPECT_FALSE(operation.GetScriptingObject().HasHandle());

    operation.InvokeCoroutine();
    operation.CancelCoroutineCallback();
    EXPECT_TRUE(g_AsyncEvents.empty());
}

TEST_F(AsyncOperationTest, CallbackRunsOnceWithItsLiveObjectThenItsCleanup)
{
    Object* object = MakeObject();
    TestOperation operation(kMemSceneLoad);
    static char data[] = "A";
    operation.SetCoroutineCallback(&RecordCallback, object, data, &RecordCleanup);
    EXPECT_TRUE(operation.HasCoroutineCallback());
    operation.InvokeCoroutine();
    EXPECT_FALSE(operation.HasCoroutineCallback());
    // The first call emptied the callback slot, so neither this nor the cancel after it can run
    // the clean-up a second time.
    operation.InvokeCoroutine();
    operation.CancelCoroutineCallback(); // after completion: nothing
    EXPECT_EQ(g_AsyncEvents, (std::vector<std::string>{"callback A", "cleanup A"}));
    DeleteObjectInternal(object);
}

TEST_F(AsyncOperationTest, DestroyedObjectGetsOnlyTheCleanupAndCancelRunsOnlyTheCleanup)
{
    static char gone[] = "gone", cancelled[] = "cancelled";
    Object* object = MakeObject();
    TestOperation operation(kMemSceneLoad);
    operation.SetCoroutineCallback(&RecordCallback, object, gone, &RecordCleanup);
    // The object dies before completion. The callback must then be skipped, but the clean-up still
    // runs so that the user data can be released.
    DeleteObjectInternal(object);
    operation.InvokeCoroutine();
    EXPECT_FALSE(operation.HasCoroutineCallback());

    Object* other = MakeObject();
    // Once the slot is empty the same operation accepts a new callback.
    operation.SetCoroutineCallback(&RecordCallback, other, cancelled, &RecordCleanup);
    operation.CancelCoroutineCallback();
    operation.InvokeCoroutine();
    EXPECT_EQ(g_AsyncEvents, (std::vector<std::string>{"cleanup gone", "cleanup cancelled"}));
    DeleteObjectInternal(other);
}

TEST_F(AsyncOperationTest, CompletionEventRunsOnceThenTheFinaliserOnlyDropsTheReference)
{
    TestOperation* operation = MakeOperation();
    // The creator's protocol: one reference for the wrapper, then the wrapper's handle.
    operation->Retain();
    operation->SetScriptingObject(&m_Scripting.wrapper);
    ASSERT_TRUE(operation->GetScriptingObject().HasHandle());

    operation->InvokeCoroutine();
    // The first call sent the event and gave up the handle, so the second finds nothing to notify.
    operation->InvokeCoroutine();
    EXPECT_FALSE(operation->GetScriptingObject().HasHandle());
    operation->Release(); // the creator's
    EXPECT_EQ(operation->GetReferenceCount(), 1);
    // The handle is already gone, so only the reference is dropped: "release handle 1" appears
    // once, followed by "destroyed". The null call after it must add no event.
    AsyncOperation::InternalDestroy(operation);
    AsyncOperation::InternalDestroy(nullptr);
    EXPECT_EQ(g_AsyncEvents, (std::vector<std::string>{"completion event", "release handle 1", "destroyed"}));
}

TEST_F(AsyncOperationTest, FinaliserBeforeCompletionReleasesTheHandleAndWithoutAMethodNothingIsCalled)
{
    GetCoreScriptingClasses().invokeCompletionEvent = nullptr; // not resolved by the bridge yet
    TestOperation* operation = MakeOperation();
    operation->SetScriptingObject(&m_Scripting.wrapper);
    // Without a method there is no event, but completion still releases the handle; otherwise the
    // wrapper would stay held.
    operation->InvokeCoroutine();
    EXPECT_EQ(g_AsyncEvents, (std::vector<std::string>{"release handle 1"}));

    operation->SetScriptingObject(&m_Scripting.wrapper);
    // This time the operation never completes, so the finaliser has to release handle 2 itself
    // before it drops the only reference.
    AsyncOperation::InternalDestroy(operation);
    EXPECT_EQ(g_AsyncEvents, (std::vector<std::string>{"release handle 1", "release handle 2", "destroyed"}));
}

TEST_F(AsyncOperationTest, LastReleaseOnAnotherThreadDestroysThere)
{
    TestOperation* operation = MakeOperation();
    operation->Retain();
    std::thread loader([operation] { operation->Release(); });
    // Joining before the count is read makes the result certain: 2 minus the loader's release
    // leaves 1.
    loader.join();
    EXPECT_EQ(operation->GetReferenceCount(), 1);
    std::thread finaliser([operation] { operation->Release(); });
    // The destructor writes to the unlocked event list on the other thread, so the list may be
    // read only after this join.
    finaliser.join();
    EXPECT_EQ(g_AsyncEvents, (std::vector<std::string>{"destroyed"}));
}

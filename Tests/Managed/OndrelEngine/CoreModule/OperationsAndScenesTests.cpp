// Coroutine objects, AsyncOperation wrappers, Resources and scene management through the script
// harness: real-time waits, the enumerator step's checks, an operation's completion, its release
// on another thread, a coroutine waiting for it, unloading refusals, built-in resource checks,
// scene handles and the scene-load texts, and the scene events.
#include <atomic>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/Resources.h"
#include "Managed/OndrelEngine/CoreModule/SceneManagement/Scene.h"
#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/ManagedThreads.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Scripting/AsyncOperationBindings.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"

namespace
{
using namespace ObjectModelTestSupport;
using ManagedOperation = OndrelEngine::AsyncOperation;
using OndrelEngine::SceneManagement::LoadSceneMode;
using OndrelEngine::SceneManagement::Scene;
using OndrelEngine::SceneManagement::SceneManager;

// Runs the managed API through wrappers and checks the outcome on the native side: reference
// counts, log texts, script events and returned handles. Each case gets its own harness from the
// base fixture, whose tear-down destroys the objects made through it. Operations are reference
// counted instead, so the cases that create one give its references back themselves. A few things
// outlive a case, namely the fake clock value, the fixture's operation pointer and the static
// scene events, so cases set them before use, and clear the pointer and the handlers at the end.
class OperationsAndScenes : public ObjectModelTest
{
};

// An engine operation that runs until the test completes it, and counts its destruction.
class PendingOperation final : public AsyncOperation
{
public:
    // The counter is borrowed, so it must outlive the operation; the cases declare it first.
    explicit PendingOperation(std::atomic<int>* destroyed) : AsyncOperation(kMemDefault), m_Destroyed(destroyed) {}
    // Atomic because the last release may come from a thread other than the one reading the count.
    ~PendingOperation() override { m_Destroyed->fetch_add(1); }
    // Stays false even after completion, so a waiting coroutine can't finish by polling; it takes
    // an explicit InvokeCoroutine.
    bool IsDone() override { return false; }
    float GetProgress() override { return 0.0f; }

private:
    std::atomic<int>* m_Destroyed;
};

// A global because the fake is installed as a plain function pointer, which can't capture state.
// It keeps its value between cases, so set it before the first wait is made.
float g_FakeRealtime = 0.0f;
float FakeRealtimeSinceStartup() { return g_FakeRealtime; }

// ---- coroutine objects ----

TEST_F(OperationsAndScenes, RealtimeWaitsAndEnumeratorSteps)
{
    // A fake under the binding's own spelling, gone again, leaves nothing behind that would
    // shadow a fake under the registered one.
    {
        // The inner scope removes this fake before the next is installed. Were it still answering,
        // the clock would stand at -100 and the one-second wait below would never end.
        ScriptingTestHarness::FakeInternalCall earlier("OndrelEngine.Time::get_realtimeSinceStartup()", +[]() { return -100.0f; });
    }
    // Replaces the real native for this case only.
    ScriptingTestHarness::FakeInternalCall fakeClock("OndrelEngine.Time::get_realtimeSinceStartup", &FakeRealtimeSinceStartup);
    g_FakeRealtime = 10.0f;
    EXPECT_FALSE(mr::New<OndrelEngine::WaitForSecondsRealtime>(0.0f)->get_keepWaiting());
    // Built and first asked at 10, so it ends at 11 whichever of the two starts the count. At
    // exactly 11 it no longer waits: the end is exclusive, and these floats are exact.
    mr::Ref<OndrelEngine::WaitForSecondsRealtime> second = mr::New<OndrelEngine::WaitForSecondsRealtime>(1.0f);
    EXPECT_TRUE(second->get_keepWaiting());
    g_FakeRealtime = 11.0f;
    EXPECT_FALSE(second->get_keepWaiting());

    mr::Ref<System::Collections::IEnumerator> none;
    // Both arguments are bad, a null enumerator and a zero address. ArgumentException rather than
    // NullReferenceException shows that the arguments are checked before the enumerator is used.
    EXPECT_EQ(ThrownClass([&] { OndrelEngine::SetupCoroutine::InvokeMoveNext(none, mr::IntPtr{0}); }), "ArgumentException");
}

// ---- AsyncOperation ----

TEST_F(OperationsAndScenes, OperationWrapperCompletesOnceAndIsReleasedOnAnotherThread)
{
    std::atomic<int> destroyed{0};
    AsyncOperation* operation = ONDREL_NEW(PendingOperation, kMemDefault)(&destroyed);
    // Without it the release through the wrapper would be the last one, and the reference count
    // read afterwards would touch a destroyed operation.
    operation->Retain(); // the test's own reference
    mr::Ref<ManagedOperation> wrapper =
        mr::Ref<ManagedOperation>::FromObject(static_cast<mr::Object*>(AsyncOperationBindings::WrapOperation(operation)));
    ASSERT_NE(wrapper.ObjectStart(), nullptr);
    // The link runs both ways: the wrapper holds the native address, and the operation can find
    // its wrapper.
    EXPECT_EQ(reinterpret_cast<AsyncOperation*>(wrapper->m_Ptr.m_Value), operation);
    EXPECT_EQ(operation->GetScriptingObject().Resolve(), wrapper.ObjectStart());

    int calls = 0;
    wrapper->m_completeCallback = mr::New<ManagedOperation::Callback>(mr::FromLambda([&calls](mr::Ref<ManagedOperation>) { ++calls; }));
    // Completion is requested twice, through the engine operation and then on the wrapper, yet the
    // callback may run just once.
    operation->InvokeCoroutine();
    wrapper->InvokeCompletionEvent();
    EXPECT_EQ(calls, 1);
    // Completion cuts the operation's link to the wrapper, but the wrapper still has a reference
    // to give back.
    EXPECT_EQ(operation->GetScriptingObject().Resolve(), nullptr);

    // The finaliser thread's release: one reference dropped, the last one destroys.
    std::thread finaliser([&] {
        // A thread must be attached to the managed runtime before it touches managed objects, and
        // detached before it ends.
        mr::AttachCurrentThread();
        wrapper->InternalDestroy();
        // The repeat must do nothing: the count goes from 2 to 1 and stays there. A second drop
        // would destroy the operation early.
        wrapper->InternalDestroy();
        mr::DetachCurrentThread();
    });
    finaliser.join();
    EXPECT_EQ(operation->GetReferenceCount(), 1);
    EXPECT_EQ(destroyed.load(), 0);
    operation->Release();
    EXPECT_EQ(destroyed.load(), 1);
}

TEST_F(OperationsAndScenes, ACoroutineWaitsForAnOperationThatOnlyOneMayYield)
{
    std::atomic<int> destroyed{0};
    AsyncOperation* operation = ONDREL_NEW(PendingOperation, kMemDefault)(&destroyed);
    mr::Ref<ManagedOperation> wrapper =
        mr::Ref<ManagedOperation>::FromObject(static_cast<mr::Object*>(AsyncOperationBindings::WrapOperation(operation)));
    // Points at a local, so it has to be set before the coroutines start and cleared before this
    // case returns.
    ObjectModelFixture::g_YieldedOperation = &wrapper;
    GameObject& native = harness.NewGameObject("Waiter");
    mr::Ref<OndrelEngine::MonoBehaviour> first = Wrap<OndrelEngine::MonoBehaviour>(*AddScript<ObjectModelFixture::Receiver>(native));
    mr::Ref<OndrelEngine::MonoBehaviour> second = Wrap<OndrelEngine::MonoBehaviour>(*AddScript<ObjectModelFixture::Receiver>(native));
    // Drops events recorded while the scripts were added, so the exact lists below hold coroutine
    // events alone.
    harness.TakeEvents();

    first->StartCoroutine(u"WaitForOperation"_ms);
    // The first coroutine already holds the operation, so this one is refused with the logged
    // error and doesn't wait for it.
    second->StartCoroutine(u"WaitForOperation"_ms);
    EXPECT_TRUE(LogContains("This asynchronous operation is already being yielded from another coroutine."));
    harness.Step(0.02f);
    // Two starts but one finish: the refused coroutine went on at the next step, while the other
    // still waits.
    EXPECT_EQ(harness.TakeEvents(), (std::vector<std::string>{"Receiver.WaitStart", "Receiver.WaitStart", "Receiver.WaitDone"}));
    // Resumes the waiting coroutine directly, with no further step.
    operation->InvokeCoroutine();
    EXPECT_EQ(harness.TakeEvents(), std::vector<std::string>{"Receiver.WaitDone"});
    ObjectModelFixture::g_YieldedOperation = nullptr;
    // No extra reference was taken here, so the wrapper's is the one to give back.
    wrapper->InternalDestroy();
}

// ---- Resources ----

TEST_F(OperationsAndScenes, UnloadAndBuiltinResourceRefusals)
{
    GameObject& runtimeObject = harness.NewGameObject("Runtime");
    OndrelEngine::Resources::UnloadAsset(Wrap<OndrelEngine::Object>(runtimeObject));
    EXPECT_TRUE(LogContains("UnloadAsset can only be used on assets;"));
    // Gets past the first refusal, so the same object now meets the second one, for game objects.
    runtimeObject.SetIsPersistent(true);
    OndrelEngine::Resources::UnloadAsset(Wrap<OndrelEngine::Object>(runtimeObject));
    EXPECT_TRUE(LogContains("UnloadAsset may only be used on individual assets and can not be used on GameObject's / Components or AssetBundles"));
    runtimeObject.SetIsPersistent(false);
    // Neither refused call destroyed the object: its ID still resolves.
    EXPECT_NE(Object::IDToPointer(runtimeObject.GetInstanceID()), nullptr);
    // Null is accepted; the check is simply that nothing is thrown.
    OndrelEngine::Resources::UnloadAsset(nullptr);

    EXPECT_EQ(ThrownMessage([] { OndrelEngine::Resources::GetBuiltinResource(nullptr, u"x"_ms); }), "NullReferenceException: (null)");
    EXPECT_EQ(ThrownMessage([] { OndrelEngine::Resources::GetBuiltinResource(mr::TypeOf<OndrelEngine::Object>(), u""_ms); }),
        "ArgumentException: Invalid path");
    EXPECT_EQ(ThrownMessage([] { OndrelEngine::Resources::Load(u"a"_ms, nullptr); }), "NullReferenceException: (null)");
    // A missing asset gives null, not an exception.
    EXPECT_EQ(OndrelEngine::Resources::Load(u"Nothing\\Here"_ms).ObjectStart(), nullptr);
}

// ---- scenes ----

TEST_F(OperationsAndScenes, SceneHandlesAndLoadTexts)
{
    const Scene unknown{123456};
    EXPECT_EQ(unknown.get_name().get(), nullptr);
    EXPECT_EQ(unknown.get_buildIndex(), -1);
    // Same number, but a boxed int is not a Scene, so the type counts as well as the value.
    EXPECT_FALSE(unknown.Equals(mr::Box<int32_t>(123456)));
    EXPECT_FALSE(unknown.Equals(nullptr));
    // Equality compares handles and doesn't need the scene to exist.
    EXPECT_TRUE(unknown.Equals(mr::Box<Scene>(Scene{123456})));
    EXPECT_FALSE(unknown.Equals(mr::Box<Scene>(Scene{1})));
    EXPECT_EQ(SceneManager::GetActiveScene().handle, 0);

    SceneManager::LoadScene(u"Missing"_ms, LoadSceneMode::Single);
    EXPECT_TRUE(LogContains("Scene 'Missing' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not "
                            "been loaded.\nTo add a scene to the build settings use the menu File->Build Settings..."));
    SceneManager::LoadScene(u""_ms, LoadSceneMode::Additive);
    EXPECT_TRUE(LogContains("Cannot load scene: Invalid scene name (empty string) and invalid build index -1"));
    // With a null name the build index identifies the scene, and the failure returns a null
    // operation besides the log entry.
    EXPECT_EQ(SceneManager::LoadSceneAsyncNameIndexInternal(nullptr, 3, false, false).ObjectStart(), nullptr);
    EXPECT_TRUE(LogContains("Scene with build index: 3 couldn't be loaded because it has not been added to the build settings.\nTo add a scene "
                            "to the build settings use the menu File->Build Settings..."));
}

TEST_F(OperationsAndScenes, SceneEventsRunOnlyWhenSet)
{
    // No handlers are set yet, so these three calls pass by not throwing.
    SceneManager::Internal_SceneLoaded(Scene{1}, LoadSceneMode::Single);
    SceneManager::Internal_SceneUnloaded(Scene{1});
    SceneManager::Internal_ActiveSceneChanged(Scene{1}, Scene{2});

    std::vector<std::string> seen;
    auto loaded = mr::New<SceneManager::SceneLoadedHandler>(
        mr::FromLambda([&seen](Scene s, LoadSceneMode m) { seen.push_back("loaded " + std::to_string(s.handle) + " " + std::to_string(int(m))); }));
    auto unloaded = mr::New<SceneManager::SceneUnloadedHandler>(mr::FromLambda([&seen](Scene s) { seen.push_back("unloaded " + std::to_string(s.handle)); }));
    auto changed = mr::New<SceneManager::ActiveSceneChangedHandler>(
        mr::FromLambda([&seen](Scene a, Scene b) { seen.push_back("changed " + std::to_string(a.handle) + ">" + std::to_string(b.handle)); }));
    SceneManager::sceneLoaded().Add(loaded);
    SceneManager::sceneUnloaded().Add(unloaded);
    SceneManager::activeSceneChanged().Add(changed);
    // Distinct handles 4 to 7 would expose a mixed-up event or swapped arguments; Additive shows
    // as 1 in the text.
    SceneManager::Internal_SceneLoaded(Scene{4}, LoadSceneMode::Additive);
    SceneManager::Internal_SceneUnloaded(Scene{5});
    SceneManager::Internal_ActiveSceneChanged(Scene{6}, Scene{7});
    // The events are static and the handlers capture a local by reference, so they must go before
    // this case ends.
    SceneManager::sceneLoaded().Remove(loaded);
    SceneManager::sceneUnloaded().Remove(unloaded);
    SceneManager::activeSceneChanged().Remove(changed);
    EXPECT_EQ(seen, (std::vector<std::string>{"loaded 4 1", "unloaded 5", "changed 6>7"}));
}
} // namespace

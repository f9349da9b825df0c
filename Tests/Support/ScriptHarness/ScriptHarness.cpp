/*
 * Runs scripts in a small engine set up in the test process, with frames advanced by hand. The
 * constructor brings up the scripting world, the message registry, the behaviour managers and a
 * delayed call manager, and the destructor takes them down with the runtime last. Tests make game
 * objects and scripts through the harness, which remembers them by instance id, and call Step to
 * run one frame. Scripts report back through an internal call that appends to the current
 * harness's event list, which TakeEvents empties. Managers, clocks and the current harness are
 * process-wide, so harnesses should not overlap.
 */
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

#include <algorithm>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ObjectLifecycleScriptingBridge.h"
#include "Runtime/Mono/ScriptOrderTable.h"
#include "Runtime/SceneManager/SceneUnloading.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace ScriptHarness
{
namespace
{
// The internal call is a static function without a harness argument, so it finds its target here.
Harness* g_CurrentHarness = nullptr;
// The manager slot that the constructor fills and the destructor empties; both must use the same
// index.
constexpr int kHarnessDelayedCallManagerIndex = 8;

// The real-time clock of the harness's time manager.
double g_HarnessRealTime = 0.0;
double ReadHarnessRealTime()
{
    // Installed as a plain function pointer, which is why the time it returns is a global that
    // Step advances.
    return g_HarnessRealTime;
}

std::vector<std::string> HarnessAssemblies(std::vector<std::string> extra)
{
    std::vector<std::string> names = ScriptingTestHarness::DefaultAssemblies();
    names.push_back("ScriptFixture.dll");
    names.insert(names.end(), extra.begin(), extra.end());
    return names;
}
} // namespace

void Harness::RecordFromScript(mr::String text)
{
    // A script that records while no harness is current is ignored.
    Harness* harness = g_CurrentHarness;
    if (harness == nullptr)
        return;
    // A null managed string is recorded as an empty event, so the number of events still matches
    // the number of calls.
    std::string tag = text ? text.ToUtf8() : std::string();
    // Stored before the callback runs, so an onRecord that calls TakeEvents gets this event too.
    harness->m_Events.push_back(tag);
    if (harness->onRecord)
        harness->onRecord(tag);
}

Harness::Harness(std::vector<std::string> extraAssemblies) : Harness(std::move(extraAssemblies), {})
{
}

Harness::Harness(std::vector<std::string> extraAssemblies, const std::function<void(TypeManager&)>& registerTypes)
{
    // Set before any managed code can run, so that records made during start-up already reach this
    // harness.
    g_CurrentHarness = this;
    Scripting::RegisterInternalCall("ScriptFixture.Recorder::Record", &Harness::RecordFromScript);
    m_World = std::make_unique<ScriptingTestHarness::ScriptingWorld>(HarnessAssemblies(std::move(extraAssemblies)), registerTypes);
    GameObject::InitializeClass();
    InitializeBehaviourManagers();
    // The start-up pass makes the message registry (it runs each step once per program).
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    MessageHandler& handler = GetMessageHandler();
    // The registry exists only after the start-up pass above. MonoBehaviour sets itself up between
    // Initialize and ResolveCallbacks, so keep the three in this order.
    handler.Initialize(&ClassType::Object);
    MonoBehaviour::InitializeClass();
    handler.ResolveCallbacks();

    m_DelayedCalls = static_cast<DelayedCallManager*>(
        Object::Produce(&ClassType::DelayedCallManager, &ClassType::DelayedCallManager, 0, kMemManager, kCreateObjectDefault));
    SetGameManager(kHarnessDelayedCallManagerIndex, m_DelayedCalls);
    // Delayed calls follow the harness's own clock, which moves only in Step. The earlier clock is
    // kept for the destructor.
    m_PreviousClock = SetDelayedCallClock(&m_Clock);
    InitializeScriptOrderTable();
    InstallScriptingPersistence();
    InstallObjectLifecycleScripting();
}

Harness::~Harness()
{
    for (size_t i = m_GameObjects.size(); i-- > 0;)
    {
        if (Object* object = Object::IDToPointer(m_GameObjects[i]))
            Destroy(*static_cast<GameObject*>(object));
    }
    // Newest first, so a scriptable object goes before its MonoScript, which was recorded earlier.
    // Looking up the id skips objects that a test has already destroyed.
    for (size_t i = m_Objects.size(); i-- > 0;)
    {
        if (Object* object = Object::IDToPointer(m_Objects[i]))
            DeleteObjectInternal(object);
    }
    // Runs once the objects are gone but while the runtime is still up, since the releases concern
    // managed objects.
    Coroutine::DrainManagedReleases();
    // Still in its slot unless a test released every object.
    if (m_DelayedCalls != nullptr && GetGameManagerIfExists(kHarnessDelayedCallManagerIndex) == m_DelayedCalls)
        DeleteObjectInternal(m_DelayedCalls);
    SetGameManager(kHarnessDelayedCallManagerIndex, nullptr);
    // Also detaches the delayed calls from m_Time if UseTimeManager had made it their clock, so
    // this must come before m_Time is deleted.
    SetDelayedCallClock(m_PreviousClock);
    if (m_Time != nullptr)
    {
        // The slot is emptied first, so that it never holds a deleted manager.
        SetGameManager(kTimeManagerIndex, nullptr);
        DeleteObjectInternal(m_Time);
        SetTimeManagerClock(m_PreviousTimeClock);
    }
    UninstallObjectLifecycleScripting();
    UninstallScriptingPersistence();
    CleanupScriptOrderTable();
    ClearScriptMethodNameCache();
    MonoBehaviour::CleanupClass();
    GetMessageHandler().Cleanup();
    CleanupBehaviourManagers();
    GameObject::CleanupClass();
    // The cleanups above may still touch managed classes and methods, so the runtime goes after
    // them.
    m_World.reset();
    // Leaves the pointer alone if another harness has become current since.
    if (g_CurrentHarness == this)
        g_CurrentHarness = nullptr;
}

GameObject& Harness::NewGameObject(const char* name, bool active)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name);
    Object* transform = Object::Produce(&ClassType::Transform, &ClassType::Transform, 0, kMemBaseObject, kCreateObjectDefault);
    transform->Reset();
    gameObject->AddComponentInternal(static_cast<Component*>(transform));
    // Activated only after the transform is attached, so activation sees a complete object.
    if (active)
        gameObject->Activate();
    // Ids are kept and not pointers: a destroyed object's id looks up to null, while its pointer
    // would dangle.
    m_GameObjects.push_back(gameObject->GetInstanceID());
    return *gameObject;
}

MonoScript& Harness::ScriptFor(ScriptingClassPtr klass)
{
    // One MonoScript serves each class while it lives, so two behaviours of a class share it. Ids
    // of deleted scripts are passed over, and a new script is then made.
    for (int32_t id : m_Objects)
    {
        Object* object = Object::IDToPointer(id);
        if (object != nullptr && object->IsDerivedFrom(&ClassType::MonoScript) && static_cast<MonoScript*>(object)->GetClass() == klass)
            return *static_cast<MonoScript*>(object);
    }
    MonoScript* script = MonoScript::CreateForClass(klass);
    m_Objects.push_back(script->GetInstanceID());
    return *script;
}

MonoBehaviour* Harness::AddScript(GameObject& gameObject, ScriptingClassPtr klass, bool enabled)
{
    MonoScript& script = ScriptFor(klass);
    MonoBehaviour* behaviour =
        static_cast<MonoBehaviour*>(Object::Produce(&ClassType::MonoBehaviour, &ClassType::MonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->Reset();
    // The owner is set only while SetScript runs and is cleared again, so that
    // AddComponentInternal attaches the behaviour as one that has no owner yet.
    behaviour->SetGameObjectInternal(&gameObject);
    behaviour->SetScript(script.GetInstanceID());
    behaviour->SetGameObjectInternal(nullptr);
    // Switched off before it is attached, so an active game object does not take it in as enabled.
    if (!enabled)
        behaviour->SetEnabled(false);
    gameObject.AddComponentInternal(behaviour);
    return behaviour;
}

MonoBehaviour* Harness::NewScriptableObject(ScriptingClassPtr klass)
{
    MonoScript& script = ScriptFor(klass);
    MonoBehaviour* behaviour =
        static_cast<MonoBehaviour*>(Object::Produce(&ClassType::MonoBehaviour, &ClassType::MonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->Reset();
    behaviour->SetScript(script.GetInstanceID());
    // No game object will attach this behaviour, so the load step is called directly once the
    // script is set.
    behaviour->AfterLoad(4);
    // Recorded here because no game object owns it; a behaviour from AddScript is deleted with its
    // game object instead.
    m_Objects.push_back(behaviour->GetInstanceID());
    return behaviour;
}

void Harness::Destroy(GameObject& gameObject)
{
    // Read now, as the object is gone by the time its id is erased.
    const int32_t id = gameObject.GetInstanceID();
    // Children first, and the transform unlinked from its parent, so that no surviving transform
    // keeps a destroyed child in its list (its next activation walk would reach freed memory).
    if (Transform* transform = gameObject.QueryTransform())
    {
        // Each recursive call unlinks the child from this transform, which is what shrinks the
        // count and ends the loop. Taking the last child leaves the others in place.
        while (transform->GetChildrenCount() > 0)
        {
            GameObject* child = transform->GetChild(transform->GetChildrenCount() - 1)->GetGameObject();
            // A child without a game object could not be destroyed here and would keep the loop
            // running forever.
            if (child == nullptr)
                break;
            Destroy(*child);
        }
        transform->RemoveFromParentForDestroy();
    }
    // Deactivation and the destroy notice come while all components still exist, so callbacks can
    // reach their siblings.
    gameObject.Deactivate(0);
    gameObject.WillDestroyGameObject();
    for (int i = gameObject.GetComponentCount(); i-- > 0;)
    {
        if (Component* component = gameObject.GetComponentPtrAtIndex(i))
            DeleteObjectInternal(component);
    }
    // The components are deleted by now; clearing the array keeps the game object's own deletion
    // from meeting stale pointers.
    gameObject.GetComponentArrayInternal().clear();
    DeleteObjectInternal(&gameObject);
    // Does nothing for an object that the harness did not create, such as one made by a script.
    std::erase(m_GameObjects, id);
}

void Harness::DestroyObject(MonoBehaviour& scriptObject)
{
    const int32_t id = scriptObject.GetInstanceID();
    scriptObject.WillDestroyComponent();
    DeleteObjectInternal(&scriptObject);
    std::erase(m_Objects, id);
}

TimeManager& Harness::UseTimeManager()
{
    if (m_Time == nullptr)
    {
        // Later calls return the same manager, and the clock is saved just once, so the destructor
        // restores the one from before the harness.
        m_PreviousTimeClock = SetTimeManagerClock(&ReadHarnessRealTime);
        g_HarnessRealTime = 0.0;
        m_Time = static_cast<TimeManager*>(Object::Produce(&ClassType::TimeManager, &ClassType::TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->Reset();
        SetGameManager(kTimeManagerIndex, m_Time);
        m_Time->ResetTime(true);
        // From here the delayed calls follow the time manager. The returned clock is dropped,
        // because the constructor has already saved the one to restore.
        SetDelayedCallClock(m_Time);
    }
    return *m_Time;
}

void Harness::UnloadScene()
{
    // Marking comes before the unload, and the same list is handed back afterwards so that exactly
    // those objects are unmarked.
    const std::vector<Object*> marked = MarkKeptAcrossLoads();
    UnloadSceneObjects();
    UnmarkKeptAcrossLoads(marked);
}

void Harness::DestroyAllObjects()
{
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::GameObject, gameObjects, true);
    std::vector<GameObject*> ordered;
    for (Object* object : gameObjects)
        ordered.push_back(static_cast<GameObject*>(object));
    auto depth = [](GameObject* g) { return g->QueryTransform() != nullptr ? g->QueryTransform()->GetDepth() : 0; };
    // Deepest first, so children go before their parents. Objects of equal depth keep the order in
    // which they were found.
    std::stable_sort(ordered.begin(), ordered.end(), [&](GameObject* a, GameObject* b) { return depth(a) > depth(b); });
    // Destroying one object can take others with it through callbacks, so the loop below looks up
    // each id anew and skips those already gone.
    std::vector<int32_t> ids;
    for (GameObject* g : ordered)
        ids.push_back(g->GetInstanceID());
    for (int32_t id : ids)
    {
        if (Object* object = Object::IDToPointer(id))
        {
            GameObject& g = *static_cast<GameObject*>(object);
            if (Transform* t = g.QueryTransform())
                t->RemoveFromParentForDestroy();
            Destroy(g);
        }
    }
    dynamic_array<Object*> scripts(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::MonoScript, scripts, true);
    for (Object* script : scripts)
    {
        // The id is erased before the script is deleted, as it has to be read from the live
        // object.
        std::erase(m_Objects, script->GetInstanceID());
        DeleteObjectInternal(script);
    }
}

void Harness::Step(float dt)
{
    // A collection before the frame brings out managed objects that nothing keeps alive.
    if (collectEachFrame)
        mirrak_gc_collect(0);
    // The harness clock moves on even when a time manager is in use; the time manager gets its
    // time from the global real time.
    ++m_Clock.frameCount;
    m_Clock.frameTime += dt;
    if (m_Time != nullptr)
    {
        g_HarnessRealTime += dt;
        m_Time->Update();
    }
    m_DelayedCalls->Update(DelayedCallManager::kRunStartupFrame);
    if (m_Time != nullptr)
    {
        while (m_Time->StepFixedTime())
        {
            GetFixedBehaviourManager()->Update();
            m_DelayedCalls->Update(DelayedCallManager::kRunFixedFrameRate);
        }
    }
    else
    {
        // Runs as many fixed steps as fit into the frame time. With a fixedDelta of 0.02 and a
        // frame time of 0.05 it steps to 0.02 and 0.04, and the remaining 0.01 counts towards the
        // next frame. The small tolerance stops rounding from delaying a step that is just due.
        while (m_Clock.fixedTime + fixedDelta <= m_Clock.frameTime + 1e-9)
        {
            m_Clock.fixedTime += fixedDelta;
            // The flag covers both the behaviours and the delayed calls of the step, and is off
            // again for the rest of the frame.
            m_Clock.inFixedStep = true;
            GetFixedBehaviourManager()->Update();
            m_DelayedCalls->Update(DelayedCallManager::kRunFixedFrameRate);
            m_Clock.inFixedStep = false;
        }
    }
    GetBehaviourManager()->Update();
    m_DelayedCalls->Update(DelayedCallManager::kRunDynamicFrameRate);
    GetLateBehaviourManager()->Update();
    // Dynamic calls get a second pass after the late behaviours, and the end-of-frame calls come
    // last.
    m_DelayedCalls->Update(DelayedCallManager::kRunDynamicFrameRate);
    m_DelayedCalls->Update(DelayedCallManager::kEndOfFrame);
}

std::vector<std::string> Harness::TakeEvents()
{
    std::vector<std::string> events;
    // Swapping leaves the member empty, so each call returns only the events recorded since the
    // one before.
    events.swap(m_Events);
    return events;
}
} // namespace ScriptHarness

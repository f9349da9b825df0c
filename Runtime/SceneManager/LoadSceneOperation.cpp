/*
 * Loads one scene in two halves. On the loading thread RunOnLoadingThread reads the preload list,
 * the shared-assets file and the level file, sending large assets to the early queues and the
 * scene's own objects to m_Queues. On the main thread IntegrateStep drains the early queues, then
 * IntegrateOnMainThreadSliced walks m_FinalPhase from kFinalBegin to kFinalDone. The phase, the
 * cursor and the broadcast position are members, so a call that runs out of time is resumed by the
 * next one.
 */
#include "Runtime/SceneManager/LoadSceneOperation.h"

#include <algorithm>
#include <vector>

#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/SceneManager/PreloadData.h"
#include "Runtime/SceneManager/PreloadManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "Runtime/SceneManager/SceneUnloading.h"
#include "Runtime/Serialize/LoadIntegrationQueues.h"
#include "Runtime/Serialize/PersistentManager.h"

MessageIdentifier kLevelWasLoaded("OnLevelWasLoaded", MessageIdentifier::kSendToScripts, &MessageParameterType::Int);

namespace LoadSceneOperationDetail
{
LoadSceneOperation::KeyboardHideFunction g_KeyboardHide = nullptr;
constexpr int kPhysicsManagerIndex = 9;

bool IsTypeDerivedFrom(const TypeRecord* type, const TypeRecord& base)
{
    // A null type counts as derived from nothing, so objects of unknown class fail both the
    // manager test and the large-asset test.
    return type != nullptr && IsDerivedFromRuntimeIndex(type->runtimeTypeIndex, base.runtimeTypeIndex, base.descendantCount);
}

// Objects integrated one by one as they arrive rather than with the scene.
bool IsLargeAsset(const TypeRecord* type)
{
    for (const TypeRecord* base : {&ClassType::Material, &ClassType::Sprite, &ClassType::AnimationClip, &ClassType::Texture, &ClassType::AudioClip,
             &ClassType::Mesh})
        if (IsTypeDerivedFrom(type, *base))
            return true;
    return false;
}

void PushIDs(BlockFifo& queue, const std::vector<int32_t>& ids)
{
    for (int32_t id : ids)
        queue.Push(id);
}
} // namespace LoadSceneOperationDetail

LoadSceneOperation::LoadSceneOperation(MemLabelId label)
    : LoadOperation(label), m_LevelFile(kMemString), m_Queues(ONDREL_NEW(LoadIntegrationQueues, label)(label)), m_BroadcastTargets(label)
{
}

LoadSceneOperation::~LoadSceneOperation()
{
    // Still set only if the final integration did not reach kFinalFinish, which deletes the queues
    // and clears the pointer.
    if (m_Queues != nullptr)
        ONDREL_DELETE(m_Queues, GetMemoryLabel());
    if (m_Scene != nullptr)
        m_Scene->Release();
}

// Returns the function that was set before, so a caller can put it back later.
LoadSceneOperation::KeyboardHideFunction LoadSceneOperation::SetKeyboardHideFunction(KeyboardHideFunction function)
{
    KeyboardHideFunction previous = LoadSceneOperationDetail::g_KeyboardHide;
    LoadSceneOperationDetail::g_KeyboardHide = function;
    return previous;
}

void LoadSceneOperation::SetScene(SceneRecord* scene)
{
    // The new reference is taken before the old one is dropped: when the same scene is set again,
    // releasing first could free it while it is still needed.
    if (scene != nullptr)
        scene->Retain();
    if (m_Scene != nullptr)
        m_Scene->Release();
    m_Scene = scene;
}

void LoadSceneOperation::ReportTimings(float performMs, float integrateMs, float slicedMs, float totalMs)
{
    EngineCallbackLists::Get().sceneLoadTimings.Invoke(
        m_Scene != nullptr ? m_Scene->GetBuildIndex() : -1, performMs, integrateMs, slicedMs, totalMs, m_Scene != nullptr ? m_Scene->GetName().c_str() : "");
}

// Reads in dependency order: the preload list first, then the rest of the shared-assets file, then
// the level file. Without a manager or a scene it sets the progress and ends with m_Queues left
// empty.
void LoadSceneOperation::RunOnLoadingThread()
{
    using namespace LoadSceneOperationDetail;
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr || m_Scene == nullptr)
    {
        SetProgress(0.9f);
        return;
    }
    EarlyIntegrationQueues& early = GetEarlyIntegrationQueues();
    const core::string& sharedAssets = m_Scene->GetSharedAssetsName();

    // The preload list of the shared-assets file: its preload data's list, or the slice of a
    // loaded bundle stored there that belongs to this scene; anything else at local id 1 gives none.
    std::vector<int32_t> preload;
    if (!sharedAssets.empty())
    {
        // Tried in order: an object already found under this id, a bundle's slice for the scene
        // path, and last a read from the file. An id of 0 skips all three and leaves the preload
        // list empty.
        const int32_t id = manager->PathAndPathIDToInstanceID(sharedAssets, 1);
        Object* object = id != 0 ? Object::IDToPointerThreadSafe(id, true) : nullptr;
        dynamic_array<int32_t> bundleSlice(kMemTempAlloc);
        const bool fromBundle = object == nullptr && id != 0 && GetAssetBundleManager().CollectScenePreloadSlice(id, m_Scene->GetPath(), bundleSlice);
        if (fromBundle)
            preload.assign(bundleSlice.begin(), bundleSlice.end());
        else if (object == nullptr && id != 0)
            object = manager->ReadObjectThreaded(id);
        // The cast gives null both for a null object and for an object of another class, so a list
        // already taken from a bundle slice stays untouched.
        PreloadData* data = dynamic_cast<PreloadData*>(object);
        if (data != nullptr)
        {
            dynamic_array<int32_t> ids(kMemTempAlloc);
            for (const PPtr<Object>& asset : data->m_Assets)
                ids.push_back(asset.GetInstanceID());
            dynamic_array<core::string> dependencies(kMemTempAlloc);
            for (const core::string& name : data->m_Dependencies)
                dependencies.push_back(name);
            if (!ids.empty())
                GetAssetBundleManager().CollectPreloadDependencies(nullptr, dependencies, ids, false, false);
            preload.assign(ids.begin(), ids.end());
        }
    }

    // An error recorded for the level file is logged here but does not end the load; the steps
    // below go on with whatever the file lists.
    const core::string loadError = manager->GetLoadError(m_LevelFile);
    if (!loadError.empty())
        ErrorString(loadError);

    // sceneObjectPositions holds indices into keptPathIDs, not ids, because instance ids are known
    // only after the load. If the file lists a global manager, a mesh and a game object,
    // keptPathIDs gets the last two and sceneObjectPositions gets 1; later keptIDs[1] is the game
    // object's instance id.
    std::vector<int64_t> keptPathIDs;
    std::vector<size_t> sceneObjectPositions;
    {
        manager->LockManager();
        std::vector<int64_t> pathIDs;
        std::vector<const TypeRecord*> classes;
        manager->ListObjectsAndClassesOfFile(m_LevelFile, pathIDs, classes);
        for (size_t i = 0; i < pathIDs.size(); ++i)
        {
            const TypeRecord* type = i < classes.size() ? classes[i] : nullptr;
            // Project-wide managers come from their own file, never from a scene.
            if (IsTypeDerivedFrom(type, ClassType::GlobalGameManager))
                continue;
            // An object of unknown class is still loaded, but is not counted among the scene
            // objects taken into m_Queues.
            if (type != nullptr && !IsLargeAsset(type))
                sceneObjectPositions.push_back(keptPathIDs.size());
            keptPathIDs.push_back(pathIDs[i]);
        }
        manager->UnlockManager();
    }

    LoadProgress progress;
    // The scale of 0.9 matches the value set at the end of this method; 1.0 is set in
    // kFinalFinish. With 30 kept level objects and 10 preload entries the total is 40. Objects
    // found only by reading the whole shared-assets file are not in that total.
    progress.progress = GetProgressTarget();
    progress.scale = 0.9f;
    progress.total = static_cast<float>(keptPathIDs.size() + preload.size());
    progress.callbacks.push_back({&OnObjectLoadedThreaded, &early});
    manager->LoadObjectsThreaded(preload.data(), preload.size(), &progress, false);

    if (!sharedAssets.empty())
        manager->LoadFileCompletelyThreaded(sharedAssets, nullptr, nullptr, -1, false, &progress);
    // These ids are pushed from the loading thread, as are those from the load callback, which
    // keeps the object queue to its one allowed producer.
    std::vector<int32_t> pending;
    manager->ListPendingInQueueOrder(pending);
    PushIDs(early.objectQueue, pending);

    // The lock is held from the read of the level file until its objects are sorted, so the main
    // thread cannot integrate a scene object early, in the gap before TakePendingIntoQueues claims
    // it.
    manager->LockManager();
    // Runs parallel to keptPathIDs: the load fills in the instance id for each path id at the same
    // index, and the loop below relies on that.
    std::vector<int32_t> keptIDs(keptPathIDs.size(), 0);
    if (!keptPathIDs.empty())
        manager->LoadFileCompletelyThreaded(m_LevelFile, keptPathIDs.data(), keptIDs.data(), static_cast<int>(keptPathIDs.size()), true, &progress);
    std::vector<int32_t> sceneObjects;
    sceneObjects.reserve(sceneObjectPositions.size());
    for (size_t position : sceneObjectPositions)
        sceneObjects.push_back(keptIDs[position]);
    // Taken before the pending list is read again, so that list holds what is left over for the
    // early queue, while the scene objects wait for the final integration.
    manager->TakePendingIntoQueues(sceneObjects.data(), sceneObjects.size(), *m_Queues);
    pending.clear();
    manager->ListPendingInQueueOrder(pending);
    PushIDs(early.objectQueue, pending);
    ReleaseFileStreams();
    manager->UnlockManager();
    SetProgress(0.9f);
}

// Uses m_Scene and the manager without a null check; RunOnLoadingThread has tested both before it
// gets here. Files in the keep-open set stay loaded.
void LoadSceneOperation::ReleaseFileStreams()
{
    PersistentManager* manager = GetPersistentManagerPtr();
    const core::string* paths[] = {&m_LevelFile, &m_Scene->GetSharedAssetsName()};
    for (const core::string* path : paths)
    {
        if (!path->empty() && !manager->IsPathInKeepOpenSet(*path))
            manager->UnloadFile(*path, false);
    }
}

bool LoadSceneOperation::IntegrateStep(int budgetMs)
{
    // Returning true before the status is kLoaded does not finish the operation, since
    // PreloadManager::IntegrationStep checks the status as well. Once it is kLoaded, the first
    // step with empty queues returns false and the next one returns true.
    if (!IntegrateQueues(budgetMs))
        return false;
    // The final integration comes at least one step after the loading thread finished.
    if (GetStatus() == kLoaded && !m_DelayedOneStep)
    {
        m_DelayedOneStep = true;
        return false;
    }
    return true;
}

void LoadSceneOperation::IntegrateOnMainThread()
{
    // Zero means no deadline, so the phases follow one another within this single call.
    IntegrateOnMainThreadSliced(0);
}

namespace LoadSceneOperationDetail
{
bool PreloadDeadlineExpired(void* deadlineNanoseconds)
{
    return GetPreloadClock().NowNanoseconds() >= *static_cast<const uint64_t*>(deadlineNanoseconds);
}
} // namespace LoadSceneOperationDetail

// The final integration in its order (the world replaced, the objects registered, the level
// managers found, the objects awakened, the clean-up, the loaded message, the scene finished). Each
// call runs phases until one ends past the deadline; the registering, the awakening and the message
// go item by item and stop at the deadline themselves, and the clean-up, whose passes over the
// whole world cannot stop, begins only a call of its own, so one call costs about the budget
// whatever the scene's size.
bool LoadSceneOperation::IntegrateOnMainThreadSliced(uint64_t deadlineNanoseconds)
{
    using namespace LoadSceneOperationDetail;
    // The deadline holds the address of this local, so it is valid for the current call alone; a
    // resumed call builds its own.
    uint64_t deadlineValue = deadlineNanoseconds;
    IntegrationDeadline deadline;
    if (deadlineNanoseconds != 0)
    {
        deadline.expired = &PreloadDeadlineExpired;
        deadline.userData = &deadlineValue;
    }
    EngineCallbackLists& lists = EngineCallbackLists::Get();
    bool ranPhase = false;
    for (;;)
    {
        switch (m_FinalPhase)
        {
            case kFinalBegin:
                GetRuntimeSceneManager().BeginIntegration(m_Scene);
                // The loading thread has finished with this operation by now and IntegrateStep has
                // reported both queues empty, which is what releasing their blocks requires.
                ReleaseEarlyIntegrationBlocks();
                lists.loadStep.Invoke(1);
                if (m_Mode != kSceneLoadAdditive)
                    ReplaceWorld();
                m_Cursor = LoadIntegrationQueues::Cursor();
                m_FinalPhase = kFinalRegister;
                break;
            case kFinalRegister:
                // On false the phase stays as it is and m_Cursor keeps the place, so the next call
                // continues with the first object not yet registered.
                if (!m_Queues->RegisterSome(m_Cursor, deadline))
                    return false;
                // Registering and awakening share this cursor. Without the reset, the awakening
                // would start where the registering ended.
                m_Cursor = LoadIntegrationQueues::Cursor();
                m_FinalPhase = kFinalLevelManagers;
                break;
            case kFinalLevelManagers:
                m_Scene->FindOrCreateLevelManagers(m_Queues);
                if (m_Mode != kSceneLoadAdditive)
                    m_Scene->InstallLevelManagers();
                lists.beforeAwake.Invoke(m_Scene->GetHandle(), *m_Queues, m_Mode);
                m_FinalPhase = kFinalAwake;
                break;
            case kFinalAwake:
                if (!m_Queues->IntegrateSortedByIDSome(m_Cursor, deadline))
                    return false;
                m_FinalPhase = kFinalAfterAwake;
                break;
            // When this returns early the phase does not change. The next call enters with
            // ranPhase false and therefore starts the clean-up even if its own budget is small, so
            // the integration cannot stall here.
            case kFinalAfterAwake:
                // Begun after the last awakening of this call it would take the call that much
                // past its deadline.
                if (ranPhase && deadlineNanoseconds != 0)
                    return false;
                lists.afterAwake.Invoke(m_Scene->GetHandle(), *m_Queues, m_Mode);
                // An additive load leaves the rest of the world in place, so it skips the
                // clean-up, the loaded message and the level-loaded steps and goes straight to the
                // finish.
                if (m_Mode == kSceneLoadAdditive)
                {
                    lists.loadStep.Invoke(1);
                    m_FinalPhase = kFinalFinish;
                    break;
                }
                CleanupAfterSceneLoad();
                lists.loadStep.Invoke(1);
                m_BroadcastNext = 0;
                m_BroadcastTargets.clear_and_free();
                // For the first scene the target list stays empty: the next phase sends no message
                // but still runs the level-loaded list and the time manager's step.
                if (m_Mode != kSceneLoadFirstScene)
                    CollectGameObjectsForBroadcast(m_BroadcastTargets);
                m_FinalPhase = kFinalLevelLoadedMessage;
                break;
            case kFinalLevelLoadedMessage:
            {
                MessageData data;
                data.type = &MessageParameterType::Int;
                data.intValue = m_Scene->GetBuildIndex();
                // Sends in batches with a look at the clock between them. If a batch were 100 and
                // there were 250 targets, it would send 100, 100 and 50 and check after the first
                // two. No check follows the last batch, so the closing steps run in the same call.
                while (m_BroadcastNext < m_BroadcastTargets.size())
                {
                    const size_t count = std::min(LoadIntegrationQueues::kItemsPerDeadlineCheck, m_BroadcastTargets.size() - m_BroadcastNext);
                    SendMessageToGameObjects(kLevelWasLoaded, data, m_BroadcastTargets.data() + m_BroadcastNext, count);
                    // Advanced before the deadline test, so a resumed call does not send the
                    // message twice to the same objects.
                    m_BroadcastNext += count;
                    if (m_BroadcastNext < m_BroadcastTargets.size() && deadline.Expired())
                        return false;
                }
                m_BroadcastTargets.clear_and_free();
                lists.levelLoaded.Invoke();
                if (TimeManager* time = GetTimeManagerIfExists())
                    time->DidLoadLevel();
                if (m_Mode == kSceneLoadFirstScene)
                {
                    lists.loadStep.Invoke(1);
                    if (GameManager* physics = GetGameManagerIfExists(kPhysicsManagerIndex))
                        physics->AfterLoad(0);
                }
                m_FinalPhase = kFinalFinish;
                break;
            }
            case kFinalFinish:
                lists.loadStep.Invoke(1);
                GetRuntimeSceneManager().FinishIntegration(m_Scene, m_Mode);
                if (m_Mode == kSceneLoadFirstScene)
                    RuntimeInitializeOnLoadManager::AfterSceneLoadCallback(m_Mode);
                // Deleted after the scene manager has finished the scene. The pointer is cleared
                // so that the destructor does not delete the queues again and
                // GetLoadIntegrationQueues returns null from here on.
                ONDREL_DELETE(m_Queues, GetMemoryLabel());
                m_Queues = nullptr;
                SetProgress(1.0f);
                m_FinalPhase = kFinalDone;
                return true;
            default:
                return true;
        }
        // m_FinalPhase already names the next phase at this point, so returning false here repeats
        // nothing.
        ranPhase = true;
        if (deadline.Expired())
            return false;
    }
}

void LoadSceneOperation::ReplaceWorld()
{
    using namespace LoadSceneOperationDetail;
    if (g_KeyboardHide != nullptr)
        g_KeyboardHide();

    // The hierarchies kept across loads carry hide flag 4 while the old world goes.
    const std::vector<Object*> marked = MarkKeptAcrossLoads();
    EngineCallbackLists::Get().loadStep.Invoke(1);
    if (IAudio* audio = GetIAudio())
        audio->NotifySampleProvidersWorldReplaced();
    UnloadSceneObjects();
    // Has to come after the unload: with the flag cleared earlier, the kept hierarchies would look
    // like any other part of the old world and be destroyed with it.
    UnmarkKeptAcrossLoads(marked);
}

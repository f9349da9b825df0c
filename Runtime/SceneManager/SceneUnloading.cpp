/*
 * Destroys the game objects of the old scenes and refreshes the engine afterwards. Hide flag 4
 * decides what survives: marking sets it on the kept hierarchies, collection passes over whatever
 * carries it, and unmarking clears it again, so marking has to come before the unload and
 * unmarking after it. The unload works from a list of instance ids, destroys roots before the
 * rest, and only then lets the scene manager drop its loaded scenes.
 */
#include "Runtime/SceneManager/SceneUnloading.h"

#include <set>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Interfaces/IParticleSystem.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/SceneManager/PreloadManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Transform/Transform.h"

namespace SceneUnloadingDetail
{
constexpr uint32_t kKeptAcrossLoadsHideFlag = 4;
constexpr int kPhysicsManagerIndex = 9;
constexpr int32_t kSceneLoadDelayedCallMask = 16;
} // namespace SceneUnloadingDetail

void CollectSceneGameObjects(dynamic_array<int32_t>& instanceIDs)
{
    dynamic_array<int32_t> all(kMemTempAlloc);
    Object::FindAllObjectsOfType(&ClassType::GameObject, all);
    for (int32_t id : all)
    {
        Object* object = Object::IDToPointer(id);
        // The flag is one bit: hide flags 6 contain it and are skipped, hide flags 3 do not.
        if (object == nullptr || object->IsPersistent() || (object->GetHideFlags() & SceneUnloadingDetail::kKeptAcrossLoadsHideFlag) != 0)
            continue;
        instanceIDs.push_back(id);
    }
}

std::vector<Object*> MarkKeptAcrossLoads()
{
    std::set<int32_t> kept;
    GetRuntimeSceneManager().CollectDontDestroyOnLoadObjects(kept);
    std::vector<Object*> marked;
    for (int32_t id : kept)
    {
        Object* object = Object::IDToPointer(id);
        // Objects that already carry the flag stay out of the list, so unmarking does not strip a
        // flag that was there before: flags 1 become 5 and later 1 again, while 5 stays 5.
        if (object != nullptr && (object->GetHideFlags() & SceneUnloadingDetail::kKeptAcrossLoadsHideFlag) == 0)
        {
            object->SetHideFlags(object->GetHideFlags() | SceneUnloadingDetail::kKeptAcrossLoadsHideFlag);
            marked.push_back(object);
        }
    }
    return marked;
}

// The pointers are used without a lookup, so the marked objects must still exist.
void UnmarkKeptAcrossLoads(const std::vector<Object*>& marked)
{
    for (Object* object : marked)
        object->SetHideFlags(object->GetHideFlags() & ~SceneUnloadingDetail::kKeptAcrossLoadsHideFlag);
}

void UnloadSceneObjects()
{
    if (GfxDevice* device = GetGfxDevice())
        device->SyncPendingJobFences();
    IPreloadClock& clock = GetPreloadClock();
    const uint64_t start = clock.NowNanoseconds();
    dynamic_array<int32_t> ids(kMemTempAlloc);
    CollectSceneGameObjects(ids);
    // Roots first, so their children go with them; what is left goes in the second pass.
    for (int32_t id : ids)
    {
        // Looked up again for each id, since destroying an earlier root may have taken this object
        // with it.
        Object* object = Object::IDToPointer(id);
        if (object == nullptr || !object->IsDerivedFrom(&ClassType::GameObject))
            continue;
        Transform* transform = static_cast<GameObject*>(object)->QueryTransform();
        // An object without a transform counts as a root.
        if (transform == nullptr || transform->GetParent() == nullptr)
            DestroyObjectHighLevel(object);
    }
    for (int32_t id : ids)
        DestroyObjectHighLevel(Object::IDToPointer(id));
    if (RuntimeSceneManager* manager = GetRuntimeSceneManagerIfExists())
        manager->DropLoadedScenes();
    EngineCallbackLists::Get().sceneObjectsUnloaded.Invoke();
    // Nanoseconds to seconds to milliseconds: 2,500,000 ns becomes 2.5 ms.
    const double elapsedMs = static_cast<double>(clock.NowNanoseconds() - start) * 1e-9 * 1000.0;
    PrintfConsole("UnloadTime: %f ms\n", elapsedMs);
}

void CleanupAfterSceneLoad()
{
    EngineCallbackLists::Get().afterSceneLoadCleanup.Invoke();
    if (GfxDevice* device = GetGfxDevice())
        device->InvalidateState();
    // Messages limited to one appearance can be logged again after this load.
    ClearLogMessageOnceSet();
    if (Scripting::IsRuntimeInitialized())
        Scripting::CollectGarbage();
    if (GameManager* physics = GetGameManagerIfExists(SceneUnloadingDetail::kPhysicsManagerIndex))
        physics->AfterLoad(0);
    if (DelayedCallManager* delayed = GetDelayedCallManager())
        delayed->Update(SceneUnloadingDetail::kSceneLoadDelayedCallMask);
    // Every free temporary goes: the new scene's needs differ from the old one's.
    GetRenderBufferManager().GarbageCollect(0);
    // Skipped, like the physics and delayed-call steps above, when the manager does not exist.
    if (QualitySettings* quality = GetQualitySettingsIfExists())
        quality->ApplySettings();
}

#include "Runtime/Misc/EngineInitialization.h"

#include <algorithm>

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/IPersistentManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lighting/Skybox.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ObjectLifecycleScriptingBridge.h"
#include "Runtime/Mono/ScriptOrderTable.h"
#include "Runtime/Mono/ScriptingTypeTables.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/SceneManager/SceneUnloading.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

namespace EngineInitializationDetail
{
constexpr uint32_t kKeptAcrossLoadsHideFlag = 4;
constexpr int kGraphicsSettingsIndex = 6;
constexpr int kLastManagerToRelease = 27;
bool g_GraphicsInitialized = false;

// Walks the graphics settings' shader list: the built-in effects' shaders and the always-included
// ones are resolved, so each is loaded and stays known to the list's users. References that
// resolve to nothing are skipped.
void WalkGraphicsSettingsShaders()
{
    GraphicsSettings* settings = GetGraphicsSettingsIfExists();
    if (settings == nullptr)
        return;
    for (const BuiltinShaderSettings& builtin : settings->m_BuiltinShaders)
        if (builtin.m_Shader.instanceID != 0)
            builtin.m_Shader.Dereference();
    for (const ShaderPPtr& shader : settings->m_AlwaysIncludedShaders)
        if (shader.instanceID != 0)
            shader.Dereference();
}
// Tells the renderer-scene listeners, from the first on, that the renderer scene changed.
void NotifyRendererSceneListeners()
{
    if (RendererScene* scene = GetRendererScene())
        scene->NotifyListeners();
}

void DestroyWhenDue(Object* object)
{
    DestroyObjectHighLevel(object);
}

// Registers `callback` on `list` unless an entry with that function and no user data is there.
void AddCallbackOnce(CallbackArray& list, CallbackArray::Callback callback)
{
    for (uint32_t i = 0; i < list.GetNumRegistered(); ++i)
    {
        const CallbackArray::Entry& entry = list.GetEntry(i);
        if (entry.function == reinterpret_cast<void*>(callback) && !entry.hasUserData)
            return;
    }
    list.Register(callback);
}

bool IsRootGameObject(Object& object)
{
    Transform* transform = static_cast<GameObject&>(object).QueryTransform();
    return transform == nullptr || transform->GetParent() == nullptr;
}

// Destroys, with the destruction rules, each listed game object that is still a root.
void DestroyRootGameObjects(const dynamic_array<int32_t>& ids)
{
    for (int32_t id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object != nullptr && object->IsDerivedFrom(&ClassType::GameObject) && !object->IsPersistent() && IsRootGameObject(*object))
            DestroyObjectHighLevel(object);
    }
}

// Deletes every live object the filter accepts, without the destruction rules.
template<class Filter>
void DeleteAllObjectsWhere(Filter accept)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllObjectsOfType(&ClassType::Object, ids);
    for (int32_t id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object != nullptr && accept(*object))
            DeleteObjectInternal(object);
    }
}
} // namespace EngineInitializationDetail

void EnsureModulesRegistered(CoreCallbackLists& core)
{
    if (core.modulesRegistered)
        return;
    RegisterStaticallyLinkedModules(core);
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    core.afterModulesRegistered.Invoke(core);
    core.modulesRegistered = true;
}

bool InitializeEngine()
{
    SetMainThreadID();
    // A script's timed Destroy goes through the destruction rules (children, components' calls).
    SetDelayedDestroyFunction(&EngineInitializationDetail::DestroyWhenDue);
    BatchDelete::Initialize();
    TypeManager& types = *GetTypeManager();
    RegisterAllClasses(types);
    types.InitializeAllTypes();
    InitializeScriptOrderTable();
    InstallScriptingPersistence();
    InstallObjectLifecycleScripting();
    ManagedAttributeManager::Create();
    InitializeRenderBufferManager();
    CreateAsyncReadManager();
    GetMessageHandler().Initialize(&ClassType::Object);
    BuildManagerTypeTable();
    CoreCallbackLists& core = EngineCallbackLists::GetCore();
    EnsureModulesRegistered(core);
    core.moduleLists[0].Invoke();
    InitScreenManager();
    types.CallInitializeClassCallbacks();
    RegisterPlayerLoopCallbacks();
    return true;
}

bool IsEngineGraphicsInitialized()
{
    return EngineInitializationDetail::g_GraphicsInitialized;
}

bool InitializeEngineGraphics()
{
    using namespace EngineInitializationDetail;
    if (g_GraphicsInitialized)
        return true;
    PrintfConsole("Initialize engine version: %s\n", ONDREL_VERSION_TEXT);
    CreateJobSystem();
    GetTypeManager()->CallPostInitializeClassCallbacks();
    GetMessageHandler().ResolveCallbacks();
    if (BuiltinResourceManager* resources = GetBuiltinResourceManager())
    {
        resources->InitializeResources();
        Shader::LoadDefaultShaders();
    }
    CreateBuiltinTextures();
    CustomRenderTextureManager::Create();
    CustomRenderTextureManager::Get()->OnDeviceInitialized();
    EngineCallbackLists& lists = EngineCallbackLists::Get();
    if (HasGameManager(kGraphicsSettingsIndex))
        AddCallbackOnce(lists.graphicsSettingsShaderWalk, &WalkGraphicsSettingsShaders);
    if (GraphicsSettings* settings = GetGraphicsSettingsIfExists())
    {
        settings->SelectCurrentShaderDefines();
        // The preloaded variants are drawn once before the first scene loads.
        AddCallbackOnce(lists.beforeFirstSceneLoad, &WarmUpPreloadedShaders);
    }
    AddCallbackOnce(lists.rendererSceneNotify, &NotifyRendererSceneListeners);
    // The fixed vertex layouts declared as static handles take their interned formats.
    StaticVertexFormat::InitializeAll();
    g_GraphicsInitialized = true;
    lists.engineGraphicsInitialized.Invoke();
    return true;
}

bool CleanupEngineGraphics()
{
    using namespace EngineInitializationDetail;
    if (!g_GraphicsInitialized)
        return true;
    ReleaseSkyboxBuffers();
    Shader::UnloadDefaultShaders();
    if (BuiltinResourceManager* resources = GetBuiltinResourceManager())
        resources->UnloadAllResources();
    StaticVertexFormat::CleanupAll();
    ResetBuiltinTextures();
    CustomRenderTextureManager::Destroy();
    g_GraphicsInitialized = false;
    return true;
}

void ReleaseAllObjects()
{
    using namespace EngineInitializationDetail;
    EngineCallbackLists& lists = EngineCallbackLists::Get();
    lists.beforeReleaseAllObjects.Invoke();
    // The temporaries the pool holds go with the objects, while the device still stands.
    GetRenderBufferManager().Cleanup();
    // The scene objects first (those kept across loads stay), then every remaining root.
    dynamic_array<int32_t> gameObjects(kMemTempAlloc);
    CollectSceneGameObjects(gameObjects);
    DestroyRootGameObjects(gameObjects);
    gameObjects.clear();
    Object::FindAllObjectsOfType(&ClassType::GameObject, gameObjects);
    DestroyRootGameObjects(gameObjects);

    // Script components in execution order; equal orders keep their collection order.
    dynamic_array<int32_t> scripts(kMemTempAlloc);
    Object::FindAllObjectsOfType(&ClassType::MonoBehaviour, scripts);
    if (const ScriptOrderTable* order = GetScriptOrderTable())
        std::stable_sort(scripts.begin(), scripts.end(),
            [order](int32_t a, int32_t b) { return order->GetExecutionOrder(a) < order->GetExecutionOrder(b); });
    // Their shut-down notifications (OnDisable for those without a game object, OnDestroy),
    // once each: a script may destroy others while it is told.
    for (int32_t id : scripts)
    {
        Object* object = Object::IDToPointer(id);
        if (object == nullptr || !object->IsDerivedFrom(&ClassType::MonoBehaviour))
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*object);
        if (!behaviour.IsBeingDestroyed())
            behaviour.WillDestroyComponent();
    }

    // Deleting a stored object takes the persistent manager's lock, which comes before the
    // object-creation lock: take it first, so loading threads cannot invert the order.
    PersistentManager* storage = dynamic_cast<PersistentManager*>(GetObjectPersistentManager());
    if (storage != nullptr)
        storage->LockManager();
    LockObjectCreation();
    DeleteAllObjectsWhere([](Object& object) {
        return !object.IsDerivedFrom(&ClassType::GameManager) && (object.GetHideFlags() & kKeptAcrossLoadsHideFlag) == 0;
    });
    lists.afterNonManagersReleased.Invoke();
    DeleteAllObjectsWhere([](Object& object) { return !object.IsDerivedFrom(&ClassType::GameManager); });
    IPersistentManager* persistent = GetObjectPersistentManager();
    for (int slot = kLastManagerToRelease; slot >= 1; --slot)
    {
        GameManager* manager = GetGameManagerIfExists(slot);
        if (manager == nullptr)
            continue;
        if (persistent != nullptr)
            persistent->MakeObjectUnpersistent(manager->GetInstanceID(), true);
        SetGameManager(slot, nullptr);
        DeleteObjectInternal(manager);
    }
    DeleteAllObjectsWhere([](Object&) { return true; });
    // The player settings went with the last pass: the table must not name them.
    SetGameManager(0, nullptr);
    UnlockObjectCreation();
    if (storage != nullptr)
        storage->UnlockManager();
    lists.afterReleaseAllObjects.Invoke();
}

void ReleaseEngine()
{
    if (GfxDevice* device = GetGfxDevice())
    {
        device->SyncPendingJobFences();
        device->Finish();
    }
    ReleaseAllObjects();
    ManagedAttributeManager::Destroy(GetManagedAttributeManager());
    CleanupRenderBufferManager();
    UninstallScriptingPersistence();
    CleanupScriptOrderTable();
    UninstallObjectLifecycleScripting();
    GetMessageHandler().Cleanup();
    GetTypeManager()->CallCleanupClassCallbacks();
    CoreCallbackLists& core = EngineCallbackLists::GetCore();
    EnsureModulesRegistered(core);
    core.moduleLists[2].Invoke();
    CleanupEngineGraphics();
    BatchDelete::Cleanup();
    ReleaseScreenManager();
    DestroyJobSystem();
}

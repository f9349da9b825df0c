// The natives of OndrelEngine.Resources' internal calls: loading by path and built-in resources
// come from the resource managers; unloading and the unused-asset collection are here.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/ResourceScriptingHooks.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingObjectRoutines.h"
#include "Runtime/SceneManager/UnloadUnusedAssetsOperation.h"
#include "Runtime/Scripting/AsyncOperationBindings.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace ResourcesScriptBindings
{
// The collector mode of an unload requested by scripts.
constexpr int kScriptUnloadMode = 1;

void Resources_UnloadAsset(ScriptingObjectPtr assetToUnload)
{
    Scripting::UnloadAsset(Scripting::NativeOrNull<Object>(assetToUnload));
}

ScriptingObjectPtr Resources_UnloadUnusedAssets()
{
    return AsyncOperationBindings::WrapOperation(UnloadUnusedAssetsOperation::Create(kScriptUnloadMode));
}

// A resource that is a game object answers a component type with that component of its own.
ScriptingObjectPtr FindComponentOfResource(Object* gameObject, mr::ManagedClass* klass)
{
    if (gameObject == nullptr || klass == nullptr)
        return nullptr;
    Scripting::ComponentSearchRequest request;
    request.gameObject = static_cast<GameObject*>(gameObject);
    request.systemType = Scripting::ClassToSystemType(klass);
    request.firstOnly = true;
    request.includeInactive = true;
    request.useSearchTypeAsArrayReturnType = true;
    return Scripting::GetComponentsImplementation(request);
}

// The component search is the bridge's: installed at static initialisation, before any load.
[[maybe_unused]] const bool g_FindComponentInstalled = [] {
    GetResourceScriptingHooks().findComponentOfType = &FindComponentOfResource;
    return true;
}();
} // namespace ResourcesScriptBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_Resources_Load, "OndrelEngine.Resources::Load", &ResourcesBindings::Resources_Load);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Resources_GetBuiltinResource, "OndrelEngine.Resources::GetBuiltinResource",
    &ResourcesBindings::Resources_GetBuiltinResource);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Resources_UnloadAsset, "OndrelEngine.Resources::UnloadAsset",
    &ResourcesScriptBindings::Resources_UnloadAsset);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Resources_UnloadUnusedAssets, "OndrelEngine.Resources::UnloadUnusedAssets",
    &ResourcesScriptBindings::Resources_UnloadUnusedAssets);

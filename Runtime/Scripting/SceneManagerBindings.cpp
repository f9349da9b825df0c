// The natives of OndrelEngine.SceneManagement.Scene's and SceneManager's internal calls, over
// the runtime scene manager.
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Scripting/AsyncOperationBindings.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace SceneManagerBindings
{
// The name is read through a pointer, and a null pointer becomes a managed null, so a script can
// tell a scene without a name record from one whose name is empty text.
ScriptingObjectPtr Scene_GetNameInternal(int32_t sceneHandle)
{
    const core::string* name = Scene_GetName(sceneHandle);
    return name != nullptr ? Scripting::NewString(name->c_str()) : nullptr;
}

// The handle goes through unchecked, and whatever index the scene manager answers reaches the
// script as it is.
int32_t Scene_GetBuildIndexInternal(int32_t sceneHandle)
{
    return Scene_GetBuildIndex(sceneHandle);
}

// The handle comes back through an out parameter instead of a return value; a null pointer makes
// the call do nothing.
void SceneManager_GetActiveScene(int32_t* sceneHandle)
{
    if (sceneHandle != nullptr)
        *sceneHandle = SceneManager_GetActiveSceneHandle();
}

// The name and the build index are both passed on, and the choice between them is left to the
// scene manager. The returned object wraps the load operation.
ScriptingObjectPtr SceneManager_LoadSceneAsyncNameIndexInternal(ScriptingObjectPtr sceneName, int32_t sceneBuildIndex, bool keepLoaded,
    bool completeNextFrame)
{
    // A null scene name turns into empty text here, so the load call below always gets a valid
    // string.
    const core::string name = Scripting::StringArgument(sceneName);
    return AsyncOperationBindings::WrapOperation(SceneManager_LoadSceneAsyncNameIndex(name, sceneBuildIndex, keepLoaded, completeNextFrame));
}
} // namespace SceneManagerBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_Scene_GetNameInternal, "OndrelEngine.SceneManagement.Scene::GetNameInternal",
    &SceneManagerBindings::Scene_GetNameInternal);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Scene_GetBuildIndexInternal, "OndrelEngine.SceneManagement.Scene::GetBuildIndexInternal",
    &SceneManagerBindings::Scene_GetBuildIndexInternal);
// The managed name carries an INTERNAL_CALL_ prefix that the native function lacks; the string has
// to follow the managed side.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_SceneManager_INTERNAL_CALL_GetActiveScene,
    "OndrelEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene", &SceneManagerBindings::SceneManager_GetActiveScene);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_SceneManager_LoadSceneAsyncNameIndexInternal,
    "OndrelEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal",
    &SceneManagerBindings::SceneManager_LoadSceneAsyncNameIndexInternal);

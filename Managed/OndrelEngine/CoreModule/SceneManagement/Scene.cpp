/*
 * Forwards scene queries and load requests to the engine through internal calls, and passes the
 * engine's scene notifications on to managed subscribers. A Scene holds nothing but a handle, so
 * its name and build index are fetched from the engine on each read. Both load methods go through
 * one internal call and differ only in its last flag and in whether the operation is returned. In
 * the other direction the engine calls the Internal_ methods, which invoke events kept in
 * SceneManager's shared statics. The description blocks at the end register these members with the
 * managed runtime.
 */
#include "Managed/OndrelEngine/CoreModule/SceneManagement/Scene.h"

#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine::SceneManagement
{
mr::String Scene::GetNameInternal(int32_t sceneHandle)
{
    return MR_ICALL("OndrelEngine.SceneManagement.Scene::GetNameInternal(System.Int32)", mr::String (*)(int32_t))(sceneHandle);
}

int32_t Scene::GetBuildIndexInternal(int32_t sceneHandle)
{
    return MR_ICALL("OndrelEngine.SceneManagement.Scene::GetBuildIndexInternal(System.Int32)", int32_t (*)(int32_t))(sceneHandle);
}

bool Scene::Equals(mr::Ref<mr::Object> other) const
{
    // The null test must come first, since GetClass is called through the reference. The class
    // must be exactly Scene before Unbox reads the object as one.
    if (other.ObjectStart() == nullptr || other->GetClass() != mr::ClassOf<Scene>())
        return false;
    return mr::Unbox<Scene>(other).handle == handle;
}

void SceneManager::INTERNAL_CALL_GetActiveScene(Scene* scene)
{
    MR_ICALL("OndrelEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene(OndrelEngine.SceneManagement.Scene&)",
        void (*)(Scene*))(scene);
}

Scene SceneManager::GetActiveScene()
{
    // Starts from handle 0, which stands for no scene, and the engine then writes the active
    // scene's handle through the pointer.
    Scene scene{0};
    INTERNAL_CALL_GetActiveScene(&scene);
    return scene;
}

mr::Ref<AsyncOperation> SceneManager::LoadSceneAsyncNameIndexInternal(mr::String sceneName, int32_t sceneBuildIndex, bool keepLoaded,
    bool completeNextFrame)
{
    return MR_ICALL("OndrelEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal(System.String,System.Int32,System.Boolean,System.Boolean)",
        mr::Ref<AsyncOperation> (*)(mr::String, int32_t, bool, bool))(sceneName, sceneBuildIndex, keepLoaded, completeNextFrame);
}

void SceneManager::LoadScene(mr::String sceneName, LoadSceneMode mode)
{
    // The scene is chosen by name, so the build index is passed as -1. LoadScene("Level",
    // Additive) becomes ("Level", -1, true, true): keep the loaded scenes and complete next frame.
    // The returned operation is dropped, so a caller has nothing to wait on.
    LoadSceneAsyncNameIndexInternal(sceneName, -1, mode == LoadSceneMode::Additive, true);
}

mr::Ref<AsyncOperation> SceneManager::LoadSceneAsync(mr::String sceneName, LoadSceneMode mode)
{
    // Same request as LoadScene but with completeNextFrame false, and the operation goes back to
    // the caller to follow the load.
    return LoadSceneAsyncNameIndexInternal(sceneName, -1, mode == LoadSceneMode::Additive, false);
}

void SceneManager::Internal_SceneLoaded(Scene scene, LoadSceneMode mode)
{
    // An event without subscribers tests false and is skipped, so Invoke runs only when there is
    // something to call. The two methods below do the same.
    if (S().onSceneLoaded)
        S().onSceneLoaded.Invoke(scene, mode);
}

void SceneManager::Internal_SceneUnloaded(Scene scene)
{
    if (S().onSceneUnloaded)
        S().onSceneUnloaded.Invoke(scene);
}

void SceneManager::Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene)
{
    if (S().onActiveSceneChanged)
        S().onActiveSceneChanged.Invoke(previousActiveScene, newActiveScene);
}
} // namespace OndrelEngine::SceneManagement

MR_DESCRIBE_ENUM(OndrelEngine::SceneManagement::LoadSceneMode, c)
{
    using OndrelEngine::SceneManagement::LoadSceneMode;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.SceneManagement", "LoadSceneMode");
    c.Value("Single", LoadSceneMode::Single).Value("Additive", LoadSceneMode::Additive);
}

MR_DESCRIBE_VALUE(OndrelEngine::SceneManagement::Scene, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.SceneManagement", "Scene");
    MR_FIELD(c, handle, mr::Private);
    MR_STATIC_METHOD(c, GetNameInternal, mr::Private);
    MR_STATIC_METHOD(c, GetBuildIndexInternal, mr::Private);
    MR_PROPERTY_GET(c, name);
    MR_PROPERTY_GET(c, buildIndex);
    MR_PROPERTY_GET(c, handle);
    // Marked virtual so that code holding only a boxed object can reach this handle comparison
    // through the object's class.
    MR_METHOD(c, Equals, mr::Public).Virtual();
}

MR_DESCRIBE(OndrelEngine::SceneManagement::SceneManager, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.SceneManagement", "SceneManager");
    MR_STATIC_FIELD(c, onSceneLoaded, mr::Private);
    MR_STATIC_FIELD(c, onSceneUnloaded, mr::Private);
    MR_STATIC_FIELD(c, onActiveSceneChanged, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_GetActiveScene, mr::Private);
    MR_STATIC_METHOD(c, GetActiveScene, mr::Public);
    MR_STATIC_METHOD(c, LoadSceneAsyncNameIndexInternal, mr::Private);
    MR_STATIC_METHOD(c, LoadScene, mr::Public);
    MR_STATIC_METHOD(c, LoadSceneAsync, mr::Public);
    // The engine finds these three by name, so renaming one here would cut off its event, even
    // though they are private and have no caller in C++.
    MR_STATIC_METHOD(c, Internal_SceneLoaded, mr::Private);
    MR_STATIC_METHOD(c, Internal_SceneUnloaded, mr::Private);
    MR_STATIC_METHOD(c, Internal_ActiveSceneChanged, mr::Private);
}

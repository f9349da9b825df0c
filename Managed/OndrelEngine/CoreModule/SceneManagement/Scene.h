// OndrelEngine.SceneManagement.Scene (a loaded scene by its engine handle, 0 for none),
// LoadSceneMode and SceneManager: the active scene, loading scenes by name or build index, and
// the scene events the engine raises. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/AsyncOperation.h"
#include "Platform/ManagedRuntime/Event.h"

namespace OndrelEngine::SceneManagement
{
enum class LoadSceneMode : int32_t
{
    Single = 0,
    Additive = 1,
};

struct Scene
{
    int32_t handle;

    static mr::String GetNameInternal(int32_t sceneHandle);
    static int32_t GetBuildIndexInternal(int32_t sceneHandle);
    mr::String get_name() const { return GetNameInternal(handle); }
    int32_t get_buildIndex() const { return GetBuildIndexInternal(handle); }
    int32_t get_handle() const { return handle; }
    // True only for a boxed Scene with the same handle.
    bool Equals(mr::Ref<mr::Object> other) const;
};

class SceneManager : public mr::Object
{
    MR_CLASS(SceneManager, mr::Object)
public:
    using SceneLoadedHandler = System::Action<Scene, LoadSceneMode>;
    using SceneUnloadedHandler = System::Action<Scene>;
    using ActiveSceneChangedHandler = System::Action<Scene, Scene>;

private:
    struct Statics
    {
        mr::Event<SceneLoadedHandler> onSceneLoaded;
        mr::Event<SceneUnloadedHandler> onSceneUnloaded;
        mr::Event<ActiveSceneChangedHandler> onActiveSceneChanged;
    };
    MR_STATICS(Statics)

public:
    static mr::Event<SceneLoadedHandler>& sceneLoaded() { return S().onSceneLoaded; }
    static mr::Event<SceneUnloadedHandler>& sceneUnloaded() { return S().onSceneUnloaded; }
    static mr::Event<ActiveSceneChangedHandler>& activeSceneChanged() { return S().onActiveSceneChanged; }

    static void INTERNAL_CALL_GetActiveScene(Scene* scene);
    static Scene GetActiveScene();
    static mr::Ref<AsyncOperation> LoadSceneAsyncNameIndexInternal(mr::String sceneName, int32_t sceneBuildIndex, bool keepLoaded,
        bool completeNextFrame);
    static void LoadScene(mr::String sceneName, LoadSceneMode mode);
    // The scene of that name or path in the build, loaded in the background; its operation.
    static mr::Ref<AsyncOperation> LoadSceneAsync(mr::String sceneName, LoadSceneMode mode);

    // Called by the engine by name.
    static void Internal_SceneLoaded(Scene scene, LoadSceneMode mode);
    static void Internal_SceneUnloaded(Scene scene);
    static void Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene);
};
} // namespace OndrelEngine::SceneManagement

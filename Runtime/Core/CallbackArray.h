// Fixed-capacity lists of functions called at a named event, in registration order.
// CallbackArrayWithArgs belongs to the main thread; CallbackArrayThreadSafe may be changed
// and invoked from any thread.
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Threads/Mutex.h"

constexpr uint32_t kMaxCallback = 65;

/// Reports a registration on a full list (kept out of line so this header stays light).
void ReportCallbackArrayFull();

template<typename... Args>
class CallbackArrayWithArgs
{
public:
    using Callback = void (*)(Args...);
    using CallbackWithUserData = void (*)(const void* userData, Args...);

    struct Entry
    {
        void* function;
        const void* userData;
        uint8_t hasUserData;
    };

    /// Appends {callback} when given, otherwise {callbackWithUserData, userData}. False when full.
    bool Register(Callback callback, CallbackWithUserData callbackWithUserData = nullptr, const void* userData = nullptr)
    {
        if (m_Count >= kMaxCallback)
        {
            ReportCallbackArrayFull();
            return false;
        }
        Entry& entry = m_Entries[m_Count];
        if (callback != nullptr)
            entry = Entry{reinterpret_cast<void*>(callback), userData, 0};
        else
            entry = Entry{reinterpret_cast<void*>(callbackWithUserData), userData, 1};
        ++m_Count;
        return true;
    }
    bool Register(CallbackWithUserData callback, const void* userData) { return Register(nullptr, callback, userData); }

    /// Removes the first entry with this function and user data; later entries move down.
    void Unregister(Callback callback, const void* userData = nullptr) { UnregisterFunction(reinterpret_cast<void*>(callback), userData); }
    void Unregister(CallbackWithUserData callback, const void* userData) { UnregisterFunction(reinterpret_cast<void*>(callback), userData); }

    /// Calls entries in order. A callback registered during the pass runs in it; removing an
    /// entry at or before the current one does not make a later entry miss its call.
    void Invoke(Args... args)
    {
        // A callback may invoke the list again: the outer pass goes on from where it was (without
        // this, the inner pass's end mark wrapped the outer index to 0 and the pass never ended).
        const uint32_t outerIndex = m_InvokeIndex;
        for (m_InvokeIndex = 0; m_InvokeIndex < m_Count; ++m_InvokeIndex)
        {
            const Entry entry = m_Entries[m_InvokeIndex];
            if (entry.hasUserData)
                reinterpret_cast<CallbackWithUserData>(entry.function)(entry.userData, args...);
            else
                reinterpret_cast<Callback>(entry.function)(args...);
        }
        m_InvokeIndex = outerIndex;
    }

    uint32_t GetNumRegistered() const { return m_Count; }
    const Entry& GetEntry(uint32_t index) const { return m_Entries[index]; }
    bool IsRegistered(Callback callback, const void* userData = nullptr) const
    {
        return Find(reinterpret_cast<void*>(callback), userData) >= 0;
    }
    void Clear() { m_Count = 0; }

    /// Copies the in-use entries of another list (for invoking a snapshot).
    void CopyFrom(const CallbackArrayWithArgs& other)
    {
        std::memcpy(m_Entries, other.m_Entries, sizeof(Entry) * other.m_Count);
        m_Count = other.m_Count;
    }

private:
    static constexpr uint32_t kNotInvoking = 0xFFFFFFFFu;

    int Find(void* function, const void* userData) const
    {
        for (uint32_t i = 0; i < m_Count; ++i)
            if (m_Entries[i].function == function && m_Entries[i].userData == userData)
                return static_cast<int>(i);
        return -1;
    }
    void UnregisterFunction(void* function, const void* userData)
    {
        const int found = Find(function, userData);
        if (found >= 0)
            RemoveAt(static_cast<uint32_t>(found));
    }
    void RemoveAt(uint32_t index)
    {
        for (uint32_t i = index; i + 1 < m_Count; ++i)
            m_Entries[i] = m_Entries[i + 1];
        --m_Count;
        m_Entries[m_Count] = Entry{nullptr, nullptr, 0};
        // Keep the running pass on the entry that followed the current one.
        if (m_InvokeIndex != kNotInvoking && index <= m_InvokeIndex)
            --m_InvokeIndex;
    }

    Entry m_Entries[kMaxCallback] = {};
    uint32_t m_Count = 0;
    uint32_t m_InvokeIndex = kNotInvoking;
};

using CallbackArray = CallbackArrayWithArgs<>;

/// A callback list that threads may change while others invoke it: changes are serialised
/// and each invocation calls a snapshot taken under the lock.
template<typename... Args>
class CallbackArrayThreadSafe
{
public:
    using List = CallbackArrayWithArgs<Args...>;

    bool Register(typename List::Callback callback, typename List::CallbackWithUserData withUserData = nullptr,
        const void* userData = nullptr)
    {
        Mutex::AutoLock lock(m_Mutex);
        return m_List.Register(callback, withUserData, userData);
    }
    bool Register(typename List::CallbackWithUserData callback, const void* userData)
    {
        return Register(nullptr, callback, userData);
    }
    /// Registers {callback} (no user data) unless an entry with it and null user data exists;
    /// true when it is registered afterwards. The test and the registration are one step.
    bool RegisterIfAbsent(typename List::Callback callback)
    {
        Mutex::AutoLock lock(m_Mutex);
        return m_List.IsRegistered(callback, nullptr) || m_List.Register(callback);
    }
    bool IsRegistered(typename List::Callback callback, const void* userData = nullptr)
    {
        Mutex::AutoLock lock(m_Mutex);
        return m_List.IsRegistered(callback, userData);
    }
    void Unregister(typename List::Callback callback, const void* userData = nullptr)
    {
        Mutex::AutoLock lock(m_Mutex);
        m_List.Unregister(callback, userData);
    }
    void Unregister(typename List::CallbackWithUserData callback, const void* userData)
    {
        Mutex::AutoLock lock(m_Mutex);
        m_List.Unregister(callback, userData);
    }
    void Invoke(Args... args)
    {
        {
            Mutex::AutoLock lock(m_Mutex);
            if (m_List.GetNumRegistered() == 0)
                return;
        }
        List snapshot;
        {
            Mutex::AutoLock lock(m_Mutex);
            snapshot.CopyFrom(m_List);
        }
        snapshot.Invoke(args...);
    }
    uint32_t GetNumRegistered()
    {
        Mutex::AutoLock lock(m_Mutex);
        return m_List.GetNumRegistered();
    }

private:
    Mutex m_Mutex;
    List m_List;
};

struct LogEntry;
enum LogType : int;
class BaseRenderer;
class LoadIntegrationQueues;
struct CameraCullingParameters;
struct IndexList;
struct RendererCullData;
class Transform;
class MonoScriptCache;
class Matrix4x4f;
class GarbageCollectorThreadState;
class SceneRecord;
class Camera;
class GameObject;

/// The lists the statically linked modules hook into, with the flag that they registered.
/// Created on the first EngineCallbackLists::GetCore and freed, without running any list, when
/// the runtime cleans up. Main thread.
struct CoreCallbackLists
{
    /// 0 initialisation (run by engine start-up), 1 a second hook (never run), 2 clean-up at
    /// shutdown.
    static constexpr int kModuleListCount = 3;
    CallbackArray moduleLists[kModuleListCount];
    /// Run once, with this record, right after the modules registered their hooks.
    CallbackArrayWithArgs<CoreCallbackLists&> afterModulesRegistered;
    /// Set by the first EnsureModulesRegistered on this record; never cleared.
    bool modulesRegistered = false;
};

/// The engine's named callback lists; the owners of the events add theirs here.
struct EngineCallbackLists
{
    /// Called for each log entry with (entry, log type, called on the main thread).
    CallbackArrayThreadSafe<const LogEntry&, LogType, bool> logMessage;
    /// Called once the script manager has loaded the script assemblies and filled the class caches
    /// (also the list that runs "after assemblies loaded" for the loading code). Main thread.
    CallbackArray assembliesLoaded;
    /// Called with every script cache built, before its first user sees it (the thread that
    /// builds it: main or loading thread, so two threads may invoke it at once).
    CallbackArrayThreadSafe<MonoScriptCache*> scriptCacheCreated;
    /// One list per renderer type, called with the visible renderers of that type, their count,
    /// the camera's culling parameters and its world-to-view matrix (main thread).
    static constexpr int kRendererTypeListCount = 12;
    CallbackArrayWithArgs<BaseRenderer**, int, const CameraCullingParameters*, const Matrix4x4f&>
        rendererTypeVisible[kRendererTypeListCount];
    /// Called after a camera's scene culling with its five visible-index lists and the five
    /// renderer lists they index (main thread; the renderer scene marks what was seen).
    CallbackArrayWithArgs<const IndexList*, const RendererCullData*> afterCameraCulling;
    /// Called with the root transform of a hierarchy that moved to another loaded scene (main
    /// thread; renderers refresh the scene their culling entries name).
    CallbackArrayWithArgs<Transform*> rootMovedToScene;
    /// Called with each camera as its render starts, right after it is marked rendering (main
    /// thread): what must be ready for that one camera (canvases placed for it) hooks in here.
    CallbackArrayWithArgs<Camera&> cameraWillRender;
    /// Called with a camera a script renders on its own, before it is culled (main thread): the
    /// canvases hand that camera their renderers here.
    CallbackArrayWithArgs<Camera&> beforeStandaloneRender;
    // A camera's stereo eye is about to render: (true, eye) before the stereo device is told, (false,
    // eye) after.
    CallbackArrayWithArgs<bool, int> stereoEyeRender;
    /// Called by the scene loader before the loaded objects of a scene are awakened, with the
    /// scene handle, the loaded objects and the loading mode (main thread).
    CallbackArrayWithArgs<int, LoadIntegrationQueues&, int> beforeAwake;
    /// Called by the scene loader after the loaded objects of a scene were awakened, with the
    /// same arguments (main thread).
    CallbackArrayWithArgs<int, LoadIntegrationQueues&, int> afterAwake;
    /// Called by the loading thread each time it wakes for work, before it runs an operation.
    CallbackArrayThreadSafe<> loadingThreadWake;
    /// Called around the steps of scene integration and after each frame's integration, with 1
    /// during a scene's integration, 0 after a frame's time slice, and while everything is
    /// waited for, whether loading is still busy (main thread).
    CallbackArrayWithArgs<int> loadStep;
    /// Called when a scene load has replaced the world, before the time manager hears of it.
    CallbackArray levelLoaded;
    /// Called with a finished scene load's build index, its four timings in milliseconds
    /// (loading thread, final integration, sliced integration, total) and the scene name.
    CallbackArrayWithArgs<int, float, float, float, float, const char*> sceneLoadTimings;
    /// Called with the previous active scene (or null) and the new one.
    CallbackArrayWithArgs<SceneRecord*, SceneRecord*> activeSceneChanged;
    /// Called with the handle of a scene whose objects were unloaded.
    CallbackArrayWithArgs<int> sceneUnloaded;
    /// Called with the source and the destination of a merge, after the roots moved.
    CallbackArrayWithArgs<SceneRecord*, SceneRecord*> sceneMerged;
    /// Called with the game object of a transform that became a root of a scene.
    CallbackArrayWithArgs<GameObject*> rootAdded;
    /// Called after the old scene objects were destroyed by a world replacement.
    CallbackArray sceneObjectsUnloaded;
    /// Called first when the engine tidies up after a scene replaced the world.
    CallbackArray afterSceneLoadCleanup;
    /// Called by graphics start-up before the graphics device is created (main thread).
    CallbackArray beforeGfxDeviceCreated;
    /// Called once the graphics capabilities are final, after device creation (main thread).
    CallbackArray graphicsCapsFinal;
    /// Called with every graphics-device event for plug-ins (0 created, 1 about to be destroyed),
    /// before the plug-ins themselves hear it (main thread).
    CallbackArrayWithArgs<int> gfxDeviceEvent;
    /// Called by the unused-asset collection during its mark phase with its marking state, so
    /// that the holders of extra roots mark them (main thread).
    CallbackArrayWithArgs<GarbageCollectorThreadState&> unloadUnusedAssetsMarking;

    /// Engine start-up and shutdown (main thread): after the graphics part of the engine is up;
    /// the once-added graphics-settings shader walk (the variant warm-up, run once the first
    /// scene has loaded) and renderer-scene notification hooks; at the start of the object
    /// release, after the non-managers are deleted, and at its end.
    CallbackArray engineGraphicsInitialized;
    CallbackArray graphicsSettingsShaderWalk;
    CallbackArray rendererSceneNotify;
    CallbackArray beforeReleaseAllObjects;
    CallbackArray afterNonManagersReleased;
    CallbackArray afterReleaseAllObjects;
    /// The player's own moments (main thread): after the global managers loaded, after the
    /// graphics start-up, before the first scene loads, at quit, on low memory, and when the
    /// player pauses or resumes (with true when paused).
    CallbackArray globalManagersLoaded;
    CallbackArray playerGraphicsInitialized;
    CallbackArray beforeFirstSceneLoad;
    CallbackArray playerQuit;
    CallbackArray lowMemory;
    CallbackArrayWithArgs<bool> playerPause;
    /// Run when the engine has renderers rebuild what they made from their assets (the sprite,
    /// particle and text renderers hook in): the first list rebuilds, the second drops what was
    /// made from the old resources (main thread).
    CallbackArray rebuildRendererResources;
    CallbackArray afterRebuildRendererResources;
    /// Run by the audio module when its output restarts and the sample clock starts again from
    /// zero (main thread): the listeners forget what they knew of the old clock.
    CallbackArray audioClockReset;
    /// Run by the online services client each time it reports a session, on its own thread, with
    /// the session state, the session identifier and the session's elapsed time.
    CallbackArrayWithArgs<int, uint64_t, uint64_t> sessionStateChanged;

    static EngineCallbackLists& Get();
    /// The modules' core lists, created on the first call.
    static CoreCallbackLists& GetCore();
};

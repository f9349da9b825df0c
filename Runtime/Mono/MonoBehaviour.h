// MonoBehaviour: the engine component that carries one instance of a script class (a script
// object without a game object is one too). It owns the link to its managed instance, a counted
// reference to its class's script cache, its running coroutines and its places in the update
// lists, and turns the object lifecycle and the player loop's phases into calls of the script's
// message methods, in a fixed order with fixed guards. Main thread only (a read on the loading
// thread binds there; its owner attaches it afterwards).
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Mono/ScriptingTypes.h"

class AudioCustomFilter;
class AudioKitDSP;
class Coroutine;
class MonoScript;
class Texture;
class MonoScriptCache;
struct MessageData;
struct ScriptGUIState;

class MonoBehaviour final : public Behaviour
{
public:
    typedef Behaviour Super;

    explicit MonoBehaviour(MemLabelId label);
    ~MonoBehaviour() override;

    const TypeRecord* GetType() const override;
    void CleanupOnMainThread() override;
    void AfterLoad(int mode) override;
    void ResetFromSiblings() override;
    bool IsScriptInstanceOwner() const override { return true; }
    bool IsScriptHostClass() const override { return true; }
    const char* GetName() const override;
    void SetName(const char* name) override;
    uint32_t GetSupportedMessages() override;
    void WillDestroyComponent() override;
    void Deactivate(int deactivationMode) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // A new or released instance takes back the update lists' direct calls (see CallUpdateMethod).
    void SetScriptingWrapper(ScriptingObjectPtr wrapper) override;

    // ---- the script ----
    ScriptingClassPtr GetClass() const;
    int GetScriptType() const;
    bool IsScriptableObjectScript() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    int32_t GetScriptReference() const { return m_Script; }
    // The managed instance, or null.
    ScriptingObjectPtr GetInstance() const;
    // The instance's cached native pointer still names this behaviour (false once it was
    // destroyed during a script call).
    bool IsInstanceConnected() const;
    bool IsStateMachine() const;
    bool GetDidAwake() const { return m_DidAwake != 0; }
    bool GetDidStart() const { return m_DidStart != 0; }
    // Set once its destruction step has begun.
    bool IsBeingDestroyed() const { return m_IsDestroying != 0; }

    // ---- invocation ----
    // No arguments; true when no exception was thrown.
    bool CallMethodChecked(ScriptingMethodPtr method);
    // A method without parameters found by name up the class hierarchy; false when none.
    bool CallMethodByName(const char* name);
    void CallAwake();
    // Before the first per-phase call, or from the delayed start.
    void CallLazyStart();
    // Returns whether the object survived.
    bool PrepareForUnload();
    // OnGUI through the GUI module for the current event of `display`; 1 when the event was used,
    // 0 without an instance or method.
    int DoGUI(int32_t useLayout, int32_t skinMode, int32_t display);
    // OnRenderObject, for the renderer scene's list (Start runs first).
    void CallRenderObject();
    // The camera's image-filter callback: OnRenderImage with the textures' wrappers.
    static void RenderImageFilter(Object* behaviour, Texture* source, Texture* destination);
    // The GUI module's per-object record, made on first use (freed with the behaviour).
    ScriptGUIState* GetOrCreateGUIState();
    // Whether OnGUI gets a layout call first (set from script).
    void SetUseGUILayout(bool use) { m_UseGUILayout = use ? 1 : 0; }
    bool GetUseGUILayout() const { return m_UseGUILayout != 0; }
    int32_t GetGUITargetDisplays() const { return m_GUITargetDisplays; }
    // The DSP of OnAudioFilterRead through the audio module (the filter is made on demand).
    AudioKitDSP* GetOrCreateAudioDSP();
    AudioKitDSP* GetAudioDSP() const;

    // ---- messages and calls by name (ScriptMessages.cpp) ----
    static void HandleNotifications(Object* receiver, int messageIndex, MessageData& data);
    static bool CanHandleNotification(Object* receiver, int messageIndex, MessageData& data);
    // Invokes with an optional argument; the result, with the exception in *exception.
    ScriptingObjectPtr InvokeMethodOrCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument, ScriptingExceptionPtr* exception);
    // Logs a thrown exception; a returned enumerator starts a coroutine (returned while it runs).
    Coroutine* InvokeMethodOrCoroutineChecked(ScriptingMethodPtr method, ScriptingObjectPtr argument);
    Coroutine* StartCoroutineIfEnumerator(ScriptingMethodPtr method, ScriptingObjectPtr result);
    // The script asset's class name, else the cache's class name, else empty.
    core::string GetScriptClassNameForLog() const;
    core::string GetScriptFullClassNameForLog() const;

    // ---- coroutines (Coroutine.cpp) ----
    ScriptingObjectPtr StartCoroutineByName(const char* name, ScriptingObjectPtr argument);
    ScriptingObjectPtr StartCoroutineManaged(ScriptingObjectPtr enumerator);
    void StopCoroutineByName(const char* name);
    void StopCoroutineViaEnumerator(ScriptingObjectPtr enumerator);
    void StopCoroutine(Coroutine* coroutine);
    void StopAllCoroutines();
    Coroutine* GetFirstCoroutine() const { return m_ActiveCoroutines; }
    int GetCoroutineCount() const;

    // ---- binding (MonoBehaviourBinding.cpp) ----
    // Whether a script reference may back this behaviour.
    bool CanAssignScript(int32_t scriptInstanceID) const;
    void SetScript(int32_t scriptInstanceID, ScriptingObjectPtr existing = nullptr);
    // SetScript from inside a persistent read (which may run on the loading thread): the script
    // reference resolves through the threaded look-up, never loading or registering an object.
    void SetScriptWhileReading(int32_t scriptInstanceID);
    void SetClass(ScriptingClassPtr klass, ScriptingObjectPtr existing = nullptr);
    void TakeScriptFrom(const MonoBehaviour& other);
    void ReportMissingScript() const;

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass();

    ONDREL_DECLARE_OBJECT_SERIALIZE(MonoBehaviour)

private:
    friend class Coroutine;

    // The script asset m_Script names, when it is a loaded live one.
    MonoScript* GetLoadedScript() const;
    ScriptingMethodPtr GetMethod(int slot) const;
    // A logged call with no arguments.
    void CallMethod(ScriptingMethodPtr method);
    void CallUpdateMethod(int slot);
    // What an update list's entry calls once CallUpdateMethod has found that a call needs only the
    // instance and the method: the instance must still name `owner`.
    static void CallUpdateMethodDirect(Behaviour& owner, void* instance, const void* method);
    // Back to CallUpdateMethod for every update list (the instance or the script changes).
    void ClearDirectCalls();
    // OnDisable, then (while still connected) OnDisableINTERNAL.
    void CallDisableMethods();
    void Rebind(ScriptingClassPtr klass, ScriptingObjectPtr existing);
    void RebuildInstance(ScriptingClassPtr klass, ScriptingObjectPtr existing, MonoScript* script);
    void ReleaseScriptCache();
    void UnlinkAllNodes();
    void SetAudioBypass(bool bypass);
    // Adds or removes the OnRenderImage filter on the camera of the game object.
    void AddImageEffect();
    void RemoveImageEffect();
    void LinkCoroutine(Coroutine& coroutine);
    void UnlinkCoroutine(Coroutine& coroutine);
    static int32_t DelayedStartCall(Object* object, void* userData);

    int32_t m_Script = 0;
    core::string m_Name;
    MonoScriptCache* m_ScriptCache = nullptr;
    const ScriptingMethodPtr* m_Methods = nullptr;
    int m_MethodCount = 0;
    Coroutine* m_ActiveCoroutines = nullptr; // newest first
    BehaviourUpdateNode m_UpdateNode;
    BehaviourUpdateNode m_FixedUpdateNode;
    BehaviourUpdateNode m_LateUpdateNode;
    BehaviourListNode m_GUINode;
    BehaviourListNode m_RenderObjectNode;
    ScriptGUIState* m_GUIState = nullptr; // the GUI's control ids of this script

    int32_t m_GUITargetDisplays = 0;
    AudioCustomFilter* m_AudioCustomFilter = nullptr;
    uint8_t m_UseGUILayout = 1;
    uint8_t m_DidAwake = 0;
    uint8_t m_DidStart = 0;
    uint8_t m_IsDestroying = 0;
};

// Reset, then ResetFromSiblings, then (when awake) AfterLoad with mode 4.
void ResetAndAwakeNewObject(Object& object, bool awake);

// Method of that name up the class hierarchy (instance methods only), cached per (class, name),
// misses included. Main thread.
ScriptingMethodPtr FindMethodCached(ScriptingClassPtr klass, const char* name);
// Empties the method-name cache (when the class tables are rebuilt).
void ClearScriptMethodNameCache();

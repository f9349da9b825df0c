// MonoScriptCache: what every user of one script class shares, reference counted: the class, its
// kind (script component, scriptable object or why it is neither), its execution order and the
// table of message methods the engine calls, resolved and checked once when the cache is built.
// The script manager keeps a registry of caches keyed by the complement of the class handle.
// Caches may be built and released on the loading thread: counts change atomically and the
// registry is locked; everything else here is read on the main thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Serialize/ScriptFieldTransfers.h"

class Object;

// Script kinds.
enum ScriptKind : int32_t
{
    kScriptKindMonoBehaviour = 0,
    kScriptKindScriptableObject = 1,
    kScriptKindUnclassified = -1,
    kScriptKindNotDerived = -2,
    kScriptKindAbstract = -4,
    kScriptKindGeneric = -6,
    kScriptKindMissingClass = -7,
};
inline bool IsValidScriptKind(int kind)
{
    return kind == kScriptKindMonoBehaviour || kind == kScriptKindScriptableObject;
}
// The warning text of a kind ("%s" is the class's full name, "Unknown" when empty); null for the
// valid and unclassified kinds.
const char* GetScriptKindText(int kind);

// The fixed method slots; the messages follow from kScriptSlotFirstMessage (one per message id).
enum ScriptSlot : int
{
    kScriptSlotUpdate = 0,
    kScriptSlotLateUpdate = 1,
    kScriptSlotFixedUpdate = 2,
    kScriptSlotAwake = 3,
    kScriptSlotInternalAwake = 4,
    kScriptSlotStartNoCoroutine = 5,
    kScriptSlotMainNoCoroutine = 6,
    kScriptSlotRenderObject = 7,
    kScriptSlotEnable = 8,
    kScriptSlotDisable = 9,
    kScriptSlotDisableInternal = 10,
    kScriptSlotStart = 11,
    kScriptSlotMain = 12,
    kScriptSlotRenderImage = 13,
    kScriptSlotDrawGizmos = 14,
    kScriptSlotGUI = 15,
    kScriptSlotValidate = 16,
    kScriptSlotSerializeNetworkView = 17,
    kScriptSlotNetworkInstantiate = 18,
    kScriptSlotDestroy = 19,
    kScriptSlotAudioFilterRead = 20,
    kScriptSlotDidApplyAnimationProperties = 21,
    kScriptSlotFirstAnimationState = 22,
    kScriptSlotFixedCount = 29,
    kScriptSlotFirstMessage = kScriptSlotFixedCount,
};

// A fixed slot's parameter checker: the method to keep, or null (having reported why).
using ScriptMethodChecker = ScriptingMethodPtr (*)(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context);

// The log mode of the cache's errors: an error that also goes to the script manager's list.
inline constexpr int kScriptCacheErrorMode = 0x804;

class MonoScriptCache
{
public:
    // A cache of one reference with no methods and the unclassified kind; see BuildScriptCache.
    static MonoScriptCache* Create(ScriptingClassPtr klass);

    // Adds a reference and, when the registry has no cache for the class, hands it this one.
    void Retain();
    // Drops one reference; the registry's own goes with the last user's; at zero the cache is freed.
    void Release();
    int GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_acquire); }

    ScriptingClassPtr GetClass() const { return m_Class; }
    uint64_t GetKey() const { return m_Key; }
    int GetScriptType() const { return m_ScriptType; }
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }
    bool IsStateMachine() const { return m_IsStateMachine; }
    bool IsSharedBetweenAnimators() const { return m_SharedBetweenAnimators; }
    // Set by the animation module from the cache-created callbacks.
    void SetStateMachineFlags(bool stateMachine, bool sharedBetweenAnimators)
    {
        m_IsStateMachine = stateMachine;
        m_SharedBetweenAnimators = sharedBetweenAnimators;
    }
    // The method table (fixed slots, then one per message); null entries are not handled.
    const ScriptingMethodPtr* GetMethods() const { return m_Methods.data(); }
    int GetMethodCount() const { return static_cast<int>(m_Methods.size()); }
    ScriptingMethodPtr GetMethod(int slot) const
    {
        return slot >= 0 && static_cast<size_t>(slot) < m_Methods.size() ? m_Methods[slot] : nullptr;
    }
    // The script-field serializer's prebuilt lists for the class (installed by that serializer).
    ScriptFieldCommandSetSlot& GetScriptFieldCommands() { return m_ScriptFieldCommands; }

private:
    friend MonoScriptCache* BuildScriptCache(ScriptingClassPtr klass, Object* context, int executionOrder);
    friend MonoScriptCache* AcquireScriptCache(ScriptingClassPtr klass, Object* context, int executionOrder);
    friend class ScriptingManager;
    explicit MonoScriptCache(ScriptingClassPtr klass);
    ~MonoScriptCache();

    std::atomic<int> m_ReferenceCount{1};
    ScriptingClassPtr m_Class;
    dynamic_array<ScriptingMethodPtr> m_Methods;
    int32_t m_ScriptType = kScriptKindUnclassified;
    uint64_t m_Key;
    bool m_IsStateMachine = false;
    bool m_SharedBetweenAnimators = false;
    // Both guarded by the registry's lock: the registry holds this cache's creation reference, or
    // that reference was dropped because another cache of the class got there first.
    bool m_InRegistry = false;
    bool m_CreationReferenceDropped = false;
    int32_t m_ExecutionOrder = 0;
    ScriptFieldCommandSetSlot m_ScriptFieldCommands{nullptr};
};

// Releases a held cache reference and clears the holder (null: nothing).
inline void ReleaseAndClear(MonoScriptCache*& cache)
{
    if (MonoScriptCache* held = cache)
    {
        cache = nullptr;
        held->Release();
    }
}

// Classifies the class, resolves and checks its message methods (reporting bad signatures against
// the context object), settles the execution order and runs the cache-created callbacks.
MonoScriptCache* BuildScriptCache(ScriptingClassPtr klass, Object* context, int executionOrder);
// The registry's cache for the class (its order replaced by a non-zero `executionOrder`), or a new
// one. Either way the caller's reference is the one its Retain adds.
MonoScriptCache* GetOrCreateScriptCache(ScriptingClassPtr klass, Object* context, int executionOrder);
// GetOrCreateScriptCache and Retain as one step, safe against another thread releasing the
// registry's cache in between: the cache comes back with the caller's reference.
MonoScriptCache* AcquireScriptCache(ScriptingClassPtr klass, Object* context, int executionOrder);
// Fills a fixed slot's name and checker (the animation module's slots 22 to 28, at start-up).
void RegisterScriptMessageSlot(int slot, ScriptMethodChecker checker, const char* name);
// Accepted when the method has exactly `count` parameters and each parameter's class is
// System.Object or a base of the expected class; otherwise reported (null).
ScriptingMethodPtr CheckScriptMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected, int count,
    Object* context);
// The type check alone, over the method's first `count` parameters (all of them when it has
// fewer): its own parameter count is not checked. Reported the same way.
ScriptingMethodPtr CheckScriptMethodParameterTypes(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected, int count,
    Object* context);

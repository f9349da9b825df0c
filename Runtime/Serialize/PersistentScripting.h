#pragma once
// What loading and cloning need of the scripting bridge: script set-up of loaded and cloned
// behaviours, the managed layout of a behaviour's script, execution orders, per-class integration-queue overrides and the
// bridge's per-thread pointer. The bridge installs its implementation at start-up; without one the
// defaults below apply (no scripts, no overrides). Any thread may call it.
#include <cstdint>

#include "Runtime/Core/String.h"

class Object;
struct TypeRecord;

class IPersistentScripting
{
public:
    static constexpr int kNoQueueOverride = 18;

    virtual ~IPersistentScripting() {}
    /// Stores the script's instance id in the behaviour and sets its managed class up.
    virtual void SetupBehaviourScript(Object& behaviour, int32_t scriptInstanceID, Object* script) {}
    /// Gives a freshly produced clone of a behaviour the source's script (or, when that script
    /// cannot be resolved, the source's managed class).
    virtual void SetupClonedBehaviourScript(Object& clone, Object& source) {}
    /// The managed instance of a behaviour for the type-tree builder (null when it has none).
    virtual void GetScriptInstanceRegion(Object& behaviour, const void*& base, int& size) { base = nullptr; size = 0; }
    /// The class name of the behaviour's loaded script; false when none is loaded.
    virtual bool GetScriptClassName(Object& behaviour, core::string& name) { return false; }
    /// The execution order of a behaviour's script, or of the object's class.
    virtual int GetExecutionOrder(Object& object) { return 0; }
    /// The integration queue forced for a class, kNoQueueOverride for none.
    virtual int GetIntegrationQueueOverride(const TypeRecord* type) { return kNoQueueOverride; }
    /// The bridge's per-thread pointer, cleared around engine callbacks.
    virtual void* GetThreadLocalPointer() { return nullptr; }
    virtual void SetThreadLocalPointer(void* pointer) {}
};

/// The installed bridge, or a default that knows no scripts.
IPersistentScripting& GetPersistentScripting();
/// Returns the previous one (null restores the default).
IPersistentScripting* SetPersistentScripting(IPersistentScripting* scripting);

/// Saves the bridge's per-thread pointer, clears it, and restores it when the scope ends
/// (also when an exception passes through).
class ScriptingThreadLocalClearScope
{
public:
    ScriptingThreadLocalClearScope() : m_Saved(GetPersistentScripting().GetThreadLocalPointer()) { GetPersistentScripting().SetThreadLocalPointer(nullptr); }
    ~ScriptingThreadLocalClearScope() { GetPersistentScripting().SetThreadLocalPointer(m_Saved); }
    ScriptingThreadLocalClearScope(const ScriptingThreadLocalClearScope&) = delete;
    ScriptingThreadLocalClearScope& operator=(const ScriptingThreadLocalClearScope&) = delete;

private:
    void* m_Saved;
};

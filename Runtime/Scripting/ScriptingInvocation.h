// Calls from native code into managed methods: the core class cache's method entries, the
// managed wrapper of a native object, and a one-shot method call with object and int arguments,
// on a target object or static.
// The scripting bridge installs the invoker once the managed runtime is up; until then every
// call does nothing. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"

class Object;

// An opaque managed method, resolved by the scripting bridge.
using ScriptingMethodPtr = const void*;

// The managed methods the engine calls by name; null until the bridge resolves them.
struct CoreScriptingClasses
{
    ScriptingMethodPtr sendReapplyDrivenProperties = nullptr; // RectTransform.SendReapplyDrivenProperties
    ScriptingMethodPtr invokeOnBeforeRender = nullptr;        // Application.InvokeOnBeforeRender
    ScriptingMethodPtr executeTasks = nullptr;                // OndrelSynchronizationContext.ExecuteTasks
    ScriptingMethodPtr doSendMouseEvents = nullptr;           // SendMouseEvents.DoSendMouseEvents(int)
    ScriptingMethodPtr invokeCompletionEvent = nullptr;       // AsyncOperation.InvokeCompletionEvent (instance)
};
CoreScriptingClasses& GetCoreScriptingClasses();

namespace Scripting
{
class IScriptingInvoker
{
public:
    virtual ~IScriptingInvoker() {}
    // The object's managed wrapper, created when it has none; null when none can exist.
    virtual ScriptingObjectPtr GetOrCreateWrapper(Object* object) = 0;
    // Runs a static method; a managed exception is logged and returned, never propagated.
    virtual ScriptingObjectPtr InvokeStatic(ScriptingMethodPtr method, const ScriptingObjectPtr* arguments,
        int argumentCount, ScriptingObjectPtr* exception) = 0;
    // Runs an instance method on `instance`, with the same exception rule.
    virtual ScriptingObjectPtr InvokeInstance(ScriptingMethodPtr method, ScriptingObjectPtr instance,
        const ScriptingObjectPtr* arguments, int argumentCount, ScriptingObjectPtr* exception) = 0;
};
// Returns the previous invoker.
IScriptingInvoker* SetScriptingInvoker(IScriptingInvoker* invoker);
IScriptingInvoker* GetScriptingInvoker();
ScriptingObjectPtr GetOrCreateWrapper(Object* object);
} // namespace Scripting

// Arguments as the managed runtime takes them: an object is passed as itself, a value as the
// address of its copy kept in the list (so the list is not copyable).
class ScriptingArgumentList
{
public:
    static constexpr int kMaxArguments = 4;
    ScriptingArgumentList() = default;
    ScriptingArgumentList(const ScriptingArgumentList&) = delete;
    ScriptingArgumentList& operator=(const ScriptingArgumentList&) = delete;

    // Both false (with an error) past kMaxArguments.
    bool AddObject(ScriptingObjectPtr object);
    bool AddInt(int32_t value);
    int GetCount() const { return m_Count; }
    const ScriptingObjectPtr* GetArguments() const { return m_Arguments; }

private:
    bool HasRoom();

    ScriptingObjectPtr m_Arguments[kMaxArguments] = {};
    int32_t m_IntValues[kMaxArguments] = {};
    int m_Count = 0;
};

class ScriptingMethodCall
{
public:
    explicit ScriptingMethodCall(ScriptingMethodPtr method) : m_Method(method) {}
    ScriptingArgumentList& Arguments() { return m_Arguments; }
    // The object an instance method runs on; none (the default) calls the method as static.
    void SetInstance(ScriptingObjectPtr instance) { m_Instance = instance; }
    // Null result without a method or an invoker.
    ScriptingObjectPtr Invoke(ScriptingObjectPtr* exception = nullptr);

private:
    ScriptingMethodPtr m_Method;
    ScriptingObjectPtr m_Instance = nullptr;
    ScriptingArgumentList m_Arguments;
};

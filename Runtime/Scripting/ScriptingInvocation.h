// Calls from native code into static managed methods: the core class cache's method entries,
// the managed wrapper of a native object, and a one-shot method call with object arguments.
// The scripting bridge installs the invoker once the managed runtime is up; until then every
// call does nothing. Main thread.
#pragma once

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"

class Object;

// An opaque managed method, resolved by the scripting bridge.
using ScriptingMethodPtr = const void*;

// The managed methods the engine calls by name; null until the bridge resolves them.
struct CoreScriptingClasses
{
    ScriptingMethodPtr sendReapplyDrivenProperties = nullptr; // RectTransform.SendReapplyDrivenProperties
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
};
// Returns the previous invoker.
IScriptingInvoker* SetScriptingInvoker(IScriptingInvoker* invoker);
IScriptingInvoker* GetScriptingInvoker();
ScriptingObjectPtr GetOrCreateWrapper(Object* object);
} // namespace Scripting

class ScriptingArgumentList
{
public:
    static constexpr int kMaxArguments = 4;
    // False (with an error) past kMaxArguments.
    bool AddObject(ScriptingObjectPtr object);
    int GetCount() const { return m_Count; }
    const ScriptingObjectPtr* GetArguments() const { return m_Arguments; }

private:
    ScriptingObjectPtr m_Arguments[kMaxArguments] = {};
    int m_Count = 0;
};

class ScriptingMethodCall
{
public:
    explicit ScriptingMethodCall(ScriptingMethodPtr method) : m_Method(method) {}
    ScriptingArgumentList& Arguments() { return m_Arguments; }
    // Null result without a method or an invoker.
    ScriptingObjectPtr Invoke(ScriptingObjectPtr* exception = nullptr);

private:
    ScriptingMethodPtr m_Method;
    ScriptingArgumentList m_Arguments;
};

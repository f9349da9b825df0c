// The scripting bridge as the rest of the engine reaches it without depending on it: the managed
// wrapper of a native object, and managed calls whose arguments are objects or pointers to values. The bridge installs
// its invoker when the managed runtime starts; until then every call answers null. Main thread.
#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

class Object;

namespace Scripting
{
class IScriptingInvoker
{
public:
    virtual ~IScriptingInvoker() {}
    // The object's managed wrapper, created when it has none; null when none can exist.
    virtual ScriptingObjectPtr GetOrCreateWrapper(Object* object) = 0;
    // Runs a static method; a managed exception is logged and returned, never propagated.
    // arguments[i]: the object itself, or the address of a value.
    virtual ScriptingObjectPtr InvokeStatic(ScriptingMethodPtr method, const ScriptingObjectPtr* arguments,
        int argumentCount, ScriptingObjectPtr* exception) = 0;
    // Runs an instance method on `instance`, with the same exception rule.
    virtual ScriptingObjectPtr InvokeInstance(ScriptingMethodPtr method, ScriptingObjectPtr instance,
        const ScriptingObjectPtr* arguments, int argumentCount, ScriptingObjectPtr* exception) = 0;
};
// Returns the previous invoker.
IScriptingInvoker* SetScriptingInvoker(IScriptingInvoker* invoker);
IScriptingInvoker* GetScriptingInvoker();
// Through the installed invoker; null without one or for a null object.
ScriptingObjectPtr GetOrCreateWrapper(Object* object);
// Through the installed invoker; null without one or without a method. exception may be null.
ScriptingObjectPtr InvokeStatic(ScriptingMethodPtr method, const ScriptingObjectPtr* arguments = nullptr, int argumentCount = 0,
    ScriptingObjectPtr* exception = nullptr);
ScriptingObjectPtr InvokeInstance(ScriptingMethodPtr method, ScriptingObjectPtr instance, const ScriptingObjectPtr* arguments = nullptr,
    int argumentCount = 0, ScriptingObjectPtr* exception = nullptr);
} // namespace Scripting

/*
 * Forwards wrapper requests and managed calls to one shared invoker pointer, which the setter
 * swaps without deleting the old one. Static and instance calls run through the same function,
 * where a null method or a missing invoker ends in null.
 */
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
Scripting::IScriptingInvoker* g_Invoker = nullptr;
} // namespace

Scripting::IScriptingInvoker* Scripting::SetScriptingInvoker(IScriptingInvoker* invoker)
{
    IScriptingInvoker* previous = g_Invoker;
    g_Invoker = invoker;
    return previous;
}

Scripting::IScriptingInvoker* Scripting::GetScriptingInvoker()
{
    return g_Invoker;
}

ScriptingObjectPtr Scripting::GetOrCreateWrapper(Object* object)
{
    return object != nullptr && g_Invoker != nullptr ? g_Invoker->GetOrCreateWrapper(object) : nullptr;
}

ScriptingObjectPtr Scripting::InvokeStatic(ScriptingMethodPtr method, const ScriptingObjectPtr* arguments, int argumentCount,
    ScriptingObjectPtr* exception)
{
    // The null instance is what selects the static branch in InvokeInstance.
    return InvokeInstance(method, nullptr, arguments, argumentCount, exception);
}

ScriptingObjectPtr Scripting::InvokeInstance(ScriptingMethodPtr method, ScriptingObjectPtr instance, const ScriptingObjectPtr* arguments,
    int argumentCount, ScriptingObjectPtr* exception)
{
    ScriptingObjectPtr ignored = nullptr;
    // The invoker gets a writable slot even when the caller passes none. It is cleared before the
    // early return, so a caller never reads a stale exception.
    ScriptingObjectPtr* out = exception != nullptr ? exception : &ignored;
    *out = nullptr;
    if (method == nullptr || g_Invoker == nullptr)
        return nullptr;
    if (instance != nullptr)
        return g_Invoker->InvokeInstance(method, instance, arguments, argumentCount, out);
    return g_Invoker->InvokeStatic(method, arguments, argumentCount, out);
}

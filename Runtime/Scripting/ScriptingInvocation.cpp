#include "Runtime/Scripting/ScriptingInvocation.h"

#include "Runtime/Logging/LogAssert.h"

namespace
{
CoreScriptingClasses g_CoreScriptingClasses;
Scripting::IScriptingInvoker* g_Invoker = nullptr;
} // namespace

CoreScriptingClasses& GetCoreScriptingClasses()
{
    return g_CoreScriptingClasses;
}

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

bool ScriptingArgumentList::AddObject(ScriptingObjectPtr object)
{
    if (m_Count >= kMaxArguments)
    {
        ErrorString("ScriptingArgumentList is full");
        return false;
    }
    m_Arguments[m_Count++] = object;
    return true;
}

ScriptingObjectPtr ScriptingMethodCall::Invoke(ScriptingObjectPtr* exception)
{
    ScriptingObjectPtr ignored = nullptr;
    ScriptingObjectPtr* out = exception != nullptr ? exception : &ignored;
    *out = nullptr;
    if (m_Method == nullptr || g_Invoker == nullptr)
        return nullptr;
    return g_Invoker->InvokeStatic(m_Method, m_Arguments.GetArguments(), m_Arguments.GetCount(), out);
}

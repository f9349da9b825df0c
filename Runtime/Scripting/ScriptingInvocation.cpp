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

bool ScriptingArgumentList::HasRoom()
{
    if (m_Count < kMaxArguments)
        return true;
    ErrorString("ScriptingArgumentList is full");
    return false;
}

bool ScriptingArgumentList::AddObject(ScriptingObjectPtr object)
{
    if (!HasRoom())
        return false;
    m_Arguments[m_Count++] = object;
    return true;
}

bool ScriptingArgumentList::AddInt(int32_t value)
{
    if (!HasRoom())
        return false;
    m_IntValues[m_Count] = value;
    m_Arguments[m_Count] = &m_IntValues[m_Count];
    ++m_Count;
    return true;
}

ScriptingObjectPtr ScriptingMethodCall::Invoke(ScriptingObjectPtr* exception)
{
    ScriptingObjectPtr ignored = nullptr;
    ScriptingObjectPtr* out = exception != nullptr ? exception : &ignored;
    *out = nullptr;
    if (m_Method == nullptr || g_Invoker == nullptr)
        return nullptr;
    if (m_Instance != nullptr)
        return g_Invoker->InvokeInstance(m_Method, m_Instance, m_Arguments.GetArguments(), m_Arguments.GetCount(), out);
    return g_Invoker->InvokeStatic(m_Method, m_Arguments.GetArguments(), m_Arguments.GetCount(), out);
}

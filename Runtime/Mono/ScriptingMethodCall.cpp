/*
 * Sets up and runs calls from native code into managed methods. Arguments gather in a fixed list
 * that keeps plain values in its own slots and hands the runtime one pointer per position; the
 * factory functions choose method and target, and Invoke passes everything on. The typed variants
 * and InvokeChecked go through Invoke, which clears the exception slot first, logs what was thrown
 * unless that is turned off, and then returns null. The two free functions at the end reach the
 * runtime without a call record.
 */
#include "Runtime/Mono/ScriptingMethodCall.h"

#include <cstring>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// True for kinds whose bytes live in m_Values, with m_Pointers aimed at that slot. For the kinds
// named here m_Pointers holds the argument itself. A new pointer kind must be added to this list,
// or CopyFrom would aim it at a value slot.
bool IsValueKind(int32_t kind)
{
    return kind != kScriptingArgumentString && kind != kScriptingArgumentObject && kind != kScriptingArgumentStructPointer &&
           kind != kScriptingArgumentArray && kind != kScriptingArgumentOut;
}

} // namespace

void ScriptingArgumentList::ReportFull()
{
    ErrorString(Format("A managed call takes at most %d arguments; the argument was not added.", kMaxArguments));
}

void ScriptingArgumentList::CopyFrom(const ScriptingArgumentList& other)
{
    // Clear would wipe the source as well if both were the same list.
    if (&other == this)
        return;
    // Also nulls the positions beyond the other list's count, so no pointer of an earlier, longer
    // list survives.
    Clear();
    for (int i = 0; i < other.m_Count; ++i)
    {
        const int32_t kind = other.m_Kinds[i];
        m_Kinds[i] = kind;
        if (IsValueKind(kind))
        {
            m_Values[i] = other.m_Values[i];
            // A slot can be written through GetValueSlot, so its first byte may be neither 0 nor
            // 1: a source byte of 2 becomes 0 here.
            if (kind == kScriptingArgumentBoolean)
                m_Values[i] = reinterpret_cast<const uint8_t*>(&other.m_Values[i])[0] == 1 ? 1 : 0;
            // Copying the other list's pointer would leave this one pointing into a foreign
            // m_Values, dangling once that list is gone. Call records returned or copied by value
            // depend on this.
            m_Pointers[i] = &m_Values[i];
        }
        else
            m_Pointers[i] = other.m_Pointers[i];
    }
    m_Count = other.m_Count;
}

bool ScriptingArgumentList::AddString(const char* utf8)
{
    // AddPointer tests this too, but only after NewString would have created a managed string for
    // an argument that is then refused.
    if (m_Count >= kMaxArguments)
    {
        ReportFull();
        return false;
    }
    return AddPointer(kScriptingArgumentString, Scripting::NewString(utf8));
}

ScriptingMethodCall ScriptingMethodCall::ScriptingMethodCallOnObject(ScriptingObjectPtr target, ScriptingMethodPtr method)
{
    ScriptingMethodCall call(method);
    ScriptingClassPtr declaring = mirrak_method_get_class(method);
    // The box is opened only when the method is declared by exactly the target's value type. A
    // method declared by a base class that is no value type gets the box itself.
    if (target != nullptr && mirrak_class_is_valuetype(declaring) && mirrak_object_get_class(static_cast<MirrakObject*>(target)) == declaring)
        call.m_ValueTarget = mirrak_object_unbox(static_cast<MirrakObject*>(target));
    else
        call.m_Target = target;
    return call;
}

ScriptingMethodCall ScriptingMethodCall::ScriptingMethodCallByName(ScriptingObjectPtr target, const char* methodName)
{
    ScriptingMethodCall call(Scripting::FindMethod(Scripting::GetObjectClass(target), methodName, -1));
    call.m_Target = target;
    return call;
}

ScriptingMethodCall ScriptingMethodCall::ScriptingMethodCallOnClass(ScriptingClassPtr klass, const char* methodName)
{
    return ScriptingMethodCall(Scripting::FindMethod(klass, methodName, -1));
}

ScriptingMethodCall ScriptingMethodCall::ScriptingMethodCallInAssembly(const char* assembly, const char* nameSpace, const char* className,
    const char* methodName)
{
    return ScriptingMethodCall(Scripting::FindMethodInAssembly(assembly, nameSpace, className, methodName));
}

ScriptingObjectPtr ScriptingMethodCall::Invoke(ScriptingExceptionPtr* exception)
{
    // The runtime gets a slot even when the caller passes none, so an exception can still be
    // noticed and logged below.
    ScriptingExceptionPtr local = nullptr;
    ScriptingExceptionPtr* out = exception != nullptr ? exception : &local;
    *out = nullptr;
    // A call set up by name whose method was not found calls nothing.
    if (m_Method == nullptr)
        return nullptr;
    // The runtime reads one pointer per parameter, so a method with 13 would read past m_Pointers.
    // Too few arguments are not refused: with 2 added for 3 parameters, the third pointer is the
    // null left by Clear.
    if (mirrak_method_get_param_count(m_Method) > static_cast<uint32_t>(kMaxArguments))
    {
        ErrorString(Format("The managed method %s takes more than %d arguments and cannot be called from native code.",
            mirrak_method_get_name(m_Method), kMaxArguments));
        return nullptr;
    }
    // A target object wins over a value address; with neither set, the runtime gets a null target,
    // as for a static method.
    void* target = m_Target != nullptr ? m_Target : m_ValueTarget;
    MirrakObject* result = mirrak_runtime_invoke(m_Method, target, m_Pointers, reinterpret_cast<MirrakException**>(out));
    if (*out != nullptr)
    {
        if (m_LogException)
            Scripting::LogException(*out, m_InstanceID, nullptr, true);
        return nullptr;
    }
    return result;
}

bool ScriptingMethodCall::InvokeBool(ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr result = Invoke(exception);
    // Null stands for a missing method, an exception or a managed null alike, and leaves nothing
    // to unbox.
    return result != nullptr && *static_cast<const uint8_t*>(mirrak_object_unbox(static_cast<MirrakObject*>(result))) != 0;
}

int32_t ScriptingMethodCall::InvokeInt(ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr result = Invoke(exception);
    if (result == nullptr)
        return 0;
    int32_t value;
    std::memcpy(&value, mirrak_object_unbox(static_cast<MirrakObject*>(result)), sizeof(value));
    return value;
}

ScriptingStringPtr ScriptingMethodCall::InvokeString(ScriptingExceptionPtr* exception)
{
    return static_cast<ScriptingStringPtr>(Invoke(exception));
}

ScriptingObjectPtr ScriptingMethodCall::InvokeChecked(ScriptingExceptionPtr* exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    // A mismatch returns null with *exception cleared and nothing logged, so the caller cannot
    // tell it from a method that returned null.
    if (m_Method == nullptr || mirrak_method_get_param_count(m_Method) != static_cast<uint32_t>(m_Count))
        return nullptr;
    return Invoke(exception);
}

void ScriptingMethodCall::AdjustArgumentCount()
{
    const uint32_t parameters = mirrak_method_get_param_count(m_Method);
    if (m_Method != nullptr && static_cast<uint32_t>(m_Count) > parameters)
        m_Count = static_cast<int32_t>(parameters);
}

ScriptingObjectPtr Scripting::InvokeMethodWithArguments(ScriptingMethodPtr method, ScriptingObjectPtr target, ScriptingArgumentList& arguments,
    ScriptingExceptionPtr* exception)
{
    // Does none of what Invoke does around the call: *exception is not cleared first, the
    // parameter limit is not tested and nothing is logged.
    return mirrak_runtime_invoke(method, target, arguments.GetPointers(), reinterpret_cast<MirrakException**>(exception));
}

ScriptingObjectPtr Scripting::InvokeWithoutArguments(ScriptingMethodPtr method, ScriptingObjectPtr target, int32_t instanceID,
    ScriptingExceptionPtr* exception, bool logException)
{
    // The pointers an empty argument list hands over: all null. The runtime works on the value
    // inside a boxed value-type target itself.
    static void* s_NoArguments[ScriptingArgumentList::kMaxArguments] = {};
    ScriptingExceptionPtr local = nullptr;
    ScriptingExceptionPtr* out = exception != nullptr ? exception : &local;
    *out = nullptr;
    if (method == nullptr)
        return nullptr;
    MirrakException** thrown = reinterpret_cast<MirrakException**>(out);
    // Without a target the method is taken to be static. The argument array is shared by all calls
    // and must stay all null.
    MirrakObject* result = target == nullptr ? mirrak_runtime_invoke_static(method, s_NoArguments, thrown)
                                             : mirrak_runtime_invoke(method, target, s_NoArguments, thrown);
    if (*out != nullptr)
    {
        if (logException)
            Scripting::LogException(*out, instanceID, nullptr, true);
        return nullptr;
    }
    return result;
}

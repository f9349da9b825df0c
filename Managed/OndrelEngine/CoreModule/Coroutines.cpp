/*
 * Gives the coroutine classes their out-of-line members and describes them to the managed runtime.
 * The engine drives a step through SetupCoroutine::InvokeMoveNext, which advances an enumerator
 * and writes its answer to memory the caller supplies. For a custom instruction that step asks
 * keepWaiting, which in WaitForSecondsRealtime compares the engine's real-time clock with a stored
 * deadline. Coroutine goes the other way: its finaliser passes the native record back to the
 * engine.
 */
#include "Managed/OndrelEngine/CoreModule/Coroutines.h"

#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/BindingFlags.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace OndrelEngine
{
void Coroutine::Finalize()
{
    // The base finaliser runs also when the release throws; the release's exception goes on.
    try
    {
        // A zero handle means there is no record to hand back, so only the base finaliser runs.
        if (m_Ptr.m_Value != 0)
            MR_ICALL("OndrelEngine.Coroutine::ReleaseCoroutine", void (*)(mr::IntPtr))(m_Ptr);
    }
    catch (const mr::MirrakExceptionWrapper&)
    {
        Base::Finalize();
        throw;
    }
    Base::Finalize();
}

float WaitForSecondsRealtime::RealtimeSinceStartup()
{
    // The constructor and keepWaiting both read this clock. Built at 10.0 with a time of 2.5,
    // waitTime is 12.5; at 12.5 the strict comparison is false and the wait ends.
    return MR_ICALL("OndrelEngine.Time::get_realtimeSinceStartup()", float (*)())();
}

void SetupCoroutine::InvokeMoveNext(mr::Ref<System::Collections::IEnumerator> enumerator, mr::IntPtr returnValueAddress)
{
    // Checked before MoveNext, so a zero address throws without advancing the enumerator.
    if (returnValueAddress.m_Value == 0)
        mr::Throw<System::ArgumentException>(u"Return value address cannot be 0."_ms);
    bool* result = reinterpret_cast<bool*>(returnValueAddress.m_Value);
    *result = enumerator->MoveNext();
}

mr::Ref<mr::Object> SetupCoroutine::InvokeMember(mr::Ref<mr::Object> behaviour, mr::String name, mr::Ref<mr::Object> variable)
{
    mr::Array<mr::Ref<mr::Object>> arguments = nullptr;
    // A null variable leaves the argument array null, so the method is called with no arguments
    // rather than with one null.
    if (variable.ObjectStart() != nullptr)
    {
        arguments = mr::Array<mr::Ref<mr::Object>>::New(1);
        arguments[0] = variable;
    }
    // Instance methods, public and non-public, invoked by name.
    constexpr auto kFlags = static_cast<System::Reflection::BindingFlags>(308);
    // The lookup starts from the object's runtime type, so methods of the derived script class are
    // found.
    return behaviour->GetType()->InvokeMember(name, kFlags, nullptr, behaviour, arguments, nullptr, nullptr, nullptr);
}
} // namespace OndrelEngine

using OndrelEngine::kCoreModuleAssembly;

MR_DESCRIBE(OndrelEngine::YieldInstruction, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "YieldInstruction");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::WaitForSeconds, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "WaitForSeconds").Sealed();
    MR_FIELD(c, m_Seconds, mr::Private);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::WaitForFixedUpdate, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "WaitForFixedUpdate").Sealed();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::WaitForEndOfFrame, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "WaitForEndOfFrame").Sealed();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::CustomYieldInstruction, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "CustomYieldInstruction");
    c.Implements<System::Collections::IEnumerator>();
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, keepWaiting);
    MR_METHOD(c, MoveNext, mr::Public).Virtual();
    MR_PROPERTY_GET(c, Current);
    MR_METHOD(c, Reset, mr::Public).Virtual();
}

MR_DESCRIBE(OndrelEngine::WaitForSecondsRealtime, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "WaitForSecondsRealtime");
    MR_FIELD(c, waitTime, mr::Private);
    MR_CTOR(c, ctor);
    // Only keepWaiting is described here; MoveNext is inherited and reaches this override by
    // virtual call.
    MR_PROPERTY_GET(c, keepWaiting);
}

MR_DESCRIBE(OndrelEngine::Coroutine, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "Coroutine").Sealed().HasFinalizer();
    MR_FIELD(c, m_Ptr, mr::Private);
}

MR_DESCRIBE(OndrelEngine::SetupCoroutine, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "SetupCoroutine");
    MR_STATIC_METHOD(c, InvokeMoveNext, mr::Public);
    MR_STATIC_METHOD(c, InvokeMember, mr::Public);
}

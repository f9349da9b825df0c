// Delegates made from reflected methods (Delegate.CreateDelegate), and Delegate.Method.
#include "Platform/ManagedRuntime/Corlib/Reflection/MemberInfo.h"

#include "Platform/ManagedRuntime/Corlib/Reflection/ReflectionExceptions.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

namespace System {

mr::Ref<Reflection::MethodInfo> Delegate::get_Method()
{
    return mr::MethodInfoObjectOf(Method());
}

mr::Ref<Delegate> Delegate::CreateDelegate(mr::Ref<Type> delegateType, mr::Ref<mr::Object> target, mr::Ref<Reflection::MethodInfo> method)
{
    if (!delegateType)
        mr::Throw<ArgumentNullException>(mr::String::FromUtf8("type"));
    if (!method)
        mr::Throw<ArgumentNullException>(mr::String::FromUtf8("method"));
    mr::ManagedClass* k = delegateType->GetClassRecord();
    if (!k || delegateType->get_IsByRef() || !k->IsSubclassOf(mr::ClassOf<MulticastDelegate>(), false) || k->IsAbstract())
        mr::Throw<ArgumentException>(mr::String::FromUtf8("Type must derive from Delegate."), mr::String::FromUtf8("type"));
    const mr::MethodInfo* invoke = k->FindMethod("Invoke");
    const mr::MethodInfo* ctor = nullptr;
    for (const mr::MethodInfo& m : k->m_Methods)
        if (m.m_Name == ".ctor" && m.m_Parameters.size() == 2)
            ctor = &m;
    if (!invoke || !ctor || !ctor->m_Invoker)
        mr::ThrowWithText<ArgumentException>("The delegate type " + mr::ReflectionFullName(k) + " cannot be made by reflection.");
    const mr::MethodInfo* record = method->GetRecord();
    mr::Object* d = mr::Allocate(k);
    // The delegate's own constructor checks the signature and the target, and binds the
    // method through its invoker.
    mr::IntPtr pointer{reinterpret_cast<intptr_t>(record)};
    void* arguments[2] = {target.ObjectStart(), &pointer};
    mirrak_runtime_invoke(ctor, d, arguments, nullptr);
    // The same C++ signature on both sides: call the method's function directly.
    if (record->m_DirectCall && record->m_CallSignature && record->m_CallSignature == invoke->m_CallSignature)
        static_cast<Delegate*>(d)->thunk.m_Value = reinterpret_cast<intptr_t>(record->m_DirectCall);
    return mr::Ref<Delegate>::FromObject(d);
}

}  // namespace System

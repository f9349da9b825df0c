/*
 * Creates objects from a runtime type. CreateInstance first rejects types that cannot be
 * instantiated, then searches the class record for a usable constructor, and only then allocates
 * the object and runs that constructor on it through reflection.
 */
#include "Platform/ManagedRuntime/Corlib/Reflection/Activator.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/ReflectionExceptions.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

MR_DESCRIBE(System::Activator, c)
{
    c.Name(mr::kCorlibImageName, "System", "Activator").Sealed();
    // The cast picks the overload that takes a Type, as CreateInstance also names a template.
    c.Method<static_cast<mr::Ref<mr::Object> (*)(mr::Ref<System::Type>)>(&System::Activator::CreateInstance)>("CreateInstance", mr::Public);
}

namespace System {

mr::Ref<mr::Object> Activator::CreateInstance(mr::Ref<Type> type)
{
    if (!type)
        mr::Throw<ArgumentNullException>(mr::String::FromUtf8("type"));
    mr::ManagedClass* k = type->GetClassRecord();
    std::string name = mr::ReflectionFullName(k);
    if (!k || type->get_IsByRef() || k->m_IsGenericDefinition || k->m_IsArray || k == mr::VoidClass())
        mr::Throw<ArgumentException>(mr::String::FromUtf8(("Cannot create an instance of " + name + ".").c_str()), mr::String::FromUtf8("type"));
    if (k->m_IsInterface)
        mr::ThrowWithText<MissingMethodException>("Cannot create an instance of an interface (" + name + ").");
    if (k->IsAbstract())
        mr::ThrowWithText<MissingMethodException>("Cannot create an abstract class (" + name + ").");
    const mr::MethodInfo* ctor = nullptr;
    // Looks only at the methods of k itself, so a base class's constructor does not count, and a
    // non-public one is treated as absent.
    for (const mr::MethodInfo& m : k->m_Methods)
        if (m.m_Name == ".ctor" && m.m_Parameters.empty() && !m.IsStatic() && (m.m_Flags & mr::kAccessMask) == mr::Public) {
            ctor = &m;
            break;
        }
    if (!ctor) {
        if (k->m_IsValueType)
            return mr::Ref<mr::Object>::FromObject(mr::Allocate(k));
        mr::ThrowWithText<MissingMethodException>("No parameterless constructor defined for type '" + name + "'.");
    }
    // Checked before allocating, so a constructor that cannot be invoked leaves no unconstructed
    // object behind.
    if (!ctor->m_Invoker)
        mr::ThrowNoAotCode(ctor);
    mr::Object* o = mr::Allocate(k);
    mr::InvokeReflected(ctor, o, nullptr);
    return mr::Ref<mr::Object>::FromObject(o);
}

}  // namespace System

// MemberAccessor<T>: a getter and a setter of a public property or field of an object, found by
// name through run-time type inspection (the object's class and its bases; a property before a
// field of the same name), handed out as a ValueAccessor<T>. A name that matches neither logs one
// error naming the type and the member and leaves the accessor invalid: ToAccessor then gives
// null, so that a tween reports its own missing target instead of failing on its first write.
// Reads convert the member's value to T (an invalid-cast error when it is not a T). Main thread.
#pragma once

#include "Game/Values/ValueAccessor.h"
#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/BindingFlags.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/MemberInfo.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace Brelloq
{
namespace MemberAccessorDetail
{
// The search flags: instance, public, flatten hierarchy, and get-property or get-field.
inline constexpr System::Reflection::BindingFlags kPropertyFlags = System::Reflection::BindingFlags::Instance |
    System::Reflection::BindingFlags::Public | System::Reflection::BindingFlags::FlattenHierarchy | System::Reflection::BindingFlags::GetProperty;
inline constexpr System::Reflection::BindingFlags kFieldFlags = System::Reflection::BindingFlags::Instance |
    System::Reflection::BindingFlags::Public | System::Reflection::BindingFlags::FlattenHierarchy | System::Reflection::BindingFlags::GetField;

void LogUnknownMember(mr::Ref<mr::Object> target, mr::String name);

template <class T>
T FromObject(mr::Ref<mr::Object> value)
{
    if constexpr (mr::kIsHandle<T>)
        return mr::Cast<typename T::Element>(value);
    else
        return mr::Unbox<T>(value);
}

template <class T>
mr::Ref<mr::Object> ToObject(const T& value)
{
    if constexpr (mr::kIsHandle<T>)
        return mr::Ref<mr::Object>::FromObject(value.ObjectStart());
    else
        return mr::Box(value);
}
} // namespace MemberAccessorDetail

template <class T>
class MemberAccessor : public mr::Object
{
    MR_CLASS(MemberAccessor, mr::Object)
public:
    // Empty when the binding failed.
    mr::Ref<System::Func<T>> getter;
    mr::Ref<System::Action<T>> setter;

    void ctor(mr::Ref<mr::Object> target, mr::String name)
    {
        Base::ctor();
        namespace D = MemberAccessorDetail;
        mr::Ref<System::Type> type = target->GetType();
        if (mr::Ref<System::Reflection::PropertyInfo> property = type->GetProperty(name, D::kPropertyFlags))
        {
            getter = mr::New<System::Func<T>>(mr::FromLambda([target, property]() { return D::FromObject<T>(property->GetValue(target, nullptr)); }));
            setter = mr::New<System::Action<T>>(mr::FromLambda([target, property](T value) { property->SetValue(target, D::ToObject(value), nullptr); }));
        }
        else if (mr::Ref<System::Reflection::FieldInfo> field = type->GetField(name, D::kFieldFlags))
        {
            getter = mr::New<System::Func<T>>(mr::FromLambda([target, field]() { return D::FromObject<T>(field->GetValue(target)); }));
            setter = mr::New<System::Action<T>>(mr::FromLambda([target, field](T value) { field->SetValue(target, D::ToObject(value)); }));
        }
        if (!IsValid())
            D::LogUnknownMember(target, name);
    }

    bool IsValid() { return getter && setter; }
    // A new accessor over the same getter and setter; null for an invalid binding.
    mr::Ref<ValueAccessor<T>> ToAccessor() { return IsValid() ? mr::New<ValueAccessor<T>>(getter, setter) : nullptr; }
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class T), Brelloq::MemberAccessor<T>, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "MemberAccessor`1").GenericInstance({mr::StorageClassOf<T>()});
    MR_FIELD(c, getter, mr::Private);
    MR_FIELD(c, setter, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, IsValid, mr::Public);
    MR_METHOD(c, ToAccessor, mr::Public);
}

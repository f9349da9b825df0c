// ValueAccessor<T>: a value that lives somewhere else, reached through a getter and a setter, so
// that one piece of code (a tween, a preference binding, a settings screen) can read and write it
// through Value. No notification and no state of its own. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
template <class T>
class ValueAccessor : public mr::Object
{
    MR_CLASS(ValueAccessor, mr::Object)
public:
    mr::Ref<System::Func<T>> getter;
    mr::Ref<System::Action<T>> setter;

    // Both empty: set them before Value is used.
    void ctor() { Base::ctor(); }
    void ctor(mr::Ref<System::Func<T>> valueGetter, mr::Ref<System::Action<T>> valueSetter)
    {
        Base::ctor();
        getter = valueGetter;
        setter = valueSetter;
    }

    // A missing getter or setter raises the null-reference error, as a managed call would.
    T get_Value() { return getter->Invoke(); }
    void set_Value(T value) { setter->Invoke(value); }
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class T), Brelloq::ValueAccessor<T>, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ValueAccessor`1").GenericInstance({mr::StorageClassOf<T>()});
    MR_FIELD(c, getter, mr::Private);
    MR_FIELD(c, setter, mr::Private);
    using V = Brelloq::ValueAccessor<T>;
    c.template Method<static_cast<void (V::*)()>(&V::ctor)>(".ctor", mr::Public);
    c.template Method<static_cast<void (V::*)(mr::Ref<System::Func<T>>, mr::Ref<System::Action<T>>)>(&V::ctor)>(".ctor", mr::Public);
    MR_PROPERTY(c, Value);
}

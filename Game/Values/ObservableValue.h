// ObservableValue<T>: a value in a cell of its own whose Changed event is raised only when a write
// really changes it. Here the least its first users need (the interaction flag of the application
// flow): the cell, Value and Changed. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
template <class T>
class ObservableValue : public mr::Object
{
    MR_CLASS(ObservableValue, mr::Object)
public:
    T cell{};
    mr::Event<System::Action<T>> changed;

    // The cell holds T's default value; no listener.
    void ctor() { Base::ctor(); }

    T get_Value() { return cell; }
    // Stores the value and raises Changed with it, only when it differs from the cell's.
    void set_Value(T value)
    {
        if (value == cell)
            return;
        cell = value;
        changed.Invoke(value);
    }
    void add_Changed(mr::Ref<System::Action<T>> handler) { changed.Add(handler); }
    void remove_Changed(mr::Ref<System::Action<T>> handler) { changed.Remove(handler); }
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class T), Brelloq::ObservableValue<T>, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ObservableValue`1").GenericInstance({mr::StorageClassOf<T>()});
    MR_FIELD(c, cell, mr::Private);
    MR_FIELD(c, changed, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, Value);
    MR_METHOD(c, add_Changed, mr::Public);
    MR_METHOD(c, remove_Changed, mr::Public);
}

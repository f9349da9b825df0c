// ObservableValue<T>: a value in a cell of its own whose Changed event is raised only when a write
// really changes it (compared as the class library's general equality would: numbers by value, a
// NaN equal to a NaN, references by their own Equals). A new listener can join silently or be
// called at once with the current value. Changed's add and remove are safe from any attached
// thread; everything else is for the main thread.
#pragma once

#include <type_traits>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
namespace ObservableDetail
{
// object.Equals(boxed a, boxed b) without the boxes where T allows it.
template <class T>
bool SameValue(const T& a, const T& b)
{
    if constexpr (mr::kIsHandle<T>)
    {
        if (a.ObjectStart() == b.ObjectStart())
            return true;
        if (!a.ObjectStart() || !b.ObjectStart())
            return false;
        return a.ObjectStart()->Equals(mr::Ref<mr::Object>::FromObject(b.ObjectStart()));
    }
    else if constexpr (std::is_floating_point_v<T>)
        return a == b || (a != a && b != b);
    else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
        return a == b;
    else
        return a.Equals(mr::Box(b));
}

void LogEmptyListener();
} // namespace ObservableDetail

template <class T>
class ObservableValue : public mr::Object
{
    MR_CLASS(ObservableValue, mr::Object)
public:
    using Listener = System::Action<T>;

    T cell{};
    mr::Event<Listener> changed;

    // The cell holds T's default value; no listener.
    void ctor() { Base::ctor(); }

    T get_Value() { return cell; }
    // Stores the value and raises Changed with it, only when it differs from the cell's.
    void set_Value(T value)
    {
        if (ObservableDetail::SameValue(value, cell))
            return;
        cell = value;
        changed.Invoke(value);
    }
    void add_Changed(mr::Ref<Listener> handler) { changed.Add(handler); }
    void remove_Changed(mr::Ref<Listener> handler) { changed.Remove(handler); }

    // Joins Changed and is called at once with the current value; an empty listener logs one error
    // and changes nothing.
    void AddListener(mr::Ref<Listener> listener)
    {
        if (!listener)
        {
            ObservableDetail::LogEmptyListener();
            return;
        }
        changed.Add(listener);
        listener->Invoke(get_Value());
    }
    // Joins Changed without the first call (an empty listener: the same error).
    void AddListenerSilent(mr::Ref<Listener> listener)
    {
        if (!listener)
        {
            ObservableDetail::LogEmptyListener();
            return;
        }
        changed.Add(listener);
    }
    void RemoveListener(mr::Ref<Listener> listener) { changed.Remove(listener); }

    // A new function, of the listeners' type, that writes this value.
    void GetSetter(mr::Ref<Listener>& setter)
    {
        (void)get_Value();
        setter = mr::New<Listener>(mr::Bind<&ObservableValue::set_Value>(mr::Ref<ObservableValue>(this)));
    }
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
    MR_METHOD(c, AddListener, mr::Public);
    MR_METHOD(c, AddListenerSilent, mr::Public);
    MR_METHOD(c, RemoveListener, mr::Public);
    MR_METHOD(c, GetSetter, mr::Public);
}

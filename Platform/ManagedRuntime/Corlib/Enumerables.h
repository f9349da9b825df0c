// The enumeration interfaces beside IEnumerator: System.Collections.IEnumerable and the generic
// IEnumerator`1 and IEnumerable`1. A C++ class cannot have two members that differ only in
// their result, so the generic interfaces' typed members carry a "Typed" suffix in C++
// (get_CurrentTyped, GetEnumeratorTyped); their managed names are "get_Current" and
// "GetEnumerator". Any attached thread may use them.
#pragma once

#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace System::Collections {

class IEnumerable : public virtual mr::Interface {
public:
    virtual mr::Ref<IEnumerator> GetEnumerator() = 0;
};

namespace Generic {

template <class T> class IEnumerator : public virtual Collections::IEnumerator, public virtual IDisposable {
public:
    virtual T get_CurrentTyped() = 0;
};

template <class T> class IEnumerable : public virtual Collections::IEnumerable {
public:
    virtual mr::Ref<IEnumerator<T>> GetEnumeratorTyped() = 0;
};

}  // namespace Generic
}  // namespace System::Collections

MR_DESCRIBE_TEMPLATE((class T), System::Collections::Generic::IEnumerator<T>, c)
{
    c.Name(mr::kCorlibImageName, "System.Collections.Generic", "IEnumerator`1").GenericInstance({mr::StorageClassOf<T>()});
    c.template Implements<System::Collections::IEnumerator>().template Implements<System::IDisposable>();
    c.Property("Current", c.template Method<&System::Collections::Generic::IEnumerator<T>::get_CurrentTyped>("get_Current", mr::Public).Virtual().Info(), nullptr);
}

MR_DESCRIBE_TEMPLATE((class T), System::Collections::Generic::IEnumerable<T>, c)
{
    c.Name(mr::kCorlibImageName, "System.Collections.Generic", "IEnumerable`1").GenericInstance({mr::StorageClassOf<T>()});
    c.template Implements<System::Collections::IEnumerable>();
    c.template Method<&System::Collections::Generic::IEnumerable<T>::GetEnumeratorTyped>("GetEnumerator", mr::Public).Virtual();
}

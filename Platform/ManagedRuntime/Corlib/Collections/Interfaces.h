// The collection interfaces of the class library. IComparer`1 and IEqualityComparer`1 carry code
// (the comparers and the hashed collections call them); ICollection`1, IList`1, IDictionary`2 and
// the non-generic ICollection, IList and IDictionary are declared on the concrete collections for
// type tests and reflection only: C++ code uses the concrete templates. Any attached thread may
// use them.
#pragma once

#include "Platform/ManagedRuntime/Corlib/Enumerables.h"

#include <tuple>

namespace System::Collections {

class ICollection : public virtual IEnumerable {};
class IList : public virtual ICollection {};
class IDictionary : public virtual ICollection {};

namespace Generic {

template <class T> class IComparer : public virtual mr::Interface {
public:
    // Below zero, zero or above zero as x sorts before, with or after y.
    virtual int32_t Compare(T x, T y) = 0;
};

template <class T> class IEqualityComparer : public virtual mr::Interface {
public:
    virtual bool Equals(T x, T y) = 0;
    virtual int32_t GetHashCode(T value) = 0;
};

template <class T> class ICollection : public virtual IEnumerable<T> {};
template <class T> class IList : public virtual ICollection<T> {};
template <class K, class V> class IDictionary : public virtual mr::Interface {};

}  // namespace Generic
}  // namespace System::Collections

MR_DESCRIBE_TEMPLATE((class T), System::Collections::Generic::IComparer<T>, c)
{
    c.Name(mr::kCorlibImageName, "System.Collections.Generic", "IComparer`1").GenericInstance({mr::StorageClassOf<T>()});
    c.template Method<&System::Collections::Generic::IComparer<T>::Compare>("Compare", mr::Public).Virtual();
}

MR_DESCRIBE_TEMPLATE((class T), System::Collections::Generic::IEqualityComparer<T>, c)
{
    c.Name(mr::kCorlibImageName, "System.Collections.Generic", "IEqualityComparer`1").GenericInstance({mr::StorageClassOf<T>()});
    c.template Method<&System::Collections::Generic::IEqualityComparer<T>::Equals>("Equals", mr::Public).Virtual();
    c.template Method<&System::Collections::Generic::IEqualityComparer<T>::GetHashCode>("GetHashCode", mr::Public).Virtual();
}

MR_DESCRIBE_TEMPLATE((class T), System::Collections::Generic::ICollection<T>, c)
{
    c.Name(mr::kCorlibImageName, "System.Collections.Generic", "ICollection`1").GenericInstance({mr::StorageClassOf<T>()});
    c.template Implements<System::Collections::Generic::IEnumerable<T>>();
}

MR_DESCRIBE_TEMPLATE((class T), System::Collections::Generic::IList<T>, c)
{
    c.Name(mr::kCorlibImageName, "System.Collections.Generic", "IList`1").GenericInstance({mr::StorageClassOf<T>()});
    c.template Implements<System::Collections::Generic::ICollection<T>>();
}

MR_DESCRIBE_TEMPLATE((class... KV), System::Collections::Generic::IDictionary<KV...>, c)
{
    using K = std::tuple_element_t<0, std::tuple<KV...>>;
    using V = std::tuple_element_t<1, std::tuple<KV...>>;
    c.Name(mr::kCorlibImageName, "System.Collections.Generic", "IDictionary`2").GenericInstance({mr::StorageClassOf<K>(), mr::StorageClassOf<V>()});
}

// The class library's comparison and formatting interfaces: IFormatProvider, IFormattable,
// IComparable, IComparable`1 and IEquatable`1. Primitives, Decimal and enums declare them for type
// tests and reflection; their behaviour is reached through the boxed-value helpers of
// Primitives.h. Any attached thread may use them.
#pragma once

#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace System {

class IFormatProvider : public virtual mr::Interface {
public:
    // The formatting object of the asked type, or null; this runtime's only culture is invariant.
    virtual mr::Ref<mr::Object> GetFormat(mr::Ref<Type> formatType) = 0;
};

class IFormattable : public virtual mr::Interface {
public:
    virtual mr::String ToString(mr::String format, mr::Ref<IFormatProvider> provider) = 0;
};

class IComparable : public virtual mr::Interface {
public:
    // Below zero, zero or above zero as this instance sorts before, with or after the other.
    virtual int32_t CompareTo(mr::Ref<mr::Object> other) = 0;
};

namespace GenericInterfaces {
template <class T> class IComparable : public virtual mr::Interface {
public:
    virtual int32_t CompareTo(T other) = 0;
};
template <class T> class IEquatable : public virtual mr::Interface {
public:
    virtual bool Equals(T other) = 0;
};
}  // namespace GenericInterfaces

// IComparable`1 and IEquatable`1 under their C++ names (System::IComparable is the plain one).
template <class T> using IComparableOf = GenericInterfaces::IComparable<T>;
template <class T> using IEquatable = GenericInterfaces::IEquatable<T>;

}  // namespace System

MR_DESCRIBE_TEMPLATE((class T), System::GenericInterfaces::IComparable<T>, c)
{
    c.Name(mr::kCorlibImageName, "System", "IComparable`1").GenericInstance({mr::StorageClassOf<T>()});
    c.template Method<&System::GenericInterfaces::IComparable<T>::CompareTo>("CompareTo", mr::Public).Virtual();
}

MR_DESCRIBE_TEMPLATE((class T), System::GenericInterfaces::IEquatable<T>, c)
{
    c.Name(mr::kCorlibImageName, "System", "IEquatable`1").GenericInstance({mr::StorageClassOf<T>()});
    c.template Method<&System::GenericInterfaces::IEquatable<T>::Equals>("Equals", mr::Public).Virtual();
}

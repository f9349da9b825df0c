// Equality, hashing and ordering of the class library: the default rules every collection and
// sort uses (mr::DefaultEquals, DefaultHash, DefaultCompare), the managed comparer classes
// EqualityComparer`1 and Comparer`1 with their Default instances, and StringComparer's ordinal
// comparers. Any attached thread may use them.
//
// Default equality: ordinal for strings; value equality for primitives (NaN equals NaN), enums
// and described value types (their Equals/GetHashCode, else their bytes); for references the
// object's Equals/GetHashCode, which is identity unless the class overrides them.
// Default order: ordinal for strings; by value for primitives and enums; IComparable`1 or
// IComparable for objects, null below everything; a value type's CompareTo. A type that has
// neither raises InvalidOperationException at the first comparison.
#pragma once

#include "Platform/ManagedRuntime/Corlib/Collections/CollectionSupport.h"
#include "Platform/ManagedRuntime/Corlib/Primitives.h"

#include <bit>
#include <cmath>

namespace mr {

// The order of two objects by IComparable (or, for boxes and strings, their value); null first.
int32_t CompareReferences(Object* a, Object* b);
// The order of two values of a described value type by its CompareTo.
int32_t CompareValuesOfClass(ManagedClass* valueClass, const void* a, const void* b);

template <class T> inline constexpr bool kIsNumericKey =
    std::is_integral_v<T> || std::is_floating_point_v<T> || std::is_enum_v<T> || std::is_same_v<T, IntPtr>;

template <class T> bool DefaultEquals(const T& a, const T& b)
{
    if constexpr (std::is_same_v<T, String>) {
        return a == b;
    } else if constexpr (kIsHandle<T>) {
        Object* x = a.ObjectStart();
        Object* y = b.ObjectStart();
        if (x == y)
            return true;
        if (!x || !y)
            return false;
        return x->Equals(Ref<Object>::FromObject(y));
    } else if constexpr (std::is_floating_point_v<T>) {
        return a == b || (std::isnan(a) && std::isnan(b));
    } else if constexpr (std::is_same_v<T, IntPtr>) {
        return a.m_Value == b.m_Value;
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        return a == b;
    } else {
        return ValueEquals(ClassOf<T>(), &a, Box(b));
    }
}

template <class T> int32_t DefaultHash(const T& a)
{
    if constexpr (std::is_same_v<T, String>) {
        return a.ObjectStart() ? OrdinalHash(a.View()) : 0;
    } else if constexpr (kIsHandle<T>) {
        Object* x = a.ObjectStart();
        return x ? x->GetHashCode() : 0;
    } else if constexpr (std::is_floating_point_v<T>) {
        if (a == 0)
            return 0;  // 0 and -0 are equal
        if (std::isnan(a))
            return 0x7FF80000;
        if constexpr (sizeof(T) == 4) {
            return static_cast<int32_t>(std::bit_cast<uint32_t>(a));
        } else {
            uint64_t bits = std::bit_cast<uint64_t>(a);
            return static_cast<int32_t>(static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32));
        }
    } else if constexpr (std::is_same_v<T, IntPtr>) {
        return DefaultHash(static_cast<int64_t>(a.m_Value));
    } else if constexpr (std::is_enum_v<T>) {
        return DefaultHash(static_cast<std::underlying_type_t<T>>(a));
    } else if constexpr (std::is_integral_v<T>) {
        if constexpr (sizeof(T) == 8)
            return static_cast<int32_t>(static_cast<uint32_t>(a) ^ static_cast<uint32_t>(static_cast<uint64_t>(a) >> 32));
        else
            return static_cast<int32_t>(a);
    } else {
        return ValueHashCode(ClassOf<T>(), &a);
    }
}

template <class T> int32_t DefaultCompare(const T& a, const T& b)
{
    if constexpr (std::is_same_v<T, String>) {
        if (!a.ObjectStart() || !b.ObjectStart())
            return a.ObjectStart() ? 1 : b.ObjectStart() ? -1 : 0;
        int32_t c = CompareOrdinalText(a.View(), b.View());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    } else if constexpr (kIsHandle<T>) {
        Object* x = a.ObjectStart();
        Object* y = b.ObjectStart();
        if constexpr (requires { typename T::Element; } && !std::is_same_v<T, Ref<Object>>) {
            if (x && y)
                if (auto* typed = dynamic_cast<System::IComparableOf<T>*>(x))
                    return typed->CompareTo(b);
        }
        return CompareReferences(x, y);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (a < b)
            return -1;
        if (a > b)
            return 1;
        if (a == b)
            return 0;
        // NaN sorts below every number and equals itself.
        return std::isnan(a) ? (std::isnan(b) ? 0 : -1) : 1;
    } else if constexpr (std::is_same_v<T, IntPtr>) {
        return a.m_Value < b.m_Value ? -1 : a.m_Value > b.m_Value ? 1 : 0;
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        return a < b ? -1 : a > b ? 1 : 0;
    } else if constexpr (requires { { a.CompareTo(b) } -> std::convertible_to<int32_t>; }) {
        return a.CompareTo(b);
    } else {
        return CompareValuesOfClass(ClassOf<T>(), &a, &b);
    }
}

}  // namespace mr

namespace System::Collections::Generic {

// EqualityComparer`1: Default follows the default equality above; subclasses override both.
template <class T> class EqualityComparer : public mr::Object, public IEqualityComparer<T> {
    MR_CLASS(EqualityComparer, mr::Object)
public:
    using mr::Object::Equals;
    using mr::Object::GetHashCode;
    bool Equals(T x, T y) override { return mr::DefaultEquals(x, y); }
    int32_t GetHashCode(T value) override { return mr::DefaultHash(value); }
    static mr::Ref<EqualityComparer> get_Default()
    {
        static mr::Object* const s_Default = mr::KeepForProcess(mr::New<EqualityComparer>().ObjectStart());
        return mr::Ref<EqualityComparer>::FromObject(s_Default);
    }
};

// Comparer`1: Default follows the default order above.
template <class T> class Comparer : public mr::Object, public IComparer<T> {
    MR_CLASS(Comparer, mr::Object)
public:
    int32_t Compare(T x, T y) override { return mr::DefaultCompare(x, y); }
    static mr::Ref<Comparer> get_Default()
    {
        static mr::Object* const s_Default = mr::KeepForProcess(mr::New<Comparer>().ObjectStart());
        return mr::Ref<Comparer>::FromObject(s_Default);
    }
};

}  // namespace System::Collections::Generic

namespace System {

// StringComparer.Ordinal and OrdinalIgnoreCase (upper case per UTF-16 unit); null sorts first,
// equals only null and hashes to 0.
class StringComparer : public mr::Object,
                       public Collections::Generic::IComparer<mr::String>,
                       public Collections::Generic::IEqualityComparer<mr::String> {
    MR_CLASS(StringComparer, mr::Object)
public:
    bool ignoreCase;

    using mr::Object::Equals;
    using mr::Object::GetHashCode;
    int32_t Compare(mr::String x, mr::String y) override;
    bool Equals(mr::String x, mr::String y) override;
    int32_t GetHashCode(mr::String value) override;
    static mr::Ref<StringComparer> get_Ordinal();
    static mr::Ref<StringComparer> get_OrdinalIgnoreCase();
};

}  // namespace System

MR_DESCRIBE_TEMPLATE((class T), System::Collections::Generic::EqualityComparer<T>, c)
{
    using C = System::Collections::Generic::EqualityComparer<T>;
    c.Name(mr::kCorlibImageName, "System.Collections.Generic", "EqualityComparer`1").GenericInstance({mr::StorageClassOf<T>()});
    c.template Implements<System::Collections::Generic::IEqualityComparer<T>>();
    c.template Method<static_cast<bool (C::*)(T, T)>(&C::Equals)>("Equals", mr::Public).Virtual();
    c.template Method<static_cast<int32_t (C::*)(T)>(&C::GetHashCode)>("GetHashCode", mr::Public).Virtual();
    c.Property("Default", c.template Method<&C::get_Default>("get_Default", mr::Public).Info(), nullptr);
}

MR_DESCRIBE_TEMPLATE((class T), System::Collections::Generic::Comparer<T>, c)
{
    using C = System::Collections::Generic::Comparer<T>;
    c.Name(mr::kCorlibImageName, "System.Collections.Generic", "Comparer`1").GenericInstance({mr::StorageClassOf<T>()});
    c.template Implements<System::Collections::Generic::IComparer<T>>();
    c.template Method<&C::Compare>("Compare", mr::Public).Virtual();
    c.Property("Default", c.template Method<&C::get_Default>("get_Default", mr::Public).Info(), nullptr);
}

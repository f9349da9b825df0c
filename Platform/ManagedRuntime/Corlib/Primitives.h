// Members of the primitive value types (System.Int32 … System.Double, System.Boolean): invariant
// Parse/TryParse and ToString, CompareTo, Equals and GetHashCode, and the boxed forms of those
// that every value type shares (Object.ToString, Equals and GetHashCode of a box, IComparable).
// C++ spells the static members System::Int32::Parse(text); any attached thread may call them.
#pragma once

#include "Platform/ManagedRuntime/Corlib/CoreInterfaces.h"
#include "Platform/ManagedRuntime/Corlib/NumberParsing.h"

#include <limits>

namespace mr {

template <class T> constexpr const char* PrimitiveName()
{
    if constexpr (std::is_same_v<T, int8_t>) return "SByte";
    else if constexpr (std::is_same_v<T, uint8_t>) return "Byte";
    else if constexpr (std::is_same_v<T, int16_t>) return "Int16";
    else if constexpr (std::is_same_v<T, uint16_t>) return "UInt16";
    else if constexpr (std::is_same_v<T, int32_t>) return "Int32";
    else if constexpr (std::is_same_v<T, uint32_t>) return "UInt32";
    else if constexpr (std::is_same_v<T, int64_t>) return "Int64";
    else if constexpr (std::is_same_v<T, uint64_t>) return "UInt64";
    else if constexpr (std::is_same_v<T, float>) return "Single";
    else return "Double";
}

// The static and instance members of one numeric primitive; instance members take the value first.
template <class T> struct NumberMembers {
    static constexpr T MaxValue = std::numeric_limits<T>::max();
    static constexpr T MinValue = std::numeric_limits<T>::lowest();
    static constexpr System::Globalization::NumberStyles kDefaultStyles =
        std::is_floating_point_v<T> ? System::Globalization::NumberStyles::Float | System::Globalization::NumberStyles::AllowThousands
                                    : System::Globalization::NumberStyles::Integer;

    // FormatException, OverflowException or ArgumentNullException when the text is not a T.
    static T Parse(String text) { return Parse(text, kDefaultStyles, nullptr); }
    static T Parse(String text, System::Globalization::NumberStyles styles) { return Parse(text, styles, nullptr); }
    static T Parse(String text, Ref<System::IFormatProvider> provider) { return Parse(text, kDefaultStyles, provider); }
    static T Parse(String text, System::Globalization::NumberStyles styles, Ref<System::IFormatProvider> provider);
    // Never throws for bad text (bad styles still throw ArgumentException); result 0 on failure.
    static bool TryParse(String text, T& result) { return TryParse(text, kDefaultStyles, nullptr, result); }
    static bool TryParse(String text, System::Globalization::NumberStyles styles, Ref<System::IFormatProvider> provider, T& result);

    static String ToString(T value) { return ToString(value, String(), nullptr); }
    static String ToString(T value, String format) { return ToString(value, format, nullptr); }
    static String ToString(T value, Ref<System::IFormatProvider> provider) { return ToString(value, String(), provider); }
    static String ToString(T value, String format, Ref<System::IFormatProvider> provider);

    static int32_t CompareTo(T value, T other);
    // A null other sorts first; an object that is not a boxed T throws ArgumentException.
    static int32_t CompareTo(T value, Ref<Object> other);
    static bool Equals(T value, T other);
    static bool Equals(T value, Ref<Object> other);
    static int32_t GetHashCode(T value);
};

// The floating-point extras of Single and Double.
template <class T> struct FloatingMembers : NumberMembers<T> {
    static constexpr T Epsilon = std::numeric_limits<T>::denorm_min();
    static constexpr T NaN = std::numeric_limits<T>::quiet_NaN();
    static constexpr T PositiveInfinity = std::numeric_limits<T>::infinity();
    static constexpr T NegativeInfinity = -std::numeric_limits<T>::infinity();
    static bool IsNaN(T value) { return value != value; }
    static bool IsInfinity(T value) { return value == PositiveInfinity || value == NegativeInfinity; }
    static bool IsPositiveInfinity(T value) { return value == PositiveInfinity; }
    static bool IsNegativeInfinity(T value) { return value == NegativeInfinity; }
};

struct BooleanMembers {
    static String get_TrueString();   // "True"
    static String get_FalseString();  // "False"
    // "True" or "False" in any letter case, with blanks around; else FormatException.
    static bool Parse(String text);
    static bool TryParse(String text, bool& result);
    static String ToString(bool value);
    static String ToString(bool value, Ref<System::IFormatProvider>) { return ToString(value); }
    static int32_t CompareTo(bool value, bool other) { return value == other ? 0 : value ? 1 : -1; }
    static int32_t CompareTo(bool value, Ref<Object> other);
    static bool Equals(bool value, bool other) { return value == other; }
    static bool Equals(bool value, Ref<Object> other);
    static int32_t GetHashCode(bool value) { return value ? 1 : 0; }
};

// Boxed values, by their class record: the text ToString gives (with a format and provider for
// IFormattable), value equality, the hash, and the IComparable order. They serve boxes, composite
// formatting and the comparers; a value class without a fast path uses its registered
// "ToString", "Equals" and "GetHashCode" methods, else its class name and its bytes.
void AppendValueText(std::u16string& out, ManagedClass* valueClass, const void* value, std::u16string_view format,
                     Ref<System::IFormatProvider> provider);
String ValueToString(ManagedClass* valueClass, const void* value);
bool ValueEquals(ManagedClass* valueClass, const void* value, Ref<Object> other);
int32_t ValueHashCode(ManagedClass* valueClass, const void* value);

// Managed Comparer.Default of objects: nulls first, boxes of one primitive by value, strings
// ordinally, else IComparable; otherwise ArgumentException.
int32_t CompareObjects(Ref<Object> a, Ref<Object> b);

// Managed `String s = value.ToString()` for any C++ value or reference.
template <class T> String ToText(const T& value);

}  // namespace mr

namespace System {
using SByte = mr::NumberMembers<int8_t>;
using Byte = mr::NumberMembers<uint8_t>;
using Int16 = mr::NumberMembers<int16_t>;
using UInt16 = mr::NumberMembers<uint16_t>;
using Int32 = mr::NumberMembers<int32_t>;
using UInt32 = mr::NumberMembers<uint32_t>;
using Int64 = mr::NumberMembers<int64_t>;
using UInt64 = mr::NumberMembers<uint64_t>;
using Single = mr::FloatingMembers<float>;
using Double = mr::FloatingMembers<double>;
using Boolean = mr::BooleanMembers;
}  // namespace System

namespace mr {
template <class T> String ToText(const T& value)
{
    if constexpr (requires { value.ObjectStart(); }) {
        Object* o = value.ObjectStart();
        if (!o)
            ThrowNullReference();
        return o->ToString();
    } else {
        return ValueToString(StorageClassOf<T>(), &value);
    }
}
}  // namespace mr

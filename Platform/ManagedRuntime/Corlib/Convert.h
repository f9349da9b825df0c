// System.Convert: Base64 texts (RFC 4648 alphabet, "=" padding, no line breaks), and conversions
// between primitives, Decimal, enums, invariant texts and boxed values. Floating values round half
// to even into integers; a value outside the target throws OverflowException. Any thread.
#pragma once

#include "Platform/ManagedRuntime/Corlib/CharInfo.h"
#include "Platform/ManagedRuntime/Corlib/Decimal.h"
#include "Platform/ManagedRuntime/Corlib/EnumHelpers.h"
#include "Platform/ManagedRuntime/Corlib/Primitives.h"
#include "Platform/ManagedRuntime/ManagedArray.h"

#include <cmath>

namespace System {

class Convert;

}  // namespace System

namespace mr {

// The conversion behind every Convert.ToX: To is bool, an integer, float, double or Decimal;
// From is a primitive, Decimal, a C++ enum, a string (null gives 0 or false) or an object
// (null gives 0; boxes convert by their value; strings parse; others InvalidCastException).
template <class To, class From> To ConvertValue(const From& value);

}  // namespace mr

namespace System {

// ConvertValue is declared above because the inline members below call it, while its definition
// follows at the end with the helpers it needs.
class Convert : public mr::Object {
    MR_CLASS(Convert, mr::Object)
public:
    static mr::String ToBase64String(mr::Array<uint8_t> bytes);
    static mr::String ToBase64String(mr::Array<uint8_t> bytes, int32_t offset, int32_t length);
    // Blanks are ignored; a bad character, bad padding or a length that is no multiple of four
    // throws FormatException, null ArgumentNullException.
    static mr::Array<uint8_t> FromBase64String(mr::String text);

    // These members serve C++ callers and deduce From. Managed overloads reach the same
    // ConvertValue through wrappers in Convert.cpp.
    template <class From> static bool ToBoolean(const From& value) { return mr::ConvertValue<bool>(value); }
    template <class From> static int32_t ToInt32(const From& value) { return mr::ConvertValue<int32_t>(value); }
    template <class From> static uint32_t ToUInt32(const From& value) { return mr::ConvertValue<uint32_t>(value); }
    template <class From> static int64_t ToInt64(const From& value) { return mr::ConvertValue<int64_t>(value); }
    template <class From> static double ToDouble(const From& value) { return mr::ConvertValue<double>(value); }
    template <class From> static float ToSingle(const From& value) { return mr::ConvertValue<float>(value); }
    template <class From> static Decimal ToDecimal(const From& value) { return mr::ConvertValue<Decimal>(value); }

    // The invariant text of a value (an object's ToString(), "" for null).
    template <class From> static mr::String ToString(const From& value);
    // Digits in base 2, 8, 10 or 16 (another base: ArgumentException); negatives in bases other
    // than 10 as their two's complement of 32 or 64 bits.
    static mr::String ToString(int32_t value, int32_t toBase);
    // The width of the argument decides the digits of a negative: -1 in base 2 has 64 ones here
    // and 32 in the int32_t overload.
    static mr::String ToString(int64_t value, int32_t toBase);
};

}  // namespace System

namespace mr {

// The numeric value of a boxed primitive, Decimal or enum, as a Decimal-capable carrier; false
// for boxes of other classes.
struct BoxedNumber {
    // Says which field holds the value. kBoolean uses m_Signed and kChar uses m_Unsigned; they are
    // separate kinds because a character may not become a bool, floating or Decimal value. There
    // is no default, so it may be read only after ReadBoxedNumber returned true.
    enum class Kind : uint8_t { kSigned, kUnsigned, kFloating, kDecimal, kBoolean, kChar } m_Kind;
    int64_t m_Signed = 0;
    uint64_t m_Unsigned = 0;
    double m_Floating = 0;
    System::Decimal m_Decimal;
};
bool ReadBoxedNumber(Object* box, BoxedNumber& number);
[[noreturn]] void ThrowConvertOverflow(const char* typeName);
[[noreturn]] void ThrowConvertInvalidCast(const char* from, const char* to);

// The name used in exception texts. Any type not listed falls through to "Decimal".
template <class To> constexpr const char* ConvertTargetName()
{
    if constexpr (std::is_same_v<To, bool>) return "Boolean";
    else if constexpr (std::is_same_v<To, int32_t>) return "Int32";
    else if constexpr (std::is_same_v<To, uint32_t>) return "UInt32";
    else if constexpr (std::is_same_v<To, int64_t>) return "Int64";
    else if constexpr (std::is_same_v<To, uint64_t>) return "UInt64";
    else if constexpr (std::is_same_v<To, int16_t>) return "Int16";
    else if constexpr (std::is_same_v<To, uint16_t>) return "UInt16";
    else if constexpr (std::is_same_v<To, int8_t>) return "SByte";
    else if constexpr (std::is_same_v<To, uint8_t>) return "Byte";
    else if constexpr (std::is_same_v<To, float>) return "Single";
    else if constexpr (std::is_same_v<To, double>) return "Double";
    else return "Decimal";
}

// Shared by signed integers, bools and signed boxes, all widened to int64_t first, so one range
// test serves every source. To uint32_t, 4294967295 passes while -1 and 4294967296 throw.
template <class To> To ConvertFromSigned(int64_t v)
{
    if constexpr (std::is_same_v<To, bool>) {
        return v != 0;
    } else if constexpr (std::is_floating_point_v<To>) {
        return static_cast<To>(v);
    } else if constexpr (std::is_same_v<To, System::Decimal>) {
        return System::Decimal(v);
    } else {
        if constexpr (std::is_signed_v<To>) {
            if (v < static_cast<int64_t>(std::numeric_limits<To>::min()) || v > static_cast<int64_t>(std::numeric_limits<To>::max()))
                ThrowConvertOverflow(ConvertTargetName<To>());
        } else {
            // The negative test comes first. After it the value can be compared as unsigned, which
            // is needed because the maximum of uint64_t does not fit in int64_t.
            if (v < 0 || static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<To>::max()))
                ThrowConvertOverflow(ConvertTargetName<To>());
        }
        return static_cast<To>(v);
    }
}

// Only the upper bound can be missed: 2147483648 throws for int32_t and passes for uint32_t.
template <class To> To ConvertFromUnsigned(uint64_t v)
{
    if constexpr (std::is_same_v<To, bool>) {
        return v != 0;
    } else if constexpr (std::is_floating_point_v<To>) {
        return static_cast<To>(v);
    } else if constexpr (std::is_same_v<To, System::Decimal>) {
        return System::Decimal(v);
    } else {
        if (v > static_cast<uint64_t>(std::numeric_limits<To>::max()))
            ThrowConvertOverflow(ConvertTargetName<To>());
        return static_cast<To>(v);
    }
}

template <class To> To ConvertFromFloating(double v)
{
    if constexpr (std::is_same_v<To, bool>) {
        // NaN differs from 0 and so converts to true.
        return v != 0;
    } else if constexpr (std::is_floating_point_v<To>) {
        return static_cast<To>(v);
    } else if constexpr (std::is_same_v<To, System::Decimal>) {
        return System::Decimal::FromDouble(v);
    } else {
        // Half to even; the range test is on the rounded value, in doubles that hold the bounds.
        double r = std::nearbyint(v);
        constexpr double low = static_cast<double>(std::numeric_limits<To>::min());
        // An exclusive bound, one above the maximum. The largest int64_t and uint64_t have no
        // exact double, but 2^63 and 2^64 do. For int32_t the bound is 2147483648, so 2147483647.4
        // rounds down and passes, while 2147483647.5 rounds to the bound and throws.
        constexpr double high = std::is_same_v<To, int64_t> ? 9223372036854775808.0
                                : std::is_same_v<To, uint64_t> ? 18446744073709551616.0
                                                               : static_cast<double>(std::numeric_limits<To>::max()) + 1.0;
        // Written as a negated conjunction so that NaN, for which both comparisons are false,
        // throws as well. It has to precede the cast, which is undefined for values out of range.
        if (!(r >= low && r < high))
            ThrowConvertOverflow(ConvertTargetName<To>());
        return static_cast<To>(r);
    }
}

// Integer targets are rounded first, and the mantissa is then taken as the magnitude of a whole
// number with the sign held apart.
template <class To> To ConvertFromDecimal(const System::Decimal& d)
{
    if constexpr (std::is_same_v<To, bool>) {
        return !d.IsZero();
    } else if constexpr (std::is_floating_point_v<To>) {
        return static_cast<To>(System::Decimal::ToDouble(d));
    } else if constexpr (std::is_same_v<To, System::Decimal>) {
        return d;
    } else {
        System::Decimal r = System::Decimal::Round(d);
        unsigned __int128 m = r.Mantissa();
        // The mantissa can be wider than 64 bits, and no integer target could hold such a value.
        if (m >> 64)
            ThrowConvertOverflow(ConvertTargetName<To>());
        if (r.IsNegative()) {
            // A negative magnitude may go up to 2^63, which is exactly the smallest int64_t.
            if (static_cast<uint64_t>(m) > (uint64_t(1) << 63))
                ThrowConvertOverflow(ConvertTargetName<To>());
            // Negates in unsigned arithmetic, where 2^63 does not overflow: 5 becomes the bit
            // pattern of -5. A value that rounded to zero stays 0, so -0.4 converts to 0 even for
            // an unsigned target. ConvertFromSigned then applies the target's own range.
            return ConvertFromSigned<To>(static_cast<int64_t>(~static_cast<uint64_t>(m) + 1));
        }
        return ConvertFromUnsigned<To>(static_cast<uint64_t>(m));
    }
}

// Only null gives the default. An empty text goes to the target's Parse like any other.
template <class To> To ConvertFromText(String text)
{
    if (!text)
        return To();
    if constexpr (std::is_same_v<To, bool>)
        return System::Boolean::Parse(text);
    else if constexpr (std::is_same_v<To, System::Decimal>)
        return System::Decimal::Parse(text);
    else
        return NumberMembers<To>::Parse(text);
}

// Strings are handled before ReadBoxedNumber, which refuses whatever is not a value type. The
// source is named by its full class name in the exception and the target by its short one.
template <class To> To ConvertFromObject(Object* o)
{
    if (!o)
        return To();
    if (o->GetClass() == ClassOf<StringObject>())
        return ConvertFromText<To>(String::FromObject(o));
    BoxedNumber n;
    if (!ReadBoxedNumber(o, n))
        ThrowConvertInvalidCast(o->GetClass()->m_FullName.c_str(), ConvertTargetName<To>());
    switch (n.m_Kind) {
    case BoxedNumber::Kind::kSigned: return ConvertFromSigned<To>(n.m_Signed);
    case BoxedNumber::Kind::kUnsigned: return ConvertFromUnsigned<To>(n.m_Unsigned);
    case BoxedNumber::Kind::kFloating: return ConvertFromFloating<To>(n.m_Floating);
    case BoxedNumber::Kind::kDecimal: return ConvertFromDecimal<To>(n.m_Decimal);
    case BoxedNumber::Kind::kBoolean: return ConvertFromSigned<To>(n.m_Signed);
    case BoxedNumber::Kind::kChar:
        // Decided at compile time for each To. The throwing branch needs no return, as the
        // function it calls is declared noreturn.
        if constexpr (std::is_same_v<To, bool> || std::is_floating_point_v<To> || std::is_same_v<To, System::Decimal>)
            ThrowConvertInvalidCast("System.Char", ConvertTargetName<To>());
        else
            return ConvertFromUnsigned<To>(n.m_Unsigned);
    }
    // Each kind returns or throws above; this only gives the function a value on its last path.
    return To();
}

// The order of the tests matters. char16_t and bool are integral types and would otherwise fall
// into the unsigned branch, where a character would convert to bool or double instead of throwing.
template <class To, class From> To ConvertValue(const From& value)
{
    if constexpr (std::is_same_v<From, String>) {
        return ConvertFromText<To>(value);
    } else if constexpr (requires { value.ObjectStart(); }) {
        // Any type with an ObjectStart member is taken as an object reference; a null one is
        // handled by ConvertFromObject.
        return ConvertFromObject<To>(value.ObjectStart());
    } else if constexpr (std::is_same_v<From, System::Decimal>) {
        return ConvertFromDecimal<To>(value);
    } else if constexpr (std::is_same_v<From, char16_t>) {
        if constexpr (std::is_same_v<To, bool> || std::is_floating_point_v<To> || std::is_same_v<To, System::Decimal>)
            ThrowConvertInvalidCast("System.Char", ConvertTargetName<To>());
        else
            return ConvertFromUnsigned<To>(value);
    } else if constexpr (std::is_same_v<From, bool>) {
        return ConvertFromSigned<To>(value ? 1 : 0);
    } else if constexpr (std::is_enum_v<From>) {
        // Starts again with the enum's underlying integer, which then goes to the signed or
        // unsigned path.
        return ConvertValue<To>(static_cast<std::underlying_type_t<From>>(value));
    } else if constexpr (std::is_floating_point_v<From>) {
        // Widening float to double is exact, so rounding to an integer happens once.
        return ConvertFromFloating<To>(static_cast<double>(value));
    } else if constexpr (std::is_signed_v<From>) {
        return ConvertFromSigned<To>(static_cast<int64_t>(value));
    } else {
        return ConvertFromUnsigned<To>(static_cast<uint64_t>(value));
    }
}

}  // namespace mr

namespace System {

// A String is returned as it is, so a null String stays null, whereas a null object gives the
// empty text.
template <class From> mr::String Convert::ToString(const From& value)
{
    if constexpr (std::is_same_v<From, mr::String>) {
        return value;
    } else if constexpr (requires { value.ObjectStart(); }) {
        mr::Object* o = value.ObjectStart();
        return o ? o->ToString() : mr::String::Empty();
    } else if constexpr (std::is_same_v<From, Decimal>) {
        return Decimal::ToString(value);
    } else if constexpr (std::is_same_v<From, bool>) {
        return Boolean::ToString(value);
    } else if constexpr (std::is_same_v<From, char16_t>) {
        return Char::ToString(value);
    } else if constexpr (std::is_enum_v<From>) {
        return mr::EnumToString(value);
    } else {
        return mr::NumberMembers<From>::ToString(value);
    }
}

}  // namespace System

/*
 * Gives the primitive types their managed behaviour: text, parsing, comparison, equality and
 * hashing, for typed and for boxed values. Typed calls enter through NumberMembers and
 * BooleanMembers; boxed ones arrive with a class and a raw pointer, and WithPrimitive turns that
 * pair back into a typed number so that both routes end in the same helpers. Structures are served
 * through registered methods, found by name and parameter classes. Equality, ordering and hashing
 * depend on each other: values that are equal must compare as 0 and hash alike, so a change to one
 * helper has to be matched in the others.
 */
#include "Platform/ManagedRuntime/Corlib/Primitives.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CharInfo.h"
#include "Platform/ManagedRuntime/Corlib/EnumHelpers.h"
#include "Platform/ManagedRuntime/Corlib/NumberFormatting.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace mr {

using System::Globalization::NumberStyles;

namespace {

// The branch is chosen at compile time. Integers are packed with their own width: int8_t -1
// becomes bits 0xFF with width 8, not 64 one-bits.
template <class T> void AppendPrimitive(std::u16string& out, T value, std::u16string_view format)
{
    if constexpr (std::is_same_v<T, double>)
        AppendDouble(out, value, format);
    else if constexpr (std::is_same_v<T, float>)
        AppendSingle(out, value, format);
    else
        AppendInteger(out, MakeIntegerValue(value), format);
}

// Bad styles throw, even when the caller is TryParse; bad text comes back as a status. `result` is
// assigned on every path that returns, with 0 on failure, and Parse relies on that when it passes
// an uninitialised variable.
template <class T> ParseStatus ParseNumberAs(std::u16string_view text, NumberStyles styles, T& result)
{
    CheckNumberStyles(styles, !std::is_floating_point_v<T>);
    if constexpr (std::is_same_v<T, double>) {
        return ParseDoubleText(text, styles, result);
    } else if constexpr (std::is_same_v<T, float>) {
        return ParseSingleText(text, styles, result);
    } else {
        uint64_t bits = 0;
        ParseStatus status = ParseIntegerText(text, styles, 8 * sizeof(T), std::is_signed_v<T>, bits);
        // The cast reads the pattern in T's own signedness: hexadecimal "80" parsed as int8_t
        // gives bits 0x80, hence -128.
        result = status == ParseStatus::kOk ? static_cast<T>(bits) : T(0);
        return status;
    }
}

String TextOf(const std::u16string& text)
{
    return String::FromUtf16(text.data(), text.size());
}

[[noreturn]] void ThrowWrongCompareType(const char* typeName)
{
    std::string text = std::string("Object must be of type ") + typeName + ".";
    Throw<System::ArgumentException>(String::FromUtf8(text.c_str()));
}

// A total order, as sorting needs: NaN equals NaN and lies below every other value, negative
// infinity included.
template <class F> int32_t CompareFloating(F a, F b)
{
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    if (a == b)
        return 0;
    // Reached only when at least one side is NaN, because the three comparisons above are then all
    // false.
    if (std::isnan(a))
        return std::isnan(b) ? 0 : -1;
    return 1;
}

// Compares instead of subtracting: for int32_t the smallest value minus 1 would overflow.
template <class T> int32_t ComparePrimitive(T a, T b)
{
    if constexpr (std::is_floating_point_v<T>)
        return CompareFloating(a, b);
    else
        return a < b ? -1 : a > b ? 1 : 0;
}

// Must be true exactly when ComparePrimitive gives 0; hence two NaNs are equal here although ==
// says otherwise.
template <class T> bool EqualPrimitive(T a, T b)
{
    if constexpr (std::is_floating_point_v<T>)
        return a == b || (std::isnan(a) && std::isnan(b));
    else
        return a == b;
}

// Values equal under EqualPrimitive must hash alike, so the floating types first map both zeros to
// 0 and all NaN bit patterns to a single one. The integer types need no such step, as equal
// integers have equal bits.
template <class T> int32_t HashPrimitive(T value)
{
    if constexpr (std::is_same_v<T, double>) {
        if (value == 0)
            return 0;  // +0 and -0 are equal
        if (std::isnan(value))
            value = std::numeric_limits<double>::quiet_NaN();
        uint64_t bits = std::bit_cast<uint64_t>(value);
        return static_cast<int32_t>(bits) ^ static_cast<int32_t>(bits >> 32);
    } else if constexpr (std::is_same_v<T, float>) {
        if (value == 0)
            return 0;
        if (std::isnan(value))
            value = std::numeric_limits<float>::quiet_NaN();
        return std::bit_cast<int32_t>(value);
    } else if constexpr (sizeof(T) == 8) {
        // Low half xor high half: 5 gives 5, while -1 gives 0 because both halves are all ones.
        return static_cast<int32_t>(value) ^ static_cast<int32_t>(static_cast<uint64_t>(value) >> 32);
    } else if constexpr (std::is_same_v<T, int16_t>) {
        // Repeats the 16 bits in both halves: 1 gives 0x00010001. The inner cast to uint16_t stops
        // the sign of a negative value from filling the upper half.
        return static_cast<int32_t>(static_cast<uint16_t>(value)) | (static_cast<int32_t>(value) << 16);
    } else if constexpr (std::is_same_v<T, int8_t>) {
        // 1 gives 1 ^ 256 = 257; -1 is sign-extended first and gives 255.
        return static_cast<int32_t>(value) ^ (static_cast<int32_t>(value) << 8);
    } else {
        return static_cast<int32_t>(value);
    }
}

// Runs f with the primitive at `value` typed by the class's type code; false for other classes.
template <class F> bool WithPrimitive(const ManagedClass* k, const void* value, F&& f)
{
    // `tag` only carries the type. memcpy reads the value without assuming that the raw pointer is
    // aligned for it. The lambda is instantiated for all ten types, so f must accept each of them.
    auto run = [&](auto tag) {
        decltype(tag) v;
        std::memcpy(&v, value, sizeof(v));
        f(v);
        return true;
    };
    // Boolean, Char, IntPtr and structures end in the default: f has not run, and the caller must
    // handle them itself.
    switch (k->m_TypeCode) {
    case kTypeSByte: return run(int8_t());
    case kTypeByte: return run(uint8_t());
    case kTypeInt16: return run(int16_t());
    case kTypeUInt16: return run(uint16_t());
    case kTypeInt32: return run(int32_t());
    case kTypeUInt32: return run(uint32_t());
    case kTypeInt64: return run(int64_t());
    case kTypeUInt64: return run(uint64_t());
    case kTypeSingle: return run(float());
    case kTypeDouble: return run(double());
    default: return false;
    }
}

// A by-reference parameter never matches, even when its class is the right one.
bool IsParameterOf(const MethodInfo* m, size_t index, const ManagedClass* k)
{
    return m->m_Parameters.size() > index && m->m_Parameters[index]->m_Class == k && !m->m_Parameters[index]->m_ByRef;
}

// A registered instance method of a value class: name and parameter classes.
MethodInfo* FindValueMethod(ManagedClass* k, const char* name, std::initializer_list<const ManagedClass*> parameters)
{
    // Searches only the methods that k itself lists and takes the first whose parameter classes
    // are identical, without conversions. Methods lacking an invoker are passed over because the
    // callers use m_Invoker without testing it.
    for (MethodInfo& m : k->m_Methods) {
        if (m.IsStatic() || m.m_GenericDefinition || !m.m_Invoker || m.m_Name != name || m.m_Parameters.size() != parameters.size())
            continue;
        size_t i = 0;
        bool fits = true;
        for (const ManagedClass* p : parameters)
            fits = fits && IsParameterOf(&m, i++, p);
        if (fits)
            return &m;
    }
    return nullptr;
}

}  // namespace

// ---- numbers ----------------------------------------------------------------------------------

template <class T> T NumberMembers<T>::Parse(String text, NumberStyles styles, Ref<System::IFormatProvider>)
{
    // The provider is ignored, as number texts are invariant. Null is tested before the styles, so
    // null text with invalid styles gives ArgumentNullException.
    std::u16string_view view = RequireText(text, "s");
    T result;
    ParseStatus status = ParseNumberAs(view, styles, result);
    if (status != ParseStatus::kOk)
        ThrowParseFailure(status, PrimitiveName<T>());
    return result;
}

template <class T> bool NumberMembers<T>::TryParse(String text, NumberStyles styles, Ref<System::IFormatProvider>, T& result)
{
    result = T(0);
    if (!text) {
        // The styles are checked for null text too, so an invalid combination throws whatever the
        // text is.
        CheckNumberStyles(styles, !std::is_floating_point_v<T>);
        return false;
    }
    return ParseNumberAs(text.View(), styles, result) == ParseStatus::kOk;
}

template <class T> String NumberMembers<T>::ToString(T value, String format, Ref<System::IFormatProvider>)
{
    std::u16string out;
    AppendPrimitive(out, value, format.View());
    return TextOf(out);
}

template <class T> int32_t NumberMembers<T>::CompareTo(T value, T other)
{
    return ComparePrimitive(value, other);
}

template <class T> int32_t NumberMembers<T>::CompareTo(T value, Ref<Object> other)
{
    // Null lies below every value, the same rule as in CompareObjects.
    if (!other)
        return 1;
    // The class must be identical, without widening: comparing an Int32 with a boxed Int64 throws,
    // whereas Equals answers false for the same pair.
    if (other->GetClass() != ClassOf<T>())
        ThrowWrongCompareType(PrimitiveName<T>());
    return ComparePrimitive(value, Unbox<T>(other));
}

template <class T> bool NumberMembers<T>::Equals(T value, T other)
{
    return EqualPrimitive(value, other);
}

template <class T> bool NumberMembers<T>::Equals(T value, Ref<Object> other)
{
    return other && other->GetClass() == ClassOf<T>() && EqualPrimitive(value, Unbox<T>(other));
}

template <class T> int32_t NumberMembers<T>::GetHashCode(T value)
{
    return HashPrimitive(value);
}

// The member templates are defined in a .cpp file, so other translation units can link only
// against the types instantiated here.
template struct NumberMembers<int8_t>;
template struct NumberMembers<uint8_t>;
template struct NumberMembers<int16_t>;
template struct NumberMembers<uint16_t>;
template struct NumberMembers<int32_t>;
template struct NumberMembers<uint32_t>;
template struct NumberMembers<int64_t>;
template struct NumberMembers<uint64_t>;
template struct NumberMembers<float>;
template struct NumberMembers<double>;

// ---- Boolean ----------------------------------------------------------------------------------

String BooleanMembers::get_TrueString()
{
    return u"True"_ms;
}

String BooleanMembers::get_FalseString()
{
    return u"False"_ms;
}

// `result` is false after a failure as well, so only the return value tells "false" from
// unreadable text. Blanks at both ends are cut and letter case is ignored: " TRUE " gives true.
bool BooleanMembers::TryParse(String text, bool& result)
{
    result = false;
    std::u16string_view v = text.View();
    while (!v.empty() && IsWhiteSpaceUnit(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && IsWhiteSpaceUnit(v.back()))
        v.remove_suffix(1);
    auto sameWord = [&](std::u16string_view word) {
        if (v.size() != word.size())
            return false;
        // Setting bit 0x20 folds ASCII capitals: 'T' (0x54) becomes 't' (0x74).
        for (size_t i = 0; i < v.size(); ++i)
            if ((v[i] | 0x20) != (word[i] | 0x20) || v[i] > 0x7F)
                return false;
        return true;
    };
    if (sameWord(u"true")) {
        result = true;
        return true;
    }
    return sameWord(u"false");
}

bool BooleanMembers::Parse(String text)
{
    // Called for its null check alone; the returned view is not used. TryParse assigns `result`
    // before anything else, so the variable below needs no initial value.
    RequireText(text, "value");
    bool result;
    if (!TryParse(text, result))
        Throw<System::FormatException>(String::FromUtf8("String was not recognized as a valid Boolean."));
    return result;
}

String BooleanMembers::ToString(bool value)
{
    return value ? get_TrueString() : get_FalseString();
}

int32_t BooleanMembers::CompareTo(bool value, Ref<Object> other)
{
    if (!other)
        return 1;
    if (other->GetClass() != ClassOf<bool>())
        ThrowWrongCompareType("Boolean");
    return CompareTo(value, Unbox<bool>(other));
}

bool BooleanMembers::Equals(bool value, Ref<Object> other)
{
    return other && other->GetClass() == ClassOf<bool>() && Unbox<bool>(other) == value;
}

// ---- boxed values -----------------------------------------------------------------------------

void AppendValueText(std::u16string& out, ManagedClass* k, const void* value, std::u16string_view format,
                     Ref<System::IFormatProvider> provider)
{
    // Numbers are taken first, so an enum class must not carry a numeric type code: its value
    // would be printed as a number and never reach AppendEnumText. Boolean and Char ignore the
    // format.
    if (WithPrimitive(k, value, [&](auto v) { AppendPrimitive(out, v, format); }))
        return;
    switch (k->m_TypeCode) {
    case kTypeBoolean:
        out += *static_cast<const bool*>(value) ? u"True" : u"False";
        return;
    case kTypeChar:
        out.push_back(*static_cast<const char16_t*>(value));
        return;
    case kTypeIntPtr:
        AppendInteger(out, MakeIntegerValue(static_cast<const IntPtr*>(value)->m_Value), format);
        return;
    default:
        break;
    }
    if (k->m_IsEnum) {
        AppendEnumText(out, k, ReadEnumValue(k, value), format);
        return;
    }
    String text;
    // The overload with format and provider is preferred. A structure that has only the plain
    // ToString loses both arguments, and one with neither method shows its full class name.
    if (MethodInfo* m = FindValueMethod(k, "ToString", {ClassOf<StringObject>(), ClassOf<System::IFormatProvider>()})) {
        String formatText = format.empty() ? String() : String::FromUtf16(format.data(), format.size());
        void* args[] = {formatText.ObjectStart(), provider.ObjectStart()};
        text = String::FromObject(m->m_Invoker(const_cast<void*>(value), args));
    } else if (MethodInfo* plain = FindValueMethod(k, "ToString", {})) {
        text = String::FromObject(plain->m_Invoker(const_cast<void*>(value), nullptr));
    } else {
        out.append(Utf8ToUtf16(k->m_FullName.data(), k->m_FullName.size()));
        return;
    }
    out.append(text.View());
}

// Prefers the opposite way to AppendValueText: a structure's plain ToString() wins, and the
// overload with a format is used only when there is no plain one. Enums are kept out of the lookup
// so that they get their text from AppendEnumText.
String ValueToString(ManagedClass* k, const void* value)
{
    if (!k->m_IsEnum && k->m_TypeCode == kTypeValueType)
        if (MethodInfo* plain = FindValueMethod(k, "ToString", {}))
            return String::FromObject(plain->m_Invoker(const_cast<void*>(value), nullptr));
    std::u16string out;
    AppendValueText(out, k, value, {}, nullptr);
    return TextOf(out);
}

// Null or an object of another class is unequal, without conversion: a boxed Int32 5 differs from
// a boxed Int64 5.
bool ValueEquals(ManagedClass* k, const void* value, Ref<Object> other)
{
    Object* o = other.ObjectStart();
    if (!o || o->GetClass() != k)
        return false;
    const void* otherValue = static_cast<BoxObject*>(o)->Value();
    bool equal = false;
    // Numbers need a typed comparison: 0.0 and -0.0 differ in their bytes yet are equal, and so
    // are two NaNs with different bits.
    if (WithPrimitive(k, value, [&](auto v) {
            decltype(v) w;
            std::memcpy(&w, otherValue, sizeof(w));
            equal = EqualPrimitive(v, w);
        }))
        return equal;
    if (!k->m_IsEnum && k->m_TypeCode == kTypeValueType)
        if (MethodInfo* m = FindValueMethod(k, "Equals", {ClassOf<Object>()})) {
            void* args[] = {o};
            return Unbox<bool>(Ref<Object>::FromObject(m->m_Invoker(const_cast<void*>(value), args)));
        }
    // Decides for Boolean, Char, IntPtr, enums and structures that register no Equals(Object). The
    // byte hash in ValueHashCode covers the same m_ValueSize bytes, so a match here also means a
    // match there.
    return std::memcmp(value, otherValue, k->m_ValueSize) == 0;
}

// Has to follow ValueEquals. A structure that registers its own Equals needs GetHashCode beside
// it; otherwise two values that it calls equal could differ in their bytes and hash apart.
int32_t ValueHashCode(ManagedClass* k, const void* value)
{
    int32_t hash = 0;
    if (WithPrimitive(k, value, [&](auto v) { hash = HashPrimitive(v); }))
        return hash;
    if (k->m_TypeCode == kTypeBoolean)
        return *static_cast<const bool*>(value) ? 1 : 0;
    if (k->m_TypeCode == kTypeChar)
        return System::Char::GetHashCode(*static_cast<const char16_t*>(value));
    // Hashes the value as ReadEnumValue delivers it, not the raw bytes: an enum value of 5 gives
    // 5.
    if (k->m_IsEnum)
        return HashPrimitive(ReadEnumValue(k, value));
    if (k->m_TypeCode == kTypeValueType)
        if (MethodInfo* m = FindValueMethod(k, "GetHashCode", {}))
            return Unbox<int32_t>(Ref<Object>::FromObject(m->m_Invoker(const_cast<void*>(value), nullptr)));
    // FNV-1a over the value's bytes
    uint32_t h = 2166136261u;
    const unsigned char* bytes = static_cast<const unsigned char*>(value);
    // The multiplication is meant to wrap, which is well defined only because h is unsigned. With
    // a size of 0 the loop does not run and the start value is the hash.
    for (uint32_t i = 0; i < k->m_ValueSize; ++i)
        h = (h ^ bytes[i]) * 16777619u;
    return static_cast<int32_t>(h);
}

// Null sorts first, and an object equals itself without any call, which also covers two nulls.
// Otherwise the left operand decides how to compare; the right one's CompareTo is never used.
// Throws ArgumentException when the left operand offers no comparison.
int32_t CompareObjects(Ref<Object> a, Ref<Object> b)
{
    Object* x = a.ObjectStart();
    Object* y = b.ObjectStart();
    if (x == y)
        return 0;
    if (!x)
        return -1;
    if (!y)
        return 1;
    ManagedClass* k = x->GetClass();
    if (k == ClassOf<StringObject>() && y->GetClass() == k) {
        std::u16string_view s = String::FromObject(x).View(), t = String::FromObject(y).View();
        // Ordinal comparison by UTF-16 unit, so "Z" (0x5A) comes before "a" (0x61). compare may
        // return any magnitude, which the next line reduces to -1, 0 or 1.
        int c = s.compare(t);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (k->m_IsValueType) {
        const void* value = static_cast<BoxObject*>(x)->Value();
        // With another class on the right, numbers, Boolean, Char, IntPtr and enums fail at once.
        // A structure with CompareTo(Object) is still called and judges the foreign object itself.
        if (y->GetClass() != k) {
            if (k->m_TypeCode == kTypeValueType && !k->m_IsEnum && !FindValueMethod(k, "CompareTo", {ClassOf<Object>()}))
                Throw<System::ArgumentException>(String::FromUtf8("At least one object must implement IComparable."));
            if (k->m_TypeCode != kTypeValueType || k->m_IsEnum) {
                std::string text = "Object must be of type " + k->m_Name + ".";
                Throw<System::ArgumentException>(String::FromUtf8(text.c_str()));
            }
        }
        const void* other = static_cast<BoxObject*>(y)->Value();
        int32_t result = 0;
        if (y->GetClass() == k) {
            if (WithPrimitive(k, value, [&](auto v) {
                    decltype(v) w;
                    std::memcpy(&w, other, sizeof(w));
                    result = ComparePrimitive(v, w);
                }))
                return result;
            if (k->m_TypeCode == kTypeBoolean)
                return System::Boolean::CompareTo(*static_cast<const bool*>(value), *static_cast<const bool*>(other));
            if (k->m_TypeCode == kTypeChar)
                return System::Char::CompareTo(*static_cast<const char16_t*>(value), *static_cast<const char16_t*>(other));
            if (k->m_IsEnum) {
                int64_t v = ReadEnumValue(k, value), w = ReadEnumValue(k, other);
                // A UInt64 enum value of 2^63 or more is negative as int64_t and would sort below
                // 0, so such enums are compared unsigned.
                if (k->m_EnumBase && k->m_EnumBase->m_TypeCode == kTypeUInt64)
                    return ComparePrimitive(static_cast<uint64_t>(v), static_cast<uint64_t>(w));
                return ComparePrimitive(v, w);
            }
        }
        // Boxed values do not reach the dynamic_cast below; a structure takes part in comparisons
        // only through a registered CompareTo(Object).
        if (MethodInfo* m = FindValueMethod(k, "CompareTo", {ClassOf<Object>()})) {
            void* args[] = {y};
            return Unbox<int32_t>(Ref<Object>::FromObject(m->m_Invoker(const_cast<void*>(value), args)));
        }
    } else if (auto* comparable = dynamic_cast<System::IComparable*>(x)) {
        return comparable->CompareTo(b);
    }
    Throw<System::ArgumentException>(String::FromUtf8("At least one object must implement IComparable."));
}

// This and the two overrides below pass the class and the address of the boxed value to the
// functions above, so a boxed number follows the same rules as a typed one.
String BoxObject::ToString()
{
    return ValueToString(GetClass(), Value());
}

bool BoxObject::Equals(Ref<Object> other)
{
    return ValueEquals(GetClass(), Value(), other);
}

int32_t BoxObject::GetHashCode()
{
    return ValueHashCode(GetClass(), Value());
}

}  // namespace mr

// ---- descriptions -----------------------------------------------------------------------------

namespace mr {
// Registers one set of members for each number type. ValueMethod takes the functions whose first
// parameter is the value itself, Method those that have no such receiver, like Parse.
template <class T> void DescribeNumberMembers(ClassBuilder<T>& c, const char* name)
{
    using M = NumberMembers<T>;
    using Provider = Ref<System::IFormatProvider>;
    c.Name(kCorlibImageName, "System", name).Serializable();
    c.template ImplementsMetadataOnly<System::IComparable>();
    c.template ImplementsMetadataOnly<System::IFormattable>();
    c.template ImplementsMetadataOnly<System::IComparableOf<T>>();
    c.template ImplementsMetadataOnly<System::IEquatable<T>>();
    // ToString is overloaded, so its bare address would be ambiguous; the cast picks the
    // signature. The same holds for the other casts below, while GetHashCode needs none.
    c.template ValueMethod<static_cast<String (*)(T)>(&M::ToString)>("ToString", Public);
    c.template ValueMethod<static_cast<String (*)(T, String)>(&M::ToString)>("ToString", Public);
    c.template ValueMethod<static_cast<String (*)(T, Provider)>(&M::ToString)>("ToString", Public);
    c.template ValueMethod<static_cast<String (*)(T, String, Provider)>(&M::ToString)>("ToString", Public);
    c.template ValueMethod<static_cast<int32_t (*)(T, Ref<Object>)>(&M::CompareTo)>("CompareTo", Public);
    c.template ValueMethod<static_cast<int32_t (*)(T, T)>(&M::CompareTo)>("CompareTo", Public);
    c.template ValueMethod<static_cast<bool (*)(T, Ref<Object>)>(&M::Equals)>("Equals", Public);
    c.template ValueMethod<static_cast<bool (*)(T, T)>(&M::Equals)>("Equals", Public);
    c.template ValueMethod<&M::GetHashCode>("GetHashCode", Public);
    c.template Method<static_cast<T (*)(String)>(&M::Parse)>("Parse", Public);
    c.template Method<static_cast<T (*)(String, System::Globalization::NumberStyles)>(&M::Parse)>("Parse", Public);
    c.template Method<static_cast<T (*)(String, Provider)>(&M::Parse)>("Parse", Public);
    c.template Method<static_cast<T (*)(String, System::Globalization::NumberStyles, Provider)>(&M::Parse)>("Parse", Public);
    c.template Method<static_cast<bool (*)(String, T&)>(&M::TryParse)>("TryParse", Public);
    c.template Method<static_cast<bool (*)(String, System::Globalization::NumberStyles, Provider, T&)>(&M::TryParse)>("TryParse", Public);
}
}  // namespace mr

#define MR_DESCRIBE_NUMBER(CppType, ManagedName) \
    MR_DESCRIBE_VALUE(CppType, c)                \
    {                                            \
        mr::DescribeNumberMembers(c, ManagedName); \
    }

// A further number type needs a line here, an explicit instantiation of NumberMembers and a case
// in WithPrimitive. Without that case its boxed values would miss the typed text, comparison and
// hash.
MR_DESCRIBE_NUMBER(int8_t, "SByte")
MR_DESCRIBE_NUMBER(uint8_t, "Byte")
MR_DESCRIBE_NUMBER(int16_t, "Int16")
MR_DESCRIBE_NUMBER(uint16_t, "UInt16")
MR_DESCRIBE_NUMBER(int32_t, "Int32")
MR_DESCRIBE_NUMBER(uint32_t, "UInt32")
MR_DESCRIBE_NUMBER(int64_t, "Int64")
MR_DESCRIBE_NUMBER(uint64_t, "UInt64")
MR_DESCRIBE_NUMBER(float, "Single")
MR_DESCRIBE_NUMBER(double, "Double")
#undef MR_DESCRIBE_NUMBER

MR_DESCRIBE_VALUE(bool, c)
{
    using M = mr::BooleanMembers;
    // Unlike the numbers, Boolean gets neither IFormattable nor a ToString with a format, which
    // matches AppendValueText writing "True" or "False" whatever the format.
    c.Name(mr::kCorlibImageName, "System", "Boolean").Serializable();
    c.ImplementsMetadataOnly<System::IComparable>();
    c.ImplementsMetadataOnly<System::IComparableOf<bool>>();
    c.ImplementsMetadataOnly<System::IEquatable<bool>>();
    c.ValueMethod<static_cast<mr::String (*)(bool)>(&M::ToString)>("ToString", mr::Public);
    c.ValueMethod<static_cast<int32_t (*)(bool, mr::Ref<mr::Object>)>(&M::CompareTo)>("CompareTo", mr::Public);
    c.ValueMethod<static_cast<bool (*)(bool, mr::Ref<mr::Object>)>(&M::Equals)>("Equals", mr::Public);
    c.ValueMethod<&M::GetHashCode>("GetHashCode", mr::Public);
    c.Method<&M::Parse>("Parse", mr::Public);
    c.Method<&M::TryParse>("TryParse", mr::Public);
    // The property is built from the method info of its getter, so the getter is registered within
    // the same expression. The nullptr stands in the setter's place: the property is read-only.
    c.Property("TrueString", c.Method<&M::get_TrueString>("get_TrueString", mr::Public).Info(), nullptr);
    c.Property("FalseString", c.Method<&M::get_FalseString>("get_FalseString", mr::Public).Info(), nullptr);
}

MR_DESCRIBE_ENUM(System::Globalization::NumberStyles, c)
{
    using S = System::Globalization::NumberStyles;
    c.Name(mr::kCorlibImageName, "System.Globalization", "NumberStyles").Serializable().Attr<System::FlagsAttribute>();
    c.Value("None", S::None).Value("AllowLeadingWhite", S::AllowLeadingWhite).Value("AllowTrailingWhite", S::AllowTrailingWhite);
    c.Value("AllowLeadingSign", S::AllowLeadingSign).Value("AllowTrailingSign", S::AllowTrailingSign);
    c.Value("AllowParentheses", S::AllowParentheses).Value("AllowDecimalPoint", S::AllowDecimalPoint);
    c.Value("AllowThousands", S::AllowThousands).Value("AllowExponent", S::AllowExponent);
    c.Value("AllowCurrencySymbol", S::AllowCurrencySymbol).Value("AllowHexSpecifier", S::AllowHexSpecifier);
    // The combined values are sums of the single flags: Integer 7 = 1 + 2 + 4, Number 111 adds 8,
    // 32 and 64 to that, and Float 167 adds 32 and 128 to Integer.
    c.Value("Integer", S::Integer).Value("HexNumber", S::HexNumber).Value("Number", S::Number).Value("Float", S::Float);
    // Currency (383) is Any (511) without AllowExponent (128). Any itself leaves out
    // AllowHexSpecifier, which CheckNumberStyles lets combine only with the blank flags.
    c.Value("Currency", S::Currency).Value("Any", S::Any);
}

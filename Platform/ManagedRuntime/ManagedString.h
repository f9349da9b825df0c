// System.String: length at 16, UTF-16 characters at 20, zero-terminated; pointer-free memory.
// mr::String is the managed reference to one, with System.String's members (StringOperations.cpp,
// composite formatting in Corlib/CompositeFormat.cpp). Every comparison and case rule is ordinal
// or invariant. Any attached thread may use them.
#pragma once

#include "Platform/ManagedRuntime/ClassRecord.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace System {
class IFormatProvider;
enum class StringComparison : int32_t {
    CurrentCulture = 0,
    CurrentCultureIgnoreCase = 1,
    InvariantCulture = 2,
    InvariantCultureIgnoreCase = 3,
    Ordinal = 4,
    OrdinalIgnoreCase = 5,
};
enum class StringSplitOptions : int32_t { None = 0, RemoveEmptyEntries = 1 };
}  // namespace System

namespace mr {

template <class E> class Array;
template <class E> ManagedClass* StorageClassOf();  // ManagedArray.h

// One argument of composite formatting: a managed object (boxes included), or a C++ value read
// in place from the caller's frame with its class.
struct FormatArgument {
    Object* m_Object = nullptr;
    ManagedClass* m_ValueClass = nullptr;
    const void* m_Value = nullptr;
};
template <class T> FormatArgument MakeFormatArgument(const T& value)
{
    if constexpr (requires { value.ObjectStart(); })
        return {value.ObjectStart(), nullptr, nullptr};
    else
        return {nullptr, StorageClassOf<T>(), &value};
}

class StringObject : public Object {
    MR_CLASS(StringObject, Object)
public:
    int32_t m_Length;
    char16_t m_Chars[1];  // m_Length units, then a terminating 0

    String ToString() override;
    bool Equals(Ref<Object> other) override;
    int32_t GetHashCode() override;
};

class String {
public:
    String() = default;
    String(std::nullptr_t) {}
    explicit String(StringObject* object) : m_Ptr(object) {}
    static String FromObject(Object* object) { return String(static_cast<StringObject*>(object)); }

    // UTF-8 to UTF-16; invalid bytes become U+FFFD. A null text gives null.
    static String FromUtf8(const char* text);
    static String FromUtf8(const char* bytes, size_t length);
    static String FromUtf16(const char16_t* units, size_t length);

    // UTF-16 to UTF-8: a pair becomes 4 bytes, an unpaired surrogate its own 3-byte form;
    // null gives an empty text.
    std::string ToUtf8() const;

    StringObject* get() const { return m_Ptr; }
    Object* ObjectStart() const { return m_Ptr; }
    StringObject* operator->() const
    {
        if (!m_Ptr)
            ThrowNullReference();
        return m_Ptr;
    }
    operator Ref<Object>() const { return Ref<Object>::FromObject(m_Ptr); }
    explicit operator bool() const { return m_Ptr != nullptr; }

    int32_t get_Length() const { return operator->()->m_Length; }
    char16_t get_Chars(int32_t index) const;  // IndexOutOfRangeException outside the length
    std::u16string_view View() const { return m_Ptr ? std::u16string_view(m_Ptr->m_Chars, m_Ptr->m_Length) : std::u16string_view(); }

    static String Concat(String a, String b);
    static bool IsNullOrEmpty(String s) { return !s.m_Ptr || s.m_Ptr->m_Length == 0; }

    // ---- System.String members. Instance members on null throw NullReferenceException, null
    // required arguments ArgumentNullException, positions outside the text ArgumentOutOfRangeException.
    static String Empty();
    static String New(char16_t c, int32_t count);  // new string(c, count)
    static String New(Array<char16_t> chars);      // null or empty: ""
    static String New(Array<char16_t> chars, int32_t start, int32_t length);
    static bool IsNullOrWhiteSpace(String s);

    String Substring(int32_t start) const;
    String Substring(int32_t start, int32_t length) const;
    int32_t IndexOf(char16_t c) const;
    int32_t IndexOf(char16_t c, int32_t start) const;
    int32_t IndexOf(char16_t c, int32_t start, int32_t count) const;
    int32_t IndexOf(String value) const;
    int32_t IndexOf(String value, int32_t start) const;
    int32_t IndexOf(String value, int32_t start, int32_t count) const;
    int32_t IndexOf(String value, System::StringComparison comparison) const;
    int32_t IndexOf(String value, int32_t start, System::StringComparison comparison) const;
    int32_t IndexOf(String value, int32_t start, int32_t count, System::StringComparison comparison) const;
    // Searches backwards from start (the last position looked at) over count units.
    int32_t LastIndexOf(char16_t c) const;
    int32_t LastIndexOf(char16_t c, int32_t start) const;
    int32_t LastIndexOf(char16_t c, int32_t start, int32_t count) const;
    int32_t LastIndexOf(String value) const;
    int32_t LastIndexOf(String value, int32_t start) const;
    int32_t LastIndexOf(String value, int32_t start, int32_t count) const;
    int32_t LastIndexOf(String value, System::StringComparison comparison) const;
    int32_t LastIndexOf(String value, int32_t start, System::StringComparison comparison) const;
    int32_t LastIndexOf(String value, int32_t start, int32_t count, System::StringComparison comparison) const;
    int32_t IndexOfAny(Array<char16_t> chars) const;
    int32_t IndexOfAny(Array<char16_t> chars, int32_t start) const;
    int32_t IndexOfAny(Array<char16_t> chars, int32_t start, int32_t count) const;
    int32_t LastIndexOfAny(Array<char16_t> chars) const;
    int32_t LastIndexOfAny(Array<char16_t> chars, int32_t start) const;
    bool Contains(String value) const;
    bool StartsWith(String value) const;
    bool StartsWith(String value, System::StringComparison comparison) const;
    bool EndsWith(String value) const;
    bool EndsWith(String value, System::StringComparison comparison) const;

    bool Equals(String other) const;  // on this instance: null throws; other may be null
    bool Equals(String other, System::StringComparison comparison) const;
    static bool Equals(String a, String b) { return a == b; }
    static bool Equals(String a, String b, System::StringComparison comparison);
    // Culture forms compare ordinally here; null sorts first.
    static int32_t Compare(String a, String b);
    static int32_t Compare(String a, String b, bool ignoreCase);
    static int32_t Compare(String a, String b, System::StringComparison comparison);
    static int32_t CompareOrdinal(String a, String b);
    int32_t CompareTo(String other) const;
    int32_t GetHashCode() const;  // ordinal; equal texts hash alike within a run

    String Replace(char16_t oldChar, char16_t newChar) const;
    String Replace(String oldValue, String newValue) const;  // empty old: ArgumentException; null new removes
    Array<String> Split(char16_t separator, System::StringSplitOptions options = System::StringSplitOptions::None) const;
    Array<String> Split(Array<char16_t> separators) const;  // null or empty: white space
    Array<String> Split(Array<char16_t> separators, int32_t count) const;
    Array<String> Split(Array<char16_t> separators, System::StringSplitOptions options) const;
    Array<String> Split(Array<char16_t> separators, int32_t count, System::StringSplitOptions options) const;
    Array<String> Split(Array<String> separators, System::StringSplitOptions options) const;
    Array<String> Split(Array<String> separators, int32_t count, System::StringSplitOptions options) const;
    static String Join(String separator, Array<String> values);
    static String Join(String separator, Array<String> values, int32_t start, int32_t count);
    static String Join(String separator, Array<Ref<Object>> values);
    static String Concat(String a, String b, String c);
    static String Concat(String a, String b, String c, String d);
    static String Concat(Array<String> values);
    static String Concat(Ref<Object> a);
    static String Concat(Ref<Object> a, Ref<Object> b);
    static String Concat(Ref<Object> a, Ref<Object> b, Ref<Object> c);
    static String Concat(Array<Ref<Object>> values);

    String Trim() const;
    String Trim(char16_t c) const;
    String Trim(Array<char16_t> chars) const;  // null or empty: white space
    String TrimStart() const;
    String TrimStart(char16_t c) const;
    String TrimStart(Array<char16_t> chars) const;
    String TrimEnd() const;
    String TrimEnd(char16_t c) const;
    String TrimEnd(Array<char16_t> chars) const;
    String PadLeft(int32_t totalWidth) const;
    String PadLeft(int32_t totalWidth, char16_t padding) const;
    String PadRight(int32_t totalWidth) const;
    String PadRight(int32_t totalWidth, char16_t padding) const;
    String Insert(int32_t index, String value) const;
    String Remove(int32_t start) const;
    String Remove(int32_t start, int32_t count) const;
    Array<char16_t> ToCharArray() const;
    Array<char16_t> ToCharArray(int32_t start, int32_t length) const;
    // Invariant simple case mappings; a surrogate pair maps as one code point.
    String ToUpper() const;
    String ToLower() const;
    String ToUpperInvariant() const { return ToUpper(); }
    String ToLowerInvariant() const { return ToLower(); }
    String ToString() const { return String(operator->()); }

    // Composite formatting: "{index[,alignment][:format]}" items, "{{" and "}}" escapes.
    static String Format(String format, Array<Ref<Object>> args);
    static String Format(Ref<System::IFormatProvider> provider, String format, Array<Ref<Object>> args);
    template <class... A> static String Format(String format, const A&... args)
    {
        const FormatArgument list[] = {MakeFormatArgument(args)..., FormatArgument()};
        return FormatArguments(nullptr, format, list, static_cast<int32_t>(sizeof...(A)));
    }
    template <class... A> static String Format(Ref<System::IFormatProvider> provider, String format, const A&... args)
    {
        const FormatArgument list[] = {MakeFormatArgument(args)..., FormatArgument()};
        return FormatArguments(provider, format, list, static_cast<int32_t>(sizeof...(A)));
    }
    static String FormatArguments(Ref<System::IFormatProvider> provider, String format, const FormatArgument* args, int32_t count);

    // Value equality, as managed `==` on strings.
    friend bool operator==(String a, String b);
    friend bool operator==(String a, std::nullptr_t) { return a.m_Ptr == nullptr; }

private:
    StringObject* m_Ptr = nullptr;
};

// Ordinal comparison and hashes of texts, shared by String and the comparers.
int32_t CompareOrdinalText(std::u16string_view a, std::u16string_view b);
int32_t CompareOrdinalIgnoreCaseText(std::u16string_view a, std::u16string_view b);  // invariant upper case per unit
int32_t OrdinalHash(std::u16string_view text);
int32_t OrdinalIgnoreCaseHash(std::u16string_view text);
// A new string of `length` units, uninitialised but zero-terminated (OutOfMemoryException past the limit).
StringObject* AllocateStringObject(size_t length);
inline constexpr int32_t kMaxStringLength = 0x3FFFFFDF;

// UTF-16 <-> UTF-8 on plain buffers (used by the string class and the bridge).
std::u16string Utf8ToUtf16(const char* bytes, size_t length);
std::string Utf16ToUtf8(const char16_t* units, size_t length);

// Interned literal storage: one object per literal text, kept in static (root) storage.
StringObject* InternLiteral(const char16_t* units, size_t length);

template <size_t N> struct FixedString16 {
    char16_t m_Text[N];
    constexpr FixedString16(const char16_t (&text)[N])
    {
        for (size_t i = 0; i < N; ++i)
            m_Text[i] = text[i];
    }
};

namespace literals {
// u"text"_ms: an interned managed string, one object per literal.
template <FixedString16 S> String operator""_ms()
{
    static StringObject* const object = InternLiteral(S.m_Text, sizeof(S.m_Text) / sizeof(char16_t) - 1);
    return String(object);
}
}  // namespace literals
using namespace literals;

}  // namespace mr

using mr::literals::operator""_ms;

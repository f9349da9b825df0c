// System.String: length at 16, UTF-16 characters at 20, zero-terminated; pointer-free memory.
// mr::String is the managed reference to one. Any attached thread may use them.
#pragma once

#include "Platform/ManagedRuntime/ClassRecord.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace mr {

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

    // Value equality, as managed `==` on strings.
    friend bool operator==(String a, String b);
    friend bool operator==(String a, std::nullptr_t) { return a.m_Ptr == nullptr; }

private:
    StringObject* m_Ptr = nullptr;
};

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

// An immutable, reference-counted name: null, a pointer into the common string buffer (shared,
// never counted or freed), or a pointer 8 bytes into its own block {count, label, chars, NUL}.
// Names may be copied and released on any thread; one InternedString object must not be assigned
// from two threads at once.
#pragma once

#include <cstdint>

#include "Runtime/Memory/MemoryManager.h"

class InternedString
{
public:
    static constexpr size_t kHeaderSize = 8;

    InternedString() : m_Chars(nullptr) {}
    InternedString(const char* text, MemLabelId label) : m_Chars(nullptr) { Create(*this, text, label); }
    InternedString(const InternedString& other) : m_Chars(nullptr) { Assign(*this, other); }
    InternedString(InternedString&& other) noexcept : m_Chars(other.m_Chars) { other.m_Chars = nullptr; }
    InternedString& operator=(const InternedString& other)
    {
        Assign(*this, other);
        return *this;
    }
    InternedString& operator=(InternedString&& other) noexcept;
    ~InternedString() { Release(*this); }

    // Sets out to the common string equal to text, else to a new counted copy under label.
    static void Create(InternedString& out, const char* text, MemLabelId label);
    static void Assign(InternedString& out, const InternedString& other);
    // Drops out's reference (freeing a counted copy with its last reference) and sets it to null.
    static void Release(InternedString& s) noexcept;
    // Points s at the buffer's static empty string.
    static void SetEmpty(InternedString& s);

    // The characters; null for a null name.
    const char* c_str() const { return m_Chars; }
    bool IsNull() const { return m_Chars == nullptr; }
    // True when the name points into the common string buffer.
    bool IsCommon() const;
    // Reference count of a counted copy; 0 for null and common names.
    int32_t GetReferenceCount() const;

private:
    static bool IsCounted(const char* chars);
    static void Retain(const char* chars);
    static void ReleaseChars(const char* chars) noexcept;

    const char* m_Chars;
};

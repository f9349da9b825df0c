/*
 * Holds UTF-16 text as a pointer, a length and an ownership flag that tells Release whether to
 * free the memory. Copying and UTF-8 conversion allocate an owned buffer, while FromManagedString
 * borrows. The fields are overwritten without a check, so old data has to be released first.
 */
#include "Runtime/Utilities/Utf16String.h"

#include <cstring>

#include "Runtime/Core/UnicodeConversion.h"

void Utf16String::Release()
{
    if (m_OwnsData && m_Data != nullptr)
        FreeMemory(m_Data, m_Label);
    m_Data = nullptr;
    m_Length = 0;
    m_OwnsData = false;
}

void Utf16String::CopyFrom(const uint16_t* units, int32_t length)
{
    if (units == nullptr || length <= 0)
        return;
    uint16_t* copy = static_cast<uint16_t*>(AllocateMemory(size_t(length) * 2, 16, m_Label, 0, __FILE__, __LINE__));
    if (copy == nullptr)
        return;
    std::memcpy(copy, units, size_t(length) * 2);
    m_Data = copy;
    m_Length = length;
    m_OwnsData = true;
}

Utf16String::Utf16String(const Utf16String& other) : Utf16String(other.m_Label)
{
    CopyFrom(other.m_Data, other.m_Length);
}

Utf16String& Utf16String::operator=(const Utf16String& other)
{
    // Self-assignment must stop here, as Release could free the units CopyFrom is about to read.
    if (this == &other)
        return *this;
    Release();
    CopyFrom(other.m_Data, other.m_Length);
    return *this;
}

Utf16String Utf16String::FromUtf8(const char* text, MemLabelId label)
{
    Utf16String result(label);
    const size_t bytes = text != nullptr ? std::strlen(text) : 0;
    if (bytes == 0 || bytes > INT32_MAX / 2)
        return result;
    // One unit per byte is enough: a 3-byte UTF-8 character becomes 1 unit and a 4-byte one
    // becomes 2.
    uint16_t* units = static_cast<uint16_t*>(AllocateMemory(bytes * 2, 16, label, 0, __FILE__, __LINE__));
    if (units == nullptr)
        return result;
    size_t count = 0;
    UTF8ToUTF16(text, bytes, units, bytes, &count);
    result.m_Data = units;
    result.m_Length = static_cast<int32_t>(count);
    result.m_OwnsData = true;
    return result;
}

void Utf16String::FromManagedString(const ManagedStringSpan& managed)
{
    Release();
    if (managed.IsNull() || managed.length == 0 || managed.length > INT32_MAX)
        return;
    m_Data = const_cast<uint16_t*>(managed.chars);
    m_Length = static_cast<int32_t>(managed.length);
    m_OwnsData = false;
}

// A holder of UTF-16 text: either its own labelled copy or a view of a managed string's
// characters. Belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/ManagedStringSpan.h"

class Utf16String
{
public:
    explicit Utf16String(MemLabelId label = kMemUTF16String) : m_Data(nullptr), m_Length(0), m_OwnsData(false), m_Label(label) {}
    Utf16String(const Utf16String& other);
    Utf16String& operator=(const Utf16String& other);
    ~Utf16String() { Release(); }

    /// Converts a UTF-8 C string (an empty one gives null data, length 0, not owning).
    static Utf16String FromUtf8(const char* text, MemLabelId label = kMemUTF16String);
    /// Frees owned data and refers to the managed string's own characters (valid while it lives).
    void FromManagedString(const ManagedStringSpan& managed);

    const uint16_t* data() const { return m_Data; }
    int32_t length() const { return m_Length; }
    bool owns_data() const { return m_OwnsData; }
    MemLabelId label() const { return m_Label; }

private:
    void Release();
    void CopyFrom(const uint16_t* units, int32_t length);

    uint16_t* m_Data;
    int32_t m_Length;
    bool m_OwnsData;
    MemLabelId m_Label;
};

/*
 * Turns text into shared, immutable names. Create looks the text up among the common strings first
 * and otherwise builds a block that starts with a count of 1 and its label. Copies share that
 * block through Retain, and whatever replaces or drops a name ends in ReleaseChars, which frees
 * the block with its last reference. Null and common names skip the counting, since no header
 * precedes their characters. Setters store the new pointer before they release the old one.
 */
#include "Runtime/Core/InternedString.h"

#include <atomic>
#include <cstring>

#include "Runtime/Core/CommonString.h"

namespace
{
// Only for counted names: the bytes in front of a common string are not a header.
int32_t* CountOf(const char* chars)
{
    return reinterpret_cast<int32_t*>(const_cast<char*>(chars) - InternedString::kHeaderSize);
}
} // namespace

bool InternedString::IsCounted(const char* chars)
{
    return chars && !IsCommonString(chars);
}

bool InternedString::IsCommon() const
{
    return IsCommonString(m_Chars);
}

int32_t InternedString::GetReferenceCount() const
{
    if (!IsCounted(m_Chars))
        return 0;
    return std::atomic_ref<int32_t>(*CountOf(m_Chars)).load(std::memory_order_seq_cst);
}

void InternedString::Retain(const char* chars)
{
    if (IsCounted(chars))
        std::atomic_ref<int32_t>(*CountOf(chars)).fetch_add(1, std::memory_order_seq_cst);
}

void InternedString::ReleaseChars(const char* chars) noexcept
{
    if (!IsCounted(chars))
        return;
    int32_t* header = CountOf(chars);
    // fetch_sub returns the count before the drop, so 1 means this was the last reference. The
    // block is freed under the label stored in it.
    if (std::atomic_ref<int32_t>(header[0]).fetch_sub(1, std::memory_order_seq_cst) == 1)
        FreeMemory(header, MemLabelId{header[1]});
}

InternedString& InternedString::operator=(InternedString&& other) noexcept
{
    if (this != &other)
    {
        const char* old = m_Chars;
        m_Chars = other.m_Chars;
        other.m_Chars = nullptr;
        ReleaseChars(old);
    }
    return *this;
}

void InternedString::Create(InternedString& out, const char* text, MemLabelId label)
{
    // The new value is made before the old one is released: text may point into out's own block.
    const char* value = nullptr;
    if (text)
    {
        const CommonStringTable* table = GetCommonStringTable();
        // Without a table, only a pointer already inside the common buffer is recognised; equal
        // text elsewhere gets its own block.
        value = table ? table->Find(text) : (IsCommonString(text) ? text : nullptr);
        if (!value)
        {
            const size_t length = std::strlen(text);
            char* block = static_cast<char*>(ONDREL_MALLOC_ALIGNED(label, length + kHeaderSize + 1, 16));
            if (block)
            {
                int32_t* header = reinterpret_cast<int32_t*>(block);
                header[0] = 1;
                header[1] = label.identifier;
                std::memcpy(block + kHeaderSize, text, length);
                block[kHeaderSize + length] = '\0';
                value = block + kHeaderSize;
            }
        }
    }
    const char* old = out.m_Chars;
    out.m_Chars = value;
    ReleaseChars(old);
}

void InternedString::Assign(InternedString& out, const InternedString& other)
{
    // Retain first, so assigning a name to itself (or from its own block) keeps it alive.
    const char* value = other.m_Chars;
    Retain(value);
    const char* old = out.m_Chars;
    out.m_Chars = value;
    ReleaseChars(old);
}

void InternedString::Release(InternedString& s) noexcept
{
    const char* old = s.m_Chars;
    s.m_Chars = nullptr;
    ReleaseChars(old);
}

void InternedString::SetEmpty(InternedString& s)
{
    const char* old = s.m_Chars;
    s.m_Chars = CommonString::k_Empty;
    ReleaseChars(old);
}

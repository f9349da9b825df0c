#include "Runtime/Core/DynamicBitset.h"

#include <cstring>

dynamic_bitset::dynamic_bitset(const dynamic_bitset& other) : dynamic_bitset(other.m_Label)
{
    *this = other;
}

dynamic_bitset& dynamic_bitset::operator=(const dynamic_bitset& other)
{
    if (this == &other)
        return *this;
    resize(0);
    if (other.m_NumBits == 0)
        return *this;
    uint32_t* words = static_cast<uint32_t*>(AllocateMemory(other.m_NumWords * 4, 4, m_Label, 0, __FILE__, __LINE__));
    if (words == nullptr)
        return *this;
    std::memcpy(words, other.m_Words, other.m_NumWords * 4);
    m_Words = words;
    m_NumBits = other.m_NumBits;
    m_NumWords = other.m_NumWords;
    return *this;
}

void dynamic_bitset::resize(size_t numBits, bool value)
{
    if (numBits == m_NumBits)
        return;
    if (numBits == 0)
    {
        FreeMemory(m_Words, m_Label);
        m_Words = nullptr;
        m_NumBits = 0;
        m_NumWords = 0;
        return;
    }
    const size_t newWords = numBits / 32 + (numBits % 32 != 0 ? 1 : 0);
    uint32_t* words = static_cast<uint32_t*>(AllocateMemory(newWords > SIZE_MAX / 4 ? SIZE_MAX : newWords * 4, 4, m_Label, 0, __FILE__, __LINE__));
    if (words == nullptr)
        return;
    if (numBits < m_NumBits)
        std::memcpy(words, m_Words, newWords * 4);
    else
    {
        if (m_NumWords != 0)
            std::memcpy(words, m_Words, m_NumWords * 4);
        std::memset(words + m_NumWords, value ? 0xFF : 0, (newWords - m_NumWords) * 4);
        // The old last word's unused bits take the value too.
        const unsigned used = static_cast<unsigned>(m_NumBits % 32);
        if (used != 0)
        {
            const uint32_t tail = ~0u << used;
            uint32_t& last = words[m_NumWords - 1];
            last = value ? (last | tail) : (last & ~tail);
        }
    }
    FreeMemory(m_Words, m_Label);
    m_Words = words;
    m_NumBits = numBits;
    m_NumWords = newWords;
    ClearTail();
}

void dynamic_bitset::set_all(bool value)
{
    if (m_NumWords == 0)
        return;
    std::memset(m_Words, value ? 0xFF : 0, m_NumWords * 4);
    ClearTail();
}

void dynamic_bitset::ClearTail()
{
    const unsigned used = static_cast<unsigned>(m_NumBits % 32);
    if (used != 0)
        m_Words[m_NumWords - 1] &= ~(~0u << used);
}

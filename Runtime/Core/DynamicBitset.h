// A resizable, labelled bit set over 32-bit words; bits past the count in the last word stay 0.
// Belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/MemoryManager.h"

class dynamic_bitset
{
public:
    explicit dynamic_bitset(MemLabelId label = kMemDynamicArray) : m_Label(label), m_Words(nullptr), m_NumBits(0), m_NumWords(0) {}
    dynamic_bitset(size_t numBits, bool value, MemLabelId label) : dynamic_bitset(label) { resize(numBits, value); }
    dynamic_bitset(const dynamic_bitset& other);
    dynamic_bitset& operator=(const dynamic_bitset& other);
    ~dynamic_bitset() { resize(0); }

    /// New bits take `value`. Leaves the set unchanged when the memory manager refuses.
    void resize(size_t numBits, bool value = false);

    size_t size() const { return static_cast<size_t>(m_NumBits); }
    size_t num_words() const { return static_cast<size_t>(m_NumWords); }
    const uint32_t* words() const { return m_Words; }

    bool test(size_t bit) const { return (m_Words[bit >> 5] >> (bit & 31)) & 1u; }
    bool operator[](size_t bit) const { return test(bit); }
    void set(size_t bit, bool value = true)
    {
        const uint32_t mask = 1u << (bit & 31);
        m_Words[bit >> 5] = value ? (m_Words[bit >> 5] | mask) : (m_Words[bit >> 5] & ~mask);
    }
    void reset(size_t bit) { set(bit, false); }
    void set_all(bool value);

private:
    void ClearTail();

    MemLabelId m_Label;
    uint32_t* m_Words;
    uint64_t m_NumBits;
    uint64_t m_NumWords;
};

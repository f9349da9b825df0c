// Bit sets held in caller-owned arrays of 32-bit words: bit i is in word i / 32 at i % 32.
// Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr size_t BitSetWordCount(size_t bits)
{
    return bits / 32 + (bits % 32 != 0 ? 1 : 0);
}
inline void BitSetClear(uint32_t* words, size_t bits)
{
    std::memset(words, 0, BitSetWordCount(bits) * sizeof(uint32_t));
}
inline void BitSetCopy(const uint32_t* source, size_t bits, uint32_t* destination)
{
    std::memcpy(destination, source, BitSetWordCount(bits) * sizeof(uint32_t));
}
/// words[i] &= ~mask[i] for every word.
inline void BitSetAndNot(const uint32_t* mask, size_t bits, uint32_t* words)
{
    for (size_t i = 0, n = BitSetWordCount(bits); i < n; ++i)
        words[i] &= ~mask[i];
}
inline bool BitSetTest(const uint32_t* words, size_t bit)
{
    return (words[bit >> 5] >> (bit & 31)) & 1u;
}
inline void BitSetSet(uint32_t* words, size_t bit)
{
    words[bit >> 5] |= 1u << (bit & 31);
}

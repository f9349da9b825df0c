// CityHash64 (version 1.1): the unseeded 64-bit hash of cache keys and content identities.
// Any length and any alignment; pure function, any thread. Inputs of up to 16 bytes are hashed
// inline, so fixed-size keys compile down to a few multiplies.
#pragma once

#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/UnalignedRead.h"

namespace cityhash_detail
{
constexpr uint64_t k0 = 0xc3a5c85c97cb3127ull;
constexpr uint64_t k1 = 0xb492b66fbe98f273ull;
constexpr uint64_t k2 = 0x9ae16a3b2f90404full;
constexpr uint64_t kMul = 0x9ddfea08eb382d69ull; // the 128-to-64-bit mix

inline uint64_t Fetch64(const uint8_t* p) { return ReadUnalignedLittleEndian64(p); }
inline uint32_t Fetch32(const uint8_t* p) { return ReadUnalignedLittleEndian32(p); }

inline uint64_t Rotate(uint64_t v, int shift) { return shift == 0 ? v : ((v >> shift) | (v << (64 - shift))); }
inline uint64_t ShiftMix(uint64_t v) { return v ^ (v >> 47); }

inline uint64_t HashLen16(uint64_t u, uint64_t v, uint64_t mul)
{
    uint64_t a = (u ^ v) * mul;
    a ^= (a >> 47);
    uint64_t b = (v ^ a) * mul;
    b ^= (b >> 47);
    b *= mul;
    return b;
}

inline uint64_t HashLen0to16(const uint8_t* s, size_t len)
{
    if (len >= 8)
    {
        const uint64_t mul = k2 + len * 2;
        const uint64_t a = Fetch64(s) + k2;
        const uint64_t b = Fetch64(s + len - 8);
        const uint64_t c = Rotate(b, 37) * mul + a;
        const uint64_t d = (Rotate(a, 25) + b) * mul;
        return HashLen16(c, d, mul);
    }
    if (len >= 4)
    {
        const uint64_t mul = k2 + len * 2;
        const uint64_t a = Fetch32(s);
        return HashLen16(len + (a << 3), Fetch32(s + len - 4), mul);
    }
    if (len > 0)
    {
        const uint8_t a = s[0];
        const uint8_t b = s[len >> 1];
        const uint8_t c = s[len - 1];
        const uint32_t y = uint32_t(a) + (uint32_t(b) << 8);
        const uint32_t z = uint32_t(len) + (uint32_t(c) << 2);
        return ShiftMix(y * k2 ^ z * k0) * k2;
    }
    return k2;
}

// Inputs longer than 16 bytes.
uint64_t CityHash64Over16(const uint8_t* s, size_t len);
} // namespace cityhash_detail

inline uint64_t CityHash64(const void* data, size_t length)
{
    const uint8_t* s = static_cast<const uint8_t*>(data);
    return length <= 16 ? cityhash_detail::HashLen0to16(s, length) : cityhash_detail::CityHash64Over16(s, length);
}

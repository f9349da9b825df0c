// Little-endian loads from byte buffers of any alignment, for the hashes and checksums that
// walk caller data. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <cstring>

inline uint64_t ReadUnalignedLittleEndian64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

inline uint32_t ReadUnalignedLittleEndian32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

/*
 * Advances a CRC-32 register over a buffer, sixteen bytes at a time through tables computed at
 * compile time, then byte by byte for the rest.
 */
#include "Runtime/Utilities/Checksum.h"

#include <cstring>

namespace
{
// Table[0] is the classic byte-at-a-time table; tables 1 to 15 let sixteen bytes be folded per
// step (the same checksum, computed in fewer dependent steps).
struct CRC32Tables
{
    uint32_t t[16][256];

    constexpr CRC32Tables() : t()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            t[0][i] = c;
        }
        // t[s][i] is the effect of byte i followed by s zero bytes, so each table is built from
        // the one before it.
        for (uint32_t i = 0; i < 256; ++i)
            for (int s = 1; s < 16; ++s)
                t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};

constexpr CRC32Tables kTables;
} // namespace

// Works on the raw register without the final inversion, so a long input may be fed in pieces by
// passing each result to the next call.
uint32_t CRC32Update(uint32_t crc, const void* bytes, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    if (p == nullptr)
        return crc;
    const auto& t = kTables.t;
    while (length >= 16)
    {
        uint32_t w[4];
        std::memcpy(w, p, 16);
        // The lookups expect the first byte in memory to be the lowest of each word.
        if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
            for (uint32_t& word : w)
                word = __builtin_bswap32(word);
        w[0] ^= crc;
        // The first byte has fifteen bytes after it and uses t[15]; the last uses t[0].
        crc = t[15][w[0] & 0xFF] ^ t[14][(w[0] >> 8) & 0xFF] ^ t[13][(w[0] >> 16) & 0xFF] ^ t[12][w[0] >> 24] ^
              t[11][w[1] & 0xFF] ^ t[10][(w[1] >> 8) & 0xFF] ^ t[9][(w[1] >> 16) & 0xFF] ^ t[8][w[1] >> 24] ^
              t[7][w[2] & 0xFF] ^ t[6][(w[2] >> 8) & 0xFF] ^ t[5][(w[2] >> 16) & 0xFF] ^ t[4][w[2] >> 24] ^
              t[3][w[3] & 0xFF] ^ t[2][(w[3] >> 8) & 0xFF] ^ t[1][(w[3] >> 16) & 0xFF] ^ t[0][w[3] >> 24];
        p += 16;
        length -= 16;
    }
    while (length-- > 0)
        crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

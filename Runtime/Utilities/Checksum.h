// CRC-32 (ISO-HDLC: reflected polynomial 0xEDB88320, start 0xFFFFFFFF, final inversion, the
// checksum of zlib and PNG) and the folding of 128-bit hashes to 32 bits. Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint32_t CRC32Begin()
{
    return 0xFFFFFFFFu;
}
uint32_t CRC32Update(uint32_t crc, const void* bytes, size_t length);
inline uint32_t CRC32End(uint32_t crc)
{
    return ~crc;
}
/// Begin, update and end over one buffer.
inline uint32_t ComputeCRC32(const void* bytes, size_t length)
{
    return CRC32End(CRC32Update(CRC32Begin(), bytes, length));
}

/// XOR of the four words, for keying hash tables by a 128-bit hash.
inline uint32_t Hash128ToUInt32(const uint32_t words[4])
{
    return words[0] ^ words[1] ^ words[2] ^ words[3];
}

/*
 * Fills a GUID from the system's random bytes and writes GUIDs as text.
 */
#include "Runtime/Utilities/GUID.h"

#include <cstring>

#include "Platform/Random/RandomBytes.h"
#include "Runtime/Logging/LogAssert.h"

bool GenerateGUID(GUID& out)
{
    uint8_t bytes[16];
    if (!GetRandomBytes(bytes, sizeof(bytes)))
    {
        out = GUID();
        ErrorString("GenerateGUID: the system random source failed");
        return false;
    }
    // Shifts make the words independent of the host's byte order: bytes 01 02 03 04 become
    // 0x04030201.
    for (int i = 0; i < 4; ++i)
        out.data[i] = uint32_t(bytes[i * 4]) | uint32_t(bytes[i * 4 + 1]) << 8 | uint32_t(bytes[i * 4 + 2]) << 16 |
                      uint32_t(bytes[i * 4 + 3]) << 24;
    return true;
}

core::string GUIDToString(const GUID& guid)
{
    static const char kDigits[] = "0123456789abcdef";
    char text[32];
    for (int word = 0; word < 4; ++word)
    {
        uint32_t value = guid.data[word];
        // The lowest nibble comes first, so 0x04030201 is written as "10203040", not in the usual
        // hex order.
        for (int nibble = 0; nibble < 8; ++nibble, value >>= 4)
            text[word * 8 + nibble] = kDigits[value & 15];
    }
    return core::string(text, 32, kMemString);
}

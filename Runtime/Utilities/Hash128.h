// Hash128: a 128-bit hash value, stored and compared as 16 bytes. Serialized as sixteen one-byte
// fields "bytes[0]" … "bytes[15]" without count, padding or byte swapping. Any thread.
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Core/CommonString.h"
#include "Runtime/Serialize/SerializeTraits.h"

struct Hash128
{
    uint8_t bytes[16] = {};

    bool operator==(const Hash128& other) const { return std::memcmp(bytes, other.bytes, 16) == 0; }
    bool operator!=(const Hash128& other) const { return !(*this == other); }
    bool operator<(const Hash128& other) const { return std::memcmp(bytes, other.bytes, 16) < 0; }

    static const char* GetTypeString() { return "Hash128"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kFieldNames[16] = {"bytes[0]", "bytes[1]", "bytes[2]", "bytes[3]", "bytes[4]", "bytes[5]",
            "bytes[6]", "bytes[7]", "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]", "bytes[12]", "bytes[13]", "bytes[14]",
            "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kFieldNames[i]);
    }
};

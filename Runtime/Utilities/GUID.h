// Random 128-bit identifiers and their 32-character text form. Any thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/String.h"

struct GUID
{
    uint32_t data[4] = {0, 0, 0, 0}; // filled from 16 bytes in memory order (little-endian words)

    bool IsValid() const { return (data[0] | data[1] | data[2] | data[3]) != 0; }
    bool operator==(const GUID& other) const
    {
        return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] && data[3] == other.data[3];
    }

    /// Stored as four "unsigned int" fields "data[0]" to "data[3]".
    static const char* GetTypeString() { return "GUID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};

/// 16 random bytes from the system, copied in order. False (and a zero GUID) when the system failed.
bool GenerateGUID(GUID& out);
/// For each word, its eight lowercase hex digits from the least significant nibble up.
core::string GUIDToString(const GUID& guid);

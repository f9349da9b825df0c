// Where a piece of data lives in a separate resource file: the file's path, the offset of the
// first byte and the byte count. Plain value type; any thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/String.h"

struct StreamedResource
{
    static const char* GetTypeString() { return "StreamedResource"; }

    core::string m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    bool operator==(const StreamedResource& other) const
    {
        return m_Offset == other.m_Offset && m_Size == other.m_Size && m_Source == other.m_Source;
    }
    bool operator!=(const StreamedResource& other) const { return !(*this == other); }

    // "m_Source" (string), "m_Offset" and "m_Size" (UInt64). Byte-swapped data has each 64-bit
    // value swapped as a whole by the reader; nothing here refers to objects, so remapping is a
    // no-op walk.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source");
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Size, "m_Size");
    }
};

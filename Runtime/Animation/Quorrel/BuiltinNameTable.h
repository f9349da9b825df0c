#pragma once
// The runtime's own value names (103 of them, in a fixed order that callers index) with their
// ids, and the name-hashing rule every part of the animation runtime shares: the CRC-32 of the
// name's bytes. The table is built once on first use from any thread and read-only afterwards.
#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/Checksum.h"

namespace quorrel
{
struct NameTableEntry
{
    uint32_t id;
    const char* name;
};

constexpr int kBuiltinNameCount = 103;

/// The engine's one CRC-32: the id of a name is its checksum ("" hashes to 0).
using ::ComputeCRC32;

/// The first of the 103 entries; built by the first caller, the same pointer for every caller.
const NameTableEntry* GetBuiltinNameTable();
/// The id of entry index (0 to 102; not range-checked).
inline uint32_t GetBuiltinNameID(int index)
{
    return GetBuiltinNameTable()[index].id;
}
/// How many times the table was built (at most once per process).
int GetBuiltinNameTableBuildCount();
}

#pragma once
// The 200 attribute names under which clips animate the animator's own channels (motion and
// root transforms, goals, muscles, fingers, translation offsets), in channel order, and the
// lookup from a name's CRC-32 to its channel index. Built and emptied on the main thread by the
// animator's class initialisation and cleanup; read concurrently by any thread in between.
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

constexpr int kBuiltinBindingCount = 200;

struct BuiltinBindingHash
{
    uint32_t index; ///< channel index
    uint32_t hash; ///< CRC-32 of the channel's name
};

/// Builds the names and the hash pairs sorted by hash; needs the CRC-32 table.
void InitBuiltinBindingNames();
/// Destroys the names and frees the array; lookups find nothing afterwards.
void CleanupBuiltinBindingNames();
/// The channel index 0..199 of the name with this CRC-32, or -1 (also before initialisation).
int FindBuiltinBinding(uint32_t hash);
/// The names in channel order (empty outside initialisation).
const dynamic_array<core::string>& GetBuiltinBindingNames();

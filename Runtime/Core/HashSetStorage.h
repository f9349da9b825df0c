// Storage shared by the engine's open-addressing hash sets: every set starts on one static,
// never-written empty table and allocates a bucket array of its own on the first insertion.
// Any thread may read the shared table; each set's own storage belongs to its owner.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/MemoryLabels.h"

// Size of the shared empty table: room for one bucket of up to this many bytes. Every 32-bit word
// of it reads -1 (the empty marker of the sets that use it).
inline constexpr size_t kSharedEmptyHashSetTableBytes = 64;

// The shared empty table, 16-byte aligned. Callers never write through it.
void* GetSharedEmptyHashSetTable();
bool IsSharedEmptyHashSetTable(const void* table);
// Frees a set's bucket array under its label; the shared empty table and null are left alone.
void FreeHashSetTable(void* table, MemLabelId label);

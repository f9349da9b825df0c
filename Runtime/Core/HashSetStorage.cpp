#include "Runtime/Core/HashSetStorage.h"

#include "Runtime/Memory/MemoryManager.h"

namespace
{
constexpr size_t kSharedEmptyWords = kSharedEmptyHashSetTableBytes / sizeof(uint32_t);
// Writable storage so that handing out a non-const pointer is sound; nothing writes to it.
alignas(16) uint32_t g_SharedEmptyHashSetTable[kSharedEmptyWords] = {
    ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
static_assert(sizeof(g_SharedEmptyHashSetTable) == kSharedEmptyHashSetTableBytes);
} // namespace

void* GetSharedEmptyHashSetTable()
{
    return g_SharedEmptyHashSetTable;
}

bool IsSharedEmptyHashSetTable(const void* table)
{
    return table == g_SharedEmptyHashSetTable;
}

void FreeHashSetTable(void* table, MemLabelId label)
{
    if (table != nullptr && !IsSharedEmptyHashSetTable(table))
        FreeMemory(table, label);
}

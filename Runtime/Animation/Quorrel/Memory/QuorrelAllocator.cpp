/*
 * Allocates and releases engine memory under the same stored label, so a block goes back under the
 * label it came from.
 */
#include "Runtime/Animation/Quorrel/Memory/QuorrelAllocator.h"

namespace quorrel
{
namespace memory
{
void* QuorrelAllocator::Allocate(uint64_t size, uint64_t align)
{
    return GetMemoryManager().Allocate(static_cast<size_t>(size), static_cast<size_t>(align), label, kAllocateOptionNone, __FILE__, __LINE__);
}

void QuorrelAllocator::Deallocate(void* p)
{
    GetMemoryManager().Deallocate(p, label);
}
}
}

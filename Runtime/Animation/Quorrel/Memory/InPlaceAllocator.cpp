/*
 * Hands out successive aligned ranges of the buffer by advancing one cursor.
 */
#include "Runtime/Animation/Quorrel/Memory/InPlaceAllocator.h"

namespace quorrel
{
namespace memory
{
void* InPlaceAllocator::Allocate(uint64_t size, uint64_t align)
{
    if (align == 0 || (align & (align - 1)) != 0)
        return nullptr;
    const uintptr_t aligned = AlignAddress(cursor, align);
    const uintptr_t end = base + static_cast<uintptr_t>(capacity);
    // Comparing size with the room left cannot wrap as a sum could; aligned < cursor catches
    // wrap-around in the rounding.
    if (aligned < cursor || aligned > end || size > end - aligned)
        return nullptr;
    cursor = aligned + static_cast<uintptr_t>(size);
    return reinterpret_cast<void*>(aligned);
}
}
}

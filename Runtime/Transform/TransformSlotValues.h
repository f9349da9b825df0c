// Where a hierarchy block keeps its slots' local values: the first array, right after the header
// (CreateTransformHierarchy lays out every block so and checks it). Reading a slot there skips
// the header's array pointer and its cache line; a root's world position (its local one) is then
// one read of the block.
#pragma once

#include <cstddef>

#include "Runtime/Transform/TransformHierarchy.h"

inline constexpr size_t kTransformSlotValuesOffset = (sizeof(TransformHierarchy) + alignof(TransformTRS) - 1) & ~(alignof(TransformTRS) - 1);

inline const TransformTRS& TransformSlotValues(const TransformHierarchy& hierarchy, uint32_t index)
{
    return reinterpret_cast<const TransformTRS*>(reinterpret_cast<const char*>(&hierarchy) + kTransformSlotValuesOffset)[index];
}

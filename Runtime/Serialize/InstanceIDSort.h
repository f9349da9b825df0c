#pragma once
// Sorting records by their instance id, for the loading code's batches of tens of thousands of
// objects: an already sorted batch costs one pass, a large unsorted one a radix sort instead of a
// comparison sort. Any thread; the records and the scratch buffer belong to the caller.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/MemoryManager.h"

namespace InstanceIDSort
{
// Below this a comparison sort is cheaper than clearing and walking the digit counts.
constexpr size_t kRadixMinimum = 256;

/// Sorts `items` ascending by `idOf(item)` (ids are unique in a batch, so order among equals
/// does not arise).
template<class T, class IdOf>
void Sort(T* items, size_t count, IdOf idOf)
{
    static_assert(std::is_trivially_copyable_v<T>, "records are moved as bytes");
    const auto less = [&](const T& a, const T& b) { return idOf(a) < idOf(b); };
    if (count < 2 || std::is_sorted(items, items + count, less))
        return;
    if (count < kRadixMinimum)
    {
        std::sort(items, items + count, less);
        return;
    }
    // Least significant digit first, 8 bits at a time, over the id with its sign bit flipped so
    // that negative ids come first; a digit that every record shares is skipped.
    dynamic_array<T> scratch(kMemTempAlloc);
    scratch.resize_uninitialized(count);
    T* from = items;
    T* to = scratch.data();
    for (int shift = 0; shift < 32; shift += 8)
    {
        size_t counts[256] = {};
        for (size_t i = 0; i < count; ++i)
            ++counts[((static_cast<uint32_t>(idOf(from[i])) ^ 0x80000000u) >> shift) & 0xFFu];
        if (counts[((static_cast<uint32_t>(idOf(from[0])) ^ 0x80000000u) >> shift) & 0xFFu] == count)
            continue;
        size_t offset = 0;
        for (size_t& c : counts)
        {
            const size_t n = c;
            c = offset;
            offset += n;
        }
        for (size_t i = 0; i < count; ++i)
            to[counts[((static_cast<uint32_t>(idOf(from[i])) ^ 0x80000000u) >> shift) & 0xFFu]++] = from[i];
        std::swap(from, to);
    }
    if (from != items)
        std::memcpy(static_cast<void*>(items), from, count * sizeof(T));
}
}

// Shared default behaviour of renderer slots that every renderer class picks up unless it
// overrides them: material list access, sub-mesh to subset mapping and the 64-bit packed word's
// fields. Plain functions over the renderer's own data; same threads as the renderer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace RendererDefaults
{
// Subset for sub-mesh `index` with `subsetCount` subsets starting at `firstSubset`: past the last
// subset every index maps to the last one; without subsets the index is used as is.
inline int GetSubsetIndex(uint16_t subsetCount, uint16_t firstSubset, int index)
{
    if (subsetCount == 0 || index < subsetCount)
        return firstSubset + index;
    return firstSubset + subsetCount - 1;
}

// Material instance id at `index`, 0 when the index is outside the list.
inline int32_t GetMaterial(const int32_t* materialIDs, size_t count, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= count)
        return 0;
    return materialIDs[index];
}

inline constexpr uint64_t kBits32To43Mask = 0xFFFull << 32;
inline constexpr uint64_t kBits44To63Mask = 0xFFFFFull << 44;

inline uint32_t GetBits32To43(uint64_t word) { return static_cast<uint32_t>((word & kBits32To43Mask) >> 32); }
inline void SetBits32To43(uint64_t& word, uint32_t value) { word = (word & ~kBits32To43Mask) | ((uint64_t(value) << 32) & kBits32To43Mask); }
inline uint32_t GetBits44To63(uint64_t word) { return static_cast<uint32_t>(word >> 44); }
inline void SetBits44To63(uint64_t& word, uint32_t value) { word = (word & ~kBits44To63Mask) | ((uint64_t(value) << 44) & kBits44To63Mask); }
} // namespace RendererDefaults

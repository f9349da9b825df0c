// The checks the stored forms of 2D arrays, volume textures and cube arrays make before anything
// is allocated: the stored "image data" byte count, the stored data size and the size the
// texture's own fields give must agree. Each answers an empty text when the record holds
// together, else why not (for the "invalid stored data" report). Pure functions; any thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/String.h"

namespace SlicedTextureTransfer
{
/// A volume of width x height x depth with its chain.
core::string CheckVolume(int32_t width, int32_t height, int32_t depth, int32_t format, int32_t mipCount, uint32_t dataSize,
    uint32_t byteCount);
/// `slices` images of width x height with their chains (2D arrays; cube arrays pass 6 x cubes).
core::string CheckSlices(int32_t width, int32_t height, int32_t slices, int32_t format, int32_t mipCount, uint32_t dataSize,
    uint32_t byteCount);
} // namespace SlicedTextureTransfer

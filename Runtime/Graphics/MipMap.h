// Mip-chain layout (level counts and the bytes of one image, one level and a whole chain in any
// texture format) and the routine that fills levels 1 and up of an uncompressed chain from
// level 0. Level k+1 follows level k directly; volume levels hold their slices one after another.
// Pure functions apart from CreateMipMap, which writes only the buffer it is given; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// 1 + the index of the highest set bit of the largest size; 0 when all three are 0.
int CalculateMipMapCount3D(uint32_t width, uint32_t height, uint32_t depth);
// Bytes of one width x height image of the format (0 for sizes below 1).
size_t CalculateImageSize(int32_t width, int32_t height, int32_t format);
// Bytes of level k (sizes halved k times, at least 1; k is taken modulo 32).
size_t CalculateMipLevelSize(int32_t width, int32_t height, int32_t format, int level);
// Bytes of levels 0 to levelCount - 1.
size_t CalculateMipMapChainSize(int32_t width, int32_t height, int32_t format, int levelCount);
size_t CalculateFullMipMapChainSize(int32_t width, int32_t height, int32_t format);

// Fills every level after the first of the chain at buffer by filtering the level before it.
// Formats that are not plain are left untouched.
void CreateMipMap(uint8_t* buffer, int32_t width, int32_t height, int32_t depth, int32_t format);

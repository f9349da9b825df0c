// The Crunch stream decoder: a Crunch stream is a header, one section of Huffman models shared by
// every level, up to four palette sections (colour endpoints and selectors, alpha endpoints and
// selectors) and one bit stream of block symbols per level. Opening a context reads the models
// and palettes once; each level call then walks the blocks of every face and writes plain DXT,
// BC4/BC5-layout, ETC1 or ETC2 RGBA block data. Every allocation goes through one process-wide
// callback (the system heap by default). Every offset, size and index the stream states is
// checked before it is used: a damaged stream fails the call, never reads or writes out of range.
//
// A context belongs to one thread at a time; separate contexts decode in parallel. The allocation
// callback is set before any decoding.
#pragma once

#include <cstddef>
#include <cstdint>

namespace crnd
{
constexpr uint32_t kCrunchHeaderMinSize = 74;
constexpr uint32_t kCrunchMaxLevels = 16;
constexpr uint32_t kCrunchMaxFaces = 6;

/// (existing block or null, new size, out actual size, may move, user data) -> block.
using CrunchReallocCallback = void* (*)(void* block, size_t size, size_t* actualSize, bool movable, void* userData);

/// The default: the system heap (size 0 frees, a null block allocates).
void* CrunchSystemHeapCallback(void* block, size_t size, size_t* actualSize, bool movable, void* userData);
/// Replaces the allocation callback (null restores the system heap). Before any decoding.
void crnd_set_memory_callback(CrunchReallocCallback callback, void* userData);

void* crnd_malloc(size_t size, size_t* actualSize = nullptr);
void* crnd_realloc(void* block, size_t size, size_t* actualSize = nullptr, bool movable = true);
void crnd_free(void* block);

struct CrunchTextureInfo
{
    uint32_t recordSize = sizeof(CrunchTextureInfo);
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t levelCount = 0;
    uint32_t faceCount = 0;
    uint32_t bytesPerBlock = 0;
    uint32_t userData0 = 0;
    uint32_t userData1 = 0;
    uint64_t format = 0; // the stream format code
};

struct CrunchUnpackContext;

/// True with the info filled when the header of the `length` bytes passes its checks.
bool crnd_query_texture_info(const void* data, uint32_t length, CrunchTextureInfo* info);
/// A context over the stream (kept by pointer, not copied), or null when the header, the tables
/// or a palette cannot be read.
CrunchUnpackContext* crnd_open_context(const void* data, uint32_t length);
/// Decodes one level of every face into destinations[face] (each at least `destinationSize`
/// bytes; rows `rowPitch` bytes apart, 0 for the smallest pitch). False when anything is refused.
bool crnd_decode_level(CrunchUnpackContext* context, void** destinations, uint32_t destinationSize, uint32_t rowPitch,
    uint32_t levelIndex);
bool crnd_close_context(CrunchUnpackContext* context);

/// Bytes per block (8 or 16) and bits per pixel (4 or 8) of a stream format code; 0 above 12.
uint32_t CrunchBytesPerBlock(uint64_t formatCode);
uint32_t CrunchBitsPerPixel(uint64_t formatCode);

/// Benchmarks only: decode every symbol through the per-length search instead of the lookup tables.
void SetCrunchLookupTablesEnabledForTesting(bool enabled);
} // namespace crnd

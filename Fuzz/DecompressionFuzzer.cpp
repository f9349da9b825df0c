// Decompresses arbitrary bytes with the LZ4 and LZMA decompressors on their own, whole and
// streamed in small pieces. Input: a flags byte (bit 0 LZMA, bit 1 streamed, bit 2 the output
// size is stated to the stream), the output capacity in KiB minus one, the streamed piece size
// minus one, then the compressed bytes. Nothing may crash, hang or write past the output.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Compression.h"

namespace
{
void DecompressWhole(IDecompressor& decompressor, const uint8_t* source, size_t sourceSize, size_t capacity)
{
    std::vector<uint8_t> output(capacity);
    uint64_t used = sourceSize, produced = capacity;
    if (decompressor.Decompress(source, used, output.data(), produced) && (produced > capacity || used > sourceSize))
        __builtin_trap();
}

void DecompressStreamed(IDecompressor& decompressor, const uint8_t* source, size_t sourceSize, size_t capacity, size_t piece, bool statedSize)
{
    void* state = nullptr;
    if (!decompressor.CreateState(state, statedSize ? capacity : kUnknownStreamSize))
        return;
    std::vector<uint8_t> output(capacity);
    size_t at = 0, written = 0;
    // Each round must consume or produce something; a stalled stream ends the run.
    while (written < capacity)
    {
        const size_t offer = sourceSize - at < piece ? sourceSize - at : piece;
        uint64_t used = offer;
        const uint64_t room = capacity - written < piece ? capacity - written : piece;
        uint64_t produced = room;
        if (!decompressor.DecompressStream(state, source + at, used, output.data() + written, produced, at + offer == sourceSize))
            break;
        if (used > offer || produced > room)
            __builtin_trap();
        if (used == 0 && produced == 0)
            break;
        at += used;
        written += produced;
    }
    decompressor.DestroyState(state);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Started = [] {
        InitializeMemory();
        return true;
    }();
    (void)s_Started;
    if (size < 3)
        return 0;
    const bool lzma = (data[0] & 1) != 0, streamed = (data[0] & 2) != 0, statedSize = (data[0] & 4) != 0;
    const size_t capacity = (size_t(data[1]) + 1) * 1024;
    const size_t piece = size_t(data[2]) + 1;
    const uint8_t* source = data + 3;
    const size_t sourceSize = size - 3;
    Lz4Decompressor lz4;
    LzmaDecompressor lzmaDecompressor;
    IDecompressor& decompressor = lzma ? static_cast<IDecompressor&>(lzmaDecompressor) : lz4;
    if (streamed)
        DecompressStreamed(decompressor, source, sourceSize, capacity, piece, statedSize);
    else
        DecompressWhole(decompressor, source, sourceSize, capacity);
    return 0;
}

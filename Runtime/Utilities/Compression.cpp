/*
 * Wraps LZ4 and liblzma behind the compressor and decompressor interfaces, with CreateDecompressor
 * choosing the class for a stored kind. LZ4 works on whole buffers only. LZMA offers a
 * whole-buffer call and a streaming one, and both start through StartLzmaDecoder, which reads the
 * property bytes and limits the dictionary before liblzma allocates it. A streaming caller runs
 * CreateState, then DecompressStream repeatedly, then DestroyState; the state carries the liblzma
 * stream between those calls.
 */
#include "Runtime/Utilities/Compression.h"

#include <cstring>
#include <lz4.h>
#include <lzma.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace
{
void* LzmaAllocate(void*, size_t count, size_t size)
{
    // Dividing avoids the overflow it tests for: a wrapped count * size would yield a block far
    // smaller than the library believes it has.
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    // The library copes with a refusal. What bounds a dictionary from bad data is the ceiling
    // StartLzmaDecoder applies, not this allocator, which grants what it is asked for.
    return ONDREL_MALLOC_ALIGNED_NULL(kMemFile, count * size, 16);
}

void LzmaFree(void*, void* pointer)
{
    if (pointer)
        ONDREL_FREE(kMemFile, pointer);
}

const lzma_allocator kLzmaAllocator = {&LzmaAllocate, &LzmaFree, nullptr};

// Starts a raw LZMA1 decoder for the given properties. The extended filter is told the output
// size, so streams without an end marker finish, while an end marker right after that size (as
// common encoders write) is accepted too.
bool StartLzmaDecoder(lzma_stream& stream, const uint8_t* properties, uint64_t uncompressedSize)
{
    lzma_filter filters[2];
    filters[0].id = LZMA_FILTER_LZMA1EXT;
    filters[0].options = nullptr;
    filters[1].id = LZMA_VLI_UNKNOWN;
    filters[1].options = nullptr;
    // Success leaves an options block allocated through kLzmaAllocator in filters[0]; each path
    // after this one has to release it with LzmaFree.
    if (lzma_properties_decode(&filters[0], &kLzmaAllocator, properties, kLzmaPropertiesSize) != LZMA_OK)
        return false;
    lzma_options_lzma* options = static_cast<lzma_options_lzma*>(filters[0].options);
    if (uncompressedSize != kUnknownStreamSize)
    {
        lzma_set_ext_size(*options, uncompressedSize);
        options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
        // No match reaches further back than the output is long: a larger stated dictionary
        // would only cost memory.
        const uint64_t needed = uncompressedSize < 4096 ? 4096 : uncompressedSize;
        // With 1 MiB of output, a stated 64 MiB dictionary becomes 1 MiB; with 100 bytes of output
        // it becomes 4096, the floor set above.
        if (options->dict_size > needed)
            options->dict_size = static_cast<uint32_t>(needed);
    }
    else
    {
        // Unknown to the library too, so the end marker ends the stream (decoding the properties
        // leaves these two members unset).
        lzma_set_ext_size(*options, UINT64_MAX);
        options->ext_flags = 0;
    }
    // Tested after the cut, so a stream stating 1 GiB still passes if its output is 1 MiB. With an
    // unknown size nothing was cut and the stated value itself must fit.
    if (options->dict_size > kLzmaMaxDictionarySize)
    {
        // The stream's own four bytes would decide how much memory its decoder takes.
        LzmaFree(nullptr, filters[0].options);
        return false;
    }
    stream.allocator = &kLzmaAllocator;
    const lzma_ret result = lzma_raw_decoder(&stream, filters);
    // The options are needed only while the decoder is being set up, so they go whether or not
    // that worked.
    LzmaFree(nullptr, filters[0].options);
    return result == LZMA_OK;
}

struct LzmaStreamState
{
    lzma_stream stream;
    uint64_t uncompressedSize;
    // True only while stream holds a started decoder; it tells CreateState and DestroyState
    // whether lzma_end is due, and DecompressStream whether the property bytes are still to come.
    bool initialised;
    bool finished;
};
}

uint32_t Lz4Compressor::GetMaxCompressedSize(uint32_t size) const
{
    if (size > kLz4MaxBoundInput)
        return 0;
    // For 1000 bytes this gives 1000 + 3 + 16 = 1019. The limit above also keeps the sum within 32
    // bits.
    return size + size / 255 + 16;
}

bool Lz4Compressor::Compress(const void* source, uint64_t sourceSize, void* destination, uint64_t& destinationSize)
{
    // LZ4 takes its sizes as int, so larger values must be turned away before the casts below.
    if (sourceSize > kLz4MaxSize || destinationSize > kLz4MaxSize)
        return false;
    const int written = LZ4_compress_default(static_cast<const char*>(source), static_cast<char*>(destination),
        static_cast<int>(sourceSize), static_cast<int>(destinationSize));
    destinationSize = written > 0 ? static_cast<uint64_t>(written) : 0;
    return written > 0;
}

bool Lz4Decompressor::Decompress(const void* source, uint64_t& sourceSize, void* destination, uint64_t& destinationSize)
{
    if (sourceSize > kLz4MaxSize || destinationSize > kLz4MaxSize)
        return false;
    // LZ4 returns a negative number for malformed input or a destination that is too small. That
    // and a result of zero bytes both end as false with destinationSize 0.
    const int produced = LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination),
        static_cast<int>(sourceSize), static_cast<int>(destinationSize));
    destinationSize = produced > 0 ? static_cast<uint64_t>(produced) : 0;
    return produced > 0;
}

bool Lz4Decompressor::CreateState(void*&, uint64_t)
{
    return false;
}

void Lz4Decompressor::DestroyState(void*)
{
}

bool Lz4Decompressor::DecompressStream(void*, const void*, uint64_t&, void*, uint64_t&, bool)
{
    return false;
}

bool LzmaDecompressor::Decompress(const void* source, uint64_t& sourceSize, void* destination, uint64_t& destinationSize)
{
    if (sourceSize < kLzmaPropertiesSize)
        return false;
    lzma_stream stream = LZMA_STREAM_INIT;
    // The destination's capacity doubles as the stated output size, so it also caps the
    // dictionary.
    if (!StartLzmaDecoder(stream, static_cast<const uint8_t*>(source), destinationSize))
    {
        lzma_end(&stream);
        return false;
    }
    stream.next_in = static_cast<const uint8_t*>(source) + kLzmaPropertiesSize;
    stream.avail_in = static_cast<size_t>(sourceSize - kLzmaPropertiesSize);
    stream.next_out = static_cast<uint8_t*>(destination);
    stream.avail_out = static_cast<size_t>(destinationSize);
    bool ok = true;
    for (;;)
    {
        // liblzma may answer LZMA_OK to a first call that moves nothing, so the totals, not the
        // result code, show when the loop has stalled.
        const uint64_t inBefore = stream.total_in, outBefore = stream.total_out;
        const lzma_ret result = lzma_code(&stream, LZMA_RUN);
        if (result == LZMA_STREAM_END)
            break;
        if (result != LZMA_OK && result != LZMA_BUF_ERROR)
        {
            ok = false;
            break;
        }
        // Input or output ran out: what was produced so far is the answer.
        if (stream.total_in == inBefore && stream.total_out == outBefore)
            break;
    }
    // Decoding began behind the properties, so total_in does not include them.
    sourceSize = stream.total_in + kLzmaPropertiesSize;
    destinationSize = stream.total_out;
    lzma_end(&stream);
    return ok;
}

bool LzmaDecompressor::CreateState(void*& state, uint64_t uncompressedSize)
{
    // The state must be null or come from an earlier call: null allocates a new one, while an
    // existing one drops its decoder and is reused for another stream.
    LzmaStreamState* lzma = static_cast<LzmaStreamState*>(state);
    if (!lzma)
    {
        lzma = ONDREL_NEW(LzmaStreamState, kMemFile)();
        state = lzma;
    }
    else if (lzma->initialised)
    {
        lzma_end(&lzma->stream);
    }
    lzma->stream = LZMA_STREAM_INIT;
    lzma->uncompressedSize = uncompressedSize;
    lzma->initialised = false;
    lzma->finished = false;
    return true;
}

void LzmaDecompressor::DestroyState(void* state)
{
    LzmaStreamState* lzma = static_cast<LzmaStreamState*>(state);
    if (!lzma)
        return;
    if (lzma->initialised)
        lzma_end(&lzma->stream);
    ONDREL_DELETE(lzma, kMemFile);
}

bool LzmaDecompressor::DecompressStream(void* state, const void* source, uint64_t& sourceSize, void* destination, uint64_t& destinationSize, bool)
{
    LzmaStreamState* lzma = static_cast<LzmaStreamState*>(state);
    if (!lzma)
        return false;
    const uint8_t* input = static_cast<const uint8_t*>(source);
    uint64_t consumed = 0, produced = 0;
    if (!lzma->initialised)
    {
        // The property bytes must arrive together: a first call with fewer fails and leaves both
        // sizes as they were.
        if (sourceSize < kLzmaPropertiesSize)
            return false;
        lzma->stream = LZMA_STREAM_INIT;
        if (!StartLzmaDecoder(lzma->stream, input, lzma->uncompressedSize))
        {
            lzma_end(&lzma->stream);
            // The state returns to its unstarted form, so DestroyState finds nothing to end.
            lzma->stream = LZMA_STREAM_INIT;
            return false;
        }
        lzma->initialised = true;
        consumed = kLzmaPropertiesSize;
    }
    // After the end of the stream the loop is skipped, and further calls succeed with both sizes
    // 0.
    while (produced < destinationSize && !lzma->finished)
    {
        lzma->stream.next_in = input + consumed;
        lzma->stream.avail_in = static_cast<size_t>(sourceSize - consumed);
        lzma->stream.next_out = static_cast<uint8_t*>(destination) + produced;
        lzma->stream.avail_out = static_cast<size_t>(destinationSize - produced);
        const lzma_ret result = lzma_code(&lzma->stream, LZMA_RUN);
        // liblzma lowers avail_in and avail_out as it works, so the differences are what this
        // round used. They are added before the result is examined, which keeps progress made
        // ahead of a stop for more input.
        const uint64_t usedIn = (sourceSize - consumed) - lzma->stream.avail_in;
        const uint64_t usedOut = (destinationSize - produced) - lzma->stream.avail_out;
        consumed += usedIn;
        produced += usedOut;
        if (result == LZMA_STREAM_END)
            lzma->finished = true;
        else if (result == LZMA_BUF_ERROR)
            break; // needs more input
        else if (result != LZMA_OK)
            return false;
        if (usedIn == 0 && usedOut == 0)
            break;
    }
    sourceSize = consumed;
    destinationSize = produced;
    return true;
}

IDecompressor* CreateDecompressor(uint32_t kind, MemLabelId label)
{
    switch (kind)
    {
        // Stored data needs no decompressor, so this null comes without the error logged for
        // unknown kinds.
        case kCompressionNone:
            return nullptr;
        case kCompressionLzma:
            return ONDREL_NEW(LzmaDecompressor, label)();
        case kCompressionLz4:
        case kCompressionLz4HC:
            return ONDREL_NEW(Lz4Decompressor, label)();
        default:
            ErrorString(Format("Decompressing this format (%d) is not supported on this platform.", static_cast<int>(kind)));
            return nullptr;
    }
}

/*
 * Writes the variable-length parts of the command stream, bulk data and names, and tells which
 * command ids have no record. WriteBulkData picks the form: a pointer, one inline block, or chunks
 * through WriteStreamedBulkData. CheckBulkDataSize has to be called before the command is written,
 * since a later refusal would leave a record without its data.
 */
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

bool IsUnhandledGfxCommand(uint32_t id)
{
    if (id < kGfxCommandFirst || id > kGfxCommandLast)
        return true;
    // Ids without a record: 10094 and 10187 were never given one either.
    return id == 10047 || id == 10094 || id == 10122 || (id >= 10130 && id <= 10137) || (id >= 10143 && id <= 10151) ||
        id == 10178 || id == 10187;
}

namespace GfxCommandStream
{
bool CheckBulkDataSize(const char* operation, uint64_t size)
{
    if (size <= 0xFFFFFFFFull)
        return true;
    ErrorString(Format("%s: %llu bytes do not fit the command stream's 32-bit size field; the call is refused", operation,
        static_cast<unsigned long long>(size)));
    return false;
}

void WriteStreamedBulkData(ThreadedStreamBuffer& stream, const void* data, uint32_t size)
{
    WriteValue<uint32_t>(stream, size);
    const uint8_t* source = static_cast<const uint8_t*>(data);
    // For 10000 bytes the pieces are 4096, 4096 and 1808; a size of 0 writes only the length.
    for (uint32_t offset = 0; offset < size; offset += kStreamChunkSize)
    {
        const uint32_t piece = size - offset < kStreamChunkSize ? size - offset : kStreamChunkSize;
        if (void* p = stream.ReserveWrite((piece + 3u) & ~3u, 4))
            std::memcpy(p, source + offset, piece);
        stream.SubmitWrite();
    }
    stream.SubmitWrite();
}

void WriteBulkData(ThreadedStreamBuffer& stream, const void* data, uint64_t size, bool byReference)
{
    // Only the pointer travels, so the memory must stay valid until the reader has used it.
    if (byReference)
    {
        WriteValue<const void*>(stream, data);
        stream.SubmitWrite();
        return;
    }
    if (size > 0xFFFFFFFFull)
        return; // refused by CheckBulkDataSize before anything was written
    const uint32_t bytes = static_cast<uint32_t>(size);
    // Only the threaded mode has this block limit; other modes write any size inline, with no
    // length in front.
    if (stream.GetMode() == ThreadedStreamBuffer::kModeThreaded && bytes > stream.GetLargestChunk())
    {
        WriteStreamedBulkData(stream, data, bytes);
        return;
    }
    stream.SubmitWrite();
    if (bytes > 0)
    {
        if (void* p = stream.ReserveWrite((bytes + 3u) & ~3u, 4))
            std::memcpy(p, data, bytes);
    }
    stream.SubmitWrite();
}

void WriteName(ThreadedStreamBuffer& stream, const char* name, uint32_t lengthPlusOne)
{
    if (void* p = stream.ReserveWrite((lengthPlusOne + 3u) & ~3u, 4))
    {
        // The name "abc" comes with 4: three bytes are copied and the zero lands at index 3. With
        // 1, the name is not read at all.
        if (lengthPlusOne > 1)
            std::memcpy(p, name, lengthPlusOne - 1);
        static_cast<char*>(p)[lengthPlusOne - 1] = '\0';
    }
}
} // namespace GfxCommandStream

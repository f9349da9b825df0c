/*
 * Builds the blob by appending zeroed frames and storing distances between them.
 * WriteOffsetPointer works out where a target will land, Push with the same alignment then opens
 * the target's frame there, and ReduceCopy may fold the finished target into an equal earlier run.
 * The first two both measure from the end of m_Output, so nothing may append between them.
 */
#include "Runtime/Serialize/BlobWriter.h"

#include <cstring>

#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
size_t RoundUp(size_t value, size_t alignment)
{
    // Alignments 0 and 1 return the value as is, which keeps zero out of the division; 13 with
    // alignment 8 gives 20 / 8 * 8 = 16.
    return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}

// Platforms whose pointers are 8 bytes wide; -2 stands for the running player.
bool Uses64BitPointers(int targetPlatform)
{
    return targetPlatform == 19 || targetPlatform == 24 || targetPlatform == 25 || targetPlatform == -2;
}

void GrowZeroed(dynamic_array<uint8_t>& output, size_t size)
{
    const size_t old = output.size();
    if (size <= old)
        return;
    output.resize_uninitialized(size);
    // Bytes nobody writes stay zero, so padding does not stop ReduceCopy from matching equal
    // structures.
    std::memset(output.data() + old, 0, size - old);
}
}

BlobWriter::BlobWriter(dynamic_array<uint8_t>& output, TransferInstructionFlags flags, int targetPlatform)
    : TransferBase(flags), m_Output(output), m_TargetPlatform(targetPlatform), m_Use64BitOffsets(Uses64BitPointers(targetPlatform)),
      m_SwapBytes((flags & kTransferSwapBytes) != 0)
{
}

void BlobWriter::Push(size_t size, const void* source, size_t alignment)
{
    const size_t base = RoundUp(m_Output.size(), alignment);
    m_Frames.push_back({base, 0, source, size});
    GrowZeroed(m_Output, base + size);
    m_OpenFrame = false;
}

void BlobWriter::AlignFrame(size_t mask)
{
    if (m_Frames.empty())
        return;
    Frame& frame = m_Frames.back();
    // The mask must be a power of two minus one: base 8, cursor 5 and mask 3 move the cursor to 8.
    while (((frame.base + frame.cursor) & mask) != 0)
        ++frame.cursor;
}

void BlobWriter::WriteOffset(size_t position, int64_t value)
{
    GrowZeroed(m_Output, position + OffsetWidth());
    if (m_Use64BitOffsets)
    {
        if (m_SwapBytes)
            SwapEndianBytes(value);
        std::memcpy(m_Output.data() + position, &value, 8);
    }
    else
    {
        int32_t narrow = static_cast<int32_t>(value);
        if (m_SwapBytes)
            SwapEndianBytes(narrow);
        std::memcpy(m_Output.data() + position, &narrow, 4);
    }
}

void BlobWriter::WriteOffsetPointer(bool hasTarget, OffsetPointerRecord* record, size_t alignment)
{
    m_OpenFrame = hasTarget;
    if (m_Frames.empty())
        return;
    Frame& frame = m_Frames.back();
    const size_t position = frame.base + frame.cursor;
    // A pointer past its frame's bytes still lands inside the blob.
    GrowZeroed(m_Output, position + OffsetWidth());
    // Taken after the pointer's own bytes exist, so the target cannot overlap them. With position
    // 4, a 20-byte blob and alignment 16, the target is 32 and the stored offset 28.
    const size_t target = RoundUp(m_Output.size(), alignment);
    WriteOffset(position, hasTarget ? static_cast<int64_t>(target) - static_cast<int64_t>(position) : 0);
    if (record != nullptr)
    {
        if (hasTarget)
            *record = {position, target, m_Output.size()};
        else
            *record = {kNoTarget, kNoTarget, kNoTarget};
    }
    frame.cursor += OffsetWidth();
}

void BlobWriter::ReduceCopy(const OffsetPointerRecord& record, size_t alignment)
{
    if (!m_ReduceCopy || record.target == kNoTarget || record.target == 0 || record.target > m_Output.size())
        return;
    // The run reaches to the end of the blob, so structures nested under the target must be
    // finished by now.
    const size_t length = m_Output.size() - record.target;
    const size_t step = alignment == 0 ? 1 : alignment;
    // Runs are compared byte for byte; a run holding self-relative offsets may compare equal
    // while meaning something else at another place.
    for (size_t start = 0; start + length <= record.lengthBefore; start += step)
    {
        if (std::memcmp(m_Output.data() + start, m_Output.data() + record.target, length) == 0)
        {
            WriteOffset(record.position, static_cast<int64_t>(start) - static_cast<int64_t>(record.position));
            // Drops the target together with the alignment padding in front of it.
            m_Output.resize_uninitialized(record.lengthBefore);
            return;
        }
    }
}

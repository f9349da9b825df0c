#pragma once
// Writes a tree of structures as one contiguous, relocatable blob in which structures point
// to one another through self-relative offsets. The structures' blob transfer routines open a
// frame per structure, copy their plain fields into it and write each offset pointer here,
// which places the pointed-to structure after the current end of the blob. One blob, one thread.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Serialize/TransferBase.h"

class BlobWriter : public TransferBase
{
public:
    struct Frame
    {
        size_t base;    // offset of the structure in the blob
        size_t cursor;  // bytes written in the frame so far
        const void* source;
        size_t size;
    };

    /// Where a pointer was written, where its target goes and the blob length before the target.
    struct OffsetPointerRecord
    {
        size_t position;
        size_t target;
        size_t lengthBefore;
    };
    static constexpr size_t kNoTarget = 0xFFFFF;

    BlobWriter(dynamic_array<uint8_t>& output, TransferInstructionFlags flags, int targetPlatform);

    /// Opens a frame for a structure of the given size at the next multiple of alignment.
    void Push(size_t size, const void* source, size_t alignment);
    /// Closes the current frame.
    void Pop() { m_Frames.pop_back(); }
    /// Advances the current frame's cursor until base + cursor is a multiple of mask + 1.
    void AlignFrame(size_t mask);
    /// Writes the offset from the pointer to where its target will be placed (0 without one).
    void WriteOffsetPointer(bool hasTarget, OffsetPointerRecord* record, size_t alignment);
    /// With deduplication on, shares the just-written target with an equal earlier run.
    void ReduceCopy(const OffsetPointerRecord& record, size_t alignment);

    /// Callers size an offset pointer's frame by this (16 bytes when true, else 8).
    bool HasDebugOffsetPointers() const { return false; }
    /// Called before each pointer write; nothing to do in this writer.
    void WillWriteOffsetPointer() {}

    bool IsFrameOpen() const { return m_OpenFrame; }
    bool Uses64BitOffsets() const { return m_Use64BitOffsets; }
    /// Deduplication starts off; whoever drives the writer decides.
    void SetReduceCopy(bool enabled) { m_ReduceCopy = enabled; }
    std::deque<Frame>& GetFrames() { return m_Frames; }
    dynamic_array<uint8_t>& GetOutput() { return m_Output; }
    int GetTargetPlatform() const { return m_TargetPlatform; }

private:
    void WriteOffset(size_t position, int64_t value);
    size_t OffsetWidth() const { return m_Use64BitOffsets ? 8 : 4; }

    dynamic_array<uint8_t>& m_Output;
    int m_TargetPlatform;
    bool m_OpenFrame = true;
    bool m_ReduceCopy = false;
    bool m_Use64BitOffsets;
    bool m_SwapBytes;
    std::deque<Frame> m_Frames;
};

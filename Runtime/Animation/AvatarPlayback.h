// AvatarPlayback: an animator's buffer of recorded frames, each a packed copy of the animator's
// avatar memory and controller memory with the time it was taken, so that a recorded stretch can
// be played back by restoring them. Unprepared (capacity -1) it refuses to record; prepared it is
// an unbounded list (capacity 0) or a ring of n frames. Main thread, inside the animator's passes.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Quorrel/Memory/QuorrelAllocator.h"
#include "Runtime/Core/DynamicArray.h"

namespace quorrel
{
struct AvatarFrameState;
struct ControllerMemory;
}

class AvatarPlayback
{
public:
    struct Frame
    {
        void* avatarMemory = nullptr;
        void* controllerMemory = nullptr;
        float time = 0.0f;
    };

    explicit AvatarPlayback(MemLabelId label);
    virtual ~AvatarPlayback();
    AvatarPlayback(const AvatarPlayback&) = delete;
    AvatarPlayback& operator=(const AvatarPlayback&) = delete;

    /// The recorder's start: capacity 0 for an unbounded list, n > 0 for a ring of n empty
    /// frames. Drops what was recorded.
    void Prepare(int32_t capacity);
    /// Appends a frame (or overwrites the ring's oldest) timed deltaTime after the current one;
    /// the first frame is at 0. Unprepared: a warning and nothing else.
    void RecordFrame(quorrel::AvatarFrameState& avatarMemory, quorrel::ControllerMemory* controllerMemory, float deltaTime);
    /// The frame before the first one later than time (the first when all are later, the newest
    /// when none is); its time, and its copies through the out parameters, which an empty buffer
    /// leaves as they are (returning 0). The returned controller copy rebuilds its graphs.
    float SeekFrame(float time, void*& avatarMemory, void*& controllerMemory);
    float GetCurrentFrameTime() const;
    float GetLastFrameTime() const;

    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetFirst() const { return m_First; }
    int32_t GetLast() const { return m_Last; }
    int32_t GetCurrent() const { return m_Current; }
    const dynamic_array<Frame>& GetFrames() const { return m_Frames; }

private:
    int32_t Next(int32_t index) const { return m_Capacity >= 1 ? (index + 1) % m_Capacity : index + 1; }
    void FreeFrame(Frame& frame);
    void FreeAll();

    dynamic_array<Frame> m_Frames;
    int32_t m_Capacity = -1;
    int32_t m_First = -1;
    int32_t m_Last = -1;
    int32_t m_Current = -1;
    quorrel::memory::QuorrelAllocator m_Allocator;
};

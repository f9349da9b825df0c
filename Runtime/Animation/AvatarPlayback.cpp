/*
 * Keeps packed copies of an animator's state in recording order and finds them again by time.
 * RecordFrame continues from m_Current and moves m_First and m_Last along, while SeekFrame walks
 * from m_First to m_Last and leaves m_Current on the frame it hands out. Prepare has to come
 * before recording. The buffer owns the copies, so a pointer from SeekFrame is valid until its
 * frame is overwritten or dropped.
 */
#include "Runtime/Animation/AvatarPlayback.h"

#include "Runtime/Animation/Quorrel/Blob/CopyBlob.h"
#include "Runtime/Animation/Quorrel/RuntimeStateBlobs.h"
#include "Runtime/Logging/LogAssert.h"

AvatarPlayback::AvatarPlayback(MemLabelId label) : m_Frames(label), m_Allocator(label)
{
}

AvatarPlayback::~AvatarPlayback()
{
    // The frames hold raw pointers, so the copies must go back while m_Allocator still exists.
    FreeAll();
}

void AvatarPlayback::FreeFrame(Frame& frame)
{
    if (frame.avatarMemory != nullptr)
        m_Allocator.Deallocate(frame.avatarMemory);
    if (frame.controllerMemory != nullptr)
        m_Allocator.Deallocate(frame.controllerMemory);
    frame = Frame();
}

void AvatarPlayback::FreeAll()
{
    for (Frame& frame : m_Frames)
        FreeFrame(frame);
    m_Frames.clear();
}

void AvatarPlayback::Prepare(int32_t capacity)
{
    FreeAll();
    m_Capacity = capacity < 0 ? -1 : capacity;
    m_First = m_Last = m_Current = -1;
    if (m_Capacity > 0)
        m_Frames.resize_initialized(static_cast<size_t>(m_Capacity), Frame());
}

void AvatarPlayback::RecordFrame(quorrel::AvatarFrameState& avatarMemory, quorrel::ControllerMemory* controllerMemory, float deltaTime)
{
    if (m_Capacity < 0)
    {
        WarningString("Could not record Animator. Frame allocation has failed.");
        return;
    }
    Frame frame;
    // Has to be read before m_Current moves on, as the new time builds on the frame that is
    // current now.
    frame.time = m_First == -1 || m_Current < 0 ? 0.0f : m_Frames[m_Current].time + deltaTime;
    size_t bytes = 0;
    frame.avatarMemory = quorrel::CopyBlob(avatarMemory, m_Allocator, bytes);
    if (controllerMemory != nullptr)
        frame.controllerMemory = quorrel::CopyBlob(*controllerMemory, m_Allocator, bytes);

    m_Current = Next(m_Current);
    // In a ring of 3 the first three records fill slots 0 to 2 with m_First at 0. The fourth lands
    // on slot 0, meets m_First there and pushes it to 1, the oldest frame left.
    if (m_First == m_Current || m_First == -1)
        m_First = Next(m_First);
    m_Last = m_Current;
    if (m_Capacity >= 1)
    {
        FreeFrame(m_Frames[m_Current]);
        m_Frames[m_Current] = frame;
    }
    else
    {
        m_Frames.push_back(frame);
    }
}

float AvatarPlayback::SeekFrame(float time, void*& avatarMemory, void*& controllerMemory)
{
    if (m_First == -1)
        return 0.0f;
    int32_t result = m_First;
    // With frames at 0, 0.1 and 0.2 and 0.15 asked for, the walk stops at 0.2 and returns index 1.
    if (!(m_Frames[m_First].time > time))
    {
        int32_t previous = m_First;
        int32_t index = m_First;
        for (;;)
        {
            if (m_Frames[index].time > time)
            {
                result = previous;
                break;
            }
            if (index == m_Last)
            {
                result = m_Last;
                break;
            }
            previous = index;
            index = Next(index);
        }
    }
    m_Current = result;
    Frame& frame = m_Frames[result];
    avatarMemory = frame.avatarMemory;
    controllerMemory = frame.controllerMemory;
    // The restored state machines rebuild their graphs from it; the live memory is not touched.
    if (frame.controllerMemory != nullptr)
    {
        quorrel::ControllerMemory& memory = *static_cast<quorrel::ControllerMemory*>(frame.controllerMemory);
        for (UInt32 i = 0; i < memory.m_StateMachineCount; ++i)
            memory.m_StateMachineMemory[i]->m_ResetPlayableGraph = true;
    }
    return frame.time;
}

float AvatarPlayback::GetCurrentFrameTime() const
{
    return m_Current == -1 ? -1.0f : m_Frames[m_Current].time;
}

float AvatarPlayback::GetLastFrameTime() const
{
    // m_Current and m_Last leave -1 together at the first record, so testing either one detects an
    // empty buffer.
    return m_Current == -1 ? -1.0f : m_Frames[m_Last].time;
}

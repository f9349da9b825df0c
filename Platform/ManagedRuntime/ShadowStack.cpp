#include "Platform/ManagedRuntime/ShadowStack.h"

#include "Platform/ManagedRuntime/ManagedThreads.h"

namespace mr {

void ShadowStack::Push(const MethodInfo* method, const char* file, int32_t line)
{
    if (m_Depth < kMaxShadowFrames)
        m_Frames[m_Depth] = {method, file, line};
    ++m_Depth;  // frames past the capacity are counted, not recorded
}

void ShadowStack::Pop()
{
    if (m_Depth)
        --m_Depth;
}

std::vector<ShadowFrameRecord> ShadowStack::Capture(uint32_t skip) const
{
    std::vector<ShadowFrameRecord> frames;
    uint32_t depth = m_Depth;
    uint32_t recorded = depth < kMaxShadowFrames ? depth : kMaxShadowFrames;
    uint32_t unrecorded = depth - recorded;
    uint32_t skipRecorded = skip > unrecorded ? skip - unrecorded : 0;
    for (uint32_t i = recorded; i > 0; --i) {
        if (skipRecorded) {
            --skipRecorded;
            continue;
        }
        frames.push_back(m_Frames[i - 1]);
    }
    return frames;
}

ShadowStack* CurrentShadowStack()
{
    ManagedThread* thread = CurrentManagedThread();
    return thread ? &thread->m_ShadowStack : nullptr;
}

ShadowFrame::ShadowFrame(const MethodInfo* method, const char* file, int32_t line) : m_Stack(CurrentShadowStack())
{
    if (m_Stack)
        m_Stack->Push(method, file, line);
}

ShadowFrame::~ShadowFrame()
{
    if (m_Stack)
        m_Stack->Pop();
}

std::vector<ShadowFrameRecord> CaptureCurrentStack(uint32_t skip)
{
    ShadowStack* stack = CurrentShadowStack();
    return stack ? stack->Capture(skip) : std::vector<ShadowFrameRecord>();
}

}  // namespace mr

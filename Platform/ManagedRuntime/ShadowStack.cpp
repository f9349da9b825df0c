/*
 * Holds each thread's stack pointer and copies the recorded frames, innermost first, into a vector
 * that later pushes and pops do not change.
 */
#include "Platform/ManagedRuntime/ShadowStack.h"

namespace mr {

namespace detail {
constinit thread_local ShadowStack* t_ShadowStack = nullptr;
}  // namespace detail

std::vector<ShadowFrameRecord> ShadowStack::Capture(uint32_t skip) const
{
    std::vector<ShadowFrameRecord> frames;
    uint32_t depth = m_Depth;
    uint32_t recorded = depth < kMaxShadowFrames ? depth : kMaxShadowFrames;
    uint32_t unrecorded = depth - recorded;
    // Unrecorded frames are the innermost ones, so they use up the skip first: depth 1026 with
    // skip 3 leaves out one recorded frame.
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

std::vector<ShadowFrameRecord> CaptureCurrentStack(uint32_t skip)
{
    ShadowStack* stack = CurrentShadowStack();
    return stack ? stack->Capture(skip) : std::vector<ShadowFrameRecord>();
}

}  // namespace mr

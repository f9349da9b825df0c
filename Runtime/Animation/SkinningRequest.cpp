/*
 * Keeps the process-wide skinning routine in one atomic slot, so that threads can read it while it
 * is being replaced, and checks the alignment of output pointers.
 */
#include "Runtime/Animation/SkinningRequest.h"

#include <atomic>

#include "Runtime/Logging/LogAssert.h"

namespace
{
std::atomic<SkinningFunction> s_SkinningFunction{nullptr};
}

void SkinningRequest::SetOutput(Matrix4x4f* matrices)
{
    // A multiple of 16 has its low four bits clear: 0x1010 passes, 0x1018 is reported.
    if ((reinterpret_cast<uintptr_t>(matrices) & 15) != 0)
        ErrorString("Skin matrices must be 16-byte aligned");
    output = matrices;
}

SkinningFunction GetSkinningFunction()
{
    return s_SkinningFunction.load(std::memory_order_acquire);
}

SkinningFunction SetSkinningFunction(SkinningFunction function)
{
    // Exchange swaps and returns the old routine in one step, so the caller can restore it later.
    return s_SkinningFunction.exchange(function, std::memory_order_acq_rel);
}

#include "Runtime/Misc/QualitySettings.h"

#include <atomic>

namespace
{
// The default quality level weights four bones per vertex.
std::atomic<int32_t> s_BlendWeights{4};
}

int32_t GetQualitySettingsBlendWeights()
{
    return s_BlendWeights.load(std::memory_order_relaxed);
}

void SetQualitySettingsBlendWeights(int32_t blendWeights)
{
    const int32_t clamped = blendWeights < 1 ? 1 : blendWeights > 4 ? 4 : blendWeights == 3 ? 2 : blendWeights;
    s_BlendWeights.store(clamped, std::memory_order_relaxed);
}

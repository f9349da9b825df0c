#include "Runtime/Misc/QualitySettings.h"

#include <atomic>

namespace
{
// The default quality level weights four bones per vertex.
std::atomic<int32_t> s_BlendWeights{4};
std::atomic<int32_t> s_AsyncUploadTimeSlice{2};
std::atomic<int32_t> s_AsyncUploadBufferSize{4};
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

int32_t GetQualitySettingsAsyncUploadTimeSlice()
{
    return s_AsyncUploadTimeSlice.load(std::memory_order_relaxed);
}

int32_t GetQualitySettingsAsyncUploadBufferSize()
{
    return s_AsyncUploadBufferSize.load(std::memory_order_relaxed);
}

void SetQualitySettingsAsyncUpload(int32_t timeSliceMs, int32_t bufferSizeMB)
{
    s_AsyncUploadTimeSlice.store(timeSliceMs, std::memory_order_relaxed);
    s_AsyncUploadBufferSize.store(bufferSizeMB, std::memory_order_relaxed);
}

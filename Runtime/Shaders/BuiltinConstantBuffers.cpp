#include "Runtime/Shaders/BuiltinConstantBuffers.h"

#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

const char* const kBuiltinConstantBufferNames[kBuiltinConstantBufferCount] = {
    "OndrelStereoGlobals", "OndrelStereoGlobals_LeftRight", "OndrelStereoEyeIndex", "OndrelEyeIndex_Left",
    "OndrelEyeIndex_Right", "OndrelStereoEyeIndices", "OndrelStereoEyeIndices_LeftRight", "OndrelDrawCallInfo",
};

BuiltinConstantBuffer g_BuiltinConstantBuffers[kBuiltinConstantBufferCount];

namespace BuiltinConstantBuffersDetail
{
const int32_t kBuiltinConstantBufferSizes[kBuiltinConstantBufferCount] = {1088, 1088, 16, 16, 16, 32, 32, 16};

RegisterRuntimeInitializeAndCleanup s_BuiltinConstantBuffersRegistration(&InitializeBuiltinConstantBuffers, &CleanupBuiltinConstantBuffers, 1);
} // namespace BuiltinConstantBuffersDetail

void InitializeBuiltinConstantBuffers(void*)
{
    for (int i = 0; i < kBuiltinConstantBufferCount; ++i)
    {
        // Initialised in place: were the names not started, the request would wait in their queue.
        g_BuiltinConstantBuffers[i].name = FastPropertyName();
        g_BuiltinConstantBuffers[i].name.Init(kBuiltinConstantBufferNames[i]);
        g_BuiltinConstantBuffers[i].size = BuiltinConstantBuffersDetail::kBuiltinConstantBufferSizes[i];
    }
}

void CleanupBuiltinConstantBuffers(void*)
{
    // The ids mean nothing once the property names are gone.
    for (BuiltinConstantBuffer& entry : g_BuiltinConstantBuffers)
        entry = BuiltinConstantBuffer();
}

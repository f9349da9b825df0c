// The shader subsystem's start-up pair: the keyword table, then the tag registry, created before
// the property names (order -1) and released at shutdown in the opposite order. Main thread.
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace ShaderModuleStartupDetail
{
void InitializeShaderModule(void*)
{
    InitShaderKeywords();
    InitShaderTags();
}

void CleanupShaderModule(void*)
{
    CleanupShaderTags();
    CleanupShaderKeywords();
}

RegisterRuntimeInitializeAndCleanup s_ShaderModuleRegistration(&InitializeShaderModule, &CleanupShaderModule, -1);
} // namespace ShaderModuleStartupDetail

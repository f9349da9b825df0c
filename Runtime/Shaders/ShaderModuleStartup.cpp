// The shader subsystem's start-up pairs: the keyword table, then the tag registry, created before
// the property names (order -1) and released at shutdown in the opposite order; and the shared
// pass context (the global shader values and keywords every pass applied outside a camera's own
// context reads, for example a script's SetPass), made after the property names (order 1).
// Main thread.
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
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

void InitializeSharedPassContext(void*)
{
    InitSharedPassContext();
}

void CleanupSharedPassContextAtShutdown(void*)
{
    CleanupSharedPassContext();
}

RegisterRuntimeInitializeAndCleanup s_ShaderModuleRegistration(&InitializeShaderModule, &CleanupShaderModule, -1);
RegisterRuntimeInitializeAndCleanup s_SharedPassContextRegistration(&InitializeSharedPassContext, &CleanupSharedPassContextAtShutdown, 1);
} // namespace ShaderModuleStartupDetail

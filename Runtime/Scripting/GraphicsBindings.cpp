// The native of OndrelEngine.Graphics' instanced-draw limit.
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace GraphicsBindings
{
// The most instances one instanced mesh draw takes.
constexpr int32_t kMaxDrawMeshInstanceCount = 1023;

int32_t Graphics_Internal_GetMaxDrawMeshInstanceCount()
{
    return kMaxDrawMeshInstanceCount;
}
} // namespace GraphicsBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_Graphics_Internal_GetMaxDrawMeshInstanceCount,
    "OndrelEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount", &GraphicsBindings::Graphics_Internal_GetMaxDrawMeshInstanceCount);

#include "Runtime/Camera/ScriptableRenderContext.h"

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Mono/ScriptingRuntime.h"

bool IsScriptablePipelineActive()
{
    if (!Scripting::IsRuntimeInitialized())
        return false;
    const GraphicsSettings* settings = GetGraphicsSettingsIfExists();
    return settings != nullptr && settings->m_CustomRenderPipeline.Dereference() != nullptr;
}

void ApplyRenderStateOverride(const RenderStateOverride& override, PassDeviceStates& passState, int& stencilReference)
{
    // The order of the bits is the order of the record: 1, 4, 2, 8.
    if ((override.mask & RenderStateOverride::kOverrideFirst) != 0)
        passState.blend = override.states.blend;
    if ((override.mask & RenderStateOverride::kOverrideSecond) != 0)
        passState.raster = override.states.raster;
    if ((override.mask & RenderStateOverride::kOverrideThird) != 0)
        passState.depth = override.states.depth;
    if ((override.mask & RenderStateOverride::kOverrideFourth) != 0)
    {
        passState.stencil = override.states.stencil;
        stencilReference = override.stencilReference;
    }
}

RectInt FitRectPreservingAspect(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
{
    const int64_t a = sourceWidth, b = sourceHeight, c = targetWidth, d = targetHeight;
    if (a <= 0 || b <= 0 || c <= 0 || d <= 0)
        return RectInt{0, 0, targetWidth, targetHeight};
    int64_t width, height;
    if (a * d >= b * c)
    {
        width = c;
        height = (c * b) / a;
    }
    else
    {
        width = (d * a) / b;
        height = d;
    }
    // Both fit inside the target, so they are back in int range.
    return RectInt{static_cast<int>((c - width) / 2), static_cast<int>((d - height) / 2), static_cast<int>(width), static_cast<int>(height)};
}

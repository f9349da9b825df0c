// What a camera decides before its renderers are culled.
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

int Camera::ResolveRenderingPath()
{
    constexpr int kForward = 1, kLegacyDeferred = 2, kDeferredShading = 3;
    int path = m_State.m_RenderingPath;
    if (path == -1)
    {
        const GraphicsSettings* settings = GetGraphicsSettingsIfExists();
        path = settings != nullptr ? settings->GetCurrentTierSettings().renderingPath : kForward;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    if ((path == kLegacyDeferred && !caps.hasPrePassRenderLoop) || (path == kDeferredShading && !caps.hasDeferred))
        return kForward;
    if (path == kLegacyDeferred || path == kDeferredShading)
    {
        // The deferred paths need a perspective projection with a plain near plane.
        const Matrix4x4f& projection = GetProjectionMatrix();
        if (GetOrthographic() || projection.Get(2, 0) != 0.0f || projection.Get(2, 1) != 0.0f)
            return kForward;
    }
    return path;
}

#include "Runtime/Camera/CameraClear.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"

void ClearCameraTarget(const Camera& camera, GfxDevice& device)
{
    uint32_t flags = 0;
    switch (camera.GetClearFlags())
    {
        case kCameraClearSkybox: // no sky box is drawn yet: its background colour stands in
        case kCameraClearSolidColor: flags = kGfxClearAll; break;
        case kCameraClearDepth: flags = kGfxClearDepth | kGfxClearStencil; break;
        default: return;
    }
    const RectInt rect = camera.GetPixelRectInt();
    if (rect.width <= 0 || rect.height <= 0)
        return;
    device.SetViewport(rect);
    // A clear covers the whole target unless the scissor bounds it to the camera's part.
    const Rectf& normalized = camera.GetNormalizedViewportRect();
    const bool whole = normalized.x <= 0.0f && normalized.y <= 0.0f && normalized.x + normalized.width >= 1.0f &&
        normalized.y + normalized.height >= 1.0f;
    if (whole)
        device.DisableScissor();
    else
        device.SetScissorRect(rect);
    device.Clear(flags, camera.GetBackgroundColor(), 1.0f, 0);
    if (!whole)
        device.DisableScissor();
}

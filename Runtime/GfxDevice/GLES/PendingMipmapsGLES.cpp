/*
 * Keeps the device's list of surfaces with pending mips: adding turns away null, depth and
 * non-auto-mip surfaces, removing drops every entry of a surface, and clearing empties the list.
 */
#include <algorithm>

#include "Runtime/GfxDevice/GLES/ClearGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/RenderSurface.h"

void AddPendingMipmapSurface(GfxDeviceGLES& device, RenderSurfaceBase* surface)
{
    if (surface == nullptr || surface->colorSurface == 0)
        return;
    if ((surface->flags & (kSurfaceFlagAutoMips | kSurfaceFlagMipmapped)) != (kSurfaceFlagAutoMips | kSurfaceFlagMipmapped))
        return;
    device.GetPendingMipmapSurfaces().push_back(static_cast<RenderSurfaceGLES*>(surface));
}

void RemovePendingMipmapSurface(GfxDeviceGLES& device, RenderSurfaceBase* surface)
{
    std::vector<RenderSurfaceGLES*>& list = device.GetPendingMipmapSurfaces();
    list.erase(std::remove(list.begin(), list.end(), static_cast<RenderSurfaceGLES*>(surface)), list.end());
}

void ClearPendingMipmapSurfaces(std::vector<RenderSurfaceGLES*>& list)
{
    // Swapping with an empty temporary also frees the capacity, which clear() would keep.
    std::vector<RenderSurfaceGLES*>().swap(list);
}

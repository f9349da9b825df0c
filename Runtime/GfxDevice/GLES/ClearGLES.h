// The OpenGL ES device's clear that ignores the bound write masks, and its list of render
// surfaces whose mipmaps are generated once rendering into them has finished. Both run on the
// thread that owns the OpenGL ES device.
#pragma once

#include <vector>

#include "Runtime/Math/Color.h"

class GLWrapperGLES;
class GfxDeviceGLES;
class DeviceStateGLES;
struct RenderSurfaceBase;
struct RenderSurfaceGLES;

/// Binds write-enabled copies of the current blend, depth and stencil states for the buffers
/// cleared (only those; the copies stay current) and clears them. Without a state only the
/// clear is issued.
void ClearWithFullWriteMasks(GLWrapperGLES& wrapper, DeviceStateGLES* state, bool clearColor, bool clearDepth, bool clearStencil,
    const ColorRGBAf& color, int stencilValue, float depthValue);

/// Appends a colour surface whose flags ask for automatic mipmaps (bits 0x2 and 0x80).
void AddPendingMipmapSurface(GfxDeviceGLES& device, RenderSurfaceBase* surface);
/// Removes every occurrence of the surface, keeping the others' order.
void RemovePendingMipmapSurface(GfxDeviceGLES& device, RenderSurfaceBase* surface);
/// Empties the list and frees its storage (the device generates the mipmaps first).
void ClearPendingMipmapSurfaces(std::vector<RenderSurfaceGLES*>& list);

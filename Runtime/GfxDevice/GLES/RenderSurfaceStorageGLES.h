// GL storage of the OpenGL ES device's render surfaces: the texture registered under a surface's
// texture id (or the renderbuffers that stand in for it), shared between aliases by a reference
// counter and freed when the last user goes. The framebuffer code attaches what is made here.
// Thread that drives the device (the counter itself is changed atomically).
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDeviceGLES;
struct RenderSurfaceGLES;

/// Storage for a colour or depth surface of a graphics format; false when GL gave none.
bool CreateColorSurfaceStorage(GfxDeviceGLES& device, RenderSurfaceGLES& surface, int graphicsFormat);
bool CreateDepthSurfaceStorage(GfxDeviceGLES& device, RenderSurfaceGLES& surface, int graphicsFormat);
/// One more user of the surface's storage; with a texture id, the surface's own id names a copy
/// of that texture's record.
void AliasSurfaceStorage(RenderSurfaceGLES& surface, TextureID texture);
/// One user fewer: the last deletes the texture and renderbuffers, others only drop the
/// surface's own texture-id entry.
void ReleaseSurfaceStorage(GfxDeviceGLES& device, RenderSurfaceGLES& surface);
/// How many users the storage has (0 without a counter).
int GetSurfaceStorageReferences(const RenderSurfaceGLES& surface);

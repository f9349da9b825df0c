// OpenGL ES rendering surfaces of a display: its framebuffer over the EAGL layer, an optional
// intermediate target (another resolution, or backed by the CoreVideo texture cache), an optional
// multisampled framebuffer, depth and stencil, and the engine's render-surface handles over them;
// the resolve, copy and discard before each present. Every GL call runs with the record's own
// context current. GL errors during creation are reported once per kind. Main thread only.
#pragma once

#include <cstdint>

#include "Classes/Ondrel/DisplayManager.h"

// GL constants of the surfaces.
inline constexpr uint32_t kGlesColorFormatRGBA8 = 0x8058;
inline constexpr uint32_t kGlesDepthFormatPacked = 0x88F0;
inline constexpr uint32_t kGlesDepthFormatDepthOnly = 0x81A6;
inline constexpr uint32_t kGlesRenderbufferTarget = 0x8D41;

/// The process-wide capability flags (the Metal initialisation also sets multisample support).
struct GlesSurfaceCaps
{
    bool discardSupported = false;
    bool multisampleSupported = false;
    bool packedDepthStencilSupported = false;
};
GlesSurfaceCaps& GetGlesSurfaceCaps();

/// Capability flags of the selected interface; reported under any but OpenGL ES 2 or 3.
void InitRenderingGLES();
/// A new context with the API and share group of `context`.
NSRef<EAGLContext> CreateSharedContext(EAGLContext* context);
void SetCurrentContext(EAGLContext* context);
EAGLContext* GetCurrentContext();

void CreateSystemSurfaceGLES(OndrelDisplaySurfaceGLES* surface);
void DestroySystemSurfaceGLES(OndrelDisplaySurfaceGLES* surface);
void CreateTargetSurfaceGLES(OndrelDisplaySurfaceGLES* surface);
void DestroyTargetSurfaceGLES(OndrelDisplaySurfaceGLES* surface);
void CreateDepthSurfaceGLES(OndrelDisplaySurfaceGLES* surface);
void DestroyDepthSurfaceGLES(OndrelDisplaySurfaceGLES* surface);
void CreateRenderSurfacesGLES(OndrelDisplaySurfaceGLES* surface);
void DestroyRenderSurfacesGLES(OndrelDisplaySurfaceGLES* surface);
void PreparePresentGLES(OndrelDisplaySurfaceGLES* surface);
void PresentGLES(OndrelDisplaySurfaceGLES* surface);
void StartFrameRenderingGLES(OndrelDisplaySurfaceGLES* surface);
void EndFrameRenderingGLES(OndrelDisplaySurfaceGLES* surface);

/// Forgets the flags and the once-reported kinds (tests).
void ResetGlesHelperState();

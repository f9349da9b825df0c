// The Metal display surfaces: the layer set-up and the three screen-sized proxy textures, the
// off-screen target and multisample textures, depth and stencil, the engine's render-surface
// handles over them, and each frame's start, drawable acquisition, present and end. A frame binds
// a proxy texture with a back reference to its record; the engine's device asks for the real
// drawable (AcquireNextDrawable) only when it first draws to the screen. Also the shell's side of
// the Metal device (the display it drives). Main thread, except that the proxy bookkeeping is
// written atomically under the layer's lock.
#pragma once

#include "Classes/Ondrel/DisplayManager.h"

class MTLDevice;
class MTLTexture;

/// Gives a device that lacks them the sample-count answer (YES for 1 and 4 only) and the texture
/// descriptor's usage accessors. Called by the engine's Metal device at creation.
void InstallMetalCompatibilityMethods(MTLDevice* device);
/// Multisampled targets are supported under Metal.
void InitRenderingMTL();

void CreateSystemSurfaceMTL(OndrelDisplaySurfaceMTL* surface);
/// Nothing: the layer set-up and the proxies stay until replaced.
void DestroySystemSurfaceMTL(OndrelDisplaySurfaceMTL* surface);
void CreateTargetSurfaceMTL(OndrelDisplaySurfaceMTL* surface);
void DestroyTargetSurfaceMTL(OndrelDisplaySurfaceMTL* surface);
void CreateDepthSurfaceMTL(OndrelDisplaySurfaceMTL* surface);
void DestroyDepthSurfaceMTL(OndrelDisplaySurfaceMTL* surface);
/// Nothing while the engine cannot make surface handles (its graphics device is being created).
void CreateRenderSurfacesMTL(OndrelDisplaySurfaceMTL* surface);
void DestroyRenderSurfacesMTL(OndrelDisplaySurfaceMTL* surface);

void StartFrameRenderingMTL(OndrelDisplaySurfaceMTL* surface);
void EndFrameRenderingMTL(OndrelDisplaySurfaceMTL* surface);
/// The frame's drawable texture, acquiring the drawable on first use; null without a record or
/// when the layer has no drawable free (the proxy is kept).
MTLTexture* AcquireNextDrawable(OndrelDisplaySurfaceMTL* surface);
/// Copies an off-screen target to the screen.
void PreparePresentMTL(OndrelDisplaySurfaceMTL* surface);
/// Presents the acquired drawable on the engine's current command buffer.
void PresentMTL(OndrelDisplaySurfaceMTL* surface);

/// Installs the shell's display side for the engine's Metal device (main display, its queues and
/// surfaces, the frame start and end of every display, the present callback); false removes it.
void InstallMetalDisplayShell(bool install);

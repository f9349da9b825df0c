// Helpers over render surfaces beside the device's own surface members: whether a viewport
// covers the active target, and the bottom-up to top-down flip of a rectangle for surfaces that
// are stored top-down. The device's thread.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Rect.h"

class GfxDevice;

// True when the viewport starts at (0, 0) and is as large as the active target at the current
// mip level (each side at least 1); a registered VR device that decides answers instead.
bool IsViewportCoveringRenderTarget(const GfxDevice& device, const RectInt& viewport);

// For the back buffer and surfaces with the flipped flag, converts a bottom-up rectangle to
// top-down within the surface's height; other surfaces and null leave it unchanged.
void FlipRectForSurface(const RenderSurfaceBase* surface, RectInt& rect);

// The packed target element of a render-pass attachment: cube face in bits 28-31, mip level in
// bits 20-27 and depth slice in bits 0-19, each signed.
inline int UnpackTargetCubeFace(int32_t packed) { return static_cast<int32_t>(static_cast<uint32_t>(packed)) >> 28; }
inline int UnpackTargetMipLevel(int32_t packed) { return static_cast<int32_t>(static_cast<uint32_t>(packed) << 4) >> 24; }
inline int UnpackTargetDepthSlice(int32_t packed) { return static_cast<int32_t>(static_cast<uint32_t>(packed) << 12) >> 12; }

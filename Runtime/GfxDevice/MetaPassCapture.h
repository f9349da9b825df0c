// Captures the albedo or emission meta pass of a set of objects into a CPU image: the objects
// are drawn into a temporary render texture over the unit square and read back. Main thread.
#pragma once

#include <cstdint>

class ImageRef;
struct MetaPassObjects; // the global-illumination glue's object list; only handed through

// Draws every object's meta pass for the mode (0 albedo, 1 emission) with the current matrices
// and target. The global-illumination glue installs it; without one nothing is drawn.
using MetaPassDrawFunc = void (*)(uint32_t flags, const MetaPassObjects* objects, int mode);
void SetMetaPassDrawFunction(MetaPassDrawFunc draw);
MetaPassDrawFunc GetMetaPassDrawFunction();

/// Renders the meta pass (mode 0 albedo: sRGB, cleared to transparent black; else linear,
/// cleared to opaque black) into the image's size and reads it back into the image; with
/// `reorderChannels` each pixel's first byte moves to the last. False when no temporary target
/// could be had (an empty image included) or the read-back failed. The device's sRGB write,
/// wireframe and matrices are restored and the back buffer is active afterwards.
bool CaptureMetaPassImage(int mode, const MetaPassObjects* objects, uint32_t flags, ImageRef& image, bool reorderChannels);
/// The same routine under the name the global-illumination glue calls.
inline bool RenderMetaPassIntoImage(int mode, const MetaPassObjects* objects, uint32_t flags, ImageRef& image, bool reorderChannels)
{
    return CaptureMetaPassImage(mode, objects, flags, image, reorderChannels);
}

/// For each 4-byte pixel moves the first byte to the last position (b0 b1 b2 b3 → b1 b2 b3 b0).
void ReorderPixelChannels(ImageRef& image);

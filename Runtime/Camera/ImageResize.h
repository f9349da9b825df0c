// Filtered image resampling for the high-quality blit: per axis a Mitchell filter when the
// destination is smaller and a cubic B-spline when it is not, clamped edges, alpha taken as
// premultiplied, in linear or sRGB colour space. Byte formats go through the image-resize
// library; the float formats through a separable resampler of our own. Temporaries are taken
// under TempAlloc; any thread may resize images it owns.
#pragma once

#include "Runtime/Graphics/Image.h"

// Resamples source into destination (ImageRef::ResizeImage, its result dropped); both must have the
// same format, one of 1, 3, 8, 4, 14, 5 (8-bit channels) or 6, 20, 23 (floats). Other formats log
// an error and change nothing.
void ResizeImageFiltered(const ImageRef& source, ImageRef& destination, bool sRGB);

// The image-resize library's filter number for one axis: 5 (Mitchell) when the destination is
// smaller, else 3 (cubic B-spline).
int GetResizeFilter(int32_t sourceSize, int32_t destinationSize);

// The routine the high-quality blit calls; tests replace it to watch the calls. Returns the
// routine it replaced.
using ResizeImageFilteredFunction = void (*)(const ImageRef& source, ImageRef& destination, bool sRGB);
ResizeImageFilteredFunction SetResizeImageFilteredFunction(ResizeImageFilteredFunction function);
ResizeImageFilteredFunction GetResizeImageFilteredFunction();

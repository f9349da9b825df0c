// Copying, converting and rescaling rectangles of uncompressed pixels between texture formats,
// clearing images to a colour and flipping them vertically. The operations keep no state between
// calls (the luminance table is built once, under a guard), so any thread may run them on images
// it owns.
#pragma once

#include <cstdint>

#include "Runtime/Graphics/Image.h"
#include "Runtime/Math/Color.h"

// ClearImage channel flags.
enum ClearImageFlags
{
    kClearImageColor = 1, // red, green and blue (or luminance)
    kClearImageAlpha = 2,
};

void BlitImageRemap(const ImageRef& source, ImageRef& destination, int mode);
// Places the source's top-left corner at (x, y) of the destination and copies the overlap.
void BlitImageAt(const ImageRef& source, ImageRef& destination, int x, int y);
// As above with the source read from its last row upwards.
void BlitImageFlippedY(const ImageRef& source, ImageRef& destination, int mode);
void BlitImageAtFlippedY(const ImageRef& source, ImageRef& destination, int x, int y);
void ClearImage(ImageRef& image, const ColorRGBA32& color, int flags);
void FlipImageYRows(ImageRef& image);

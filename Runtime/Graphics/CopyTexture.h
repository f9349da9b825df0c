// Texture-to-texture copies as scripts, command buffers and custom render textures issue them:
// each form checks its arguments in a fixed order, reports the first violation and does nothing
// else; when every check passes it copies the readable CPU pixels (when both textures keep them)
// and asks the device to copy the GPU texture. An element is a slice of an array or volume or a
// face of a cube map. Main thread.
#pragma once

#include <cstdint>

class Texture;

/// The CPU pixels of one element (an image of a Texture2D or cube map, a slice of an array or
/// volume) and their format; null and -1 for textures without any (render textures). A Texture2D's data is made its own
/// first when forWriting is set, so that pending uploads keep the pixels they were given.
struct TextureCPUData
{
    uint8_t* data = nullptr;
    int format = -1;
};
TextureCPUData GetTextureCPUData(Texture& texture, int element, bool forWriting = false);

/// The element form's shared checks (null textures, mip and element ranges, one subresource
/// copied onto itself); false after reporting.
bool CheckCopyTextureElement(Texture* source, int sourceElement, int sourceMip, Texture* destination, int destinationElement,
    int destinationMip);

/// Whole textures.
bool CopyTexture(Texture* source, Texture* destination);
/// Every mip of one element; a failing mip ends the copy, earlier ones stay copied.
bool CopyTextureElement(Texture* source, int sourceElement, Texture* destination, int destinationElement);
/// One mip of one element.
bool CopyTextureElementMip(Texture* source, int sourceElement, int sourceMip, Texture* destination, int destinationElement,
    int destinationMip);
/// A pixel region of one element's mip.
bool CopyTextureRegion(Texture* source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width, int height,
    Texture* destination, int destinationElement, int destinationMip, int destinationX, int destinationY);

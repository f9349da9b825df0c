/*
 * Copies textures whole, by element, by mip or by pixel region, first in CPU memory when both
 * sides keep pixels there, then on the graphics device when there is one. A copy's checks run
 * before its pixels are written, and the first failure is reported and returned as false.
 * CopyTextureElement sends its mips one at a time through CopyTextureElementMip, and the three
 * element forms share CheckCopyTextureElement. GetTextureCPUData turns a texture and element into
 * a pointer and a format, so the mip and region copies need not know how pixels are stored. A CPU
 * size mismatch also ends the call before the device is asked.
 */
#include "Runtime/Graphics/CopyTexture.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/Format.h"

namespace CopyTextureDetail
{
Texture2D* AsTexture2D(Texture& texture)
{
    return texture.IsDerivedFrom(&ClassType::Texture2D) ? static_cast<Texture2D*>(&texture) : nullptr;
}

// Volumes and 2D arrays both keep their pixels as slices behind SlicedTexture, so one cast target
// serves both; other classes give null.
SlicedTexture* AsSliced(Texture& texture)
{
    return texture.IsDerivedFrom(&ClassType::Texture3D) || texture.IsDerivedFrom(&ClassType::Texture2DArray) ? static_cast<SlicedTexture*>(&texture)
                                                                                                            : nullptr;
}

// The source is tested first, so a call with two null textures reports the source alone. It has to
// run before the other checks, which dereference both pointers.
bool CheckNull(const Texture* source, const Texture* destination)
{
    if (source == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null source texture");
        return false;
    }
    if (destination == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null destination texture");
        return false;
    }
    return true;
}

// A mip halves the size of the one before, rounding down, and stops at 1. For a 20 x 4 texture,
// mip 3 is 20 >> 3 = 2 wide, and 4 >> 3 = 0 is raised to 1 high.
int MipSize(int size, int mip)
{
    return std::max(1, size >> mip);
}

bool IsDepthTexture(const Texture& texture)
{
    return texture.IsDerivedFrom(&ClassType::RenderTexture) && static_cast<const RenderTexture&>(texture).IsDepthFormat();
}

GfxDevice* Device()
{
    return GetUncheckedGfxDevice();
}
} // namespace CopyTextureDetail

// Null data with format -1 is the answer to each failure: no stored pixels, an element out of
// range, or a class that is neither 2D nor sliced. The pointer is to the start of the element, its
// mip 0, and belongs to the texture; callers add the offset of the mip they want.
TextureCPUData GetTextureCPUData(Texture& texture, int element, bool forWriting)
{
    TextureCPUData result;
    // Sliced textures are handled first and take no notice of forWriting: reads and writes use the
    // same buffer.
    if (SlicedTexture* sliced = CopyTextureDetail::AsSliced(texture))
    {
        if (sliced->GetImageData() == nullptr || element < 0 || element >= sliced->GetDepth())
            return result;
        // A volume's element is its slice, as an array's: the copy of slice n reads and writes
        // slice n, not the volume's first.
        const size_t offset = sliced->GetSliceSize() * static_cast<size_t>(element);
        // Slices lie end to end, so with 4096 bytes a slice, element 3 starts at byte 12288.
        result.data = sliced->GetImageData() + offset;
        result.format = sliced->GetTextureFormat();
        return result;
    }
    Texture2D* texture2D = CopyTextureDetail::AsTexture2D(texture);
    if (texture2D == nullptr)
        return result;
    // Must come before GetPixelData: unsharing may replace the pixels, and a pointer fetched
    // earlier could still lead to the shared ones.
    if (forWriting)
        texture2D->UnshareImageData();
    Texture2DImageData* data = texture2D->GetPixelData();
    if (data == nullptr || data->data.empty() || element < 0 || element >= data->imageCount)
        return result;
    result.data = data->GetImageData(element);
    result.format = data->format;
    return result;
}

// Goes from null through mips and elements to the self-copy test, source before destination, so
// one bad call gives one message. The null test must be first as the rest call into both textures.
// Sizes are left to the callers.
bool CheckCopyTextureElement(Texture* source, int sourceElement, int sourceMip, Texture* destination, int destinationElement,
    int destinationMip)
{
    if (!CopyTextureDetail::CheckNull(source, destination))
        return false;
    if (sourceMip < 0 || sourceMip >= source->CountMipmaps())
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with invalid source mip level (got %i, have %i mips)", sourceMip,
                              source->CountMipmaps()),
            source->GetInstanceID());
        return false;
    }
    if (destinationMip < 0 || destinationMip >= destination->CountMipmaps())
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with invalid destination mip level (got %i, have %i mips)", destinationMip,
                              destination->CountMipmaps()),
            destination->GetInstanceID());
        return false;
    }
    if (sourceElement < 0 || sourceElement >= source->GetImageCount())
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with invalid source element index (got %i, have %i elements/layers)",
                              sourceElement, source->GetImageCount()),
            source->GetInstanceID());
        return false;
    }
    if (destinationElement < 0 || destinationElement >= destination->GetImageCount())
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with invalid destination element index (got %i, have %i elements/layers)",
                              destinationElement, destination->GetImageCount()),
            destination->GetInstanceID());
        return false;
    }
    // A clash needs the same texture ID, element and mip together. Copying face 0 to face 1, or
    // slice 2 to slice 5, of one texture passes.
    if (sourceMip == destinationMip && sourceElement == destinationElement && source->GetTextureID() == destination->GetTextureID())
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with identical source and destination element (srcElement %i, srcMip %i, "
                                 "dstElement %i, dstMip %i).",
                              sourceElement, sourceMip, destinationElement, destinationMip),
            source->GetInstanceID());
        return false;
    }
    return true;
}

// The textures must agree in dimension, size, element count and mip count, because the CPU copies
// below move whole buffers at once with no step per mip.
bool CopyTexture(Texture* source, Texture* destination)
{
    using namespace CopyTextureDetail;
    if (!CheckNull(source, destination))
        return false;
    const int context = source->GetInstanceID();
    if (source->GetDimension() != destination->GetDimension())
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with mismatching texture types (src=%i dst=%i)", source->GetDimension(),
                              destination->GetDimension()),
            context);
        return false;
    }
    if (source->GetGLWidth() != destination->GetGLWidth() || source->GetGLHeight() != destination->GetGLHeight() ||
        source->GetImageCount() != destination->GetImageCount())
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with mismatching texture sizes (src %ix%ix%i dst %ix%ix%i)",
                              source->GetGLWidth(), source->GetGLHeight(), source->GetImageCount(), destination->GetGLWidth(),
                              destination->GetGLHeight(), destination->GetImageCount()),
            context);
        return false;
    }
    if (source->CountMipmaps() != destination->CountMipmaps())
    {
        ErrorStringObject(
            Format("Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)", source->CountMipmaps(), destination->CountMipmaps()),
            context);
        return false;
    }
    // IDs are compared rather than pointers, so two objects that name the same GPU texture are
    // caught too.
    if (source->GetTextureID() == destination->GetTextureID())
    {
        ErrorStringObject("Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.", context);
        return false;
    }
    Texture2D* source2D = AsTexture2D(*source);
    Texture2D* destination2D = AsTexture2D(*destination);
    // When just one side keeps pixels this block is skipped and the GPU copy still goes ahead; the
    // destination's CPU pixels, if it has them, then stay as they were.
    if (source2D != nullptr && destination2D != nullptr && source2D->GetPixelData() != nullptr && destination2D->GetPixelData() != nullptr &&
        !source2D->GetPixelData()->data.empty() && !destination2D->GetPixelData()->data.empty())
    {
        const size_t sourceSize = source2D->GetPixelData()->imageSize;
        const size_t destinationSize = destination2D->GetPixelData()->imageSize;
        // Equal dimensions do not give equal formats. A 64 x 64 image without mips is 16384 bytes
        // at 4 bytes a pixel and 8192 at 2, and that pair is refused here, before a byte is
        // written. Different formats of the same size pass.
        if (sourceSize != destinationSize)
        {
            ErrorStringObject(Format("Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are incompatible? "
                                     "(srcsize=%i dstsize=%i)",
                                  static_cast<int>(sourceSize), static_cast<int>(destinationSize)),
                context);
            return false;
        }
        // Every image: the element counts agree (a cube map's six faces are all copied).
        destination2D->UnshareImageData();
        const Texture2DImageData& from = *source2D->GetPixelData();
        Texture2DImageData& to = *destination2D->GetPixelData();
        const int images = std::min(from.imageCount, to.imageCount);
        // Images lie end to end, so one memcpy takes them all: six faces of 16384 bytes are 98304
        // bytes. The clamp to 0 keeps a negative count from becoming a huge size_t.
        std::memcpy(to.GetImageData(0), from.GetImageData(0), sourceSize * static_cast<size_t>(std::max(images, 0)));
    }
    SlicedTexture* sourceSliced = AsSliced(*source);
    SlicedTexture* destinationSliced = AsSliced(*destination);
    if (sourceSliced != nullptr && destinationSliced != nullptr && source->GetDimension() == destination->GetDimension() &&
        sourceSliced->GetImageData() != nullptr && destinationSliced->GetImageData() != nullptr)
    {
        const size_t sourceSize = sourceSliced->GetImageDataSize(), destinationSize = destinationSliced->GetImageDataSize();
        if (sourceSize != destinationSize)
        {
            ErrorStringObject(Format("Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are incompatible? "
                                     "(srcsize=%i dstsize=%i)",
                                  static_cast<int>(sourceSize), static_cast<int>(destinationSize)),
                context);
            return false;
        }
        std::memcpy(destinationSliced->GetImageData(), sourceSliced->GetImageData(), sourceSize);
    }
    if (GfxDevice* device = Device())
        device->CopyTexture(source->GetTextureID(), destination->GetTextureID());
    return true;
}

// Checks the elements once at mip 0, then needs equal mip counts so that the loop can use one
// index for both sides. CopyTextureElementMip repeats the checks and adds the size test for each
// mip.
bool CopyTextureElement(Texture* source, int sourceElement, Texture* destination, int destinationElement)
{
    if (!CheckCopyTextureElement(source, sourceElement, 0, destination, destinationElement, 0))
        return false;
    if (source->CountMipmaps() != destination->CountMipmaps())
    {
        ErrorStringObject(
            Format("Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)", source->CountMipmaps(), destination->CountMipmaps()),
            source->GetInstanceID());
        return false;
    }
    for (int mip = 0; mip < source->CountMipmaps(); ++mip)
        if (!CopyTextureElementMip(source, sourceElement, mip, destination, destinationElement, mip))
            return false;
    return true;
}

// After the shared checks the two mip sizes must match, though the mip numbers need not: mip 1 of
// a 256 x 256 texture can go to mip 0 of a 128 x 128 one.
bool CopyTextureElementMip(Texture* source, int sourceElement, int sourceMip, Texture* destination, int destinationElement,
    int destinationMip)
{
    using namespace CopyTextureDetail;
    if (!CheckCopyTextureElement(source, sourceElement, sourceMip, destination, destinationElement, destinationMip))
        return false;
    const int sw = MipSize(source->GetGLWidth(), sourceMip), sh = MipSize(source->GetGLHeight(), sourceMip);
    const int dw = MipSize(destination->GetGLWidth(), destinationMip), dh = MipSize(destination->GetGLHeight(), destinationMip);
    if (sw != dw || sh != dh)
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with mismatching sizes (src %ix%i dst %ix%i)", sw, sh, dw, dh),
            source->GetInstanceID());
        return false;
    }
    // Both sides are probed without forWriting, so the destination is made its own only when a CPU
    // copy will be tried.
    if (GetTextureCPUData(*source, sourceElement).data != nullptr && GetTextureCPUData(*destination, destinationElement).data != nullptr)
    {
        // The destination is made its own first: that may move the pixels a source of the same
        // texture would otherwise be read from.
        const TextureCPUData to = GetTextureCPUData(*destination, destinationElement, true);
        const TextureCPUData from = GetTextureCPUData(*source, sourceElement);
        // The test above used the GL sizes and no format, while these use the data sizes and each
        // side's format, so the byte counts have to be compared as well.
        const size_t sourceSize = CalculateMipLevelSize(source->GetDataWidth(), source->GetDataHeight(), from.format, sourceMip);
        const size_t destinationSize =
            CalculateMipLevelSize(destination->GetDataWidth(), destination->GetDataHeight(), to.format, destinationMip);
        if (sourceSize != destinationSize)
        {
            ErrorStringObject(Format("Graphics.CopyTexture called with mismatching mip data sizes, perhaps formats are incompatible? "
                                     "(srcsize=%i dstsize=%i)",
                                  static_cast<int>(sourceSize), static_cast<int>(destinationSize)),
                source->GetInstanceID());
            return false;
        }
        // The size of the chain up to a level is that level's offset. At 4 bytes a pixel, mip 2 of
        // an 8 x 8 image starts after 256 + 64 = 320 bytes.
        const size_t sourceOffset = CalculateMipMapChainSize(source->GetDataWidth(), source->GetDataHeight(), from.format, sourceMip);
        const size_t destinationOffset =
            CalculateMipMapChainSize(destination->GetDataWidth(), destination->GetDataHeight(), to.format, destinationMip);
        std::memmove(to.data + destinationOffset, from.data + sourceOffset, sourceSize);
    }
    if (GfxDevice* device = Device())
        device->CopyTextureElement(source->GetTextureID(), sourceElement, sourceMip, destination->GetTextureID(), destinationElement,
            destinationMip);
    return true;
}

// The region is in pixels of the chosen mips, not of level 0. After the shared checks come
// negative numbers, the fit in the source, the fit in the destination and the depth rule. A width
// or height of 0 passes the range checks.
bool CopyTextureRegion(Texture* source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width, int height,
    Texture* destination, int destinationElement, int destinationMip, int destinationX, int destinationY)
{
    using namespace CopyTextureDetail;
    if (!CheckCopyTextureElement(source, sourceElement, sourceMip, destination, destinationElement, destinationMip))
        return false;
    const int context = source->GetInstanceID();
    if (sourceX < 0 || sourceY < 0 || width < 0 || height < 0 || destinationX < 0 || destinationY < 0)
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with negative region coordinate or size (srcX %i, srcY %i, srcWidth %i, "
                                 "srcHeight %i, dstX %i, dstY %i)",
                              sourceX, sourceY, width, height, destinationX, destinationY),
            context);
        return false;
    }
    // 64-bit sums: coordinates near the int limit must not wrap into range.
    const int ws = MipSize(source->GetGLWidth(), sourceMip), hs = MipSize(source->GetGLHeight(), sourceMip);
    // As 32-bit numbers, 2147483600 + 100 could wrap to a negative sum and pass; in 64 bits it is
    // 2147483700 and is refused.
    if (int64_t(sourceX) + width > ws || int64_t(sourceY) + height > hs || sourceX > ws || sourceY > hs)
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with region not fitting in source element (srcX %i, srcY %i, srcWidth %i, "
                                 "srcHeight %i, srcMip %i)",
                              sourceX, sourceY, width, height, sourceMip),
            context);
        return false;
    }
    const int wd = MipSize(destination->GetGLWidth(), destinationMip), hd = MipSize(destination->GetGLHeight(), destinationMip);
    if (int64_t(destinationX) + width > wd || int64_t(destinationY) + height > hd || destinationX > wd || destinationY > hd)
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with region not fitting in destination element (dstX %i, dstY %i, srcWidth "
                                 "%i, srcHeight %i, dstMip %i)",
                              destinationX, destinationY, width, height, destinationMip),
            context);
        return false;
    }
    const bool depth = IsDepthTexture(*source);
    // A depth source is copied whole and to the destination's corner, or not at all. sourceX and
    // sourceY need no test: a region of full width and height that fits must start at 0, 0.
    if (depth && (width != ws || height != hs || destinationX != 0 || destinationY != 0))
    {
        ErrorStringObject("Graphics.CopyTexture called with depth resource with region not fitting whole subresource", context);
        return false;
    }
    if (GetTextureCPUData(*source, sourceElement).data != nullptr && GetTextureCPUData(*destination, destinationElement).data != nullptr)
    {
        // The destination is made its own first: that may move the pixels a source of the same
        // texture would otherwise be read from.
        const TextureCPUData to = GetTextureCPUData(*destination, destinationElement, true);
        const TextureCPUData from = GetTextureCPUData(*source, sourceElement);
        // Compressed formats store blocks rather than single pixels, so the CPU part is left out
        // with a warning. The call goes on: a device still gets the region and the result is true.
        if (IsCompressedTextureFormat(from.format))
            WarningStringObject(Format("Graphics.CopyTexture with a region will not copy readable texture data for compressed formats "
                                       "(source texture format %i)",
                                    from.format),
                context);
        else if (IsCompressedTextureFormat(to.format))
            WarningStringObject(Format("Graphics.CopyTexture with a region will not copy readable texture data for compressed formats "
                                       "(destination texture format %i)",
                                    to.format),
                destination->GetInstanceID());
        else
        {
            // Makes a view of one mip inside the element's pixels without copying: the size and
            // row bytes come from that mip's own width and height, and the start from the sizes of
            // the mips before it.
            auto level = [](Texture& texture, const TextureCPUData& cpu, int mip) {
                const int w = MipSize(texture.GetDataWidth(), mip), h = MipSize(texture.GetDataHeight(), mip);
                uint8_t* start = cpu.data + CalculateMipMapChainSize(texture.GetDataWidth(), texture.GetDataHeight(), cpu.format, mip);
                return ImageRef(w, h, static_cast<int32_t>(GetRowBytesFromWidthAndFormat(w, cpu.format)), cpu.format, start);
            };
            const ImageRef sourceLevel = level(*source, from, sourceMip);
            const ImageRef destinationLevel = level(*destination, to, destinationMip);
            // The two views are cut to the same width and height, each at its own position, so the
            // blit runs over matching rectangles.
            ImageRef part = destinationLevel.ClipImage(destinationX, destinationY, width, height);
            const ImageRef sourcePart = sourceLevel.ClipImage(sourceX, sourceY, width, height);
            if (part.IsValid() && sourcePart.IsValid())
                part.BlitImage(sourcePart, kBlitCopy);
        }
    }
    GfxDevice* device = Device();
    if (device == nullptr)
        return true;
    // For depth, the region was shown above to be the whole source level, so the element copy
    // takes the place of the region copy.
    if (!depth)
        device->CopyTextureRegion(source->GetTextureID(), sourceElement, sourceMip, RectInt{sourceX, sourceY, width, height},
            destination->GetTextureID(), destinationElement, destinationMip, destinationX, destinationY);
    else
        device->CopyTextureElement(source->GetTextureID(), sourceElement, sourceMip, destination->GetTextureID(), destinationElement,
            destinationMip);
    return true;
}

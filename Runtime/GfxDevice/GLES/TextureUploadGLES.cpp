/*
 * Moves pixels from the caller's memory into GL textures, converting them on the processor when
 * the device cannot sample their format. A whole upload binds the texture, settles the format,
 * fills in the record, obtains storage and then hands the level loop one image after another; a
 * sub-image upload takes the same format decision for a single rectangle and needs no record.
 * Levels that the data cannot fill are left out, and the record and GL's maximum level are lowered
 * to match. GL calls go through the wrapper, while binding prefers the device state so that its
 * view of unit 0 stays right.
 */
#include "Runtime/GfxDevice/GLES/TextureUploadGLES.h"

#include <algorithm>
#include <cinttypes>

#include "Runtime/GfxDevice/GLES/DeviceStateGLES.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCapsChecks.h"
#include "Runtime/Utilities/Format.h"

namespace TextureUploadGLESLocal
{
// Binding through the device state keeps its cached unit 0 in step with GL; the wrapper is used
// directly only when no device state is current.
void BindOnUnitZero(GLWrapperGLES& wrapper, GLuint name, GLenum target)
{
    if (DeviceStateGLES* state = GetCurrentDeviceStateGLES())
        state->BindTexture(name, target, 0, -1);
    else
        wrapper.BindTexture(0, name, target);
}
} // namespace TextureUploadGLESLocal

// Guards the format table against numbers outside it: -1 or kGfxFormatCount becomes kGfxNone
// instead of an invalid enum value.
GfxFormat ToGfxFormatGLES(int format)
{
    return format >= 0 && format < static_cast<int>(kGfxFormatCount) ? static_cast<GfxFormat>(format) : kGfxNone;
}

size_t UploadTextureLevelsGLES(GLWrapperGLES& wrapper, GLuint name, GLenum target, int imageCount, int sourceFormat, const uint8_t* pixels,
    size_t dataSize, size_t sourceStride, int destinationFormat, int width, int height, int depth, int mipCount, uint8_t* conversionBuffer,
    int& levelsUploaded)
{
    const GfxFormat source = ToGfxFormatGLES(sourceFormat);
    const GfxFormat destination = ToGfxFormatGLES(destinationFormat);
    // Starts at the full count and is lowered to the shortest chain any image achieved.
    levelsUploaded = mipCount;
    size_t total = 0;
    for (int image = 0; image < imageCount; ++image)
    {
        // Each image starts at its own stride, whatever the previous one consumed: with a stride
        // of 4096, image 2 begins at byte 8192 even if image 1 stopped early.
        size_t offset = static_cast<size_t>(image) * sourceStride;
        int level = 0;
        for (; level < mipCount; ++level)
        {
            // Sizes halve and stop at 1: a 16 x 4 image is 2 x 1 at level 3.
            const int w = std::max(1, width >> level);
            const int h = std::max(1, height >> level);
            const int d = std::max(1, depth >> level);
            // The offset is checked against the data size before the two are subtracted, so the
            // unsigned remainder cannot wrap round.
            const size_t sourceSize = ComputeGfxFormatVolumeSize(w, h, d, source);
            // The caller's data may hold fewer levels than it claims: stop at the first that does not fit.
            if (pixels == nullptr || offset > dataSize || sourceSize > dataSize - offset)
                break;
            const uint8_t* data = pixels + offset;
            const size_t destinationSize = ComputeGfxFormatVolumeSize(w, h, d, destination);
            // One buffer serves every level in turn, so it must be large enough for level 0. A
            // failed conversion ends this image's chain just as missing data does.
            if (conversionBuffer != nullptr)
            {
                if (!ConvertGfxFormatImageDefaultPitch(source, data, sourceSize, destination, conversionBuffer, w, h, d))
                    break;
                data = conversionBuffer;
            }
            wrapper.UploadTextureImage(name, target, image, destinationFormat, level, w, h, d, static_cast<GLsizei>(destinationSize), data);
            // The read position moves by the source size, while the total counts destination
            // bytes, which differ after a conversion.
            offset += sourceSize;
            total += destinationSize;
        }
        // If one face got 5 levels and another 2, the answer is 2, since a level is usable only
        // when every image has it.
        levelsUploaded = std::min(levelsUploaded, level);
    }
    return total;
}

size_t UploadTextureGLES(GLWrapperGLES& wrapper, TextureGLES& texture, int sourceFormat, const uint8_t* pixels, size_t dataSize,
    size_t imageSize, int width, int height, int depth, int mipCount)
{
    const GLTranslationTablesGLES& tables = wrapper.GetTranslationTables();
    // The swizzle and the maximum level below are set on whatever is bound to the target, so the
    // binding must come first.
    TextureUploadGLESLocal::BindOnUnitZero(wrapper, texture.name, texture.target);
    const GfxFormat source = ToGfxFormatGLES(sourceFormat);
    const GfxFormat destination = GetSampleableFormat(source);
    if (destination == kGfxNone)
    {
        ErrorString(Format("Texture upload: no sampleable format for %s", DescribeGfxFormat(source).c_str()));
        return 0;
    }
    const bool supported = destination == source;
    const GfxFormatDesc& description = GetGfxFormatDesc(destination);
    if (supported && GetGraphicsCaps().gles.hasTextureSwizzle)
        wrapper.SetSwizzle(texture.target, static_cast<int>(description.swizzleRed), static_cast<int>(description.swizzleGreen),
            static_cast<int>(description.swizzleBlue), static_cast<int>(description.swizzleAlpha));
    // The record takes the stored format, not the caller's; later copies, plug-in updates and
    // colour-space choices read it from here.
    texture.format = destination;
    texture.internalFormat = tables.GetFormat(destination).internalFormat;
    texture.width = width;
    texture.height = height;
    texture.depth = depth;
    if (!supported && IsCompressedFormat(source))
        PrintDecompressionWarning(GetTextureFormatFromGfxFormat(source));

    const int dimension = tables.GetTextureDimension(texture.target);
    const bool array = dimension == 5 || dimension == 6;
    // Array layers are uploaded with sub-image calls, which need existing storage, so arrays are
    // allocated even where other textures define each level as it goes up. The returned count
    // replaces the request: 10 mips asked for an uncompressed 16 x 16 texture become 5.
    if (array || tables.GetFormat(destination).useTextureStorage)
        mipCount = wrapper.AllocateTextureStorage(texture.name, texture.target, destination, mipCount, 1, width, height, depth);
    mipCount = std::max(mipCount, 1);
    texture.mipCount = mipCount;

    int imageCount = 1;
    if (array)
        imageCount = depth;
    else if (dimension == 4)
    {
        imageCount = 6;
        texture.depth = 6;
    }
    // For arrays the depth is a layer count, so each image is one texel deep; a volume keeps its
    // depth.
    const int imageDepth = array ? 1 : depth;

    uint8_t* conversion = nullptr;
    if (!supported)
        conversion = static_cast<uint8_t*>(ONDREL_MALLOC(kMemTempAlloc, std::max<size_t>(1, ComputeGfxFormatVolumeSize(width, height, imageDepth, destination))));
    int levelsUploaded = 0;
    const size_t total = UploadTextureLevelsGLES(wrapper, texture.name, texture.target, imageCount, source, pixels, dataSize, imageSize,
        destination, width, height, imageDepth, mipCount, conversion, levelsUploaded);
    if (conversion != nullptr)
        ONDREL_FREE(kMemTempAlloc, conversion);

    if (levelsUploaded < mipCount)
    {
        size_t chain = 0;
        for (int level = 0; level < mipCount; ++level)
            chain += ComputeGfxFormatVolumeSize(std::max(1, width >> level), std::max(1, height >> level), std::max(1, imageDepth >> level), source);
        // The last image needs only its chain, not a full stride: 6 faces 1000 bytes apart with
        // chains of 800 need 5 * 1000 + 800 = 5800 bytes.
        const size_t needed = static_cast<size_t>(imageCount - 1) * imageSize + chain;
        ErrorString(Format("Texture upload: the texture data holds %zu bytes, but %d mip levels of %dx%d need %zu bytes; %d levels uploaded",
            dataSize, mipCount, width, height, needed, levelsUploaded));
        // The record keeps at least one level even if nothing could be uploaded.
        texture.mipCount = std::max(levelsUploaded, 1);
        // Sampling stays within the levels that hold data.
        if (GetGraphicsCaps().hasMipMaxLevel && levelsUploaded > 0)
            wrapper.gl.glTexParameteri(texture.target, GL_TEXTURE_MAX_LEVEL, levelsUploaded - 1);
    }
    return total;
}

void UploadTextureSubData2DGLES(GLWrapperGLES& wrapper, GLuint name, int sourceFormat, const uint8_t* pixels, size_t dataSize, int mipLevel,
    int x, int y, int width, int height)
{
    TextureUploadGLESLocal::BindOnUnitZero(wrapper, name, GL_TEXTURE_2D);
    const GfxFormat source = ToGfxFormatGLES(sourceFormat);
    const GfxFormat destination = GetSampleableFormat(source);
    const size_t sourceSize = ComputeGfxFormatLevelSize(width, height, source);
    // Nothing to upload or no usable format ends the call without a message; data that is too
    // short is reported below.
    if (pixels == nullptr || destination == kGfxNone || sourceSize == 0)
        return;
    if (dataSize < sourceSize)
    {
        ErrorString(Format("Texture upload: the sub-image data holds %zu bytes, but %dx%d needs %zu bytes", dataSize, width, height, sourceSize));
        return;
    }
    if (destination == source)
    {
        wrapper.UploadTextureSubImage(name, GL_TEXTURE_2D, source, mipLevel, x, y, 0, width, height, 1, static_cast<GLsizei>(sourceSize), pixels);
        return;
    }
    const size_t destinationSize = ComputeGfxFormatLevelSize(width, height, destination);
    uint8_t* conversion = static_cast<uint8_t*>(ONDREL_MALLOC(kMemTempAlloc, std::max<size_t>(1, destinationSize)));
    if (ConvertGfxFormatImageDefaultPitch(source, pixels, sourceSize, destination, conversion, width, height, 1))
        wrapper.UploadTextureSubImage(name, GL_TEXTURE_2D, destination, mipLevel, x, y, 0, width, height, 1, static_cast<GLsizei>(destinationSize),
            conversion);
    // Freed whether or not the conversion succeeded; on failure the texture keeps its old texels.
    ONDREL_FREE(kMemTempAlloc, conversion);
}

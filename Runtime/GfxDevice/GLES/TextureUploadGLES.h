// The OpenGL ES device's texture uploads: the texture is bound to unit 0, the format is replaced
// by the first sampleable one on its fallback chain (pixels converted through one temporary
// buffer), immutable storage is allocated when needed, and every image and mip level goes up.
// The data size the caller gives bounds what is read. Thread that drives the device.
#pragma once

#include <GLES3/gl32.h>

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/TextureFormat.h"

class GLWrapperGLES;
struct TextureGLES;

/// The graphics format of a number (none outside the table).
GfxFormat ToGfxFormatGLES(int format);
/// The levels a texture of the mip count gets: a block-compressed chain stops at the block size.
int GetTextureLevelCountGLES(int graphicsFormat, int mipCount);

/// Uploads a whole texture (`imageSize` bytes per face or layer, `dataSize` bytes in all) and
/// records format, size and the levels uploaded on the record; answers the bytes uploaded.
size_t UploadTextureGLES(GLWrapperGLES& wrapper, TextureGLES& texture, int sourceFormat, const uint8_t* pixels, size_t dataSize,
    size_t imageSize, int width, int height, int depth, int mipCount);
/// Uploads `imageCount` images of `mipCount` levels each; with a conversion buffer every image is
/// converted into `destinationFormat` first. `levelsUploaded` receives the levels every image got
/// (fewer than the mip count when the data ran out). Answers the bytes uploaded.
size_t UploadTextureLevelsGLES(GLWrapperGLES& wrapper, GLuint name, GLenum target, int imageCount, int sourceFormat, const uint8_t* pixels,
    size_t dataSize, size_t sourceStride, int destinationFormat, int width, int height, int depth, int mipCount, uint8_t* conversionBuffer,
    int& levelsUploaded);
/// Replaces a rectangle of one mip of a 2D texture (converted when the format is not sampleable).
void UploadTextureSubData2DGLES(GLWrapperGLES& wrapper, GLuint name, int sourceFormat, const uint8_t* pixels, size_t dataSize, int mipLevel,
    int x, int y, int width, int height);

// RenderTextureDescriptor: what a render texture is made of, as the temporary pool matches it and
// as scripts hand it over (twelve 32-bit fields, copied as a whole between both sides).
#pragma once

#include <cstdint>

// Bits of RenderTextureDescriptor::flags.
enum RenderTextureDescriptorFlags : uint32_t
{
    kRTDescMipMap = 0x1,
    kRTDescGenerateMips = 0x2,
    kRTDescSRGB = 0x4,
    kRTDescRandomWrite = 0x10,
    kRTDescCreatedOnFirstUse = 0x20, // no surfaces at creation; a reused texture's contents are discarded
    kRTDescCreationFlag40 = 0x40,
    kRTDescRenderedUpsideDown = 0x80,
    kRTDescCreationFlag100 = 0x100,
    kRTDescCopiedAsIs = 0x200,
    kRTDescDynamicScale = 0x400,
};

// The flag bits two descriptions must share for a pooled texture to serve a request.
inline constexpr uint32_t kTempBufferMatchFlagsMask = 0x554;

// Render-texture colour formats that stand for the device's own defaults.
inline constexpr int32_t kRTFormatDefault = 7;
inline constexpr int32_t kRTFormatDefaultHDR = 9;

struct RenderTextureDescriptor
{
    int32_t width = 0;       // below 1: relative to the current camera
    int32_t height = 0;
    int32_t antiAliasing = 1; // samples per pixel
    int32_t volumeDepth = 1;  // slices of 3D and array textures
    int32_t bindMS = 0;       // bound as a multisampled texture
    int32_t colorFormat = 0;  // render-texture format code (7 and 9: the device defaults)
    int32_t depthFormat = 0;  // 0 none, 1 16-bit, 2 the larger depth format
    int32_t dimension = 2;    // 2 2D, 3 3D, 4 cube, 5 2D array, 6 cube array
    int32_t shadowSamplingMode = 2;
    int32_t vrUsage = 0;
    uint32_t flags = 0;       // RenderTextureDescriptorFlags
    uint32_t memoryless = 0;  // bit 0: colour
};
static_assert(sizeof(RenderTextureDescriptor) == 48, "twelve 32-bit fields, copied whole to and from scripts");

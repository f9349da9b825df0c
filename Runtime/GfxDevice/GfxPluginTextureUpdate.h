// What a native plug-in's texture-update callback receives: the device fills the texture's
// format and size, calls the callback (event 7), uploads the data the callback left, and calls it
// again (event 8) so it can free that data. Thread that drives the device.
#pragma once

#include <cstdint>

enum : int
{
    kGfxPluginTextureUpdateBegin = 7,
    kGfxPluginTextureUpdateEnd = 8,
};

struct GfxPluginTextureUpdateParams
{
    void* userData = nullptr;
    uint32_t textureID = 0;
    int32_t format = 0;        // engine texture format
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bpp = 0;          // bytes per pixel
    void* texData = nullptr;   // set by the callback at event 7: the pixels of mip 0
};

using GfxPluginTextureUpdateCallback = void (*)(int eventId, GfxPluginTextureUpdateParams* params);

struct GfxPluginTextureUpdate
{
    GfxPluginTextureUpdateCallback callback = nullptr;
    uint32_t textureID = 0;
    void* userData = nullptr;
};

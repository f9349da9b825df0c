#include "Runtime/Graphics/RenderTexture.h"

#include <atomic>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace RenderTextureDetail
{
struct RenderTextureList
{
    dynamic_array<RenderTexture*> textures{kMemRenderer};
};
RenderTextureList* g_RenderTextureList = nullptr;
std::atomic<uint32_t> g_TextureReloadGeneration{0};
} // namespace RenderTextureDetail

bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int cubemapFace, int depthSlice, uint32_t flags)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    RenderTargetSetup setup;
    if (texture == nullptr)
    {
        setup.color[0] = device->GetBackBufferColorSurface();
        setup.depth = device->GetBackBufferDepthSurface();
        setup.colorCount = 1;
    }
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubemapFace;
    setup.depthSlice = depthSlice;
    setup.flags = flags;
    device->SetRenderTargets(setup);
    return true;
}

void CreateRenderTextureList()
{
    if (RenderTextureDetail::g_RenderTextureList == nullptr)
        RenderTextureDetail::g_RenderTextureList = ONDREL_NEW(RenderTextureDetail::RenderTextureList, kMemRenderer)();
}

void DestroyRenderTextureList()
{
    ONDREL_DELETE(RenderTextureDetail::g_RenderTextureList, kMemRenderer);
    RenderTextureDetail::g_RenderTextureList = nullptr;
}

bool RenderTextureListExists()
{
    return RenderTextureDetail::g_RenderTextureList != nullptr;
}

void RecreateAllRenderTextures()
{
    RenderTexture::SetActive(nullptr, 0, -1);
    // Each listed render texture recreates its surfaces; none exist before the texture assets.
}

void ReloadAllTextures(bool recreate, bool upload, uint32_t)
{
    if (recreate || upload)
        RenderTextureDetail::g_TextureReloadGeneration.fetch_add(1, std::memory_order_relaxed);
}

uint32_t GetTextureReloadGeneration()
{
    return RenderTextureDetail::g_TextureReloadGeneration.load(std::memory_order_relaxed);
}

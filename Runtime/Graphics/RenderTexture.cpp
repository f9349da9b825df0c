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
    else
    {
        setup.color[0] = texture->m_ColorSurface;
        setup.depth = texture->m_DepthSurface;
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

namespace RenderTextureDetail
{
// The render-surface flag that asks for sRGB reads and writes of a colour surface.
constexpr uint32_t kSurfaceSRGB = 0x4;
} // namespace RenderTextureDetail

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthBits, int format, uint32_t flags, int readWrite, int samples)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || width <= 0 || height <= 0)
        return nullptr;
    RenderTexture* texture = ONDREL_NEW(RenderTexture, kMemRenderer)();
    texture->m_Width = width;
    texture->m_Height = height;
    texture->m_DepthFormat = depthBits;
    texture->m_ColorFormat = format;
    texture->m_ReadWrite = readWrite;
    texture->m_Samples = samples < 1 ? 1 : samples;
    texture->m_TextureID = device->CreateTextureID();
    texture->m_ColorSurface = device->CreateRenderColorSurface(texture->m_TextureID, width, height, texture->m_Samples, 1, format, 0,
        readWrite == 2 ? (flags | RenderTextureDetail::kSurfaceSRGB) : flags);
    if (depthBits > 0)
        texture->m_DepthSurface = device->CreateRenderDepthSurface(TextureID(), width, height, texture->m_Samples, 1, depthBits >= 24 ? 2 : 1, 0, 0);
    if (texture->m_ColorSurface == nullptr)
    {
        ReleaseTempBuffer(texture);
        return nullptr;
    }
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (GfxDevice* device = GetGfxDevice())
    {
        if (texture->m_ColorSurface != nullptr)
            device->DestroyRenderSurface(texture->m_ColorSurface);
        if (texture->m_DepthSurface != nullptr)
            device->DestroyRenderSurface(texture->m_DepthSurface);
    }
    ONDREL_DELETE(texture, kMemRenderer);
}

RenderBufferManager& GetRenderBufferManager()
{
    static RenderBufferManager manager;
    return manager;
}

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
RenderTexture* g_ActiveRenderTexture = nullptr;
} // namespace RenderTextureDetail

RenderTexture* RenderTexture::GetActive(int index)
{
    return index == 0 ? RenderTextureDetail::g_ActiveRenderTexture : nullptr;
}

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
    RenderTextureDetail::g_ActiveRenderTexture = texture;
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
constexpr int32_t kDepthBitsOfFormat[] = {0, 16, 24};
} // namespace RenderTextureDetail

void RenderTexture::SetRenderTextureDesc(const RenderTextureDescriptor& desc)
{
    m_Desc = desc;
    m_Width = desc.width;
    m_Height = desc.height;
    m_DepthFormat = RenderTextureDetail::kDepthBitsOfFormat[desc.depthFormat >= 0 && desc.depthFormat <= 2 ? desc.depthFormat : 0];
    m_ColorFormat = desc.colorFormat;
    m_ReadWrite = (desc.flags & kRTDescSRGB) != 0 ? 2 : 1;
    m_Samples = desc.antiAliasing < 1 ? 1 : desc.antiAliasing;
}

bool RenderTexture::Create()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || m_Width <= 0 || m_Height <= 0)
        return false;
    if (m_ColorSurface != nullptr)
        return true;
    int format = m_Desc.colorFormat;
    if (format == kRTFormatDefault)
        format = device->GetDefaultRTFormat();
    else if (format == kRTFormatDefaultHDR)
        format = device->GetDefaultHDRRTFormat();
    const int volumeDepth = m_Desc.volumeDepth < 1 ? 1 : m_Desc.volumeDepth;
    if (!m_TextureID.IsValid())
        m_TextureID = device->CreateTextureID();
    m_ColorSurface = device->CreateRenderColorSurface(m_TextureID, m_Width, m_Height, m_Samples, volumeDepth, format, 0,
        m_ReadWrite == 2 ? RenderTextureDetail::kSurfaceSRGB : 0);
    if (m_ColorSurface != nullptr && m_Desc.depthFormat > 0 && m_DepthSurface == nullptr)
        m_DepthSurface = device->CreateRenderDepthSurface(TextureID(), m_Width, m_Height, m_Samples, volumeDepth, m_Desc.depthFormat, 0, 0);
    return m_ColorSurface != nullptr;
}

void RenderTexture::Release()
{
    if (RenderTextureDetail::g_ActiveRenderTexture == this)
        RenderTextureDetail::g_ActiveRenderTexture = nullptr;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    if (m_ColorSurface != nullptr)
        device->DestroyRenderSurface(m_ColorSurface);
    if (m_DepthSurface != nullptr)
        device->DestroyRenderSurface(m_DepthSurface);
    m_ColorSurface = nullptr;
    m_DepthSurface = nullptr;
}

void RenderTexture::DiscardContents()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    if (m_ColorSurface != nullptr)
        device->DiscardContents(m_ColorSurface);
    if (m_DepthSurface != nullptr)
        device->DiscardContents(m_DepthSurface);
}

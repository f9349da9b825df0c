// Render textures as graphics start-up and context recovery see them: making a render texture
// (or the back buffer) the active target, the list of every render texture, and recreating or
// reloading every texture's GPU data. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/String.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/RenderTextureDescriptor.h"

struct RenderSurfaceBase;

class RenderTexture
{
public:
    // Makes `texture`, or the back buffer when null, the main device's render target. False
    // without a device.
    static bool SetActive(RenderTexture* texture, int mipLevel, int cubemapFace, int depthSlice = 0, uint32_t flags = 0);
    /// The render texture SetActive bound last (null: the back buffer).
    static RenderTexture* GetActive(int index = 0);

    /// The object name (grab passes name theirs "GrabPass Temp").
    const char* GetName() const { return m_Name.c_str(); }
    void SetName(const char* name) { m_Name = name != nullptr ? name : ""; }

    /// Takes the description (size, formats, samples and flags) for the next Create; the
    /// surfaces already made stay as they are.
    void SetRenderTextureDesc(const RenderTextureDescriptor& desc);
    const RenderTextureDescriptor& GetDescriptor() const { return m_Desc; }
    /// Makes the colour surface (and the depth surface when the description has one) on the main
    /// device; a texture that has them keeps them. False without a device or a colour surface.
    bool Create();
    bool IsCreated() const { return m_ColorSurface != nullptr; }
    /// Destroys the surfaces (they are made again by Create).
    void Release();
    /// Drops the surfaces without a device call: they died with the device that made them.
    void ForgetSurfaces()
    {
        m_ColorSurface = nullptr;
        m_DepthSurface = nullptr;
        m_TextureID = TextureID();
    }
    /// Tells the device that the surfaces' contents need not be kept.
    void DiscardContents();

    RenderTextureDescriptor m_Desc;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_DepthFormat = 0; // bits of the depth buffer, 0 for none
    int32_t m_ColorFormat = 0; // render-texture format code
    int32_t m_ReadWrite = 1;   // 1 linear, 2 sRGB
    int32_t m_Samples = 1;
    TextureID m_TextureID;
    RenderSurfaceBase* m_ColorSurface = nullptr;
    RenderSurfaceBase* m_DepthSurface = nullptr; // null without a depth buffer
    core::string m_Name;
};

// The record of all render textures: created at device initialisation, freed at teardown.
void CreateRenderTextureList();
void DestroyRenderTextureList();
bool RenderTextureListExists();

// Makes the back buffer active and recreates the surfaces of every render texture.
void RecreateAllRenderTextures();
// Asks every texture to recreate and/or upload its GPU data again.
void ReloadAllTextures(bool recreate, bool upload, uint32_t flags);
// How many times every texture was asked to reload; a texture compares it with its own.
uint32_t GetTextureReloadGeneration();

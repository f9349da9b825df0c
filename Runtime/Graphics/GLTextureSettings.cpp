/*
 * Turns the sampler settings stored with a texture into the record the device takes, and holds the
 * process-wide anisotropy limits that go into it. Both Apply overloads end in MakeParams, which
 * fits copies of the wraps, filter and anisotropy to the device and the limits, leaving the stored
 * fields untouched. CheckConsistency and the two ClampFilter methods change the stored fields
 * themselves, so they must run before Apply to affect what it sends.
 */
#include "Runtime/Graphics/GLTextureSettings.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace TextureAnisoGlobals
{
namespace
{
int g_Mode = 1;
int g_UserMinAniso = 1;
int g_UserMaxAniso = 16;
} // namespace

int GetMode()
{
    return g_Mode;
}

void SetMode(int mode)
{
    g_Mode = mode;
}

int GetUserMinAniso()
{
    return g_UserMinAniso;
}

int GetUserMaxAniso()
{
    return g_UserMaxAniso;
}

// New limits count from the next MakeParams on; nothing here sends existing textures again.
void SetUserLimits(int minAniso, int maxAniso)
{
    g_UserMinAniso = minAniso;
    g_UserMaxAniso = maxAniso;
}
} // namespace TextureAnisoGlobals

void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapU = std::clamp(m_WrapU, 0, 3);
    m_WrapV = std::clamp(m_WrapV, 0, 3);
    m_WrapW = std::clamp(m_WrapW, 0, 3);
}

GfxTextureParams GLTextureSettings::MakeParams(int dimension, bool hasMipMaps, int colorSpace, int shadowSamplingMode, bool nonPowerOfTwo) const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    int wraps[3] = {std::clamp(m_WrapU, 0, 3), std::clamp(m_WrapV, 0, 3), std::clamp(m_WrapW, 0, 3)};
    // This runs before the mirror-once test, so a texture forced to clamp here never causes that
    // warning.
    if (nonPowerOfTwo && dimension == 2 && caps.npotSupport < 2)
        wraps[0] = wraps[1] = wraps[2] = kTexWrapClamp;
    if (!caps.hasMirrorOnceWrap && (wraps[0] == kTexWrapMirrorOnce || wraps[1] == kTexWrapMirrorOnce || wraps[2] == kTexWrapMirrorOnce))
    {
        WarningString("Using mirror once texture wrap mode which is not supported by the platform. Using mirror wrap mode instead, check "
                      "SystemInfo.supportsTextureWrapMirrorOnce before using.\n");
        // Only the axes set to mirror once change; the others keep their wrap.
        for (int& wrap : wraps)
            wrap = wrap == kTexWrapMirrorOnce ? kTexWrapMirror : wrap;
    }

    GfxTextureParams params;
    params.textureDimension = dimension;
    // Trilinear blends between mip levels, so with a single level it comes down to bilinear.
    params.filterMode = m_FilterMode == kTexFilterTrilinear && !hasMipMaps ? kTexFilterBilinear : m_FilterMode;
    params.wrapU = wraps[0];
    params.wrapV = wraps[1];
    params.wrapW = wraps[2];
    // Zero and point filtering give 1 even when the user minimum is higher. With limits 4 and 8, a
    // stored 0 gives 1, 2 gives 4, 6 stays 6 and 16 gives 8.
    if (m_Aniso == 0 || m_FilterMode == kTexFilterNearest)
        params.anisotropy = 1;
    else if (m_Aniso < TextureAnisoGlobals::GetUserMinAniso())
        params.anisotropy = TextureAnisoGlobals::GetUserMinAniso();
    else
        params.anisotropy = std::min(m_Aniso, TextureAnisoGlobals::GetUserMaxAniso());
    params.mipBias = m_MipBias;
    params.hasMipMaps = hasMipMaps ? 1 : 0;
    params.colorSpace = colorSpace;
    params.shadowSamplingMode = shadowSamplingMode;
    return params;
}

void GLTextureSettings::Apply(GfxDevice* device, TextureID texture, int dimension, bool hasMipMaps, int colorSpace, int shadowSamplingMode,
    bool nonPowerOfTwo) const
{
    // Built before the device test, so the mirror-once warning can appear even without a device.
    const GfxTextureParams params = MakeParams(dimension, hasMipMaps, colorSpace, shadowSamplingMode, nonPowerOfTwo);
    if (device != nullptr)
        device->SetTextureParams(texture, params);
}

void GLTextureSettings::Apply(TextureID texture, int dimension, bool hasMipMaps, int colorSpace, int shadowSamplingMode, bool nonPowerOfTwo) const
{
    Apply(GetUncheckedGfxDevice(), texture, dimension, hasMipMaps, colorSpace, shadowSamplingMode, nonPowerOfTwo);
}

void GLTextureSettings::ClampFilterForTextureFormat(int textureFormat)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Overwrites the stored filter, so the earlier choice is lost and has to be set again if the
    // format changes.
    if ((IsHalfFloatTextureFormat(textureFormat) && !caps.hasHalfFloatLinearFilter) ||
        (IsFloatTextureFormat(textureFormat) && !caps.hasFloatLinearFilter))
        m_FilterMode = kTexFilterNearest;
}

void GLTextureSettings::ClampFilterForRenderFormat(int renderTextureFormat)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool halfFloat = renderTextureFormat == 2 || renderTextureFormat == 13 || renderTextureFormat == 15;
    const bool fullFloat = renderTextureFormat == 11 || renderTextureFormat == 12 || renderTextureFormat == 14;
    const bool depth = renderTextureFormat == 1;
    // Each group of formats depends on its own capability; a format in none of them keeps its
    // filter.
    if ((halfFloat && !caps.hasHalfFloatLinearFilter) || (fullFloat && !caps.hasFloatLinearFilter) || (depth && !caps.hasDepthLinearFilter))
        m_FilterMode = kTexFilterNearest;
}

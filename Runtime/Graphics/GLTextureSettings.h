// GLTextureSettings: the sampler settings every texture stores (filter, anisotropy, mip bias and
// three wrap modes), their stored form, and Apply, which turns them into the GfxTextureParams
// record the device receives, after the device's limits and the process-wide anisotropy limits.
// Also that process-wide sampler state (anisotropic filtering mode and limits). Main thread; the
// asynchronous uploader applies settings on the thread that runs the device.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
struct GfxTextureParams;

enum TextureFilterMode : int32_t
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2,
};

enum TextureWrapMode : int32_t
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1,
    kTexWrapMirror = 2,
    kTexWrapMirrorOnce = 3,
};

// Shadow sampling modes a texture reports: compare, raw depth, or not a shadow sampler.
enum TextureShadowSamplingMode : int32_t
{
    kShadowSamplingCompareDepths = 0,
    kShadowSamplingRawDepth = 1,
    kShadowSamplingNone = 2,
};

struct GLTextureSettings
{
    static constexpr int kVersion = 2;

    int32_t m_FilterMode = kTexFilterBilinear;
    int32_t m_Aniso = 1;
    float m_MipBias = 0.0f;
    int32_t m_WrapU = kTexWrapRepeat;
    int32_t m_WrapV = kTexWrapRepeat;
    int32_t m_WrapW = kTexWrapRepeat;

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() { *this = GLTextureSettings(); }
    /// Clamps the filter to 0..2 and each wrap to 0..3 (negative values become 0).
    void CheckConsistency();

    /// The record Apply hands to the device (warns about mirror-once where the device lacks it).
    GfxTextureParams MakeParams(int dimension, bool hasMipMaps, int colorSpace, int shadowSamplingMode, bool nonPowerOfTwo) const;
    /// Sends the sampler state of the texture id to the device; nothing without a device.
    void Apply(GfxDevice* device, TextureID texture, int dimension, bool hasMipMaps, int colorSpace, int shadowSamplingMode,
        bool nonPowerOfTwo) const;
    /// The same on the current device.
    void Apply(TextureID texture, int dimension, bool hasMipMaps, int colorSpace, int shadowSamplingMode, bool nonPowerOfTwo) const;

    /// Point filtering for half-float and float formats the device cannot filter.
    void ClampFilterForTextureFormat(int textureFormat);
    /// The same for render-texture formats (half-float, float, and depth format 1).
    void ClampFilterForRenderFormat(int renderTextureFormat);
};

// The process-wide anisotropy state Apply reads: the mode (0 off, 1 per texture, 2 forced on,
// initially 1) and the user limits (initially 1 and 16). Mode 2 uses the forced limits 9 and 16.
namespace TextureAnisoGlobals
{
constexpr int kForcedMinAniso = 9;
constexpr int kForcedMaxAniso = 16;
int GetMode();
void SetMode(int mode);
int GetUserMinAniso();
int GetUserMaxAniso();
void SetUserLimits(int minAniso, int maxAniso);
} // namespace TextureAnisoGlobals

template<class TransferFunction>
void GLTextureSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    transfer.Transfer(m_FilterMode, "m_FilterMode");
    transfer.Transfer(m_Aniso, "m_Aniso");
    transfer.Transfer(m_MipBias, "m_MipBias");
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // The old layout stored one wrap mode for every axis; without it all take the current U.
        int32_t wrap = m_WrapU;
        transfer.Transfer(wrap, "m_WrapMode");
        m_WrapU = m_WrapV = m_WrapW = wrap;
    }
    else
    {
        transfer.Transfer(m_WrapU, "m_WrapU");
        transfer.Transfer(m_WrapV, "m_WrapV");
        transfer.Transfer(m_WrapW, "m_WrapW");
    }
}

// OndrelEngine.Texture (sizes, wrap mode, texel size), Texture2D (script-made readable textures,
// bilinear samples, Apply and ReadPixels), RenderTexture (temporary render textures from the pool
// and the active render target), the value type RenderTextureDescriptor and the enums
// TextureFormat and TextureWrapMode. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/CoreModule/Object.h"
#include "Managed/OndrelEngine/CoreModule/SystemInfo.h"

namespace OndrelEngine
{
enum class TextureWrapMode : int32_t
{
    Repeat = 0,
    Clamp = 1,
    Mirror = 2,
    MirrorOnce = 3,
};

enum class TextureFormat : int32_t
{
    Alpha8 = 1,
    ARGB4444 = 2,
    RGB24 = 3,
    RGBA32 = 4,
    ARGB32 = 5,
    RGB565 = 7,
    R16 = 9,
    DXT1 = 10,
    DXT5 = 12,
    RGBA4444 = 13,
    BGRA32 = 14,
    RHalf = 15,
    RGHalf = 16,
    RGBAHalf = 17,
    RFloat = 18,
    RGFloat = 19,
    RGBAFloat = 20,
};

class Texture : public Object
{
    MR_CLASS(Texture, Object)
public:
    void ctor() { Base::ctor(); }

    static int32_t Internal_GetWidth(mr::Ref<Texture> texture);
    static int32_t Internal_GetHeight(mr::Ref<Texture> texture);
    virtual int32_t get_width() { return Internal_GetWidth(mr::Ref<Texture>(this)); }
    virtual int32_t get_height() { return Internal_GetHeight(mr::Ref<Texture>(this)); }
    // Reads the U direction; writing sets U, V and W.
    TextureWrapMode get_wrapMode();
    void set_wrapMode(TextureWrapMode value);
    void INTERNAL_get_texelSize(Vector2& value);
    Vector2 get_texelSize();
};

class Texture2D : public Texture
{
    MR_CLASS(Texture2D, Texture)
public:
    // Format RGBA32 with a mip chain, gamma colour space.
    void ctor(int32_t width, int32_t height);
    void ctor(int32_t width, int32_t height, TextureFormat format, bool mipmap);

    static void Internal_Create(mr::Ref<Texture2D> self, int32_t width, int32_t height, TextureFormat format, bool mipmap, bool linear,
        mr::IntPtr nativeTex);
    static mr::Ref<Texture2D> get_whiteTexture();
    Color GetPixelBilinear(float u, float v);
    static void INTERNAL_CALL_GetPixelBilinear(mr::Ref<Texture2D> self, float u, float v, Color& value);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    void Apply() { Apply(true, false); }
    void ReadPixels(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps);
    void ReadPixels(Rect source, int32_t destX, int32_t destY) { ReadPixels(source, destX, destY, true); }
    static void INTERNAL_CALL_ReadPixels(mr::Ref<Texture2D> self, Rect& source, int32_t destX, int32_t destY, bool recalculateMipMaps);
};

// Twelve 32-bit fields in the order the pool reads them.
struct RenderTextureDescriptor
{
    using Self = RenderTextureDescriptor;

    // Bits of m_Flags the script API sets.
    static constexpr int32_t kFlagAlways = 2 | 128;
    static constexpr int32_t kFlagSRGB = 4;
    static constexpr int32_t kFlagCreatedFromScript = 32;
    static constexpr int32_t kFlagDynamicScale = 1024;

    int32_t m_Width;
    int32_t m_Height;
    int32_t m_MsaaSamples;
    int32_t m_VolumeDepth;
    int32_t m_MipCount;
    int32_t m_ColorFormat;
    int32_t m_DepthIndex; // 0 none, 1 16-bit, 2 24-bit
    int32_t m_Dimension;
    int32_t m_ShadowSamplingMode;
    int32_t m_VrUsage;
    int32_t m_Flags;
    int32_t m_Memoryless;

    int32_t get_width() const { return m_Width; }
    int32_t get_height() const { return m_Height; }
    int32_t get_msaaSamples() const { return m_MsaaSamples; }
    int32_t get_volumeDepth() const { return m_VolumeDepth; }
    // The bits of the depth index: 0, 16 or 24; another index throws IndexOutOfRangeException.
    int32_t get_depthBufferBits() const;
};

struct RenderTextureDescriptorStatics
{
    mr::Array<int32_t> depthFormatBits; // {0, 16, 24}
};

class RenderTexture : public Texture
{
    MR_CLASS(RenderTexture, Texture)
public:
    void ctor() { Base::ctor(); }

    static int32_t Internal_GetWidth(mr::Ref<RenderTexture> texture);
    static int32_t Internal_GetHeight(mr::Ref<RenderTexture> texture);
    int32_t get_width() override { return Internal_GetWidth(mr::Ref<RenderTexture>(this)); }
    int32_t get_height() override { return Internal_GetHeight(mr::Ref<RenderTexture>(this)); }
    RenderTextureFormat get_format();
    // Null renders to the back buffer again.
    static void set_active(mr::Ref<RenderTexture> value);

    // Format Default, linear/sRGB by the colour space, no MSAA.
    static mr::Ref<RenderTexture> GetTemporary(int32_t width, int32_t height, int32_t depthBuffer);
    static mr::Ref<RenderTexture> GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, RenderTextureFormat format);
    // ArgumentException for an invalid descriptor, before any native call.
    static mr::Ref<RenderTexture> GetTemporary(RenderTextureDescriptor desc);
    static void ReleaseTemporary(mr::Ref<RenderTexture> temp);

    // readWrite 1 (linear) leaves the sRGB flag off.
    static mr::Ref<RenderTexture> GetTemporaryImpl(int32_t width, int32_t height, int32_t depthBuffer, RenderTextureFormat format,
        int32_t readWrite, int32_t antiAliasing, int32_t memorylessMode, int32_t vrUsage, bool useDynamicScale);
    static void ValidateRenderTextureDesc(const RenderTextureDescriptor& desc);
    static mr::Ref<RenderTexture> GetTemporary_Internal(RenderTextureDescriptor desc);
    static mr::Ref<RenderTexture> INTERNAL_CALL_GetTemporary_Internal(RenderTextureDescriptor& desc);
};
} // namespace OndrelEngine

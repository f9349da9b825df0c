// RenderTexture: the texture the GPU renders into. A description (size, samples, slices, colour
// and depth format, dimension, flags) that can be edited until the device surfaces exist, and up
// to three surfaces: colour, a single-sample resolve target of a multisampled colour surface, and
// depth. Create checks the description against the device's capabilities and builds the
// surfaces; every setter refuses once they exist. Also binding render textures (or the back
// buffer) as the active target, the list of every render texture with the table from surface to
// owner, and recreating or reloading every texture's GPU data for context recovery. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/RenderTextureDescriptor.h"
#include "Runtime/Graphics/Texture.h"

struct RenderSurfaceBase;
class ShaderPropertySheet;

// Bits of RenderTexture::SetActive's and SetActiveMRT's caller flags.
enum RenderTextureActivateFlags : uint32_t
{
    kRTActivateKeepViewport = 0x1,   // leave the viewport; resolve every bound multisampled texture
    kRTActivateDontLoadColor = 0x4,  // colour load action "don't care"
    kRTActivateDontLoadDepth = 0x8,  // depth load action "don't care"
    kRTActivateNoAutoResolve = 0x20, // no automatic resolve of targets that stop being bound
};

class RenderTexture : public Texture
{
public:
    typedef Texture Super;

    // Bytes per pixel of each render-texture format (0 to 27) and depth format (0 to 2), for the
    // memory estimate only.
    static constexpr int kFormatCount = 28;

    explicit RenderTexture(MemLabelId label);
    ~RenderTexture() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    /// A render texture made from code: new instance id, reset, woken as created, with the flags.
    static RenderTexture* CreateFromCode(uint32_t hideFlags);

    /// Releases the surfaces, detaches cameras, leaves the list and the registry.
    void CleanupOnMainThread() override;
    /// Clamps the stored description (sizes, samples) and joins the list of render textures.
    void AfterLoad(int mode) override;
    size_t GetRuntimeMemorySize() const override;

    ONDREL_DECLARE_OBJECT_SERIALIZE(RenderTexture)

    // ---- what a texture answers ----
    void ApplySettings() override;
    int GetShadowSamplingMode() const override { return m_Desc.shadowSamplingMode; }
    int GetDataWidth() const override { return m_Desc.width; }
    int GetDataHeight() const override { return m_Desc.height; }
    int GetImageCount() const override;
    int GetDimension() const override { return m_Desc.dimension; }
    bool IsNPOTSupported() const override { return true; }
    bool IsMultisampledBinding() const override { return m_MultisampleBound; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageRef&, int, bool, int) override { return false; }
    bool IsDepthFormat() const { return m_Desc.colorFormat == 1 || m_Desc.colorFormat == 3; }
    bool IsColorMemoryless() const { return (m_Desc.memoryless & 1) != 0; }

    // ---- creation ----
    /// Builds the surfaces from the description; true at once when already created. A refusal
    /// is logged with the instance id and leaves nothing behind.
    bool Create();
    /// Creates the texture when needed; the texture when it has surfaces now, else null.
    static RenderTexture* CreateIfNeeded(RenderTexture* texture);
    /// Destroys the surfaces (warning first when the texture is still bound).
    void Release();
    /// Destroys the surfaces without the bound-target checks.
    void DestroySurfaces();
    /// Drops the surfaces without a device call: they died with the device that made them.
    void ForgetSurfaces();
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
    void GenerateMips();
    /// Tells the device the contents need not be kept (null: the back buffer's surfaces).
    static void DiscardContents(RenderTexture* texture, bool color, bool depth);
    void DiscardContents() { DiscardContents(this, true, true); }
    // Surfaces a load/store hint is about (SetSurfaceHints' mask).
    enum : uint32_t
    {
        kSurfaceHintColor = 0x2,
        kSurfaceHintResolvedColor = 0x4,
        kSurfaceHintDepth = 0x8,
        kSurfaceHintStencil = 0x10,
    };
    /// Tells the device how the masked surfaces of a created texture will be used from now on
    /// (the temporary pool's hand-out); the devices may map the settings to their own load and
    /// store hints. The last value has no device slot yet and is not passed on.
    void SetSurfaceHints(uint32_t surfaces, int setting0, int setting1, int setting2, float scale);
    /// Tells the device the surfaces of a created texture are idle again (given back to the pool).
    void ReleaseSurfaceHints(uint32_t hint);
    /// Copies a rectangle of the active target into the texture (clipped to its size).
    void GrabPixels(int x, int y, int width, int height);
    /// Binds the texture to a texture property of the sheet with scale (1, 1), offset (0, 0).
    void SetToPropertySheet(ShaderPropertySheet& sheet, int propertyID);
    /// The memory the description takes on the device (colour with mips and slices, then depth).
    static int64_t EstimateMemorySize(int width, int height, int slices, int colorFormat, int depthFormat, int dimension, bool mipMaps);

    // ---- the description ----
    const RenderTextureDescriptor& GetDescriptor() const { return m_Desc; }
    int GetWidth() const { return m_Desc.width; }
    int GetHeight() const { return m_Desc.height; }
    int GetAntiAliasing() const { return m_Desc.antiAliasing; }
    int GetVolumeDepth() const { return m_Desc.volumeDepth; }
    int GetColorFormat() const { return m_Desc.colorFormat; }
    int GetDepthFormat() const { return m_Desc.depthFormat; }
    uint32_t GetCreationFlags() const { return m_Desc.flags; }
    bool GetMipMap() const { return (m_Desc.flags & kRTDescMipMap) != 0; }
    int GetScaledWidth() const;
    int GetScaledHeight() const;
    bool UsesSRGBReadWrite() const;
    TextureID GetSecondaryTextureID() const { return m_SecondaryTexID; }
    bool HasSampleableDepth() const { return m_SampleableDepth; }
    int64_t GetMemoryEstimate() const { return m_MemoryEstimate; }

    // Each setter logs its refusal once the surfaces exist (except the shadow sampling mode).
    void SetWidth(int width);
    void SetHeight(int height);
    void SetAntiAliasing(int samples);
    void SetVolumeDepth(int depth);
    void SetColorFormat(int format);
    void SetDepthFormat(int format);
    void SetMipMap(bool mipMap);
    void SetAutoGenerateMips(bool generate);
    void SetSRGBReadWrite(bool sRGB);
    void SetUseDynamicScale(bool scale);
    void SetBindTextureMS(bool bindMS);
    void SetDimension(int dimension);
    void SetShadowSamplingMode(int mode);
    void SetVRUsage(int usage) { m_Desc.vrUsage = usage; }
    void SetMemoryless(uint32_t memoryless) { m_Desc.memoryless = memoryless; }
    void SetRenderTextureDesc(const RenderTextureDescriptor& desc);
    /// The pool's own bit: a reused temporary takes the request's "created on first use" bit.
    void SetCreatedOnFirstUse(bool onFirstUse);

    // ---- target binding ----
    /// Makes `texture`, or the back buffer when null, the device's render target (creating the
    /// texture when needed). True (false only without a device).
    static bool SetActive(RenderTexture* texture, int mipLevel = 0, int cubemapFace = -1, int depthSlice = 0, uint32_t flags = 0);
    /// Binds up to 8 colour surfaces with one depth surface (null entries: the back buffer's).
    static bool SetActiveMRT(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, RenderTexture* const* textures,
        int mipLevel, int cubemapFace, int depthSlice, uint32_t flags);
    /// The render texture owning the device's active colour surface at the index (else the
    /// active depth surface's), or null.
    static RenderTexture* GetActive(int index = 0);
    static void ResolveAntiAliasedSurface(RenderTexture* texture);
    /// True when rendering into the texture must flip the projection (a device sampling top-down).
    static bool NeedsProjectionFlip(const RenderTexture* texture);
    /// The owner of a surface, or null.
    static RenderTexture* FindBySurface(const RenderSurfaceBase* surface);
    /// Makes the back buffer active and releases every render texture.
    static void ReleaseAll();
    /// The bytes all created render textures take, by their estimates.
    static int64_t GetTotalMemoryEstimate();

    // The surfaces (null while not created); read by the camera's target set-up and grabs.
    RenderSurfaceBase* m_ColorSurface = nullptr;
    RenderSurfaceBase* m_ResolveSurface = nullptr;
    RenderSurfaceBase* m_DepthSurface = nullptr;

private:
    // SetActiveMRT's steps, inline in both binding calls so that SetActive's single target
    // compiles to its own straight path.
    static bool BindTargets(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, RenderTexture* const* textures,
        int mipLevel, int cubemapFace, int depthSlice, uint32_t flags);

    void UpdateTexelSize(bool mipMaps);
    bool RefuseOnceCreated(const char* what);
    void Link();
    void Unlink();

    RenderTextureDescriptor m_Desc;
    TextureID m_SecondaryTexID;
    int64_t m_MemoryEstimate = 0;
    bool m_Linked = false;
    bool m_MultisampleBound = false;
    bool m_SampleableDepth = false;
    bool m_StereoFlag1 = false;
    bool m_StereoFlag2 = false;
};

// The record of all render textures: created at device initialisation, freed at teardown.
void CreateRenderTextureList();
void DestroyRenderTextureList();
bool RenderTextureListExists();

// Makes the back buffer active and recreates the surfaces of every created render texture.
void RecreateAllRenderTextures();
// Asks every texture to recreate and/or upload its GPU data again.
void ReloadAllTextures(bool recreate, bool upload, uint32_t flags);
// How many times every texture was asked to reload; a texture compares it with its own.
uint32_t GetTextureReloadGeneration();

// Texture: the abstract base of every sampled image handed to the graphics device. What every
// texture shares: its device identifier, the sampler settings (GLTextureSettings), the usage mode
// and stored colour space shaders decode by, the two stored format-fallback settings, the
// description of pixel data kept in a separate stream of its file, the pending asynchronous
// upload, and the size, shape and binding queries each texture class answers. Also the
// process-wide state quality settings change (anisotropic filtering mode and limits, the number
// of top mip levels every upload skips), the texture registry from device identifier to texture,
// and the built-in default bindings that stand in for a missing texture.
//
// Seams for the texture classes built on this one: a class answers the queries of its data
// (data size, dimension, image count, readability), uploads and unloads itself
// (UploadToGfxDevice, UnloadFromGfxDevice), extracts an image level (ExtractImage), adds its own
// fields to asynchronous upload requests (FillAsyncUploadRequest) and registers every identifier
// it uploads under (RegisterTextureID). Render textures, cubemaps, arrays and volume textures
// override these; Texture2D (Texture2D.h) is the two-dimensional one.
//
// Main thread, except CreateAsyncUploadRequest (the loading thread, before the object is handed
// to the main thread) and the default bindings and pending upload, which any thread may read.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/GLTextureSettings.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/StreamingInfo.h"

class ImageRef;
struct AsyncUploadRequest;

// Texture dimensions; 0 and 1 occur only in shader declarations and bindings.
enum TextureDimension : int32_t
{
    kTexDimNone = 0,
    kTexDimAny = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4,
    kTexDim2DArray = 5,
    kTexDimCubeArray = 6,
};

class Texture : public NamedObject
{
public:
    typedef NamedObject Super;

    /// A device upload in flight: finished once *record no longer equals fence (the request's
    /// sequence number and its value when the upload was queued).
    struct PendingUpload
    {
        const volatile int32_t* record = nullptr;
        int32_t fence = 0;
    };

    explicit Texture(MemLabelId label);
    ~Texture() override;

    const TypeRecord* GetType() const override;
    /// Removes the identifier from the registry and the global property sheet, frees it, sets 0.
    void CleanupOnMainThread() override;
    void CheckConsistency() override;
    /// Usage mode and colour space back to 0.
    void Reset() override;
    /// Renames the device texture (debug label) when the texture has an identifier.
    void SetName(const char* name) override;
    bool IsSpecialAssetClass() const override { return true; }

    ONDREL_DECLARE_OBJECT_SERIALIZE(Texture)

    // ---- what each texture class answers ----
    /// Sends the sampler settings of the texture identifier to the device.
    virtual void ApplySettings();
    /// The identifier to bind (a texture with an alternative GPU copy may answer that one's).
    virtual TextureID GetTextureID() const { return m_TexID; }
    /// The size of the GPU-side texture; the data size unless a texture keeps another.
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    /// 1 / width and 1 / height of the size the device samples; (1, 1) by default.
    virtual Vector2f GetTexelSize() const { return m_TexelSize; }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int CountMipmaps() const { return m_MipCount; }
    /// TextureShadowSamplingMode; 2 (not a shadow sampler) except for depth render textures.
    virtual int GetShadowSamplingMode() const { return kShadowSamplingNone; }
    virtual bool IsNPOTSupported() const { return false; }
    /// Whether a device reload can give the texture its pixels back.
    virtual bool IsReloadable() const { return true; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetImageCount() const { return 1; }
    /// 2 a 2D texture, 3 3D, 4 cube, 5 2D array, 6 cube array.
    virtual int GetDimension() const = 0;
    /// Adds the class's own fields to a request CreateAsyncUploadRequest has filled.
    virtual void FillAsyncUploadRequest(AsyncUploadRequest& request, int callerValue);
    /// Woken after load: registers a streamed texture and forces its upload; false when the
    /// texture is not streamed.
    virtual bool FinishAsyncUpload();
    virtual bool IsReadable() const { return true; }
    virtual void UnloadFromGfxDevice(bool force);
    virtual void UploadToGfxDevice();
    /// One level of one image as plain pixels in the destination (blitted with the BlitMode);
    /// false when the texture cannot give it.
    virtual bool ExtractImage(ImageRef& destination, int blitMode, bool matchLevel, int imageIndex);

    /// Whether the texture must not be bound now (bound as no texture instead).
    virtual bool RefusesBinding() const { return false; }
    /// Whether the texture is bound as a multisampled texture.
    virtual bool IsMultisampledBinding() const { return false; }
    /// A value the texture reports to the device beside its identifier when bound.
    virtual int GetAuxiliaryBindingValue() const { return 0; }

    // ---- stored state ----
    /// The texture's own device identifier; 0 while it has none.
    TextureID GetOwnTextureID() const { return m_TexID; }
    void SetOwnTextureID(TextureID id) { m_TexID = id; }
    void SetTexelSize(const Vector2f& texelSize) { m_TexelSize = texelSize; }
    int GetMipCount() const { return m_MipCount; }

    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    // Each setter stores the value and re-applies the settings only when it changed.
    void SetFilterMode(int mode);
    void SetAnisoLevel(int level);
    /// Sets all three wraps; applies when any of them differed.
    void SetWrapMode(int mode);
    int GetWrapModeU() const { return m_TextureSettings.m_WrapU; }

    /// How the texture's colours are encoded (stored as "m_LightmapFormat"): it picks the
    /// decode values shaders receive beside the texture.
    int GetUsageMode() const { return m_LightmapFormat; }
    void SetUsageMode(int mode);
    /// The colour space the texture's data was authored in (stored as "m_ColorSpace"; 1 sRGB).
    int GetStoredColorSpace() const { return m_ColorSpace; }
    void SetStoredColorSpace(int colorSpace);
    /// Stores the colour space without applying (while a texture is being built).
    void SetStoredColorSpaceNoApply(int colorSpace) { m_ColorSpace = colorSpace; }
    /// The colour space the device receives: the stored one in linear projects, else 0.
    int GetActiveTextureColorSpace() const;

    int GetForcedFallbackFormat() const { return m_ForcedFallbackFormat; }
    bool GetDownscaleFallback() const { return m_DownscaleFallback; }
    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    StreamingInfo& GetStreamData() { return m_StreamData; }
    bool IsStreamed() const { return !m_StreamData.path.empty(); }

    // ---- asynchronous upload of streamed pixels ----
    /// On the loading thread for a streamed texture: fills and queues an upload request and
    /// keeps its handle.
    void CreateAsyncUploadRequest(uint32_t uploadFlags, int callerValue);
    AsyncUploadRequest* GetAsyncUploadRequest() const { return m_AsyncUploadRequest; }
    /// The upload record and fence of a texture (or derived) whose upload is still in flight;
    /// {null, 0} for anything else, null included.
    static PendingUpload GetPendingUpload(const Object* object);
    static bool IsUploadFinished(const volatile int32_t* record, int32_t fence) { return record == nullptr || *record != fence; }
    /// Set by the upload path when it queues the texture's pixels; {null, 0} once done.
    void SetPendingUpload(const volatile int32_t* record, int32_t fence) { m_PendingUpload = PendingUpload{record, fence}; }

    /// Without CPU data and not readable: re-reads a persistent texture from its file (settings
    /// kept), applies the settings and answers true; otherwise false and nothing happens.
    bool ReloadFromDiskKeepingSettings(bool hasCPUData);
    bool IsStoredOnDisk() const;

    // ---- process-wide ----
    /// Creates and frees the texture registry (class initialisation and cleanup).
    static void InitializeClass();
    static void CleanupClass();
    /// Enters the texture under the identifier (an existing entry is kept).
    static void RegisterTextureID(TextureID id, Texture* texture);
    static void UnregisterTextureID(TextureID id);
    static Texture* FindTextureByID(TextureID id);
    static size_t GetRegisteredTextureCount();

    /// Mode 0 off, 1 per texture, 2 forced; sets the limits and re-applies every live texture.
    static void SetGlobalAnisoMode(int mode, bool force);
    static int GetGlobalAnisoMode();
    /// Stores both limits (reporting values outside 1..16).
    static void SetGlobalAnisoLimits(int minAniso, int maxAniso);
    /// The number of top mip levels every upload skips; with reupload every reloadable texture
    /// is uploaded again when it changes.
    static void SetGlobalTextureQuality(int mipSkip, bool reupload);
    static int GetGlobalTextureQuality();
    /// Unloads and/or uploads every live texture (the device layer's reload).
    static void ReloadAllToGfxDevice(bool unload, bool upload, bool force);

protected:
    void SetMipCount(int mipCount) { m_MipCount = mipCount; }
    /// The identifier, taken from the device now when the texture was made before it existed.
    TextureID EnsureTextureID();
    /// A new identifier from the device (0 while there is none).
    static TextureID CreateTextureIDFromDevice();
    /// Applies m_TextureSettings to an identifier with the texture's current answers.
    void ApplySettingsTo(TextureID id, bool nonPowerOfTwo);

    GLTextureSettings m_TextureSettings;
    TextureID m_TexID;
    int32_t m_LightmapFormat = 0;
    int32_t m_ColorSpace = 0;
    int32_t m_ForcedFallbackFormat = 4;
    bool m_DownscaleFallback = false;
    StreamingInfo m_StreamData;

private:
    Vector2f m_TexelSize = {1.0f, 1.0f};
    int m_MipCount = 1;
    PendingUpload m_PendingUpload;
    AsyncUploadRequest* m_AsyncUploadRequest = nullptr;
};

/// The binding that stands in when nothing is bound for a property of the dimension, or with
/// special set the 2D default's second-flag binding (Runtime/Graphics/BuiltinTextures.cpp).
/// Until the built-in textures exist it holds texture 0 (dimension 1, "any", answers a 2D
/// binding; dimensions outside 1 to 6 answer a binding of dimension 0). The record lives as long
/// as the process.
const BuiltinTextureBinding& GetBuiltinDefaultTextureBinding(int dimension, bool special);
/// The identifier of the built-in default texture of the dimension (0 when there is none).
TextureID GetBuiltinDefaultTextureID(int dimension);

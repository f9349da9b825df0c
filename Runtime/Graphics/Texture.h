// Texture: the abstract base of every sampled image handed to the graphics device. This is the
// part every texture shares: its device identifier, the size the device samples (as a texel
// size), its usage mode and stored colour space, and the size, shape and binding queries each
// texture class answers. Also the built-in default texture bindings that stand in for a missing
// texture. Also its mip count and the device upload still in flight, which a loading thread reads
// for a texture it has just loaded. Main thread (the default bindings and the pending upload may
// be read from any thread).
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector2.h"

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
    /// A device upload in flight: finished once *record no longer equals fence.
    struct PendingUpload
    {
        const volatile int32_t* record = nullptr;
        int32_t fence = 0;
    };

    explicit Texture(MemLabelId label) : NamedObject(label) {}
    ~Texture() override;

    const TypeRecord* GetType() const override;

    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetImageCount() const = 0;
    /// 2 a 2D texture, 3 3D, 4 cube, 5 2D array, 6 cube array.
    virtual int GetDimension() const = 0;
    /// The size of the GPU-side texture; the data size unless a texture keeps another.
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }

    /// The identifier to bind (a texture with an alternative GPU copy may answer that one's).
    virtual TextureID GetTextureID() const { return m_TexID; }
    /// Whether the texture must not be bound now (bound as no texture instead).
    virtual bool RefusesBinding() const { return false; }
    /// Whether the texture is bound as a multisampled texture.
    virtual bool IsMultisampledBinding() const { return false; }
    /// A value the texture reports to the device beside its identifier when bound.
    virtual int GetAuxiliaryBindingValue() const { return 0; }

    /// The texture's own device identifier; 0 while it has none.
    TextureID GetOwnTextureID() const { return m_TexID; }
    void SetOwnTextureID(TextureID id) { m_TexID = id; }

    /// 1 / width and 1 / height of the size the device samples; (1, 1) by default.
    const Vector2f& GetTexelSize() const { return m_TexelSize; }
    void SetTexelSize(const Vector2f& texelSize) { m_TexelSize = texelSize; }

    /// How the texture's colours are encoded (stored as "m_LightmapFormat"): it picks the
    /// decode values shaders receive beside the texture.
    int GetUsageMode() const { return m_LightmapFormat; }
    void SetUsageMode(int mode) { m_LightmapFormat = mode; }
    /// The colour space the texture's data was authored in (stored as "m_ColorSpace"; 1 sRGB).
    int GetStoredColorSpace() const { return m_ColorSpace; }
    void SetStoredColorSpace(int colorSpace) { m_ColorSpace = colorSpace; }

    int GetMipCount() const { return m_MipCount; }
    bool HasMipMap() const { return m_MipCount > 1; }

    /// The upload record and fence of a texture (or derived) whose upload is still in flight;
    /// {null, 0} for anything else, null included.
    static PendingUpload GetPendingUpload(const Object* object);
    static bool IsUploadFinished(const volatile int32_t* record, int32_t fence) { return record == nullptr || *record != fence; }
    /// Set by the upload path when it queues the texture's pixels; {null, 0} once done.
    void SetPendingUpload(const volatile int32_t* record, int32_t fence) { m_PendingUpload = PendingUpload{record, fence}; }

protected:
    void SetMipCount(int mipCount) { m_MipCount = mipCount; }

    TextureID m_TexID;
    int32_t m_LightmapFormat = 0;
    int32_t m_ColorSpace = 1;

private:
    Vector2f m_TexelSize = {1.0f, 1.0f};
    int m_MipCount = 1;
    PendingUpload m_PendingUpload;
};

/// The binding that stands in when nothing is bound for a property of the dimension. Until the
/// built-in textures exist it holds texture 0 (dimension 1, "any", answers the 2D binding;
/// dimensions outside 1 to 6 answer a binding of dimension 0). The flag is reserved for the
/// built-in textures' variants. The record lives as long as the process.
const BuiltinTextureBinding& GetBuiltinDefaultTextureBinding(int dimension, bool flag);
/// The identifier of the built-in default texture of the dimension (0 when there is none).
TextureID GetBuiltinDefaultTextureID(int dimension);

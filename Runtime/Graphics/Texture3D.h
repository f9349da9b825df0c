// Texture3D: a volume of width x height x depth texels with a 3D mip chain (level after level,
// each level slice after slice), sampled as one 3D texture. SlicedTexture is what it shares with
// Texture2DArray (Texture2DArray.h): one CPU block of pixels kept only when the texture is
// readable, the uploaded, readable and keep flags, device unload and re-upload, image extraction
// of the first slice, the streamed-data request and the stored form's common checks. Both are
// created by loading and, for the built-in default textures, from code. Main thread, except
// FillAsyncUploadRequest (the loading thread, before the object is handed over).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/String.h"
#include "Runtime/Graphics/Texture.h"

class GfxDevice;

/// Bytes of a 3D chain of `levelCount` levels: every level's width x height x depth texels at the
/// format's bytes per pixel; 0 when the count is not positive.
uint64_t CalculateVolumeMipChainSize(int levelCount, int width, int height, int depth, int format);
/// A CPU block of `size` bytes plus one spare pixel of the format (label Texture, aligned to 32),
/// filled with 0xCD when asked; null when the memory is not there.
uint8_t* AllocateVolumeData(uint64_t size, int format, bool fill);
/// Whether the device cannot sample the compressed format and it must be decoded first.
bool TextureFormatNeedsDecompression(int format);

class SlicedTexture : public Texture
{
public:
    typedef Texture Super;

    explicit SlicedTexture(MemLabelId label);
    ~SlicedTexture() override;

    void CleanupOnMainThread() override;
    void AfterLoad(int mode) override;
    void AfterLoadOnLoadingThread() override;
    size_t GetRuntimeMemorySize() const override { return static_cast<size_t>(m_DataSize); }

    bool IsReloadable() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetImageCount() const override { return m_Depth; }
    bool IsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    /// The top level of the first slice blitted into the destination; false without CPU data.
    bool ExtractImage(ImageRef& destination, int blitMode, bool matchLevel, int imageIndex) override;

    /// Fresh CPU data of the size and format; false with a message (nothing changed) when the
    /// class refuses them, false silently when the memory is not there.
    virtual bool InitTexture(int width, int height, int depth, int format, bool mipChain) = 0;
    /// Sends the CPU data to the device (nothing without device support or CPU data).
    virtual void UploadTexture() = 0;
    /// Regenerates levels 1 and up from level 0 of uncompressed data.
    virtual void RebuildMipMap() = 0;
    /// RebuildMipMap when asked, then UploadTexture.
    void Apply(bool updateMipMaps);
    /// Deletes the device texture when one was uploaded.
    void DeleteGPUTexture();

    int GetDepth() const { return m_Depth; }
    int GetTextureFormat() const { return m_Format; }
    uint8_t* GetImageData() { return m_Data; }
    const uint8_t* GetImageData() const { return m_Data; }
    size_t GetImageDataSize() const { return static_cast<size_t>(m_DataSize); }
    /// Bytes from one top-level slice to the next: a whole chain of an array slice, one slice of
    /// the top level of a volume.
    virtual size_t GetSliceSize() const = 0;
    bool IsUploaded() const { return m_Uploaded; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetKeepDeviceTexture() const { return m_Keep; }
    void SetKeepDeviceTexture(bool keep) { m_Keep = keep; }

protected:
    /// Frees the CPU block (data size 0).
    virtual void FreeImageData();
    /// Installs a new CPU block (freeing the old one and the device texture).
    void InstallImageData(uint8_t* data, uint64_t size);
    /// Reports a stored record that does not hold together and drops the CPU data.
    void ReportInvalidStoredData(const core::string& problem);

    uint8_t* m_Data = nullptr;
    uint64_t m_DataSize = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    int32_t m_Format;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
    bool m_Keep = false;
};

class Texture3D : public SlicedTexture
{
public:
    typedef SlicedTexture Super;
    static constexpr int kMaxSize = 2048;
    static constexpr int kStoredVersion = 2;

    explicit Texture3D(MemLabelId label);
    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    /// Made from code: given an instance id, reset and awoken with the mode.
    static Texture3D* CreateFromCode(int awakeMode, MemLabelId label);
    void Reset() override;

    ONDREL_DECLARE_OBJECT_SERIALIZE(Texture3D)

    int GetDimension() const override { return kTexDim3D; }
    void FillAsyncUploadRequest(AsyncUploadRequest& request, int callerValue) override;

    bool InitTexture(int width, int height, int depth, int format, bool mipChain) override;
    void UploadTexture() override;
    void RebuildMipMap() override;
    size_t GetSliceSize() const override;
};

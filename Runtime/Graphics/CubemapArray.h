// CubemapArray: N cube maps of square faces sharing one edge length, format and mip count (face
// after face, each a whole mip chain; face i is face i mod 6 of cube i / 6), sampled as one cube
// array texture. It keeps its CPU copy only when readable, validates creation against the
// device's limits, rebuilds mip maps of uncompressed data and stores its pixels inline or as a
// stream the asynchronous uploader reads. Main thread, except FillAsyncUploadRequest (the loading
// thread, before the object is handed over).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/String.h"
#include "Runtime/Graphics/Texture.h"

class CubemapArray : public Texture
{
public:
    typedef Texture Super;
    static constexpr int kFaceCount = 6;

    explicit CubemapArray(MemLabelId label);
    ~CubemapArray() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    /// Made from code: given an instance id, reset and awoken with the mode.
    static CubemapArray* CreateFromCode(int awakeMode, MemLabelId label);

    void CleanupOnMainThread() override;
    void AfterLoad(int mode) override;
    void AfterLoadOnLoadingThread() override;
    void Reset() override;
    size_t GetRuntimeMemorySize() const override { return m_DataSize; }

    ONDREL_DECLARE_OBJECT_SERIALIZE(CubemapArray)

    bool IsReloadable() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Width; }
    int GetImageCount() const override { return kFaceCount * m_CubemapCount; }
    int GetDimension() const override { return kTexDimCubeArray; }
    void FillAsyncUploadRequest(AsyncUploadRequest& request, int callerValue) override;
    bool IsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    /// The first face's top level blitted into the destination; false without CPU data.
    bool ExtractImage(ImageRef& destination, int blitMode, bool matchLevel, int imageIndex) override;

    /// Fresh CPU data of `cubemapCount` cubes of width x width (the height is only checked);
    /// every byte 0xFF. False with a message when the device or the sizes refuse it.
    bool InitTexture(int width, int height, int cubemapCount, int format, bool mipChain);
    /// RebuildMipMap when asked, then UploadTexture.
    void Apply(bool updateMipMaps);
    void RebuildMipMap();
    void UploadTexture();
    void DeleteGPUTexture();

    int GetCubemapCount() const { return m_CubemapCount; }
    int GetTextureFormat() const { return m_Format; }
    uint8_t* GetImageData() { return m_Data; }
    uint32_t GetImageDataSize() const { return m_DataSize; }
    uint32_t GetBytesPerFace() const { return m_BytesPerFace; }
    bool IsUploaded() const { return m_Uploaded; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetKeepDeviceTexture(bool keep) { m_Keep = keep; }

private:
    void FreeImageData();

    int32_t m_Width = 0;
    int32_t m_CubemapCount = 0;
    int32_t m_Format;
    uint8_t* m_Data = nullptr;
    uint32_t m_DataSize = 0;
    uint32_t m_BytesPerFace = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
    bool m_Keep = false;
};

// Texture2D: the two-dimensional texture with a CPU copy of its pixels. It owns a shared,
// reference-counted pixel record (Texture2DImageData: one or more images, each a mip chain),
// uploads it under its texture identifier (padding or scaling data whose size the device cannot
// take into a second identifier, skipping top mip levels for the global texture quality and the
// device's size limit, decoding crunched data first), serves the pixel API (pixels, bilinear
// samples, read-back from the render target, apply) and releases its CPU copy after upload when
// it is not readable. Its stored form is in Texture2DTransfer.cpp.
//
// Seams: Cubemap derives from it and replaces the upload, initialisation, mip rebuilding and
// transfer; built-in textures and PNG/JPEG loading create one with InitTexture (Reallocate is the
// same call under the image loader's name) and fill it through GetImageRef; copies and sprites
// read GetTextureID, the GL size and the CPU data; the asynchronous uploader calls
// UploadImageData and SkipMipLevels; the script natives (Runtime/Scripting/TextureBindings.cpp)
// call the pixel API behind the readable check. Main thread, except FillAsyncUploadRequest (the loading
// thread) and UploadImageData when the uploader runs it on the thread that runs the device.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"

class GfxDevice;

// The CPU pixels of a Texture2D, shared by reference between the texture, upload jobs and the
// device's command stream (released in command order with GfxDevice::ReleaseSharedTextureData).
// Image i starts at i * imageSize; level m of an image follows levels 0 to m-1.
struct Texture2DImageData : SharedTextureData
{
    /// allocate: give the record its bytes (image count * image size + the format's padding);
    /// fill: fill them with Texture2D::kUnfilledPixelByte. False sizes give no bytes.
    Texture2DImageData(MemLabelId label, int32_t width, int32_t height, int32_t format, size_t imageSize, int32_t imageCount,
        int32_t mipCount, bool allocate, bool fill);
    ~Texture2DImageData() override;

    /// A private copy (reference count 1) of another record.
    static Texture2DImageData* CreateCopy(const Texture2DImageData& source);

    /// A view of one image level; false for block formats, without bytes or out of range.
    bool GetImageRef(ImageRef& view, int image, int mip);
    uint8_t* GetImageData(int image) { return data.empty() ? nullptr : data.data() + static_cast<size_t>(image) * imageSize; }
    const uint8_t* GetImageData(int image) const { return data.empty() ? nullptr : data.data() + static_cast<size_t>(image) * imageSize; }
    size_t GetTotalImageBytes() const { return imageSize * static_cast<size_t>(imageCount > 0 ? imageCount : 0); }

    MemLabelId label;
    dynamic_array<uint8_t> data;
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
    size_t imageSize = 0; // bytes of one image with its chain
    int32_t imageCount = 0;
    int32_t mipCount = 0;
};

class Texture2D : public Texture
{
public:
    typedef Texture Super;
    using TextureRepresentation = Texture2DImageData;

    /// Creation flags of InitTexture.
    enum InitFlags
    {
        kMipmapMask = 1,
        kNoFillMask = 4,          // the caller overwrites the new pixels
        kKeepDeviceTextureMask = 8, // re-initialising keeps the device texture (only CPU data goes)
        kExternalTextureMask = 16,  // made around a native texture: no CPU data
    };
    static constexpr int kAllocateMipMaps = kMipmapMask;
    static constexpr int kAllocateLeaveUnfilled = kNoFillMask;
    static constexpr int kMaxTextureSize = 16384;
    static constexpr uint8_t kUnfilledPixelByte = 0xCD;

    /// What UploadImageData uploads, in order.
    struct UploadParameters
    {
        TextureID textureID;
        const uint8_t* data = nullptr;
        uint64_t dataSize = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t mipCount = 1;
        int32_t format = 0;
        int32_t forcedFallbackFormat = 4;
        uint32_t uploadFlags = 0;
        int32_t usageMode = 0;
        int32_t colorSpace = 0;
        int32_t globalTextureQuality = 0;
        GfxDevice* device = nullptr;
        bool largerThanData = false;
        bool downscaleFallback = false;
    };

    explicit Texture2D(MemLabelId label);
    ~Texture2D() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    /// Made from code: produced, given an instance id, reset and awoken with the mode.
    static Texture2D* CreateFromCode(int awakeMode, MemLabelId label);

    void CleanupOnMainThread() override;
    void AfterLoad(int mode) override;
    void AfterLoadOnLoadingThread() override;
    void Reset() override;
    size_t GetRuntimeMemorySize() const override { return sizeof(Texture2D); }

    ONDREL_DECLARE_OBJECT_SERIALIZE(Texture2D)

    // ---- Texture ----
    void ApplySettings() override;
    TextureID GetTextureID() const override { return m_UsesSecondTexture ? m_SecondTexID : m_TexID; }
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    Vector2f GetTexelSize() const override;
    bool IsNPOTSupported() const override;
    bool IsReloadable() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetImageCount() const override { return m_TexData != nullptr ? m_TexData->imageCount : 1; }
    int GetDimension() const override { return m_TextureDimension; }
    void FillAsyncUploadRequest(AsyncUploadRequest& request, int mipSkip) override;
    bool FinishAsyncUpload() override;
    bool IsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageRef& destination, int blitMode, bool matchLevel, int imageIndex) override;

    // ---- Texture2D's own ----
    virtual void UploadTexture();
    virtual int GetTextureFormat() const;
    /// Fresh CPU data of the size and format; false (with a message, nothing changed) for a size
    /// out of range, an invalid or unsupported format, or a size that overflows. Mip count -1:
    /// the full chain with kMipmapMask, else 1.
    virtual bool InitTexture(int width, int height, int format, int flags, int imageCount, int mipCount, intptr_t nativeTexture,
        int nativeDimension);
    /// RebuildMipMap, then UploadTexture.
    virtual void UpdateMipsAndUpload();
    virtual void UploadOnly() { UploadTexture(); }
    /// Regenerates levels 1 and up of every image from level 0.
    virtual void RebuildMipMap();

    /// The image loader's name for InitTexture.
    bool Reallocate(int width, int height, int format, int flags, int imageCount, int mipCount, intptr_t nativeTexture, int nativeDimension)
    {
        return InitTexture(width, height, format, flags, imageCount, mipCount, nativeTexture, nativeDimension);
    }
    /// Gives the texture a private copy when its pixels are shared (copy on write).
    void UnshareImageData();
    /// A view of one image level (made unique first); false without pixels, for block formats
    /// and for empty storage.
    bool GetImageRef(int image, int mip, ImageRef& view);
    void RebuildMipMaps() { RebuildMipMap(); }
    void UploadToDevice() { UploadTexture(); }
    void ApplyWithMipMaps() { UpdateMipsAndUpload(); }
    void ApplyWithoutMipMaps() { UploadTexture(); }

    int GetAllocationFlags() const { return m_InitFlags; }
    const Texture2DImageData* GetPixelData() const { return m_TexData; }
    Texture2DImageData* GetPixelData() { return m_TexData; }
    /// Shares another texture's pixels (both then copy on write).
    void SharePixelsOf(Texture2D& other);
    TextureID GetSecondTextureID() const { return m_SecondTexID; }
    bool IsUploaded() const { return m_IsUploaded; }
    bool UsesSecondTexture() const { return m_UsesSecondTexture; }
    bool IsPowerOfTwo() const { return m_PowerOfTwo; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }

    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsDataDiscarded() const { return m_DataDiscarded; }
    bool IgnoresReload() const { return m_DataDiscarded; }
    /// What the script apply call does when asked to make the texture no longer readable.
    void MarkNonReadable()
    {
        m_IsReadable = false;
        m_DataDiscarded = true;
    }

    // ---- pixel API (Texture2DPixels.cpp) ----
    /// CPU data with a non-zero size; else one error per text and texture.
    bool CheckReadable();
    bool GetPixels(int x, int y, int width, int height, int mip, ColorRGBAf* colors, int image = 0);
    bool GetPixels32(int x, int y, int width, int height, int mip, ColorRGBA32* colors, int image = 0);
    void SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBAf* colors, int mip, int image = 0);
    void SetPixels32(int mip, const ColorRGBA32* colors, int colorCount);
    /// White on any failure.
    ColorRGBAf GetPixelBilinear(int image, float u, float v);
    /// Flags: low byte the read image is upside down, high byte rebuild the mip levels after.
    void ReadPixels(int image, int x, int y, int width, int height, int destinationX, int destinationY, int flags);
    /// Pushes the CPU data to the device; makeNoLongerReadable drops it after the upload.
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);

    // ---- shared with the asynchronous uploader and the other texture classes ----
    /// One axis of the device size: rounded to the block edge, then to a power of two where
    /// the device needs it.
    static int ComputeGLSize(int size, bool mipChain, int format);
    static bool IsNPOTAllowed(bool mipChain);
    /// Uploads one prepared image; false for failed Crunch decoding or crunched data without bytes.
    static bool UploadImageData(const UploadParameters& parameters);
    /// Moves data, width and height past skipped top levels; whether the result fits the device.
    static bool SkipMipLevels(int skip, int format, int mipCount, const uint8_t*& data, int& width, int& height, int& skipped,
        bool largerThanData);
    /// The same on a byte offset (a position in a file).
    static bool SkipMipLevels(int skip, int format, int mipCount, uint64_t& offset, int& width, int& height, int& skipped,
        bool largerThanData);
    /// The number of halvings from the source size to the destination size (at least 0).
    static int CountMipLevelsBetween(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight);

protected:
    /// For classes that upload their pixels their own way (cube maps): the device texture
    /// exists and is deleted when the texture unloads.
    void SetUploaded(bool uploaded) { m_IsUploaded = uploaded; }

    /// Drops the texture's reference to its CPU data (freed when it was the last).
    void ReleaseTexData();

private:
    void UnloadFromDevice();
    /// P for the texture identifier, S for the second one (a reference taken on each); false
    /// (nothing taken) when crunched data that needs padding cannot be decoded.
    bool PrepareUploadImages(Texture2DImageData*& p, Texture2DImageData*& s);
    /// Uploads one prepared image under the identifier, registers it and applies the settings.
    bool UploadPrepared(const Texture2DImageData& image, TextureID id, uint32_t uploadFlags, bool larger, int mipCount, GfxDevice& device);
    int GetFormatOrDefault() const;
    /// The stored record of a reader: checked before anything is allocated.
    template<class TransferFunction>
    void TransferImageData(TransferFunction& transfer, int32_t width, int32_t height, int32_t format, int32_t completeImageSize,
        int32_t mipCount, int32_t imageCount);
    bool PassesPixelChecks(int mip, int image, const char* operation);
    void UpdatePowerOfTwo();

    Texture2DImageData* m_TexData = nullptr;
    int32_t m_TextureDimension = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_TextureFormat = -1;
    int32_t m_CompleteImageSize = 0;
    int32_t m_ImageCount = 0;
    int32_t m_GLWidth = 0;
    int32_t m_GLHeight = 0;
    int32_t m_InitFlags = 0;
    bool m_PowerOfTwo = true;
    bool m_IsUploaded = false;
    bool m_UsesSecondTexture = false;
    bool m_IsReadable = true;
    bool m_DataDiscarded = false;
    TextureID m_SecondTexID;
};

/// Bytes of one image level of the format (0 when a size is not positive).
size_t ImageSizeInBytes(int width, int height, int format);
/// Bytes of every level down to 1 x 1.
size_t MipChainSizeInBytes(int width, int height, int format);
/// Whether the device reports it can sample the format (GraphicsCaps' per-format entry).
bool IsTextureFormatSupportedOnDevice(int format);
/// The memory label of a texture's pixel record: the object's label when it is TextureCache,
/// else Texture.
MemLabelId GetTextureImageDataLabel(MemLabelId objectLabel);

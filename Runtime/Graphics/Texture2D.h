// Texture2D: a two-dimensional texture with its CPU-side pixels: a shared, reference-counted
// pixel record (one or more images, each a mip chain) that copies are made from on first write,
// reallocation to a new size and format, views of one image level, mip rebuilding and the upload
// to the graphics device. Main thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture.h"

class Texture2D : public Texture
{
public:
    /// Allocation flags of Reallocate.
    enum AllocationFlags
    {
        kAllocateMipMaps = 1,
        kAllocateLeaveUnfilled = 4, // the caller overwrites the new pixels
    };
    static constexpr int kMaxTextureSize = 16384;
    static constexpr uint8_t kUnfilledPixelByte = 0xCD;

    /// The CPU pixels, shared between textures until one writes.
    struct TextureRepresentation
    {
        explicit TextureRepresentation(MemLabelId label_) : label(label_), data(label_) {}
        MemLabelId label;
        std::atomic<int> referenceCount{1};
        dynamic_array<uint8_t> data;
        int32_t width = 0;
        int32_t height = 0;
        int32_t format = 0;
        size_t imageSize = 0; // bytes of one image with its chain
        int32_t imageCount = 0;
        int32_t mipCount = 0;
    };

    explicit Texture2D(MemLabelId label);
    ~Texture2D() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetImageCount() const override { return m_Pixels != nullptr ? m_Pixels->imageCount : 1; }
    int GetDimension() const override { return kTexDim2D; }

    /// Takes a new size, format and flags with fresh CPU pixels; false (with a message, nothing
    /// changed) for a size out of range, an invalid or unsupported format, or a size that
    /// overflows. Mip count -1: the full chain with kAllocateMipMaps, else 1.
    bool Reallocate(int width, int height, int format, int flags, int imageCount, int mipCount, intptr_t nativeTexture, int deviceValue);
    /// Gives the texture a private copy when its pixels are shared.
    void UnshareImageData();
    /// A view of one image level (made unique first); false without pixels, for block formats
    /// and for empty storage.
    bool GetImageRef(int image, int mip, ImageRef& view);

    /// The CPU pixels' format when there are pixels, else the stored format (-1 counts as 5).
    int GetTextureFormat() const;
    int GetAllocationFlags() const { return m_AllocationFlags; }
    const TextureRepresentation* GetPixelData() const { return m_Pixels; }
    /// Shares another texture's pixels (both then copy on write).
    void SharePixelsOf(Texture2D& other);

    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IgnoresReload() const { return m_IgnoreMasterTextureLimit; }
    /// What the script apply call does when asked to make the texture no longer readable.
    void MarkNonReadable()
    {
        m_IsReadable = false;
        m_IgnoreMasterTextureLimit = true;
    }

    void ApplyWithMipMaps();
    void ApplyWithoutMipMaps() { UploadToDevice(); }
    /// Regenerates every image's lower levels from level 0 when there is a chain.
    void RebuildMipMaps();
    /// Uploads the CPU pixels; a texture that is not readable drops them afterwards.
    void UploadToDevice();

private:
    void ReleasePixels();

    TextureRepresentation* m_Pixels = nullptr;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_StoredFormat = -1;
    int32_t m_AllocationFlags = 0;
    bool m_IsReadable = true;
    bool m_IgnoreMasterTextureLimit = false;
};

/// Bytes of one image level of the format (0 when a size is not positive).
size_t ImageSizeInBytes(int width, int height, int format);
/// Bytes of every level down to 1 x 1.
size_t MipChainSizeInBytes(int width, int height, int format);
/// Whether the device can sample the format; block formats wait for the device's own answer.
bool IsTextureFormatSupportedOnDevice(int format);

// Texture3D and Texture2DArray: a volume of width x height x depth texels sampled as one 3D
// texture, and N slices of one size sampled as one 2D array texture. The engine makes them from
// code for its built-in default textures; this is the part of the classes those need: one level
// of CPU pixels, the device upload and the size queries. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Graphics/Texture.h"

// What both classes share: a single level of `depth` slices (the depth of a volume or the slice
// count of an array) in one buffer.
class SlicedTexture : public Texture
{
public:
    typedef Texture Super;

    explicit SlicedTexture(MemLabelId label) : Texture(label), m_Data(label) {}

    /// One level of the size and format, filled with zeros; false (nothing changed) for sizes
    /// below 1 or past the texture limit, block formats and sizes that overflow.
    bool InitTexture(int width, int height, int depth, int format);
    void CleanupOnMainThread() override;

    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetImageCount() const override { return m_Depth; }
    int GetDepth() const { return m_Depth; }
    int GetTextureFormat() const { return m_Format; }
    uint8_t* GetImageData() { return m_Data.empty() ? nullptr : m_Data.data(); }
    size_t GetImageDataSize() const { return m_Data.size(); }
    size_t GetSliceSize() const { return m_Depth > 0 ? m_Data.size() / static_cast<size_t>(m_Depth) : 0; }
    bool IsUploaded() const { return m_Uploaded; }

    /// Sends the pixels to the device under the texture's identifier and applies the settings.
    void UploadTexture();

protected:
    virtual void UploadData(GfxDevice& device, TextureID id) = 0;

    dynamic_array<uint8_t> m_Data;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    int32_t m_Format = 0;
    bool m_Uploaded = false;
};

class Texture3D : public SlicedTexture
{
public:
    explicit Texture3D(MemLabelId label) : SlicedTexture(label) {}
    const TypeRecord* GetType() const override;
    /// Made from code: given an instance id, reset and awoken with the mode.
    static Texture3D* CreateFromCode(int awakeMode, MemLabelId label);
    size_t GetRuntimeMemorySize() const override { return sizeof(Texture3D); }
    int GetDimension() const override { return kTexDim3D; }

protected:
    void UploadData(GfxDevice& device, TextureID id) override;
};

class Texture2DArray : public SlicedTexture
{
public:
    explicit Texture2DArray(MemLabelId label) : SlicedTexture(label) {}
    const TypeRecord* GetType() const override;
    static Texture2DArray* CreateFromCode(int awakeMode, MemLabelId label);
    size_t GetRuntimeMemorySize() const override { return sizeof(Texture2DArray); }
    int GetDimension() const override { return kTexDim2DArray; }

protected:
    void UploadData(GfxDevice& device, TextureID id) override;
};

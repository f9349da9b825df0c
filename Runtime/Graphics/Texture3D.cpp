#include "Runtime/Graphics/Texture3D.h"

#include <limits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace Texture3DDetail
{
template<class T>
T* CreateFromCode(int awakeMode, MemLabelId label)
{
    T* texture = ONDREL_NEW(T, label)(label);
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->AfterLoad(awakeMode);
    return texture;
}
} // namespace Texture3DDetail

bool SlicedTexture::InitTexture(int width, int height, int depth, int format)
{
    if (width < 1 || height < 1 || depth < 1 || width > Texture2D::kMaxTextureSize || height > Texture2D::kMaxTextureSize ||
        depth > Texture2D::kMaxTextureSize)
    {
        ErrorStringObject("Texture has out of range width / height / depth", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format) || IsCompressedTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(GetRowBytesFromWidthAndFormat(width, format)) * static_cast<uint64_t>(height) *
        static_cast<uint64_t>(depth);
    if (size == 0 || size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return false;
    m_Data.resize_initialized(static_cast<size_t>(size), 0);
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    SetMipCount(1);
    SetTexelSize(Vector2f(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height)));
    return true;
}

void SlicedTexture::UploadTexture()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || m_Data.empty())
        return;
    const TextureID id = EnsureTextureID();
    UploadData(*device, id);
    m_Uploaded = true;
    RegisterTextureID(id, this);
    ApplySettings();
    device->SetTextureName(id, GetName());
}

void SlicedTexture::CleanupOnMainThread()
{
    if (m_Uploaded)
    {
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->DeleteTexture(m_TexID);
        m_Uploaded = false;
    }
    Super::CleanupOnMainThread();
}

const TypeRecord* Texture3D::GetType() const
{
    return &ClassType::Texture3D;
}

Texture3D* Texture3D::CreateFromCode(int awakeMode, MemLabelId label)
{
    return Texture3DDetail::CreateFromCode<Texture3D>(awakeMode, label);
}

void Texture3D::UploadData(GfxDevice& device, TextureID id)
{
    device.UploadTexture3D(id, m_Data.data(), m_Data.size(), m_Width, m_Height, m_Depth, m_Format, 1, 0);
}

const TypeRecord* Texture2DArray::GetType() const
{
    return &ClassType::Texture2DArray;
}

Texture2DArray* Texture2DArray::CreateFromCode(int awakeMode, MemLabelId label)
{
    return Texture3DDetail::CreateFromCode<Texture2DArray>(awakeMode, label);
}

void Texture2DArray::UploadData(GfxDevice& device, TextureID id)
{
    device.UploadTexture2DArray(id, m_Data.data(), m_Data.size(), GetSliceSize(), m_Width, m_Height, m_Depth, m_Format, 1, 0);
}

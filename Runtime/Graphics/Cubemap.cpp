#include "Runtime/Graphics/Cubemap.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"

Cubemap::Cubemap(MemLabelId label) : Texture2D(label) {}

Cubemap::~Cubemap() = default;

const TypeRecord* Cubemap::GetType() const
{
    return &ClassType::Cubemap;
}

Cubemap* Cubemap::CreateFromCode(int awakeMode, MemLabelId label)
{
    Cubemap* texture = ONDREL_NEW(Cubemap, label)(label);
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->AfterLoad(awakeMode);
    return texture;
}

bool Cubemap::InitTexture(int width, int height, int format, int flags, int imageCount, int mipCount, intptr_t nativeTexture,
    int nativeDimension)
{
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    if (imageCount != kFaceCount)
    {
        ErrorStringObject("Cubemap needs six faces", GetInstanceID());
        return false;
    }
    return Super::InitTexture(width, height, format, flags, imageCount, mipCount, nativeTexture, nativeDimension);
}

void Cubemap::UploadTexture()
{
    const Texture2DImageData* data = GetPixelData();
    if (data == nullptr || data->data.empty())
    {
        ErrorStringObject("No texture data available to upload", GetInstanceID());
        return;
    }
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || data->width == 0)
        return;
    const TextureID id = EnsureTextureID();
    device->UploadTextureCube(id, data->data.data(), data->GetTotalImageBytes(), data->imageSize, data->width, data->format,
        data->mipCount, 0);
    SetUploaded(true);
    RegisterTextureID(id, this);
    ApplySettings();
    device->SetTextureName(id, GetName());
}

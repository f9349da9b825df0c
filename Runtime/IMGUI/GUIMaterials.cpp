// The GUI's clip texture: 16 x 16 alpha texels, opaque inside and transparent on the one-texel
// border, so a quad sampled through the clip texture matrix is masked to the clip rect. Made on
// first use and kept until the GUI's clean-up.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/GLTextureSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/IMGUI/GUIStyle.h"

namespace
{
constexpr int kClipTextureSize = 16;
constexpr uint32_t kClipTextureHideFlags = 125;
int32_t g_ClipTextureID = 0;
} // namespace

Texture2D* GetGUIClipTexture()
{
    if (g_ClipTextureID != 0)
        if (Object* existing = Object::IDToPointer(g_ClipTextureID))
            return static_cast<Texture2D*>(existing);
    Object* object = Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    Texture2D* texture = static_cast<Texture2D*>(object);
    if (!texture->InitTexture(kClipTextureSize, kClipTextureSize, kTexFormatAlpha8, 0, 1, 1, 0, 0) || texture->GetPixelData() == nullptr)
    {
        DestroyObjectHighLevel(texture);
        return nullptr;
    }
    uint8_t* texels = texture->GetPixelData()->GetImageData(0);
    for (int y = 0; y < kClipTextureSize; ++y)
        for (int x = 0; x < kClipTextureSize; ++x)
        {
            const bool border = x == 0 || y == 0 || x == kClipTextureSize - 1 || y == kClipTextureSize - 1;
            texels[y * kClipTextureSize + x] = border ? 0 : 255;
        }
    texture->SetName("OndrelGUIClip");
    texture->SetHideFlags(kClipTextureHideFlags);
    texture->SetFilterMode(kTexFilterNearest);
    texture->SetWrapMode(kTexWrapClamp);
    g_ClipTextureID = texture->GetInstanceID();
    return texture;
}

void ReleaseGUIClipTexture()
{
    if (g_ClipTextureID != 0)
        if (Object* existing = Object::IDToPointer(g_ClipTextureID))
            DestroyObjectHighLevel(existing);
    g_ClipTextureID = 0;
}

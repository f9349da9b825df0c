// The GUI's clip texture and its four materials. The clip texture is 16 x 16 alpha texels,
// opaque inside and transparent on the one-texel border, so a quad sampled through the clip
// texture matrix is masked to the clip rect. The materials are made from their shaders (looked up
// by name) on first use; each carries the clip texture. All are kept until the GUI's clean-up.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/GLTextureSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Camera/GUITexture.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUITextureDrawing.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr int kClipTextureSize = 16;
constexpr uint32_t kClipTextureHideFlags = 125;
int32_t g_ClipTextureID = 0;
[[maybe_unused]] const bool g_ClipTextureIDForgotten = RegisterRunTimeIDCache(&g_ClipTextureID);

constexpr const char* kGUIMaterialShaders[3] = {"Hidden/Internal-GUITextureClip", "Hidden/Internal-GUITextureClipText",
    "Hidden/Internal-GUITextureBlit"};
// By instance id: a material destroyed behind the GUI's back (a scene sweep, a test's clean-up) is
// made again rather than used after it went.
int32_t g_GUIMaterialIDs[3] = {0, 0, 0};
[[maybe_unused]] const bool g_GUIMaterialIDsForgotten = RegisterRunTimeIDCache(g_GUIMaterialIDs, 3);

Material* GUIMaterialByID(int32_t id)
{
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    return object != nullptr && object->IsDerivedFrom(&ClassType::Material) ? static_cast<Material*>(object) : nullptr;
}

Material* GetOrMakeGUIMaterial(GUIMaterialKind kind)
{
    const int index = static_cast<int>(kind);
    if (index < 0 || index > 3)
        return nullptr;
    // The rounded rect's material is the graphics side's own (same shader, no clip texture read).
    if (kind == GUIMaterialKind::kRoundedRect)
        return GetGUIRoundedRectMaterial();
    if (Material* existing = GUIMaterialByID(g_GUIMaterialIDs[index]))
        return existing;
    g_GUIMaterialIDs[index] = 0;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(kGUIMaterialShaders[index]) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kBuiltinMaterialHideFlags);
    if (material == nullptr)
        return nullptr;
    g_GUIMaterialIDs[index] = material->GetInstanceID();
    if (Texture2D* clip = GetGUIClipTexture())
        material->SetTexture(MakePropertyNameNow("_GUIClipTexture"), clip);
    return material;
}
} // namespace

Material* GetGUIMaterial(GUIMaterialKind kind)
{
    return GetOrMakeGUIMaterial(kind);
}

Material* GetGUITextureClipMaterial()
{
    return GetOrMakeGUIMaterial(GUIMaterialKind::kTextureClip);
}

Material* GetGUITextureClipTextMaterial()
{
    return GetOrMakeGUIMaterial(GUIMaterialKind::kTextureClipText);
}

Material* GetGUITextureBlitMaterial()
{
    return GetOrMakeGUIMaterial(GUIMaterialKind::kTextureBlit);
}

void ReleaseGUIMaterials()
{
    for (int32_t& id : g_GUIMaterialIDs)
    {
        if (Material* material = GUIMaterialByID(id))
            DestroyObjectHighLevel(material, true);
        id = 0;
    }
}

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
    texture->Apply(false, false); // onto the device, when there is one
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

#include "Runtime/IMGUI/GUITextureDrawing.h"

#include <cmath>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/GUITexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Utilities/Format.h"

namespace
{
GUIDrawRecorder* g_Recorder = nullptr;
Rectf g_ClipRect = {0.0f, 0.0f, 0.0f, 0.0f};
bool g_MissingShaderLogged[4] = {false, false, false, false};

Texture* ResolveGUITexture(int32_t textureID)
{
    if (textureID == kGUIWhiteTextureID)
        return GetBuiltinWhiteTexture();
    Object* object = textureID != 0 ? Object::IDToPointer(textureID) : nullptr;
    return object != nullptr && object->IsDerivedFrom(&ClassType::Texture) ? static_cast<Texture*>(object) : nullptr;
}

// The material a device draw uses; a missing shader is reported once per material kind.
Material* DeviceMaterial(GUIMaterialKind kind)
{
    Material* material = GetGUIMaterial(kind);
    const int index = static_cast<int>(kind);
    if (material == nullptr && index >= 0 && index < 4 && !g_MissingShaderLogged[index])
    {
        static const char* const kNames[4] = {"Hidden/Internal-GUITextureClip", "Hidden/Internal-GUITextureClipText",
            "Hidden/Internal-GUITextureBlit", "Hidden/Internal-GUIRoundedRect"};
        ErrorString(Format("GUI drawing: the shader \"%s\" is missing", kNames[index]));
        g_MissingShaderLogged[index] = true;
    }
    return material;
}
} // namespace

GUIDrawRecorder* SetGUIDrawRecorder(GUIDrawRecorder* recorder)
{
    GUIDrawRecorder* previous = g_Recorder;
    g_Recorder = recorder;
    return previous;
}

void DrawGUITexture(const Rectf& screenRect, int32_t textureID, const Rectf& sourceRect, int32_t left, int32_t right, int32_t top,
    int32_t bottom, const ColorRGBAf& color, GUIMaterialKind material)
{
    if (textureID == 0)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    if (g_Recorder != nullptr)
        g_Recorder->OnTexture(GUITextureDraw{screenRect, textureID, sourceRect, left, right, top, bottom, color, material, g_ClipRect});
    if (GetGfxDevice() == nullptr)
        return;
    Texture* texture = ResolveGUITexture(textureID);
    if (texture == nullptr)
        return; // an image or background that went since it was resolved: nothing to draw
    Material* deviceMaterial = DeviceMaterial(material);
    if (deviceMaterial == nullptr)
        return;
    ::DrawGUITexture(screenRect, texture, sourceRect, left, right, top, bottom, ColorRGBA32(color), 1.0f, Vector4f(0.0f, 0.0f, 0.0f, 0.0f),
        Vector4f(0.0f, 0.0f, 0.0f, 0.0f), deviceMaterial, -1);
}

void DrawGUIText(const TextRendering::TextMeshGenerator& generator, Vector2f position, int32_t fontTextureID)
{
    if (g_Recorder != nullptr)
        g_Recorder->OnText(GUITextDraw{&generator, position, fontTextureID, g_ClipRect});
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* context = GetSharedPassContext();
    Mesh* mesh = generator.GetMesh();
    if (device == nullptr || context == nullptr || mesh == nullptr)
        return;
    Material* material = DeviceMaterial(GUIMaterialKind::kTextureClipText);
    if (material == nullptr)
        return;
    material->SetColor(MakePropertyNameNow("_Color"), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    material->SetTexture(MakePropertyNameNow("_MainTex"), ResolveGUITexture(fontTextureID));
    // The mesh is laid out from its own origin: the view matrix places it, so the clip texture
    // matrix (in GUI coordinates) still applies to the view-space position.
    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    Matrix4x4f view;
    view.SetTranslate(Vector3f(position.x, position.y, 0.0f));
    device->SetViewMatrix(view);
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
    {
        if (material->SetPass(pass, *context, 0) < 0)
            continue;
        DrawUtil::DrawMeshRaw(*mesh, -1, MathConstants::Identity4x4());
    }
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
}

void ResetGUIDrawingMessages()
{
    for (bool& logged : g_MissingShaderLogged)
        logged = false;
}

void SetCurrentGUIClipRect(const Rectf& rect)
{
    g_ClipRect = rect;
}

const Rectf& GetCurrentGUIClipRect()
{
    return g_ClipRect;
}

Rectf GUIRoundRectToPixels(const Rectf& r)
{
    const float x0 = std::round(r.x), y0 = std::round(r.y);
    const float x1 = std::round(r.x + r.width), y1 = std::round(r.y + r.height);
    return Rectf{x0, y0, x1 - x0, y1 - y0};
}

Vector2f GUIRoundPointToPixels(Vector2f p)
{
    return Vector2f(std::round(p.x), std::round(p.y));
}

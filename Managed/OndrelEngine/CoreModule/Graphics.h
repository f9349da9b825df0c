// Immediate drawing from scripts: OndrelEngine.Graphics (GUI texture drawing, blits with or
// without a material, the instanced-draw limit), the argument block Internal_DrawTextureArguments,
// and OndrelEngine.GL (immediate geometry and the matrix stack). Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Material.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"

namespace OndrelEngine
{
struct Internal_DrawTextureArguments
{
    using Self = Internal_DrawTextureArguments;
    Rect screenRect;
    Rect sourceRect; // in texture-normalised units
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    Color32 color;
    Vector4 borderWidths;
    Vector4 cornerRadiuses;
    int32_t pass; // negative: all passes
    mr::Ref<Texture> texture;
    mr::Ref<Material> mat; // none: the engine's GUI texture material
};

class Graphics : public mr::Object
{
    MR_CLASS(Graphics, mr::Object)

    struct Statics
    {
        int32_t kMaxDrawMeshInstanceCount;
    };
    MR_STATICS(Statics)

public:
    static void cctor() { StaticsStorage().kMaxDrawMeshInstanceCount = Internal_GetMaxDrawMeshInstanceCount(); }
    static int32_t MaxDrawMeshInstanceCount() { return S().kMaxDrawMeshInstanceCount; }

    static int32_t Internal_GetMaxDrawMeshInstanceCount();
    static void Internal_DrawTexture(Internal_DrawTextureArguments& args);
    // Same source and destination: nothing drawn.
    static void Blit(mr::Ref<Texture> source, mr::Ref<RenderTexture> dest);
    // All passes.
    static void Blit(mr::Ref<Texture> source, mr::Ref<RenderTexture> dest, mr::Ref<Material> mat) { Blit(source, dest, mat, -1); }
    static void Blit(mr::Ref<Texture> source, mr::Ref<RenderTexture> dest, mr::Ref<Material> mat, int32_t pass)
    {
        Internal_BlitMaterial(source, dest, mat, pass, true);
    }
    static void BlitMultiTap(mr::Ref<Texture> source, mr::Ref<RenderTexture> dest, mr::Ref<Material> mat, mr::Array<Vector2> offsets)
    {
        Internal_BlitMultiTap(source, dest, mat, offsets);
    }

    static void Internal_BlitMaterial(mr::Ref<Texture> source, mr::Ref<RenderTexture> dest, mr::Ref<Material> mat, int32_t pass, bool setRT);
    static void INTERNAL_CALL_Internal_BlitMaterial(mr::Ref<Texture> source, mr::Ref<RenderTexture> dest, mr::Ref<Material> mat, int32_t pass,
        bool setRT, Vector2& scale, Vector2& offset);
    static void Internal_BlitMultiTap(mr::Ref<Texture> source, mr::Ref<RenderTexture> dest, mr::Ref<Material> mat, mr::Array<Vector2> offsets);
};

class GL : public mr::Object
{
    MR_CLASS(GL, mr::Object)
public:
    // The primitive modes of Begin.
    static constexpr int32_t LINES = 1;
    static constexpr int32_t LINE_STRIP = 2;
    static constexpr int32_t TRIANGLES = 4;
    static constexpr int32_t TRIANGLE_STRIP = 5;
    static constexpr int32_t QUADS = 7;

    static void Vertex3(float x, float y, float z);
    static void TexCoord3(float x, float y, float z);
    static void TexCoord2(float x, float y) { TexCoord3(x, y, 0.0f); }
    static void ImmediateColor(float r, float g, float b, float a);
    static void Color(OndrelEngine::Color c) { ImmediateColor(c.r, c.g, c.b, c.a); }
    static void PushMatrix();
    static void PopMatrix();
    static void LoadOrtho();
    // ArgumentException for a mode other than the five above.
    static void Begin(int32_t mode);
    static void End();
};
} // namespace OndrelEngine

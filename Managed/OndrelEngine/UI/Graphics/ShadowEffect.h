// OndrelEngine.UI.ShadowEffect: a mesh effect that draws, behind its graphic's triangles, a copy
// shifted by an offset in one flat colour. The outline effect derives from it and calls its copy
// step four times. Main thread.
#pragma once

#include "Managed/OndrelEngine/UI/Graphics/BaseMeshEffect.h"

namespace OndrelEngine::UI
{
namespace ShadowEffectText
{
inline constexpr const char* kBadRange = "A shadow copy of the vertices {1} to {2} of {3} was asked for on {0}; the range was clamped to the list.";
inline constexpr float kOffsetLimit = 600.0f;
} // namespace ShadowEffectText

class ShadowEffect : public BaseMeshEffect
{
    MR_CLASS(ShadowEffect, BaseMeshEffect)
public:
    using VertexList = System::Collections::Generic::List<UIVertex>;

    Color shadowColor;
    Vector2 shadowOffset; // each component within [-600, 600]
    bool multiplyByGraphicAlpha;
    bool badRangeLogged;

    void ctor();

    Color get_shadowColor() { return shadowColor; }
    // Stored without a change test; the graphic rebuilds.
    void set_shadowColor(Color value);
    Vector2 get_shadowOffset() { return shadowOffset; }
    // Clamped to [-600, 600] per component (a component that is not a number is stored as 0); an
    // unchanged value marks nothing.
    void set_shadowOffset(Vector2 value);
    bool get_multiplyByGraphicAlpha() { return multiplyByGraphicAlpha; }
    void set_multiplyByGraphicAlpha(bool value);

    // Turns the vertices start to end - 1 into shifted copies in the shadow colour and appends the
    // untouched vertices after the list's end, so the copy draws first and the source on top. The
    // range is clamped to [0, count].
    void AppendShadowCopy(mr::Ref<VertexList> vertices, Color32 color, int32_t start, int32_t end, float dx, float dy);
    // The same, for callers of the older name.
    void ApplyShadow(mr::Ref<VertexList> vertices, Color32 color, int32_t start, int32_t end, float dx, float dy)
    {
        AppendShadowCopy(vertices, color, start, end, dx, dy);
    }
    void ModifyMesh(mr::Ref<VertexHelper> builder) override;

    // The builder's ExportTriangleList and AddTriangleList, done on its channels in place (the
    // effects' hot path): one record per index into the list, and the content replaced by the
    // records as a plain triangle list.
    static void ExportTriangles(mr::Ref<VertexHelper> builder, mr::Ref<VertexList> list);
    static void ReplaceWithTriangles(mr::Ref<VertexHelper> builder, mr::Ref<VertexList> list);
};
} // namespace OndrelEngine::UI

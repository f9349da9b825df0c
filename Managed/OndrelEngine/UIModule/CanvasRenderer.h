// OndrelEngine.CanvasRenderer: the engine component that hands one UI element's mesh, materials,
// textures, tint and clipping to its canvas; and the whole-list conversions between UI vertex
// records and vertex channel lists, which run in the engine (one call per list, never per vertex;
// the lists pass through unchanged and unchecked). Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Component.h"
#include "Managed/OndrelEngine/CoreModule/Material.h"
#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Managed/OndrelEngine/CoreModule/Mesh.h"
#include "Managed/OndrelEngine/CoreModule/Texture.h"
#include "Managed/OndrelEngine/TextRenderingModule/UIVertex.h"
#include "Managed/OndrelEngine/UIModule/UIModuleAssembly.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
class CanvasRenderer : public Component
{
    MR_CLASS(CanvasRenderer, Component)
public:
    void ctor() { Base::ctor(); }

    // The renderer takes the mesh's content at this call (one mesh is reused for every renderer).
    void SetMesh(mr::Ref<Mesh> mesh);
    void SetMaterial(mr::Ref<Material> material, int32_t index);
    // Slot 0 gets the material and the main texture is set; the material count becomes at least 1
    // (written even when unchanged).
    void SetMaterial(mr::Ref<Material> material, mr::Ref<Texture> texture);
    // The per-element, per-frame accessors are inlined at their callers: a call is then one load
    // of the binding's slot and one call of the native.
    [[gnu::always_inline]] void set_materialCount(int32_t value)
    {
        MR_ICALL("OndrelEngine.CanvasRenderer::set_materialCount(System.Int32)", void (*)(mr::Ref<CanvasRenderer>, int32_t))(
            mr::Ref<CanvasRenderer>(this), value);
    }
    [[gnu::always_inline]] int32_t get_materialCount()
    {
        return MR_ICALL("OndrelEngine.CanvasRenderer::get_materialCount()", int32_t (*)(mr::Ref<CanvasRenderer>))(mr::Ref<CanvasRenderer>(this));
    }
    void set_popMaterialCount(int32_t value);
    void SetPopMaterial(mr::Ref<Material> material, int32_t index);
    void set_hasPopInstruction(bool value);
    void SetTexture(mr::Ref<Texture> texture);
    void SetAlphaTexture(mr::Ref<Texture> texture);
    void Clear();
    [[gnu::always_inline]] bool get_cull()
    {
        return MR_ICALL("OndrelEngine.CanvasRenderer::get_cull()", bool (*)(mr::Ref<CanvasRenderer>))(mr::Ref<CanvasRenderer>(this));
    }
    [[gnu::always_inline]] void set_cull(bool value)
    {
        MR_ICALL("OndrelEngine.CanvasRenderer::set_cull(System.Boolean)", void (*)(mr::Ref<CanvasRenderer>, bool))(mr::Ref<CanvasRenderer>(this), value);
    }
    // The element's place in its canvas's draw order; -1 while it belongs to no canvas.
    [[gnu::always_inline]] int32_t get_absoluteDepth()
    {
        return MR_ICALL("OndrelEngine.CanvasRenderer::get_absoluteDepth()", int32_t (*)(mr::Ref<CanvasRenderer>))(mr::Ref<CanvasRenderer>(this));
    }
    // Waits for the canvas's pending geometry work first.
    [[gnu::always_inline]] bool get_hasMoved()
    {
        return MR_ICALL("OndrelEngine.CanvasRenderer::get_hasMoved()", bool (*)(mr::Ref<CanvasRenderer>))(mr::Ref<CanvasRenderer>(this));
    }
    Color GetColor();
    void SetColor(Color color);
    void EnableRectClipping(Rect rect);
    void DisableRectClipping();
    static void INTERNAL_CALL_SetColor(mr::Ref<CanvasRenderer> self, Color& color);
    static void INTERNAL_CALL_GetColor(mr::Ref<CanvasRenderer> self, Color& color);
    static void INTERNAL_CALL_EnableRectClipping(mr::Ref<CanvasRenderer> self, Rect& rect);

    // Each of the eight channel lists gets the matching field of every record, in record order.
    static void SplitUIVertexStreamsInternal(mr::Ref<mr::Object> verts, mr::Ref<mr::Object> positions, mr::Ref<mr::Object> colors,
        mr::Ref<mr::Object> uv0S, mr::Ref<mr::Object> uv1S, mr::Ref<mr::Object> uv2S, mr::Ref<mr::Object> uv3S, mr::Ref<mr::Object> normals,
        mr::Ref<mr::Object> tangents);
    // The index list becomes 0, 1, ..., n-1 for n records.
    static void SplitIndicesStreamsInternal(mr::Ref<mr::Object> verts, mr::Ref<mr::Object> indices);
    // The output list gets one record per index, built from the channel entries at that index.
    static void CreateUIVertexStreamInternal(mr::Ref<mr::Object> verts, mr::Ref<mr::Object> positions, mr::Ref<mr::Object> colors,
        mr::Ref<mr::Object> uv0S, mr::Ref<mr::Object> uv1S, mr::Ref<mr::Object> uv2S, mr::Ref<mr::Object> uv3S, mr::Ref<mr::Object> normals,
        mr::Ref<mr::Object> tangents, mr::Ref<mr::Object> indices);

    static void SplitUIVertexStreams(ListRef<UIVertex> verts, ListRef<Vector3> positions, ListRef<Color32> colors, ListRef<Vector2> uv0S,
        ListRef<Vector2> uv1S, ListRef<Vector2> uv2S, ListRef<Vector2> uv3S, ListRef<Vector3> normals, ListRef<Vector4> tangents,
        ListRef<int32_t> indices)
    {
        SplitUIVertexStreamsInternal(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents);
        SplitIndicesStreamsInternal(verts, indices);
    }
    static void CreateUIVertexStream(ListRef<UIVertex> verts, ListRef<Vector3> positions, ListRef<Color32> colors, ListRef<Vector2> uv0S,
        ListRef<Vector2> uv1S, ListRef<Vector2> uv2S, ListRef<Vector2> uv3S, ListRef<Vector3> normals, ListRef<Vector4> tangents,
        ListRef<int32_t> indices)
    {
        CreateUIVertexStreamInternal(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents, indices);
    }
    // The channel lists only; an index list is left alone.
    static void SplitUIVertexStreamsOnly(ListRef<UIVertex> verts, ListRef<Vector3> positions, ListRef<Color32> colors, ListRef<Vector2> uv0S,
        ListRef<Vector2> uv1S, ListRef<Vector2> uv2S, ListRef<Vector2> uv3S, ListRef<Vector3> normals, ListRef<Vector4> tangents)
    {
        SplitUIVertexStreamsInternal(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents);
    }
};
} // namespace OndrelEngine

// The bindings of OndrelEngine.CanvasRenderer and its description.
#include "Managed/OndrelEngine/UIModule/CanvasRenderer.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using RendererRef = mr::Ref<CanvasRenderer>;
using ObjectRef = mr::Ref<mr::Object>;

// Hands one UI element's mesh, materials, textures, colour and clip rectangle to the engine
// through natives bound by managed signature, and describes the class to the managed runtime. Most
// setters are a single forwarded call; the material-and-texture form of SetMaterial combines
// several. Colours and rectangles travel by reference through the static INTERNAL_CALL functions,
// and the vertex stream conversions pass whole lists as plain objects.
void CanvasRenderer::SetMesh(mr::Ref<Mesh> mesh)
{
    MR_ICALL("OndrelEngine.CanvasRenderer::SetMesh(OndrelEngine.Mesh)", void (*)(RendererRef, mr::Ref<Mesh>))(RendererRef(this), mesh);
}
void CanvasRenderer::SetMaterial(mr::Ref<Material> material, int32_t index)
{
    MR_ICALL("OndrelEngine.CanvasRenderer::SetMaterial(OndrelEngine.Material,System.Int32)", void (*)(RendererRef, mr::Ref<Material>, int32_t))(
        RendererRef(this), material, index);
}
void CanvasRenderer::SetTexture(mr::Ref<Texture> texture)
{
    MR_ICALL("OndrelEngine.CanvasRenderer::SetTexture(OndrelEngine.Texture)", void (*)(RendererRef, mr::Ref<Texture>))(RendererRef(this), texture);
}
void CanvasRenderer::Clear()
{
    MR_ICALL("OndrelEngine.CanvasRenderer::Clear()", void (*)(RendererRef))(RendererRef(this));
}
void CanvasRenderer::SetMaterial(mr::Ref<Material> material, mr::Ref<Texture> texture)
{
    const int32_t count = get_materialCount();
    // Runs before slot 0 is filled so that the slot exists. A count of 0 becomes 1, while a count
    // of 3 stays 3 and slots 1 and 2 keep their materials.
    set_materialCount(count > 1 ? count : 1);
    SetMaterial(material, 0);
    SetTexture(texture);
}
void CanvasRenderer::set_popMaterialCount(int32_t value)
{
    MR_ICALL("OndrelEngine.CanvasRenderer::set_popMaterialCount(System.Int32)", void (*)(RendererRef, int32_t))(RendererRef(this), value);
}
void CanvasRenderer::SetPopMaterial(mr::Ref<Material> material, int32_t index)
{
    MR_ICALL("OndrelEngine.CanvasRenderer::SetPopMaterial(OndrelEngine.Material,System.Int32)", void (*)(RendererRef, mr::Ref<Material>, int32_t))(
        RendererRef(this), material, index);
}
void CanvasRenderer::set_hasPopInstruction(bool value)
{
    MR_ICALL("OndrelEngine.CanvasRenderer::set_hasPopInstruction(System.Boolean)", void (*)(RendererRef, bool))(RendererRef(this), value);
}
void CanvasRenderer::SetAlphaTexture(mr::Ref<Texture> texture)
{
    MR_ICALL("OndrelEngine.CanvasRenderer::SetAlphaTexture(OndrelEngine.Texture)", void (*)(RendererRef, mr::Ref<Texture>))(RendererRef(this), texture);
}
Color CanvasRenderer::GetColor()
{
    Color value;
    // The native writes the colour through this reference instead of returning it, so the local
    // must exist before the call.
    INTERNAL_CALL_GetColor(RendererRef(this), value);
    return value;
}
void CanvasRenderer::SetColor(Color color)
{
    // The reference is to this method's own by-value copy, so the caller's colour cannot be
    // changed by the call.
    INTERNAL_CALL_SetColor(RendererRef(this), color);
}
void CanvasRenderer::EnableRectClipping(Rect rect)
{
    INTERNAL_CALL_EnableRectClipping(RendererRef(this), rect);
}
void CanvasRenderer::DisableRectClipping()
{
    MR_ICALL("OndrelEngine.CanvasRenderer::DisableRectClipping()", void (*)(RendererRef))(RendererRef(this));
}
void CanvasRenderer::INTERNAL_CALL_SetColor(RendererRef self, Color& color)
{
    // The binding is static, so the renderer appears in the text as an explicit first parameter;
    // the ampersand marks the colour as passed by reference, matching Color& in the pointer type.
    MR_ICALL("OndrelEngine.CanvasRenderer::INTERNAL_CALL_SetColor(OndrelEngine.CanvasRenderer,OndrelEngine.Color&)", void (*)(RendererRef, Color&))(
        self, color);
}
void CanvasRenderer::INTERNAL_CALL_GetColor(RendererRef self, Color& color)
{
    MR_ICALL("OndrelEngine.CanvasRenderer::INTERNAL_CALL_GetColor(OndrelEngine.CanvasRenderer,OndrelEngine.Color&)", void (*)(RendererRef, Color&))(
        self, color);
}
void CanvasRenderer::INTERNAL_CALL_EnableRectClipping(RendererRef self, Rect& rect)
{
    MR_ICALL("OndrelEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping(OndrelEngine.CanvasRenderer,OndrelEngine.Rect&)",
        void (*)(RendererRef, Rect&))(self, rect);
}

void CanvasRenderer::SplitUIVertexStreamsInternal(ObjectRef verts, ObjectRef positions, ObjectRef colors, ObjectRef uv0S, ObjectRef uv1S,
    ObjectRef uv2S, ObjectRef uv3S, ObjectRef normals, ObjectRef tangents)
{
    // All nine arguments have the same type, so only their order tells the channels apart:
    // swapping uv1S and uv2S would still compile and would fill the wrong lists. The source
    // records come first.
    MR_ICALL("OndrelEngine.CanvasRenderer::SplitUIVertexStreamsInternal(System.Object,System.Object,System.Object,System.Object,System.Object,"
             "System.Object,System.Object,System.Object,System.Object)",
        void (*)(ObjectRef, ObjectRef, ObjectRef, ObjectRef, ObjectRef, ObjectRef, ObjectRef, ObjectRef, ObjectRef))(
        verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents);
}
void CanvasRenderer::SplitIndicesStreamsInternal(ObjectRef verts, ObjectRef indices)
{
    // Reads the record list only for its length: three records give the indices 0, 1, 2.
    MR_ICALL("OndrelEngine.CanvasRenderer::SplitIndicesStreamsInternal(System.Object,System.Object)", void (*)(ObjectRef, ObjectRef))(
        verts, indices);
}
void CanvasRenderer::CreateUIVertexStreamInternal(ObjectRef verts, ObjectRef positions, ObjectRef colors, ObjectRef uv0S, ObjectRef uv1S,
    ObjectRef uv2S, ObjectRef uv3S, ObjectRef normals, ObjectRef tangents, ObjectRef indices)
{
    // Here the first list is the output, the reverse of the split call, and the indices come last.
    // Indices 0, 2, 2 give three records, the last two both built from the channel entries at 2.
    MR_ICALL("OndrelEngine.CanvasRenderer::CreateUIVertexStreamInternal(System.Object,System.Object,System.Object,System.Object,System.Object,"
             "System.Object,System.Object,System.Object,System.Object,System.Object)",
        void (*)(ObjectRef, ObjectRef, ObjectRef, ObjectRef, ObjectRef, ObjectRef, ObjectRef, ObjectRef, ObjectRef, ObjectRef))(
        verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents, indices);
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::CanvasRenderer, c)
{
    using OndrelEngine::CanvasRenderer;
    c.Name(OndrelEngine::kUIModuleAssembly, "OndrelEngine", "CanvasRenderer").Sealed();
    MR_CTOR(c, ctor);
    MR_METHOD(c, SetMesh, mr::Public);
    // SetMaterial has two overloads, so each is registered with its full signature; the name alone
    // would not say which one is meant.
    MR_METHOD_SIG(c, SetMaterial, mr::Public, void(mr::Ref<OndrelEngine::Material>, int32_t));
    MR_METHOD_SIG(c, SetMaterial, mr::Public, void(mr::Ref<OndrelEngine::Material>, mr::Ref<OndrelEngine::Texture>));
    MR_PROPERTY(c, materialCount);
    // A write-only property: the null stands in the getter's place, and the setter is registered
    // as a method in the same expression.
    c.Property("popMaterialCount", nullptr, c.template Method<&CanvasRenderer::set_popMaterialCount>("set_popMaterialCount", mr::Public).Info());
    MR_METHOD(c, SetPopMaterial, mr::Public);
    c.Property("hasPopInstruction", nullptr, c.template Method<&CanvasRenderer::set_hasPopInstruction>("set_hasPopInstruction", mr::Public).Info());
    MR_METHOD(c, SetTexture, mr::Public);
    MR_METHOD(c, SetAlphaTexture, mr::Public);
    MR_METHOD(c, Clear, mr::Public);
    MR_PROPERTY(c, cull);
    MR_PROPERTY_GET(c, absoluteDepth);
    MR_PROPERTY_GET(c, hasMoved);
    MR_METHOD(c, GetColor, mr::Public);
    MR_METHOD(c, SetColor, mr::Public);
    MR_METHOD(c, EnableRectClipping, mr::Public);
    MR_METHOD(c, DisableRectClipping, mr::Public);
    // Private in the managed description although C++ declares it public; managed callers go
    // through SetColor.
    MR_STATIC_METHOD(c, INTERNAL_CALL_SetColor, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_GetColor, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_EnableRectClipping, mr::Private);
    // The untyped conversions stay private to managed code, which gets the typed list forms
    // registered below them.
    MR_STATIC_METHOD(c, SplitUIVertexStreamsInternal, mr::Private);
    MR_STATIC_METHOD(c, SplitIndicesStreamsInternal, mr::Private);
    MR_STATIC_METHOD(c, CreateUIVertexStreamInternal, mr::Private);
    // Makes two engine calls, one for the channels and one for the indices;
    // SplitUIVertexStreamsOnly makes just the first.
    MR_STATIC_METHOD(c, SplitUIVertexStreams, mr::Public);
    MR_STATIC_METHOD(c, CreateUIVertexStream, mr::Public);
    MR_STATIC_METHOD(c, SplitUIVertexStreamsOnly, mr::Public);
}

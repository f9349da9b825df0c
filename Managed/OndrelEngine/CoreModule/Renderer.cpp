// The bindings of OndrelEngine.Renderer, SpriteRenderer and SortingLayer and their descriptions.
#include "Managed/OndrelEngine/CoreModule/Renderer.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using RendererRef = mr::Ref<Renderer>;
using SpriteRendererRef = mr::Ref<SpriteRenderer>;
using MaterialRef = mr::Ref<Material>;

// Instance bindings take the object as an explicit first argument, wrapped from this, although the
// signature text lists only the declared parameters.
int32_t Renderer::get_sortingLayerID()
{
    return MR_ICALL("OndrelEngine.Renderer::get_sortingLayerID()", int32_t (*)(RendererRef))(RendererRef(this));
}

int32_t Renderer::get_sortingOrder()
{
    return MR_ICALL("OndrelEngine.Renderer::get_sortingOrder()", int32_t (*)(RendererRef))(RendererRef(this));
}

// Backs the material property. Reading it can create a copy for this renderer, so code that only
// inspects the material should use GetSharedMaterial.
MaterialRef Renderer::GetMaterial()
{
    return MR_ICALL("OndrelEngine.Renderer::GetMaterial()", MaterialRef (*)(RendererRef))(RendererRef(this));
}

MaterialRef Renderer::GetSharedMaterial()
{
    return MR_ICALL("OndrelEngine.Renderer::GetSharedMaterial()", MaterialRef (*)(RendererRef))(RendererRef(this));
}

void Renderer::SetMaterial(MaterialRef material)
{
    MR_ICALL("OndrelEngine.Renderer::SetMaterial(OndrelEngine.Material)", void (*)(RendererRef, MaterialRef))(RendererRef(this), material);
}

// Returns the array as the engine hands it over; replacing an element here is not followed by any
// call that would assign it to the renderer.
mr::Array<MaterialRef> Renderer::GetSharedMaterialArray()
{
    return MR_ICALL("OndrelEngine.Renderer::GetSharedMaterialArray()", mr::Array<MaterialRef> (*)(RendererRef))(RendererRef(this));
}

// The colour comes back through a local filled by INTERNAL_get_color, so the caller receives a
// copy and must call set_color to apply a change.
Color SpriteRenderer::get_color()
{
    Color value;
    INTERNAL_get_color(value);
    return value;
}

void SpriteRenderer::INTERNAL_get_color(Color& value)
{
    MR_ICALL("OndrelEngine.SpriteRenderer::INTERNAL_get_color(OndrelEngine.Color&)", void (*)(SpriteRendererRef, Color*))(
        SpriteRendererRef(this), &value);
}

// The value is read through the pointer during the call; set_color passes the address of its own
// parameter.
void SpriteRenderer::INTERNAL_set_color(Color& value)
{
    MR_ICALL("OndrelEngine.SpriteRenderer::INTERNAL_set_color(OndrelEngine.Color&)", void (*)(SpriteRendererRef, Color*))(
        SpriteRendererRef(this), &value);
}

// Static, so the identifier is the only argument. Compare the returned values, not the
// identifiers, to order layers.
int32_t SortingLayer::GetLayerValueFromID(int32_t id)
{
    return MR_ICALL("OndrelEngine.SortingLayer::GetLayerValueFromID(System.Int32)", int32_t (*)(int32_t))(id);
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::Renderer, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Renderer");
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, material);
    // Described with a getter only: of the material properties, just material can be assigned from
    // managed code.
    MR_PROPERTY_GET(c, sharedMaterial);
    MR_PROPERTY_GET(c, sharedMaterials);
    MR_PROPERTY_GET(c, sortingLayerID);
    MR_PROPERTY_GET(c, sortingOrder);
    MR_METHOD(c, GetMaterial, mr::Private);
    MR_METHOD(c, GetSharedMaterial, mr::Private);
    MR_METHOD(c, SetMaterial, mr::Private);
    MR_METHOD(c, GetSharedMaterialArray, mr::Private);
}

MR_DESCRIBE(OndrelEngine::SpriteRenderer, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "SpriteRenderer").Sealed();
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, color);
    MR_METHOD(c, INTERNAL_get_color, mr::Private);
    MR_METHOD(c, INTERNAL_set_color, mr::Private);
}

MR_DESCRIBE(OndrelEngine::SortingLayer, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "SortingLayer");
    MR_STATIC_METHOD(c, GetLayerValueFromID, mr::Public);
}

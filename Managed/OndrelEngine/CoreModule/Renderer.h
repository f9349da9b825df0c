// OndrelEngine.Renderer (its materials, sorting layer and order), SpriteRenderer (its colour) and
// SortingLayer (a layer's ordering value from its identifier). Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Component.h"
#include "Managed/OndrelEngine/CoreModule/Material.h"

namespace OndrelEngine
{
class Renderer : public Component
{
    MR_CLASS(Renderer, Component)
public:
    void ctor() { Base::ctor(); }

    // The renderer's own copy of its first material (made on first read).
    mr::Ref<Material> get_material() { return GetMaterial(); }
    void set_material(mr::Ref<Material> value) { SetMaterial(value); }
    mr::Ref<Material> get_sharedMaterial() { return GetSharedMaterial(); }
    mr::Array<mr::Ref<Material>> get_sharedMaterials() { return GetSharedMaterialArray(); }
    int32_t get_sortingLayerID();
    int32_t get_sortingOrder();

    mr::Ref<Material> GetMaterial();
    mr::Ref<Material> GetSharedMaterial();
    void SetMaterial(mr::Ref<Material> material);
    mr::Array<mr::Ref<Material>> GetSharedMaterialArray();
};

class SpriteRenderer : public Renderer
{
    MR_CLASS(SpriteRenderer, Renderer)
public:
    void ctor() { Base::ctor(); }

    Color get_color();
    void set_color(Color value) { INTERNAL_set_color(value); }
    void INTERNAL_get_color(Color& value);
    void INTERNAL_set_color(Color& value);
};

class SortingLayer : public mr::Object
{
    MR_CLASS(SortingLayer, mr::Object)
public:
    // "Default" is 0, the layers before it negative; 0 for the id 0 and for ids no layer has.
    static int32_t GetLayerValueFromID(int32_t id);
};
} // namespace OndrelEngine

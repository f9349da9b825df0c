// MaterialTweenBase, MaterialAlphaTween and MaterialFloatTween: float tweens over a material: the
// alpha of its main colour, or one named float property. The base resolves the material: the
// renderer's (own or shared) material on this object or an ancestor, or a private copy of a
// material asset for the renderers below this object that share it (or of the UI graphic's
// material), so that other objects using the asset are not affected. Main thread.
#pragma once

#include "Game/Tweens/FloatTweenBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Material.h"

namespace Brelloq
{
class MaterialTweenBase : public FloatTweenBehaviour
{
    MR_CLASS(MaterialTweenBase, FloatTweenBehaviour)
public:
    mr::String propertyName;
    mr::Ref<OndrelEngine::Material> material;
    bool useRenderer;
    bool useSharedMaterial;

    void ctor()
    {
        useRenderer = true;
        Base::ctor();
    }
    mr::Ref<Accessor> CreateAccessor() override;
    // The accessor over the resolved material (which may be null).
    virtual mr::Ref<Accessor> CreateMaterialAccessor(mr::Ref<OndrelEngine::Material> resolved) { return nullptr; }
    void LogMissingTarget() override {}
    // The material to animate, or null (reported).
    mr::Ref<OndrelEngine::Material> ResolveMaterial();

private:
    void LogResolution(const char16_t* text, size_t length, bool withName);
};

class MaterialAlphaTween : public MaterialTweenBase
{
    MR_CLASS(MaterialAlphaTween, MaterialTweenBase)
public:
    void ctor() { Base::ctor(); }
    mr::Ref<Accessor> CreateMaterialAccessor(mr::Ref<OndrelEngine::Material> resolved) override;
    // The material's main colour with the new alpha, its other channels kept.
    static void SetAlpha(mr::Ref<OndrelEngine::Material> target, float alpha);
};

class MaterialFloatTween : public MaterialTweenBase
{
    MR_CLASS(MaterialFloatTween, MaterialTweenBase)
public:
    void ctor() { Base::ctor(); }
    mr::Ref<Accessor> CreateMaterialAccessor(mr::Ref<OndrelEngine::Material> resolved) override;
};
} // namespace Brelloq

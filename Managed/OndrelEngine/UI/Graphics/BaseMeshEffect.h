// OndrelEngine.UI.BaseMeshEffect: the base of the components that rework a graphic's mesh after
// the graphic generated it (shadow, outline, extra texture coordinates, the game's own effects). It
// finds the graphic on its object, asks it for one geometry rebuild whenever the effect is switched
// on or off or animated, and adapts the mesh-based modification call to the builder-based one, so
// that an effect implements only ModifyMesh. Main thread.
#pragma once

#include "Managed/OndrelEngine/UI/Core/UiComponent.h"
#include "Managed/OndrelEngine/UI/Graphics/UiGraphic.h"

namespace OndrelEngine::UI
{
class BaseMeshEffect : public UiComponent, public IMeshModifier
{
    MR_CLASS(BaseMeshEffect, UiComponent)
public:
    mr::Ref<UiGraphic> targetGraphic; // cached; looked up again while absent or destroyed

    void ctor() { Base::ctor(); }

    // The graphic on the same object, or null.
    mr::Ref<UiGraphic> get_targetGraphic();

    // Virtual operations, in slot order after those of UiComponent.
    // Reworks sub-mesh 0 of the mesh through a builder; the builder's lists go back to their pools
    // also when ModifyMesh throws (the exception continues to the caller).
    void ModifyLegacyMesh(mr::Ref<Mesh> mesh) override;
    void ModifyMesh(mr::Ref<VertexHelper> builder) override = 0;

    // Engine messages: each marks the graphic's geometry, and nothing else.
    void OnEnable() override { MarkTargetGeometry(); }
    void OnDisable() override { MarkTargetGeometry(); }
    void OnDidApplyAnimationProperties() override { MarkTargetGeometry(); }

protected:
    void MarkTargetGeometry();
};
} // namespace OndrelEngine::UI

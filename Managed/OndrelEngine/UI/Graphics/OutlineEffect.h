// OndrelEngine.UI.OutlineEffect: a shadow effect that draws four copies of its graphic's
// triangles, shifted diagonally in the four directions, behind the graphic: an outline. Main
// thread.
#pragma once

#include "Managed/OndrelEngine/UI/Graphics/ShadowEffect.h"

namespace OndrelEngine::UI
{
class OutlineEffect : public ShadowEffect
{
    MR_CLASS(OutlineEffect, ShadowEffect)
public:
    void ctor() { Base::ctor(); }

    // n triangle vertices become 5n: the copies at (dx, dy), (dx, -dy), (-dx, dy), (-dx, -dy),
    // then the source.
    void ModifyMesh(mr::Ref<VertexHelper> builder) override;
};
} // namespace OndrelEngine::UI

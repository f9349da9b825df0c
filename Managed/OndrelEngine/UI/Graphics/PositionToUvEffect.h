// OndrelEngine.UI.PositionToUvEffect: a mesh effect that copies each vertex's local x and y into
// its second texture coordinates, so that a material can read the position as texture data. The
// graphic runs every mesh modifier on its object, so the copy is made also while the component is
// disabled. Main thread.
#pragma once

#include "Managed/OndrelEngine/UI/Graphics/BaseMeshEffect.h"

namespace OndrelEngine::UI
{
class PositionToUvEffect : public BaseMeshEffect
{
    MR_CLASS(PositionToUvEffect, BaseMeshEffect)
public:
    void ctor() { Base::ctor(); }

    void ModifyMesh(mr::Ref<VertexHelper> builder) override;
};
} // namespace OndrelEngine::UI

// MeshlessGraphic: a canvas graphic that draws nothing: its mesh is always empty, so it only gives
// its rectangle to the raycaster (an invisible touch area) and to layout. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/UI/Graphics/UiGraphic.h"

namespace Brelloq
{
class MeshlessGraphic : public OndrelEngine::UI::UiGraphic
{
    MR_CLASS(MeshlessGraphic, OndrelEngine::UI::UiGraphic)
public:
    void ctor() { Base::ctor(); }
    // Only clears what the builder holds.
    void OnPopulateMesh(mr::Ref<OndrelEngine::UI::VertexHelper> builder) override;
};
} // namespace Brelloq

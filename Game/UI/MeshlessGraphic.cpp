/*
 * Empties the vertex builder and adds nothing to it, which leaves no geometry to draw; a null
 * builder is skipped.
 */
#include "Game/UI/MeshlessGraphic.h"

namespace Brelloq
{
void MeshlessGraphic::OnPopulateMesh(mr::Ref<OndrelEngine::UI::VertexHelper> builder)
{
    if (builder)
        builder->Clear();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::MeshlessGraphic, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "MeshlessGraphic");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnPopulateMesh, mr::Protected).Virtual();
}

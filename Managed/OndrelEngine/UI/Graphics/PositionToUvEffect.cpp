/*
 * Rewrites the mesh in place: each vertex is read into one reused record, its uv1 is replaced by
 * its x and y, and it goes back under the same index; z is not copied.
 */
#include "Managed/OndrelEngine/UI/Graphics/PositionToUvEffect.h"

namespace OndrelEngine::UI
{
void PositionToUvEffect::ModifyMesh(mr::Ref<VertexHelper> builder)
{
    UIVertex vertex{};
    const int32_t count = builder->get_VertexCount();
    for (int32_t i = 0; i < count; ++i)
    {
        builder->ReadVertex(vertex, i);
        vertex.uv1 = Vector2(vertex.position.x, vertex.position.y);
        builder->WriteVertex(vertex, i);
    }
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::PositionToUvEffect, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "PositionToUvEffect");
    c.Implements<OndrelEngine::UI::IMeshModifier>();
    MR_CTOR(c, ctor);
    MR_METHOD(c, ModifyMesh, mr::Public).Virtual();
}

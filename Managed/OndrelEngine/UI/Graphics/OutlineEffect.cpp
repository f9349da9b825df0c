#include "Managed/OndrelEngine/UI/Graphics/OutlineEffect.h"

#include "Managed/OndrelEngine/UI/Core/ListPool.h"

namespace OndrelEngine::UI
{
void OutlineEffect::ModifyMesh(mr::Ref<VertexHelper> builder)
{
    if (!IsActive())
        return;
    mr::Ref<VertexList> list = ListPool<UIVertex>::Get();
    // The final size at once, so that neither the export nor the four passes grow the list.
    const int64_t needed = int64_t(builder->get_IndexCount()) * 5;
    if (list->get_Capacity() < needed && needed <= INT32_MAX)
        list->set_Capacity(int32_t(needed));
    ExportTriangles(builder, list);
    const int32_t n = list->get_Count();
    const Color32 c = Color32::FromColor(shadowColor);
    const float dx = shadowOffset.x, dy = shadowOffset.y;
    AppendShadowCopy(list, c, 0, n, dx, dy);
    AppendShadowCopy(list, c, n, n * 2, dx, -dy);
    AppendShadowCopy(list, c, n * 2, n * 3, -dx, dy);
    AppendShadowCopy(list, c, n * 3, n * 4, -dx, -dy);
    ReplaceWithTriangles(builder, list);
    ListPool<UIVertex>::Release(list);
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::OutlineEffect, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "OutlineEffect");
    c.Implements<OndrelEngine::UI::IMeshModifier>();
    MR_CTOR(c, ctor);
    MR_METHOD(c, ModifyMesh, mr::Public).Virtual();
}

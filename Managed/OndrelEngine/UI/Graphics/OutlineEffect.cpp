#include "Managed/OndrelEngine/UI/Graphics/OutlineEffect.h"

#include <cstdint>

#include "Managed/OndrelEngine/UI/Core/ListPool.h"

namespace OndrelEngine::UI
{
void OutlineEffect::ModifyMesh(mr::Ref<VertexHelper> builder)
{
    if (!IsActive())
        return;
    mr::Ref<VertexList> list = ListPool<UIVertex>::Get();
    ExportTriangles(builder, list);
    const int32_t n = list->get_Count();
    const int64_t total = int64_t(n) * 5;
    if (total > INT32_MAX)
    {
        list->_size = 0;
        ListPool<UIVertex>::Release(list);
        return;
    }
    // The four shadow copies and the source written straight into the builder's channels, in the
    // order four shadow passes over the triangle list leave them: (dx, dy), (dx, -dy), (-dx, dy),
    // (-dx, -dy), then the source. Each copy takes the shadow colour, its alpha scaled by the
    // source's when asked.
    const Color32 c = Color32::FromColor(shadowColor);
    const bool multiply = multiplyByGraphicAlpha;
    const float dx = shadowOffset.x, dy = shadowOffset.y;
    const float shifts[4][2] = {{dx, dy}, {dx, -dy}, {-dx, dy}, {-dx, -dy}};
    builder->Clear();
    const UIVertex* in = reinterpret_cast<const UIVertex*>(list->_items.get()->Elements());
    VertexHelper::AppendedVertices out = builder->AppendVertices(int32_t(total));
    for (int32_t pass = 0; pass < 5; ++pass)
    {
        const int32_t base = pass * n;
        for (int32_t i = 0; i < n; ++i)
        {
            const UIVertex& v = in[i];
            Vector3 position = v.position;
            Color32 color = v.color;
            if (pass < 4)
            {
                position.x += shifts[pass][0];
                position.y += shifts[pass][1];
                color = Color32(c.r, c.g, c.b, multiply ? uint8_t(uint32_t(c.a) * uint32_t(v.color.a) / 255u) : c.a);
            }
            out.positions[base + i] = position;
            out.colors[base + i] = color;
            out.uv0s[base + i] = v.uv0;
            out.uv1s[base + i] = v.uv1;
            out.uv2s[base + i] = v.uv2;
            out.uv3s[base + i] = v.uv3;
            out.normals[base + i] = v.normal;
            out.tangents[base + i] = v.tangent;
        }
    }
    int32_t* indices = builder->AppendIndices(int32_t(total));
    for (int32_t i = 0; i < int32_t(total); ++i)
        indices[i] = i;
    // The vertices hold no references: the list is given back without clearing its memory.
    list->_size = 0;
    ++list->_version;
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

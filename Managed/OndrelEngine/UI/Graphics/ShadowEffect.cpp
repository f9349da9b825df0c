#include "Managed/OndrelEngine/UI/Graphics/ShadowEffect.h"

#include <algorithm>
#include <cmath>

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/UI/Core/ListPool.h"

namespace OndrelEngine::UI
{
namespace
{
float ClampOffset(float value)
{
    if (std::isnan(value))
        return 0.0f;
    return std::clamp(value, -ShadowEffectText::kOffsetLimit, ShadowEffectText::kOffsetLimit);
}
} // namespace

void ShadowEffect::ctor()
{
    shadowColor = Color(0.0f, 0.0f, 0.0f, 0.5f);
    shadowOffset = Vector2(1.0f, -1.0f);
    multiplyByGraphicAlpha = true;
    Base::ctor();
}

void ShadowEffect::set_shadowColor(Color value)
{
    shadowColor = value;
    MarkTargetGeometry();
}

void ShadowEffect::set_shadowOffset(Vector2 value)
{
    const Vector2 clamped(ClampOffset(value.x), ClampOffset(value.y));
    const float dx = clamped.x - shadowOffset.x, dy = clamped.y - shadowOffset.y;
    if (dx * dx + dy * dy < 1e-10f)
        return;
    shadowOffset = clamped;
    MarkTargetGeometry();
}

void ShadowEffect::set_multiplyByGraphicAlpha(bool value)
{
    multiplyByGraphicAlpha = value;
    MarkTargetGeometry();
}

void ShadowEffect::AppendShadowCopy(mr::Ref<VertexList> vertices, Color32 color, int32_t start, int32_t end, float dx, float dy)
{
    if (vertices.ObjectStart() == nullptr)
        return;
    const int32_t count = vertices->get_Count();
    if (start < 0 || start > count || end < 0 || end > count)
    {
        if (!badRangeLogged)
        {
            badRangeLogged = true;
            Debug::LogError(mr::String::Format(mr::String::FromUtf8(ShadowEffectText::kBadRange), get_gameObject()->get_name(), mr::Box(start),
                                mr::Box(end), mr::Box(count)),
                mr::Ref<Object>(this));
        }
        start = std::clamp(start, 0, count);
        end = std::clamp(end, 0, count);
    }
    const int64_t needed = int64_t(count) + std::max(0, end - start);
    if (vertices->get_Capacity() < needed)
        vertices->set_Capacity(int32_t(needed));
    if (start >= end)
        return;
    // The capacity holds every appended vertex: the copies are written in place.
    UIVertex* items = reinterpret_cast<UIVertex*>(vertices->_items.get()->Elements());
    const bool multiply = multiplyByGraphicAlpha;
    int32_t at = count;
    for (int32_t i = start; i < end; ++i)
    {
        UIVertex v = items[i];
        items[at++] = v;
        v.position.x += dx;
        v.position.y += dy;
        const uint8_t alpha = multiply ? uint8_t(uint32_t(color.a) * uint32_t(v.color.a) / 255u) : color.a;
        v.color = Color32(color.r, color.g, color.b, alpha);
        items[i] = v;
    }
    vertices->_size = at;
    ++vertices->_version;
}

void ShadowEffect::ModifyMesh(mr::Ref<VertexHelper> builder)
{
    if (!IsActive())
        return;
    mr::Ref<VertexList> list = ListPool<UIVertex>::Get();
    builder->ExportTriangleList(list);
    AppendShadowCopy(list, Color32::FromColor(shadowColor), 0, list->get_Count(), shadowOffset.x, shadowOffset.y);
    builder->Clear();
    builder->AddTriangleList(list);
    ListPool<UIVertex>::Release(list);
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::ShadowEffect, c)
{
    using OndrelEngine::SerializeField;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ShadowEffect");
    c.Implements<OndrelEngine::UI::IMeshModifier>();
    MR_FIELD(c, shadowColor, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, shadowOffset, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, multiplyByGraphicAlpha, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, badRangeLogged, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, shadowColor);
    MR_PROPERTY(c, shadowOffset);
    MR_PROPERTY(c, multiplyByGraphicAlpha);
    MR_METHOD(c, AppendShadowCopy, mr::Protected);
    MR_METHOD(c, ApplyShadow, mr::Public);
    MR_METHOD(c, ModifyMesh, mr::Public).Virtual();
}

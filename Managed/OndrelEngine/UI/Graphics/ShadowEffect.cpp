/*
 * Flattens the builder's indexed mesh into a triangle list, adds a shifted copy in the shadow
 * colour and writes the result back. ModifyMesh runs the steps on a pooled list, in the order
 * ExportTriangles, AppendShadowCopy, ReplaceWithTriangles. The setters store a value and mark the
 * geometry; the next ModifyMesh reads it. Code that fills a list writes straight into its storage,
 * so capacity is reserved first, and size and version are set by hand afterwards.
 */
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
    // std::clamp would return NaN unchanged, as both of its comparisons are false; infinities do
    // end at the limit.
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
    // A move shorter than 0.00001 counts as no change. The clamped value is compared, so asking
    // for 700 while 600 is stored marks nothing.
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
        // With 6 vertices, a range of 4 to 9 becomes 4 to 6. A start beyond the end is not
        // swapped: it copies nothing.
        start = std::clamp(start, 0, count);
        end = std::clamp(end, 0, count);
    }
    const int64_t needed = int64_t(count) + std::max(0, end - start);
    // Growth replaces the list's array, so it must come before the element pointer is taken.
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
        // The source vertex moves to the tail and its old slot becomes the shadow: for 6 vertices,
        // slots 0 to 5 hold the shadow and 6 to 11 the source.
        UIVertex v = items[i];
        items[at++] = v;
        v.position.x += dx;
        v.position.y += dy;
        // The product is formed in 32 bits, then divided: alphas 128 and 200 give 25600 / 255,
        // stored as 100.
        const uint8_t alpha = multiply ? uint8_t(uint32_t(color.a) * uint32_t(v.color.a) / 255u) : color.a;
        v.color = Color32(color.r, color.g, color.b, alpha);
        items[i] = v;
    }
    vertices->_size = at;
    // Direct writes bypass the list's methods, so the version is raised here for enumerators to
    // notice the change.
    ++vertices->_version;
}

namespace
{
// The pointer holds only until the list's array is replaced, as when its capacity grows.
template <class T>
T* ItemsOf(System::Collections::Generic::List<T>& list)
{
    return reinterpret_cast<T*>(list._items.get()->Elements());
}
} // namespace

void ShadowEffect::ExportTriangles(mr::Ref<VertexHelper> builder, mr::Ref<VertexList> list)
{
    const int32_t n = builder->get_IndexCount();
    const int32_t vertexCount = builder->get_VertexCount();
    const int32_t* indices = ItemsOf(*builder->indices);
    // The unsigned comparison also catches negative indices. All are checked before the list is
    // touched, so the copy loop needs no test.
    for (int32_t i = 0; i < n; ++i)
        if (static_cast<uint32_t>(indices[i]) >= static_cast<uint32_t>(vertexCount))
        {
            // A graphic's own bad indices: the engine's conversion reports them.
            builder->ExportTriangleList(list);
            return;
        }
    list->Clear();
    if (list->get_Capacity() < n)
        list->set_Capacity(n);
    UIVertex* out = ItemsOf(*list);
    const Vector3* positions = ItemsOf(*builder->positions);
    const Color32* colors = ItemsOf(*builder->colors);
    const Vector2* uv0 = ItemsOf(*builder->uv0s);
    const Vector2* uv1 = ItemsOf(*builder->uv1s);
    const Vector2* uv2 = ItemsOf(*builder->uv2s);
    const Vector2* uv3 = ItemsOf(*builder->uv3s);
    const Vector3* normals = ItemsOf(*builder->normals);
    const Vector4* tangents = ItemsOf(*builder->tangents);
    // A shared vertex is written once per use: a quad with 4 vertices and 6 indices gives 6
    // records.
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t at = indices[i];
        UIVertex& v = out[i];
        v.position = positions[at];
        v.normal = normals[at];
        v.color = colors[at];
        v.uv0 = uv0[at];
        v.uv1 = uv1[at];
        v.uv2 = uv2[at];
        v.uv3 = uv3[at];
        v.tangent = tangents[at];
    }
    list->_size = n;
    ++list->_version;
}

void ShadowEffect::ReplaceWithTriangles(mr::Ref<VertexHelper> builder, mr::Ref<VertexList> list)
{
    // The builder is cleared even for an empty list, which leaves an empty mesh.
    builder->Clear();
    const int32_t n = list->get_Count();
    if (n == 0)
        return;
    const UIVertex* in = ItemsOf(*list);
    VertexHelper::AppendedVertices slots = builder->AppendVertices(n);
    for (int32_t i = 0; i < n; ++i)
    {
        const UIVertex& v = in[i];
        slots.positions[i] = v.position;
        slots.colors[i] = v.color;
        slots.uv0s[i] = v.uv0;
        slots.uv1s[i] = v.uv1;
        slots.uv2s[i] = v.uv2;
        slots.uv3s[i] = v.uv3;
        slots.normals[i] = v.normal;
        slots.tangents[i] = v.tangent;
    }
    // Each record is a vertex of its own and the builder was just emptied, so the indices count up
    // from 0.
    int32_t* indices = builder->AppendIndices(n);
    for (int32_t i = 0; i < n; ++i)
        indices[i] = i;
}

void ShadowEffect::ModifyMesh(mr::Ref<VertexHelper> builder)
{
    if (!IsActive())
        return;
    mr::Ref<VertexList> list = ListPool<UIVertex>::Get();
    ExportTriangles(builder, list);
    AppendShadowCopy(list, Color32::FromColor(shadowColor), 0, list->get_Count(), shadowOffset.x, shadowOffset.y);
    ReplaceWithTriangles(builder, list);
    // Given back last, because the steps above still read its storage.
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

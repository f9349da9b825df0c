/*
 * Chooses the texture and builds the four-vertex mesh for a graphic that shows a rectangle of one
 * texture. The setters store a value and mark what has to be rebuilt; OnPopulateMesh later reads
 * the stored values and writes the quad. Drawing and SizeToContent both ask get_mainTexture, so
 * they agree on the texture. A rectangle with NaN is stopped at the setter, and stored data is
 * tested again when the mesh is built.
 */
#include "Managed/OndrelEngine/UI/Graphics/RawTextureGraphic.h"

#include <cmath>

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"

namespace OndrelEngine::UI
{
namespace
{
bool HasNaN(const Rect& r)
{
    return std::isnan(r.m_XMin) || std::isnan(r.m_YMin) || std::isnan(r.m_Width) || std::isnan(r.m_Height);
}
} // namespace

void RawTextureGraphic::ctor()
{
    uvRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    Base::ctor();
    set_useLegacyMeshPath(false);
}

void RawTextureGraphic::set_texture(mr::Ref<Texture> value)
{
    if (SameObject(texture, value))
        return;
    texture = value;
    MarkGeometryDirty();
    MarkMaterialDirty();
}

void RawTextureGraphic::set_uvRect(Rect value)
{
    // Tested before the comparison below, because NaN equals nothing and would count as a change
    // on every call.
    if (HasNaN(value))
    {
        Debug::LogError(mr::String::Format(mr::String::FromUtf8(RawTextureGraphicText::kRefusedUvRect), get_gameObject()->get_name()),
            mr::Ref<Object>(this));
        return;
    }
    if (uvRect.m_XMin == value.m_XMin && uvRect.m_YMin == value.m_YMin && uvRect.m_Width == value.m_Width && uvRect.m_Height == value.m_Height)
        return;
    uvRect = value;
    MarkGeometryDirty();
}

mr::Ref<Texture> RawTextureGraphic::get_mainTexture()
{
    if (!IsNull(texture))
        return texture;
    mr::Ref<Material> material = get_material();
    if (!IsNull(material))
    {
        mr::Ref<Texture> fromMaterial = material->get_mainTexture();
        if (!IsNull(fromMaterial))
            return fromMaterial;
    }
    return UiGraphic::get_mainTexture();
}

void RawTextureGraphic::SizeToContent()
{
    mr::Ref<Texture> t = get_mainTexture();
    if (IsNull(t))
        return;
    mr::Ref<RectTransform> rect = get_rectTransform();
    // With both anchors on one point, sizeDelta is the size itself and not a difference from the
    // parent's size. A 256 x 128 texture with a rectangle 0.5 wide and 2 high gives 128 x 256.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2(float(Mathf::RoundToInt(float(t->get_width()) * uvRect.m_Width)),
        float(Mathf::RoundToInt(float(t->get_height()) * uvRect.m_Height))));
}

void RawTextureGraphic::OnPopulateMesh(mr::Ref<VertexHelper> builder)
{
    mr::Ref<Texture> t = get_mainTexture();
    // Cleared before the null test, so a graphic without a texture ends with an empty mesh and not
    // its previous one.
    builder->Clear();
    if (IsNull(t))
        return;
    Rect uv = uvRect;
    if (HasNaN(uv))
    {
        // Stored data no setter lets through.
        if (!badUvRectLogged)
        {
            // One report per component, since the same stored data is met again at every rebuild.
            badUvRectLogged = true;
            Debug::LogError(mr::String::Format(mr::String::FromUtf8(RawTextureGraphicText::kBadUvRect), get_gameObject()->get_name()),
                mr::Ref<Object>(this));
        }
        // Only the local copy is replaced; the stored rectangle keeps its value.
        uv = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    }
    const Rect r = PixelSnappedRect();
    const Vector2 texel = t->get_texelSize();
    // With a texel size of 1 / width the factor is 1 and the coordinates pass unchanged; a texture
    // that reports another texel size scales them.
    const float sx = float(t->get_width()) * texel.x, sy = float(t->get_height()) * texel.y;
    const float uMin = uv.m_XMin * sx, uMax = (uv.m_XMin + uv.m_Width) * sx;
    const float vMin = uv.m_YMin * sy, vMax = (uv.m_YMin + uv.m_Height) * sy;
    const float left = r.m_XMin, bottom = r.m_YMin, right = r.m_XMin + r.m_Width, top = r.m_YMin + r.m_Height;
    const Color32 c = Color32::FromColor(get_color());
    builder->AddVertex(Vector3(left, bottom, 0.0f), c, Vector2(uMin, vMin));
    builder->AddVertex(Vector3(left, top, 0.0f), c, Vector2(uMin, vMax));
    builder->AddVertex(Vector3(right, top, 0.0f), c, Vector2(uMax, vMax));
    builder->AddVertex(Vector3(right, bottom, 0.0f), c, Vector2(uMax, vMin));
    builder->AddTriangle(0, 1, 2);
    builder->AddTriangle(2, 3, 0);
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::RawTextureGraphic, c)
{
    using OndrelEngine::SerializeField;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "RawTextureGraphic");
    c.Implements<OndrelEngine::UI::ClipTarget>();
    c.Implements<OndrelEngine::UI::MaskTarget>();
    c.Implements<OndrelEngine::UI::MaterialModifier>();
    MR_FIELD(c, texture, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, uvRect, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, badUvRectLogged, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, texture);
    MR_PROPERTY(c, uvRect);
    MR_METHOD(c, get_mainTexture, mr::Public).Virtual();
    MR_METHOD(c, SizeToContent, mr::Public).Virtual();
    MR_METHOD(c, OnPopulateMesh, mr::Protected).Virtual();
}

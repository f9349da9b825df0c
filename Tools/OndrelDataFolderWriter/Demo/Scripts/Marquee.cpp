/*
 * Tints the renderers below the overlay and, two updates later, logs what the canvas, raycaster,
 * clip masks and graphics hold. Update drives this from the count in m_Updates; on the report
 * update it logs the canvas lines itself, then calls ReportPointerHits and ReportGraphics. The
 * tint and the renderer list walk the whole tree below the overlay, while the group, mask and
 * graphic reports look at its direct children only. Without a Canvas on the same object the report
 * stops early, though the tint has been applied by then.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Marquee.h"

#include <cstdio>
#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Managed/OndrelEngine/UI/Graphics/CanvasGraphicRaycaster.h"
#include "Managed/OndrelEngine/UI/Graphics/SpriteGraphic.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"
#include "Managed/OndrelEngine/UI/Masking/RectClipMask.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"
#include "Managed/OndrelEngine/UIModule/CanvasGroup.h"
#include "Managed/OndrelEngine/UIModule/CanvasRenderer.h"
#include "Managed/OndrelEngine/UIModule/RectTransformUtility.h"

namespace Brelloq::Demo
{
namespace
{
// The canvas renderers below `transform`, depth first, with their names, depths and colour alphas.
void DescribeRenderers(mr::Ref<OndrelEngine::Transform> transform, std::string& text)
{
    // The starting transform's own renderer is not listed. A child without a renderer adds no
    // entry, but its children are still visited.
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
    {
        mr::Ref<OndrelEngine::Transform> child = transform->GetChild(i);
        if (mr::Ref<OndrelEngine::CanvasRenderer> renderer = child->GetComponent<OndrelEngine::CanvasRenderer>())
        {
            // An entry with a long name is cut to 95 characters by snprintf. The comma depends on
            // the shared text being empty, so it comes out right across the levels of the
            // recursion.
            char entry[96];
            std::snprintf(entry, sizeof(entry), "%s%s depth %d alpha %g", text.empty() ? "" : ", ", child->get_name().ToUtf8().c_str(),
                renderer->get_absoluteDepth(), double(renderer->GetColor().a));
            text += entry;
        }
        DescribeRenderers(child, text);
    }
}

// Halves the alpha at each level, whether or not that level has a renderer: called with 1,
// children get 1, grandchildren 0.5 and their children 0.25. The different alphas let the levels
// be told apart in the report.
void Tint(mr::Ref<OndrelEngine::Transform> transform, float alpha)
{
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
    {
        mr::Ref<OndrelEngine::Transform> child = transform->GetChild(i);
        if (mr::Ref<OndrelEngine::CanvasRenderer> renderer = child->GetComponent<OndrelEngine::CanvasRenderer>())
            renderer->SetColor(OndrelEngine::Color(1.0f, 0.8f, 0.2f, alpha));
        Tint(child, alpha * 0.5f);
    }
}
} // namespace

void Marquee::Update()
{
    ++m_Updates;
    // With reportAfter 5 the tint goes on at update 3 and the report comes at 5. The count is
    // already 1 at the first test, so a reportAfter of 2 or less gives no tint.
    if (m_Updates == reportAfter - 2)
        Tint(get_transform(), 1.0f);
    if (m_Updates != reportAfter)
        return;
    mr::Ref<OndrelEngine::Canvas> canvas = GetComponent<OndrelEngine::Canvas>();
    if (!canvas)
    {
        OndrelEngine::Debug::Log(mr::String::FromUtf8("Marquee: no canvas on the overlay"));
        return;
    }
    char head[128];
    std::snprintf(head, sizeof(head), "Marquee: canvas render mode %d, root %s, scale factor %g", static_cast<int>(canvas->get_renderMode()),
        canvas->get_isRootCanvas() ? "yes" : "no", double(canvas->get_scaleFactor()));
    std::string renderers;
    DescribeRenderers(get_transform(), renderers);
    OndrelEngine::Debug::Log(mr::String::FromUtf8((std::string(head) + "; renderers " + renderers).c_str()));
    // Where a screen point 10 right of and 20 above the overlay's centre falls in its rectangle.
    OndrelEngine::Vector2 local;
    mr::Ref<OndrelEngine::RectTransform> rect = mr::As<OndrelEngine::RectTransform>(get_transform());
    // The overlay's world position serves as a screen point here, and the camera passed below is
    // null. The two offsets differ, so mixed-up axes would show in the log.
    const OndrelEngine::Vector3 centre = get_transform()->get_position();
    const bool inPlane = OndrelEngine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
        rect, OndrelEngine::Vector2(centre.x + 10.0f, centre.y + 20.0f), nullptr, local);
    char point[96];
    std::snprintf(point, sizeof(point), "Marquee: screen point in the overlay's plane %s, local %g %g", inPlane ? "yes" : "no", double(local.x),
        double(local.y));
    OndrelEngine::Debug::Log(mr::String::FromUtf8(point));
    // Each direct child with a group gives its own line. The raycast filter is asked about the
    // point 0, 0 with no camera.
    for (int32_t i = 0; i < get_transform()->get_childCount(); ++i)
        if (mr::Ref<OndrelEngine::CanvasGroup> group = get_transform()->GetChild(i)->GetComponent<OndrelEngine::CanvasGroup>())
        {
            char line[96];
            std::snprintf(line, sizeof(line), "Marquee: canvas group %s alpha %g, blocks raycasts %s",
                get_transform()->GetChild(i)->get_name().ToUtf8().c_str(), double(group->get_alpha()), group->AcceptsRaycastAt(OndrelEngine::Vector2(0, 0), nullptr) ? "yes" : "no");
            OndrelEngine::Debug::Log(mr::String::FromUtf8(line));
        }
    ReportPointerHits();
    ReportGraphics();
}

// The sprite and text graphics on the overlay's children: what each drew.
void Marquee::ReportGraphics()
{
    using namespace OndrelEngine::UI;
    // The two tests are independent: a child with both kinds of graphic gives two lines through
    // the same buffer. Each is cut at 191 characters, so a long text loses the end of its line.
    for (int32_t i = 0; i < get_transform()->get_childCount(); ++i)
    {
        mr::Ref<OndrelEngine::Transform> child = get_transform()->GetChild(i);
        const std::string name = child->get_name().ToUtf8();
        char line[192];
        if (mr::Ref<SpriteGraphic> sprite = child->GetComponent<SpriteGraphic>())
        {
            const OndrelEngine::Color c = sprite->get_color();
            std::snprintf(line, sizeof(line), "Marquee: sprite graphic %s draw mode %d, sprite %s, colour %g %g %g %g, depth %d", name.c_str(),
                static_cast<int>(sprite->get_drawMode()), sprite->get_sprite() ? "yes" : "none", double(c.r), double(c.g), double(c.b),
                double(c.a), sprite->get_canvasRenderer()->get_absoluteDepth());
            OndrelEngine::Debug::Log(mr::String::FromUtf8(line));
        }
        if (mr::Ref<TextGraphic> text = child->GetComponent<TextGraphic>())
        {
            mr::Ref<OndrelEngine::Font> font = text->get_Font();
            mr::Ref<OndrelEngine::TextGenerator> generator = text->get_DrawGenerator();
            // The font may be null and is tested for it. The C strings come from temporaries that
            // live until the snprintf call is over.
            std::snprintf(line, sizeof(line), "Marquee: text graphic %s \"%s\" in %s at %d, %d characters, %d line, depth %d", name.c_str(),
                text->get_Text().ToUtf8().c_str(), font ? font->get_name().ToUtf8().c_str() : "no font", text->get_FontSize(),
                generator->get_characterCount(), generator->get_lineCount(), text->get_canvasRenderer()->get_absoluteDepth());
            OndrelEngine::Debug::Log(mr::String::FromUtf8(line));
        }
    }
}

// The overlay's graphic raycaster at the canvas's centre, and the window's clip rectangle and
// whether it lets the centre and the screen's corner through.
void Marquee::ReportPointerHits()
{
    using namespace OndrelEngine::UI;
    const OndrelEngine::Vector3 centre = get_transform()->get_position();
    // Without a raycaster its line is left out, and the clip masks are still reported.
    if (mr::Ref<CanvasGraphicRaycaster> raycaster = GetComponent<CanvasGraphicRaycaster>())
    {
        // Made with a null event system, since the raycaster is called directly here. Raycast gets
        // the list to fill, and its count is what the line reports.
        mr::Ref<PointerEventRecord> pointer = mr::New<PointerEventRecord>(nullptr);
        pointer->position = OndrelEngine::Vector2(centre.x, centre.y);
        mr::Ref<RaycastResultList> hits = mr::New<RaycastResultList>();
        raycaster->Raycast(pointer, hits);
        char line[160];
        std::snprintf(line, sizeof(line), "Marquee: canvas raycaster camera %s, sort order priority %d, hits at the centre %d",
            raycaster->get_raycastCamera() ? "yes" : "none", raycaster->get_sortOrderPriority(), hits->get_Count());
        OndrelEngine::Debug::Log(mr::String::FromUtf8(line));
    }
    for (int32_t i = 0; i < get_transform()->get_childCount(); ++i)
        if (mr::Ref<RectClipMask> mask = get_transform()->GetChild(i)->GetComponent<RectClipMask>())
        {
            // The corner is tested at 1, 1 and not at 0, 0, which keeps the point off the very
            // edge of the screen.
            const OndrelEngine::Rect r = mask->get_CanvasRect();
            char line[192];
            std::snprintf(line, sizeof(line), "Marquee: clip mask %s canvas rect %g %g %g %g, centre %s, screen corner %s",
                get_transform()->GetChild(i)->get_name().ToUtf8().c_str(), double(r.get_x()), double(r.get_y()), double(r.get_width()),
                double(r.get_height()), mask->IsLocationValid(OndrelEngine::Vector2(centre.x, centre.y), nullptr) ? "inside" : "outside",
                mask->IsLocationValid(OndrelEngine::Vector2(1, 1), nullptr) ? "inside" : "outside");
            OndrelEngine::Debug::Log(mr::String::FromUtf8(line));
        }
}
} // namespace Brelloq::Demo

// The methods are described as private here while the class declares them public in C++. A new
// field or method has to be added in both places to be described.
MR_DESCRIBE(Brelloq::Demo::Marquee, c)
{
    using Brelloq::Demo::Marquee;
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Marquee");
    MR_FIELD(c, reportAfter, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, ReportPointerHits, mr::Private);
    MR_METHOD(c, ReportGraphics, mr::Private);
}

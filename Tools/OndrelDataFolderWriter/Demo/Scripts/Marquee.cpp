#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Marquee.h"

#include <cstdio>
#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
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
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
    {
        mr::Ref<OndrelEngine::Transform> child = transform->GetChild(i);
        if (mr::Ref<OndrelEngine::CanvasRenderer> renderer = child->GetComponent<OndrelEngine::CanvasRenderer>())
        {
            char entry[96];
            std::snprintf(entry, sizeof(entry), "%s%s depth %d alpha %g", text.empty() ? "" : ", ", child->get_name().ToUtf8().c_str(),
                renderer->get_absoluteDepth(), double(renderer->GetColor().a));
            text += entry;
        }
        DescribeRenderers(child, text);
    }
}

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
    const OndrelEngine::Vector3 centre = get_transform()->get_position();
    const bool inPlane = OndrelEngine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
        rect, OndrelEngine::Vector2(centre.x + 10.0f, centre.y + 20.0f), nullptr, local);
    char point[96];
    std::snprintf(point, sizeof(point), "Marquee: screen point in the overlay's plane %s, local %g %g", inPlane ? "yes" : "no", double(local.x),
        double(local.y));
    OndrelEngine::Debug::Log(mr::String::FromUtf8(point));
    for (int32_t i = 0; i < get_transform()->get_childCount(); ++i)
        if (mr::Ref<OndrelEngine::CanvasGroup> group = get_transform()->GetChild(i)->GetComponent<OndrelEngine::CanvasGroup>())
        {
            char line[96];
            std::snprintf(line, sizeof(line), "Marquee: canvas group %s alpha %g, blocks raycasts %s",
                get_transform()->GetChild(i)->get_name().ToUtf8().c_str(), double(group->get_alpha()), group->AcceptsRaycastAt(OndrelEngine::Vector2(0, 0), nullptr) ? "yes" : "no");
            OndrelEngine::Debug::Log(mr::String::FromUtf8(line));
        }
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Marquee, c)
{
    using Brelloq::Demo::Marquee;
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Marquee");
    MR_FIELD(c, reportAfter, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
}

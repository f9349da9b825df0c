/*
 * Takes one look at the current event system and logs its settings, the number of hits at a probe
 * point and the layout element on this object. Update does this on the single update where the
 * count equals reportAfter. The hub comes first, and without one the layout line is not logged
 * either.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Noticeboard.h"

#include <cstdio>
#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/UI/Events/UiEventSystem.h"
#include "Managed/OndrelEngine/UI/Events/UiInputModule.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutQuery.h"

namespace Brelloq::Demo
{
void Noticeboard::Update()
{
    // The count goes up on every update, so the equality test passes once, and a reportAfter of 0
    // or less gives no report.
    if (++m_Updates != reportAfter)
        return;
    using namespace OndrelEngine::UI;
    mr::Ref<UiEventSystem> hub = UiEventSystem::get_Current();
    if (IsNull(hub))
    {
        OndrelEngine::Debug::Log(mr::String::FromUtf8("Noticeboard: no event hub is current"));
        return;
    }
    // May be null when no module is active, which the text below reports as none.
    mr::Ref<UiInputModule> module = hub->get_activeInputModule();
    mr::Ref<PointerEventRecord> probe = mr::New<PointerEventRecord>(hub);
    // The middle of a screen of 640 by 960 pixels, given as fixed numbers.
    probe->position = OndrelEngine::Vector2(320.0f, 480.0f);
    mr::Ref<RaycastResultList> hits = mr::New<RaycastResultList>();
    hub->CollectRaycastHits(probe, hits);
    const std::string text = "Noticeboard: event hub on " + hub->get_gameObject()->get_name().ToUtf8() + ", active module " +
                             (IsNull(module) ? std::string("none") : std::string(module->GetClass()->m_Name)) + ", drag threshold " +
                             std::to_string(hub->get_dragThresholdPixels()) + " px, navigation " +
                             (hub->get_navigationEventsEnabled() ? "on" : "off") + ", hits under the centre " +
                             std::to_string(hits->get_Count());
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));

    // The stored layout overrides beside the hub (its object has no rect transform, so nothing
    // is queued for layout).
    mr::Ref<LayoutElementComponent> element = get_gameObject()->GetComponent<LayoutElementComponent>();
    // The element is optional: without one the hub line stands alone.
    if (IsNull(element))
        return;
    char layout[160];
    std::snprintf(layout, sizeof(layout), "Noticeboard: layout element preferred width %g, minimum height %g, priority %d",
        double(element->PreferredWidth()), double(element->MinimumHeight()), element->SourcePriority());
    OndrelEngine::Debug::Log(mr::String::FromUtf8(layout));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Noticeboard, c)
{
    using Brelloq::Demo::Noticeboard;
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Noticeboard");
    MR_FIELD(c, reportAfter, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
}

/*
 * Checks event delivery and control building in one run of Start, with a log line for each. A
 * listener on a new relay entry raises m_Heard, and reading that counter between the two events
 * tells which of them reached it. The factory part then builds two control trees, counts their
 * objects with CountTree and destroys them. The order matters in both halves: the entry must be on
 * the relay before the events are sent, and the controls must be read before they are destroyed.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Switchboard.h"

#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/UI/Controls/ControlFactory.h"
#include "Managed/OndrelEngine/UI/Controls/DropDownList.h"
#include "Managed/OndrelEngine/UI/Controls/ScrollPanel.h"
#include "Managed/OndrelEngine/UI/Events/EventCallbackRelay.h"
#include "Managed/OndrelEngine/UI/Events/EventDispatch.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"

namespace Brelloq::Demo
{
namespace
{
void SwitchboardLog(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}

// Counts the transform itself and everything below it: a leaf gives 1, a parent with two leaves
// gives 3. The argument must not be null.
int CountTree(mr::Ref<OndrelEngine::Transform> t)
{
    int count = 1;
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        count += CountTree(t->GetChild(i));
    return count;
}
} // namespace

void Switchboard::Start()
{
    using namespace OndrelEngine::UI;
    mr::Ref<EventCallbackRelay> relay = GetComponent<EventCallbackRelay>();
    // Without a relay the whole method stops, so the factory part is not run either.
    if (!OndrelEngine::Object::op_Implicit(relay))
    {
        SwitchboardLog("Switchboard: no relay on the object");
        return;
    }
    // No kind is set here; the entry keeps the one it is constructed with, and the log prints it
    // as kindId.
    mr::Ref<EventCallbackEntry> entry = mr::New<EventCallbackEntry>();
    mr::Ref<Switchboard> self(this);
    entry->callback->AddListener(mr::New<System::Action<mr::Ref<UiEventRecord>>>(mr::FromLambda([self](mr::Ref<UiEventRecord>) { ++self->m_Heard; })));
    relay->get_triggers()->Add(entry);
    // Both event records are made with a null event system, as the events are sent straight to
    // this object.
    mr::Ref<PointerEventRecord> click = mr::New<PointerEventRecord>(mr::Ref<UiEventSystem>());
    EventDispatch::Execute(get_gameObject(), mr::Ref<UiEventRecord>(click), EventDispatch::get_pointerClickCall());
    // m_Heard is never reset, so the submit's share is the difference. If the click ran the
    // listener once and the submit did not, the line says 1 and 0.
    const int32_t afterClick = m_Heard;
    EventDispatch::Execute(get_gameObject(), mr::New<UiEventRecord>(mr::Ref<UiEventSystem>()), EventDispatch::get_submitCall());
    SwitchboardLog("Switchboard: relay entries " + std::to_string(relay->get_triggers()->get_Count()) + ", kind " + std::to_string(entry->kindId) +
                   "; a click ran " + std::to_string(afterClick) + ", a submit " + std::to_string(m_Heard - afterClick));

    mr::Ref<OndrelEngine::GameObject> dropDown = ControlFactory::BuildDropDownList(ControlFactorySprites{});
    mr::Ref<DropDownList> list = dropDown->GetComponent<DropDownList>();
    mr::Ref<OndrelEngine::GameObject> scrollView = ControlFactory::BuildScrollView(ControlFactorySprites{});
    // The caption, options, template state and object counts are all read from the live controls,
    // so this line has to stay above the destruction.
    SwitchboardLog("Switchboard: factory drop-down of " + std::to_string(CountTree(dropDown->get_transform())) + " objects showing \"" +
                   list->get_CaptionLabel()->get_Text().ToUtf8() + "\" of " + std::to_string(list->get_Options()->get_Count()) +
                   " options, template " + (list->get_PopupTemplate()->get_gameObject()->get_activeSelf() ? "active" : "inactive") +
                   "; scroll view of " + std::to_string(CountTree(scrollView->get_transform())) + " objects");
    // Both roots are destroyed within Start, so the built controls do not stay in the scene.
    OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(dropDown));
    OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(scrollView));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Switchboard, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Switchboard");
    MR_FIELD(c, m_Heard, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
}

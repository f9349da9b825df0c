#include "Managed/OndrelEngine/UI/Controls/PushButton.h"

#include "Managed/OndrelEngine/UI/Events/EventRecords.h"

namespace OndrelEngine::UI
{
void PushButton::OnPointerClicked(mr::Ref<PointerEventRecord> record)
{
    if (record->button == PointerButton::Left)
        Press();
}

void PushButton::Press()
{
    if (!IsActive())
        return;
    onClick->Invoke();
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::ClickEvent, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ClickEvent").Serializable();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::UI::PushButton, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "PushButton")
        .Implements<OndrelEngine::UI::PointerClickReceiver>()
        .Implements<OndrelEngine::UI::EventReceiver>()
        .Implements<OndrelEngine::EventSystems::IEventReceiver>();
    MR_FIELD(c, onClick, mr::Public);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, onClick);
    MR_METHOD(c, OnPointerClicked, mr::Public).Virtual();
    MR_METHOD(c, Press, mr::Private);
}

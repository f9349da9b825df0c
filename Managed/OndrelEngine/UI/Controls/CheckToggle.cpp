#include "Managed/OndrelEngine/UI/Controls/CheckToggle.h"

namespace OndrelEngine::UI
{
void CheckToggle::SetChecked(bool value, bool notify)
{
    if (isChecked == value)
        return;
    isChecked = value;
    if (notify)
        valueChanged->Invoke(isChecked);
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::ToggleChangedEvent, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ToggleChangedEvent").Serializable();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::UI::CheckToggle, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "CheckToggle");
    MR_FIELD(c, valueChanged, mr::Public);
    MR_FIELD(c, isChecked, mr::Public);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, isChecked);
    MR_METHOD(c, SetChecked, mr::Public);
}

// The description of OndrelEngine.UI.ChangeSetter (its generic forms are C++ templates).
#include "Managed/OndrelEngine/UI/Core/ChangeSetter.h"

MR_DESCRIBE(OndrelEngine::UI::ChangeSetter, c)
{
    using OndrelEngine::UI::ChangeSetter;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ChangeSetter");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_METHOD(c, SetColorIfChanged, mr::Public);
}

// GUI's control-naming bindings and description.
#include "Managed/OndrelEngine/IMGUIModule/GUI.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
void GUI::SetNextControlName(mr::String name)
{
    MR_ICALL("OndrelEngine.GUI::SetNextControlName(System.String)", void (*)(mr::String))(name);
}

void GUI::FocusControl(mr::String name)
{
    MR_ICALL("OndrelEngine.GUI::FocusControl(System.String)", void (*)(mr::String))(name);
}
} // namespace OndrelEngine

MR_DESCRIBE_DELEGATE(OndrelEngine::GUI::WindowFunction, c)
{
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "WindowFunction");
}

MR_DESCRIBE(OndrelEngine::GUI, c)
{
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "GUI").Sealed().Nested<OndrelEngine::GUI::WindowFunction>();
    MR_STATIC_METHOD(c, CallWindowDelegate, mr::Private);
    MR_STATIC_METHOD(c, SetNextControlName, mr::Public);
    MR_STATIC_METHOD(c, FocusControl, mr::Public);
}

// OndrelEngine.GUI, the part of it that names controls (the name the next control id is bound
// to, keyboard focus moved to the control of a name) and the window-function call the engine's
// window list makes by name. Main thread, inside a GUI callback.
#pragma once

#include "Managed/OndrelEngine/IMGUIModule/IMGUIModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"
#include "Platform/ManagedRuntime/Delegate.h"

namespace OndrelEngine
{
class GUI : public mr::Object
{
    MR_CLASS(GUI, mr::Object)
public:
    // A window's contents, given the window's id.
    class WindowFunction : public mr::Delegate<void(int32_t)>
    {
        MR_CLASS(WindowFunction, System::MulticastDelegate)
    };

    // Called by the engine's window list: runs a window function with the window's id.
    static void CallWindowDelegate(mr::Ref<mr::Object> function, int32_t id, int32_t instanceID, mr::Ref<mr::Object> skin, int32_t forceRect,
        float width, float height, mr::Ref<mr::Object> style);
    // Binds `name` to the next control id asked for.
    static void SetNextControlName(mr::String name);
    // The keyboard control becomes the id bound to `name`, or 0 (no focus) when none is.
    static void FocusControl(mr::String name);
};
} // namespace OndrelEngine

// The GUI pass's managed entry points, the exit signal and the GUI target attribute, with their
// descriptions.
#include "Managed/OndrelEngine/IMGUIModule/GUIFrame.h"

#include "Managed/OndrelEngine/IMGUIModule/Event.h"
#include "Managed/OndrelEngine/IMGUIModule/GUI.h"
#include "Managed/OndrelEngine/IMGUIModule/GUILayoutUtility.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIUtility.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/MemberInfo.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/ReflectionExceptions.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
// Brackets one GUI pass of a script. BeginGUI stores the owner id, resets the per-pass state and
// opens the owner's layout tree; EndGUI places that tree in a layout event and then restores the
// shared state; EndGUIFromException does the same restoring without any layout. Both ends rely on
// the owner id stored at the start. The remaining functions forward to optional hooks, recognise
// the exit signal and read a display mask by reflection.
void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    Statics& s = S();
    s.skinMode = skinMode;
    s.originalOwnerId = instanceID;
    ResetFrameState();
    if (useGUILayout != 0)
        GUILayoutUtility::BeginLayout(instanceID);
}

void GUIUtility::ResetFrameState()
{
    GUI::UseDefaultSkin();
    GUI::set_changed(false);
}

void GUIUtility::EndGUI(int32_t layoutType)
{
    try
    {
        // Only the layout event collects entries, so only then is there a new tree to place. A
        // layoutType other than 1 or 2 places nothing.
        if (Event::get_current()->get_type() == static_cast<int32_t>(EventType::Layout))
        {
            if (layoutType == 1)
                GUILayoutUtility::RunLayout();
            else if (layoutType == 2)
                GUILayoutUtility::RunFullScreenLayout();
        }
        // Window code may have pointed the shared current view at another record, so the owner's
        // is selected again. This comes after the layout, which works on whatever the view shows.
        GUILayoutUtility::SelectLayoutRecord(S().originalOwnerId, false);
        GUIContent::ClearTempContents();
    }
    catch (...)
    {
        // Stands in for a finally block: the engine's exit runs once whether the steps above
        // succeed or raise, and the exception still travels on.
        Internal_ExitGUI();
        throw;
    }
    Internal_ExitGUI();
}

bool GUIUtility::EndGUIFromException(mr::Ref<System::Exception> exception)
{
    Internal_ExitGUI();
    // The beginning owner's record becomes current again and the temporary contents are emptied,
    // as at a normal end; neither step may replace the exception being reported.
    try
    {
        // Each step has its own try, so a failure here does not stop the contents below from being
        // emptied.
        GUILayoutUtility::SelectLayoutRecord(S().originalOwnerId, false);
    }
    catch (...)
    {
    }
    try
    {
        GUIContent::ClearTempContents();
    }
    catch (...)
    {
    }
    return ShouldRethrow(exception);
}

bool GUIUtility::EndContainerGUIFromException(mr::Ref<System::Exception> exception)
{
    mr::Ref<ContainerExceptionHook> hook = S().containerExceptionHook;
    // Without an installed hook the answer is false.
    return hook ? hook->Invoke(exception) : false;
}

bool GUIUtility::ProcessEvent(int32_t instanceID, mr::IntPtr nativeEventPtr)
{
    mr::Ref<EventProcessorHook> hook = S().eventProcessorHook;
    return hook ? hook->Invoke(instanceID, nativeEventPtr) : false;
}

// Looks through the TargetInvocationException wrappers that reflection puts around an exception;
// the first other exception decides. A signal wrapped twice gives true, while a different
// exception that merely has the signal as its inner one gives false, and so does null. Classes are
// compared exactly, so a subclass of the signal does not count.
bool GUIUtility::IsExitSignal(mr::Ref<System::Exception> exception)
{
    while (exception)
    {
        if (exception->GetClass() != mr::ClassOf<System::Reflection::TargetInvocationException>())
            return exception->GetClass() == mr::ClassOf<GUIExitSignal>();
        exception = exception->get_InnerException();
    }
    return false;
}

void GUIUtility::Internal_ExitGUI()
{
    MR_ICALL("OndrelEngine.GUIUtility::Internal_ExitGUI()", void (*)())();
}

int32_t GUITargetAttribute::GetGUITargetAttrValue(mr::Ref<System::Type> type, mr::String method)
{
    if (!type)
        return -1;
    // 52 is 4 (instance) + 16 (public) + 32 (non-public); static methods are not found.
    constexpr auto kFlags = static_cast<System::Reflection::BindingFlags>(52); // public, non-public, instance
    mr::Ref<System::Reflection::MethodInfo> info = type->GetMethod(method, kFlags);
    if (!info)
        return -1;
    mr::Array<mr::Ref<mr::Object>> attributes = info->GetCustomAttributes(true);
    if (!attributes)
        return -1;
    for (int32_t i = 0; i < attributes.get_Length(); ++i)
    {
        mr::Ref<mr::Object> attribute = attributes[i];
        // The exact class match is what makes the cast on the next line valid.
        if (attribute && attribute->GetClass() == mr::ClassOf<GUITargetAttribute>())
            return static_cast<GUITargetAttribute*>(attribute.ObjectStart())->targetDisplayMask;
    }
    return -1;
}

} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::GUIExitSignal, c)
{
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "GUIExitSignal");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::GUITargetAttribute, c)
{
    using OndrelEngine::GUITargetAttribute;
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "GUITargetAttribute").Sealed();
    MR_FIELD(c, targetDisplayMask, mr::Internal);
    // Both constructors are named ctor, so each is registered by its signature.
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(int32_t));
    MR_STATIC_METHOD(c, GetGUITargetAttrValue, mr::Private);
}

// The managed entry points the engine's GUI pass calls by name around a script's OnGUI: the
// pass's start (its skin mode and owner), its end, the end after an exception (an exit signal is a
// normal end), the container and event-processor hooks; the exit signal class; the GUI target
// attribute with the reader of a behaviour's display mask. Main thread.
#pragma once

#include "Managed/OndrelEngine/IMGUIModule/IMGUIModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"

namespace OndrelEngine
{
// Raised to leave a GUI method at once; the pass ends normally.
class GUIExitSignal : public System::Exception
{
    MR_CLASS(GUIExitSignal, System::Exception)
public:
    void ctor() { Base::ctor(); }
};

// The displays (bit per display) a behaviour's OnGUI draws to.
class GUITargetAttribute : public System::Attribute
{
    MR_CLASS(GUITargetAttribute, System::Attribute)
public:
    int32_t targetDisplayMask;

    void ctor() { ctor(1); }
    void ctor(int32_t displayMask)
    {
        Base::ctor();
        targetDisplayMask = displayMask;
    }
    // The mask of the first GUITargetAttribute (exactly that class) on the instance method `method`
    // of `type`; -1 when the method or the attribute is missing.
    static int32_t GetGUITargetAttrValue(mr::Ref<System::Type> type, mr::String method);
};
} // namespace OndrelEngine

// The natives of OndrelEngine.Gradient: the managed object's first field holds its engine
// gradient, made by Init and freed by Cleanup. Main thread and the finaliser thread (Cleanup).
#include "Runtime/Math/Gradient.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace GradientBindings
{
// A gradient in its default state: two white colour keys, two opaque alpha keys.
void Gradient_Init(ScriptingObjectPtr self)
{
    if (self == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    Gradient* gradient = ONDREL_NEW(Gradient, kMemScriptingNativeRuntime)();
    Scripting::SetCachedNativePtr(self, gradient);
}

// The pointer is cleared with the free, so a second clean-up does nothing.
void Gradient_Cleanup(ScriptingObjectPtr self)
{
    if (self == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    Gradient* gradient = static_cast<Gradient*>(Scripting::GetNativePtrFromWrapper(self));
    if (gradient == nullptr)
        return;
    Scripting::SetCachedNativePtr(self, nullptr);
    ONDREL_DELETE(gradient, kMemScriptingNativeRuntime);
}
} // namespace GradientBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_Gradient_Init, "OndrelEngine.Gradient::Init", &GradientBindings::Gradient_Init);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Gradient_Cleanup, "OndrelEngine.Gradient::Cleanup", &GradientBindings::Gradient_Cleanup);

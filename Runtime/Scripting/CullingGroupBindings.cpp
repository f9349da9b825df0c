// The natives of OndrelEngine.CullingGroup's release: the managed object's first field holds
// its engine group. Dispose runs on the main thread; FinalizerFailure on the finaliser thread,
// where the group may still be in use by main-thread culling, so it only reports the missing
// Dispose, detaches the group and queues its destruction for the main thread.
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MainThreadReleases.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace CullingGroupBindings
{
constexpr const char* kNotDisposedError =
    "Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely result in a crash.";

void DestroyCullingGroupRecord(void* data)
{
    CullingGroup* group = static_cast<CullingGroup*>(data);
    CullingGroupDestroy(group);
    ONDREL_DELETE(group, kMemCulling);
}

// Takes the group out of the managed object (null when it has none).
CullingGroup* DetachCullingGroup(ScriptingObjectPtr self)
{
    if (self == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    CullingGroup* group = static_cast<CullingGroup*>(Scripting::GetNativePtrFromWrapper(self));
    if (group != nullptr)
        Scripting::SetCachedNativePtr(self, nullptr);
    return group;
}

void CullingGroup_Dispose(ScriptingObjectPtr self)
{
    if (CullingGroup* group = DetachCullingGroup(self))
        DestroyCullingGroupRecord(group);
}

void CullingGroup_FinalizerFailure(ScriptingObjectPtr self)
{
    ErrorString(kNotDisposedError);
    if (CullingGroup* group = DetachCullingGroup(self))
        QueueMainThreadRelease(&DestroyCullingGroupRecord, group);
}
// Hands a batch of 8-byte event records to the group's managed object; an exception thrown by
// the handlers is logged by the call and the next group is served.
void SendCullingGroupEventsToScript(CullingGroup& group, const void* events, int count)
{
    ScriptingObjectPtr managed = group.GetManagedObject().Resolve();
    ScriptingMethodPtr method = GetCoreScriptingClasses().sendEvents;
    if (managed == nullptr || method == nullptr)
        return;
    ScriptingMethodCall call(method);
    call.AddObject(managed);
    call.AddIntPtr(const_cast<void*>(events));
    call.AddInt(count);
    call.Invoke();
}

const bool kCullingGroupSenderInstalled = (SetCullingGroupEventSender(&SendCullingGroupEventsToScript), true);
} // namespace CullingGroupBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_CullingGroup_Dispose, "OndrelEngine.CullingGroup::Dispose", &CullingGroupBindings::CullingGroup_Dispose);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_CullingGroup_FinalizerFailure, "OndrelEngine.CullingGroup::FinalizerFailure",
    &CullingGroupBindings::CullingGroup_FinalizerFailure);

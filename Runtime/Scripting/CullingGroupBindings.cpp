// The natives of OndrelEngine.CullingGroup's release: the managed object's first field holds
// its engine group. Dispose runs on the main thread; FinalizerFailure on the finaliser thread,
// where the group may still be in use by main-thread culling, so it only reports the missing
// Dispose, detaches the group and queues its destruction for the main thread.
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/MainThreadReleases.h"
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
} // namespace CullingGroupBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_CullingGroup_Dispose, "OndrelEngine.CullingGroup::Dispose", &CullingGroupBindings::CullingGroup_Dispose);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_CullingGroup_FinalizerFailure, "OndrelEngine.CullingGroup::FinalizerFailure",
    &CullingGroupBindings::CullingGroup_FinalizerFailure);

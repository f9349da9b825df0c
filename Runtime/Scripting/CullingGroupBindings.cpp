// The natives of OndrelEngine.CullingGroup: the managed object's first field holds its engine
// group. Init makes and registers the group, the setters hand it the target camera and the
// script's sphere array with its count. Dispose runs on the main thread; FinalizerFailure on the
// finaliser thread, where the group may still be in use by main-thread culling, so it only
// reports the missing Dispose, detaches the group and queues its destruction for the main thread.
#include <algorithm>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Camera.h"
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

CullingGroup& GroupOrRaise(ScriptingObjectPtr self)
{
    if (self == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    CullingGroup* group = static_cast<CullingGroup*>(Scripting::GetNativePtrFromWrapper(self));
    if (group == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    return *group;
}

// A new registered group held by the managed object through a weak handle, so that a group the
// script drops can still be finalised.
void CullingGroup_Init(ScriptingObjectPtr self)
{
    if (self == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    CullingGroup* group = ONDREL_NEW(CullingGroup, kMemCulling)();
    group->GetManagedObject().AcquireWeak(self);
    CullingGroupRegister(group, true);
    Scripting::SetCachedNativePtr(self, group);
}

ScriptingObjectPtr CullingGroup_get_targetCamera(ScriptingObjectPtr self)
{
    Object* camera = Object::IDToPointer(GroupOrRaise(self).GetTargetCamera());
    return camera != nullptr && camera->IsDerivedFrom(&ClassType::Camera) ? Scripting::WrapperOrNull(camera) : nullptr;
}

void CullingGroup_set_targetCamera(ScriptingObjectPtr self, ScriptingObjectPtr camera)
{
    CullingGroup& group = GroupOrRaise(self);
    Camera* native = Scripting::NativeOrNull<Camera>(camera);
    group.SetTargetCamera(native != nullptr ? native->GetInstanceID() : 0);
}

// The group reads the script's array in place (the managed side keeps it alive); a null array
// leaves no spheres to evaluate.
void CullingGroup_SetBoundingSpheres(ScriptingObjectPtr self, ScriptingArrayPtr spheres)
{
    CullingGroup& group = GroupOrRaise(self);
    const size_t length = Scripting::GetArrayLengthOrZero(spheres);
    const float* data = length != 0 ? static_cast<const float*>(Scripting::GetArrayElementAddress(spheres, 0, 4 * sizeof(float))) : nullptr;
    group.SetSpheres(data, static_cast<int>(std::min<size_t>(length, 0x7FFFFFFF)));
}

void CullingGroup_SetBoundingSphereCount(ScriptingObjectPtr self, int32_t count)
{
    CullingGroup& group = GroupOrRaise(self);
    if (count < 0)
        Scripting::RaiseArgumentException("Invalid sphere count %d: it must not be negative", count);
    group.SetSphereCount(count);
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

ONDREL_INTERNAL_CALL_REGISTRATION(Register_CullingGroup_Init, "OndrelEngine.CullingGroup::Init", &CullingGroupBindings::CullingGroup_Init);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_CullingGroup_get_targetCamera, "OndrelEngine.CullingGroup::get_targetCamera",
    &CullingGroupBindings::CullingGroup_get_targetCamera);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_CullingGroup_set_targetCamera, "OndrelEngine.CullingGroup::set_targetCamera",
    &CullingGroupBindings::CullingGroup_set_targetCamera);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_CullingGroup_SetBoundingSpheres, "OndrelEngine.CullingGroup::SetBoundingSpheres",
    &CullingGroupBindings::CullingGroup_SetBoundingSpheres);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_CullingGroup_SetBoundingSphereCount, "OndrelEngine.CullingGroup::SetBoundingSphereCount",
    &CullingGroupBindings::CullingGroup_SetBoundingSphereCount);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_CullingGroup_Dispose, "OndrelEngine.CullingGroup::Dispose", &CullingGroupBindings::CullingGroup_Dispose);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_CullingGroup_FinalizerFailure, "OndrelEngine.CullingGroup::FinalizerFailure",
    &CullingGroupBindings::CullingGroup_FinalizerFailure);

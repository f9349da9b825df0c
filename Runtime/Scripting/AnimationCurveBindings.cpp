// The natives of OndrelEngine.AnimationCurve's internal calls: the managed object's first field
// holds its engine curve, made by Init and freed (and cleared) by Cleanup. Main thread and the
// finaliser thread (Cleanup).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace AnimationCurveBindings
{
AnimationCurve& CurveOrRaise(ScriptingObjectPtr self)
{
    AnimationCurve* curve = self != nullptr ? static_cast<AnimationCurve*>(Scripting::GetNativePtrFromWrapper(self)) : nullptr;
    if (curve == nullptr)
        Scripting::RaiseNullException("GetRef");
    return *curve;
}

bool IsFiniteKey(const Keyframe& key)
{
    return std::isfinite(key.time) && std::isfinite(key.value);
}

// Keys with a non-finite time or value are dropped before sorting, so the sort only ever
// compares finite times; equal times keep their order.
void AnimationCurve_Init(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    if (self == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    AnimationCurve* curve = ONDREL_NEW(AnimationCurve, kMemScriptingNativeRuntime)(kMemScriptingNativeRuntime);
    dynamic_array<Keyframe> valid(kMemTempAlloc);
    const size_t count = Scripting::GetArrayLengthOrZero(keys);
    valid.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        Keyframe key;
        std::memcpy(&key, Scripting::GetArrayElementAddress(keys, i, sizeof(Keyframe)), sizeof(Keyframe));
        if (IsFiniteKey(key))
            valid.push_back(key);
    }
    std::stable_sort(valid.begin(), valid.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    curve->Assign(valid.begin(), valid.end());
    Scripting::SetCachedNativePtr(self, curve);
}

// Clears the pointer, so a later Evaluate raises "GetRef" and a second Cleanup does nothing.
void AnimationCurve_Cleanup(ScriptingObjectPtr self)
{
    if (self == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    AnimationCurve* curve = static_cast<AnimationCurve*>(Scripting::GetNativePtrFromWrapper(self));
    Scripting::SetCachedNativePtr(self, nullptr);
    DeleteObjectWithLabel(curve, kMemScriptingNativeRuntime);
}

float AnimationCurve_Evaluate(ScriptingObjectPtr self, float time)
{
    return CurveOrRaise(self).Evaluate(time);
}

ScriptingArrayPtr AnimationCurve_GetKeys(ScriptingObjectPtr self)
{
    AnimationCurve& curve = CurveOrRaise(self);
    const size_t count = curve.GetKeyCount();
    ScriptingArrayPtr keys = Scripting::NewArray(GetCoreScriptingClasses().keyframe, sizeof(Keyframe), count);
    if (keys != nullptr && count > 0)
        std::memcpy(Scripting::GetArrayElementAddress(keys, 0, sizeof(Keyframe)), &curve.GetKey(0), count * sizeof(Keyframe));
    return keys;
}
} // namespace AnimationCurveBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_AnimationCurve_Init, "OndrelEngine.AnimationCurve::Init", &AnimationCurveBindings::AnimationCurve_Init);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AnimationCurve_Cleanup, "OndrelEngine.AnimationCurve::Cleanup", &AnimationCurveBindings::AnimationCurve_Cleanup);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AnimationCurve_Evaluate, "OndrelEngine.AnimationCurve::Evaluate",
    &AnimationCurveBindings::AnimationCurve_Evaluate);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AnimationCurve_GetKeys, "OndrelEngine.AnimationCurve::GetKeys",
    &AnimationCurveBindings::AnimationCurve_GetKeys);

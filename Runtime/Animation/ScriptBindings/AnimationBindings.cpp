// The natives of the animation internal calls: OndrelEngine.Animation, OndrelEngine.AnimationState
// and OndrelEngine.Animator. A managed AnimationState is a tracked reference: its cached
// pointer is the native state's address, cleared when the state goes. Main thread.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace AnimationBindings
{
// The native state behind a managed AnimationState: NullReferenceException "GetRef" for a null
// object or a state that is gone.
AnimationState& StateOrRaise(ScriptingObjectPtr self)
{
    // A null wrapper is caught before it is read, and a wrapper whose cached pointer was cleared
    // yields null, so both cases meet in the one raise below.
    void* native = self != nullptr ? Scripting::GetNativePtrFromWrapper(self) : nullptr;
    if (native == nullptr)
        Scripting::RaiseNullException("GetRef");
    // The cast checks no type: self has to be a managed AnimationState, because the pointer of
    // another kind of wrapper would be read as a state. The line also relies on the raise above
    // not returning.
    return *static_cast<AnimationState*>(native);
}

bool Animation_get_isPlaying(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<Animation>(self).IsPlaying();
}

int32_t Animation_GetClipCount(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<Animation>(self).GetClipCount();
}

// The play mode travels as a plain integer and is not range-checked here. The result is whatever
// PlayDefault reports.
bool Animation_PlayDefaultAnimation(ScriptingObjectPtr self, int32_t playMode)
{
    return Scripting::NativeOrRaise<Animation>(self).PlayDefault(playMode);
}

int32_t Animation_GetStateCount(ScriptingObjectPtr self)
{
    Animation& animation = Scripting::NativeOrRaise<Animation>(self);
    // Building comes before counting, so the number covers the states that the build adds.
    // Animation_GetStateAtIndex builds first as well, which keeps its bounds in step with this
    // count.
    animation.BuildAnimationStates();
    return static_cast<int32_t>(animation.GetStateCount());
}

ScriptingObjectPtr Animation_GetStateAtIndex(ScriptingObjectPtr self, int32_t index)
{
    Animation& animation = Scripting::NativeOrRaise<Animation>(self);
    // A negative index is refused before any states are built. It also must not reach the cast
    // below as a meaningful value: -1 would become the largest size_t.
    if (index < 0)
        Scripting::RaiseOndrelException("Animation State out of bounds!");
    animation.BuildAnimationStates();
    // The count is read after the build, since building can change it. With three states, 0 to 2
    // pass and 3 raises; with none, index 0 already raises.
    if (static_cast<size_t>(index) >= animation.GetStateCount())
        Scripting::RaiseOndrelException("Animation State out of bounds!");
    AnimationState& state = *animation.GetStateAt(static_cast<size_t>(index));
    const AnimationScriptingClasses* classes = AnimationScriptingClasses::GetIfModuleLoaded();
    // Without the animation module's assembly no managed AnimationState can exist.
    if (classes == nullptr || classes->animationState == nullptr)
        return nullptr;
    // The state's scripting object goes in by address, so the call can store a newly made wrapper
    // there as well as read one that exists.
    return Scripting::GetOrCreateHandleWrapper(&state.GetScriptingObject(), classes->animationState);
}

float AnimationState_get_normalizedTime(ScriptingObjectPtr self)
{
    return StateOrRaise(self).GetNormalizedTime();
}

// The value is forwarded as it comes, with no clamping here. A state that is gone raises before
// the setter runs, so nothing is changed in that case.
void AnimationState_set_normalizedTime(ScriptingObjectPtr self, float value)
{
    StateOrRaise(self).SetNormalizedTime(value);
}

void AnimationState_set_speed(ScriptingObjectPtr self, float value)
{
    StateOrRaise(self).SetSpeed(value);
}
} // namespace AnimationBindings

// The text names the managed type and method that the native function stands behind. It carries no
// parameter types, so the C++ signature has to be kept in step with the managed declaration by
// hand.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Animation_get_isPlaying, "OndrelEngine.Animation::get_isPlaying", &AnimationBindings::Animation_get_isPlaying);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Animation_GetClipCount, "OndrelEngine.Animation::GetClipCount", &AnimationBindings::Animation_GetClipCount);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Animation_PlayDefaultAnimation, "OndrelEngine.Animation::PlayDefaultAnimation",
    &AnimationBindings::Animation_PlayDefaultAnimation);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Animation_GetStateAtIndex, "OndrelEngine.Animation::GetStateAtIndex", &AnimationBindings::Animation_GetStateAtIndex);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Animation_GetStateCount, "OndrelEngine.Animation::GetStateCount", &AnimationBindings::Animation_GetStateCount);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AnimationState_get_normalizedTime, "OndrelEngine.AnimationState::get_normalizedTime",
    &AnimationBindings::AnimationState_get_normalizedTime);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AnimationState_set_normalizedTime, "OndrelEngine.AnimationState::set_normalizedTime",
    &AnimationBindings::AnimationState_set_normalizedTime);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_AnimationState_set_speed, "OndrelEngine.AnimationState::set_speed", &AnimationBindings::AnimationState_set_speed);

// ---- OndrelEngine.Animator ----
namespace AnimatorBindings
{
// The animator fills a local structure through the reference argument, and the structure is
// returned by value, so the caller holds a copy rather than a view into the animator. The layer is
// passed on unchecked.
AnimatorStateInfo Animator_GetCurrentAnimatorStateInfo(ScriptingObjectPtr self, int32_t layer)
{
    AnimatorStateInfo info;
    Scripting::NativeOrRaise<Animator>(self).GetCurrentStateInfo(layer, info);
    return info;
}

bool Animator_IsInTransition(ScriptingObjectPtr self, int32_t layer)
{
    return Scripting::NativeOrRaise<Animator>(self).IsInTransition(layer);
}

void Animator_set_speed(ScriptingObjectPtr self, float value)
{
    Scripting::NativeOrRaise<Animator>(self).SetSpeed(value);
}

bool Animator_get_hasBoundPlayables(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<Animator>(self).HasBoundPlayables();
}

// This call takes no animator, so scripts can compute an identifier before one exists. The cast to
// a string checks nothing, so the argument has to be a managed string. SetTriggerString and
// ResetTriggerString hash names the same way, so an identifier obtained here and passed to
// SetTriggerID reaches the same trigger as its name.
int32_t Animator_StringToHash(ScriptingObjectPtr name)
{
    return Animator::StringToHash(static_cast<ScriptingStringPtr>(name));
}

// The setters' codes stay with the animator: a missing or mistyped parameter is silent.
void Animator_SetBoolID(ScriptingObjectPtr self, int32_t id, bool value)
{
    Scripting::NativeOrRaise<Animator>(self).SetBool(id, value);
}

void Animator_SetIntegerID(ScriptingObjectPtr self, int32_t id, int32_t value)
{
    Scripting::NativeOrRaise<Animator>(self).SetInteger(id, value);
}

void Animator_SetTriggerString(ScriptingObjectPtr self, ScriptingObjectPtr name)
{
    // The animator is resolved before the name is hashed, so a bad self raises first and the name
    // is never looked at.
    Animator& animator = Scripting::NativeOrRaise<Animator>(self);
    // The name is reduced to its hash, and from there the path is the same as in
    // Animator_SetTriggerID. Callers that set one trigger often can keep the identifier and spare
    // the hashing.
    animator.SetTrigger(Animator::StringToHash(static_cast<ScriptingStringPtr>(name)));
}

void Animator_SetTriggerID(ScriptingObjectPtr self, int32_t id)
{
    Scripting::NativeOrRaise<Animator>(self).SetTrigger(id);
}

void Animator_ResetTriggerString(ScriptingObjectPtr self, ScriptingObjectPtr name)
{
    Animator& animator = Scripting::NativeOrRaise<Animator>(self);
    // The hash has to come from the same function as in Animator_SetTriggerString, or the reset
    // would address a different parameter from the one that was set.
    animator.ResetTrigger(Animator::StringToHash(static_cast<ScriptingStringPtr>(name)));
}
} // namespace AnimatorBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_Animator_GetCurrentAnimatorStateInfo, "OndrelEngine.Animator::GetCurrentAnimatorStateInfo",
    &AnimatorBindings::Animator_GetCurrentAnimatorStateInfo);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Animator_IsInTransition, "OndrelEngine.Animator::IsInTransition", &AnimatorBindings::Animator_IsInTransition);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Animator_set_speed, "OndrelEngine.Animator::set_speed", &AnimatorBindings::Animator_set_speed);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Animator_get_hasBoundPlayables, "OndrelEngine.Animator::get_hasBoundPlayables",
    &AnimatorBindings::Animator_get_hasBoundPlayables);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Animator_StringToHash, "OndrelEngine.Animator::StringToHash", &AnimatorBindings::Animator_StringToHash);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Animator_SetBoolID, "OndrelEngine.Animator::SetBoolID", &AnimatorBindings::Animator_SetBoolID);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Animator_SetIntegerID, "OndrelEngine.Animator::SetIntegerID", &AnimatorBindings::Animator_SetIntegerID);
// The string and identifier forms are registered under different names, because the registered
// text has no parameter types by which overloads could be told apart.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Animator_SetTriggerString, "OndrelEngine.Animator::SetTriggerString", &AnimatorBindings::Animator_SetTriggerString);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Animator_SetTriggerID, "OndrelEngine.Animator::SetTriggerID", &AnimatorBindings::Animator_SetTriggerID);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Animator_ResetTriggerString, "OndrelEngine.Animator::ResetTriggerString",
    &AnimatorBindings::Animator_ResetTriggerString);

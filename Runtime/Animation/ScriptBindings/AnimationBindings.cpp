// The natives of the legacy animation's internal calls: OndrelEngine.Animation and
// OndrelEngine.AnimationState. A managed AnimationState is a tracked reference: its cached
// pointer is the native state's address, cleared when the state goes. Main thread.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace AnimationBindings
{
// The native state behind a managed AnimationState: NullReferenceException "GetRef" for a null
// object or a state that is gone.
AnimationState& StateOrRaise(ScriptingObjectPtr self)
{
    void* native = self != nullptr ? Scripting::GetNativePtrFromWrapper(self) : nullptr;
    if (native == nullptr)
        Scripting::RaiseNullException("GetRef");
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

bool Animation_PlayDefaultAnimation(ScriptingObjectPtr self, int32_t playMode)
{
    return Scripting::NativeOrRaise<Animation>(self).PlayDefault(playMode);
}

int32_t Animation_GetStateCount(ScriptingObjectPtr self)
{
    Animation& animation = Scripting::NativeOrRaise<Animation>(self);
    animation.BuildAnimationStates();
    return static_cast<int32_t>(animation.GetStateCount());
}

ScriptingObjectPtr Animation_GetStateAtIndex(ScriptingObjectPtr self, int32_t index)
{
    Animation& animation = Scripting::NativeOrRaise<Animation>(self);
    if (index < 0)
        Scripting::RaiseOndrelException("Animation State out of bounds!");
    animation.BuildAnimationStates();
    if (static_cast<size_t>(index) >= animation.GetStateCount())
        Scripting::RaiseOndrelException("Animation State out of bounds!");
    AnimationState& state = *animation.GetStateAt(static_cast<size_t>(index));
    const AnimationScriptingClasses* classes = AnimationScriptingClasses::GetIfModuleLoaded();
    // Without the animation module's assembly no managed AnimationState can exist.
    if (classes == nullptr || classes->animationState == nullptr)
        return nullptr;
    return Scripting::GetOrCreateHandleWrapper(&state.GetScriptingObject(), classes->animationState);
}

float AnimationState_get_normalizedTime(ScriptingObjectPtr self)
{
    return StateOrRaise(self).GetNormalizedTime();
}

void AnimationState_set_normalizedTime(ScriptingObjectPtr self, float value)
{
    StateOrRaise(self).SetNormalizedTime(value);
}

void AnimationState_set_speed(ScriptingObjectPtr self, float value)
{
    StateOrRaise(self).SetSpeed(value);
}
} // namespace AnimationBindings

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

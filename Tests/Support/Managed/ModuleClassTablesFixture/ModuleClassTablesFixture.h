// Classes of the animation module's assembly beside the engine's own animator and state record,
// so that with them the assembly holds only some of the classes its native class table looks up
// and the table meets both present and missing entries; and "StateBehaviours.dll", state-machine behaviours over the animation
// stand-ins whose message methods take every shape the animator's method finders meet. The
// behaviours record "<Class>.<Method> <first int argument>" through ScriptFixture's recorder.
#pragma once

#include "Managed/OndrelEngine/AnimationModule/AnimationPlayables.h"
#include "Managed/OndrelEngine/AnimationModule/Animator.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Playables/PlayableHandle.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace ModuleClassTablesFixture
{
inline constexpr const char* kAnimationAssembly = "OndrelEngine.AnimationModule.dll";
inline constexpr const char* kBehavioursAssembly = "StateBehaviours.dll";

using OndrelEngine::Animator;
// A state's information as scripts see it: its first word is the state.
using OndrelEngine::AnimatorStateInfo;
using OndrelEngine::Animations::AnimatorControllerPlayable;
class SharedBetweenAnimatorsAttribute : public System::Attribute
{
    MR_CLASS(SharedBetweenAnimatorsAttribute, System::Attribute)
};
class StateMachineBehaviour : public OndrelEngine::ScriptableObject
{
    MR_CLASS(StateMachineBehaviour, OndrelEngine::ScriptableObject)
public:
    void ctor() { Base::ctor(); }
    // The base's own message method: behaviours that do not declare it get no call.
    void OnStateEnter(mr::Ref<Animator>, AnimatorStateInfo, int32_t) {}
};

// The signatures the finders accept: the state messages with and without the controller
// playable, the state-machine messages likewise, and a shape they take without a type check.
class WellFormedBehaviour : public StateMachineBehaviour
{
    MR_CLASS(WellFormedBehaviour, StateMachineBehaviour)
public:
    void ctor() { Base::ctor(); }
    void OnStateEnter(mr::Ref<Animator> animator, AnimatorStateInfo info, int32_t layer, AnimatorControllerPlayable controller);
    void OnStateExit(mr::Ref<Animator> animator, AnimatorStateInfo info, int32_t layer);
    void OnStateUpdate();
    void OnStateMachineEnter(mr::Ref<Animator> animator, int32_t stateMachine, AnimatorControllerPlayable controller);
    void OnStateMachineExit(mr::Ref<Animator> animator, int32_t stateMachine);
};

// Signatures the finders refuse: wrong types for a checked count, and a parameter of another
// type where an argument would arrive; one they keep unchecked (five parameters).
class MisshapenBehaviour : public StateMachineBehaviour
{
    MR_CLASS(MisshapenBehaviour, StateMachineBehaviour)
public:
    void ctor() { Base::ctor(); }
    void OnStateEnter(mr::Ref<Animator> animator, int32_t info, int32_t layer, AnimatorControllerPlayable controller) {}
    void OnStateExit(mr::String animator) {}
    void OnStateMove(mr::Ref<Animator> animator, AnimatorStateInfo info, int32_t layer, AnimatorControllerPlayable controller, int32_t extra) {}
    void OnStateMachineExit(float animator, int32_t stateMachine) {}
};

// Carries the shared attribute; declares no message of its own.
class SharedBehaviour : public StateMachineBehaviour
{
    MR_CLASS(SharedBehaviour, StateMachineBehaviour)
public:
    void ctor() { Base::ctor(); }
};

// A plain scriptable object: neither a state-machine behaviour nor shared.
class PlainSettings : public OndrelEngine::ScriptableObject
{
    MR_CLASS(PlainSettings, OndrelEngine::ScriptableObject)
public:
    void ctor() { Base::ctor(); }
};
} // namespace ModuleClassTablesFixture

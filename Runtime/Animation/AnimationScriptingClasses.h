// The animation module's class cache: the classes of "OndrelEngine.AnimationModule.dll" that
// native animation code uses, looked up once by name into one record (a null entry means
// missing). Built by its first user, refilled whenever the class caches are and freed with the
// script manager: read it through Get each time, never keep a pointer. Main thread.
#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

inline constexpr const char* kAnimationModuleAssemblyName = "OndrelEngine.AnimationModule.dll";

// X(logs when missing, namespace, class, member), in record order.
#define ONDREL_ANIMATION_SCRIPTING_CLASSES(X) \
    X(true, "OndrelEngine", "AnimationEvent", animationEvent) \
    X(true, "OndrelEngine.Animations", "AnimationClipPlayable", animationClipPlayable) \
    X(true, "OndrelEngine.Animations", "AnimationLayerMixerPlayable", animationLayerMixerPlayable) \
    X(true, "OndrelEngine.Animations", "AnimationMixerPlayable", animationMixerPlayable) \
    X(true, "OndrelEngine.Animations", "AnimationMotionXToDeltaPlayable", animationMotionXToDeltaPlayable) \
    X(true, "OndrelEngine.Animations", "AnimationOffsetPlayable", animationOffsetPlayable) \
    X(true, "OndrelEngine.Animations", "AnimationPlayableOutput", animationPlayableOutput) \
    X(true, "OndrelEngine.Animations", "AnimatorControllerPlayable", animatorControllerPlayable) \
    X(false, "OndrelEngine", "AnimationState", animationState) \
    X(false, "OndrelEngine", "Animator", animator) \
    X(false, "OndrelEngine", "AnimatorClipInfo", animatorClipInfo) \
    X(false, "OndrelEngine", "AnimatorControllerParameter", animatorControllerParameter) \
    X(true, "OndrelEngine", "AnimatorStateInfo", animatorStateInfo) \
    X(true, "OndrelEngine", "AnimatorTransitionInfo", animatorTransitionInfo) \
    X(true, "OndrelEngine", "HumanBone", humanBone) \
    X(true, "OndrelEngine", "SharedBetweenAnimatorsAttribute", sharedBetweenAnimatorsAttribute) \
    X(true, "OndrelEngine", "SkeletonBone", skeletonBone) \
    X(true, "OndrelEngine", "StateMachineBehaviour", stateMachineBehaviour)

struct AnimationScriptingClasses
{
#define ONDREL_ANIMATION_SCRIPTING_MEMBER(logs, nameSpace, className, member) ScriptingClassPtr member;
    ONDREL_ANIMATION_SCRIPTING_CLASSES(ONDREL_ANIMATION_SCRIPTING_MEMBER)
#undef ONDREL_ANIMATION_SCRIPTING_MEMBER

    static constexpr int kEntryCount = 18;

    /// The current record, built (with GetOrCreate) when there is none.
    static AnimationScriptingClasses& Get();
    /// The current record; when there is none, Initialize and the registration of the
    /// Initialize/Release pair as a class cache.
    static AnimationScriptingClasses& GetOrCreate();
    /// Allocates a new zeroed record, makes it current and fills it in record order.
    static void Initialize();
    /// Frees the record; the next Get builds it again.
    static void Release();
    static bool Exists();
    /// The current record (built when there is none) while the animation module's assembly is
    /// loaded; null, and nothing logged, when it is not: without it no script class can be a
    /// state-machine behaviour or take the module's types.
    static AnimationScriptingClasses* GetIfModuleLoaded();
};

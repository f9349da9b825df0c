// The animation module's registration with the engine: its start-up and clean-up hooks in the
// statically linked module list, and what it tells the script caches about every script class
// (whether it derives from the managed StateMachineBehaviour and whether it carries
// SharedBetweenAnimatorsAttribute). Main thread, except OnScriptClassInfo, which runs on the
// thread that builds a cache.
#pragma once

#include "Runtime/Animation/AnimationClip.h"

class MonoScriptCache;

/// Installs the module's start-up and clean-up hooks; runs from static initialisation, before
/// the engine registers its modules.
bool RegisterAnimationModule();
/// The module's start-up: publishes the module's IAnimation (unless one is set) and joins the
/// script caches' creation callbacks (once).
void InitializeAnimationModule();
/// Leaves the callbacks and removes the module's own IAnimation.
void CleanupAnimationModule();
/// The clip-changed callback (installed by the Animation class): the clip's legacy states re-read
/// its range and events, or drop a clip that goes away (null); each rebinds at its next sample.
void OnClipChanged(AnimationClip* clip, AnimationStateList& states);
/// Fills the cache's state-machine flags from its class (both false without the animation
/// module's assembly).
void OnScriptClassInfo(MonoScriptCache* cache);

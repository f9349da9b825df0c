// Animation events at run time: calling the script methods an event names on the behaviours of
// a game object, and finding the events that time passes, for a legacy state's update and for a
// time range of a clip the animator plays. The event record itself and its stored form are the
// clip's (AnimationClipCurves.h). Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Animation/AnimationClipCurves.h"

class Animation;
class AnimationClip;
class AnimationState;
class Component;

/// The time range of one clip played by the animator, for FireClipEvents.
struct AnimationEventContext
{
    double currentTime = 0.0;  ///< unwrapped clip time in seconds
    double previousTime = 0.0; ///< unwrapped clip time in seconds
    const void* stateInfo = nullptr; ///< 36 bytes of animator state information, or null
    const void* clipInfo = nullptr;  ///< the clip information (instance id, weight), or null
    float speed = 1.0f;              ///< only its sign counts; -0 counts as negative
    bool allowZeroInLastLoop = false;
};

/// The managed event object's "source": 1 from a legacy state, 2 from the animator's clip info.
enum AnimationEventSource : int32_t
{
    kAnimationEventSourceNone = 0,
    kAnimationEventSourceLegacy = 1,
    kAnimationEventSourceAnimator = 2,
};

/// Calls the event's method on every script behaviour of the target's game object that has it;
/// false when the game object is not active in the hierarchy.
bool DispatchAnimationEvent(const AnimationEvent& event, Component& target, AnimationState* state, const void* stateInfo, const void* clipInfo);

/// Fires the clip events from the state's wrapped time up to the target time (anchorWrapped and
/// anchorTime map an event's clip time to the unwrapped time; reverse negates that offset).
/// False when a handler changed the state's timing, which ends the update's events.
bool FireStateEvents(AnimationState& state, bool forward, Animation& owner, float target, float anchorWrapped, double anchorTime, bool reverse);

/// Fires the events of the clip that lie between the context's previous and current time, over
/// as many passes as a looping clip made.
void FireClipEvents(AnimationClip& clip, const AnimationEventContext& context, Component& target);

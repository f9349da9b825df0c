// OndrelEngine.AnimationState: the script side of one state of a legacy Animation, a tracked
// reference to the native state (its pointer is cleared when the state goes): its normalised
// time and its speed. Main thread.
#pragma once

#include "Managed/OndrelEngine/AnimationModule/Animator.h"
#include "Managed/OndrelEngine/CoreModule/TrackedReference.h"

namespace OndrelEngine
{
class AnimationState : public TrackedReference
{
    MR_CLASS(AnimationState, TrackedReference)
public:
    void ctor() { Base::ctor(); }
    float get_normalizedTime();
    void set_normalizedTime(float value);
    void set_speed(float value);
};
} // namespace OndrelEngine

// AnimatorToggleStep: opens and closes an animated object with two animator triggers. Each step
// flips isOn: turning on fires the on-trigger and waits until the animation it starts has played
// once (a looping state keeps the step running until the next activation); turning off fires the
// off-trigger (or, without useOffTrigger, the on-trigger again). A new activation stops a running
// step rather than completing it. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Managed/OndrelEngine/AnimationModule/Animator.h"

namespace Brelloq
{
class AnimatorToggleStep : public GameBehaviourBase
{
    MR_CLASS(AnimatorToggleStep, GameBehaviourBase)
public:
    // The trigger names the animator controllers use.
    static constexpr std::u16string_view kOnTrigger = u"ToggleOn";
    static constexpr std::u16string_view kOffTrigger = u"ToggleOff";

    bool useOffTrigger;
    int32_t animatorLayer;
    mr::Ref<OndrelEngine::Animator> animator;
    bool isOn;
    bool reportedLayer;

    struct Statics
    {
        int32_t onTriggerId;
        int32_t offTriggerId;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor()
    {
        useOffTrigger = true;
        Base::ctor();
    }

    void OnInitialized() override;
    StepSequence StepBody(mr::Ref<mr::Object> argument) override;
    // Fires the off-trigger.
    void OnSkipped() override;
    bool CompleteWhenForced() override { return false; }
    // Nothing to put in place: the animator holds the state.
    void ApplyCompletion(mr::Ref<mr::Object> argument) override {}
    // Fires a trigger when the animator is there.
    void FireTrigger(int32_t id);
};
} // namespace Brelloq

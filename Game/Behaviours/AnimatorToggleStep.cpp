/*
 * Flips an on/off state with each step and signals the change to an Animator through triggers.
 * StepBody hands the work to ToggleRoutine, a coroutine that fires the trigger and then yields
 * until the animation is over. Both triggers go through FireTrigger, which does nothing without a
 * live animator, and both use ids that cctor has to compute first.
 */
#include "Game/Behaviours/AnimatorToggleStep.h"

#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/Corlib/Primitives.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
namespace
{
mr::Enumerator ToggleRoutine(mr::Ref<AnimatorToggleStep> step)
{
    // Flipped first, so the tests below see the new state: a step starting from false turns on,
    // the next one turns off. The flip happens even when there is no animator.
    step->isOn = !step->isOn;
    if (!step->isOn && step->useOffTrigger)
    {
        step->OnSkipped();
        co_return;
    }
    step->FireTrigger(AnimatorToggleStep::S().onTriggerId);
    // The animator takes up a trigger in its own update, so one frame must pass before its current
    // state is read; otherwise the loop test below would look at the state being left.
    co_yield nullptr;
    mr::Ref<OndrelEngine::Animator> animator = step->animator;
    // Tested after the yield because the animator may have been destroyed during that frame.
    if (!IsLive(animator))
        co_return;
    if (step->animatorLayer < 0)
    {
        // The flag limits the error to one per object, however often the step runs.
        if (!step->reportedLayer)
        {
            step->reportedLayer = true;
            OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"AnimatorToggleStep: no animator layer "_ms,
                                              System::Int32::ToString(step->animatorLayer))),
                OndrelEngine::LogContextRef(step));
        }
        co_return;
    }
    if (animator->GetCurrentAnimatorStateInfo(step->animatorLayer).get_loop())
    {
        // A looping state: the step runs until the next activation stops it.
        for (;;)
            co_yield nullptr;
    }
    // Passing on each element of the nested wait makes this step last exactly as long as that
    // wait.
    for (mr::Ref<mr::Object> element : mr::Foreach(ObjectUtil::WaitForAnimatorState(animator, step->animatorLayer)))
        co_yield element;
}
} // namespace

void AnimatorToggleStep::cctor()
{
    StaticsStorage().onTriggerId = OndrelEngine::Animator::StringToHash(mr::String::FromUtf16(kOnTrigger.data(), kOnTrigger.size()));
    StaticsStorage().offTriggerId = OndrelEngine::Animator::StringToHash(mr::String::FromUtf16(kOffTrigger.data(), kOffTrigger.size()));
}

void AnimatorToggleStep::OnInitialized()
{
    animator = GetComponent<OndrelEngine::Animator>();
    completeOnRestart = false;
}

GameBehaviourBase::StepSequence AnimatorToggleStep::StepBody(mr::Ref<mr::Object> argument)
{
    (void)argument;
    return ToggleRoutine(mr::Ref<AnimatorToggleStep>(this));
}

void AnimatorToggleStep::OnSkipped()
{
    // Leaves isOn alone; ToggleRoutine has already flipped it when it calls this.
    FireTrigger(S().offTriggerId);
}

void AnimatorToggleStep::FireTrigger(int32_t id)
{
    if (IsLive(animator))
        animator->SetTrigger(id);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::AnimatorToggleStep, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AnimatorToggleStep");
    MR_FIELD(c, useOffTrigger, mr::Public);
    MR_FIELD(c, animatorLayer, mr::Public);
    // The animator, isOn and reportedLayer are run-time state kept out of stored data;
    // OnInitialized finds the animator again.
    MR_FIELD(c, animator, mr::Private).NonSerialized();
    MR_FIELD(c, isOn, mr::Private).NonSerialized();
    MR_FIELD(c, reportedLayer, mr::Private).NonSerialized();
    MR_STATIC_FIELD(c, onTriggerId, mr::Private);
    MR_STATIC_FIELD(c, offTriggerId, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnInitialized, mr::Protected).Virtual();
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
    MR_METHOD(c, OnSkipped, mr::Protected).Virtual();
    MR_METHOD(c, CompleteWhenForced, mr::Public).Virtual();
    MR_METHOD(c, ApplyCompletion, mr::Protected).Virtual();
    MR_METHOD(c, FireTrigger, mr::Public);
}

/*
 * Runs a legacy animation as a step and, separately, switches a behaviour by platform. StepBody
 * ignores its argument and returns a coroutine that sets the speeds, starts the animation and
 * yields until it stops. PlatformStatePanel decides in Start, and calling Apply repeats the
 * decision.
 */
#include "Game/Behaviours/LegacyAnimationStep.h"

#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/AnimationModule/Animation.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
GameBehaviourBase::StepSequence LegacyAnimationStep::StepBody(mr::Ref<mr::Object> argument)
{
    return LegacyAnimationRoutine(this);
}

mr::Enumerator LegacyAnimationStep::LegacyAnimationRoutine(mr::Ref<LegacyAnimationStep> step)
{
    mr::Ref<OndrelEngine::Animation> animation = step->GetComponent<OndrelEngine::Animation>();
    if (!IsLive(animation))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"LegacyAnimationStep: the object has no legacy animation"_ms), OndrelEngine::LogContextRef(step));
        // Returning before the first yield ends the routine at once, so a missing animation is
        // logged and not waited for.
        co_return;
    }
    const int32_t count = animation->GetStateCount();
    // The speeds are set before Play so that playback starts with them; null states are skipped.
    for (int32_t i = 0; i < count; ++i)
        if (mr::Ref<OndrelEngine::AnimationState> state = animation->GetStateAtIndex(i))
            state->set_speed(step->speed);
    animation->Play();
    // Both tests run again after each yield, because the animation can be destroyed between
    // frames.
    while (IsLive(animation) && animation->get_isPlaying())
        co_yield nullptr;
}

void PlatformStatePanel::Apply()
{
    if (!IsLive(platformBehaviour))
        return;
    const int32_t platform = GameUtil::GetPlatform();
    platformBehaviour->set_State(platform == kFirstPlatform || platform == kSecondPlatform);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::LegacyAnimationStep, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "LegacyAnimationStep");
    MR_CTOR(c, ctor);
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
}

MR_DESCRIBE(Brelloq::PlatformStatePanel, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PlatformStatePanel");
    MR_FIELD(c, platformBehaviour, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Apply, mr::Public);
    MR_METHOD(c, Start, mr::Private);
}

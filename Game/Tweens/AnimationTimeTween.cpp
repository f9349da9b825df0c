/*
 * Gives a float tween a getter and setter for the normalised time of a legacy animation's state.
 * CreateAccessor checks the clip count, plays the clip, freezes it and only then wraps its state.
 */
#include "Game/Tweens/AnimationTimeTween.h"

#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/AnimationModule/Animation.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
void AnimationTimeTween::OnInitialized()
{
    Base::OnInitialized();
    // Set after the base's initialisation, so nothing the base does there can replace it; 1 is the
    // clip's end in normalised time.
    to = 1.0f;
}

mr::Ref<AnimationTimeTween::Accessor> AnimationTimeTween::CreateAccessor()
{
    mr::Ref<OndrelEngine::Animation> animation = GetComponent<OndrelEngine::Animation>();
    mr::Ref<OndrelEngine::AnimationState> state;
    if (IsLive(animation) && animation->GetClipCount() == 1)
    {
        animation->Play(OndrelEngine::PlayMode::StopSameLayer);
        if (animation->GetStateCount() > 0)
            state = animation->GetStateAtIndex(0);
    }
    if (!state)
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"AnimationTimeTween: the object needs a legacy animation with exactly one clip"_ms),
            OndrelEngine::LogContextRef(this));
        return nullptr;
    }
    // At speed 0 playback adds nothing to the time, so it does not compete with the setter below.
    state->set_speed(0.0f);
    // Both closures hold the state found here; a state that replaces it later is picked up only by
    // a new accessor.
    return mr::New<Accessor>(mr::New<System::Func<float>>(mr::FromLambda([state]() { return state->get_normalizedTime(); })),
        mr::New<System::Action<float>>(mr::FromLambda([state](float value) { state->set_normalizedTime(value); })));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::AnimationTimeTween, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AnimationTimeTween");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnInitialized, mr::Protected).Virtual();
    MR_METHOD(c, CreateAccessor, mr::Protected).Virtual();
    MR_METHOD(c, LogMissingTarget, mr::Protected).Virtual();
}

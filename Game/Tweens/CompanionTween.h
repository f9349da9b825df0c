// CompanionTween<TValue>: a tween bound to a companion component (TweenCompanion) on its own game
// object, which it finds at initialisation or, when the object carries a TweenCompanionMarker,
// adds; the companion hears when the tween is asked to start (OnTweenReady, before the tween's own
// activation gate) and when it completes (OnTweenCompleted, after the tween's completion). Without
// a companion the tween works alone. TweenCompanion is the concrete companion base (UI tweens
// derive from it); TweenCompanionMarker asks for one to be made. Main thread.
#pragma once

#include "Game/Tweens/ValueTween.h"
#include "Game/UI/UiBehaviourBase.h"

namespace Brelloq
{
class TweenCompanion : public UiBehaviourBase
{
    MR_CLASS(TweenCompanion, UiBehaviourBase)
public:
    void ctor() { Base::ctor(); }
    virtual void OnTweenReady() {}
    virtual void OnTweenCompleted() {}
};

// Marks a game object whose companion tween should make its companion.
class TweenCompanionMarker : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(TweenCompanionMarker, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
};

namespace CompanionTweenDetail
{
void LogSecondInitialisation(mr::Ref<GameBehaviourBase> tween);
// The companion on the object, or a new one when the object is marked; null otherwise.
mr::Ref<TweenCompanion> BindCompanion(mr::Ref<OndrelEngine::GameObject> gameObject);
} // namespace CompanionTweenDetail

template <class TValue>
class CompanionTween : public ValueTween<TValue>
{
    MR_CLASS(CompanionTween, ValueTween<TValue>)
public:
    mr::Ref<TweenCompanion> companion;
    bool initialised;

    void ctor() { Base::ctor(); }

    // The tween's initialisation, then the companion (a second initialisation logs one error and
    // binds the companion again), then OnCompanionBound.
    void Initialise() override
    {
        Base::Initialise();
        if (initialised)
            CompanionTweenDetail::LogSecondInitialisation(mr::Ref<GameBehaviourBase>(this));
        initialised = true;
        companion = CompanionTweenDetail::BindCompanion(this->get_gameObject());
        OnCompanionBound();
    }
    // The companion hears first, then the tween's own gate answers.
    bool CanActivate() override
    {
        if (companion)
            companion->OnTweenReady();
        return Base::CanActivate();
    }
    void ApplyCompletion(mr::Ref<mr::Object> argument) override
    {
        Base::ApplyCompletion(argument);
        if (companion)
            companion->OnTweenCompleted();
    }
    // After the companion is bound; overrides call this one first.
    virtual void OnCompanionBound() {}
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class TValue), Brelloq::CompanionTween<TValue>, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CompanionTween`1").GenericInstance({mr::StorageClassOf<TValue>()});
    MR_FIELD(c, companion, mr::Private);
    MR_FIELD(c, initialised, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Initialise, mr::Public).Virtual();
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
    MR_METHOD(c, ApplyCompletion, mr::Protected).Virtual();
    MR_METHOD(c, OnCompanionBound, mr::Protected).Virtual();
}

// Four small step behaviours designers combine with the other steps: one that flips objects'
// active states, one that takes and gives back the application's interaction lock, one that makes
// a UI control inert or live again, and one that drives a partner behaviour to the opposite state
// and lasts as long as the partner's step. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/UI/Controls/InteractiveControl.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
// Each activation flips the active state of every target (its own object when the list is empty).
class ActiveToggleStep : public GameBehaviourBase
{
    MR_CLASS(ActiveToggleStep, GameBehaviourBase)
public:
    using TargetList = System::Collections::Generic::List<mr::Ref<OndrelEngine::GameObject>>;
    mr::Ref<TargetList> targets;

    void ctor()
    {
        targets = mr::New<TargetList>();
        Base::ctor();
    }
    void OnInitialized() override;
    // Flips each live target in list order; a destroyed or missing one logs and the others still flip.
    bool CanActivate() override;
};

// The first activation takes one interaction lock, the second gives it back, and so on: an odd
// number of activations leaves one lock held.
class InteractionLockSwitch : public GameBehaviourBase
{
    MR_CLASS(InteractionLockSwitch, GameBehaviourBase)
public:
    // Whether the next activation gives interaction back (true: it takes a lock).
    bool interactionOn;

    void ctor()
    {
        interactionOn = true;
        Base::ctor();
    }
    bool CanActivate() override;
};

// Each activation flips the interactable flag of the UI control on the same object (switching it
// off also drops the control's selection).
class InteractableToggleStep : public GameBehaviourBase
{
    MR_CLASS(InteractableToggleStep, GameBehaviourBase)
public:
    mr::Ref<OndrelEngine::UI::InteractiveControl> control;

    void ctor() { Base::ctor(); }
    void OnInitialized() override;
    // Without a control: an error with the behaviour as context, and the activation goes on.
    bool CanActivate() override;
};

// Hears the scene-ready event; its step sets the partner's state to the opposite of its own and
// lasts while the partner's step runs. Without a partner set, the first other step behaviour on
// the same object is taken.
class InverseStateLink : public GameBehaviourBase
{
    MR_CLASS(InverseStateLink, GameBehaviourBase)
public:
    mr::Ref<GameBehaviourBase> partner;

    void ctor() { Base::ctor(); }
    // The scene-ready subscription and the partner look-up, then the base's initialisation.
    void Awake();
    StepSequence StepBody(mr::Ref<mr::Object> argument) override;
    static mr::Enumerator FollowPartner(mr::Ref<InverseStateLink> link);
};
} // namespace Brelloq

// StepForwarder and ConditionStep. A forwarder is a step that runs another step of its game object
// (forwardedStep: the first other step there unless set) and waits while it runs; it also exposes a
// condition found beside it (conditionSource: the first other component there that is a
// condition, unless set). A ConditionStep follows its condition: bound on the scene-ready event, it
// restarts itself (one frame later) whenever the condition may have changed, and its activation
// gate lets it run when the forwarded step's state differs from the condition's (with activateOnce:
// whenever the condition holds). Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Conditions/IGameCondition.h"

namespace Brelloq
{
class StepForwarder : public GameBehaviourBase
{
    MR_CLASS(StepForwarder, GameBehaviourBase)
public:
    mr::Ref<OndrelEngine::Component> conditionSource;
    mr::Ref<GameBehaviourBase> forwardedStep;
    mr::Ref<IGameCondition> condition;
    // A missing step has been reported (reported once).
    bool reportedNoStep;

    void ctor() { Base::ctor(); }
    // The initialisation, then the forwarded step and the condition source when not set.
    virtual void Awake();
    // The condition's state; false without a condition.
    bool get_ConditionState() { return condition ? condition->get_State() : false; }
    // Starts the forwarded step with the argument and waits while it runs; without one it ends.
    StepSequence StepBody(mr::Ref<mr::Object> argument) override;

protected:
    void ReportNoStep();
};

class ConditionStep : public StepForwarder
{
    MR_CLASS(ConditionStep, StepForwarder)
public:
    bool restartOnChange;
    mr::Ref<Task> startTask;

    void ctor()
    {
        restartOnChange = true;
        Base::ctor();
    }
    // The forwarder's set-up; a restart stops a running step instead of completing it; Watch on the
    // scene-ready event.
    void Awake() override;
    bool CanActivate() override { return IsSatisfied(); }
    // With activateOnce the condition's state; otherwise whether the forwarded step's state
    // differs from it.
    bool IsSatisfied();
    // Completing this step completes the forwarded one.
    void ApplyCompletion(mr::Ref<mr::Object> argument) override;
    void RunForwarded();
    // Restart subscribed to the condition (an error without one), then Restart once.
    void Watch();
    // With restartOnChange: a new task that waits a frame, then activates this step (an earlier
    // task is replaced, not stopped).
    void Restart();
};
} // namespace Brelloq

// DelayedStep: starts another step (target) once its own activation delay has passed, then, a
// frame later, completes it. Without a target it logs once and ends. A forced activation does not
// complete it at once. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"

namespace Brelloq
{
class DelayedStep : public GameBehaviourBase
{
    MR_CLASS(DelayedStep, GameBehaviourBase)
public:
    mr::Ref<GameBehaviourBase> target;
    bool reportedNoTarget;

    void ctor() { Base::ctor(); }
    bool CompleteWhenForced() override { return false; }
    // The delay is the step's activation delay, which the step has waited before its body.
    StepSequence StepBody(mr::Ref<mr::Object> argument) override;
};
} // namespace Brelloq

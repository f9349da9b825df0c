// StubStepBehaviour: a step with no work of its own, which reports an error each time it runs.
// Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"

namespace Brelloq
{
class StubStepBehaviour : public GameBehaviourBase
{
    MR_CLASS(StubStepBehaviour, GameBehaviourBase)
public:
    void ctor() { Base::ctor(); }
    // A fresh sequence per call: logs an error when first advanced and yields nothing.
    StepSequence StepBody(mr::Ref<mr::Object> argument) override;
};
} // namespace Brelloq

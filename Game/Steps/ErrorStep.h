// ErrorStep and AlwaysStep: two trivial steps. An ErrorStep's step logs an error naming it (a
// place a scene should never reach) and ends; an AlwaysStep is completed by a forced activation.
// Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"

namespace Brelloq
{
class ErrorStep : public GameBehaviourBase
{
    MR_CLASS(ErrorStep, GameBehaviourBase)
public:
    void ctor() { Base::ctor(); }
    StepSequence StepBody(mr::Ref<mr::Object> argument) override;
};

class AlwaysStep : public GameBehaviourBase
{
    MR_CLASS(AlwaysStep, GameBehaviourBase)
public:
    void ctor() { Base::ctor(); }
    bool CompleteWhenForced() override { return true; }
};
} // namespace Brelloq

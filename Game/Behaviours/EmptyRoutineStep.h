// EmptyRoutineStep: a step behaviour whose step routine ends at once, the base of steps that only
// change state (their work is in their completion). It carries one list, empty from the
// constructor, for its subclasses' objects. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"

namespace Brelloq
{
class EmptyRoutineStep : public GameBehaviourBase
{
    MR_CLASS(EmptyRoutineStep, GameBehaviourBase)
public:
    using ObjectList = System::Collections::Generic::List<mr::Ref<OndrelEngine::Object>>;

    mr::Ref<ObjectList> items;

    void ctor();
    // A routine without elements: the step ends in the frame it starts.
    StepSequence StepBody(mr::Ref<mr::Object> argument) override;
};
} // namespace Brelloq

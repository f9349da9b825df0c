// The wait steps of the scene set-ups: BehaviourStepWait lasts while another behaviour's step runs;
// FlagWait lasts until a flag source (a world-interaction object with a done flag) reports done.
// Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"

namespace Brelloq
{
// A world-interaction object with a boolean done flag that other steps wait for.
class FlagSource : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(FlagSource, OndrelEngine::MonoBehaviour)
public:
    bool done;
    void ctor() { Base::ctor(); }
    virtual bool get_Done() { return done; }
    void set_Done(bool value) { done = value; }
};

class BehaviourStepWait : public GameBehaviourBase
{
    MR_CLASS(BehaviourStepWait, GameBehaviourBase)
public:
    mr::Ref<GameBehaviourBase> target;
    void ctor() { Base::ctor(); }
    // Ends at once without a target; otherwise a frame at a time while the target's step runs.
    StepSequence StepBody(mr::Ref<mr::Object> argument) override;
    static mr::Enumerator WaitRoutine(mr::Ref<GameBehaviourBase> target);
};

class FlagWait : public GameBehaviourBase
{
    MR_CLASS(FlagWait, GameBehaviourBase)
public:
    mr::Ref<FlagSource> target;
    void ctor() { Base::ctor(); }
    // Without a target an error and the step ends; otherwise a frame at a time until it is done.
    StepSequence StepBody(mr::Ref<mr::Object> argument) override;
    static mr::Enumerator WaitRoutine(mr::Ref<FlagWait> step);
};
} // namespace Brelloq

// The demo's signal lamp: a game behaviour (the game's behaviour base) that reads the game's
// configuration asset from the resources at start, then activates itself once: its step waits
// the stored delay with the interaction lock held, runs a body of `bodyFrames` frames and reports
// its end, and the lock's release. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Signal : public Brelloq::GameBehaviourBase
{
    MR_CLASS(Signal, Brelloq::GameBehaviourBase)
public:
    int32_t bodyFrames;
    int32_t m_Updates;
    int32_t m_Changes;

    void ctor()
    {
        bodyFrames = 3;
        Base::ctor();
    }
    void Start();
    void Update() { ++m_Updates; }
    StepSequence StepBody(mr::Ref<mr::Object> argument) override;
    void OnStepTaskFinished(bool stoppedByHand) override;
    void OnChanged() { ++m_Changes; }
};
} // namespace Brelloq::Demo

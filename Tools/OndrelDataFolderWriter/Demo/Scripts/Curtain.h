// The flow test data folder's loading curtain: the game behaviour the menu's activity indicator
// holds. The scene flow triggers it before it loads a level and waits while it runs; it stays
// drawn for `bodyFrames` updates and reports when it is drawn and lifted, with whether the flow is
// loading. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Curtain : public Brelloq::GameBehaviourBase
{
    MR_CLASS(Curtain, Brelloq::GameBehaviourBase)
public:
    int32_t bodyFrames;

    void ctor()
    {
        bodyFrames = 4;
        Base::ctor();
    }
    StepSequence StepBody(mr::Ref<mr::Object> argument) override;
};
} // namespace Brelloq::Demo

// EnableToggle: a step whose run (completion) flips the enabled flag of each listed behaviour;
// RunOnce runs it only the first time, while the auto-start flag (listenToAppFlow) is set.
// Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Managed/OndrelEngine/CoreModule/Component.h"

namespace Brelloq
{
class EnableToggle : public GameBehaviourBase
{
    MR_CLASS(EnableToggle, GameBehaviourBase)
public:
    using BehaviourList = System::Collections::Generic::List<mr::Ref<OndrelEngine::Behaviour>>;
    mr::Ref<BehaviourList> behaviours;

    void ctor()
    {
        behaviours = mr::New<BehaviourList>();
        Base::ctor();
    }
    // enabled = not enabled, for each listed behaviour that is alive.
    void Run();
    void ApplyCompletion(mr::Ref<mr::Object> argument) override
    {
        (void)argument;
        Run();
    }
    // The run while the auto-start flag is set, which it then clears.
    void RunOnce(mr::Ref<mr::Object> argument);
};
} // namespace Brelloq

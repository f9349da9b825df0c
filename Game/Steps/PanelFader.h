// PanelFader: a panel that starts hidden: at wake-up it clears its canvas group's alpha,
// initialises the steps of its object and of its active children, takes its fade tweener as the
// show step and deactivates its object; with the auto-start flag (listenToAppFlow) it shows itself
// at once instead of on the scene-ready event. Its step starts the show step and waits for it;
// completing it completes the show step. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"

namespace Brelloq
{
class PanelFader : public GameBehaviourBase
{
    MR_CLASS(PanelFader, GameBehaviourBase)
public:
    mr::Ref<GameBehaviourBase> showStep;

    void ctor() { Base::ctor(); }
    void Awake();
    StepSequence StepBody(mr::Ref<mr::Object> argument) override;
    void ApplyCompletion(mr::Ref<mr::Object> argument) override { RunShow(); }
    void RunShow();
};
} // namespace Brelloq

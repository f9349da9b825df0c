// TargetedStepBehaviour: a game step over a list of target transforms. Here the least its first
// subclass (the camera zoom binding) needs: the fields, the start (the own settings component and
// the optional automatic run), the handling of a new target (its position and its settings, or
// the default ones) and an empty step evaluation for subclasses to fill. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Camera/TweenSettingsBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq
{
class TargetedStepBehaviour : public GameBehaviourBase
{
    MR_CLASS(TargetedStepBehaviour, GameBehaviourBase)
public:
    using TargetList = System::Collections::Generic::List<mr::Ref<OndrelEngine::Transform>>;
    mr::Ref<TargetList> targets;
    OndrelEngine::Vector3 targetPosition;
    mr::Ref<TweenSettingsBehaviour> defaultSettings;
    bool autoRun;
    int32_t counter;
    // The settings of the current target (the target's own, else defaultSettings).
    mr::Ref<TweenSettingsBehaviour> settings;

    void ctor()
    {
        targets = mr::New<TargetList>();
        Base::ctor();
    }
    // counter 0, the own settings component (added when missing), then StartOverride.
    virtual void Start();
    // Activate then Complete, when autoRun is set and there are targets.
    virtual void StartOverride();
    virtual void OnTarget(mr::Ref<OndrelEngine::Transform> target);
    virtual void OnStep(mr::Ref<mr::Object> argument) {}
};
} // namespace Brelloq

// The target-point steps: TargetPointStepBase moves its object to a target transform's position
// with the target's own transition settings, or with the settings component it keeps on its own
// object; TargetPointStep also takes a target point given as a vector. Main thread.
#pragma once

#include "Game/Steps/TargetedStepBehaviour.h"

namespace Brelloq
{
class TargetPointStepBase : public TargetedStepBehaviour
{
    MR_CLASS(TargetPointStepBase, TargetedStepBehaviour)
public:
    // The settings component on the step's own object, added at start when missing.
    mr::Ref<TweenSettingsBehaviour> auxiliarySettings;

    // The base's constructor leaves selector (the step's index) at -1.
    void ctor() { Base::ctor(); }
    // The own settings component, then the base's start (with its automatic run and completion).
    void Start() override;
    // targetPosition = the target's position; the move uses the target's own settings component
    // when it has one, else the auxiliary one.
    void AimAt(mr::Ref<OndrelEngine::Transform> target);
};

class TargetPointStep : public TargetPointStepBase
{
    MR_CLASS(TargetPointStep, TargetPointStepBase)
public:
    void ctor() { Base::ctor(); }
    void SetTargetPoint(OndrelEngine::Vector3 point) { targetPosition = point; }
};
} // namespace Brelloq

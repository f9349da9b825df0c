// TargetedStepBehaviour: a game step over a list of target transforms. Here the least its first
// subclass (the camera zoom binding) needs: the fields, the start (the own settings component and
// the optional automatic run), the handling of a new target (its position and its settings, or
// the default ones), the move of the object to the target position under a settings component,
// and an empty step evaluation for subclasses to fill. It is also the generic target-point step
// of the target-point steps. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Camera/TweenSettingsBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Platform/ManagedRuntime/Enumerator.h"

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
    // The running move to targetPosition, if any.
    mr::Ref<Task> moveTask;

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
    // Moves the object from where it is to targetPosition, eased by the settings' kind at their
    // rate valueA (per second), one step per frame; a new move replaces a running one. No settings:
    // an error with the behaviour as context, and nothing moves.
    void MoveToTarget(mr::Ref<TweenSettingsBehaviour> transition);
    static mr::Enumerator MoveRoutine(mr::Ref<TargetedStepBehaviour> step, int32_t kind, float rate);
};
} // namespace Brelloq

// StepRotator: the quarter-turn stepped group: its value counts quarter turns about its local z
// axis. RotateToStep turns it the short way to a step of the turn (0 to 3). It keeps one stored
// local rotation (saved on entering the secondary mode, restored on leaving it). StepAngleCondition
// tests a rotator's step within the turn against a target step, a full turn counting as none.
// Main thread.
#pragma once

#include "Game/Behaviours/NotificationRelay.h"
#include "Game/World/SteppedValueAnimator.h"
#include "Managed/OndrelEngine/CoreModule/Math/Quaternion.h"

namespace Brelloq
{
class StepRotator : public SteppedValueAnimator
{
    MR_CLASS(StepRotator, SteppedValueAnimator)
public:
    static constexpr float kDegreesPerStep = 90.0f;

    OndrelEngine::Quaternion savedRotation;

    void ctor()
    {
        savedRotation = OndrelEngine::Quaternion::get_identity();
        Base::ctor();
    }
    void ApplyValue(float newValue) override { ApplyStep(newValue); }
    float GetInitialValue() override { return ReadStep(); }
    void OnSecondaryModeLeft() override { RestoreRotation(); }
    void OnSecondaryModeEnabled() override { ResetSavedRotation(); }
    void OnSecondaryModeEntering() override { SaveRotation(); }

    void ApplyStep(float step);
    float ReadStep();
    // remainder = the step reduced to 0 <= r < 4, base = the whole turns in steps.
    void GetStepRemainder(float& remainder, float& base);
    OndrelEngine::Vector3 GetLocalEulerAngles() { return get_transform()->get_localEulerAngles(); }
    // Snaps the short way (at most half a turn, either sign) to the step of the turn.
    void RotateToStep(float step);
    void SaveRotation() { savedRotation = get_transform()->get_localRotation(); }
    void RestoreRotation() { get_transform()->set_localRotation(savedRotation); }
    void ResetSavedRotation() { savedRotation = OndrelEngine::Quaternion::get_identity(); }
    // The transform looks along this object's forward with its up against the transform's own.
    void AlignToForward(mr::Ref<OndrelEngine::Transform> transform);

    // The transform the pose turns: a component's transform is its object's for the component's
    // whole life, and a drag frame turns it once per group. Taken again by an instance it was not
    // taken for (a copy).
    mr::Ref<OndrelEngine::Transform> poseTransform;
    mr::IntPtr poseTransformFor{0};
};

class StepAngleCondition : public ThresholdCondition<StepRotator>
{
    MR_CLASS(StepAngleCondition, ThresholdCondition<StepRotator>)
public:
    // A remainder this far from the target is the target a full turn on.
    static constexpr float kWrapDistance = 3.9f;

    bool debugLogging;

    void ctor() { Base::ctor(); }
    void OnBound() override { Validate(); }
    // The condition compares through its own test only: any other comparison mode is logged.
    void Validate();
    float ReadValue() override;
    bool CompareCustom(float value) override { return Evaluate(value); }
    bool Evaluate(float value);
};
} // namespace Brelloq

// RotationTween and AngleStepTween: tweens of a transform's local rotation. RotationTween returns
// to the rotation the object had at initialisation (spherical blend); AngleStepTween turns the
// object one step (stepAngle degrees) further about its local Z axis at every activation. Both
// choose their end value as an activation is accepted (not while a pass is running). Main thread.
#pragma once

#include "Game/Tweens/ValueTween.h"
#include "Managed/OndrelEngine/CoreModule/Math/Quaternion.h"

namespace Brelloq
{
class RotationTween : public ValueTween<OndrelEngine::Quaternion>
{
    MR_CLASS(RotationTween, ValueTween<OndrelEngine::Quaternion>)
public:
    OndrelEngine::Quaternion savedRotation;

    void ctor() { Base::ctor(); }
    Interpolator CreateInterpolator() override { return &Blend; }
    mr::Ref<Accessor> CreateAccessor() override;
    void OnInitialized() override;
    bool CanActivate() override;
    // Spherical blend along the shorter arc (t is the eased position).
    static OndrelEngine::Quaternion Blend(EaseType kind, OndrelEngine::Quaternion from, OndrelEngine::Quaternion to, float t);
};

class AngleStepTween : public ValueTween<float>
{
    MR_CLASS(AngleStepTween, ValueTween<float>)
public:
    float stepAngle;
    mr::Ref<System::Func<float>> angleGetter;

    void ctor()
    {
        stepAngle = 90.0f;
        Base::ctor();
    }
    Interpolator CreateInterpolator() override;
    mr::Ref<Accessor> CreateAccessor() override;
    // from = the current local Z angle, to = that + stepAngle.
    bool CanActivate() override;

private:
    void MakeAngleGetter();
};
} // namespace Brelloq

/*
 * Converts between a group's step value and a rotation about local z, and tests the resulting
 * angle. ApplyStep writes the pose and ReadStep reads it back from the transform, which cannot
 * hold whole turns; those live only in the inherited value. RotateToStep therefore takes the
 * current angle from the transform but adds its turn to value. StepAngleCondition reads the same
 * remainder through its target and compares it with the threshold across the seam between step 4
 * and step 0.
 */
#include "Game/Stepped/StepRotator.h"

#include <cmath>

#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
using OndrelEngine::Quaternion;

// Sets the whole local rotation: step 1 gives 90 degrees about z, and any x or y tilt is replaced
// by zero.
void StepRotator::ApplyStep(float step)
{
    // The cached transform is used only if this very instance took it; otherwise a copied
    // component could turn the object it was copied from.
    if (poseTransformFor.m_Value != reinterpret_cast<intptr_t>(this) || !poseTransform.ObjectStart())
    {
        poseTransform = get_transform();
        poseTransformFor.m_Value = reinterpret_cast<intptr_t>(this);
    }
    poseTransform->set_localRotation(Quaternion::Euler(0.0f, 0.0f, step * kDegreesPerStep));
}

// The result is known only up to full turns: a pose applied as step 5 has the same rotation as
// step 1.
float StepRotator::ReadStep()
{
    return get_transform()->get_localEulerAngles().z / kDegreesPerStep;
}

void StepRotator::GetStepRemainder(float& remainder, float& base)
{
    const float step = ReadStep();
    // floor, unlike truncation, keeps the remainder from going negative: step -1 gives base -4 and
    // remainder 3, and step 5 gives base 4 and remainder 1.
    base = 4.0f * std::floor(step / 4.0f);
    remainder = step - base;
}

// Expects a step from 0 to 3. The remainder is below 4, so the turn stays within a full turn
// either way and one correction by 360 is enough.
void StepRotator::RotateToStep(float step)
{
    float remainder = 0.0f, base = 0.0f;
    GetStepRemainder(remainder, base);
    const float turn = (step - remainder) * kDegreesPerStep;
    // The short way keeps the turn's sign: +270 is -90, -270 is +90.
    const float shortTurn = std::fabs(turn) > 180.0f ? turn - std::copysign(360.0f, turn) : turn;
    if (valueAnimator)
        valueAnimator->Restart();
    // The turn is added to value, so whole turns already counted are kept. At value 7 (remainder
    // 3) a call for step 0 gives a turn of -270, shortened to +90, and the new value is 8, not 0.
    SnapTo(shortTurn / kDegreesPerStep + value, true);
}

void StepRotator::AlignToForward(mr::Ref<OndrelEngine::Transform> transform)
{
    if (!IsLive(transform))
        return;
    // The up direction is negated on each call, so a second call with the same forward turns the
    // transform over again.
    transform->set_rotation(Quaternion::LookRotation(get_transform()->get_forward(), -transform->get_up()));
}

// Only logs; the comparison setting is left as it is.
void StepAngleCondition::Validate()
{
    if (comparison != 1)
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"StepAngleCondition: the comparison must be the condition's own (1)"_ms), OndrelEngine::LogContextRef(this));
}

// A target that is not live reads as 0, the same as a rotator standing at step 0. The whole turns
// in base are dropped.
float StepAngleCondition::ReadValue()
{
    if (!IsLive(target))
        return 0.0f;
    float remainder = 0.0f, base = 0.0f;
    target->GetStepRemainder(remainder, base);
    return remainder;
}

bool StepAngleCondition::Evaluate(float value)
{
    const bool near = IsAtThreshold(value);
    // A rotator resting just short of step 0 can read 3.95; against threshold 0 the distance is
    // above 3.9, so it counts as reached, while 3.8 does not. As the remainder stays below 4,
    // thresholds 1 to 3 never get here by wrapping.
    const bool wrapped = std::fabs(value - threshold) > kWrapDistance;
    if (debugLogging)
        OndrelEngine::Debug::Log(mr::Ref<mr::Object>(mr::String::Concat(u"StepAngleCondition: near "_ms, mr::Box(near)->ToString(), u", wrapped "_ms,
                                     mr::Box(wrapped)->ToString())),
            OndrelEngine::LogContextRef(this));
    return wrapped || near;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::StepRotator, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "StepRotator");
    MR_FIELD(c, savedRotation, mr::Private);
    // Both cache fields stay out of the serialized data; ApplyStep fills them on first use.
    MR_FIELD(c, poseTransform, mr::Private).NonSerialized();
    MR_FIELD(c, poseTransformFor, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, ApplyValue, mr::Protected).Virtual();
    MR_METHOD(c, GetInitialValue, mr::Protected).Virtual();
    MR_METHOD(c, OnSecondaryModeLeft, mr::Protected).Virtual();
    MR_METHOD(c, OnSecondaryModeEnabled, mr::Protected).Virtual();
    MR_METHOD(c, OnSecondaryModeEntering, mr::Protected).Virtual();
    MR_METHOD(c, ApplyStep, mr::Public);
    MR_METHOD(c, ReadStep, mr::Public);
    MR_METHOD(c, GetStepRemainder, mr::Public);
    MR_METHOD(c, GetLocalEulerAngles, mr::Public);
    MR_METHOD(c, RotateToStep, mr::Public);
    MR_METHOD(c, SaveRotation, mr::Public);
    MR_METHOD(c, RestoreRotation, mr::Public);
    MR_METHOD(c, ResetSavedRotation, mr::Public);
    MR_METHOD(c, AlignToForward, mr::Public);
}

MR_DESCRIBE(Brelloq::StepAngleCondition, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "StepAngleCondition");
    MR_FIELD(c, debugLogging, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnBound, mr::Protected).Virtual();
    MR_METHOD(c, Validate, mr::Public);
    MR_METHOD(c, ReadValue, mr::Protected).Virtual();
    MR_METHOD(c, CompareCustom, mr::Protected).Virtual();
    MR_METHOD(c, Evaluate, mr::Public);
}

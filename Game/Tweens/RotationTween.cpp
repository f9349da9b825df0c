/*
 * Supplies the two rotation tweens with what the tween base asks for: an interpolator, an accessor
 * over the transform's local rotation, and an end value picked in CanActivate. The base reads the
 * accessor when it binds or retargets and writes each blended value through it. CanActivate sets
 * the end before the base's gate runs, but not during a running pass, because that gate may
 * reverse the pass by exchanging from and to.
 */
#include "Game/Tweens/RotationTween.h"

#include <cmath>

#include "Game/Tweens/FloatTweenBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq
{
using OndrelEngine::Quaternion;

// The easing kind is ignored because ValueAt has already applied the curve to t.
Quaternion RotationTween::Blend(EaseType kind, Quaternion from, Quaternion to, float t)
{
    (void)kind;
    float cosine = Quaternion::Dot(from, to);
    // A quaternion and its negative are the same rotation, so a negative dot product means the
    // long way round. Negating one end turns a cosine of -0.8 into 0.8.
    if (cosine < 0.0f)
    {
        to = Quaternion(-to.x, -to.y, -to.z, -to.w);
        cosine = -cosine;
    }
    float wa = 1.0f - t;
    float wb = t;
    // For nearly equal rotations the sine approaches 0 and the division loses precision, so the
    // linear weights stay. Otherwise, a cosine of 0 at t = 0.5 gives both weights about 0.707.
    if (cosine < 0.9995f)
    {
        const float angle = std::acos(cosine);
        const float sine = std::sin(angle);
        wa = std::sin((1.0f - t) * angle) / sine;
        wb = std::sin(t * angle) / sine;
    }
    Quaternion blended(wa * from.x + wb * to.x, wa * from.y + wb * to.y, wa * from.z + wb * to.z, wa * from.w + wb * to.w);
    // Linear weights give a result slightly shorter than 1, hence the rescaling; a zero length is
    // left alone to avoid dividing by it.
    const float length = std::sqrt(Quaternion::Dot(blended, blended));
    if (length > 0.0f)
        blended = Quaternion(blended.x / length, blended.y / length, blended.z / length, blended.w / length);
    return blended;
}

mr::Ref<RotationTween::Accessor> RotationTween::CreateAccessor()
{
    mr::Ref<OndrelEngine::Transform> transform = get_transform();
    return mr::New<Accessor>(mr::New<System::Func<Quaternion>>(mr::FromLambda([transform]() { return transform->get_localRotation(); })),
        mr::New<System::Action<Quaternion>>(mr::FromLambda([transform](Quaternion value) { transform->set_localRotation(value); })));
}

void RotationTween::OnInitialized()
{
    Base::OnInitialized();
    savedRotation = get_transform()->get_localRotation();
}

bool RotationTween::CanActivate()
{
    if (target && !get_IsRunning())
        to = savedRotation;
    return Base::CanActivate();
}

ValueTween<float>::Interpolator AngleStepTween::CreateInterpolator()
{
    return &FloatTweenBehaviour::Interpolate;
}

void AngleStepTween::MakeAngleGetter()
{
    mr::Ref<OndrelEngine::Transform> transform = get_transform();
    angleGetter = mr::New<System::Func<float>>(mr::FromLambda([transform]() { return transform->get_localEulerAngles().z; }));
}

mr::Ref<AngleStepTween::Accessor> AngleStepTween::CreateAccessor()
{
    if (!angleGetter)
        MakeAngleGetter();
    mr::Ref<OndrelEngine::Transform> transform = get_transform();
    return mr::New<Accessor>(angleGetter, mr::New<System::Action<float>>(mr::FromLambda([transform](float value) {
        // X and Y are read again at each write, so only Z comes from the tween.
        const OndrelEngine::Vector3 euler = transform->get_localEulerAngles();
        transform->set_localRotation(Quaternion::Euler(euler.x, euler.y, value));
    })));
}

bool AngleStepTween::CanActivate()
{
    if (target && !get_IsRunning())
    {
        // With the accessor made above, a Z of 30 and a step of 90 give from = 30 and to = 120.
        MakeAngleGetter();
        SetTarget(angleGetter->Invoke() + stepAngle);
    }
    return Base::CanActivate();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::RotationTween, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "RotationTween");
    MR_FIELD(c, savedRotation, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, CreateAccessor, mr::Protected).Virtual();
    MR_METHOD(c, OnInitialized, mr::Protected).Virtual();
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
    MR_STATIC_METHOD(c, Blend, mr::Public);
}

MR_DESCRIBE(Brelloq::AngleStepTween, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AngleStepTween");
    MR_FIELD(c, stepAngle, mr::Public);
    MR_FIELD(c, angleGetter, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, CreateAccessor, mr::Protected).Virtual();
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
}

/*
 * Builds the getter and setter pairs through which each vector tween reads and writes its
 * transform, and picks the end value a pass heads for. CreateAccessor makes the pair, the
 * OnInitialized overrides record a value to come back to, and the CanActivate overrides set the
 * end value before handing the decision to the base class. They skip that choice while a pass is
 * running, so a repeated call does not move its end. LocalPositionTween also keeps its accessor
 * beside the transform it writes, so that WriteTarget can recognise it and take the direct path.
 */
#include "Game/Tweens/Vector3TweenBase.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq
{
using OndrelEngine::Vector3;

void Vector3TweenBase::OnInitialized()
{
    Base::OnInitialized();
    // Read after the base has initialised; with no target, savedValue keeps what it held.
    if (target)
        savedValue = target->get_Value();
}

bool Vector3TweenBase::CanActivate()
{
    // Set before the base is asked, so the end value changes even if the base then refuses. An
    // object initialised at (0, 2, 0) and since moved to (5, 2, 0) heads back to (0, 2, 0).
    if (target && !get_IsRunning())
        to = savedValue;
    return Base::CanActivate();
}

mr::Ref<Vector3TweenBase::Accessor> LocalPositionTween::CreateAccessor()
{
    mr::Ref<OndrelEngine::Transform> transform = get_transform();
    // ownTransform and ownAccessor must be replaced together: WriteTarget compares the accessor
    // but writes to the transform. The lambdas capture the reference by value because they run
    // after this local is gone.
    ownTransform = transform;
    ownAccessor = mr::New<Accessor>(mr::New<System::Func<Vector3>>(mr::FromLambda([transform]() { return transform->get_localPosition(); })),
        mr::New<System::Action<Vector3>>(mr::FromLambda([transform](Vector3 value) { transform->set_localPosition(value); })));
    return ownAccessor;
}

void LocalPositionTween::WriteTarget(Vector3 value)
{
    // The same write the own accessor's setter makes, one delegate call and three reads shorter
    // (a tween writes every frame).
    if (target && target.ObjectStart() == ownAccessor.ObjectStart())
        ownTransform->set_localPosition(value);
    else
        Base::WriteTarget(value);
}

void LocalPositionTween::SetProgress(float value)
{
    // Stored even when ValueAt returns false and nothing is written.
    progress = value;
    Vector3 at;
    if (ValueAt(value, at))
        LocalPositionTween::WriteTarget(at);
}

mr::Ref<ScaleTween::Accessor> ScaleTween::CreateAccessor()
{
    mr::Ref<OndrelEngine::Transform> transform = get_transform();
    return mr::New<Accessor>(mr::New<System::Func<Vector3>>(mr::FromLambda([transform]() { return transform->get_localScale(); })),
        mr::New<System::Action<Vector3>>(mr::FromLambda([transform](Vector3 value) { transform->set_localScale(value); })));
}

void ScaleTween::OnInitialized()
{
    Base::OnInitialized();
    // Taken from the transform rather than through the target, so it is filled even without an
    // accessor. It replaces the (1, 1, 1) set by ctor.
    savedScale = get_transform()->get_localScale();
}

bool ScaleTween::CanActivate()
{
    if (target && !get_IsRunning())
        to = savedScale;
    return Base::CanActivate();
}

mr::Ref<OffsetMoveTween::Accessor> OffsetMoveTween::CreateAccessor()
{
    mr::Ref<OndrelEngine::Transform> transform = get_transform();
    return mr::New<Accessor>(mr::New<System::Func<Vector3>>(mr::FromLambda([transform]() { return transform->get_localPosition(); })),
        mr::New<System::Action<Vector3>>(mr::FromLambda([transform](Vector3 value) { transform->set_localPosition(value); })));
}

// Turns direction into the space that local positions are measured in, going from local to world
// and then from world to the parent's space.
Vector3 OffsetMoveTween::OffsetInParentSpace()
{
    mr::Ref<OndrelEngine::Transform> transform = get_transform();
    Vector3 converted = direction;
    if (directionSpace == 1)
        converted = transform->TransformDirection(converted);
    // Without a parent, local position is already in world space and no conversion is needed.
    // Under a parent whose x axis points along world z, the world direction (0, 0, 1) becomes (1,
    // 0, 0).
    if (mr::Ref<OndrelEngine::Transform> parent = transform->get_parent())
        converted = parent->InverseTransformDirection(converted);
    // Normalising makes distance alone set the length: (0, 2, 0) with distance 5 gives (0, 5, 0).
    return converted.get_normalized() * distance;
}

bool OffsetMoveTween::CanActivate()
{
    // During a pass the current value lies partway along, and an offset measured from there would
    // shift the end.
    if (target && !get_IsRunning())
    {
        const Vector3 current = target->get_Value();
        // From (1, 0, 0) with an offset of (0, 5, 0) the end is (1, 5, 0); the next activation
        // after arriving there aims at (1, 10, 0).
        SetTarget(current + OffsetInParentSpace());
    }
    return Base::CanActivate();
}

mr::Ref<AnchoredPositionTween::Accessor> AnchoredPositionTween::CreateAccessor()
{
    // The cast gives null when the object's transform is not a RectTransform; the tween then gets
    // no accessor.
    mr::Ref<OndrelEngine::RectTransform> rect = mr::As<OndrelEngine::RectTransform>(mr::Ref<mr::Object>(get_transform()));
    if (!rect)
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"AnchoredPositionTween: the object has no UI rectangle"_ms), OndrelEngine::LogContextRef(this));
        return nullptr;
    }
    // The setter drops z, so the z of an end value has no effect on the rectangle.
    return mr::New<Accessor>(mr::New<System::Func<Vector3>>(mr::FromLambda([rect]() {
        const OndrelEngine::Vector2 position = rect->get_anchoredPosition();
        return Vector3(position.x, position.y, 0.0f);
    })),
        mr::New<System::Action<Vector3>>(mr::FromLambda([rect](Vector3 value) { rect->set_anchoredPosition(OndrelEngine::Vector2(value.x, value.y)); })));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::Vector3TweenBase, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "Vector3TweenBase");
    MR_FIELD(c, savedValue, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnInitialized, mr::Protected).Virtual();
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
}

MR_DESCRIBE(Brelloq::LocalPositionTween, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "LocalPositionTween");
    // CreateAccessor fills both fields at run time, so they stay out of the serialized data.
    MR_FIELD(c, ownAccessor, mr::Private).NonSerialized();
    MR_FIELD(c, ownTransform, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, CreateAccessor, mr::Protected).Virtual();
}

MR_DESCRIBE(Brelloq::ScaleTween, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ScaleTween");
    MR_FIELD(c, savedScale, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, CreateAccessor, mr::Protected).Virtual();
    MR_METHOD(c, OnInitialized, mr::Protected).Virtual();
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
}

MR_DESCRIBE(Brelloq::OffsetMoveTween, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "OffsetMoveTween");
    MR_FIELD(c, directionSpace, mr::Public);
    MR_FIELD(c, direction, mr::Public);
    MR_FIELD(c, distance, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, CreateAccessor, mr::Protected).Virtual();
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
    MR_METHOD(c, OffsetInParentSpace, mr::Public);
}

MR_DESCRIBE(Brelloq::AnchoredPositionTween, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AnchoredPositionTween");
    MR_CTOR(c, ctor);
    MR_METHOD(c, CreateAccessor, mr::Protected).Virtual();
    // This override is empty; CreateAccessor reports the missing rectangle itself.
    MR_METHOD(c, LogMissingTarget, mr::Protected).Virtual();
}

// The vector tweens of a transform: Vector3TweenBase (returns to the value it read at
// initialisation) with LocalPositionTween; ScaleTween (back to the scale it had); OffsetMoveTween
// (a fixed offset further at every activation, its direction given in local or world space); and
// AnchoredPositionTween (a UI rectangle's anchored position, z = 0). End values are chosen as an
// activation is accepted (not while a pass is running). Main thread.
#pragma once

#include "Game/Tweens/ValueTween.h"

namespace Brelloq
{
class Vector3TweenBase : public ValueTween<OndrelEngine::Vector3>
{
    MR_CLASS(Vector3TweenBase, ValueTween<OndrelEngine::Vector3>)
public:
    OndrelEngine::Vector3 savedValue;

    void ctor() { Base::ctor(); }
    Interpolator CreateInterpolator() override { return &EaseUtil::EaseVector3; }
    void OnInitialized() override;
    bool CanActivate() override;
};

class LocalPositionTween final : public Vector3TweenBase
{
    MR_CLASS(LocalPositionTween, Vector3TweenBase)
public:
    // The accessor CreateAccessor made and the transform it writes: while that accessor is the
    // target, a frame's value goes to the transform without the accessor's delegate.
    mr::Ref<Accessor> ownAccessor;
    mr::Ref<OndrelEngine::Transform> ownTransform;

    void ctor() { Base::ctor(); }
    mr::Ref<Accessor> CreateAccessor() override;
    void WriteTarget(OndrelEngine::Vector3 value) override;
    // The base's progress and write, with this class's write called directly (a tween writes
    // every frame).
    void SetProgress(float value) override;
};

class ScaleTween : public ValueTween<OndrelEngine::Vector3>
{
    MR_CLASS(ScaleTween, ValueTween<OndrelEngine::Vector3>)
public:
    OndrelEngine::Vector3 savedScale;

    void ctor()
    {
        savedScale = OndrelEngine::Vector3(1.0f, 1.0f, 1.0f);
        Base::ctor();
    }
    Interpolator CreateInterpolator() override { return &EaseUtil::EaseVector3; }
    mr::Ref<Accessor> CreateAccessor() override;
    void OnInitialized() override;
    bool CanActivate() override;
};

class OffsetMoveTween : public ValueTween<OndrelEngine::Vector3>
{
    MR_CLASS(OffsetMoveTween, ValueTween<OndrelEngine::Vector3>)
public:
    // 1: direction is in the object's local space; otherwise in world space.
    int32_t directionSpace;
    OndrelEngine::Vector3 direction;
    float distance;

    void ctor()
    {
        directionSpace = 1;
        Base::ctor();
    }
    Interpolator CreateInterpolator() override { return &EaseUtil::EaseVector3; }
    // The object's local position.
    mr::Ref<Accessor> CreateAccessor() override;
    // from = the current value, to = it + the normalised direction (in the parent's space) x
    // distance. The stored direction stays as serialized, so every activation moves the same way.
    bool CanActivate() override;
    OndrelEngine::Vector3 OffsetInParentSpace();
};

class AnchoredPositionTween : public ValueTween<OndrelEngine::Vector3>
{
    MR_CLASS(AnchoredPositionTween, ValueTween<OndrelEngine::Vector3>)
public:
    void ctor() { Base::ctor(); }
    Interpolator CreateInterpolator() override { return &EaseUtil::EaseVector3; }
    mr::Ref<Accessor> CreateAccessor() override;
    void LogMissingTarget() override {}
};
} // namespace Brelloq

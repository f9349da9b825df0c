// SteppedValueHandle and DragRotateHandler: the drag handles of stepped value groups. A stepped
// value handle is a pointer target finder whose target is a group: it ignores the pointer while
// the group is blocked, and lights the group's highlight (a material float tween on the handle)
// at its first accepted move or while the pointer is over it (the materials' "_Glow" property). The drag-rotate handler turns a
// quarter-turn group by the angle its drag point sweeps around the pressed collider's centre, once
// the point is further than dragThreshold from that centre. Main thread.
#pragma once

#include "Game/Interaction/PointerTargetFinder.h"
#include "Game/Tweens/MaterialTweenBase.h"
#include "Game/World/SteppedValueAnimator.h"

namespace Brelloq
{
// The highlight tween a handle adds to itself. A tween made at run time on an active object would
// set itself up at once, before the handle has given it its material and property (with the
// renderer option still on, it would take an instanced copy of the renderer's material and report
// a property with no name); this one waits for the handle to initialise it.
class HandleHighlightTween : public MaterialFloatTween
{
    MR_CLASS(HandleHighlightTween, MaterialFloatTween)
public:
    void ctor() { Base::ctor(); }
    void Awake() {}
};

class SteppedValueHandle : public PointerTargetFinder
{
    MR_CLASS(SteppedValueHandle, PointerTargetFinder)
public:
    bool highlightOnHover;
    float glowFactor;
    mr::Ref<SteppedValueAnimator> group;
    mr::Ref<System::Action<bool>> setHighlight;
    mr::Ref<MaterialFloatTween> highlight;

    void ctor()
    {
        glowFactor = 1.5f;
        Base::ctor();
    }
    // The gesture, the group (an error when the target is no group), the highlight's material.
    void Start();
    bool IsBlockedByOwner() override { return group && group->IsBlocked(); }
    void OnMoved(mr::Ref<Gestures::TransformGesture> movedGesture) override;
    // On: the highlight's state on while the group is not blocked; off always.
    void SetHighlight(bool on);

private:
    void PrepareHighlight();
};

class DragRotateHandler : public SteppedValueHandle
{
    MR_CLASS(DragRotateHandler, SteppedValueHandle)
public:
    float dragThreshold;
    Vector3 targetCenter;
    Vector3 lastOffset;

    void ctor()
    {
        dragThreshold = 0.3f;
        Base::ctor();
        glowFactor = 1.5f;
    }
    // The base's move; then, when the gesture's object has a collider, targetCenter = the centre of
    // its bounds and lastOffset = the gesture's offset from it.
    void OnMoved(mr::Ref<Gestures::TransformGesture> movedGesture) override;
    // The gesture's point on its plane minus targetCenter.
    Vector3 GetOffset(mr::Ref<Gestures::TransformGesture> dragged);
    // Beyond dragThreshold: the group's value moves by the signed angle (about the camera's
    // forward) from lastOffset to the new offset, a quarter turn per step; lastOffset follows.
    void OnDrag(mr::Ref<Gestures::TransformGesture> dragged);
};
} // namespace Brelloq

// PointerTargetFinder: the base behaviour of every handle the player drags to move something in the
// world (a lever, a slider, a piece on a rail). It sits on a child of the thing it moves (its
// target, an InteractionTarget found in the parents when not set), takes the gesture kit's
// transform gesture on its own object (adding one that drags on the horizontal plane when there is
// none), and on each gesture move hands the gesture's world displacement to the target, but only
// while the pointer ray hits one of the handle's own grab colliders and nothing blocks interaction.
// Subclasses add their reactions through the virtual hooks. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Interaction/InteractionTarget.h"
#include "Managed/OndrelEngine/PhysicsModule/Collider.h"
#include "Platform/Gestures/TransformGesture.h"

namespace Brelloq
{
class PointerTargetFinder : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(PointerTargetFinder, OndrelEngine::MonoBehaviour)
public:
    using BlockerList = System::Collections::Generic::List<mr::Ref<OndrelEngine::Object>>;
    using ColliderList = System::Collections::Generic::List<mr::Ref<OndrelEngine::Collider>>;
    using Vector3 = OndrelEngine::Vector3;

    // What a newly added gesture is given: the plane drag on the horizontal plane.
    static constexpr int32_t kNewGestureProjection = 1;
    static constexpr float kNewGestureThreshold = 0.3f;

    // ---- settings (scene data)
    // The pointer ray must hit one of ownColliders for a move to count.
    bool requireHit;
    mr::Ref<InteractionTarget> target;
    // Activated on every accepted move.
    mr::Ref<GameBehaviourBase> moveStep;
    // Objects with the busy-state interface; while one is busy the handle ignores the pointer.
    mr::Ref<BlockerList> blockers;

    // ---- state
    mr::Ref<IDragStart> targetStart;
    mr::Ref<IDragMove> targetMover;
    // Kept for subclasses; not read here.
    Vector3 offset;
    bool handlersAttached;
    bool lastHit;
    // The handle's own active colliders on the two grab layers (layer entries 2 and 3).
    mr::Ref<ColliderList> ownColliders;
    mr::Ref<Gestures::TransformGesture> gesture;
    // The four handlers, made once, so that they can be removed again.
    mr::Ref<Gestures::GestureEventHandler> startHandler;
    mr::Ref<Gestures::GestureEventHandler> moveHandler;
    mr::Ref<Gestures::GestureEventHandler> endHandler;
    // A move that is no number has been reported (once per handle).
    bool reportedNonFinite;

    void ctor()
    {
        requireHit = true;
        lastHit = true;
        ownColliders = mr::New<ColliderList>();
        Base::ctor();
    }

    // ---- virtual operations, in slot order
    // Called once the gesture handlers are attached, and once they are removed.
    virtual void OnAttached() {}
    virtual void OnDetached() {}
    // After each accepted move, with the gesture.
    virtual void OnMoved(mr::Ref<Gestures::TransformGesture> movedGesture) {}
    // The drag ended after a successful last hit while unblocked; the gesture or null.
    virtual void OnEnded(mr::Ref<Gestures::TransformGesture> endedGesture) {}
    // The transform-completed and state-change handler.
    virtual void OnDragEnd(mr::Ref<mr::Object> sender, mr::Ref<System::EventArgs> arguments);
    // Subclasses block the handle by answering true.
    virtual bool IsBlockedByOwner() { return false; }

    // ---- operations
    void Start() { AttachGesture(); }
    void OnDestroy() { DetachGesture(); }
    // The grab colliders, the target and its interfaces, the gesture and its four handlers; no
    // target: one error and the handle stays inert.
    void AttachGesture();
    // Removes every handler AttachGesture attached.
    void DetachGesture();
    void OnDragStart(mr::Ref<mr::Object> sender, mr::Ref<System::EventArgs> arguments);
    void OnDragMove(mr::Ref<mr::Object> sender, mr::Ref<System::EventArgs> arguments);
    bool IsBlocked();
    // True without requireHit; otherwise whether the main camera's ray through the point, cast
    // over every layer but entries 3, 4 and 5, first hits one of ownColliders. Stored in lastHit.
    bool HitTest(Vector3 screenPoint);
    static bool IsOnGrabLayer(mr::Ref<OndrelEngine::Collider> collider);
    // A blocker without the busy-state interface logs and counts as not busy.
    bool IsBusy(mr::Ref<OndrelEngine::Object> blocker);
};
} // namespace Brelloq

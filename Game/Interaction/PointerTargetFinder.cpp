/*
 * Turns a transform gesture on a handle into moves of an interaction target above it.
 * AttachGesture collects the handle's colliders, finds the target and its drag interfaces and
 * subscribes to the gesture; DetachGesture ends the subscription. A move must pass a hit test, a
 * block check and a check for finite numbers before it reaches the target. The result of the hit
 * test is kept in lastHit, which later decides whether the end of the drag reaches the OnEnded
 * hook.
 */
#include "Game/Interaction/PointerTargetFinder.h"

#include <cmath>
#include <limits>

#include "Game/App/AppFlowManager.h"
#include "Game/Util/LiveObjects.h"
#include "Game/World/LayerTable.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/PhysicsModule/Physics.h"

namespace Brelloq
{
namespace
{
bool IsFiniteDisplacement(const OndrelEngine::Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

// Reads the collider's object without a check, so the caller must make sure that the collider is
// live.
bool PointerTargetFinder::IsOnGrabLayer(mr::Ref<OndrelEngine::Collider> collider)
{
    const int32_t layer = collider->get_gameObject()->get_layer();
    return layer == LayerTable::GetLayer(2) || layer == LayerTable::GetLayer(3);
}

void PointerTargetFinder::AttachGesture()
{
    // The list is a snapshot taken at attach time: HitTest compares against it and does not search
    // the children again.
    ownColliders = mr::New<ColliderList>();
    mr::Array<mr::Ref<OndrelEngine::Collider>> colliders = GetComponentsInChildren<OndrelEngine::Collider>(false);
    for (int32_t i = 0; colliders && i < colliders.get_Length(); ++i)
        if (mr::Ref<OndrelEngine::Collider> collider = colliders[i].Get(); IsLive(collider) && IsOnGrabLayer(collider))
            ownColliders->Add(collider);
    // A live target that is already set is kept. The search starts at the parent, so a target
    // component on the handle's own object is not picked.
    if (!IsLive(target) && get_transform()->get_parent())
        target = mr::As<InteractionTarget>(mr::Ref<mr::Object>(get_transform()->get_parent()->GetComponentInParent(mr::TypeOf<InteractionTarget>())));
    if (!IsLive(target))
    {
        // Leaving here means no subscription, no OnAttached call and handlersAttached unchanged.
        target = nullptr;
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"PointerTargetFinder: no interaction target in the handle's parents"_ms), OndrelEngine::LogContextRef(this));
        return;
    }
    // Either cast gives null when the target does not offer that interface; the drag handlers test
    // for it before each call.
    targetStart = mr::As<IDragStart>(mr::Ref<mr::Object>(target));
    targetMover = mr::As<IDragMove>(mr::Ref<mr::Object>(target));
    gesture = GetComponent<Gestures::TransformGesture>();
    if (!IsLive(gesture))
    {
        gesture = mr::As<Gestures::TransformGesture>(mr::Ref<mr::Object>(get_gameObject()->AddComponent(mr::TypeOf<Gestures::TransformGesture>())));
        // Only a gesture added here gets these settings; one already on the object keeps its own.
        gesture->set_Projection(kNewGestureProjection);
        gesture->set_ProjectionPlaneNormal(Vector3(0.0f, 1.0f, 0.0f));
        gesture->set_MoveThreshold(kNewGestureThreshold);
    }
    mr::Ref<PointerTargetFinder> self(this);
    // The handlers are made once and kept in fields, so that DetachGesture can hand the same
    // objects to the remove calls.
    if (!startHandler)
    {
        startHandler = mr::New<Gestures::GestureEventHandler>(mr::Bind<&PointerTargetFinder::OnDragStart>(self));
        moveHandler = mr::New<Gestures::GestureEventHandler>(mr::Bind<&PointerTargetFinder::OnDragMove>(self));
        endHandler = mr::New<Gestures::GestureEventHandler>(mr::Bind<&PointerTargetFinder::OnDragEnd>(self));
    }
    gesture->add_TransformStarted(startHandler);
    gesture->add_Transformed(moveHandler);
    gesture->add_TransformCompleted(endHandler);
    // The end handler listens to two events, so OnDragEnd can run several times in one drag and
    // not just when it completes.
    gesture->add_StateChanged(endHandler);
    handlersAttached = true;
    OnAttached();
}

void PointerTargetFinder::DetachGesture()
{
    // A repeated call, or one after a failed attach, does nothing, so OnDetached runs only when
    // there was a subscription to end.
    if (!handlersAttached)
        return;
    handlersAttached = false;
    // The state-change handler goes too: a gesture that outlives this handle must not reach it.
    if (gesture.ObjectStart() != nullptr)
    {
        // The test above is for a null reference and not for a live object, so the handlers also
        // come off a gesture whose engine object is already destroyed.
        gesture->remove_TransformStarted(startHandler);
        gesture->remove_Transformed(moveHandler);
        gesture->remove_TransformCompleted(endHandler);
        gesture->remove_StateChanged(endHandler);
    }
    OnDetached();
}

void PointerTargetFinder::OnDragStart(mr::Ref<mr::Object> sender, mr::Ref<System::EventArgs> arguments)
{
    // The start is passed on without a hit test or block check, so a target may hear a drag begin
    // and then receive no move.
    if (targetStart)
        targetStart->DragStarted();
}

void PointerTargetFinder::OnDragMove(mr::Ref<mr::Object> sender, mr::Ref<System::EventArgs> arguments)
{
    mr::Ref<Gestures::TransformGesture> moved = mr::As<Gestures::TransformGesture>(sender);
    if (!moved)
        return;
    const OndrelEngine::Vector2 screen = moved->get_ScreenPosition();
    // The hit test runs before the block check, so lastHit is brought up to date even while the
    // handle is blocked.
    if (!HitTest(Vector3(screen.x, screen.y, 0.0f)))
        return;
    if (IsBlocked())
        return;
    // The move is the step between two gesture centres: from (1.5, 0, 1) to (2, 0, 1) the target
    // receives (0.5, 0, 0).
    const Vector3 displacement = moved->get_WorldTransformCenter() - moved->get_PreviousWorldTransformCenter();
    // A projection that failed (a ray along the plane, a point at infinity) gives no number: the
    // target never receives such a move.
    if (!IsFiniteDisplacement(displacement))
    {
        // The flag limits this to one warning, since such moves can come in a row while the drag
        // goes on.
        if (!reportedNonFinite)
        {
            reportedNonFinite = true;
            OndrelEngine::Debug::LogWarning(mr::Ref<mr::Object>(u"PointerTargetFinder: drag moves that are no number are ignored"_ms),
                OndrelEngine::LogContextRef(this));
        }
        return;
    }
    // Without a mover nothing has moved, so moveStep and the OnMoved hook are skipped as well.
    if (!targetMover)
        return;
    targetMover->DragMove(displacement);
    if (IsLive(moveStep))
        moveStep->Activate(nullptr, 0.0f);
    OnMoved(moved);
}

void PointerTargetFinder::OnDragEnd(mr::Ref<mr::Object> sender, mr::Ref<System::EventArgs> arguments)
{
    // lastHit is the result of the latest HitTest and not a new test at the point of release. The
    // hook receives null if the sender is not a transform gesture.
    if (lastHit && !IsBlocked())
        OnEnded(mr::As<Gestures::TransformGesture>(sender));
}

bool PointerTargetFinder::HitTest(Vector3 screenPoint)
{
    if (!requireHit)
    {
        // With no hit required every point counts, and lastHit is set too so that OnDragEnd is not
        // held back.
        lastHit = true;
        return true;
    }
    bool hit = false;
    mr::Ref<OndrelEngine::Camera> camera = OndrelEngine::Camera::get_main();
    if (IsLive(camera))
    {
        // The mask adds the layer of table entry 2 to the general ray mask; layer 8, for example,
        // adds 1 << 8 = 256. The & 31 keeps the shift within the 32 bits, and the unsigned 1
        // allows bit 31.
        const int32_t mask = LayerTable::get_rayMask() | static_cast<int32_t>(1u << (static_cast<uint32_t>(LayerTable::GetLayer(2)) & 31u));
        OndrelEngine::RaycastHit found{};
        // The ray reports the nearest collider on the masked layers, so a foreign one in front of
        // the handle makes this a miss.
        if (OndrelEngine::Physics::Raycast(camera->ScreenPointToRay(screenPoint), found, std::numeric_limits<float>::infinity(), mask))
            hit = ownColliders && ownColliders->Contains(found.get_collider());
    }
    lastHit = hit;
    return hit;
}

bool PointerTargetFinder::IsBlocked()
{
    // The game-wide switch comes first, then the listed blockers, then the subclass's own rule;
    // the first one that blocks ends the search.
    if (!AppFlowManager::IsInteractionEnabled())
        return true;
    for (int32_t i = 0; blockers && i < blockers->get_Count(); ++i)
        if (IsBusy(blockers->get_Item(i)))
            return true;
    return IsBlockedByOwner();
}

bool PointerTargetFinder::IsBusy(mr::Ref<OndrelEngine::Object> blocker)
{
    mr::Ref<IBusyState> busy = IsLive(blocker) ? mr::As<IBusyState>(mr::Ref<mr::Object>(blocker)) : nullptr;
    // A missing blocker, or one without the interface, is logged on each query and counts as not
    // busy, so a wrong scene reference does not lock the handle.
    if (!busy)
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"PointerTargetFinder: a blocker has no busy state"_ms), OndrelEngine::LogContextRef(this));
        return false;
    }
    return busy->IsBusy();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::PointerTargetFinder, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PointerTargetFinder");
    MR_FIELD(c, requireHit, mr::Public);
    MR_FIELD(c, target, mr::Public);
    MR_FIELD(c, moveStep, mr::Public);
    MR_FIELD(c, blockers, mr::Public);
    MR_FIELD(c, targetStart, mr::Private);
    MR_FIELD(c, targetMover, mr::Private);
    MR_FIELD(c, offset, mr::Protected);
    MR_FIELD(c, handlersAttached, mr::Private);
    MR_FIELD(c, lastHit, mr::Private);
    MR_FIELD(c, ownColliders, mr::Private);
    MR_FIELD(c, gesture, mr::Private);
    MR_FIELD(c, startHandler, mr::Private);
    MR_FIELD(c, moveHandler, mr::Private);
    MR_FIELD(c, endHandler, mr::Private);
    MR_FIELD(c, reportedNonFinite, mr::Private);
    MR_CTOR(c, ctor);
    // Entries marked Virtual are the ones a subclass can override. OnDragEnd is among them, while
    // OnDragStart and OnDragMove are not.
    MR_METHOD(c, OnAttached, mr::Protected).Virtual();
    MR_METHOD(c, OnDetached, mr::Protected).Virtual();
    MR_METHOD(c, OnMoved, mr::Protected).Virtual();
    MR_METHOD(c, OnEnded, mr::Protected).Virtual();
    MR_METHOD(c, OnDragEnd, mr::Public).Virtual();
    MR_METHOD(c, IsBlockedByOwner, mr::Protected).Virtual();
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, OnDestroy, mr::Private);
    MR_METHOD(c, AttachGesture, mr::Public);
    MR_METHOD(c, DetachGesture, mr::Public);
    MR_METHOD(c, OnDragStart, mr::Public);
    MR_METHOD(c, OnDragMove, mr::Public);
    MR_METHOD(c, IsBlocked, mr::Public);
    MR_METHOD(c, HitTest, mr::Public);
    MR_STATIC_METHOD(c, IsOnGrabLayer, mr::Public);
    MR_METHOD(c, IsBusy, mr::Public);
}

/*
 * Carries a walker from piece to piece as a short list of timed stops. MoveTo checks a request,
 * builds the list and gives it to SlideRoutine, whose callbacks change the piece on the way and
 * report the arrival; turns run beside it in a task of their own. Both tasks write local
 * coordinates, so a change of parent goes through SwitchPiece or AttachTo, which carry the pose
 * across. The standing piece and the destination together say whether a link is still to be
 * crossed, and Stop, the slide and the hop distance all depend on that pair. WakeUp comes first,
 * because it fills the camera and the animation controller.
 */
#include "Game/Walkers/WaypointWalker.h"

#include <cmath>

#include "Game/App/AppFlowManager.h"
#include "Game/App/AppHelpers.h"
#include "Game/Ease/EaseUtil.h"
#include "Game/Tasks/TaskUtil.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Game/Walkers/WalkerAnimator.h"
#include "Game/Walkers/WalkerZone.h"
#include "Game/World/LayerTable.h"
#include "Game/World/ParentLinks.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/PhysicsModule/Physics.h"

namespace Brelloq
{
using OndrelEngine::Quaternion;
using OndrelEngine::Vector3;

namespace
{
// A look direction shorter than this has no rotation (the look rotation of a zero vector is the
// identity, which would snap the walker round).
constexpr float kMinimumLookLength = 1e-5f;

OndrelEngine::LogContextRef Context(WaypointWalker* walker)
{
    return OndrelEngine::LogContextRef(walker);
}

void LogWalkerError(WaypointWalker* walker, mr::String text)
{
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(text), Context(walker));
}

// Shared test for slide speeds and turn rates. NaN and infinity fail the finite check, and 0 or a
// negative number fails the comparison, so a rate that passes gives a routine a finite, positive
// pace.
bool UsableRate(float rate)
{
    return std::isfinite(rate) && rate > 0.0f;
}
} // namespace

// These values are only starting points: the public ones are scene settings. The zone list is
// created here because RegisterZone adds to it without a null check.
void WaypointWalker::ctor()
{
    moveSpeed = 10.0f;
    turnRate = 2.0f;
    axisOneSpeedFactor = 0.5f;
    axisOneStandoff = 0.25f;
    axisTwoStandoff = 0.05f;
    transitionHold = 0.3f;
    idlePause = FloatRange(2.0f, 4.0f);
    zones = mr::New<ZoneList>();
    // A quaternion of four zeros is no rotation, so the target starts as the identity.
    turnTarget = Quaternion::get_identity();
    Base::ctor();
}

// Both halves are needed. After an arrival the destination stays set while the task has ended, and
// after ClearDestination the task may still run without a destination; neither counts as moving.
bool WaypointWalker::IsMoving()
{
    return TaskUtil::IsRunning(moveTask) && destination;
}

// The turn range and the mode are read from the hooks once, here, so a hook that later returns
// something else has no effect on the stored fields. A failed Validate is only logged; the walker
// is left running.
void WaypointWalker::WakeUp()
{
    viewCamera = OndrelEngine::Camera::get_main();
    if (IsLive(hopVisual))
    {
        // The whole game object of the hop visual is copied, and the component of the same
        // run-time type is then looked up on the copy, so the original and its copy can be driven
        // as a pair. Both go into a fresh array that takes the place of the parts set in the
        // scene.
        mr::Ref<OndrelEngine::GameObject> copy = ObjectUtil::InstantiateLike(hopVisual->get_gameObject(), true, nullptr);
        hopVisualCopy = mr::As<OndrelEngine::Behaviour>(mr::Ref<mr::Object>(copy->GetComponent(hopVisual->GetType())));
        animatedParts = mr::Array<mr::Ref<OndrelEngine::Component>>::New(2);
        animatedParts[0] = mr::Ref<OndrelEngine::Component>(hopVisual);
        animatedParts[1] = mr::Ref<OndrelEngine::Component>(hopVisualCopy);
    }
    turnRange = GetTurnRange();
    mode = GetMode();
    // Built after the camera, the parts, the range and the mode, because it receives this walker
    // and may read them.
    animationState = mr::New<WalkerAnimator>(mr::Ref<WaypointWalker>(this));
    if (!Validate())
        LogWalkerError(this, u"WaypointWalker: the walker's set-up is not valid"_ms);
}

// A move within one piece keeps the present moveSpeed. Otherwise the speed comes from the
// animator's base speed, and it is enough that one of the two pieces has axis mode 1 for the
// factor to apply: a base speed of 10 with the factor 0.5 gives 5.
float WaypointWalker::SpeedForMove(mr::Ref<ConnectablePiece> from, mr::Ref<ConnectablePiece> to)
{
    if (from == to || !animationState || !animationState->ready)
        return moveSpeed;
    const bool axisOne = (IsLive(from) && from->axisMode == 1) || (IsLive(to) && to->axisMode == 1);
    return axisOne ? animationState->baseSpeed * axisOneSpeedFactor : animationState->baseSpeed;
}

// All refusals come before the first side effect on the walker, so a false result leaves its
// current move running. Once accepted, the order matters: the old move is stopped while
// destination still names the old target, so that Stop sends the leave event to the right piece,
// and only then is the new target stored. Walking from A to B and redirected to C before the
// switch, C gets kind 0, then B gets kind 2.
bool WaypointWalker::MoveTo(mr::Ref<ConnectablePiece> target, bool idleOnArrival, mr::Ref<WalkerZone> zone)
{
    // 1. A walker led by zones takes only their moves; without a zone, the interaction switch rules.
    const bool zoneRegistered = zone && IsZoneRegistered(zone);
    // A registered zone passes even while interaction is disabled. A zone that is not registered
    // is treated just like no zone: it is refused while others are registered, and otherwise
    // depends on the interaction switch.
    if (!zoneRegistered && (HasZones() || !AppFlowManager::IsInteractionEnabled()))
        return false;
    // 2.
    if (!IsLive(target))
    {
        LogWalkerError(this, u"WaypointWalker: no piece to move to"_ms);
        return false;
    }
    // Also true after an arrival, since destination then still names the piece reached. Asking
    // again for the same piece succeeds without a new slide or a second arrival callback.
    if (target == destination)
        return true;
    // 3. A neighbour: linked through two enabled points, and free.
    mr::Ref<ConnectablePiece> standing = GetStandingPiece();
    mr::Array<mr::Ref<ConnectionPoint>> pair;
    // A target equal to the standing piece skips the link checks. This is how a walker that has
    // begun to leave a piece is sent back to its middle.
    if (target != standing)
    {
        pair = IsLive(standing) ? standing->FindLinkPoints(target) : nullptr;
        if (!pair)
            return false;
        for (int32_t i = 0; i < 2; ++i)
        {
            mr::Ref<ConnectionPoint> point = pair[i].Get();
            if (!IsLive(point))
                return false;
            // The sight update runs before isEnabled is read, so that whatever it changes on the
            // point counts for this very move.
            if (IsLive(point->piece))
                point->piece->UpdateSight();
            if (!point->isEnabled)
                return false;
        }
        if (!target->IsEmpty())
            return false;
    }
    // A slide at no speed would never end: the walker would stay "moving" for ever.
    const float speed = SpeedForMove(standing, target);
    if (!UsableRate(speed))
    {
        LogWalkerError(this, mr::String::Concat(u"WaypointWalker: the move is refused: its speed must be a finite number above 0, not "_ms,
                                 mr::Box(speed)->ToString()));
        return false;
    }
    // 4. The slide list.
    mr::Ref<EntryList> entries = mr::New<EntryList>(2);
    mr::Ref<WaypointWalker> self(this);
    // The same condition as above guards the pair, so it is known to be filled here.
    if (target != standing)
    {
        mr::Ref<ConnectionPoint> own = pair[0].Get();
        mr::Ref<ConnectionPoint> other = pair[1].Get();
        TurnTowardsLink(own, other);
        NotifyPiece(target, 0, mr::Ref<mr::Object>(other));
        Vector3 ownPosition, otherPosition;
        // If either point has axis mode 1, the own point being preferred, both ends of the jump
        // are projected from that point's single screen position. Without such a point, or without
        // a live camera, the plain attach positions are used.
        mr::Ref<ConnectionPoint> axisOnePoint = own->get_AxisMode() == 1 ? own : (other->get_AxisMode() == 1 ? other : nullptr);
        if (axisOnePoint && IsLive(viewCamera))
        {
            const Vector3 screen = viewCamera->WorldToScreenPoint(ConnectionPoint::Position(axisOnePoint));
            ownPosition = AppHelpers::ProjectPointer(mr::Ref<IWalkerAnchor>(own), self, screen);
            otherPosition = AppHelpers::ProjectPointer(mr::Ref<IWalkerAnchor>(other), self, screen);
        }
        else
        {
            ownPosition = AppHelpers::GetLocalAttachPosition(mr::Ref<IWalkerAnchor>(own), self);
            otherPosition = AppHelpers::GetLocalAttachPosition(mr::Ref<IWalkerAnchor>(other), self);
        }
        entries->Add(mr::New<WalkerPathEntry>(ownPosition, mr::New<System::Action<>>(mr::FromLambda([self, target, own, other, otherPosition]() {
            // The piece is switched before the position is written, because otherPosition is meant
            // for the new parent. In the other order the re-parenting, which keeps the world
            // position, would leave the walker at a different local position.
            self->SwitchPiece(target, mr::Ref<mr::Object>(other), mr::Ref<mr::Object>(own));
            self->get_transform()->set_localPosition(otherPosition); // the jump
        }))));
    }
    entries->Add(mr::New<WalkerPathEntry>(AppHelpers::GetLocalAttachPosition(mr::Ref<IWalkerAnchor>(target), self),
        mr::New<System::Action<>>(mr::FromLambda([self, idleOnArrival]() {
            if (idleOnArrival && self->animationState)
                self->animationState->SetIdle();
            self->OnArrived();
        }))));
    // 5.
    if (IsMoving())
        Stop(0);
    // 6.
    if (animationState)
    {
        // This runs before the task is created, so the slide finds its hold flags and speed
        // already set for the new move.
        if (target == standing)
            animationState->SetIdle();
        else
            animationState->ChooseMoveState(standing, target);
    }
    // 7.
    destination = target;
    liftDistance = target->liftDistance;
    // Needs the destination stored just above; SwitchPiece later turns the sign round.
    hopDistance = ConnectablePiece::GetSignedLinkDistance(standing, destination);
    // 8.
    if (moveTask)
        moveTask->Stop();
    // Any task left over has been stopped by now, even one that IsMoving no longer reports because
    // its destination was cleared, so two slides can't write the position at once.
    moveTask = mr::New<Task>(SlideRoutine(self, entries), false, true);
    return true;
}

// Goes through the entries in order, one step per frame. Callbacks run inside the routine, so an
// entry may change the parent that the next entry's local position refers to.
mr::Enumerator WaypointWalker::SlideRoutine(mr::Ref<WaypointWalker> walker, mr::Ref<EntryList> entries)
{
    // The controller is read afresh each frame, and a missing one ends the wait instead of
    // blocking the slide.
    while (walker->animationState && walker->animationState->holdStart)
        co_yield nullptr;
    const int32_t count = entries->get_Count();
    for (int32_t index = 0; index < count; ++index)
    {
        mr::Ref<WalkerPathEntry> entry = entries->get_Item(index);
        mr::Ref<OndrelEngine::Transform> transform = walker->get_transform();
        // Read again for each entry: after the jump, the second leg starts from the point on the
        // other piece and not from where the first leg ended.
        const Vector3 start = transform->get_localPosition();
        const float distance = Vector3::Distance(entry->position, start);
        if (distance > kReachedDistance)
        {
            // Progress runs from 0 to 1, so the speed is divided by the length of the leg: speed
            // 10 over distance 2 gives a rate of 5, about 0.2 s. The distance test above keeps the
            // divisor away from zero. The speed is read once per leg.
            mr::Ref<EaseUtil::ProgressSequence> progress = EaseUtil::Progress(EaseType::Smooth, walker->moveSpeed / distance, 0.0f);
            while (progress->MoveNext())
            {
                // Pieces can move during the slide, so the link is looked up again at every step
                // until the walker has switched. From then on the standing piece equals the
                // destination and the test is skipped.
                if (walker->IsMovingToOtherPiece())
                {
                    mr::Ref<ConnectablePiece> standing = walker->GetStandingPiece();
                    if (!IsLive(standing) || !standing->FindLinkPoints(walker->destination))
                    {
                        // The remaining entries are dropped with their callbacks, so neither the
                        // switch nor the arrival happens.
                        walker->OnInterrupted();
                        co_return;
                    }
                }
                transform->set_localPosition(EaseUtil::EaseVector3(EaseType::Smooth, start, entry->position, progress->get_CurrentTyped()));
                co_yield nullptr;
            }
        }
        // Only the last stop waits for the end hold; the jump between two pieces must not pause.
        if (index == count - 1)
            while (walker->animationState && walker->animationState->holdEnd)
                co_yield nullptr;
        if (entry->reached)
            entry->reached->Invoke();
    }
}

// The leave event goes out only if the link has not been crossed yet; it answers the kind 0 that
// MoveTo sent to the target. After the switch the walker belongs to the destination, so
// destination is kept and only the task ends.
void WaypointWalker::Stop(int32_t setIdle)
{
    if (IsMovingToOtherPiece())
    {
        if (destination)
        {
            NotifyPiece(destination, 2, nullptr);
            destination = nullptr;
        }
        else
        {
            // The base IsMoving requires a destination, so this is reached only if an override
            // reports movement differently.
            LogWalkerError(this, u"WaypointWalker: stopped without a destination"_ms);
        }
    }
    if (moveTask)
        moveTask->Stop();
    if (setIdle && animationState)
        animationState->SetIdle();
}

// Puts the walker back at its standing piece's position without changing the way it faces.
void WaypointWalker::StopWalking()
{
    SetAttached(true);
    AttachTo(GetStandingPiece(), true);
}

// Places the walker at once, without a slide. With keepRotation the world rotation is saved before
// the change of parent and written back after it; otherwise the walker lines up with its new
// parent.
bool WaypointWalker::AttachTo(mr::Ref<ConnectablePiece> piece, bool keepRotation)
{
    if (!IsLive(piece))
    {
        LogWalkerError(this, u"WaypointWalker: no piece to attach to"_ms);
        return false;
    }
    SetAttached(true);
    mr::Ref<OndrelEngine::Transform> transform = get_transform();
    const Quaternion worldRotation = transform->get_rotation();
    transform->set_localPosition(Vector3());
    transform->set_position(ConnectablePiece::PositionOf(piece));
    transform->SetParent(ConnectablePiece::GrandparentOf(piece), true);
    if (keepRotation)
        transform->set_rotation(worldRotation);
    else
        transform->set_localRotation(Quaternion::get_identity());
    // An empty piece gets kind 0 and then, through SwitchPiece, kind 1, the same order as in a
    // walked move. The controller first chooses the state for standing on this piece and is then
    // set idle.
    if (piece->IsEmpty())
    {
        NotifyPiece(piece, 0, nullptr);
        SwitchPiece(piece, nullptr, nullptr);
        if (animationState)
        {
            animationState->ChooseMoveState(piece, piece);
            animationState->SetIdle();
        }
        return true;
    }
    return piece->attachment.ObjectStart() != static_cast<mr::Object*>(this);
}

// Pieces with axis mode 1 are refused. The lift is copied here because AttachTo does not set it.
// The result says that the attempt was made; it does not pass on AttachTo's answer.
bool WaypointWalker::TryAttach(mr::Ref<ConnectablePiece> piece)
{
    if (!IsLive(piece) || piece->axisMode == 1)
        return false;
    AttachTo(piece, true);
    liftDistance = piece->liftDistance;
    return true;
}

bool WaypointWalker::AttachToFirstPieceOf(mr::Ref<OndrelEngine::Component> object)
{
    mr::Ref<PieceList> pieces = ConnectablePiece::FindPiecesFromObject(object);
    // No piece collider found: nothing to attach to.
    if (!pieces || pieces->get_Count() == 0)
        return false;
    // Only the first piece found is tried, and the walker's rotation is reset to that of the new
    // parent.
    return AttachTo(pieces->get_Item(0), false);
}

void WaypointWalker::SwitchPiece(mr::Ref<ConnectablePiece> piece, mr::Ref<mr::Object> enterSource, mr::Ref<mr::Object> leaveSource)
{
    mr::Ref<OndrelEngine::Transform> transform = get_transform();
    mr::Ref<OndrelEngine::Transform> newParent = IsLive(piece) ? ConnectablePiece::GrandparentOf(piece) : nullptr;
    if (TaskUtil::IsRunning(turnTask))
    {
        // The turn's target is local to the parent: carry it over in world space.
        const Quaternion worldTarget = FromParentSpace(turnTarget);
        // turnTarget has to be read in world space before this line and converted back after it,
        // since both conversions use the current parent. StartTurn then starts again from the new
        // local rotation; the old routine would go on writing values meant for the old parent.
        transform->SetParent(newParent, true);
        StartTurn(ToParentSpace(worldTarget));
    }
    else
    {
        transform->SetParent(newParent, true);
    }
    mr::Ref<ConnectablePiece> previous = GetStandingPiece();
    // Computed before currentPiece changes, while the previous piece is still the standing one. A
    // hop of 0.8 from A to B becomes -0.8 once the walker hangs under B, if the pieces have not
    // moved meanwhile.
    hopDistance = -ConnectablePiece::GetSignedLinkDistance(previous, destination);
    currentPiece = piece;
    // The new piece hears of the arrival before the old one hears of the leaving, and currentPiece
    // is already changed for both. Switching to the same piece sends no leave event.
    NotifyPiece(piece, 1, enterSource);
    if (previous && previous != piece)
        NotifyPiece(previous, 2, leaveSource);
}

void WaypointWalker::NotifyPiece(mr::Ref<ConnectablePiece> piece, int32_t kind, mr::Ref<mr::Object> source)
{
    if (IsLive(piece))
        piece->OnAttachEvent(mr::Ref<mr::Object>(this), kind, source);
}

// Sends no event and stops no task; Stop does both. From here on IsMoving is false.
void WaypointWalker::ClearDestination()
{
    destination = nullptr;
    hopDistance = 0.0f;
}

// Works from the link distance each time and not from the stored value, so repeated calls don't
// add up: with a distance of 0.6, the factor -1 gives -0.6 however often it is called.
void WaypointWalker::ScaleHopDistance(int32_t factor)
{
    hopDistance = ConnectablePiece::GetSignedLinkDistance(GetStandingPiece(), destination) * static_cast<float>(factor);
}

void WaypointWalker::NotifyPieces(mr::Ref<PieceList> pieces, int32_t kind, mr::Ref<mr::Object> source)
{
    for (int32_t i = 0; pieces && i < pieces->get_Count(); ++i)
        NotifyPiece(pieces->get_Item(i), kind, source);
}

// Unlike NotifyPieces, this hands the entries on without a live check, so OnMarked may receive a
// dead one.
void WaypointWalker::MarkPieces(mr::Ref<PieceList> pieces, int32_t state)
{
    for (int32_t i = 0; pieces && i < pieces->get_Count(); ++i)
        OnMarked(pieces->get_Item(i), state);
}

// True only for the part of a move before the switch. Sliding from the link point to the middle of
// the new piece no longer counts.
bool WaypointWalker::IsMovingToOtherPiece()
{
    return IsMoving() && GetStandingPiece() != destination;
}

bool WaypointWalker::CanUsePiece(mr::Ref<ConnectionPoint> point, float angle)
{
    return GameUtil::IsInRange(angle, turnRange.min, turnRange.max) && IsLive(point) && AcceptsAxisMode(point->get_AxisMode());
}

// Colliders around the walker come first, nearest first; the first one that leads to a successful
// attach ends the search. Only if none does are the pieces under the walker's parent tried.
bool WaypointWalker::AttachToPieceHere()
{
    mr::Ref<OndrelEngine::Transform> transform = get_transform();
    const Vector3 here = transform->get_position();
    mr::Array<mr::Ref<OndrelEngine::Collider>> found =
        OndrelEngine::Physics::OverlapSphere(here, kPlacementRadius, 1 << LayerTable::get_pieceLayer());
    // The accepted colliders, nearest first (a stable insertion sort: the overlap gives few).
    mr::Ref<System::Collections::Generic::List<mr::Ref<OndrelEngine::Collider>>> accepted =
        mr::New<System::Collections::Generic::List<mr::Ref<OndrelEngine::Collider>>>();
    for (int32_t i = 0; found && i < found.get_Length(); ++i)
    {
        mr::Ref<OndrelEngine::Collider> collider = found[i].Get();
        if (!IsLive(collider) || !AcceptsCollider(collider))
            continue;
        const float distance = DistanceTo(mr::Ref<OndrelEngine::Component>(collider));
        int32_t at = accepted->get_Count();
        // The strict comparison keeps colliders at equal distance in the order found: distances
        // 0.15, 0.05 and 0.15 end up as the second, the first and the third.
        while (at > 0 && DistanceTo(mr::Ref<OndrelEngine::Component>(accepted->get_Item(at - 1))) > distance)
            --at;
        accepted->Insert(at, collider);
    }
    for (int32_t i = 0; i < accepted->get_Count(); ++i)
        if (AttachToFirstPieceOf(mr::Ref<OndrelEngine::Component>(accepted->get_Item(i)->get_gameObject()->get_transform())))
            return true;
    mr::Ref<OndrelEngine::Transform> parent = transform->get_parent();
    // The fallback applies only if the parent's first child carries a collider.
    if (!IsLive(parent) || parent->get_childCount() == 0 || !IsLive(parent->GetChild(0)->GetComponent<OndrelEngine::Collider>()))
        return false;
    mr::Ref<PieceList> pieces = ConnectablePiece::FindPiecesFromObject(mr::Ref<OndrelEngine::Component>(parent));
    for (int32_t i = 0; pieces && i < pieces->get_Count(); ++i)
        if (AttachTo(pieces->get_Item(i), false))
            return true;
    return false;
}

// The inverse of the parent's rotation has to stand on the left. With a parent turned 90 degrees
// about an axis and a world rotation of 120 about the same axis, the result is 30. Without a live
// parent, local and world are the same.
Quaternion WaypointWalker::ToParentSpace(Quaternion world)
{
    mr::Ref<OndrelEngine::Transform> parent = get_transform()->get_parent();
    return IsLive(parent) ? Quaternion::Inverse(parent->get_rotation()) * world : world;
}

Quaternion WaypointWalker::FromParentSpace(Quaternion local)
{
    mr::Ref<OndrelEngine::Transform> parent = get_transform()->get_parent();
    return IsLive(parent) ? parent->get_rotation() * local : local;
}

// The direction is turned into a local rotation only when the action runs, because the walker may
// have changed its parent by then. A direction that is too short does nothing.
void WaypointWalker::FaceDirectionWhenIdle(Vector3 direction)
{
    mr::Ref<WaypointWalker> self(this);
    Task::WaitUntilThen(mr::New<System::Func<bool>>(mr::FromLambda([self]() { return !self->IsMoving(); })),
        mr::New<System::Action<>>(mr::FromLambda([self, direction]() {
            if (Vector3::Magnitude(direction) < kMinimumLookLength)
                return;
            self->StartTurn(self->ToParentSpace(Quaternion::LookRotation(direction, self->get_transform()->get_up())));
        })),
        false);
}

// Picks an up axis and a look direction from the axis modes of the two points. Mode 1 on the own
// point decides the look first, then mode 1 on the other point; in the remaining cases the walker
// looks from the link point toward the other piece.
void WaypointWalker::TurnTowardsLink(mr::Ref<ConnectionPoint> ownPoint, mr::Ref<ConnectionPoint> otherPoint)
{
    mr::Ref<ConnectablePiece> otherPiece = otherPoint->piece;
    const int32_t otherMode = otherPoint->get_AxisMode();
    const Vector3 up = otherMode == 1 || otherMode == 2 ? get_transform()->get_up() : otherPoint->GetPieceAxis();
    Vector3 look;
    if (ownPoint->get_AxisMode() == 1)
        look = -ownPoint->GetPieceUp();
    else if (otherMode == 1)
        look = -otherPoint->GetPieceUp();
    else
    {
        const Vector3 toPiece = (IsLive(otherPiece) ? ConnectablePiece::PositionOf(otherPiece) : ConnectionPoint::Position(otherPoint)) -
                                ConnectionPoint::Position(otherPoint);
        // Takes out the part along up, so the walker doesn't tilt: (3, 4, 0) with up (0, 1, 0)
        // becomes (3, 0, 0). The lower bound keeps a zero up vector from dividing by zero.
        look = toPiece - up * (Vector3::Dot(toPiece, up) / std::max(Vector3::Dot(up, up), kMinimumLookLength));
    }
    // No direction to look along (the point sits at its piece's centre, or the way runs along up):
    // the walker keeps its rotation.
    if (!(Vector3::Magnitude(look) >= kMinimumLookLength))
        return;
    // The negated test above also turns away a NaN length. A turn already running is not stopped
    // in that case.
    StartTurn(ToParentSpace(Quaternion::LookRotation(look, up)));
}

// Only one turn runs at a time, since two would write the same rotation in turn. The target is
// stored so that SwitchPiece can carry it to another parent.
void WaypointWalker::StartTurn(Quaternion target)
{
    if (!UsableRate(turnRate))
        return;
    if (turnTask)
        turnTask->Stop();
    turnTarget = target;
    turnTask = mr::New<Task>(TurnRoutine(this, get_transform()->get_localRotation(), target), false, true);
}

mr::Enumerator WaypointWalker::TurnRoutine(mr::Ref<WaypointWalker> walker, Quaternion start, Quaternion target)
{
    mr::Ref<OndrelEngine::Transform> transform = walker->get_transform();
    if (Quaternion::Angle(transform->get_localRotation(), target) < kInstantTurnAngle)
    {
        transform->set_localRotation(target);
        co_return;
    }
    mr::Ref<EaseUtil::ProgressSequence> progress = EaseUtil::Progress(EaseType::Smooth, walker->turnRate, 0.0f);
    while (progress->MoveNext())
    {
        // Blends from the rotation held at the start, so anything else that rotates the walker
        // during the turn is overwritten on the next step. With a turnRate of 2 this lasts about
        // half a second.
        transform->set_localRotation(Quaternion::Lerp(start, target, EaseUtil::Evaluate(EaseType::OutQuad, 0.0f, 1.0f, progress->get_CurrentTyped())));
        co_yield nullptr;
    }
}

// Index 0 is where the walker stands, index 1 where it goes. Either can be null, and after a
// walked arrival both name the same piece.
mr::Array<mr::Ref<ConnectablePiece>> WaypointWalker::GetEnds()
{
    mr::Array<mr::Ref<ConnectablePiece>> ends = mr::Array<mr::Ref<ConnectablePiece>>::New(2);
    ends[0] = GetStandingPiece();
    ends[1] = destination;
    return ends;
}

mr::Ref<WaypointWalker::PieceList> WaypointWalker::GetPendingDestinations()
{
    mr::Ref<PieceList> pending = mr::New<PieceList>();
    if (IsMoving() && IsLive(destination))
        pending->Add(destination);
    return pending;
}

// True if a candidate lies below the given object. The base class has no candidates, so it answers
// false until a concrete walker supplies some.
bool WaypointWalker::AnyCandidateFor(mr::Ref<IParentLink> object)
{
    mr::Ref<CandidateList> candidates = GetCandidates();
    for (int32_t i = 0; candidates && i < candidates->get_Count(); ++i)
    {
        mr::Ref<IParentLink> candidate = candidates->get_Item(i);
        if (candidate && ParentLinks::IsDescendantOf(candidate, object))
            return true;
    }
    return false;
}

// Builds a new list on each call and leaves out dead pieces. A caller holding an earlier result
// keeps the old list.
mr::Ref<WaypointWalker::TransformList> WaypointWalker::RefreshPieceTransforms()
{
    pieceTransforms = mr::New<TransformList>();
    mr::Ref<PieceList> owned = GetOwnedPieces();
    for (int32_t i = 0; owned && i < owned->get_Count(); ++i)
        if (IsLive(owned->get_Item(i)))
            pieceTransforms->Add(ConnectablePiece::GrandparentOf(owned->get_Item(i)));
    return pieceTransforms;
}

void WaypointWalker::LogDestination()
{
    if (destination)
        OndrelEngine::Debug::Log(mr::Ref<mr::Object>(u"WaypointWalker: walking to this piece"_ms), OndrelEngine::LogContextRef(destination));
    else
        OndrelEngine::Debug::Log(mr::Ref<mr::Object>(u"WaypointWalker: no destination"_ms), Context(this));
}

// A zone may be in the list only once, so that a single UnregisterZone really removes it. The
// first registration shuts out moves from everyone else.
void WaypointWalker::RegisterZone(mr::Ref<WalkerZone> zone)
{
    if (IsZoneRegistered(zone))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"WaypointWalker: the zone is registered already: "_ms,
                                          IsLive(zone) ? zone->get_name() : u"(none)"_ms)),
            OndrelEngine::LogContextRef(zone));
        return;
    }
    zones->Add(zone);
}

void WaypointWalker::UnregisterZone(mr::Ref<WalkerZone> zone)
{
    if (!IsZoneRegistered(zone))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"WaypointWalker: the zone is not registered: "_ms,
                                          IsLive(zone) ? zone->get_name() : u"(none)"_ms)),
            OndrelEngine::LogContextRef(zone));
        return;
    }
    // Once the last zone is gone, moves without a zone are accepted again, subject to the
    // interaction switch.
    zones->Remove(zone);
}

// Measures between the two transforms' origins, not between surfaces, so a large collider can rank
// further away than it looks.
float WaypointWalker::DistanceTo(mr::Ref<OndrelEngine::Component> component)
{
    return Vector3::Distance(get_transform()->get_position(), component->get_transform()->get_position());
}

void WaypointWalker::UpdateLift()
{
    mr::Ref<ConnectablePiece> standing = GetStandingPiece();
    if (!IsLive(standing) || !IsLive(liftedVisual))
        return;
    mr::Ref<OndrelEngine::Camera> camera = IsLive(viewCamera) ? viewCamera : OndrelEngine::Camera::get_main();
    if (!IsLive(camera))
        return;
    // The camera's forward points into the scene, so its negative points back at the viewer. It is
    // converted to the walker's space because it is written as a local position, which fits as
    // long as the visuals' parent is turned like the walker.
    const Vector3 towardCamera = get_transform()->InverseTransformDirection(-camera->get_transform()->get_forward());
    // Only a positive hop can raise the visual above its normal lift: with a lift of 0.3, a hop of
    // 0.8 gives 0.8 and one of -0.8 gives 0.3. If the sight update returns false, the visual goes
    // back to the walker's origin.
    const float lift = standing->UpdateSight() ? std::max(liftDistance, std::max(hopDistance, 0.0f)) : 0.0f;
    liftedVisual->set_localPosition(towardCamera * lift);
    if (IsLive(hopVisual))
    {
        // The absolute value is used so that the hop visual shows on both sides of the jump; its
        // offset keeps the sign and so changes side at the switch.
        const bool longHop = std::fabs(hopDistance) > kLongHop;
        hopVisual->set_enabled(longHop);
        if (longHop)
            hopVisual->get_transform()->set_localPosition(towardCamera * hopDistance);
    }
}

// The pick mask is tested first, so a layer that is blocking but not in that mask neither
// interrupts nor counts as a contact.
void WaypointWalker::OnContactWith(mr::Ref<OndrelEngine::Collider> collider)
{
    if (!IsLive(collider))
        return;
    const int32_t bit = 1 << collider->get_gameObject()->get_layer();
    if ((LayerTable::get_pickMask() & bit) == 0)
        return;
    if (LayerTable::ContainsAll(blockingLayers, bit))
        OnInterrupted();
    OnContact();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::WalkerPathEntry, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "WalkerPathEntry");
    MR_FIELD(c, position, mr::Public);
    MR_FIELD(c, reached, mr::Public);
    MR_CTOR(c, ctor);
}

// Makes the members known to the managed runtime by name, in the order of the class declaration;
// keep the two in step when adding a field or a hook. The private helpers and the two routines are
// not listed. Fields marked non-serialized hold run-time state and are rebuilt in play.
MR_DESCRIBE(Brelloq::WaypointWalker, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "WaypointWalker");
    MR_FIELD(c, animationState, mr::Private).NonSerialized();
    MR_FIELD(c, animator, mr::Public);
    MR_FIELD(c, liftedVisual, mr::Public);
    MR_FIELD(c, hopVisual, mr::Public);
    MR_FIELD(c, moveSpeed, mr::Public);
    MR_FIELD(c, turnRate, mr::Public);
    MR_FIELD(c, axisOneSpeedFactor, mr::Public);
    MR_FIELD(c, axisOneStandoff, mr::Public);
    MR_FIELD(c, axisTwoStandoff, mr::Public);
    MR_FIELD(c, transitionHold, mr::Public);
    MR_FIELD(c, idlePause, mr::Public);
    MR_FIELD(c, animatedParts, mr::Public);
    MR_FIELD(c, mode, mr::Private);
    MR_FIELD(c, currentPiece, mr::Private).NonSerialized();
    MR_FIELD(c, destination, mr::Private).NonSerialized();
    MR_FIELD(c, moveTask, mr::Private).NonSerialized();
    MR_FIELD(c, blockingLayers, mr::Private);
    MR_FIELD(c, viewCamera, mr::Private).NonSerialized();
    MR_FIELD(c, turnTask, mr::Private).NonSerialized();
    MR_FIELD(c, turnTarget, mr::Private).NonSerialized();
    MR_FIELD(c, turnRange, mr::Private).NonSerialized();
    MR_FIELD(c, liftDistance, mr::Private).NonSerialized();
    MR_FIELD(c, hopDistance, mr::Private).NonSerialized();
    MR_FIELD(c, zones, mr::Private).NonSerialized();
    MR_FIELD(c, pieceTransforms, mr::Private).NonSerialized();
    MR_FIELD(c, hopVisualCopy, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, GetStandingPiece, mr::Public).Virtual();
    MR_METHOD(c, IsMoving, mr::Public).Virtual();
    MR_METHOD(c, GetTurnRange, mr::Public).Virtual();
    MR_METHOD(c, GetMode, mr::Public).Virtual();
    MR_METHOD(c, Validate, mr::Public).Virtual();
    MR_METHOD(c, AcceptsCollider, mr::Public).Virtual();
    MR_METHOD(c, GetCandidates, mr::Public).Virtual();
    MR_METHOD(c, SwitchPiece, mr::Public).Virtual();
    MR_METHOD(c, OnArrived, mr::Public).Virtual();
    MR_METHOD(c, NotifyPiece, mr::Public).Virtual();
    MR_METHOD(c, OnContact, mr::Public).Virtual();
    MR_METHOD(c, OnInterrupted, mr::Public).Virtual();
    MR_METHOD(c, SetAttached, mr::Public).Virtual();
    MR_METHOD(c, AcceptsAxisMode, mr::Public).Virtual();
    MR_METHOD(c, GetOwnedPieces, mr::Public).Virtual();
    MR_METHOD(c, NotifyCurrentPiece, mr::Public).Virtual();
    MR_METHOD(c, StopWalking, mr::Public).Virtual();
    MR_METHOD(c, LeavePiece, mr::Public).Virtual();
    MR_METHOD(c, MarkPieces, mr::Public);
    MR_METHOD(c, OnMarked, mr::Public).Virtual();
    MR_METHOD(c, WakeUp, mr::Public).Virtual();
    MR_METHOD(c, MoveTo, mr::Public);
    MR_METHOD(c, Stop, mr::Public);
    MR_METHOD(c, AttachTo, mr::Public);
    MR_METHOD(c, TryAttach, mr::Public);
    MR_METHOD(c, AttachToFirstPieceOf, mr::Public);
    MR_METHOD(c, ClearDestination, mr::Public);
    MR_METHOD(c, ScaleHopDistance, mr::Public);
    MR_METHOD(c, NotifyPieces, mr::Public);
    MR_METHOD(c, IsMovingToOtherPiece, mr::Public);
    MR_METHOD(c, CanUsePiece, mr::Public);
    MR_METHOD(c, AttachToPieceHere, mr::Public);
    MR_METHOD(c, FaceDirectionWhenIdle, mr::Public);
    MR_METHOD(c, TurnTowardsLink, mr::Public);
    MR_METHOD(c, StartTurn, mr::Public);
    MR_METHOD(c, GetEnds, mr::Public);
    MR_METHOD(c, GetPendingDestinations, mr::Public).Virtual();
    MR_METHOD(c, AnyCandidateFor, mr::Public);
    MR_METHOD(c, RefreshPieceTransforms, mr::Public);
    MR_METHOD(c, LogDestination, mr::Public);
    MR_METHOD(c, RegisterZone, mr::Public);
    MR_METHOD(c, UnregisterZone, mr::Public);
    MR_METHOD(c, HasZones, mr::Public);
    MR_METHOD(c, IsZoneRegistered, mr::Public);
    MR_METHOD(c, IsZoneAllowed, mr::Public);
    MR_METHOD(c, DistanceTo, mr::Public);
    MR_PROPERTY(c, Mode);
    MR_PROPERTY(c, CurrentPiece);
    MR_METHOD(c, UpdateLift, mr::Public);
    MR_METHOD(c, LateUpdate, mr::Private);
    MR_METHOD(c, OnContactWith, mr::Public);
}

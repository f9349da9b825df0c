/*
 * Collects drag motion and turns it into steps between linked pieces, and tells the moved pieces
 * when a motion starts and ends. BeginDrag sets active, Move adds to accumulated while it is set,
 * and TrySnap spends that motion on steps. The flag begun belongs to a separate pair, BeginMotion
 * and OnMotionEnded, which HingeRollMover calls around its rolls.
 */
#include "Game/Pieces/MovablePiece.h"

#include "Game/Util/LiveObjects.h"

namespace Brelloq
{
void MovablePiece::ctor()
{
    stepThreshold = 1.0f;
    factor = 1.0f;
    Base::ctor();
}

// Can be repeated, since the mover is added to attachedElements only when not yet listed. Without
// a live piece on this object, nothing is registered.
void MovablePiece::Initialise()
{
    group = GetComponent<ConnectablePiece>();
    if (IsLive(group) && group->attachedElements && !group->attachedElements->Contains(mr::Ref<OndrelEngine::Component>(this)))
        group->attachedElements->Add(mr::Ref<OndrelEngine::Component>(this));
}

mr::Ref<MovablePiece::PieceList> MovablePiece::GetMovedPieces()
{
    mr::Ref<PieceList> pieces = mr::New<PieceList>();
    if (IsLive(group))
        pieces->Add(group);
    return pieces;
}

void MovablePiece::BeginMotion()
{
    // Repeated calls within one motion are ignored, so the pieces are told once and accumulated is
    // not wiped midway.
    if (begun)
        return;
    // The call is virtual: HingeRollMover returns its faces here, not the own group.
    mr::Ref<PieceList> pieces = GetMovedPieces();
    for (int32_t i = 0; i < pieces->get_Count(); ++i)
        if (IsLive(pieces->get_Item(i)))
            pieces->get_Item(i)->BeginMotion();
    begun = true;
    accumulated = Vector3();
}

void MovablePiece::OnMotionEnded()
{
    if (!begun)
        return;
    begun = false;
    if (IsMoving())
        return;
    mr::Ref<PieceList> pieces = GetMovedPieces();
    for (int32_t i = 0; i < pieces->get_Count(); ++i)
        if (IsLive(pieces->get_Item(i)))
            pieces->get_Item(i)->EndMotion();
}

void MovablePiece::EndMotion()
{
    if (!active)
        return;
    active = false;
    if (IsMoving())
        return;
    mr::Ref<PieceList> pieces = GetMovedPieces();
    for (int32_t i = 0; i < pieces->get_Count(); ++i)
        if (IsLive(pieces->get_Item(i)))
            pieces->get_Item(i)->EndMotion();
}
void MovablePiece::Move(Vector3 delta)
{
    if (!active)
        return;
    accumulated = accumulated + delta;
    TrySnap();
}

// Takes at most one step per call, however large the motion. With step (1, 0, 3) and forward (0,
// 0, 1), planar is (1, 0, 0); accumulated (1.2, 0.3, 0) reaches the default threshold of 1, and
// (0.2, 0.3, 0) is left for the next step.
void MovablePiece::TrySnap()
{
    mr::Ref<ConnectablePiece> current = GetStandingPiece();
    if (!IsLive(current))
        return;
    mr::Ref<ConnectablePiece> candidate = current->FindLinkedGroup(filter, accumulated);
    if (!IsLive(candidate))
        return;
    const Vector3 forward = OndrelEngine::Camera::get_main()->get_transform()->get_forward();
    const Vector3 step = candidate->get_transform()->get_position() - current->get_transform()->get_position();
    const Vector3 planar = step - forward * Vector3::Dot(step, forward);
    const Vector3 direction = Vector3::Normalize(planar);
    // StepTo is asked only once the threshold is reached, and the motion is spent only if it
    // succeeds; a refused step keeps it for the next call.
    if (Vector3::Dot(accumulated, direction) >= stepThreshold && StepTo(candidate))
        accumulated = accumulated - planar;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::MovablePiece, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "MovablePiece");
    MR_FIELD(c, stepThreshold, mr::Public);
    MR_FIELD(c, group, mr::Private).NonSerialized();
    MR_FIELD(c, active, mr::Private).NonSerialized();
    MR_FIELD(c, accumulated, mr::Private).NonSerialized();
    MR_FIELD(c, begun, mr::Private).NonSerialized();
    MR_FIELD(c, filter, mr::Private).NonSerialized();
    MR_FIELD(c, options, mr::Private).NonSerialized();
    MR_FIELD(c, factor, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Initialise, mr::Public).Virtual();
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, GetMovedPieces, mr::Public).Virtual();
    MR_METHOD(c, BeginMotion, mr::Public);
    MR_METHOD(c, OnMotionEnded, mr::Public);
    MR_METHOD(c, EndMotion, mr::Public);
    MR_METHOD(c, Move, mr::Public);
    MR_METHOD(c, TrySnap, mr::Public);
    MR_METHOD(c, StepTo, mr::Public).Virtual();
    MR_METHOD(c, BeginDrag, mr::Public);
}

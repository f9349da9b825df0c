/*
 * Turns a direction request into an animated roll or a refusal wiggle, and keeps track of which
 * pieces the roller occupies. Move scores the edge points, tests hinges with TryRoll and leaves
 * the accepted support in pendingSupport; the roll task animates, and OnRollFinished then copies
 * that list into supportGroups, so after start-up the current support changes only when a roll has
 * ended. Rotate records the last hinge, mode and angle, and Undo and CancelMove depend on that
 * record. Initialise has to run before any request, because the probes start from the faces it
 * finds. HingeSupportPiece reads the same occupancy from the supporting piece's side.
 */
#include "Game/Pieces/HingeRollMover.h"

#include <cmath>

#include "Game/App/AppFlowManager.h"
#include "Game/Audio/AudioCueManager.h"
#include "Game/Ease/EaseUtil.h"
#include "Game/Tasks/TaskUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/VectorUtil.h"
#include "Game/World/LayerTable.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/PhysicsModule/Physics.h"

namespace Brelloq
{
namespace
{
using OndrelEngine::Vector3;
using PieceList = ConnectablePiece::PieceList;

// Removes the part of v that runs along forward, leaving what shows on screen. The forward vector
// must have length 1, or too much or too little is taken off. For v (1, 2, 3) and forward (0, 0,
// 1) the dot product is 3 and the result is (1, 2, 0).
Vector3 Across(Vector3 v, Vector3 forward)
{
    return v - forward * Vector3::Dot(v, forward);
}

// A null list gives an empty copy, so callers never get null. The pieces themselves are shared;
// only the list is new.
mr::Ref<PieceList> CopyOf(mr::Ref<PieceList> list)
{
    mr::Ref<PieceList> copy = mr::New<PieceList>();
    for (int32_t i = 0; list && i < list->get_Count(); ++i)
        copy->Add(list->get_Item(i));
    return copy;
}
} // namespace

// The lists and the queue start empty rather than null, because IsOwnPiece, Move and
// OnRollFinished use them without a null check.
void HingeRollMover::ctor()
{
    rollSpeed = 4.0f;
    minAlignment = 0.25f;
    nudgeAxis = Vector3(0.0f, 0.0f, 1.0f);
    supportGroups = mr::New<PieceList>();
    pendingSupport = mr::New<PieceList>();
    pieceObjects = mr::Array<mr::Ref<ConnectablePiece>>::New(0);
    groups = mr::New<PieceList>();
    touchingGroups = mr::New<PieceList>();
    candidates = mr::New<PointList>();
    bestCandidates = mr::Array<mr::Ref<ConnectionPoint>>::New(0);
    moveQueue = mr::New<System::Collections::Generic::Queue<Vector3>>();
    Base::ctor();
}

// The order matters: the base finds group, Setup needs group to keep it out of the faces, and
// Nudge needs the faces to find an edge.
void HingeRollMover::Initialise()
{
    Base::Initialise();
    Setup();
    Nudge();
}

// Setup leaves group out of groups, so the piece on this object has to be compared separately.
bool HingeRollMover::IsOwnPiece(mr::Ref<ConnectablePiece> piece)
{
    return groups->Contains(piece) || piece == group;
}

// Can run again: the face list is rebuilt, and the Contains test keeps this mover from being
// listed twice in a face's attachedElements. On either error the faces are already in place, but
// supportGroups, the parent and the marks stay as they were.
void HingeRollMover::Setup()
{
    groups = mr::New<PieceList>();
    mr::Array<mr::Ref<ConnectablePiece>> found = GetComponentsInChildren<ConnectablePiece>(false);
    for (int32_t i = 0; i < found.get_Length(); ++i)
    {
        mr::Ref<ConnectablePiece> face = found[i].Get();
        if (IsLive(face) && face != group)
        {
            groups->Add(face);
            if (face->attachedElements && !face->attachedElements->Contains(mr::Ref<OndrelEngine::Component>(this)))
                face->attachedElements->Add(mr::Ref<OndrelEngine::Component>(this));
        }
    }
    pieceObjects = groups->ToArray();
    mr::Ref<PieceList> support = ProbeSupport();
    for (int32_t i = 0; i < support->get_Count(); ++i)
    {
        mr::Ref<ConnectablePiece> under = support->get_Item(i);
        // A support this roller already occupies is accepted, which lets Setup be repeated while
        // the roller holds its pieces.
        if (under->attachment && under->attachment.ObjectStart() != static_cast<mr::Object*>(this))
        {
            OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"HingeRollMover: the piece rests on an occupied piece in "_ms, SceneName())),
                mr::Ref<OndrelEngine::Object>(this));
            return;
        }
    }
    if (support->get_Count() == 0)
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"HingeRollMover: the piece rests on nothing in "_ms, SceneName())),
            mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    supportGroups = support;
    // The first support decides the new parent. It must itself have a parent, since the
    // grandparent is read through it.
    get_transform()->set_parent(support->get_Item(0)->get_transform()->get_parent()->get_parent());
    MarkPieces(supportGroups, 0);
    MarkPieces(supportGroups, 1);
}

// One pass serves two questions. With support true it gathers the foreign pieces found at each
// hit; with support false it gathers the roller's own faces whose ray hit something. Results are
// appended, so the caller supplies an empty list. Two faces over the same piece can add that piece
// twice.
void HingeRollMover::ProbeGroups(bool support, mr::Ref<PieceList> into)
{
    // Masking with 31 keeps the shift count between 0 and 31, the valid range for a 32-bit value.
    // Layer 8, for example, gives the mask 256.
    const int32_t mask = 1 << (LayerTable::get_pieceLayer() & 31);
    for (int32_t i = 0; i < groups->get_Count(); ++i)
    {
        mr::Ref<ConnectablePiece> face = groups->get_Item(i);
        if (!IsLive(face))
            continue;
        const Vector3 up = face->get_transform()->get_up();
        // The ray starts 0.5 behind the face and is 0.6 long, so it reaches 0.1 past it. For a
        // face at height 0 whose up is (0, -1, 0), it runs from height 0.5 down to -0.1, which
        // finds a surface flush with the face as well as one just beyond it.
        const Vector3 from = face->get_transform()->get_position() - up * kProbeBack;
        OndrelEngine::RaycastHit hit{};
        if (!OndrelEngine::Physics::Raycast(OndrelEngine::Ray(from, up), hit, kProbeLength, mask))
            continue;
        if (!support)
        {
            into->Add(face);
            continue;
        }
        mr::Ref<PieceList> under = ConnectionPoint::FindPiecesUnder(mr::Ref<OndrelEngine::Component>(hit.get_collider()));
        for (int32_t u = 0; u < under->get_Count(); ++u)
            if (!IsOwnPiece(under->get_Item(u)))
                into->Add(under->get_Item(u));
    }
}

mr::Ref<PieceList> HingeRollMover::ProbeSupport()
{
    mr::Ref<PieceList> support = mr::New<PieceList>();
    ProbeGroups(true, support);
    return support;
}

void HingeRollMover::CollectTouching()
{
    touchingGroups->Clear();
    ProbeGroups(false, touchingGroups);
}

bool HingeRollMover::IsRolling()
{
    return TaskUtil::IsRunning(rollTask);
}

// Only a request whose every hinge fails TryRoll gets the wiggle. With no candidates, a low best
// score or hinge lines that disagree, the method returns without moving the piece.
void HingeRollMover::Move(Vector3 direction)
{
    // 1. One request waits behind a running roll; more are dropped.
    if (IsMoving())
    {
        if (moveQueue->get_Count() == 0)
            moveQueue->Enqueue(direction);
        return;
    }
    // 2. Fresh links for the faces.
    mr::Ref<OndrelEngine::Transform> cameraTransform = OndrelEngine::Camera::get_main()->get_transform();
    mr::Ref<AppFlowManager> manager = AppFlowManager::LockedSingletonInstance();
    manager->proximityLinker->ClearLinks(groups);
    // 3, 4. The edge points of the faces that touch something.
    CollectTouching();
    candidates = mr::New<PointList>();
    // The points are copied out before any trial, because TryRoll refills touchingGroups from the
    // tried pose. After step 10 that list no longer describes where the piece stands.
    for (int32_t i = 0; i < touchingGroups->get_Count(); ++i)
    {
        mr::Ref<ConnectablePiece> face = touchingGroups->get_Item(i);
        for (int32_t p = 0; face->points && p < face->points.get_Length(); ++p)
            if (mr::Ref<ConnectionPoint> point = face->points[p].Get(); IsLive(point) && point->isEnabled)
                candidates->Add(point);
    }
    if (candidates->get_Count() == 0)
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"HingeRollMover: no edge to roll over in "_ms, SceneName())),
            mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    // 5. Scores: the edges' offsets against the direction, both across the view.
    const Vector3 forward = cameraTransform->get_forward();
    // The projected direction is not brought back to length 1, so a request pointing mostly into
    // the view scores low, and one straight along it scores 0 for every edge and is ignored.
    const Vector3 wanted = Across(direction, forward);
    std::vector<float> scores(static_cast<size_t>(candidates->get_Count()));
    float best = -std::numeric_limits<float>::infinity();
    for (int32_t i = 0; i < candidates->get_Count(); ++i)
    {
        // The score grows with the lengths of both the offset and the direction. Take forward (0,
        // -0.6, 0.8), direction (0, 0, 1) and offset (0, 0, 0.5): they project to (0, 0.48, 0.36)
        // and (0, 0.24, 0.18), which gives 0.18, below the default minAlignment of 0.25. With
        // forward (0, -1, 0) the same pair gives 0.5 and passes.
        scores[static_cast<size_t>(i)] = Vector3::Dot(Across(candidates->get_Item(i)->GetOffsetFromPiece(), forward), wanted);
        best = std::max(best, scores[static_cast<size_t>(i)]);
    }
    // 6. Too far from every edge: nothing happens.
    if (best < minAlignment)
        return;
    // 7. The edges that share the best score.
    mr::Ref<PointList> bests = mr::New<PointList>();
    // Edges that match equally well may differ by rounding, hence the tolerance. With scores 0.5,
    // 0.49995 and 0.4 the first two are kept, as 0.00005 is under 0.0001.
    for (int32_t i = 0; i < candidates->get_Count(); ++i)
        if (std::fabs(scores[static_cast<size_t>(i)] - best) < kScoreTolerance)
            bests->Add(candidates->get_Item(i));
    bestCandidates = bests->ToArray();
    if (bests->get_Count() == 0)
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"HingeRollMover: no best edge in "_ms, SceneName())), mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    // 8. Those on the first one's hinge line, and the rest.
    mr::Ref<PointList> lists[2] = {mr::New<PointList>(), mr::New<PointList>()};
    // Edges at different depths can look alike to the camera and score the same while lying on
    // different hinge lines. The first best point sets the line for list 0; points on another line
    // go to list 1 as a second choice.
    const OndrelEngine::Ray firstRay = bests->get_Item(0)->GetTangentRay();
    for (int32_t i = 0; i < bests->get_Count(); ++i)
        lists[RayUtil::SameRay(firstRay, bests->get_Item(i)->GetTangentRay()) ? 0 : 1]->Add(bests->get_Item(i));
    // 9. The hinge lines of each list must agree.
    for (mr::Ref<PointList>& list : lists)
    {
        // One list that disagrees drops the whole request, even if the other could have been
        // rolled. The check covers both lists before any trial rotation.
        if (list->get_Count() > 0 && !ConnectionPoint::RaysAgree(list))
        {
            OndrelEngine::Debug::Log(mr::Ref<mr::Object>(u"HingeRollMover: the best edges do not share a hinge"_ms));
            return;
        }
    }
    // 10. Try each hinge in turn.
    mr::Ref<ConnectionPoint> hinge = bests->get_Item(0);
    for (mr::Ref<PointList>& list : lists)
    {
        if (list->get_Count() == 0)
            continue;
        // Kept outside the loop so that, if every trial fails, the wiggle turns about the last
        // hinge tried.
        hinge = list->get_Item(0);
        mr::Ref<PieceList> support;
        if (!TryRoll(hinge, support))
            continue;
        MarkPieces(support, 0);
        // Has to be set before the roll starts, because OnRollFinished and CancelMove read
        // pendingSupport and not the local list.
        pendingSupport = support;
        RotateBy(hinge, true, true, kRollAngle);
        mr::Ref<ConnectionPoint> first = bests->get_Item(0);
        const Vector3 along = VectorUtil::SnapToAxis(Vector3::Normalize(first->GetOffsetFromPiece()));
        // The face's up is negated. A face resting on the floor with up (0, -1, 0) reports the
        // normal (0, 1, 0), which is the up of the opposite face; MoveHintGuide looks for faces by
        // this value. A point without a live piece reports (0, -1, 0).
        const Vector3 normal = (IsLive(first->piece) ? first->piece->get_transform()->get_up() : Vector3(0.0f, 1.0f, 0.0f)) * -1.0f;
        moved.Invoke(mr::New<RollEvent>(along.x, along.y, along.z, normal.x, normal.y, normal.z));
        AudioCueManager::PlayCue(kAcceptCue, 0, 0);
        Task::Create(mr::New<System::Action<>>(mr::FromLambda([]() {})), false, afterMoveDelay);
        return;
    }
    // 11. Refused: a wiggle about the last hinge tried.
    cancelled = true;
    AudioCueManager::PlayCue(kRefuseCue, 0, 0);
    // The two angles add up to zero, so the piece ends where it began: 10 degrees out, then 10
    // back. The cancelled flag is already set, which makes CancelMove ignore the wiggle, and
    // commit is false, so the support stays.
    AngleArray wiggle = AngleArray::New(2);
    wiggle[0] = kWiggleAngle;
    wiggle[1] = -kWiggleAngle;
    Rotate(hinge, true, false, wiggle);
}

// Rolls the piece for real, probes and rolls it back within one call. The rotation is not
// animated, so no task starts and OnRollFinished is not involved. Undo comes before the first
// return, so the piece is back in place whatever the answer. An occupied or empty landing place
// gives false, but support is filled either way.
bool HingeRollMover::TryRoll(mr::Ref<ConnectionPoint> hinge, mr::Ref<PieceList>& support)
{
    // Leaves lastHinge set, lastAnimated false and rolledAngle at 90, which is what Undo needs to
    // turn by -90 at once about the same hinge.
    RotateBy(hinge, false, false, kRollAngle);
    support = ProbeSupport();
    CollectTouching();
    Undo();
    if (support->get_Count() == 0)
        return false;
    // A piece another object occupies blocks the roll.
    for (int32_t i = 0; i < support->get_Count(); ++i)
    {
        mr::Ref<ConnectablePiece> under = support->get_Item(i);
        if (under->attachment && under->attachment.ObjectStart() != static_cast<mr::Object*>(this))
            return false;
    }
    return true;
}

// The pivot and axis are read from the hinge on each call. Negating the tangent fixes which way a
// positive angle turns, so changing the sign would roll the piece away from the requested side.
void HingeRollMover::RotateNow(mr::Ref<ConnectionPoint> hinge, float angle)
{
    get_transform()->RotateAround(ConnectionPoint::Position(hinge), hinge->GetTangent() * -1.0f, angle);
}

// The hinge and mode are recorded before the checks, so even a rejected call replaces them.
// Without animation, commit has no effect because no finish handler is attached.
void HingeRollMover::Rotate(mr::Ref<ConnectionPoint> hinge, bool animated, bool commit, AngleArray angles)
{
    lastHinge = hinge;
    lastAnimated = animated;
    const int32_t count = angles ? angles.get_Length() : 0;
    if (count == 0)
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"HingeRollMover.Rotate: no angle"_ms), mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    // An instant rotation stores a single rolledAngle for Undo, so it can take only one angle.
    if (count > 1 && !animated)
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"HingeRollMover.Rotate: several angles need an animated rotation"_ms), mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    if (!IsLive(hinge))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"HingeRollMover.Rotate: the hinge is missing"_ms), mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    if (!animated)
    {
        // Stored in full at once; the animated path counts the angle up step by step instead.
        rolledAngle = angles[0];
        RotateNow(hinge, angles[0]);
        return;
    }
    mr::Ref<HingeRollMover> self(this);
    rollTask = mr::New<Task>(RollRoutine(self, hinge, angles), false, true);
    rollTask->add_Finished(mr::New<Task::FinishedHandler>(mr::FromLambda([self, commit](bool manual) { self->OnRollFinished(commit, manual); })));
}

void HingeRollMover::RotateBy(mr::Ref<ConnectionPoint> hinge, bool animated, bool commit, float angle)
{
    AngleArray angles = AngleArray::New(1);
    angles[0] = angle;
    Rotate(hinge, animated, commit, angles);
}

// Each eased increment is multiplied by the angle and applied as a small rotation, one per frame.
// A hinge that dies between angles ends the routine early. At the default rollSpeed of 4 one angle
// takes 0.25 s, so the two-angle wiggle takes about 0.5 s.
mr::Enumerator HingeRollMover::RollRoutine(mr::Ref<HingeRollMover> mover, mr::Ref<ConnectionPoint> hinge, AngleArray angles)
{
    mover->BeginMotion();
    for (int32_t a = 0; a < angles.get_Length(); ++a)
    {
        const float angle = angles[a];
        // Restarts for each angle, so rolledAngle covers only the angle in progress and not the
        // sum of the sequence.
        mover->rolledAngle = 0.0f;
        if (!IsLive(hinge))
            co_return;
        mr::Ref<EaseUtil::DeltaSequence> deltas = EaseUtil::Deltas(static_cast<EaseType>(mover->rollEase), 0.0f, mover->rollSpeed);
        while (deltas->MoveNext())
        {
            const float step = deltas->get_CurrentTyped() * angle;
            mover->RotateNow(hinge, step);
            mover->rolledAngle += step;
            co_yield nullptr;
        }
        deltas->Dispose();
    }
    // One more frame passes after the last rotation before the routine ends.
    co_yield nullptr;
}

// A manual finish changes nothing here: the support, the cancelled flag and the queued request all
// stay as they are.
void HingeRollMover::OnRollFinished(bool commit, bool manual)
{
    if (manual)
        return;
    cancelled = false;
    if (commit)
    {
        mr::Ref<PieceList> previous = CopyOf(supportGroups);
        // A copy is needed because pendingSupport is cleared below; sharing the list would empty
        // the current support as well.
        supportGroups = CopyOf(pendingSupport);
        MarkPieces(supportGroups, 1);
        if (supportGroups->get_Count() > 0)
            get_transform()->set_parent(supportGroups->get_Item(0)->get_transform()->get_parent()->get_parent());
        MarkPieces(previous, 2);
        pendingSupport->Clear();
    }
    else
        MarkPieces(supportGroups, 3);
    OnMotionEnded();
    // Runs last, so the queued request starts from the new support and after the ended motion has
    // been announced.
    if (moveQueue->get_Count() > 0)
        Move(moveQueue->Dequeue());
}

// Only states 1 and 2 act here; the states 0 and 3 that this class also passes to MarkPieces
// change nothing. Leaving clears the attachment only when it is still this roller, so another
// occupant is not thrown out.
void HingeRollMover::OnMarked(mr::Ref<ConnectablePiece> piece, int32_t state)
{
    if (!IsLive(piece))
        return;
    // The piece the roller rests on holds it as its occupant until the roller leaves.
    if (state == 1)
        piece->attachment = mr::Ref<mr::Object>(this);
    else if (state == 2 && piece->attachment.ObjectStart() == static_cast<mr::Object*>(this))
        piece->attachment = nullptr;
}

void HingeRollMover::CancelMove()
{
    // The flag also stays set during a refusal wiggle, so neither that nor a move already
    // cancelled can be cancelled again.
    if (cancelled || !TaskUtil::IsRunningState(rollTask))
        return;
    MarkPieces(pendingSupport, 2);
    moveQueue->Clear();
    cancelled = true;
    RotateBy(lastHinge, lastAnimated, false, -rolledAngle);
}

// The list is read by index on each turn, so an action that removes pieces from it would make the
// loop skip some.
void HingeRollMover::ForEachSupport(mr::Ref<System::Action<mr::Ref<ConnectablePiece>>> action)
{
    for (int32_t i = 0; supportGroups && i < supportGroups->get_Count(); ++i)
        action->Invoke(supportGroups->get_Item(i));
}

// Tells whether the landing place of the pending roll shares a piece with the current support. It
// is false once a roll has been committed, as pendingSupport is then empty.
bool HingeRollMover::ContainsPending()
{
    for (int32_t i = 0; pendingSupport && i < pendingSupport->get_Count(); ++i)
        if (supportGroups->Contains(pendingSupport->get_Item(i)))
            return true;
    return false;
}

// Sends one request each way along nudgeAxis at a high speed. If the first starts a task, the
// second waits in moveQueue and runs when it ends. At speed 100 a roll takes about 0.01 s, so both
// normally finish before the old speed returns after 0.5 s. The requests go through Move, so an
// accepted one raises moved and plays its cue like any other.
void HingeRollMover::Nudge()
{
    if (Vector3::SqrMagnitude(nudgeAxis) == 0.0f)
        return;
    const float speed = rollSpeed;
    rollSpeed = kNudgeSpeed;
    Move(nudgeAxis * kNudgeSpeed);
    Move(nudgeAxis * -kNudgeSpeed);
    mr::Ref<HingeRollMover> self(this);
    Task::Create(mr::New<System::Action<>>(mr::FromLambda([self, speed]() { self->rollSpeed = speed; })), false, kNudgeRestoreDelay);
}

mr::String HingeRollMover::SceneName()
{
    return GameUtil::GetActiveSceneName();
}

void HingeRollMover::ReportMissing()
{
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"HingeRollMover: a roller is missing in "_ms, SceneName())));
}

// Starts from the piece's attachment, so a roller that does not occupy the piece is not seen.
// While that roller is moving the answer is true even if the piece is not in its supportGroups.
bool HingeSupportPiece::IsRollerEngaged()
{
    mr::Ref<ConnectablePiece> own = IsLive(piece) ? piece : GetComponent<ConnectablePiece>();
    if (!IsLive(own))
        return false;
    mr::Ref<HingeRollMover> roller = mr::As<HingeRollMover>(own->attachment);
    if (!IsLive(roller))
        return false;
    return roller->IsMoving() || roller->supportGroups->Contains(own);
}
} // namespace Brelloq

// The access given here is separate from the C++ access: supportGroups and groups are Private in
// this table, yet HingeSupportPiece and MoveHintGuide read them directly. NonSerialized marks the
// state that start-up and moves fill in.
MR_DESCRIBE(Brelloq::HingeRollMover, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "HingeRollMover");
    MR_FIELD(c, rollSpeed, mr::Public);
    MR_FIELD(c, rollEase, mr::Public);
    MR_FIELD(c, minAlignment, mr::Public);
    MR_FIELD(c, nudgeAxis, mr::Public);
    MR_FIELD(c, moved, mr::Private).NonSerialized();
    MR_FIELD(c, afterMoveDelay, mr::Public);
    MR_FIELD(c, supportGroups, mr::Private).NonSerialized();
    MR_FIELD(c, pendingSupport, mr::Private).NonSerialized();
    MR_FIELD(c, pieceObjects, mr::Private).NonSerialized();
    MR_FIELD(c, groups, mr::Private).NonSerialized();
    MR_FIELD(c, rollTask, mr::Private).NonSerialized();
    MR_FIELD(c, touchingGroups, mr::Private).NonSerialized();
    MR_FIELD(c, candidates, mr::Private).NonSerialized();
    MR_FIELD(c, bestCandidates, mr::Private).NonSerialized();
    MR_FIELD(c, spareRef, mr::Private).NonSerialized();
    MR_FIELD(c, moveQueue, mr::Private).NonSerialized();
    MR_FIELD(c, lastHinge, mr::Private).NonSerialized();
    MR_FIELD(c, rolledAngle, mr::Private).NonSerialized();
    MR_FIELD(c, lastAnimated, mr::Private).NonSerialized();
    MR_FIELD(c, cancelled, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, add_moved, mr::Public);
    MR_METHOD(c, remove_moved, mr::Public);
    MR_METHOD(c, Initialise, mr::Public).Virtual();
    MR_METHOD(c, Setup, mr::Public);
    MR_METHOD(c, Move, mr::Public);
    MR_METHOD(c, MoveNormalised, mr::Public);
    MR_METHOD(c, Rotate, mr::Public);
    MR_METHOD(c, RotateBy, mr::Public);
    MR_METHOD(c, Undo, mr::Public);
    MR_METHOD(c, CancelMove, mr::Public);
    MR_METHOD(c, ProbeSupport, mr::Public);
    MR_METHOD(c, CollectTouching, mr::Public);
    MR_METHOD(c, IsRolling, mr::Public);
    MR_METHOD(c, IsMoving, mr::Public).Virtual();
    MR_METHOD(c, GetMovedPieces, mr::Public).Virtual();
    MR_PROPERTY_GET(c, Kind);
    MR_PROPERTY_GET(c, AngleRange);
    MR_METHOD(c, ForEachSupport, mr::Public);
    MR_METHOD(c, ContainsPending, mr::Public);
    MR_METHOD(c, OnRollFinished, mr::Private);
    MR_METHOD(c, OnMarked, mr::Public).Virtual();
    MR_STATIC_METHOD(c, SceneName, mr::Public);
    MR_STATIC_METHOD(c, ReportMissing, mr::Public);
}

MR_DESCRIBE(Brelloq::HingeSupportPiece, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "HingeSupportPiece");
    MR_FIELD(c, piece, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, IsRollerEngaged, mr::Public);
}

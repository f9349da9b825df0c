// HingeRollMover: moves a rigid piece across other pieces by rolling it 90 degrees over one of
// its edges. The piece's faces are connectable pieces on its children whose points mark their
// edges; a move request (a world direction) picks the edge points whose offsets best match the
// direction as the camera sees it, tries the roll instantly, probes what the piece would rest on,
// undoes it, and then animates the roll (committing the new support) or, when the roll is not
// allowed, wiggles the piece by 10 degrees and back. A request during a roll waits for it (one at
// most). HingeSupportPiece lets a supporting piece ask whether a roller sits on it. Main thread.
#pragma once

#include "Game/Pieces/MovablePiece.h"
#include "Game/Pieces/RollEvent.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Queue.h"

namespace Brelloq
{
class HingeRollMover : public MovablePiece
{
    MR_CLASS(HingeRollMover, MovablePiece)
public:
    using PointList = System::Collections::Generic::List<mr::Ref<ConnectionPoint>>;
    using RollHandler = System::Action<mr::Ref<RollEvent>>;
    using AngleArray = mr::Array<float>;

    static constexpr float kRollAngle = 90.0f;
    static constexpr float kWiggleAngle = 10.0f;
    static constexpr float kProbeBack = 0.5f;
    static constexpr float kProbeLength = 0.6f;
    static constexpr float kScoreTolerance = 0.0001f;
    static constexpr int32_t kKind = 3;
    static constexpr int32_t kAcceptCue = 13;
    static constexpr int32_t kRefuseCue = 12;
    static constexpr float kNudgeSpeed = 100.0f;
    static constexpr float kNudgeRestoreDelay = 0.5f;

    // ---- settings
    // Progress per second of one roll (a roll lasts 1 / rollSpeed s).
    float rollSpeed;
    int32_t rollEase;
    // Smallest accepted alignment score of the best edge.
    float minAlignment;
    // Direction of the start-up nudge; zero for none.
    Vector3 nudgeAxis;
    mr::Event<RollHandler> moved;
    // Seconds from a committed roll to its follow-up.
    float afterMoveDelay;
    // ---- state
    // The pieces of other objects the piece rests on, and those the running roll will rest on.
    mr::Ref<PieceList> supportGroups;
    mr::Ref<PieceList> pendingSupport;
    mr::Array<mr::Ref<ConnectablePiece>> pieceObjects;
    // The piece's own faces.
    mr::Ref<PieceList> groups;
    mr::Ref<Task> rollTask;
    mr::Ref<PieceList> touchingGroups;
    mr::Ref<PointList> candidates;
    mr::Array<mr::Ref<ConnectionPoint>> bestCandidates;
    mr::Ref<mr::Object> spareRef;
    mr::Ref<System::Collections::Generic::Queue<Vector3>> moveQueue;
    mr::Ref<ConnectionPoint> lastHinge;
    // Degrees rotated so far about lastHinge.
    float rolledAngle;
    bool lastAnimated;
    // Set when a move was refused or cancelled; cleared when a roll task ends.
    bool cancelled;

    void ctor();
    void add_moved(mr::Ref<RollHandler> handler) { moved.Add(handler); }
    void remove_moved(mr::Ref<RollHandler> handler) { moved.Remove(handler); }

    void Initialise() override;
    // The faces, the support under the piece (an error and nothing more without one), and the
    // piece hung under the first support's grandparent.
    void Setup();
    void Move(Vector3 direction);
    void MoveNormalised(float x, float y, float z) { Move(Vector3::Normalize(Vector3(x, y, z))); }
    // Rotates about the hinge's tangent (negated) by each angle in turn: at once (one angle only)
    // or animated as the roll task.
    void Rotate(mr::Ref<ConnectionPoint> hinge, bool animated, bool commit, AngleArray angles);
    void RotateBy(mr::Ref<ConnectionPoint> hinge, bool animated, bool commit, float angle);
    void Undo() { RotateBy(lastHinge, lastAnimated, false, -rolledAngle); }
    void CancelMove();
    mr::Ref<PieceList> ProbeSupport();
    void CollectTouching();
    bool IsRolling();
    bool IsMoving() override { return IsRolling(); }
    mr::Ref<PieceList> GetMovedPieces() override { return groups; }
    int32_t get_Kind() { return kKind; }
    FloatRange get_AngleRange() { return FloatRange(89.0f, 91.0f); }
    void ForEachSupport(mr::Ref<System::Action<mr::Ref<ConnectablePiece>>> action);
    bool ContainsPending();
    void OnRollFinished(bool commit, bool manual);
    // Resting on a piece (state 1) makes the roller its occupant; leaving it (state 2) ends that.
    void OnMarked(mr::Ref<ConnectablePiece> piece, int32_t state) override;
    static mr::String SceneName();
    static void ReportMissing();

    static mr::Enumerator RollRoutine(mr::Ref<HingeRollMover> mover, mr::Ref<ConnectionPoint> hinge, AngleArray angles);

private:
    // For each own face: a ray from half below it along its up; the pieces hit (other objects' only).
    void ProbeGroups(bool support, mr::Ref<PieceList> into);
    // Whether a roll over the hinge is allowed; the support it would rest on into support.
    bool TryRoll(mr::Ref<ConnectionPoint> hinge, mr::Ref<PieceList>& support);
    void RotateNow(mr::Ref<ConnectionPoint> hinge, float angle);
    bool IsOwnPiece(mr::Ref<ConnectablePiece> piece);
    void Nudge();
};

class HingeSupportPiece : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(HingeSupportPiece, OndrelEngine::MonoBehaviour)
public:
    // The supporting piece (this object's when not set).
    mr::Ref<ConnectablePiece> piece;

    void ctor() { Base::ctor(); }
    // Whether a roller occupying the piece is rolling, or rests on it.
    bool IsRollerEngaged();
};
} // namespace Brelloq

// MovablePiece: the base of the pieces the player moves across other pieces (a point mover, on
// the walker base). It keeps its own connectable piece (group), registers itself with it, and
// brackets each motion: the first begin of a motion tells the moved pieces that motion starts,
// the end of the motion (unless the piece is still busy) that it ended, so their links and sight
// are rebuilt. Main thread.
#pragma once

#include "Game/Walkers/WaypointWalker.h"

namespace Brelloq
{
class MovablePiece : public WaypointWalker
{
    MR_CLASS(MovablePiece, WaypointWalker)
public:
    // ---- settings
    // Motion length (along the step direction) that makes one step.
    float stepThreshold;
    // ---- state
    // The piece's own connectable piece, found at start-up.
    mr::Ref<ConnectablePiece> group;
    // A motion is in progress.
    bool active;
    // Motion not yet consumed by steps.
    Vector3 accumulated;
    // The start of the current motion was announced.
    bool begun;
    mr::Ref<LinkFilter> filter;
    mr::Ref<mr::Object> options;
    // The movers' speed factor.
    float factor;

    void ctor();
    // group = this object's connectable piece, which lists this mover among its attached elements.
    virtual void Initialise();
    void Start() { Initialise(); }

    // The pieces a motion moves: the own group (when there is one).
    virtual mr::Ref<PieceList> GetMovedPieces();
    // Once per motion: the moved pieces begin their motion, and the motion vector is cleared.
    void BeginMotion();
    // When a motion was announced: it ends, and unless the piece is busy the moved pieces end theirs.
    void OnMotionEnded();
    // While active: active goes; unless busy, the moved pieces end their motion.
    void EndMotion();
    // A drag's motion: while active it accumulates, and steps to a linked piece when it has come
    // far enough towards one.
    void Move(Vector3 delta);
    // One step to the linked piece that best matches the accumulated motion on screen, when the
    // motion's length along it reaches stepThreshold; the motion consumed is taken off.
    void TrySnap();
    // Asks the walker base to move to the piece.
    virtual bool StepTo(mr::Ref<ConnectablePiece> piece) { return MoveTo(piece, true, nullptr); }
    void BeginDrag() { active = true; }
};
} // namespace Brelloq

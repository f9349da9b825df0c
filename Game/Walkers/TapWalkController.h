// TapWalkController: the waypoint walker that the user steers by tapping. A tap picks the pieces
// under the pointer; the controller finds the shortest chain of linked pieces from where it stands
// (or is heading) to one of them and walks it piece by piece as a task; the scene's target marker
// shows where the tap landed. A natural end of a walk sets the walker idle and asks the managed
// heap for one full collection. Main thread; the tap handler joins the tap source's event with the
// lock-free accessors.
#pragma once

#include "Game/Pieces/PiecePathFinder.h"
#include "Game/Walkers/WaypointWalker.h"

namespace Brelloq
{
class TapWalkController : public WaypointWalker
{
    MR_CLASS(TapWalkController, WaypointWalker)
public:
    using SelectionHandler = System::Action<>;

    mr::Event<SelectionHandler> selectionChanged;
    // The pieces of the latest accepted tap.
    mr::Ref<PieceList> pickedPieces;
    mr::Ref<PiecePathFinder> pathFinder;
    // The chain being walked.
    mr::Ref<PieceList> path;
    mr::Ref<Task> walkTask;
    // The latest pick.
    mr::Ref<PieceList> lastHits;
    // Seconds that must pass (strictly more) between two accepted taps.
    float pickInterval;
    float lastPickTime;

    void ctor();
    void add_SelectionChanged(mr::Ref<SelectionHandler> handler) { selectionChanged.Add(handler); }
    void remove_SelectionChanged(mr::Ref<SelectionHandler> handler) { selectionChanged.Remove(handler); }

    // The path finder, the blocking layer (the layer table's handle layer), the tap handler; then
    // the walker's own wake-up.
    void WakeUp() override;
    FloatRange GetTurnRange() override { return FloatRange(-60.0f, 60.0f); }
    int32_t GetMode() override { return 0; }
    // Every axis mode but 4.
    bool AcceptsAxisMode(int32_t axisMode) override { return axisMode != 4; }
    void NotifyCurrentPiece() override;
    void StopWalking() override;
    void LeavePiece(int32_t setIdle) override;
    // Nothing pending while idle; else the path after the standing piece, or the whole path when
    // the walker stands on none of it.
    mr::Ref<PieceList> GetPendingDestinations() override;

    // The tap handler (screen pixels).
    void OnTap(float x, float y);
    // The pieces found under the object, then WalkToAny.
    void WalkToPiecesOf(mr::Ref<OndrelEngine::Component> object, mr::Ref<mr::Object> argument);
    // Walks the shortest chain to one of the pieces (the earlier on equal length).
    virtual void WalkToAny(mr::Ref<PieceList> hits);
    void RaiseSelectionChanged() { selectionChanged.Invoke(); }
    void ClearSelection();
    void PlayReaction(int32_t kind);
    // Whether a tap may pick the piece: its axis mode is accepted.
    bool AcceptsPiece(mr::Ref<ConnectablePiece> piece);
    void OnWalkTaskFinished(bool stopped);

    static mr::Enumerator WalkRoutine(mr::Ref<TapWalkController> owner);
};
} // namespace Brelloq

// WaypointWalker: the base behaviour of the game's walking characters. A walker always stands on
// one connectable piece and moves to a neighbouring piece across the pair of connection points that
// link the two: it turns toward the link, slides to its own link point, jumps to the point on the
// other piece, slides to the target piece's attach position and hangs itself under that piece. It
// keeps its animation-state controller (WalkerAnimator) in step with these moves, keeps a visual
// lifted toward the camera, and may be restricted to the zones that lead it. Concrete walkers
// derive from it and fill its hooks. Main thread; all timing runs as tasks.
#pragma once

#include "Game/Pieces/ConnectablePiece.h"
#include "Game/Tasks/Task.h"
#include "Game/Util/FloatRange.h"
#include "Game/World/IParentLink.h"
#include "Managed/OndrelEngine/AnimationModule/Animator.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Math/Quaternion.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/PhysicsModule/Collider.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
class WalkerAnimator;
class WalkerZone;

// One stop of a slide: a position local to the walker's parent and what runs when it is reached.
class WalkerPathEntry : public mr::Object
{
    MR_CLASS(WalkerPathEntry, mr::Object)
public:
    OndrelEngine::Vector3 position;
    mr::Ref<System::Action<>> reached;
    void ctor(OndrelEngine::Vector3 entryPosition, mr::Ref<System::Action<>> onReached)
    {
        Base::ctor();
        position = entryPosition;
        reached = onReached;
    }
};

class WaypointWalker : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(WaypointWalker, OndrelEngine::MonoBehaviour)
public:
    using Vector3 = OndrelEngine::Vector3;
    using Quaternion = OndrelEngine::Quaternion;
    using CandidateList = System::Collections::Generic::List<mr::Ref<IParentLink>>;
    using PieceList = ConnectablePiece::PieceList;
    using EntryList = System::Collections::Generic::List<mr::Ref<WalkerPathEntry>>;
    using ZoneList = System::Collections::Generic::List<mr::Ref<WalkerZone>>;
    using TransformList = System::Collections::Generic::List<mr::Ref<OndrelEngine::Transform>>;

    // Contacts are looked for this far around the walker when it is placed where it stands.
    static constexpr float kPlacementRadius = 0.2f;
    // A slide entry this close counts as reached; a turn this small (degrees) is applied at once.
    static constexpr float kReachedDistance = 0.001f;
    static constexpr float kInstantTurnAngle = 0.1f;
    // Hops longer than this show the hop visual.
    static constexpr float kLongHop = 0.5f;

    mr::Ref<WalkerAnimator> animationState;
    // ---- settings (scene data)
    mr::Ref<OndrelEngine::Animator> animator;
    mr::Ref<OndrelEngine::Transform> liftedVisual;
    mr::Ref<OndrelEngine::Behaviour> hopVisual;
    // Units per second; the walker animator rewrites it on every move.
    float moveSpeed;
    // Turn progress per second (a turn lasts 1 / turnRate s); 0 (or anything not above 0) disables turning.
    float turnRate;
    float axisOneSpeedFactor;
    float axisOneStandoff;
    float axisTwoStandoff;
    // Seconds a transition state holds the start or the end of a move.
    float transitionHold;
    // Seconds between idle variations.
    FloatRange idlePause;
    // Their animators get the axis-one flag; replaced at wake-up when a hop visual is set.
    mr::Array<mr::Ref<OndrelEngine::Component>> animatedParts;
    // ---- state
    int32_t mode;
    mr::Ref<ConnectablePiece> currentPiece;
    // The target of the latest accepted move; after arrival the piece reached.
    mr::Ref<ConnectablePiece> destination;
    mr::Ref<Task> moveTask;
    // Contacts on these layers interrupt; concrete walkers set them.
    int32_t blockingLayers;
    mr::Ref<OndrelEngine::Camera> viewCamera;
    mr::Ref<Task> turnTask;
    // The turn in progress, local to the current parent.
    Quaternion turnTarget;
    FloatRange turnRange;
    float liftDistance;
    // Signed length of the current hop; 0 when idle.
    float hopDistance;
    mr::Ref<ZoneList> zones;
    mr::Ref<TransformList> pieceTransforms;
    // The copy of the hop visual made at wake-up.
    mr::Ref<OndrelEngine::Behaviour> hopVisualCopy;

    void ctor();

    // ---- hooks, in slot order
    virtual mr::Ref<ConnectablePiece> GetStandingPiece() { return currentPiece; }
    virtual bool IsMoving();
    virtual FloatRange GetTurnRange() { return FloatRange(); }
    virtual int32_t GetMode() { return 0; }
    virtual bool Validate() { return true; }
    virtual bool AcceptsCollider(mr::Ref<OndrelEngine::Collider> collider) { return true; }
    // The nodes the walker may carry; an empty list in the base.
    virtual mr::Ref<CandidateList> GetCandidates() { return mr::New<CandidateList>(); }
    // Re-parents under the piece (keeping a running turn), takes the hop, makes the piece current,
    // sends kind 1 to it and kind 2 to the piece left.
    virtual void SwitchPiece(mr::Ref<ConnectablePiece> piece, mr::Ref<mr::Object> enterSource, mr::Ref<mr::Object> leaveSource);
    virtual void OnArrived() {}
    // Kind 0: a move toward the piece starts or the walker attaches; 1: it enters; 2: it leaves.
    virtual void NotifyPiece(mr::Ref<ConnectablePiece> piece, int32_t kind, mr::Ref<mr::Object> source);
    virtual void OnContact() {}
    virtual void OnInterrupted() {}
    virtual void SetAttached(bool attached) {}
    virtual bool AcceptsAxisMode(int32_t axisMode) { return true; }
    virtual mr::Ref<PieceList> GetOwnedPieces() { return mr::New<PieceList>(); }
    virtual void NotifyCurrentPiece() {}
    virtual void StopWalking();
    virtual void LeavePiece(int32_t setIdle) { Stop(setIdle); }
    // Each piece gets OnMarked with the state (0 candidate support, 1 resting on, 2 left, 3 unchanged).
    void MarkPieces(mr::Ref<PieceList> pieces, int32_t state);
    virtual void OnMarked(mr::Ref<ConnectablePiece> piece, int32_t state) {}

    // ---- operations
    // The camera, the hop visual's copy, turn range and mode, the animation controller.
    virtual void WakeUp();
    // False (and nothing changes) for a refused move; see the class comment for an accepted one.
    bool MoveTo(mr::Ref<ConnectablePiece> target, bool idleOnArrival, mr::Ref<WalkerZone> zone);
    void Stop(int32_t setIdle);
    bool AttachTo(mr::Ref<ConnectablePiece> piece, bool keepRotation);
    bool TryAttach(mr::Ref<ConnectablePiece> piece);
    // False when the object holds no piece.
    bool AttachToFirstPieceOf(mr::Ref<OndrelEngine::Component> object);
    void ClearDestination();
    void ScaleHopDistance(int32_t factor);
    void NotifyPieces(mr::Ref<PieceList> pieces, int32_t kind, mr::Ref<mr::Object> source);
    bool IsMovingToOtherPiece();
    bool CanUsePiece(mr::Ref<ConnectionPoint> point, float angle);
    // Attaches to the nearest accepted piece collider around the walker, else to a piece under its parent.
    bool AttachToPieceHere();
    // Turns to look along the direction (with the current up) once the walker stands still.
    void FaceDirectionWhenIdle(Vector3 direction);
    void TurnTowardsLink(mr::Ref<ConnectionPoint> ownPoint, mr::Ref<ConnectionPoint> otherPoint);
    // Starts the turn routine toward a rotation local to the current parent.
    void StartTurn(Quaternion target);
    mr::Array<mr::Ref<ConnectablePiece>> GetEnds();
    virtual mr::Ref<PieceList> GetPendingDestinations();
    bool AnyCandidateFor(mr::Ref<IParentLink> object);
    mr::Ref<TransformList> RefreshPieceTransforms();
    void LogDestination();
    void RegisterZone(mr::Ref<WalkerZone> zone);
    void UnregisterZone(mr::Ref<WalkerZone> zone);
    bool HasZones() { return zones && zones->get_Count() > 0; }
    bool IsZoneRegistered(mr::Ref<WalkerZone> zone) { return zones && zones->Contains(zone); }
    bool IsZoneAllowed(mr::Ref<WalkerZone> zone) { return !HasZones() || IsZoneRegistered(zone); }
    float DistanceTo(mr::Ref<OndrelEngine::Component> component);
    int32_t get_Mode() { return mode; }
    void set_Mode(int32_t value) { mode = value; }
    mr::Ref<ConnectablePiece> get_CurrentPiece() { return GetStandingPiece(); }
    void set_CurrentPiece(mr::Ref<ConnectablePiece> value) { currentPiece = value; }

    // ---- engine messages
    // Every frame after the camera has moved: the lifted visual toward the camera, the hop visual.
    void UpdateLift();
    void LateUpdate() { UpdateLift(); }
    // A trigger contact: on a pick layer it is a contact, on a blocking layer an interruption first.
    void OnContactWith(mr::Ref<OndrelEngine::Collider> collider);

    // The slide and turn routines (one task each per move or turn).
    static mr::Enumerator SlideRoutine(mr::Ref<WaypointWalker> walker, mr::Ref<EntryList> entries);
    static mr::Enumerator TurnRoutine(mr::Ref<WaypointWalker> walker, Quaternion start, Quaternion target);

private:
    // The rotation local to the walker's parent of a world rotation.
    Quaternion ToParentSpace(Quaternion world);
    Quaternion FromParentSpace(Quaternion local);
    // The speed the move would slide at: the animator's rule, or moveSpeed without an animator.
    float SpeedForMove(mr::Ref<ConnectablePiece> from, mr::Ref<ConnectablePiece> to);
};
} // namespace Brelloq

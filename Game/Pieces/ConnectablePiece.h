// ConnectablePiece: a piece of the scene's world made of linked pieces. It owns its connection
// points, answers which pieces are linked to it (after updating whether any point is in sight),
// finds the points through which it is linked to another piece, measures how two points align,
// and keeps the one object that occupies it, following the walkers' attach notifications. It is
// also a node of the ownership tree (its owner is its parent; it owns nothing). The piece objects
// sit on the direct children of colliders on the piece layer. Main thread.
#pragma once

#include "Game/Pieces/ConnectionPoint.h"
#include "Game/World/IParentLink.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
class ConnectablePiece : public OndrelEngine::MonoBehaviour, public IParentLink, public IWalkerAnchor
{
    MR_CLASS(ConnectablePiece, OndrelEngine::MonoBehaviour)
public:
    using Vector3 = OndrelEngine::Vector3;
    using PieceList = ConnectionPoint::PieceList;
    using PointSequence = System::Collections::Generic::IEnumerable<mr::Ref<ConnectionPoint>>;

    // ---- settings (scene data)
    mr::Array<mr::Ref<ConnectionPoint>> points;
    // Every point is disabled while any point is in sight, and enabled again when none is.
    bool disablePointsInSight;
    // The owner in the ownership tree (set at run time through ParentLinks).
    mr::Ref<IParentLink> parent;
    // 1: forward, 2: the diagonal of right and up, otherwise up.
    int32_t axisMode;
    // How far a walker standing here keeps its visual lifted toward the camera.
    float liftDistance;
    // ---- state
    // The object that occupies the piece (a walker).
    mr::Ref<mr::Object> attachment;
    // The result of the last UpdateSight.
    bool anyPointInSight;
    // The movers that move this piece (they add themselves at start-up).
    mr::Ref<System::Collections::Generic::List<mr::Ref<OndrelEngine::Component>>> attachedElements;
    // Between BeginMotion and EndMotion.
    bool inMotion;

    void ctor();

    // ---- static helpers (any component)
    static Vector3 UpOf(mr::Ref<OndrelEngine::Component> component) { return component->get_transform()->get_up(); }
    static Vector3 PositionOf(mr::Ref<OndrelEngine::Component> component) { return component->get_transform()->get_position(); }
    static mr::Ref<OndrelEngine::Transform> GrandparentOf(mr::Ref<OndrelEngine::Component> component);
    // The component's collider when its object is on the piece layer, else null.
    static mr::Ref<OndrelEngine::Collider> GetPieceLayerCollider(mr::Ref<OndrelEngine::Component> component);
    // The pieces under the first piece-layer collider of the component or its descendants, or null.
    static mr::Ref<PieceList> FindPiecesFromObject(mr::Ref<OndrelEngine::Component> component);
    // Whether the two points align; angle gets the signed angle in degrees between the pieces' up
    // vectors (usePieceUp) or axes.
    static bool TryGetAlignment(mr::Ref<ConnectionPoint> a, mr::Ref<ConnectionPoint> b, float& angle, bool usePieceUp);
    // The distance between the points linking a to b, negative when a's point is nearer the camera;
    // 0 when they are not linked.
    static float GetSignedLinkDistance(mr::Ref<ConnectablePiece> a, mr::Ref<ConnectablePiece> b);

    // ---- the piece
    Vector3 GetAxis();
    bool IsEmpty() { return !attachment; }
    mr::Ref<IParentLink> get_Parent() override { return parent; }
    void set_Parent(mr::Ref<IParentLink> value) override { parent = value; }
    // A piece owns nothing.
    mr::Ref<ChildList> get_Children() override { return nullptr; }
    void set_Children(mr::Ref<ChildList> value) override;
    void Receive(mr::Ref<mr::Object> message, int32_t kind, mr::Ref<mr::Object> source) override { OnAttachEvent(message, kind, source); }
    bool QueryItems(int32_t mode, int32_t option) override { return false; }

    // ---- as a walker's anchor: the piece's position, up, axis, mode and grandparent
    Vector3 GetBasePoint() override { return PositionOf(this); }
    Vector3 GetSurfaceNormal() override { return UpOf(this); }
    Vector3 GetAnchorAxis() override { return GetAxis(); }
    int32_t GetAnchorAxisMode() override { return axisMode; }
    mr::Ref<OndrelEngine::Transform> GetAnchorFrame() override { return GrandparentOf(this); }

    // Gives every point this piece (making the permanent links).
    void InitializePoints();
    void ClearAllTransientLinks();
    // The linked piece whose on-screen direction from this one best matches the on-screen motion
    // (score at least 0, the first on ties), or null; the links are refreshed first.
    mr::Ref<ConnectablePiece> FindLinkedGroup(mr::Ref<LinkFilter> filter, Vector3 motion);
    // A mover starts moving the piece: its transient links go, and it is marked in motion.
    void BeginMotion();
    // The move has ended: the mark goes and the flow manager's link version moves on, so that
    // every point rebuilds its links and sight.
    void EndMotion();
    // The pieces linked through the enabled points, after UpdateSight; duplicates are kept.
    mr::Ref<PieceList> GetLinkedPieces(mr::Ref<LinkFilter> filter, bool refresh);
    // Whether some point is in sight (the first one found stops the test).
    bool UpdateSight();
    void SetAnyPointInSight(bool flag);
    // [own point, other piece's point] of the first link to the other piece, or null.
    mr::Array<mr::Ref<ConnectionPoint>> FindLinkPoints(mr::Ref<ConnectablePiece> other);
    // The point whose offset from the piece points furthest along the direction (positive only).
    mr::Ref<ConnectionPoint> GetPointFacing(Vector3 direction);
    mr::Ref<ConnectablePiece> GetFacingLinkedPiece(mr::Ref<LinkFilter> filter, Vector3 direction);
    // Kind 0: the object occupies the piece; kind 2: it leaves (when it is the occupant).
    virtual void OnAttachEvent(mr::Ref<mr::Object> attached, int32_t kind, mr::Ref<mr::Object> source);
    bool HasTargetedPoint();
    // Whether the occupant is a walker of that mode.
    bool AttachmentHasMode(int32_t mode);
    // The points after the start point, wrapping round so that the start comes last; array order
    // for no start point or one that is not among the points. Each enumeration starts afresh.
    mr::Ref<PointSequence> GetPointsAfter(mr::Ref<ConnectionPoint> start);
    // Debug: logs the owner, then the linked pieces (refreshed) as an array.
    mr::Array<mr::Ref<ConnectablePiece>> GetLinkedPiecesArray();
};

} // namespace Brelloq

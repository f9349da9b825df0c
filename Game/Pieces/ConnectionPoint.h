// ConnectionPoint: a marker on a child object of a piece through which the piece is linked to
// other pieces. A point holds every link it is an end of; it rebuilds its transient links through
// the proximity linker when the application flow's link version has moved on (or on request),
// answers the pieces at the other ends, and tests and caches whether the main camera sees it.
// Main thread.
#pragma once

#include "Game/App/IWalkerAnchor.h"
#include "Game/Pieces/ConnectionLink.h"
#include "Game/Util/GameUtil.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
class AppFlowManager;
class ConnectablePiece;

class ConnectionPoint : public OndrelEngine::MonoBehaviour, public IWalkerAnchor
{
    MR_CLASS(ConnectionPoint, OndrelEngine::MonoBehaviour)
public:
    using Vector3 = OndrelEngine::Vector3;
    using LinkList = System::Collections::Generic::List<mr::Ref<ConnectionLink>>;
    using PieceList = System::Collections::Generic::List<mr::Ref<ConnectablePiece>>;

    // Every link that has this point as one of its ends.
    mr::Ref<LinkList> links;
    // ---- settings (scene data)
    // The partner point: gives the permanent link.
    mr::Ref<ConnectionPoint> target;
    // ---- state
    // The link version at the last rebuild; -1 means stale.
    int32_t linkStamp;
    // The owning piece, set when the scene's pieces are registered.
    mr::Ref<ConnectablePiece> piece;
    // ---- settings
    // Only enabled points contribute linked pieces to their piece.
    bool isEnabled;
    // ---- state
    // The cached line-of-sight result.
    bool inSight;
    // The line-of-sight ray's skip test, bound to this point once (a test runs on every pick).
    mr::Ref<GameUtil::HitSkipTest> sightSkip;
    // ---- settings
    float gizmoSize;
    // The proximity linker's screen linking takes only points that have this set.
    bool linkOnScreen;

    void ctor();

    mr::Ref<ConnectablePiece> get_Piece() { return piece; }
    // The piece's axis mode (0 without a piece).
    int32_t get_AxisMode();
    // The world position of the component's transform.
    static Vector3 Position(mr::Ref<OndrelEngine::Component> component) { return component->get_transform()->get_position(); }
    // The piece's up vector; world up, with the point reported, without a piece.
    Vector3 GetPieceUp();
    Vector3 GetOffsetFromPiece();
    Vector3 GetTangent() { return Vector3::Normalize(Vector3::Cross(GetPieceUp(), GetOffsetFromPiece())); }
    OndrelEngine::Ray GetTangentRay() { return OndrelEngine::Ray(Position(this), GetTangent()); }
    mr::Ref<OndrelEngine::Transform> GetPieceGrandparent();
    Vector3 GetPieceAxis();

    // Stores the piece and makes the permanent link to the target (a target that is this point or
    // a point of the same piece is refused with an error).
    void SetPiece(mr::Ref<ConnectablePiece> owner);
    // Appends the link unless an equal one is held; that one becomes permanent when the new one is.
    void AddLink(mr::Ref<ConnectionLink> link);
    // Drops every transient link from both of its ends, marking both stale.
    void ClearTransientLinks();
    // The pieces at the other ends of the links that the filter passes (a piece may repeat); the
    // transient links are rebuilt first when refresh is set or the stamp is stale.
    mr::Ref<PieceList> GetLinkedPieces(mr::Ref<LinkFilter> filter, bool refresh);
    mr::Ref<PieceList> GetLinkedPieces() { return GetLinkedPieces(nullptr, true); }
    // GetLinkedPieces into a list of the caller's (null pieces are not appended).
    void AppendLinkedPieces(PieceList& result, mr::Ref<LinkFilter> filter, bool refresh);
    // Whether the main camera sees the point (cached until the next rebuild).
    bool TestLineOfSight(bool debug);
    // Whether the hit collider holds a piece owned by the object that occupies this point's piece.
    bool IsHitOnPieceAttachment(OndrelEngine::RaycastHit hit);
    // The pieces on the active direct children of the component's transform, in child order.
    static mr::Ref<PieceList> FindPiecesUnder(mr::Ref<OndrelEngine::Component> component);
    // Whether every point's tangent ray lies on the first one's line (either way along it); an
    // empty or one-point list agrees.
    static bool RaysAgree(mr::Ref<System::Collections::Generic::List<mr::Ref<ConnectionPoint>>> points);
    mr::String Describe();
    void LogState();

    // ---- as a walker's anchor: the point's position, its piece's up and axis, mode and grandparent
    Vector3 GetBasePoint() override { return Position(this); }
    Vector3 GetSurfaceNormal() override { return GetPieceUp(); }
    Vector3 GetAnchorAxis() override { return GetPieceAxis(); }
    int32_t GetAnchorAxisMode() override { return get_AxisMode(); }
    mr::Ref<OndrelEngine::Transform> GetAnchorFrame() override { return GetPieceGrandparent(); }

    // The scene's flow manager when one exists (never made here), else null.
    static mr::Ref<AppFlowManager> FlowManager();
};
} // namespace Brelloq

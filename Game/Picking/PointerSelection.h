// PointerSelection: picks the scene's pieces under a screen position and links the connection
// points of the scene's pieces. Picking casts the main camera's ray through the position and
// falls back to a fat sphere sweep ordered by on-screen distance; linking joins a point to points
// of other pieces that lie near it, that overlap it on screen, or that lie just behind it along
// the camera's line of sight. One per application flow manager; a plain managed class. Main thread.
#pragma once

#include "Game/Pieces/ConnectablePiece.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/PhysicsModule/Physics.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
class PointerSelection;

// The caller's test of a piece in Pick.
using PieceTest = System::Predicate<mr::Ref<ConnectablePiece>>;

// What one Pick works with. Engine objects are held as managed references only, so a piece or
// camera destroyed meanwhile reads as null rather than as a stale native pointer.
class PickCapture : public mr::Object
{
    MR_CLASS(PickCapture, mr::Object)
public:
    float x;
    float y;
    mr::Ref<OndrelEngine::Camera> camera;
    mr::Ref<PieceTest> predicate;
    // The pieces of the last collider examined (the answer once a hit is accepted).
    mr::Ref<ConnectionPoint::PieceList> result;
    mr::Ref<PointerSelection> owner;

    void ctor() { Base::ctor(); }
};

class PointerSelection : public mr::Object
{
    MR_CLASS(PointerSelection, mr::Object)
public:
    using PieceList = ConnectionPoint::PieceList;
    using PointList = System::Collections::Generic::List<mr::Ref<ConnectionPoint>>;
    using PointTest = System::Predicate<mr::Ref<ConnectionPoint>>;

    // Every piece of the scene, as SetGroups was given them.
    mr::Array<mr::Ref<ConnectablePiece>> allGroups;
    // The pieces that disable their points while any of them is in sight.
    mr::Ref<PieceList> listedGroups;
    // Kept for the scene data's shape; nothing here reads or fills it.
    mr::Ref<PieceList> spareGroups;

    struct Statics
    {
        // Squared distance below which two points are linked (0.2 x 0.2 in single precision).
        float linkProximityLimit;
        // Made on first use and reused: LinkAll's piece filter, MergeCoincident's piece test and
        // LinkOnScreen's point filter.
        mr::Ref<PieceTest> unattachedFilter;
        mr::Ref<PieceTest> mergeTest;
        mr::Ref<PointTest> screenPointFilter;
    };
    MR_STATICS(Statics)
public:
    static constexpr float kNearRadius = 0.2f;
    static constexpr float kSweepFactor = 0.15f;
    static constexpr float kEdgeOnLimit = 0.005f;
    static constexpr float kScreenLinkDistance = 0.1f;
    static constexpr float kProbeFactor = 2.0f * 0.2f;
    static constexpr float kMergeDistance = 0.05f;

    static void cctor() { StaticsStorage().linkProximityLimit = 0.2f * 0.2f; }
    void ctor();
    static float get_LinkProximityLimit() { return S().linkProximityLimit; }

    // The pieces under the screen position (pixels) whose first piece has a point in sight and
    // of which the predicate accepts at least one: the whole list of the first collider that
    // qualifies, or null. A position that is not finite or lies off the screen gives an empty
    // list without any query. No main camera raises NullReferenceException.
    virtual mr::Ref<PieceList> Pick(mr::Ref<PieceTest> predicate, float x, float y);
    // Keeps the scene's pieces, gives their points their piece (and so their permanent links),
    // and lists those that disable their points in sight. A null element raises
    // NullReferenceException.
    virtual void SetGroups(mr::Array<mr::Ref<ConnectablePiece>> groups);
    // Links the registered pieces that nothing occupies, among themselves.
    virtual void LinkAll();
    // Permanent links between every point of the pieces and the nearby points of those pieces.
    virtual void LinkGroups(mr::Ref<PieceList> groups);
    // Links from the point to points of other pieces (of allowedGroups only, when given) closer
    // than 0.2 that align with it.
    virtual void LinkNear(mr::Ref<ConnectionPoint> point, mr::Ref<PieceList> allowedGroups, bool permanent);
    // A transient coincident link from the point to the first point that overlaps it on screen;
    // without one, links to the points just behind it along the camera's line of sight.
    virtual void LinkOnScreen(mr::Ref<ConnectionPoint> point);
    // Every point of the pieces drops its transient links.
    void ClearLinks(mr::Ref<PieceList> groups);
    // The pieces, in order, without those whose grandparent lies within 0.05 of another active
    // piece's different grandparent.
    static mr::Ref<PieceList> MergeCoincident(mr::Ref<PieceList> groups);

    // Whether the hit's collider holds pieces, the first with a point in sight, one accepted by
    // the capture's predicate; the collider's pieces are stored in the capture either way.
    static bool CheckHit(mr::Ref<PickCapture> capture, OndrelEngine::RaycastHit hit);
    // Whether the point takes part in screen linking: its own flag, or a piece of axis mode 2
    // seen edge-on by the main camera.
    static bool PassesScreenFilter(mr::Ref<ConnectionPoint> point);

private:
    void LinkToPiece(mr::Ref<ConnectionPoint> point, mr::Ref<ConnectablePiece> other, bool permanent);
    void LinkBehind(mr::Ref<ConnectionPoint> point, mr::Ref<OndrelEngine::Camera> camera);
};
} // namespace Brelloq

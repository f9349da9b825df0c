/*
 * Keeps a piece's occupant, sight flag and motion mark, and answers questions about its links by
 * walking its points. Link queries go through GetLinkedPieces, which runs UpdateSight first,
 * because sight can switch points on or off, and then collects from the enabled points.
 * FindLinkPoints builds on that, and GetSignedLinkDistance builds on FindLinkPoints. BeginMotion
 * and EndMotion bracket a move: the first drops transient links, the second raises the flow
 * manager's link version. Null or destroyed entries in the points array are tolerated by the
 * methods that walk it.
 */
#include "Game/Pieces/ConnectablePiece.h"

#include <cmath>

#include "Game/App/AppFlowManager.h"
#include "Game/App/AppHelpers.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Game/Walkers/WaypointWalker.h"
#include "Game/World/LayerTable.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
namespace
{
using OndrelEngine::Vector3;
using PointRef = mr::Ref<ConnectionPoint>;

// Entries k+1 .. n-1, then 0 .. k, where k is the start point's first index; array order when
// there is no start point or it is not among the points.
mr::Generator<PointRef> PointsAfterStart(mr::Array<PointRef> points, PointRef start)
{
    const int32_t count = points ? points.get_Length() : 0;
    int32_t startIndex = -1;
    if (start)
    {
        // The search stops at the first match, so a point listed twice counts from its first
        // index.
        for (int32_t i = 0; i < count && startIndex < 0; ++i)
            startIndex = points[i].Get() == start ? i : -1;
    }
    // With 4 points and startIndex 1, steps 1 to 4 give indexes 2, 3, 0, 1. With startIndex -1
    // they give 0, 1, 2, 3, which is why -1 serves as "not found". An empty array never enters the
    // loop, so the remainder by count cannot divide by zero.
    for (int32_t step = 1; step <= count; ++step)
    {
        PointRef next = points[(startIndex + step) % count].Get();
        co_yield next;
    }
}

// The squared distance from the point to the origin of the main camera's ray through it.
float DistanceToCameraRaySquared(mr::Ref<OndrelEngine::Camera> camera, Vector3 point)
{
    const OndrelEngine::Ray ray = camera->ScreenPointToRay(camera->WorldToScreenPoint(point));
    return Vector3::SqrMagnitude(point - ray.m_Origin);
}
} // namespace

mr::Ref<OndrelEngine::Transform> ConnectablePiece::GrandparentOf(mr::Ref<OndrelEngine::Component> component)
{
    mr::Ref<OndrelEngine::Transform> parent = component->get_transform()->get_parent();
    // A component whose transform has no parent gives null here, as does one whose parent is a
    // root.
    return parent ? parent->get_parent() : nullptr;
}

mr::Ref<OndrelEngine::Collider> ConnectablePiece::GetPieceLayerCollider(mr::Ref<OndrelEngine::Component> component)
{
    if (!IsLive(component) || component->get_gameObject()->get_layer() != LayerTable::get_pieceLayer())
        return nullptr;
    mr::Ref<OndrelEngine::Collider> collider = component->GetComponent<OndrelEngine::Collider>();
    return IsLive(collider) ? collider : nullptr;
}

mr::Ref<ConnectablePiece::PieceList> ConnectablePiece::FindPiecesFromObject(mr::Ref<OndrelEngine::Component> component)
{
    if (!IsLive(component))
        return nullptr;
    mr::Ref<OndrelEngine::Collider> collider = GetPieceLayerCollider(component);
    if (!collider)
    {
        // The component's own collider wins; descendants are tried only without one, in the order
        // GetChildren yields them, and the search ends at the first that qualifies.
        for (mr::Ref<OndrelEngine::Transform> descendant : mr::Foreach(ObjectUtil::GetChildren(component->get_transform(), true, false)))
        {
            if ((collider = GetPieceLayerCollider(mr::Ref<OndrelEngine::Component>(descendant))))
                break;
        }
    }
    return collider ? ConnectionPoint::FindPiecesUnder(mr::Ref<OndrelEngine::Component>(collider)) : nullptr;
}

bool ConnectablePiece::TryGetAlignment(PointRef a, PointRef b, float& angle, bool usePieceUp)
{
    angle = 0.0f;
    const Vector3 upA = a->GetPieceUp();
    const Vector3 upB = b->GetPieceUp();
    const Vector3 upSum = upA + upB;
    // For unit vectors the sum's length is twice the cosine of half the angle between them, so a
    // length below 0.1 means more than about 174 degrees apart. The angle is left at 0 in that
    // case.
    if (Vector3::Magnitude(upSum) < 0.1f)
        return false; // the two pieces face opposite ways
    // The sign of d tells which way the pair folds. With ups (0,1,0) and (1,0,0) and offsets
    // (0.5,0,0) and (0,0.5,0), the sums are (1,1,0) and (0.5,0.5,0), d is 1 and the result is -90
    // degrees. Offsets pointing the other way make d -1 and the result +90.
    const float d = Vector3::Dot(upSum, a->GetOffsetFromPiece() + b->GetOffsetFromPiece());
    const float ang = usePieceUp ? Vector3::Angle(upA, upB) : Vector3::Angle(a->GetPieceAxis(), b->GetPieceAxis());
    // With d this close to zero the sign of a real bend cannot be told, so the pair is refused. Up
    // to 1 degree the sign hardly matters, and flat neighbours, whose d is about zero, must still
    // pass.
    if (ang > 1.0f && std::fabs(d) < 0.01f)
        return false;
    angle = d < 0.0f ? ang : -ang;
    return true;
}

float ConnectablePiece::GetSignedLinkDistance(mr::Ref<ConnectablePiece> a, mr::Ref<ConnectablePiece> b)
{
    if (!IsLive(a) || !IsLive(b))
        return 0.0f;
    // This also refreshes a's links and sight, so asking for the distance can change a's state.
    mr::Array<PointRef> pair = a->FindLinkPoints(b);
    if (!pair)
        return 0.0f;
    const Vector3 pointA = ConnectionPoint::Position(pair[0].Get());
    const Vector3 pointB = ConnectionPoint::Position(pair[1].Get());
    const float gap = Vector3::Distance(pointA, pointB);
    // Without a live main camera there is no telling which point is nearer, so the distance stays
    // positive.
    mr::Ref<OndrelEngine::Camera> camera = OndrelEngine::Camera::get_main();
    if (!IsLive(camera))
        return gap;
    return DistanceToCameraRaySquared(camera, pointA) < DistanceToCameraRaySquared(camera, pointB) ? -gap : gap;
}

Vector3 ConnectablePiece::GetAxis()
{
    mr::Ref<OndrelEngine::Transform> transform = get_transform();
    switch (axisMode)
    {
    case 1: return transform->get_forward();
    // Halfway between right and up; the sum is normalized because two perpendicular unit vectors
    // add up to a length of about 1.41.
    case 2: return Vector3::Normalize(transform->get_right() + transform->get_up());
    default: return transform->get_up();
    }
}

void ConnectablePiece::set_Children(mr::Ref<ChildList> value)
{
    // The value is dropped and only an error is logged, so get_Children goes on returning null
    // after a set.
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"ConnectablePiece: a piece owns no objects"_ms), mr::Ref<OndrelEngine::Object>(this));
}

void ConnectablePiece::InitializePoints()
{
    const int32_t count = points ? points.get_Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (IsLive(points[i].Get()))
            points[i].Get()->SetPiece(this);
    }
}

void ConnectablePiece::ctor()
{
    attachedElements = mr::New<System::Collections::Generic::List<mr::Ref<OndrelEngine::Component>>>();
    Base::ctor();
}

// Scores each linked piece by the cosine between two screen directions: from this piece to the
// other, and that of the motion. If the motion goes right (1,0), a piece at screen offset (3,4)
// scores 0.6, one at (5,0) scores 1 and wins, and one at (-2,0) scores -1 and is out.
mr::Ref<ConnectablePiece> ConnectablePiece::FindLinkedGroup(mr::Ref<LinkFilter> filter, Vector3 motion)
{
    mr::Ref<OndrelEngine::Camera> camera = OndrelEngine::Camera::get_main();
    if (!IsLive(camera))
        return nullptr;
    const Vector3 here = PositionOf(this);
    const Vector3 seen = camera->WorldToScreenPoint(here);
    Vector3 moved = camera->WorldToScreenPoint(here + motion) - seen;
    // Depth is cleared before normalizing; left in, it would take up part of the unit length and
    // skew the score.
    moved.z = 0.0f;
    moved = Vector3::Normalize(moved);
    mr::Ref<PieceList> linked = GetLinkedPieces(filter, false);
    mr::Ref<ConnectablePiece> best;
    float bestScore = 0.0f;
    for (int32_t i = 0; i < linked->get_Count(); ++i)
    {
        mr::Ref<ConnectablePiece> other = linked->get_Item(i);
        if (!IsLive(other) || other.get() == this)
            continue;
        Vector3 towards = camera->WorldToScreenPoint(PositionOf(other)) - seen;
        towards.z = 0.0f;
        const float score = Vector3::Dot(Vector3::Normalize(towards), moved);
        // The test for no best yet lets a first score of exactly 0 through, which the strict
        // comparison with the initial 0 would reject. After that a tie keeps the earlier piece.
        if (score >= 0.0f && (!best || score > bestScore))
        {
            best = other;
            bestScore = score;
        }
    }
    return best;
}

void ConnectablePiece::BeginMotion()
{
    ClearAllTransientLinks();
    inMotion = true;
}

void ConnectablePiece::EndMotion()
{
    inMotion = false;
    // The mark is cleared before the version moves on, so code that reacts to the new version
    // finds the piece at rest.
    if (mr::Ref<AppFlowManager> manager = ConnectionPoint::FlowManager())
        ++manager->linkVersion;
}

void ConnectablePiece::ClearAllTransientLinks()
{
    const int32_t count = points ? points.get_Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (IsLive(points[i].Get()))
            points[i].Get()->ClearTransientLinks();
    }
}

mr::Ref<ConnectablePiece::PieceList> ConnectablePiece::GetLinkedPieces(mr::Ref<LinkFilter> filter, bool refresh)
{
    const int32_t count = points ? points.get_Length() : 0;
    // Twice the count is a starting capacity, not a limit.
    mr::Ref<PieceList> result = mr::New<PieceList>(count * 2);
    // This has to run before the loop: with disablePointsInSight set it rewrites the isEnabled
    // flags that the loop reads, and stale flags would add or omit pieces.
    UpdateSight();
    for (int32_t i = 0; i < count; ++i)
    {
        PointRef point = points[i].Get();
        if (IsAliveOfItsType(point) && point->isEnabled)
            point->AppendLinkedPieces(*result, filter, refresh);
    }
    return result;
}

bool ConnectablePiece::UpdateSight()
{
    const int32_t count = points ? points.get_Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        PointRef point = points[i].Get();
        // Points after the first one in sight are not tested in this pass.
        if (IsAliveOfItsType(point) && point->TestLineOfSight(false))
        {
            SetAnyPointInSight(true);
            return true;
        }
    }
    SetAnyPointInSight(false);
    return false;
}

void ConnectablePiece::SetAnyPointInSight(bool flag)
{
    anyPointInSight = flag;
    // Without the setting the isEnabled flags are left alone. With it every live point is
    // overwritten, so a flag set by hand on one point does not last beyond the next sight update.
    if (!disablePointsInSight)
        return;
    const int32_t count = points ? points.get_Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (IsLive(points[i].Get()))
            points[i].Get()->isEnabled = !flag;
    }
}

// Calls GetLinkedPieces for its refresh alone and drops the list, then searches the links
// themselves, since the list names pieces but not the points that join them.
mr::Array<PointRef> ConnectablePiece::FindLinkPoints(mr::Ref<ConnectablePiece> other)
{
    if (!IsLive(other) || other.get() == this)
        return nullptr;
    (void)GetLinkedPieces(nullptr, true);
    const int32_t count = points ? points.get_Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        PointRef point = points[i].Get();
        if (!IsLive(point))
            continue;
        // Disabled points are searched too, though the refresh above passes over them, so a link
        // they still hold counts.
        for (int32_t l = 0; l < point->links->get_Count(); ++l)
        {
            PointRef end = point->links->get_Item(l)->Other(point);
            if (IsLive(end) && end->piece == other)
            {
                // The order is fixed: own point first. GetSignedLinkDistance takes its sign from
                // it.
                mr::Array<PointRef> pair = mr::Array<PointRef>::New(2);
                pair[0] = point;
                pair[1] = end;
                return pair;
            }
        }
    }
    return nullptr;
}

PointRef ConnectablePiece::GetPointFacing(Vector3 direction)
{
    PointRef best;
    // Starting at 0 with a strict comparison leaves out points behind or square to the direction,
    // so the result can be null. For direction (0.6,0.8,0), offsets (1,0,0), (0,1,0) and (-1,0,0)
    // give 0.6, 0.8 and -0.6, and the second wins. Offsets are not normalized here, so a longer
    // one scores higher.
    float bestDot = 0.0f;
    const int32_t count = points ? points.get_Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!IsLive(points[i].Get()))
            continue;
        const float dot = Vector3::Dot(points[i].Get()->GetOffsetFromPiece(), direction);
        if (dot > bestDot)
        {
            bestDot = dot;
            best = points[i].Get();
        }
    }
    return best;
}

mr::Ref<ConnectablePiece> ConnectablePiece::GetFacingLinkedPiece(mr::Ref<LinkFilter> filter, Vector3 direction)
{
    PointRef facing = GetPointFacing(direction);
    if (!facing)
        return nullptr;
    // Asks the facing point directly, so neither the piece's sight update nor the point's
    // isEnabled flag is consulted here. If several pieces are linked, the first in the list is
    // returned.
    mr::Ref<PieceList> linked = facing->GetLinkedPieces(filter, true);
    return linked->get_Count() > 0 ? linked->get_Item(0) : nullptr;
}

void ConnectablePiece::OnAttachEvent(mr::Ref<mr::Object> attached, int32_t kind, mr::Ref<mr::Object> source)
{
    // A leave event counts only from the current occupant. If B arrives before A's leave event
    // comes in, attachment is already B and A's event changes nothing. Kinds other than 0 and 2
    // are ignored.
    if (kind == 0)
        attachment = attached;
    else if (kind == 2 && attachment == attached)
        attachment = nullptr;
}

bool ConnectablePiece::HasTargetedPoint()
{
    const int32_t count = points ? points.get_Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (IsLive(points[i].Get()) && points[i].Get()->target)
            return true;
    }
    return false;
}

bool ConnectablePiece::AttachmentHasMode(int32_t mode)
{
    // An empty piece or an occupant that is not a WaypointWalker gives null here, and so false for
    // every mode.
    mr::Ref<WaypointWalker> walker = mr::As<WaypointWalker>(attachment);
    return walker && walker->get_Mode() == mode;
}

mr::Ref<ConnectablePiece::PointSequence> ConnectablePiece::GetPointsAfter(PointRef start)
{
    return mr::MakeSequence<&PointsAfterStart>(points, start);
}

mr::Array<mr::Ref<ConnectablePiece>> ConnectablePiece::GetLinkedPiecesArray()
{
    mr::Ref<mr::Object> owner = AppHelpers::AsTarget(mr::Ref<mr::Object>::FromObject(parent.ObjectStart()));
    // The other branch also covers an owner that is not an engine object, as there is no name to
    // log for it.
    if (mr::Ref<OndrelEngine::Object> named = mr::As<OndrelEngine::Object>(owner))
        OndrelEngine::Debug::Log(mr::Ref<mr::Object>(mr::String::Concat(u"ConnectablePiece owner: "_ms, named->get_name())), named);
    else
        OndrelEngine::Debug::Log(mr::Ref<mr::Object>(u"ConnectablePiece has no interaction target as owner"_ms), mr::Ref<OndrelEngine::Object>(this));
    return GetLinkedPieces(nullptr, true)->ToArray();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::ConnectablePiece, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ConnectablePiece").Implements<Brelloq::IParentLink>().Implements<Brelloq::IWalkerAnchor>();
    MR_METHOD(c, GetBasePoint, mr::Public).Virtual();
    MR_METHOD(c, GetSurfaceNormal, mr::Public).Virtual();
    MR_METHOD(c, GetAnchorAxis, mr::Public).Virtual();
    MR_METHOD(c, GetAnchorAxisMode, mr::Public).Virtual();
    MR_METHOD(c, GetAnchorFrame, mr::Public).Virtual();
    MR_FIELD(c, points, mr::Public);
    MR_FIELD(c, disablePointsInSight, mr::Public);
    // The fields marked NonSerialized are run-time state that is not saved with the scene; the
    // unmarked ones are its settings. A new field that holds state needs the mark as well.
    MR_FIELD(c, parent, mr::Private).NonSerialized();
    MR_FIELD(c, axisMode, mr::Public);
    MR_FIELD(c, liftDistance, mr::Public);
    MR_FIELD(c, attachment, mr::Private).NonSerialized();
    MR_FIELD(c, anyPointInSight, mr::Private).NonSerialized();
    MR_FIELD(c, attachedElements, mr::Public).NonSerialized();
    MR_FIELD(c, inMotion, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, get_Parent, mr::Public).Virtual();
    MR_METHOD(c, set_Parent, mr::Public).Virtual();
    MR_METHOD(c, get_Children, mr::Public).Virtual();
    MR_METHOD(c, set_Children, mr::Public).Virtual();
    MR_METHOD(c, Receive, mr::Public).Virtual();
    MR_METHOD(c, QueryItems, mr::Public).Virtual();
    MR_METHOD(c, OnAttachEvent, mr::Public).Virtual();
    MR_METHOD(c, InitializePoints, mr::Public);
    MR_METHOD(c, ClearAllTransientLinks, mr::Public);
    MR_METHOD(c, FindLinkedGroup, mr::Public);
    MR_METHOD(c, BeginMotion, mr::Public);
    MR_METHOD(c, EndMotion, mr::Public);
    MR_METHOD(c, GetLinkedPieces, mr::Public);
    MR_METHOD(c, UpdateSight, mr::Public);
    MR_METHOD(c, SetAnyPointInSight, mr::Public);
    MR_METHOD(c, FindLinkPoints, mr::Public);
    MR_METHOD(c, HasTargetedPoint, mr::Public);
    MR_METHOD(c, AttachmentHasMode, mr::Public);
    MR_METHOD(c, GetPointsAfter, mr::Public);
    MR_METHOD(c, GetLinkedPiecesArray, mr::Public);
}

/*
 * Keeps the links between one piece's point and the points of other pieces, and answers which
 * pieces lie across them. SetPiece stores the owner and makes the permanent link. A later query
 * compares linkStamp with the flow manager's linkVersion; when they differ, it drops the transient
 * links, has the proximity linker find new ones, and then walks the list. Dropping a link also
 * marks the far point stale, so a rebuild here can cause one there. The line-of-sight test reads
 * the same stamp, and finds what it hit by looking for pieces below the struck collider.
 */
#include "Game/Pieces/ConnectionPoint.h"

#include <limits>

#include "Game/App/AppFlowManager.h"
#include "Game/Pieces/ConnectablePiece.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Game/Util/VectorUtil.h"
#include "Game/World/LayerTable.h"
#include "Game/World/ParentLinks.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
namespace
{
using OndrelEngine::Vector3;

// The transform of an engine component (or null for anything else).
mr::Ref<OndrelEngine::Transform> TransformOfObject(mr::Ref<mr::Object> object)
{
    // The cast gives null for an object that is not a component, and IsLive then also screens out
    // a component whose engine object is gone.
    mr::Ref<OndrelEngine::Component> component = mr::As<OndrelEngine::Component>(object);
    return IsLive(component) ? component->get_transform() : nullptr;
}
} // namespace

void ConnectionPoint::ctor()
{
    // Two is only the starting capacity; the list grows when the linker finds more.
    links = mr::New<LinkList>(2);
    // Starting stale makes the first query look for transient links even when it does not ask for
    // a refresh.
    linkStamp = -1;
    isEnabled = true;
    gizmoSize = 0.065f;
    Base::ctor();
}

mr::Ref<AppFlowManager> ConnectionPoint::FlowManager()
{
    // Existence is asked first and the instance is then read straight from the storage, so a query
    // never brings a manager into being.
    if (!Singleton<AppFlowManager>::SingletonExists())
        return nullptr;
    mr::Ref<AppFlowManager> manager = Singleton<AppFlowManager>::StaticsStorage().instance;
    return IsAliveOfItsType(manager) ? manager : nullptr;
}

int32_t ConnectionPoint::get_AxisMode()
{
    return IsLive(piece) ? piece->axisMode : 0;
}

Vector3 ConnectionPoint::GetPieceUp()
{
    if (!IsLive(piece))
    {
        ObjectUtil::DescribeObject(mr::Ref<OndrelEngine::Object>(this), u"Connection point without a piece"_ms);
        return Vector3(0.0f, 1.0f, 0.0f);
    }
    return piece->get_transform()->get_up();
}

Vector3 ConnectionPoint::GetOffsetFromPiece()
{
    const Vector3 position = Position(this);
    // Without a piece the offset is zero, and so is the cross product GetTangent takes from it:
    // such a point has no tangent direction.
    return IsLive(piece) ? position - Position(piece) : Vector3();
}

mr::Ref<OndrelEngine::Transform> ConnectionPoint::GetPieceGrandparent()
{
    if (!IsLive(piece))
        return nullptr;
    mr::Ref<OndrelEngine::Transform> parent = piece->get_transform()->get_parent();
    // A piece at the root of the scene has no parent, so the answer is null there as well as
    // without a piece.
    return parent ? parent->get_parent() : nullptr;
}

Vector3 ConnectionPoint::GetPieceAxis()
{
    return IsLive(piece) ? piece->GetAxis() : Vector3(0.0f, 1.0f, 0.0f);
}

// The piece is stored before the target is checked, so a refused target costs only the link, and
// Describe can name the owner in the error. A repeated call, or two points that target each other,
// adds no second link, because AddLink recognises the same two ends in either order.
void ConnectionPoint::SetPiece(mr::Ref<ConnectablePiece> owner)
{
    piece = owner;
    if (!target)
        return;
    // A link whose two ends are one point, or two points of one piece, would make a piece its own
    // neighbour: refused.
    bool ownPiece = target.get() == this || (IsLive(target->piece) && target->piece == owner);
    // The target's own piece is known only once its SetPiece has run. For a sibling that is
    // registered later, the owner's point list has to be searched instead.
    if (!ownPiece && IsLive(owner) && owner->points)
    {
        for (int32_t i = 0; i < owner->points.get_Length() && !ownPiece; ++i)
            ownPiece = owner->points[i].Get() == target;
    }
    if (ownPiece)
    {
        OndrelEngine::Debug::LogError(
            mr::Ref<mr::Object>(mr::String::Concat(u"ConnectionPoint: the target is this point or a point of its own piece: "_ms, Describe())),
            mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    ConnectionLink::Create(this, target, true, false, 0.0f);
}

void ConnectionPoint::AddLink(mr::Ref<ConnectionLink> link)
{
    const int32_t count = links->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<ConnectionLink> held = links->get_Item(i);
        // The first link between two points stays: an equal newcomer can only raise it to
        // permanent, and its angle and coincident flag are dropped. A scene link met after a
        // proximity link therefore protects the held one from the next clearing.
        if (held->SameEnds(*link))
        {
            if (!held->permanent && link->permanent)
                held->permanent = true;
            return;
        }
    }
    links->Add(link);
}

void ConnectionPoint::ClearTransientLinks()
{
    // Walks from the end because RemoveAt shifts the later items down; a forward walk would skip
    // the link after each removed one.
    for (int32_t i = links->get_Count() - 1; i >= 0; --i)
    {
        mr::Ref<ConnectionLink> link = links->get_Item(i);
        if (link->permanent)
            continue;
        links->RemoveAt(i);
        mr::Ref<ConnectionPoint> other = link->Other(this);
        if (other && other.get() != this)
        {
            // Links compare by their ends, so this also finds an equal link that is a different
            // object, as when the far end kept its own.
            if (!other->links->Remove(link))
                OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"ConnectionPoint: the other end does not hold the link "_ms, link->ToString())),
                    mr::Ref<OndrelEngine::Object>(this));
            // The far point has lost a link without a rebuild of its own, so its next query must
            // look again.
            other->linkStamp = -1;
        }
        linkStamp = -1;
    }
}

void ConnectionPoint::AppendLinkedPieces(PieceList& result, mr::Ref<LinkFilter> filter, bool refresh)
{
    mr::Ref<AppFlowManager> manager = FlowManager();
    // Without a manager the version counts as 0: the first query clears the transient links, finds
    // no linker, and stamps 0, leaving the permanent links to be walked.
    const int32_t version = manager ? manager->linkVersion : 0;
    if (refresh || linkStamp != version)
    {
        ClearTransientLinks();
        if (manager && manager->proximityLinker)
        {
            manager->proximityLinker->LinkNear(this, nullptr, false);
            manager->proximityLinker->LinkOnScreen(this);
        }
        // Stamped last, since ClearTransientLinks sets the stamp to -1 whenever it removes a link;
        // an earlier stamp would be lost and each query would rebuild again.
        linkStamp = version;
    }
    // Counted after the rebuild, and once for the whole walk, so a filter must not remove links
    // from this point while it is being asked.
    const int32_t count = links->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<ConnectionLink> link = links->get_Item(i);
        mr::Ref<ConnectionPoint> other = link->Other(this);
        if (!IsAliveOfItsType(other))
            continue;
        if (filter && !filter->Invoke(other, link->angle))
            continue;
        // The same piece is added once for each link that leads to it; callers that need distinct
        // pieces must sift the list themselves.
        if (other->piece)
            result.Add(other->piece);
    }
}

mr::Ref<ConnectionPoint::PieceList> ConnectionPoint::GetLinkedPieces(mr::Ref<LinkFilter> filter, bool refresh)
{
    // The links may change in the rebuild; the list is sized for what is held now.
    mr::Ref<PieceList> result = mr::New<PieceList>(links->get_Count());
    AppendLinkedPieces(*result, filter, refresh);
    return result;
}

bool ConnectionPoint::TestLineOfSight(bool debug)
{
    mr::Ref<AppFlowManager> manager = FlowManager();
    const int32_t version = manager ? manager->linkVersion : 0;
    if (linkStamp == version)
        return inSight;
    // Cleared before the early exits, so a missing camera, a missing piece or a ray that strikes
    // nothing all count as out of sight.
    inSight = false;
    mr::Ref<OndrelEngine::Camera> camera = OndrelEngine::Camera::get_main();
    if (!IsLive(camera) || !IsLive(piece))
        return inSight;
    const Vector3 position = Position(this);
    // Aims a tenth of the way from the point to the piece's position, away from the rim: with the
    // point at x = 1 and the piece at x = 0, the ray goes through x = 0.9.
    const Vector3 aim = position + (Position(piece) - position) * 0.1f;
    const OndrelEngine::Ray ray = camera->ScreenPointToRay(camera->WorldToScreenPoint(aim));
    OndrelEngine::RaycastHit hit{};
    if (!sightSkip)
        sightSkip = mr::New<GameUtil::HitSkipTest>(mr::Bind<&ConnectionPoint::IsHitOnPieceAttachment>(mr::Ref<ConnectionPoint>(this)));
    // The skip test lets the ray pass over whatever occupies this piece, which would otherwise
    // hide the point beneath it.
    if (!GameUtil::RaycastFirst(sightSkip, ray, hit, LayerTable::get_rayMask(), std::numeric_limits<float>::infinity()))
        return inSight;
    if (debug)
    {
        OndrelEngine::Debug::DrawRay(ray.m_Origin, ray.m_Direction * 1000.0f, OndrelEngine::Color(1.0f, 0.0f, 0.0f, 1.0f), 10.0f);
        mr::Ref<OndrelEngine::Transform> struck = hit.get_transform();
        OndrelEngine::Debug::Log(mr::Ref<mr::Object>(mr::String::Concat(u"ConnectionPoint line of sight hits "_ms, struck ? struck->get_name() : u"(nothing)"_ms)),
            mr::Ref<OndrelEngine::Object>(struck));
    }
    mr::Ref<PieceList> under = FindPiecesUnder(mr::Ref<OndrelEngine::Component>(hit.get_collider()));
    // The collider counts as this piece only when the piece sits on an active direct child of the
    // collider's object.
    for (int32_t i = 0; i < under->get_Count() && !inSight; ++i)
        inSight = under->get_Item(i) == piece;
    return inSight;
}

bool ConnectionPoint::IsHitOnPieceAttachment(OndrelEngine::RaycastHit hit)
{
    if (!IsLive(piece) || !piece->attachment)
        return false;
    mr::Ref<OndrelEngine::Transform> attachmentTransform = TransformOfObject(piece->attachment);
    if (!attachmentTransform)
        return false;
    mr::Ref<PieceList> under = FindPiecesUnder(mr::Ref<OndrelEngine::Component>(hit.get_collider()));
    for (int32_t i = 0; i < under->get_Count(); ++i)
    {
        mr::Ref<mr::Object> owner = ParentLinks::GetParentOfType(mr::Ref<IParentLink>(under->get_Item(i)));
        // Transforms are compared rather than the objects themselves, so two different components
        // on one game object still match.
        if (owner && TransformOfObject(owner) == attachmentTransform)
            return true;
    }
    return false;
}

// The answer is never null: a missing component is logged and gives an empty list, so callers loop
// over it without a check.
mr::Ref<ConnectionPoint::PieceList> ConnectionPoint::FindPiecesUnder(mr::Ref<OndrelEngine::Component> component)
{
    mr::Ref<PieceList> found = mr::New<PieceList>();
    if (!IsLive(component))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"ConnectionPoint.FindPiecesUnder: the component is missing"_ms),
            mr::Ref<OndrelEngine::Object>(component));
        return found;
    }
    mr::Ref<OndrelEngine::Transform> transform = component->get_transform();
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<OndrelEngine::Transform> child = transform->GetChild(i);
        if (!child->get_gameObject()->get_activeInHierarchy())
            continue;
        if (mr::Ref<ConnectablePiece> childPiece = child->GetComponent<ConnectablePiece>(); IsLive(childPiece))
            found->Add(childPiece);
    }
    return found;
}

bool ConnectionPoint::RaysAgree(mr::Ref<System::Collections::Generic::List<mr::Ref<ConnectionPoint>>> points)
{
    const int32_t count = points ? points->get_Count() : 0;
    if (count < 2)
        return true;
    const OndrelEngine::Ray first = points->get_Item(0)->GetTangentRay();
    for (int32_t i = 1; i < count; ++i)
    {
        const OndrelEngine::Ray ray = points->get_Item(i)->GetTangentRay();
        // Points on opposite sides of their pieces have opposite tangents: with up (0,1,0), offset
        // (1,0,0) gives (0,0,-1) and offset (-1,0,0) gives (0,0,1). Both directions are tried so
        // that such a pair on one line still agrees.
        const OndrelEngine::Ray reversed(ray.m_Origin, ray.m_Direction * -1.0f);
        if (!RayUtil::SameRay(first, ray) && !RayUtil::SameRay(first, reversed))
            return false;
    }
    return true;
}

mr::String ConnectionPoint::Describe()
{
    if (!IsLive(piece))
        return mr::String::Concat(get_gameObject()->get_name(), u" (no piece)"_ms);
    return mr::String::Concat(get_gameObject()->get_name(), u" of "_ms, piece->get_gameObject()->get_name());
}

void ConnectionPoint::LogState()
{
    // Marking the point stale gets past the cached answer, so the ray is really cast and drawn. It
    // also makes the next link query rebuild.
    linkStamp = -1;
    TestLineOfSight(true);
    OndrelEngine::Debug::Log(mr::Ref<mr::Object>(mr::String::Concat(Describe(), inSight ? u": in sight"_ms : u": out of sight"_ms,
                                 isEnabled ? u", enabled"_ms : u", disabled"_ms)),
        mr::Ref<OndrelEngine::Object>(this));
}
} // namespace Brelloq

// The fields marked NonSerialized are run-time state, filled by the constructor, SetPiece and the
// queries; target, isEnabled, gizmoSize and linkOnScreen are the settings kept with the scene.
MR_DESCRIBE(Brelloq::ConnectionPoint, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ConnectionPoint").Implements<Brelloq::IWalkerAnchor>();
    MR_METHOD(c, GetBasePoint, mr::Public).Virtual();
    MR_METHOD(c, GetSurfaceNormal, mr::Public).Virtual();
    MR_METHOD(c, GetAnchorAxis, mr::Public).Virtual();
    MR_METHOD(c, GetAnchorAxisMode, mr::Public).Virtual();
    MR_METHOD(c, GetAnchorFrame, mr::Public).Virtual();
    MR_FIELD(c, links, mr::Private).NonSerialized();
    MR_FIELD(c, target, mr::Public);
    MR_FIELD(c, linkStamp, mr::Private).NonSerialized();
    MR_FIELD(c, piece, mr::Private).NonSerialized();
    MR_FIELD(c, isEnabled, mr::Public);
    MR_FIELD(c, inSight, mr::Private).NonSerialized();
    MR_FIELD(c, sightSkip, mr::Private).NonSerialized();
    MR_FIELD(c, gizmoSize, mr::Public);
    MR_FIELD(c, linkOnScreen, mr::Public);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, Piece);
    MR_PROPERTY_GET(c, AxisMode);
    MR_METHOD(c, SetPiece, mr::Public);
    MR_METHOD(c, AddLink, mr::Public);
    MR_METHOD(c, ClearTransientLinks, mr::Public);
    MR_METHOD(c, TestLineOfSight, mr::Public);
    MR_METHOD(c, IsHitOnPieceAttachment, mr::Public);
    MR_STATIC_METHOD(c, FindPiecesUnder, mr::Public);
    MR_STATIC_METHOD(c, RaysAgree, mr::Public);
    MR_METHOD(c, Describe, mr::Public);
    MR_METHOD(c, LogState, mr::Public);
}

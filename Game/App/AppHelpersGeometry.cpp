// The geometric operations of AppHelpers that the world-interaction code shares: attach positions
// on points and pieces, the pointer projected onto an anchor's plane, and link alignment.
#include <cmath>

#include "Game/App/AppHelpers.h"
#include "Game/Geometry/GeometryUtil.h"
#include "Game/Pieces/ConnectablePiece.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Walkers/WaypointWalker.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"

namespace Brelloq
{
using OndrelEngine::Vector3;

namespace
{
// A ray closer than this to the anchor's plane (|d . n|) gives no stable hit.
constexpr float kGrazingTolerance = 0.1f;

bool IsFinite(Vector3 v)
{
    // Infinities are rejected as well as NaN, and one bad component is enough.
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

mr::Ref<OndrelEngine::Transform> AppHelpers::GetTargetTransform(mr::Ref<mr::Object> target)
{
    return mr::Cast<OndrelEngine::Component>(target)->get_transform();
}

mr::Ref<OndrelEngine::GameObject> AppHelpers::GetTargetObject(mr::Ref<mr::Object> target)
{
    return mr::Cast<OndrelEngine::Component>(target)->get_gameObject();
}

Vector3 AppHelpers::GetAttachPosition(mr::Ref<IWalkerAnchor> anchor, mr::Ref<WaypointWalker> walker)
{
    const Vector3 base = anchor->GetBasePoint();
    switch (anchor->GetAnchorAxisMode())
    {
    case 2: return base + anchor->GetAnchorAxis() * walker->axisTwoStandoff;
    case 1:
    {
        const Vector3 raised = base + anchor->GetSurfaceNormal() * walker->axisOneStandoff;
        // The anchor is an interface reference, so the type test goes through the start of the
        // object behind it. With base (0,0,0), normal (0,1,0), axis (0,0,1) and a standoff of 0.2,
        // a connection point gives (0,0.2,0) and a piece (0,0.2,-0.5).
        if (mr::As<ConnectablePiece>(mr::Ref<mr::Object>::FromObject(anchor.ObjectStart())))
            return raised - anchor->GetAnchorAxis() * 0.5f;
        return raised;
    }
    default: return base;
    }
}

Vector3 AppHelpers::ToAnchorSpace(mr::Ref<IWalkerAnchor> anchor, Vector3 world)
{
    mr::Ref<OndrelEngine::Transform> frame = anchor->GetAnchorFrame();
    // An anchor at the top of the hierarchy has the world as its frame.
    return IsLive(frame) ? frame->InverseTransformPoint(world) : world;
}

Vector3 AppHelpers::GetLocalAttachPosition(mr::Ref<IWalkerAnchor> anchor, mr::Ref<WaypointWalker> walker)
{
    // The standoff is added in world space before the conversion, so the frame's scale divides it:
    // 0.2 along a unit axis becomes 0.1 under a frame scaled by 2.
    return ToAnchorSpace(anchor, GetAttachPosition(anchor, walker));
}

Vector3 AppHelpers::ProjectPointer(mr::Ref<IWalkerAnchor> anchor, mr::Ref<WaypointWalker> walker, Vector3 screenPoint)
{
    mr::Ref<OndrelEngine::Camera> camera = OndrelEngine::Camera::get_main();
    // A screen point that is no number has no ray; without a camera there is none either.
    if (!IsFinite(screenPoint) || !IsLive(camera))
        return GetLocalAttachPosition(anchor, walker);
    const OndrelEngine::Ray ray = camera->ScreenPointToRay(screenPoint);
    const Vector3 normal = anchor->GetSurfaceNormal();
    // Must come before the intersection, since a shallow ray hits very far away: with unit vectors
    // and |d . n| = 0.05, a camera 10 units off the plane would hit 200 units along the ray. The
    // limit of 0.1 is about 5.7 degrees.
    if (GeometryUtil::ArePerpendicular(ray.m_Direction, normal, kGrazingTolerance))
        return GetLocalAttachPosition(anchor, walker);
    Vector3 hit;
    // The plane passes through the attach position, not the base point, so a hit lies in the same
    // plane as the position the fallbacks above return.
    if (!GeometryUtil::IntersectRayPlane(hit, ray.m_Origin, ray.m_Direction, GetAttachPosition(anchor, walker), normal))
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"AppHelpers: the pointer ray does not meet the anchor's plane"_ms));
    return ToAnchorSpace(anchor, hit);
}

mr::Ref<ConnectablePiece> AppHelpers::AsPiece(mr::Ref<mr::Object> object)
{
    if (mr::Ref<ConnectablePiece> piece = mr::As<ConnectablePiece>(object))
        return piece;
    // The point's piece is handed back as it stands, without a log even when it is null, so
    // callers still have to test the result.
    if (mr::Ref<ConnectionPoint> point = mr::As<ConnectionPoint>(object))
        return point->piece;
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"AppHelpers: neither a piece nor a connection point"_ms), mr::As<OndrelEngine::Object>(object));
    return nullptr;
}

float AppHelpers::GetAlignment(mr::Ref<mr::Object> a, mr::Ref<mr::Object> b)
{
    // Both arguments are resolved before either is tested, so two unsuitable objects log two
    // errors.
    mr::Ref<ConnectablePiece> pieceA = AsPiece(a);
    mr::Ref<ConnectablePiece> pieceB = AsPiece(b);
    if (!IsLive(pieceA) || !IsLive(pieceB))
        return kUnlinkedAlignment;
    // Null when the pieces share no link, hence the test before the pair is indexed.
    mr::Array<mr::Ref<ConnectionPoint>> pair = pieceA->FindLinkPoints(pieceB);
    if (!pair)
        return kUnlinkedAlignment;
    // Measuring into a separate variable keeps anything a failed TryGetAlignment wrote away from
    // the caller: a linked pair that cannot be measured answers kUnlinkedAlignment, just like an
    // unlinked one.
    float angle = kUnlinkedAlignment;
    float measured = 0.0f;
    if (ConnectablePiece::TryGetAlignment(pair[0].Get(), pair[1].Get(), measured, false))
        angle = measured;
    return angle;
}
} // namespace Brelloq

/*
 * Finds the pieces under a screen position and creates links between connection points that lie
 * close together in the world or on screen. Pick tries an exact ray first and then a wider sweep,
 * with CheckHit judging each hit through the shared PickCapture. SetGroups stores the scene's
 * pieces, which LinkAll and the first stage of LinkOnScreen walk, so it has to run before them.
 * World links go from LinkAll through LinkGroups and LinkNear to LinkToPiece, while LinkOnScreen
 * falls back to LinkBehind. The filter delegates are made on first use and kept in the statics,
 * shared by all instances.
 */
#include "Game/Picking/PointerSelection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Game/World/LayerTable.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Screen.h"

namespace Brelloq
{
namespace
{
using OndrelEngine::RaycastHit;
using OndrelEngine::Vector3;
constexpr float kUnbounded = std::numeric_limits<float>::infinity();

Vector3 PositionOf(mr::Ref<OndrelEngine::Component> component)
{
    return component->get_transform()->get_position();
}

// The grandparent of a piece's transform, or null.
mr::Ref<OndrelEngine::Transform> GrandparentTransform(mr::Ref<ConnectablePiece> piece)
{
    mr::Ref<OndrelEngine::Transform> parent = piece->get_transform()->get_parent();
    return parent ? parent->get_parent() : nullptr;
}

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float SquaredScreenDistance(OndrelEngine::Camera& camera, const RaycastHit& hit, float x, float y)
{
    mr::Ref<OndrelEngine::Transform> transform = hit.get_transform();
    // A hit without a transform sorts behind every hit that has a finite distance, but is still
    // tried.
    if (!transform)
        return kUnbounded;
    // Measures to the projected origin of the object that was hit, not to the spot where the sweep
    // touched it. The square root is left out because the value is only used for ordering.
    const Vector3 screen = camera.WorldToScreenPoint(transform->get_position());
    const float dx = screen.x - x;
    const float dy = screen.y - y;
    return dx * dx + dy * dy;
}
} // namespace

void PointerSelection::ctor()
{
    Base::ctor();
    listedGroups = mr::New<PieceList>();
    spareGroups = mr::New<PieceList>();
}

mr::Ref<PointerSelection::PieceList> PointerSelection::Pick(mr::Ref<PieceTest> predicate, float x, float y)
{
    mr::Ref<PickCapture> capture = mr::New<PickCapture>();
    capture->x = x;
    capture->y = y;
    capture->predicate = predicate;
    capture->owner = this;
    capture->camera = OndrelEngine::Camera::get_main();
    mr::Ref<OndrelEngine::Camera> camera = capture->camera;
    // Checked before the position, so a scene without a main camera raises even for a press
    // outside the screen.
    if (!camera)
        mr::ThrowNullReference();
    if (!std::isfinite(x) || !std::isfinite(y))
    {
        // A position that is not a number would reach the queries as a NaN ray.
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"PointerSelection.Pick: the screen position is not a finite number"_ms));
        return mr::New<PieceList>();
    }
    // Positions exactly on the border count as inside. This exit and the two for unusable input
    // answer with an empty list, whereas a pick that ran and found nothing answers with null.
    if (x < 0.0f || y < 0.0f || x > static_cast<float>(OndrelEngine::Screen::get_width()) || y > static_cast<float>(OndrelEngine::Screen::get_height()))
        return mr::New<PieceList>();

    const OndrelEngine::Ray ray = camera->ScreenPointToRay(Vector3(x, y, 0.0f));
    // A degenerate view (an orthographic size of 0) has no ray through the position; the camera
    // has said so, and no query is made with what it answered.
    if (!IsFinite(ray.m_Origin) || !IsFinite(ray.m_Direction))
        return mr::New<PieceList>();
    capture->result = nullptr;
    const int32_t mask = LayerTable::get_pickMask();
    RaycastHit hit{};
    // What lies exactly under the pointer wins. If that hit is rejected by CheckHit, the search
    // goes on to the sweep instead of ending here.
    if (OndrelEngine::Physics::Raycast(ray, hit, kUnbounded, mask) && CheckHit(capture, hit))
        return capture->result;

    const float size = camera->get_orthographicSize();
    // The orthographic size is half the view's height, so size + size is the full height and the
    // radius stays the same share of the view at every zoom. A size of 5 gives 10 times the
    // factor.
    const float radius = (size + size) * kSweepFactor;
    mr::Array<RaycastHit> hits = OndrelEngine::Physics::SphereSweepAll(ray, radius, kUnbounded, mask);
    const int32_t count = hits ? hits.get_Length() : 0;
    // Nearest on screen first; hits at equal distances keep the order the query gave them.
    std::vector<std::pair<float, int32_t>> order;
    order.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        order.emplace_back(SquaredScreenDistance(*camera, hits[i], x, y), i);
    // Only distances are compared. With the default pair ordering replaced, equal distances rely
    // on the stable sort to stay in query order.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [distance, index] : order)
    {
        if (CheckHit(capture, hits[index]))
            return capture->result;
    }
    // Returns null and not capture->result, which may still hold the list of the last rejected
    // hit.
    return nullptr;
}

// Judges one hit and leaves its pieces in capture->result. The list is stored before the tests, so
// it is an answer only when this returns true.
bool PointerSelection::CheckHit(mr::Ref<PickCapture> capture, RaycastHit hit)
{
    mr::Ref<OndrelEngine::Collider> collider = hit.get_collider();
    capture->result = ConnectionPoint::FindPiecesUnder(mr::Ref<OndrelEngine::Component>(collider));
    mr::Ref<PieceList> pieces = capture->result;
    if (!pieces || pieces->get_Count() == 0)
        return false;
    // Only the first piece decides whether the collider is in sight.
    mr::Ref<ConnectablePiece> first = pieces->get_Item(0);
    // Runs before the predicate: if the first piece is dead or out of sight, the whole hit is
    // rejected, whatever the other pieces are.
    if (!IsLive(first) || !first->UpdateSight())
        return false;
    for (int32_t i = 0; i < pieces->get_Count(); ++i)
    {
        mr::Ref<ConnectablePiece> piece = pieces->get_Item(i);
        // One live piece that passes is enough, and the caller then receives the whole list,
        // including pieces the predicate was not asked about or refused. A null predicate accepts
        // any live piece.
        if (IsLive(piece) && (!capture->predicate || capture->predicate->Invoke(piece)))
            return true;
    }
    return false;
}

void PointerSelection::SetGroups(mr::Array<mr::Ref<ConnectablePiece>> groups)
{
    allGroups = groups;
    const int32_t count = groups ? groups.get_Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // Each entry is used without a check, so the array must not contain null.
        mr::Ref<ConnectablePiece> piece = groups[i].Get();
        piece->InitializePoints();
        if (piece->disablePointsInSight)
            listedGroups->Add(piece);
    }
}

void PointerSelection::LinkAll()
{
    Statics& statics = S();
    if (!statics.unattachedFilter)
        statics.unattachedFilter = mr::New<PieceTest>(mr::FromLambda([](mr::Ref<ConnectablePiece> piece) { return !piece->attachment; }));
    const int32_t count = allGroups ? allGroups.get_Length() : 0;
    // Sized for the case where every piece is free, so adding never has to grow the list.
    mr::Ref<PieceList> free = mr::New<PieceList>(count);
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<ConnectablePiece> piece = allGroups[i].Get();
        if (IsLive(piece) && statics.unattachedFilter->Invoke(piece))
            free->Add(piece);
    }
    // The free list serves as both the starting pieces and the allowed partners, so an attached
    // piece is not linked from either side.
    LinkGroups(free);
}

void PointerSelection::LinkGroups(mr::Ref<PieceList> groups)
{
    const int32_t count = groups ? groups->get_Count() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<ConnectablePiece> piece = groups->get_Item(i);
        if (!IsLive(piece))
            continue;
        mr::Array<mr::Ref<ConnectionPoint>> points = piece->points;
        const int32_t pointCount = points.get_Length(); // a piece without its array: NullReferenceException
        for (int32_t p = 0; p < pointCount; ++p)
        {
            // These links are permanent, unlike those made by LinkOnScreen and LinkBehind.
            if (mr::Ref<ConnectionPoint> point = points[p].Get(); IsLive(point))
                LinkNear(point, groups, true);
        }
    }
}

void PointerSelection::LinkToPiece(mr::Ref<ConnectionPoint> point, mr::Ref<ConnectablePiece> other, bool permanent)
{
    const Vector3 position = PositionOf(point);
    const float limit = S().linkProximityLimit;
    mr::Array<mr::Ref<ConnectionPoint>> points = other->points;
    const int32_t count = points ? points.get_Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<ConnectionPoint> candidate = points[i].Get();
        if (!IsLive(candidate))
            continue;
        // The limit is compared with a squared distance, which saves the root: a limit of 0.04
        // would mean points closer than 0.2 units. A point exactly at the limit is refused.
        if (Vector3::SqrMagnitude(PositionOf(candidate) - position) >= limit)
            continue;
        float angle = -1.0f;
        // Being close is not enough; the two points must also align. The angle goes in as -1 and
        // is passed on to the link as the alignment test leaves it.
        if (ConnectablePiece::TryGetAlignment(point, candidate, angle, false))
            ConnectionLink::Create(point, candidate, permanent, false, angle);
    }
}

void PointerSelection::LinkNear(mr::Ref<ConnectionPoint> point, mr::Ref<PieceList> allowedGroups, bool permanent)
{
    if (!IsLive(point))
        return;
    // The sphere is only a coarse search for nearby colliders. LinkToPiece then measures the
    // distance from point to point.
    mr::Array<mr::Ref<OndrelEngine::Collider>> colliders = OndrelEngine::Physics::OverlapSphere(PositionOf(point), kNearRadius, LayerTable::get_pickMask());
    const int32_t count = colliders ? colliders.get_Length() : 0;
    for (int32_t c = 0; c < count; ++c)
    {
        mr::Ref<OndrelEngine::Collider> collider = colliders[c];
        if (!IsLive(collider))
            continue;
        mr::Ref<PieceList> pieces = ConnectionPoint::FindPiecesUnder(mr::Ref<OndrelEngine::Component>(collider));
        for (int32_t g = 0; g < pieces->get_Count(); ++g)
        {
            mr::Ref<ConnectablePiece> other = pieces->get_Item(g);
            // A point's own piece usually has colliders within reach, so without this test the
            // point could be linked to its own piece.
            if (!IsLive(other) || other == point->piece)
                continue;
            // A null list means no restriction, while an empty one allows no partner at all.
            if (allowedGroups && !allowedGroups->Contains(other))
                continue;
            LinkToPiece(point, other, permanent);
        }
    }
}

bool PointerSelection::PassesScreenFilter(mr::Ref<ConnectionPoint> point)
{
    // Points marked for screen linking pass without a look at the camera. Others need a piece in
    // axis mode 2 and an up axis nearly at right angles to the view: the dot product is 0 when
    // perpendicular and 1 in size when the axis runs along the view.
    if (point->linkOnScreen)
        return true;
    if (!IsLive(point->piece) || point->piece->axisMode != 2)
        return false;
    mr::Ref<OndrelEngine::Camera> camera = OndrelEngine::Camera::get_main();
    const Vector3 forward = camera->get_transform()->get_forward(); // no main camera: NullReferenceException
    const Vector3 up = point->get_transform()->get_up();
    return std::fabs(Vector3::Dot(forward, up)) < kEdgeOnLimit;
}

void PointerSelection::LinkOnScreen(mr::Ref<ConnectionPoint> point)
{
    if (!IsLive(point))
        return;
    Statics& statics = S();
    if (!statics.screenPointFilter)
        statics.screenPointFilter = mr::New<PointTest>(mr::Bind<&PointerSelection::PassesScreenFilter>());
    mr::Ref<OndrelEngine::Camera> camera = OndrelEngine::Camera::get_main();
    if (!camera)
        mr::ThrowNullReference();
    // First stage: look for a partner at nearly the same place on screen, whatever its depth. If
    // the point fails the filter or no partner is near enough, control goes on to the
    // line-of-sight stage below.
    if (statics.screenPointFilter->Invoke(point))
    {
        const float size = camera->get_orthographicSize();
        const Vector3 own = size != 0.0f ? camera->WorldToViewportPoint(PositionOf(point)) : Vector3();
        const int32_t groupCount = allGroups ? allGroups.get_Length() : 0;
        for (int32_t g = 0; g < groupCount; ++g)
        {
            mr::Ref<ConnectablePiece> other = allGroups[g].Get();
            if (!IsLive(other) || other == point->piece || !other->points)
                continue;
            for (int32_t p = 0; p < other->points.get_Length(); ++p)
            {
                mr::Ref<ConnectionPoint> candidate = other->points[p].Get();
                // The candidate has to pass the same filter as the point itself, so both ends are
                // fit for screen linking.
                if (!IsLive(candidate) || !statics.screenPointFilter->Invoke(candidate))
                    continue;
                // The distance in viewport units scaled by the view's size: 0 for a view of size 0,
                // whose projection is degenerate.
                float distance = 0.0f;
                if (size != 0.0f)
                {
                    const Vector3 seen = camera->WorldToViewportPoint(PositionOf(candidate));
                    const float dx = seen.x - own.x;
                    const float dy = seen.y - own.y;
                    // For offsets of 0.03 and 0.04 in a view of size 10, the root is 0.05 and the
                    // distance 0.5. Both axes are scaled alike, so the view's aspect ratio is not
                    // taken into account.
                    distance = std::sqrt(dx * dx + dy * dy) * size;
                }
                // The first candidate within the distance is taken, not the nearest, so the order
                // of allGroups and of each piece's points decides. Returning here also keeps
                // LinkBehind from adding a second link.
                if (distance < kScreenLinkDistance)
                {
                    ConnectionLink::Create(point, candidate, false, true, 0.0f);
                    return;
                }
            }
        }
    }
    if (point->TestLineOfSight(false))
        LinkBehind(point, camera);
}

// Second stage of LinkOnScreen: casts a ray from the camera through a spot beside the point and
// links to the pieces it meets, however far in front or behind they are.
void PointerSelection::LinkBehind(mr::Ref<ConnectionPoint> point, mr::Ref<OndrelEngine::Camera> camera)
{
    const Vector3 position = PositionOf(point);
    // The probe is moved along the point's offset from its piece, so the ray aims beside the point
    // and not straight through it.
    const Vector3 probe = position + point->GetOffsetFromPiece() * kProbeFactor;
    const OndrelEngine::Ray ray = camera->ScreenPointToRay(camera->WorldToScreenPoint(probe));
    RaycastHit hit{};
    // The skip test is bound to this point, so which hits the ray passes over depends on the point
    // being linked.
    mr::Ref<GameUtil::HitSkipTest> skip = mr::New<GameUtil::HitSkipTest>(mr::Bind<&ConnectionPoint::IsHitOnPieceAttachment>(point));
    if (!GameUtil::RaycastFirst(skip, ray, hit, LayerTable::get_pickMask(), kUnbounded))
        return;
    const Vector3 forward = camera->get_transform()->get_forward();
    const float limit = S().linkProximityLimit;
    mr::Ref<PieceList> pieces = ConnectionPoint::FindPiecesUnder(mr::Ref<OndrelEngine::Component>(hit.get_collider()));
    for (int32_t g = 0; g < pieces->get_Count(); ++g)
    {
        mr::Ref<ConnectablePiece> other = pieces->get_Item(g);
        if (!IsLive(other) || other == point->piece || !other->points)
            continue;
        for (int32_t p = 0; p < other->points.get_Length(); ++p)
        {
            mr::Ref<ConnectionPoint> candidate = other->points[p].Get();
            if (!IsLive(candidate))
                continue;
            const Vector3 offset = position - PositionOf(candidate);
            // Removes the part of the offset that runs along the view. With forward (0, 0, 1) and
            // offset (0.1, 0.2, 5), the dot product is 5 and (0.1, 0.2, 0) remains, whose squared
            // length is 0.05; the depth of 5 does not count. This relies on forward having length
            // 1.
            const Vector3 planar = offset - forward * Vector3::Dot(offset, forward);
            float angle = -1.0f;
            // Unlike the first stage, the loop goes on after a link, so one point can be linked to
            // several candidates here.
            if (Vector3::SqrMagnitude(planar) < limit && ConnectablePiece::TryGetAlignment(point, candidate, angle, false))
                ConnectionLink::Create(point, candidate, false, true, angle);
        }
    }
}

void PointerSelection::ClearLinks(mr::Ref<PieceList> groups)
{
    const int32_t count = groups ? groups->get_Count() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (mr::Ref<ConnectablePiece> piece = groups->get_Item(i); IsLive(piece))
            piece->ClearAllTransientLinks();
    }
}

mr::Ref<PointerSelection::PieceList> PointerSelection::MergeCoincident(mr::Ref<PieceList> groups)
{
    Statics& statics = S();
    // Testing for life first matters, because the second half calls into the piece.
    if (!statics.mergeTest)
        statics.mergeTest = mr::New<PieceTest>(mr::FromLambda([](mr::Ref<ConnectablePiece> piece) { return IsLive(piece) && piece->get_isActiveAndEnabled(); }));
    const int32_t count = groups ? groups->get_Count() : 0;
    mr::Ref<PieceList> merged = mr::New<PieceList>(count);
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<ConnectablePiece> g = groups->get_Item(i);
        bool coincident = false;
        // Entries that are null, destroyed or inactive skip the comparison and stay in the result.
        // They are not compared against either, so they cannot cause another piece to be left out.
        if (statics.mergeTest->Invoke(g))
        {
            mr::Ref<OndrelEngine::Transform> own = GrandparentTransform(g);
            // A piece without a grandparent transform has no position to compare, so the loop does
            // not run and the piece is kept.
            for (int32_t j = 0; j < count && !coincident && own; ++j)
            {
                mr::Ref<ConnectablePiece> d = groups->get_Item(j);
                if (j == i || !statics.mergeTest->Invoke(d))
                    continue;
                mr::Ref<OndrelEngine::Transform> other = GrandparentTransform(d);
                // Pieces under the same grandparent are at distance 0 by nature, so they are
                // excluded from the comparison; only different grandparents closer than
                // kMergeDistance count.
                coincident = other && other != own && Vector3::Distance(other->get_position(), own->get_position()) < kMergeDistance;
            }
        }
        if (!coincident)
            merged->Add(g);
    }
    return merged;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::PickCapture, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PickCapture");
    MR_FIELD(c, x, mr::Public);
    MR_FIELD(c, y, mr::Public);
    MR_FIELD(c, camera, mr::Public);
    MR_FIELD(c, predicate, mr::Public);
    MR_FIELD(c, result, mr::Public);
    MR_FIELD(c, owner, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::PointerSelection, c)
{
    // LinkToPiece and LinkBehind have no entry here; they are reached only from the C++ methods
    // above.
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PointerSelection");
    MR_FIELD(c, allGroups, mr::Private);
    MR_FIELD(c, listedGroups, mr::Private);
    MR_FIELD(c, spareGroups, mr::Private);
    MR_STATIC_FIELD(c, linkProximityLimit, mr::Private);
    MR_STATIC_FIELD(c, unattachedFilter, mr::Private);
    MR_STATIC_FIELD(c, mergeTest, mr::Private);
    MR_STATIC_FIELD(c, screenPointFilter, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, LinkProximityLimit);
    MR_METHOD(c, Pick, mr::Public).Virtual();
    MR_METHOD(c, SetGroups, mr::Public).Virtual();
    MR_METHOD(c, LinkAll, mr::Public).Virtual();
    MR_METHOD(c, LinkGroups, mr::Public).Virtual();
    MR_METHOD(c, LinkNear, mr::Public).Virtual();
    MR_METHOD(c, LinkOnScreen, mr::Public).Virtual();
    MR_METHOD(c, ClearLinks, mr::Public);
    MR_STATIC_METHOD(c, MergeCoincident, mr::Public);
    MR_STATIC_METHOD(c, CheckHit, mr::Private);
    MR_STATIC_METHOD(c, PassesScreenFilter, mr::Public);
}

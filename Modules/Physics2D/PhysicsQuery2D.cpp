/*
 * Answers point, segment and 3D ray queries against the 2D physics world. Each entry point rejects
 * unusable input, pulls pending transform edits into the world, then lets the engine report
 * candidate fixtures to a callback object that filters them and appends at most one entry per
 * collider. Results go behind what the caller's array already holds, and only that new tail is
 * sorted and counted. The 3D ray builds on the segment cast: it casts its XY projection, then
 * checks each hit collider at its own depth.
 */
#include "Modules/Physics2D/PhysicsQuery2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Engine/b2Body.h"
#include "Modules/Physics2D/Engine/b2Fixture.h"
#include "Modules/Physics2D/Engine/b2World.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace PhysicsQuery2DDetail
{
constexpr float kRadiansToDegrees = 57.29578f;
// Squared length at or below which a segment counts as a point. It is compared with squared
// lengths, so no square root is needed to decide.
constexpr float kMinSegmentSquared = 1.4210855e-14f; // (2^-23)^2
// Stands in for an infinite distance, because infinity times a zero direction component would give
// NaN end points.
constexpr float kUnlimitedDistance = 100000.0f;
constexpr float kParallelTolerance = 0.000001f;

// The 2D world has no depth, so Z comes from the transform; a collider without a GameObject or
// transform counts as lying at 0.
float ColliderZ(const Collider2D& collider)
{
    const Transform* t = collider.GetGameObject() != nullptr ? collider.GetGameObject()->QueryTransform() : nullptr;
    return t != nullptr ? const_cast<Transform*>(t)->GetPosition().z : 0.0f;
}

uint32_t ColliderLayer(const Collider2D& collider)
{
    return collider.GetGameObject() != nullptr ? collider.GetGameObject()->GetLayer() : 0;
}

// Inside or outside [low, high]; the filter's outside flag picks which side is kept.
bool RejectedByRange(float value, float low, float high, bool keepOutside)
{
    // Both bounds count as inside. For the range 0 to 10, the value 5 is kept normally and
    // rejected with keepOutside set; 12 is the reverse. Needs low <= high, which Normalize
    // establishes.
    const bool outside = value > high || value < low;
    return outside != keepOutside;
}

bool PassesLayerAndDepth(const ContactFilter2D& filter, const Collider2D& collider)
{
    if (filter.useLayerMask)
    {
        const uint32_t layer = ColliderLayer(collider);
        // The layer is tested against 32 first because shifting a 32-bit value by 32 or more is
        // undefined. The mask is cast to unsigned so that layer 31, the sign bit, works like the
        // others.
        if (layer >= 32 || (static_cast<uint32_t>(filter.layerMask) & (1u << layer)) == 0)
            return false;
    }
    if (filter.useDepth && RejectedByRange(ColliderZ(collider), filter.minDepth, filter.maxDepth, filter.useOutsideDepth))
        return false;
    return true;
}

// Solid fixtures always pass. A sensor needs both the filter's flag and the global setting, so a
// filter can't bring triggers back once the setting turns them off.
bool PassesTriggerRule(const ContactFilter2D& filter, const physics2d::b2Fixture& fixture)
{
    return !fixture.IsSensor() || (filter.useTriggers && GetPhysics2DSettingsValues().queriesHitTriggers);
}

bool Finite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The entry points call this before they dereference the manager and its world, so it must stay
// ahead of those uses.
bool WorldReady()
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    return manager != nullptr && !manager->IsWorldEmpty();
}

// Must run before the engine query, or colliders whose transforms were just edited would be tested
// at their old poses.
void AutoSync()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->AutoSyncTransforms();
}
} // namespace PhysicsQuery2DDetail

// Repairs the bounds so that the range tests can rely on finite, ordered values. The queries run
// it on their own copy, leaving the caller's filter as it was.
void ContactFilter2D::Normalize()
{
    // Infinite (or NaN) bounds open the range to the whole float line.
    if (!std::isfinite(minDepth))
        minDepth = -kMaxDepth;
    if (!std::isfinite(maxDepth))
        maxDepth = kMaxDepth;
    // Reversed bounds are accepted and swapped; GetRayIntersection depends on this for rays that
    // point toward negative Z.
    if (minDepth > maxDepth)
        std::swap(minDepth, maxDepth);

    // Out-of-range angles are clamped, not wrapped: -30 becomes 0 and 400 becomes the upper limit.
    // A non-finite minimum opens the range downward, a non-finite maximum upward.
    if (!std::isfinite(minNormalAngle) || minNormalAngle < 0.0f)
        minNormalAngle = 0.0f;
    else
        minNormalAngle = std::min(minNormalAngle, kNormalAngleUpperLimit);
    if (!std::isfinite(maxNormalAngle))
        maxNormalAngle = kNormalAngleUpperLimit;
    else if (maxNormalAngle < 0.0f)
        maxNormalAngle = 0.0f;
    else
        maxNormalAngle = std::min(maxNormalAngle, kNormalAngleUpperLimit);
    if (minNormalAngle > maxNormalAngle)
        std::swap(minNormalAngle, maxNormalAngle);
}

// The return value steers the engine's cast: -1 skips this fixture, 1 goes on with the full
// segment. The segment is never shortened to the nearest hit, so colliders behind it are reported
// too.
float Raycast2DQuery::ReportFixture(physics2d::b2Fixture* fixture, const physics2d::b2Vec2& point, const physics2d::b2Vec2& normal,
    float fraction)
{
    using namespace PhysicsQuery2DDetail;
    Collider2D* collider = static_cast<Collider2D*>(fixture->GetUserData());
    if (collider == nullptr || !PassesTriggerRule(m_Filter, *fixture))
        return -1.0f;
    if (collider == m_Ignore)
        return 1.0f;
    if (!PassesLayerAndDepth(m_Filter, *collider))
        return -1.0f;
    if (m_Filter.useNormalAngle)
    {
        float angle = std::atan2(normal.y, normal.x) * kRadiansToDegrees;
        const float limit = ContactFilter2D::kNormalAngleUpperLimit;
        // atan2 gives -180 to 180, while the filter's range starts at 0. Subtracting the floored
        // multiple lifts negative angles: -90 divided by the limit floors to -1, giving the limit
        // minus 90.
        angle -= limit * std::floor(angle / limit);
        const float low = std::clamp(m_Filter.minNormalAngle, 0.0f, limit);
        const float high = std::clamp(m_Filter.maxNormalAngle, 0.0f, limit);
        if (RejectedByRange(angle, low, high, m_Filter.useOutsideNormalAngle))
            return -1.0f;
    }
    RaycastHit2DRecord hit;
    hit.centroid = hit.point = Vector2f(point.x, point.y);
    hit.normal = Vector2f(normal.x, normal.y);
    hit.fraction = fraction;
    const float dx = point.x - m_Origin.x, dy = point.y - m_Origin.y;
    hit.distance = fraction > 0.0f ? std::sqrt(dx * dx + dy * dy) : 0.0f;
    hit.collider = collider;
    // A collider can own several fixtures, and the engine reports them in no order of distance, so
    // the smallest fraction wins. The search starts at m_First to leave hits from before this
    // query untouched.
    for (size_t i = m_First; i < m_Results.size(); ++i)
    {
        RaycastHit2DRecord& existing = m_Results[i];
        if (existing.collider == collider)
        {
            if (fraction < existing.fraction)
                existing = hit;
            return 1.0f;
        }
    }
    m_Results.push_back(hit);
    return 1.0f;
}

// Returning true keeps the engine's query going, so a rejected or recorded fixture does not end
// the search.
bool Overlap2DQueryBase::ReportFixture(physics2d::b2Fixture* fixture)
{
    using namespace PhysicsQuery2DDetail;
    Collider2D* collider = static_cast<Collider2D*>(fixture->GetUserData());
    if (collider == nullptr || !PassesTriggerRule(m_Filter, *fixture))
        return true;
    if (collider == m_Ignore || (m_IgnoreBody != nullptr && fixture->GetBody() == m_IgnoreBody))
        return true;
    if (!PassesLayerAndDepth(m_Filter, *collider))
        return true;
    // Avoids a second entry for a collider with several fixtures. The search covers the whole
    // array, so a collider the caller already had in it is neither added nor counted again. A
    // fixture that missed leaves no entry, so the collider's next fixture still gets its test.
    if (std::find(m_Results.begin(), m_Results.end(), collider) != m_Results.end())
        return true;
    if (TestShape(*fixture))
        m_Results.push_back(collider);
    return true;
}

// A box of zero size is enough to find candidates; TestShape then decides on the exact shape,
// since a bounding box can contain the point when the shape does not.
physics2d::b2AABB OverlapPointQuery2D::GetQueryBox() const
{
    physics2d::b2AABB box;
    box.lowerBound = physics2d::b2Vec2(m_Point.x, m_Point.y);
    box.upperBound = box.lowerBound;
    return box;
}

bool OverlapPointQuery2D::TestShape(physics2d::b2Fixture& fixture) const
{
    return fixture.GetShape()->TestPoint(fixture.GetBody()->GetTransform(), physics2d::b2Vec2(m_Point.x, m_Point.y));
}

int PhysicsQuery2D::OverlapPoint(const Vector2f& point, const ContactFilter2D& filter, const Collider2D* ignore,
    dynamic_array<Collider2D*>& results, const Rigidbody2D* ignoreBody)
{
    using namespace PhysicsQuery2DDetail;
    if (!WorldReady() || !Finite(point))
        return 0;
    AutoSync();
    ContactFilter2D normalized = filter;
    normalized.Normalize();
    const size_t first = results.size();
    OverlapPointQuery2D query(point, normalized, ignore, ignoreBody != nullptr ? ignoreBody->GetBody() : nullptr, results);
    GetPhysicsManager2D()->GetWorld()->QueryAABB(&query, query.GetQueryBox());
    // Orders the new colliders by ascending Z; equal depths keep the order in which the engine
    // found them.
    std::stable_sort(results.begin() + first, results.end(),
        [](const Collider2D* a, const Collider2D* b) { return ColliderZ(*a) < ColliderZ(*b); });
    return static_cast<int>(results.size() - first);
}

int PhysicsQuery2D::Raycast(const Vector2f& origin, const Vector2f& end, const ContactFilter2D& filter, const Collider2D* ignore,
    bool startInside, dynamic_array<RaycastHit2DRecord>& results)
{
    using namespace PhysicsQuery2DDetail;
    if (!WorldReady() || !Finite(origin) || !Finite(end))
        return 0;
    AutoSync();
    ContactFilter2D normalized = filter;
    normalized.Normalize();
    const size_t first = results.size();
    const float dx = origin.x - end.x, dy = origin.y - end.y;
    const float lengthSquared = dx * dx + dy * dy;
    // A cast does not report a shape that already contains its start, so those colliders are
    // gathered by a point overlap. The overlap applies no normal-angle filter.
    if (startInside || GetPhysics2DSettingsValues().queriesStartInColliders)
    {
        dynamic_array<Collider2D*> inside(kMemTempAlloc);
        OverlapPointQuery2D overlap(origin, normalized, ignore, nullptr, inside);
        GetPhysicsManager2D()->GetWorld()->QueryAABB(&overlap, overlap.GetQueryBox());
        Vector2f normal(0.0f, 0.0f);
        if (lengthSquared > kMinSegmentSquared)
        {
            const float length = std::sqrt(lengthSquared);
            // There is no surface to take a normal from, so it points back along the segment: from
            // (0, 0) to (3, 4) it is (-0.6, -0.8). A segment of no length keeps a zero normal.
            normal = Vector2f(dx / length, dy / length);
        }
        for (Collider2D* collider : inside)
        {
            RaycastHit2DRecord hit;
            hit.centroid = hit.point = origin;
            hit.normal = normal;
            hit.collider = collider;
            results.push_back(hit);
        }
    }
    // The engine needs a segment with a direction; a degenerate one yields the overlap hits alone.
    if (lengthSquared > kMinSegmentSquared)
    {
        // The fraction-0 hits above are never replaced: a later hit of the same collider has a
        // larger fraction.
        Raycast2DQuery query(normalized, ignore, origin, end, results, first);
        GetPhysicsManager2D()->GetWorld()->RayCast(&query, physics2d::b2Vec2(origin.x, origin.y), physics2d::b2Vec2(end.x, end.y));
    }
    // Stable, so that equal fractions keep their discovery order in every run.
    std::stable_sort(results.begin() + first, results.end(),
        [](const RaycastHit2DRecord& a, const RaycastHit2DRecord& b) { return a.fraction < b.fraction; });
    return static_cast<int>(results.size() - first);
}

int PhysicsQuery2D::RaycastLimited(const Vector2f& origin, const Vector2f& direction, const ContactFilter2D& filter,
    const Collider2D* ignore, bool startInside, RaycastHit2DRecord* out, int capacity, float distance)
{
    using namespace PhysicsQuery2DDetail;
    if (capacity <= 0 || out == nullptr || !WorldReady())
        return 0;
    if (!Finite(origin) || !Finite(direction) || std::isnan(distance))
        return 0;
    AutoSync();
    Vector2f d = direction;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // A zero direction stays zero, which makes the end equal the origin and leaves the overlap
    // hits as the only possible results.
    if (length > 0.0f)
        d = Vector2f(d.x / length, d.y / length);
    const bool unlimited = distance == std::numeric_limits<float>::infinity();
    const float reach = unlimited ? kUnlimitedDistance : distance;
    Vector2f end(origin.x + d.x * reach, origin.y + d.y * reach);
    const float ex = end.x - origin.x, ey = end.y - origin.y;
    // A finite but huge distance can overflow when squared: 1e30 squared exceeds the float range.
    // The end point then falls back to the unlimited reach.
    if (!std::isfinite(std::sqrt(ex * ex + ey * ey)))
        end = Vector2f(origin.x + d.x * kUnlimitedDistance, origin.y + d.y * kUnlimitedDistance);
    dynamic_array<RaycastHit2DRecord> hits(kMemTempAlloc);
    const int count = Raycast(origin, end, filter, ignore, startInside, hits);
    // Raycast sorts by fraction, so a short output buffer receives the nearest hits.
    const int copied = std::min(count, capacity);
    for (int i = 0; i < copied; ++i)
    {
        out[i] = hits[i];
        // Turns the fraction of the substitute segment into a distance: a hit 25 units away has
        // fraction 0.00025 and is returned as 25.
        if (unlimited)
            out[i].fraction *= kUnlimitedDistance;
    }
    return copied;
}

int PhysicsQuery2D::GetRayIntersection(const Vector3f& origin, const Vector3f& direction, float distance, int32_t layerMask,
    const Collider2D* ignore, dynamic_array<RaycastHit2DRecord>& results)
{
    using namespace PhysicsQuery2DDetail;
    if (!WorldReady() || !Finite(origin) || !Finite(direction) || std::isnan(distance))
        return 0;
    const float directionLength = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (!(directionLength > 0.0f))
        return 0;
    const Vector3f d(direction.x / directionLength, direction.y / directionLength, direction.z / directionLength);
    const bool unlimited = distance == std::numeric_limits<float>::infinity();
    const float reach = unlimited ? kUnlimitedDistance : distance;
    const float scale = unlimited ? 1.0f : 1.0f / distance;
    const float endZ = origin.z + d.z * reach;
    // A ray that barely changes Z crosses no collider plane. This also ends a zero distance here,
    // before its infinite scale is used.
    if (std::fabs(origin.z - endZ) <= kParallelTolerance)
        return 0;
    AutoSync();
    ContactFilter2D filter;
    filter.useTriggers = GetPhysics2DSettingsValues().queriesHitTriggers;
    filter.useLayerMask = true;
    filter.layerMask = layerMask;
    filter.useDepth = true;
    // These may be reversed and are ordered by Normalize inside Raycast: starting at Z 10 and
    // going straight down 15 units gives 10 and -5, searched as -5 to 10.
    filter.minDepth = origin.z;
    filter.maxDepth = endZ;
    dynamic_array<RaycastHit2DRecord> hits(kMemTempAlloc);
    // Passing true for startInside is essential: a ray straight along Z projects to a single
    // point, where only the overlap part can find colliders.
    Raycast(Vector2f(origin.x, origin.y), Vector2f(origin.x + d.x * reach, origin.y + d.y * reach), filter, ignore, true, hits);
    const bool towardPlusZ = d.z > 0.0f;
    // Replaces the order along the XY projection with the order in which the 3D ray reaches each
    // plane.
    std::stable_sort(hits.begin(), hits.end(), [towardPlusZ](const RaycastHit2DRecord& a, const RaycastHit2DRecord& b) {
        const float za = ColliderZ(*a.collider), zb = ColliderZ(*b.collider);
        return towardPlusZ ? za < zb : za > zb;
    });
    const size_t first = results.size();
    for (const RaycastHit2DRecord& hit : hits)
    {
        // Guards the division below. A long ray can pass the earlier parallel test while its unit
        // direction still has a tiny Z.
        if (std::fabs(d.z) <= kParallelTolerance)
            continue;
        const float planeZ = ColliderZ(*hit.collider);
        // The direction has unit length, so t is the 3D distance to the collider's plane. From Z
        // -10 with direction (0.6, 0, 0.8), a plane at -2 gives t = 10, meeting it 6 units along
        // X; with distance 20 the fraction is 0.5.
        const float t = (planeZ - origin.z) / d.z;
        // Drops colliders lying exactly in the origin's plane, which the inclusive depth range
        // lets through.
        if (!(t > 0.0f))
            continue;
        const Vector2f meet(origin.x + d.x * t, origin.y + d.y * t);
        // The projection crossing a collider does not prove a hit; the ray must be inside its
        // outline at the moment it reaches that depth.
        if (!hit.collider->OverlapPoint(meet))
            continue;
        // The centroid and normal stay those of the XY cast; the point, distance and fraction are
        // replaced by the 3D ones.
        RaycastHit2DRecord record = hit;
        record.point = meet;
        record.distance = t;
        record.fraction = t * scale;
        results.push_back(record);
    }
    return static_cast<int>(results.size() - first);
}

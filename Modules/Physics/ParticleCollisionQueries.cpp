/*
 * Sweeps particles as spheres against the physics scene's shapes, four lanes to a group.
 * CollideParticles boxes all usable lanes, gathers candidate shapes with one broad-phase query,
 * caches their boxes and world poses, then sweeps each lane for its nearest hit and records forces
 * for the bodies struck. Those forces reach the bodies only when the records are passed to
 * ApplyParticleForces afterwards. TestParticleTriggers follows the same path, but takes its
 * candidates from the caller's colliders and stores just 0 or 1 per lane. Candidates, boxes and
 * poses are parallel arrays, so index i must mean the same shape in all three.
 */
#include "Modules/Physics/ParticleCollisionQueries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SceneQueries.h"
#include "Platform/PhysicsKit/PhysicsKitGeometryQuery.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace ParticleCollisionQueriesDetail
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

bool Finite(float v)
{
    return std::isfinite(v);
}

// A lane's record fields, the same in both group kinds.
template<class Group>
bool LaneFinite(const Group& g, int k)
{
    // The radius needs both tests: the sign test alone would let infinity through, and one
    // infinite radius would make the shared particle box infinite. A radius of exactly 0 passes.
    return Finite(g.previousX[k]) && Finite(g.previousY[k]) && Finite(g.previousZ[k]) && Finite(g.currentX[k]) && Finite(g.currentY[k]) &&
        Finite(g.currentZ[k]) && Finite(g.radius[k]) && g.radius[k] >= 0.0f;
}

// The box around every lane's previous and current positions, grown by the largest radius plus
// 1e-5 (lanes with numbers that are not finite are left out).
template<class Group>
AABB ParticleBox(const Group* groups, size_t count, bool& any)
{
    // The corners start inverted so that the first usable lane sets both. If no lane is usable
    // they stay infinite and the box computed from them is not a number, so callers must look at
    // any before they use the result.
    Vector3f lo(kInfinity, kInfinity, kInfinity), hi(-kInfinity, -kInfinity, -kInfinity);
    float radius = 0.0f;
    any = false;
    for (size_t g = 0; g < count; ++g)
    {
        for (int k = 0; k < 4; ++k)
        {
            if (!LaneFinite(groups[g], k))
                continue;
            any = true;
            const Group& p = groups[g];
            lo = Vector3f(std::min({lo.x, p.previousX[k], p.currentX[k]}), std::min({lo.y, p.previousY[k], p.currentY[k]}),
                std::min({lo.z, p.previousZ[k], p.currentZ[k]}));
            hi = Vector3f(std::max({hi.x, p.previousX[k], p.currentX[k]}), std::max({hi.y, p.previousY[k], p.currentY[k]}),
                std::max({hi.z, p.previousZ[k], p.currentZ[k]}));
            radius = std::max(radius, p.radius[k]);
        }
    }
    // One radius, the largest, grows the box for all lanes. The box can therefore be larger than
    // needed, but a small particle far out never falls outside it.
    const float grow = radius + 1e-5f;
    lo = lo - Vector3f(grow, grow, grow);
    hi = hi + Vector3f(grow, grow, grow);
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

// Per lane of a group: the box around the lane's segment, its length and unit direction.
struct Segments
{
    AABB4 boxes;
    float length[4];
    // Unit length only for lanes longer than the caller's shortest length; the others hold the
    // caller's still vector.
    Vector3f direction[4];
    Vector3f start[4];
};

// Fills all four lanes without checking them, so callers test LaneFinite before they use a lane.
// The still vector replaces the direction at or below the shortest length, where dividing by the
// length would be unstable or a division by zero; the measured length is stored either way.
template<class Group>
void MakeSegments(const Group& g, float shortest, const Vector3f& still, Segments& s)
{
    for (int k = 0; k < 4; ++k)
    {
        const Vector3f p(g.previousX[k], g.previousY[k], g.previousZ[k]);
        const Vector3f d(g.currentX[k] - g.previousX[k], g.currentY[k] - g.previousY[k], g.currentZ[k] - g.previousZ[k]);
        const Vector3f half = d * 0.5f;
        const Vector3f c = p + half;
        s.boxes.centerX[k] = c.x;
        s.boxes.centerY[k] = c.y;
        s.boxes.centerZ[k] = c.z;
        // Half the movement plus the radius on each axis covers the sphere along its whole path:
        // moving from x = 0 to x = -4 with radius 1 gives centre -2 and extent 3, that is -5 to 1.
        s.boxes.extentX[k] = std::fabs(half.x) + g.radius[k];
        s.boxes.extentY[k] = std::fabs(half.y) + g.radius[k];
        s.boxes.extentZ[k] = std::fabs(half.z) + g.radius[k];
        const float length = Magnitude(d);
        s.length[k] = length;
        s.direction[k] = length > shortest ? d / length : still;
        s.start[k] = p;
    }
}

AABB LaneBox(const Segments& s, int k)
{
    return AABB(Vector3f(s.boxes.centerX[k], s.boxes.centerY[k], s.boxes.centerZ[k]),
        Vector3f(s.boxes.extentX[k], s.boxes.extentY[k], s.boxes.extentZ[k]));
}

// The shape's local pose is relative to its actor, so the actor's pose must stand on the left of
// the product.
PhysicsKit::Pose ShapeWorldPose(const QueryCandidate& c)
{
    return c.actor->getGlobalPose() * c.shape->getLocalPose();
}

PhysicsKit::Vec3 Kit(const Vector3f& v)
{
    return PhysicsKit::Vec3(v.x, v.y, v.z);
}
Vector3f Engine(const PhysicsKit::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// The attached body's component identifies the hit; a collider without a body stands for itself.
int32_t BodyInstanceID(const Collider& collider)
{
    if (IPhysicsBody* body = collider.GetAttachedRigidbody())
        return body->GetBodyComponent().GetInstanceID();
    return collider.GetInstanceID();
}

// The collecting filter: the query side's filter first, then height fields and other shapes into
// their own lists (each to the limit); the kit records nothing.
class CollectBroadphaseTerrain final : public CastFilter
{
public:
    CollectBroadphaseTerrain(uint32_t layerMask, bool hitTriggers, int limit, dynamic_array<QueryCandidate>& terrain,
        dynamic_array<QueryCandidate>& others)
        : CastFilter(PhysicsKit::kQueryHitTouch, layerMask, hitTriggers), m_Limit(static_cast<size_t>(limit)), m_Terrain(terrain), m_Others(others)
    {
    }
    PhysicsKit::QueryHitType preFilter(const PhysicsKit::FilterData& filterData, const PhysicsKit::Shape& shape, const PhysicsKit::RigidActor& actor,
        uint16_t& hitFlags) override
    {
        // The base filter runs first, so shapes it rejects never use up room in either list.
        if (CastFilter::preFilter(filterData, shape, actor, hitFlags) == PhysicsKit::kQueryHitNone)
            return PhysicsKit::kQueryHitNone;
        dynamic_array<QueryCandidate>& list = shape.getGeometryType() == PhysicsKit::kGeometryHeightField ? m_Terrain : m_Others;
        // A full list drops further shapes silently, and the query goes on because the other list
        // may still have room.
        if (list.size() < m_Limit)
            list.push_back(QueryCandidate{const_cast<PhysicsKit::RigidActor*>(&actor), const_cast<PhysicsKit::Shape*>(&shape), -1});
        return PhysicsKit::kQueryHitNone;
    }

private:
    size_t m_Limit;
    dynamic_array<QueryCandidate>& m_Terrain;
    dynamic_array<QueryCandidate>& m_Others;
};

// The nearest collision of one particle's sweep, into the hit record; the collider or null.
Collider* SweepParticleClosest(const Vector3f& start, const Vector3f& direction, const AABB& segment, const QueryCandidate* candidates,
    const AABB* bounds, const PhysicsKit::Pose* poses, int count, ParticleCollisionHit& hit, float distance, float radius)
{
    // The sweep uses a sphere of 0.849 of the radius and runs 0.151 of the radius further; that
    // amount is then taken off the distance found. For a head-on hit this gives the full sphere's
    // travel: with radius 1, a smaller sphere stopping at 0.5 gives t = 0.349. The floor of 1e-6
    // keeps the swept sphere's radius above zero for particles of radius 0.
    const float backOff = 0.151f * radius;
    const float sphere = std::max(radius - backOff, 1e-6f);
    const float length = distance + backOff;
    float best = kInfinity;
    Collider* result = nullptr;
    for (int i = 0; i < count; ++i)
    {
        if (!AABBOverlaps(segment, bounds[i]) || candidates[i].shape == nullptr)
            continue;
        PhysicsKit::SweepHit kit;
        if (PhysicsKit::GeometryQuery::sweepSphere(Kit(start), sphere, Kit(direction), length, candidates[i].shape->getGeometry(), poses[i],
                kit) == 0)
            continue;
        Vector3f normal = Engine(kit.normal);
        if (!std::isfinite(normal.x) || !std::isfinite(normal.y) || !std::isfinite(normal.z))
        {
            // Without a usable normal, the direction from the centre of the shape's box to the
            // contact stands in, or +Z when the two nearly coincide. The normal has to be finite
            // because the hit record and the force by angle both use it.
            const Vector3f away = Engine(kit.position) - bounds[i].m_Center;
            const float size = Magnitude(away);
            normal = size > 1e-5f ? away / size : Vector3f(0.0f, 0.0f, 1.0f);
        }
        // May be negative for a hit in front of the start: radius 1 and a kit distance of 0.1 give
        // t = -0.051, which puts the point slightly behind the start.
        const float t = kit.distance - backOff;
        // Written as a negated test so that a distance that is not a number is skipped too.
        if (!(t < best))
            continue;
        Collider* collider = static_cast<Collider*>(candidates[i].shape->userData);
        // Triggers are dropped before best is updated, so a trigger in front of a wall does not
        // hide the wall.
        if (collider == nullptr || (collider->SupportsIsTrigger() && collider->GetIsTrigger()))
            continue;
        hit.colliderInstanceID = collider->GetInstanceID();
        hit.bodyInstanceID = BodyInstanceID(*collider);
        hit.start = start;
        hit.direction = direction;
        hit.normal = normal;
        // A kit distance of zero or less gives a t no greater than minus the back-off, below that
        // of hits further along, so it replaces an earlier positive hit and ends the search. Among
        // several such shapes, the first in the list decides.
        if (kit.distance > 0.0f)
        {
            hit.point = start + direction * t;
            best = t;
            result = collider;
            continue;
        }
        if (kit.distance < 0.0f)
        {
            // Starting inside: the normal turned round, the point moved out along the normal found.
            hit.normal = -normal;
            // Here t is negative, so subtracting moves outwards: radius 1 and a kit distance of
            // -0.2 give t = -0.351, and the point lies 0.351 from the start along the normal
            // found.
            hit.point = start - normal * t;
            return collider;
        }
        return nullptr; // touching at exactly 0: no collision, and the search ends
    }
    // The record is meaningful only with a non-null result; the search can also return null after
    // writing to it.
    return result;
}

// 1 when the particle's sweep meets any of the candidates (triggers included), else 0.
int32_t SweepParticleAny(const Vector3f& start, const Vector3f& direction, const AABB& segment, const QueryCandidate* candidates,
    const AABB* bounds, const PhysicsKit::Pose* poses, int count, float distance, float radius)
{
    // Sweeps the full radius without the back-off, since only contact matters and no distance or
    // normal is reported. The first contact ends the loop, so the order of the candidates does not
    // affect the answer.
    for (int i = 0; i < count; ++i)
    {
        if (!AABBOverlaps(segment, bounds[i]) || candidates[i].shape == nullptr)
            continue;
        PhysicsKit::SweepHit kit;
        if (PhysicsKit::GeometryQuery::sweepSphere(Kit(start), radius, Kit(direction), distance, candidates[i].shape->getGeometry(), poses[i],
                kit) != 0)
            return 1;
    }
    return 0;
}
} // namespace ParticleCollisionQueriesDetail

using namespace ParticleCollisionQueriesDetail;

// Replaces the contents of out and returns its new size, at most limit. Without a scene, or with a
// limit below 1, out is left empty.
int CollectParticleCandidates(const AABB& box, int limit, dynamic_array<QueryCandidate>& out, uint32_t layerMask, bool includeDynamicActors,
    int32_t triggerInteraction)
{
    out.resize_uninitialized(0);
    PhysicsKit::Scene* scene = GetPhysicsScene();
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (scene == nullptr || limit < 1)
        return 0;
    // Collide and ignore decide outright; any other value follows the manager's setting, and
    // counts as ignore when there is no manager.
    const bool hitTriggers = triggerInteraction == kQueryTriggerCollide ||
        (triggerInteraction != kQueryTriggerIgnore && manager != nullptr && manager->GetQueriesHitTriggers());
    dynamic_array<QueryCandidate> terrain(kMemTempAlloc);
    terrain.reserve(static_cast<size_t>(limit));
    out.reserve(static_cast<size_t>(limit));
    CollectBroadphaseTerrain filter(layerMask, hitTriggers, limit, terrain, out);
    PhysicsKit::QueryFilterData filterData;
    // The two values differ only in the bit of value 2, which includeDynamicActors sets.
    filterData.flags = static_cast<uint16_t>(includeDynamicActors ? 7 : 5);
    PhysicsKit::Bounds3 query;
    query.minimum = Kit(box.GetMin());
    query.maximum = Kit(box.GetMax());
    scene->overlapBroadPhase(query, filterData, filter);
    // With limit 4, height fields A and B and other shapes P, Q and R, total is 4 and out becomes
    // P, Q, B, A, with R lost. Below the limit, the resize adds exactly one unset slot per height
    // field, and the loop fills them all. The filter caps terrain at the limit, so the index
    // cannot run below zero.
    const size_t total = std::min(terrain.size() + out.size(), static_cast<size_t>(limit));
    out.resize_uninitialized(total);
    // Height fields take the end, the first collected last, over other shapes past the limit.
    for (size_t i = 0; i < std::min(terrain.size(), static_cast<size_t>(limit)); ++i)
        out[total - 1 - i] = terrain[i];
    return static_cast<int>(total);
}

// The small padding keeps some thickness in the box of a flat shape.
AABB ComputeShapeWorldBounds(const QueryCandidate& candidate)
{
    const PhysicsKit::Bounds3 b = PhysicsKit::GeometryQuery::getWorldBounds(candidate.shape->getGeometry(), ShapeWorldPose(candidate), 1.0f);
    const Vector3f lo = Engine(b.minimum), hi = Engine(b.maximum);
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f + Vector3f(1e-5f, 1e-5f, 1e-5f));
}

// Appends to hits and forces without clearing them, so earlier contents stay in front. Hits come
// in group and lane order, at most one per lane.
void CollideParticles(const float* deltaTimes, const dynamic_array<ParticleCollisionGroup, 16>& groups, int particleCount,
    const ParticleCollisionParams& params, dynamic_array<ParticleCollisionHit, 16>& hits, dynamic_array<ParticleForceRecord, 16>& forces)
{
    if (params.candidateLimit < 1 || groups.empty())
        return;
    bool any = false;
    const AABB box = ParticleBox(groups.data(), groups.size(), any);
    if (!any)
        return;
    dynamic_array<QueryCandidate> candidates(kMemTempAlloc);
    const int n = CollectParticleCandidates(box, params.candidateLimit, candidates, static_cast<uint32_t>(params.layerMask),
        params.includeDynamicActors, kQueryTriggerUseGlobal);
    if (n == 0)
        return;
    // The candidates' boxes, and their shapes' world poses (read once here, for every sweep).
    dynamic_array<AABB> bounds(kMemTempAlloc);
    dynamic_array<PhysicsKit::Pose> poses(kMemTempAlloc);
    bounds.resize_uninitialized(static_cast<size_t>(n));
    poses.resize_uninitialized(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        bounds[static_cast<size_t>(i)] = ComputeShapeWorldBounds(candidates[static_cast<size_t>(i)]);
        poses[static_cast<size_t>(i)] = ShapeWorldPose(candidates[static_cast<size_t>(i)]);
    }
    const bool playing = IsPhysicsWorldPlaying();
    // Only the first time step is read, and it serves all groups. With null the velocity is zero,
    // so any force recorded is zero as well.
    const float inverseStep = deltaTimes != nullptr ? 1.0f / deltaTimes[0] : 0.0f;
    for (const ParticleCollisionGroup& group : groups)
    {
        Segments s;
        MakeSegments(group, 1e-6f, Vector3f(0.0f, 0.0f, 0.0f), s);
        if (!TestBoxes4AgainstList(s.boxes, bounds.data(), bounds.size()))
            continue;
        for (int k = 0; k < 4; ++k)
        {
            // Lanes whose index is at or past particleCount are skipped, so a partly filled group
            // can be passed.
            if (group.index[k] >= particleCount || !LaneFinite(group, k))
                continue;
            ParticleCollisionHit hit;
            hit.particleIndex = group.index[k];
            Collider* collider = SweepParticleClosest(s.start[k], s.direction[k], LaneBox(s, k), candidates.data(), bounds.data(), poses.data(), n,
                hit, s.length[k], group.radius[k]);
            if (collider == nullptr)
                continue;
            hits.push_back(hit);
            // Outside play the hit is still reported, but no body is looked up and no force is
            // recorded.
            IPhysicsBody* body = playing ? collider->GetAttachedRigidbody() : nullptr;
            float f = params.colliderForce;
            if (body == nullptr || body->IsKinematic() || !(f > 0.0f))
                continue;
            Rigidbody* rigidbody = dynamic_cast<Rigidbody*>(&body->GetBodyComponent());
            if (rigidbody == nullptr)
                continue;
            // The velocity comes from the movement over the step: 0.1 units in 0.02 seconds is a
            // speed of 5.
            const Vector3f v = Vector3f(group.currentX[k] - group.previousX[k], group.currentY[k] - group.previousY[k],
                                   group.currentZ[k] - group.previousZ[k]) *
                inverseStep;
            const float speed = Magnitude(v);
            const Vector3f u = speed > 0.0f ? v / speed : Vector3f(0.0f, 0.0f, 0.0f);
            // Scales by how squarely the particle meets the surface: 1 when moving straight
            // against the normal, 0.5 at 60 degrees from that, and 0 when moving along the surface
            // or away from it.
            if (params.multiplyByAngle)
                f *= std::max(0.0f, -Dot(u, hit.normal));
            if (params.multiplyBySpeed)
                f *= speed;
            if (params.multiplyBySize)
            {
                // The volume of a sphere of this radius, 4/3 pi r cubed: radius 0.5 gives about
                // 0.524.
                const float r = group.radius[k];
                f *= 4.1887903f * r * r * r;
            }
            ParticleForceRecord record;
            record.force = u * f;
            record.point = hit.point;
            record.body = rigidbody;
            forces.push_back(record);
        }
    }
}

void ApplyParticleForces(const dynamic_array<ParticleForceRecord, 16>& forces)
{
    for (const ParticleForceRecord& record : forces)
    {
        if (record.body != nullptr)
            record.body->AddForceAtPosition(record.force, record.point, kRigidbodyForce);
    }
}

// Writes results only for groups that reach the lane loop. After an early return, or for a group
// whose boxes miss every candidate, result keeps the values it came in with.
void TestParticleTriggers(dynamic_array<ParticleTriggerGroup, 16>& groups, Collider* const* triggers, int triggerCount)
{
    if (groups.empty() || triggers == nullptr || triggerCount <= 0)
        return;
    bool any = false;
    const AABB box = ParticleBox(groups.data(), groups.size(), any);
    if (!any)
        return;
    dynamic_array<QueryCandidate> candidates(kMemTempAlloc);
    dynamic_array<AABB> bounds(kMemTempAlloc);
    dynamic_array<PhysicsKit::Pose> poses(kMemTempAlloc);
    for (int i = 0; i < triggerCount; ++i)
    {
        Collider* collider = triggers[i];
        GameObject* go = collider != nullptr ? collider->GetGameObject() : nullptr;
        PhysicsKit::Shape* shape = collider != nullptr ? collider->GetShape() : nullptr;
        // Colliders that are null, inactive, without a shape or whose shape has no actor are
        // passed over; the pose and box computed next need both shape and actor.
        if (go == nullptr || !go->IsActive() || shape == nullptr || shape->getActor() == nullptr)
            continue;
        const QueryCandidate candidate{shape->getActor(), shape, -1};
        const AABB b = ComputeShapeWorldBounds(candidate);
        if (!AABBOverlapsStrict(b, box))
            continue;
        // All three arrays grow together, after the last test that can reject the collider, which
        // keeps their indices in step.
        candidates.push_back(candidate);
        bounds.push_back(b);
        poses.push_back(ShapeWorldPose(candidate));
    }
    if (candidates.empty())
        return;
    const int n = static_cast<int>(candidates.size());
    for (ParticleTriggerGroup& group : groups)
    {
        Segments s;
        // A particle at rest gets the up direction rather than zero, so its sweep has a unit
        // direction with a length of practically 0 and tests the place where it stands.
        MakeSegments(group, 1e-15f, Vector3f(0.0f, 1.0f, 0.0f), s);
        if (!TestBoxes4AgainstList(s.boxes, bounds.data(), bounds.size()))
            continue;
        for (int k = 0; k < 4; ++k)
        {
            group.result[k] = LaneFinite(group, k)
                ? SweepParticleAny(s.start[k], s.direction[k], LaneBox(s, k), candidates.data(), bounds.data(), poses.data(), n, s.length[k],
                      group.radius[k])
                : 0;
        }
    }
}

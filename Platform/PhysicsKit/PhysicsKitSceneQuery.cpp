/*
 * Answers ray, sweep and overlap queries against a scene in two stages: the broad phase's box tree
 * gathers candidate actors, then an exact test runs on their shapes. The ray, sweep and overlap
 * entry points check their input, call flushQueryUpdates before searching the tree, fill a
 * CandidateList and hand it to RunQuery with a lambda that tests one shape. RunQuery owns the
 * filtering and the block and touch results, so the lambdas only compute geometry. The separate
 * broad phase walk skips the exact stage and passes the shapes it reaches straight to a
 * pre-filter. Shapes and candidate lists live on the stack for the length of one call.
 */
#include "Platform/PhysicsKit/PhysicsKitSceneQuery.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <algorithm>
#include <cmath>

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

namespace PhysicsKit
{
// Runs GJK for the closest points, with EPA supplying a depth once the shapes penetrate, in which
// case the distance is negative. Touching at exactly 0 counts as overlap.
bool ConvexShapesOverlap(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb)
{
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver depth;
    btGjkPairDetector detector(&a, &b, &simplex, &depth);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = ta;
    input.m_transformB = tb;
    btPointCollector result;
    detector.getClosestPoints(input, result, nullptr);
    // The input's maximum distance stays at its very large default, so a missing result does not
    // mean the shapes were merely too far apart; it is counted as overlap.
    return !result.m_hasResult || result.m_distance <= 0.0f;
}

// Returns 1 for certain overlap, 0 for certain separation and -1 when the caller must run the
// iterative test. With half extents 1, an unrotated box at the origin and a reach of 0.5, a centre
// at x = 2 is 1 from the core and gives 0, x = 1.4 is 0.4 away and gives 1, and x = 1.5 falls
// inside the tolerance band and gives -1.
int SphereBoxOverlapOutsideTolerance(const btVector3& centre, float sphereMargin, const btBoxShape& box, const btTransform& place)
{
    // Past these sizes the float arithmetic below loses the tolerance's precision.
    constexpr float kLargest = 1e6f;
    // The box is treated as its core without margin, and its margin is added to the sphere's
    // instead. Using the full half extents here would count the margin twice.
    const btVector3 half = box.getHalfExtentsWithoutMargin();
    const float reach = sphereMargin + box.getMargin();
    const btVector3 local = place.invXform(centre);
    const float size = std::max({reach, half.x(), half.y(), half.z(), std::fabs(local.x()), std::fabs(local.y()), std::fabs(local.z()),
        std::fabs(place.getOrigin().x()), std::fabs(place.getOrigin().y()), std::fabs(place.getOrigin().z())});
    // Both comparisons are negated so that a NaN in size or reach also ends up at -1 rather than
    // in a definite answer.
    if (!(size < kLargest) || !(reach >= 0.0f))
        return -1;
    // The iterative test stops within a small relative error of the true distance, and the
    // transforms above round: a band of 1e-4 of the scene's size is left to it.
    const float tolerance = 1e-4f * (1.0f + size);
    // Per axis, the distance from the centre to the core's slab, or 0 when inside it. A centre
    // within the core therefore has distance2 of 0.
    const float dx = std::max(std::fabs(local.x()) - half.x(), 0.0f);
    const float dy = std::max(std::fabs(local.y()) - half.y(), 0.0f);
    const float dz = std::max(std::fabs(local.z()) - half.z(), 0.0f);
    const float distance2 = dx * dx + dy * dy + dz * dz;
    const float outer = reach + tolerance;
    if (distance2 > outer * outer)
        return 0;
    const float inner = reach - tolerance;
    // With a reach smaller than the tolerance, inner is negative and its square would be a
    // positive bound, so the sign is checked first.
    if (inner > 0.0f && distance2 < inner * inner)
        return 1;
    return -1;
}

namespace
{
// The broad phase is searched along at most this much of a ray: further than any world, short
// enough that the box tree's slab arithmetic stays finite.
constexpr float kLongestBroadPhaseRay = 1e18f;

bool IsUnit(const Vec3& v)
{
    return v.IsFinite() && std::fabs(v.x * v.x + v.y * v.y + v.z * v.z - 1.0f) < 1e-3f;
}

// The candidate actors of one query, in the order the box tree gives them: the first
// kInlineCandidates on the stack, the rest in a library array. Most queries meet a few actors, and
// a query is often made many times a frame, so that it takes no heap block (and none of the
// allocator's lock) unless it meets many.
class CandidateList
{
public:
    static constexpr int kInlineCandidates = 64;
    CandidateList() = default;
    CandidateList(const CandidateList&) = delete;
    CandidateList& operator=(const CandidateList&) = delete;
    void push_back(RigidActor* actor)
    {
        if (m_Count < kInlineCandidates)
            m_Inline[m_Count] = actor;
        else
            m_Overflow.push_back(actor);
        ++m_Count;
    }
    int size() const { return m_Count; }
    // Index i must be below size(), since unused inline slots are never initialised. Entry 64 is
    // the first in the overflow array, at its index 0.
    RigidActor* operator[](int i) const { return i < kInlineCandidates ? m_Inline[i] : m_Overflow[i - kInlineCandidates]; }

private:
    RigidActor* m_Inline[kInlineCandidates];
    btAlignedObjectArray<RigidActor*> m_Overflow;
    int m_Count = 0;
};

// The actors whose world boxes a ray crosses (in the box tree's order) or a box overlaps.
template<class Callback>
struct QueryCandidates final : Callback
{
    // Must point to a list before the search starts; process() writes through it unchecked.
    CandidateList* actors = nullptr;
    bool process(const btBroadphaseProxy* proxy) override
    {
        // The chain runs from proxy to collision object to the actor held in its user pointer. A
        // null at either step drops the proxy, so the list never holds a null and RunQuery can
        // dereference each entry.
        const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (RigidActor* actor = object != nullptr ? static_cast<RigidActor*>(object->getUserPointer()) : nullptr)
            actors->push_back(actor);
        return true;
    }
};
using QueryRayCandidates = QueryCandidates<btBroadphaseRayCallback>;
using QueryBoxCandidates = QueryCandidates<btBroadphaseAabbCallback>;

// The query geometry as a library shape on the stack (box, sphere or capsule along x).
struct QueryShape
{
    // Geometry types other than these three leave shape null, which callers must check before use.
    explicit QueryShape(const Geometry& g)
    {
        switch (g.type)
        {
        case kGeometryBox: shape = new (storage) btBoxShape(ToLibrary(g.halfExtents)); break;
        case kGeometrySphere: shape = new (storage) btSphereShape(g.radius); break;
        // The library takes the full length between the two cap centres, hence the doubling:
        // radius 0.5 and halfHeight 1 give a height of 2 and an overall length of 3.
        case kGeometryCapsule: shape = new (storage) btCapsuleShapeX(g.radius, 2.0f * g.halfHeight); break;
        default: break;
        }
    }
    // The shape was built by placement new in storage, so its destructor is called by hand and
    // nothing is freed.
    ~QueryShape()
    {
        if (shape != nullptr)
            shape->~btConvexShape();
    }
    // A copy's shape pointer would still refer to the source's storage, so copying is disabled.
    QueryShape(const QueryShape&) = delete;
    QueryShape& operator=(const QueryShape&) = delete;
    // Aligned to 16 bytes for the library's SIMD vectors. A sphere also fits, as it adds no data
    // to the base it shares with the box and capsule.
    alignas(16) unsigned char storage[sizeof(btBoxShape) > sizeof(btCapsuleShapeX) ? sizeof(btBoxShape) : sizeof(btCapsuleShapeX)];
    btConvexShape* shape = nullptr;
};

// Runs the filters and the block/touch bookkeeping of one query; Test(shape, actor, hitFlags,
// hit) computes the hit of one candidate shape.
template<class Hit, class Test>
bool RunQuery(const CandidateList& candidates, HitCallback<Hit>& hits, uint16_t hitFlags, const QueryFilterData& filterData,
    QueryFilterCallback* filter, Test test)
{
    // Cleared first so that results left from an earlier query with the same callback object
    // cannot leak into this one.
    hits.hasBlock = false;
    hits.touchCount = 0;
    bool stopped = false;
    bool touched = false;
    Shape* shapes[16];
    for (int c = 0; c < candidates.size() && !stopped; ++c)
    {
        RigidActor& actor = *candidates[c];
        const uint16_t wanted = actor.getType() == kActorRigidStatic ? kQueryStatic : kQueryDynamic;
        if ((filterData.flags & wanted) == 0)
            continue;
        // Shapes are fetched in batches of 16 into the fixed array: 40 shapes are read at starts
        // 0, 16 and 32, with 8 in the last batch.
        for (uint32_t start = 0; start < actor.getNbShapes() && !stopped; start += 16)
        {
            const uint32_t count = actor.getShapes(shapes, 16, start);
            for (uint32_t s = 0; s < count && !stopped; ++s)
            {
                Shape& shape = *shapes[s];
                if ((shape.getFlags() & kShapeSceneQuery) == 0)
                    continue;
                // A fresh copy for each shape, so a change made for one shape does not carry over
                // to the next.
                uint16_t flags = hitFlags;
                // Without filters, each hit is a block. The pre-filter can turn this into a touch
                // or drop the shape before the exact test is paid for; the post-filter then
                // replaces the type, since it can see the hit.
                QueryHitType type = kQueryHitBlock;
                if (filter != nullptr && (filterData.flags & kQueryPrefilter) != 0)
                    type = filter->preFilter(filterData.data, shape, actor, flags);
                if (type == kQueryHitNone)
                    continue;
                Hit hit;
                if (!test(shape, actor, flags, hit))
                    continue;
                hit.shape = &shape;
                hit.actor = &actor;
                if (filter != nullptr && (filterData.flags & kQueryPostfilter) != 0)
                    type = filter->postFilter(filterData.data, shape, HitDistance(hit));
                if (type == kQueryHitNone)
                    continue;
                if (type == kQueryHitBlock)
                {
                    // Candidates do not come sorted by distance, so the nearest block is kept by
                    // comparison. On a tie the first one stays, which for overlaps, whose distance
                    // is 0, means the first block found.
                    if (!hits.hasBlock || HitDistance(hit) < HitDistance(hits.block))
                        hits.block = hit;
                    hits.hasBlock = true;
                    // Only a block ends the query early here; a touch does not, even with
                    // kQueryAnyHit set.
                    if ((filterData.flags & kQueryAnyHit) != 0)
                        stopped = true;
                    continue;
                }
                touched = true;
                // With no touch buffer the hit still counts towards the return value but is not
                // stored, as touches may have no room at all.
                if (hits.maxTouches == 0)
                    continue;
                hits.touches[hits.touchCount++] = hit;
                if (hits.touchCount == hits.maxTouches)
                {
                    // A full buffer is handed over and refilled from its start: with maxTouches 4
                    // and 10 touches, processTouches gets 4, 4 and then 2 from the call after the
                    // loops. Returning false ends the query.
                    stopped = !hits.processTouches(hits.touches, hits.touchCount);
                    hits.touchCount = 0;
                }
            }
        }
    }
    if (!stopped && hits.touchCount > 0)
        hits.processTouches(hits.touches, hits.touchCount);
    // The count is reset before finalizeQuery runs, so whatever that call leaves in the callback
    // is what the caller sees.
    hits.touchCount = 0;
    hits.finalizeQuery();
    return hits.hasBlock || touched;
}
} // namespace

float HitDistance(const RaycastHit& hit)
{
    return hit.distance;
}
float HitDistance(const SweepHit& hit)
{
    return hit.distance;
}
// Overlaps have no distance; this overload lets RunQuery treat the three hit types alike.
float HitDistance(const OverlapHit&)
{
    return 0.0f;
}

// Accepts an infinite distance, but returns false for a NaN or negative one, a non-finite origin
// or a direction that is not unit length. Those early returns do not reach finalizeQuery.
bool Scene::raycast(const Vec3& origin, const Vec3& unitDirection, float distance, HitCallback<RaycastHit>& hits, uint16_t hitFlags,
    const QueryFilterData& filterData, QueryFilterCallback* filter)
{
    hits.hasBlock = false;
    hits.touchCount = 0;
    if (!origin.IsFinite() || !IsUnit(unitDirection) || std::isnan(distance) || distance < 0.0f)
        return false;
    flushQueryUpdates();
    SceneImpl& impl = Impl(*this);
    // Only the tree search is shortened; the exact test below still receives the caller's
    // distance. The square of 1e18 is 1e36, which still fits in a float.
    const float reach = distance < kLongestBroadPhaseRay ? distance : kLongestBroadPhaseRay;
    const btVector3 from = ToLibrary(origin);
    const btVector3 direction = ToLibrary(unitDirection);
    const btVector3 to = from + direction * reach;
    CandidateList candidates;
    QueryRayCandidates search;
    search.actors = &candidates;
    for (int i = 0; i < 3; ++i)
    {
        // An axis the ray does not move along gets a huge finite inverse in place of a division by
        // zero. The sign tells the slab test which side of a box the ray enters first.
        search.m_rayDirectionInverse[i] = direction[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / direction[i];
        search.m_signs[i] = search.m_rayDirectionInverse[i] < 0.0f;
    }
    // For a unit direction this is about reach, and it stops the tree search from accepting boxes
    // beyond the ray's end.
    search.m_lambda_max = direction.dot(to - from);
    impl.m_Broadphase->rayTest(from, to, search);
    return RunQuery(candidates, hits, hitFlags, filterData, filter,
        [&](const Shape& shape, const RigidActor& actor, uint16_t flags, RaycastHit& hit) {
            return GeometryQuery::raycast(origin, unitDirection, shape.getGeometry(), actor.getGlobalPose() * shape.getLocalPose(), distance, flags,
                       1, &hit) == 1;
        });
}

namespace
{
// The library's convex cast of one query shape against one kit shape: the first time of impact
// along the sweep, with the point and normal there.
struct SingleSweepResult final : btCollisionWorld::ConvexResultCallback
{
    bool hit = false;
    btVector3 point;
    btVector3 normal;
    btScalar fraction = 1.0f;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        // Only a strictly earlier impact replaces the stored one, so a mesh that reports several
        // triangles ends with the first time of impact.
        if (hit && result.m_hitFraction >= fraction)
            return fraction;
        hit = true;
        fraction = result.m_hitFraction;
        point = result.m_hitPointLocal;
        // Normals reported in the object's own frame are rotated into the world, so normal is in
        // world space either way.
        normal = normalInWorldSpace ? result.m_hitNormalLocal
                                    : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // Lowering the base class's closest fraction lets the library discard later impacts during
        // the same cast.
        m_closestHitFraction = fraction;
        return fraction;
    }
};
} // namespace

// The shape keeps its orientation and only translates. Unlike the ray cast, an infinite distance
// is refused, because the end transform is computed from it.
bool Scene::sweep(const Geometry& geometry, const Pose& pose, const Vec3& unitDirection, float distance, HitCallback<SweepHit>& hits,
    uint16_t hitFlags, const QueryFilterData& filterData, QueryFilterCallback* filter)
{
    hits.hasBlock = false;
    hits.touchCount = 0;
    if (!geometry.IsValid() || geometry.type == kGeometryInvalid || !pose.IsSane() || !IsUnit(unitDirection) || !std::isfinite(distance) ||
        distance < 0.0f)
        return false;
    QueryShape cast(geometry);
    if (cast.shape == nullptr)
        return false;
    flushQueryUpdates();
    SceneImpl& impl = Impl(*this);
    const btTransform start = ToLibrary(pose);
    btTransform end = start;
    end.setOrigin(start.getOrigin() + ToLibrary(unitDirection) * distance);
    btVector3 lo, hi, endLo, endHi;
    cast.shape->getAabb(start, lo, hi);
    cast.shape->getAabb(end, endLo, endHi);
    // The union of the start and end boxes covers the whole path, since the motion is straight and
    // without rotation. A sphere of radius 1 moving from x = 0 to 10 searches x from -1 to 11. A
    // diagonal sweep gathers extra actors, which the exact test removes.
    lo.setMin(endLo);
    hi.setMax(endHi);
    CandidateList candidates;
    QueryBoxCandidates search;
    search.actors = &candidates;
    impl.m_Broadphase->aabbTest(lo, hi, search);
    return RunQuery(candidates, hits, hitFlags, filterData, filter,
        [&](const Shape& shape, const RigidActor& actor, uint16_t, SweepHit& hit) {
            const btCollisionShape* library = static_cast<const btCollisionShape*>(shape.m_LibraryShape);
            if (library == nullptr)
                return false;
            const Pose shapePose = actor.getGlobalPose() * shape.getLocalPose();
            if (geometry.type == kGeometrySphere && !library->isConvex())
            {
                // A sphere against a mesh in closed form; a start in overlap reads as distance 0.
                if (GeometryQuery::sweepSphere(pose.p, geometry.radius, unitDirection, distance, shape.getGeometry(), shapePose, hit) == 0)
                    return false;
                // Reports the same result as the general path's initial overlap below: distance 0,
                // the query's own position and a normal against the sweep.
                if (hit.distance <= 0.0f)
                {
                    hit.distance = 0.0f;
                    hit.position = pose.p;
                    hit.normal = -unitDirection;
                }
                return true;
            }
            // Valid as a convex shape only when isConvex() holds; the mesh branch below does not
            // dereference it.
            const btConvexShape* target = static_cast<const btConvexShape*>(shape.m_LibraryShape);
            const btTransform place = ToLibrary(shapePose);
            hit.faceIndex = 0xFFFFFFFFu;
            hit.flags = kHitPosition | kHitNormal | kHitDistance;
            // Initial overlap is tested before the cast, so a query that begins inside a shape
            // gets a defined hit instead of depending on how the cast treats penetration.
            const bool overlapping = library->isConvex() ? ConvexShapesOverlap(*cast.shape, start, *target, place)
                                                         : ConvexOverlapsMesh(*cast.shape, start, shape.getGeometry(), shapePose);
            if (overlapping)
            {
                // Starting in overlap: distance 0, the normal against the sweep.
                hit.distance = 0.0f;
                hit.position = FromLibrary(start.getOrigin());
                hit.normal = Vec3(-unitDirection.x, -unitDirection.y, -unitDirection.z);
                return true;
            }
            // A temporary object that is never added to a world; the library's single-object cast
            // needs one to carry the shape and transform. The const_cast only satisfies the
            // setter's signature.
            btCollisionObject object;
            object.setCollisionShape(const_cast<btCollisionShape*>(library));
            object.setWorldTransform(place);
            SingleSweepResult result;
            btCollisionWorld::objectQuerySingle(cast.shape, start, end, &object, library, place, result, 0.0f);
            if (!result.hit)
                return false;
            // The fraction is relative to the full sweep: 0.25 of a distance of 8 gives 2.
            hit.distance = result.fraction * distance;
            hit.position = FromLibrary(result.point);
            // A zero-length normal cannot be normalised, so the direction against the sweep stands
            // in for it.
            const btVector3 n = result.normal.length2() > 0.0f ? result.normal.normalized() : -ToLibrary(unitDirection);
            hit.normal = FromLibrary(n);
            return true;
        });
}

// Each hit carries no distance, so any block is as good as another. An unsupported geometry type
// is caught by the null shape check.
bool Scene::overlap(const Geometry& geometry, const Pose& pose, HitCallback<OverlapHit>& hits, const QueryFilterData& filterData,
    QueryFilterCallback* filter)
{
    hits.hasBlock = false;
    hits.touchCount = 0;
    if (!geometry.IsValid() || !pose.IsSane())
        return false;
    QueryShape query(geometry);
    if (query.shape == nullptr)
        return false;
    flushQueryUpdates();
    SceneImpl& impl = Impl(*this);
    const btTransform place = ToLibrary(pose);
    btVector3 lo, hi;
    query.shape->getAabb(place, lo, hi);
    CandidateList candidates;
    QueryBoxCandidates search;
    search.actors = &candidates;
    impl.m_Broadphase->aabbTest(lo, hi, search);
    return RunQuery(candidates, hits, 0, filterData, filter, [&](const Shape& shape, const RigidActor& actor, uint16_t, OverlapHit& hit) {
        const btCollisionShape* library = static_cast<const btCollisionShape*>(shape.m_LibraryShape);
        hit.faceIndex = 0xFFFFFFFFu;
        if (library == nullptr)
            return false;
        const Pose shapePose = actor.getGlobalPose() * shape.getLocalPose();
        // Tested before any cast to a convex type, because a mesh shape is not a btConvexShape.
        if (!library->isConvex())
            return ConvexOverlapsMesh(*query.shape, place, shape.getGeometry(), shapePose);
        const btTransform shapePlace = ToLibrary(shapePose);
        // A sphere against a box is settled in closed form unless it lies at the surface.
        if (geometry.type == kGeometrySphere && library->getShapeType() == BOX_SHAPE_PROXYTYPE)
        {
            // A library sphere's margin is its radius, which is why getMargin() supplies the
            // sphere's size. A result of -1 falls through to the iterative test.
            const int certain = SphereBoxOverlapOutsideTolerance(place.getOrigin(), query.shape->getMargin(),
                *static_cast<const btBoxShape*>(library), shapePlace);
            if (certain >= 0)
                return certain == 1;
        }
        return ConvexShapesOverlap(*query.shape, place, *static_cast<const btConvexShape*>(library), shapePlace);
    });
}
namespace
{
// The shapes of one actor whose box the walk reached, to the pre-filter.
void VisitActorShapes(const btDbvtNode* leaf, const QueryFilterData& filterData, QueryFilterCallback& filter)
{
    const btBroadphaseProxy* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
    const btCollisionObject* object = proxy != nullptr ? static_cast<const btCollisionObject*>(proxy->m_clientObject) : nullptr;
    const RigidActor* actor = object != nullptr ? static_cast<const RigidActor*>(object->getUserPointer()) : nullptr;
    if (actor == nullptr)
        return;
    const uint16_t wanted = actor->getType() == kActorRigidStatic ? kQueryStatic : kQueryDynamic;
    if ((filterData.flags & wanted) == 0)
        return;
    Shape* shapes[16];
    for (uint32_t start = 0; start < actor->getNbShapes(); start += 16)
    {
        const uint32_t count = actor->getShapes(shapes, 16, start);
        for (uint32_t s = 0; s < count; ++s)
        {
            if ((shapes[s]->getFlags() & kShapeSceneQuery) == 0)
                continue;
            uint16_t flags = 0;
            filter.preFilter(filterData.data, *shapes[s], *actor, flags);
        }
    }
}

// The box tree's nodes overlapping the box, on a stack of the caller's (a deeper tree than the
// stack holds continues in a nested walk).
void WalkTree(const btDbvtNode* root, const btDbvtVolume& box, const QueryFilterData& filterData, QueryFilterCallback& filter)
{
    constexpr int kStack = 128;
    const btDbvtNode* stack[kStack];
    int depth = 0;
    // An empty tree has a null root, and the walk then ends at once.
    if (root != nullptr)
        stack[depth++] = root;
    while (depth > 0)
    {
        const btDbvtNode* node = stack[--depth];
        if (!Intersect(node->volume, box))
            continue;
        // This must come before childs is read, because a leaf stores its data pointer in the same
        // union as the child pointers.
        if (node->isleaf())
        {
            VisitActorShapes(node, filterData, filter);
            continue;
        }
        for (const btDbvtNode* child : node->childs)
        {
            // Each inner node pops one entry and pushes two, so the stack grows by at most one per
            // level. When it is full, the child is walked completely in a nested call with its own
            // stack, and this walk then resumes.
            if (depth < kStack)
                stack[depth++] = child;
            else
                WalkTree(child, box, filterData, filter);
        }
    }
}
} // namespace

// Reports through the filter alone and returns nothing. It does not call flushQueryUpdates, so it
// reads the trees as they stand at the time of the call.
void Scene::overlapBroadPhase(const Bounds3& box, const QueryFilterData& filterData, QueryFilterCallback& filter) const
{
    if (!box.minimum.IsFinite() || !box.maximum.IsFinite())
        return;
    const btDbvtBroadphase* broadphase = static_cast<const btDbvtBroadphase*>(Impl(*this).m_Broadphase);
    const btDbvtVolume volume = btDbvtVolume::FromMM(ToLibrary(box.minimum), ToLibrary(box.maximum));
    // The broad phase keeps separate trees for moving and settled proxies, so both must be walked
    // to reach all actors.
    for (const btDbvt& set : broadphase->m_sets)
        WalkTree(set.m_root, volume, filterData, filter);
}
} // namespace PhysicsKit

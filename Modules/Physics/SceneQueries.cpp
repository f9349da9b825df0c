/*
 * Turns engine-level rays, capsule sweeps and overlaps into kit scene queries, and kit hits back
 * into engine results. A public query syncs transforms and fetches the scene through BeginQuery,
 * refuses bad input, and runs with a CastFilter that decides which shapes count. The single-hit
 * rays read a block from a local buffer. The list queries go through AppendingCallback, which
 * converts touches into vectors owned by the SceneQueries object. OverlapBox stores nothing and
 * hands colliders to the caller's collector from inside the filter. Touch buffers and result
 * vectors are shared between calls, so a query must finish, and its result be used, before the
 * next.
 */
#include "Modules/Physics/SceneQueries.h"

#include "Platform/PhysicsKit/PhysicsKitMesh.h"

#include <cmath>

#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsBody.h"
#include "Modules/Physics/PhysicsManager.h"

namespace SceneQueriesDetail
{
using namespace PhysicsKit;

constexpr uint16_t kRaycastHitFlags = kHitPosition | kHitNormal | kHitDistance | kHitUV; // 15
// Includes the post-filter, so CastFilter::postFilter can drop rays that start inside a shape, and
// PostFilteredUserCollector gets its calls.
constexpr uint16_t kQueryAll = kQueryStatic | kQueryDynamic | kQueryPrefilter | kQueryPostfilter; // 15
// Leaves the post-filter out: sweeps and sphere overlaps must keep shapes they already touch at
// the start, which the distance test there would drop.
constexpr uint16_t kQueryPrefiltered = kQueryStatic | kQueryDynamic | kQueryPrefilter;           // 7

Collider* ColliderOf(const Shape* shape)
{
    // A static_cast from void* checks nothing, so the shape's userData must hold a Collider* or
    // null.
    return shape != nullptr ? static_cast<Collider*>(shape->userData) : nullptr;
}

// The kit's touch buffer handed to the caller's result vector: each batch is converted and
// appended in the kit's order.
template<class KitHit, class Result, class Convert>
class AppendingCallback final : public HitCallback<KitHit>
{
public:
    // The size of touches, not its capacity, is the room the kit gets, so the array must be sized
    // beforehand and must not be resized while this object lives.
    AppendingCallback(dynamic_array<KitHit>& touches, dynamic_array<Result>& results, Convert convert)
        : HitCallback<KitHit>(touches.data(), static_cast<uint32_t>(touches.size())), m_Results(results), m_Convert(convert)
    {
    }
    bool processTouches(const KitHit* hits, uint32_t count) override
    {
        // A query with more touches than the buffer holds arrives in several calls, so results are
        // added after those already present.
        m_Results.reserve(m_Results.size() + count);
        for (uint32_t i = 0; i < count; ++i)
            m_Results.push_back(m_Convert(hits[i]));
        return true;
    }

private:
    dynamic_array<Result>& m_Results;
    Convert m_Convert;
};

// Deduces the type of a lambda converter, which a caller could not spell out as a template
// argument.
template<class KitHit, class Result, class Convert>
AppendingCallback<KitHit, Result, Convert> MakeAppending(dynamic_array<KitHit>& touches, dynamic_array<Result>& results, Convert convert)
{
    return AppendingCallback<KitHit, Result, Convert>(touches, results, convert);
}

// The post-filter hands each overlapping collider to the collector and keeps nothing.
class PostFilteredUserCollector final : public CastFilter
{
public:
    // The touch kind is what the inherited preFilter returns for an accepted shape, so layers,
    // triggers and ignored pairs are sorted out before postFilter runs.
    PostFilteredUserCollector(uint32_t layerMask, bool hitTriggers, OverlapCollector& collector)
        : CastFilter(kQueryHitTouch, layerMask, hitTriggers), m_Collector(collector)
    {
    }
    // Replaces the base's distance test, which has no meaning for overlaps.
    QueryHitType postFilter(const FilterData&, const Shape& shape, float) override
    {
        OverlapHit hit;
        hit.shape = const_cast<Shape*>(&shape);
        hit.actor = shape.getActor();
        m_Collector.Collect(ColliderOf(&shape), hit);
        // Rejecting the shape after collecting it keeps it out of the touch buffer, so OverlapBox
        // manages with one entry however many colliders it finds.
        return kQueryHitNone;
    }

private:
    OverlapCollector& m_Collector;
};

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

PhysicsKit::Vec3 ToKit(const Vector3f& v)
{
    return PhysicsKit::Vec3(v.x, v.y, v.z);
}
Vector3f FromKit(const PhysicsKit::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// A ray the kit can take: finite origin, a unit direction, a distance that is not NaN.
bool PrepareRay(const Ray& ray, float& distance)
{
    // distance is both input and output: callers must pass it to the kit after this call, not
    // before.
    if (!Finite(ray.m_Origin) || !Finite(ray.m_Direction) || std::isnan(distance) || distance < 0.0f)
        return false;
    const float length = Magnitude(ray.m_Direction);
    // Written as a negated "less than" so that a NaN or infinite length fails too. A zero
    // direction has length 0, is off by 1 and is refused; a direction of length 2 is refused
    // rather than normalised.
    if (!(std::fabs(length - 1.0f) < 1e-3f))
        return false;
    if (distance > SceneQueries::kLongestRay)
        distance = SceneQueries::kLongestRay;
    return true;
}
} // namespace SceneQueriesDetail

// Tests run from the actor to the layer, and the first failing one rejects the shape. What passes
// gets m_HitKind, so the same filter serves blocking and touching queries. The hit flags are left
// as they came.
PhysicsKit::QueryHitType CastFilter::preFilter(const PhysicsKit::FilterData& filterData, const PhysicsKit::Shape& shape,
    const PhysicsKit::RigidActor& actor, uint16_t&)
{
    using namespace PhysicsKit;
    // The default null never equals the address of an actor, so nothing is ignored unless a
    // derived class sets the field.
    if (&actor == m_IgnoredActor)
        return kQueryHitNone;
    if ((shape.getFlags() & kShapeTrigger) != 0 && !m_HitTriggers)
        return kQueryHitNone;
    // Dynamic actors carry their IPhysicsBody in userData; one without it skips this test and goes
    // on to the others.
    if (actor.getType() == kActorRigidDynamic && actor.userData != nullptr && !static_cast<const IPhysicsBody*>(actor.userData)->GetDetectCollisions())
        return kQueryHitNone;
    const Collider* own = Collider::FromFilterData(filterData);
    const Collider* other = Collider::FromFilterData(shape.getQueryFilterData());
    if (own != nullptr && other != nullptr && own->IsIgnoring(*other))
        return kQueryHitNone;
    // The remainder keeps the shift below 32, where a 32-bit shift is defined. A low byte of 5
    // tests mask bit 5; a low byte of 40 gives 8.
    const uint32_t layer = (shape.getQueryFilterData().word0 & 0xFFu) % 32u;
    return (m_LayerMask & (1u << layer)) != 0 ? m_HitKind : kQueryHitNone;
}

PhysicsKit::QueryHitType CastFilter::postFilter(const PhysicsKit::FilterData&, const PhysicsKit::Shape&, float distance)
{
    // A NaN distance also fails the comparison and is dropped.
    return distance > 0.0f ? m_HitKind : PhysicsKit::kQueryHitNone;
}

// For p1 = (0,0,0) and p2 = (0,2,0), d = (0,2,0) and length = 2, so the half height is 1 and the
// centre (0,1,0). q starts as (0,0,2,2) and normalises to (0,0,0.707,0.707), a quarter turn about
// z that takes +x to +y.
void MakeCapsuleGeometry(const Vector3f& p1, const Vector3f& p2, float radius, PhysicsKit::Geometry& geometry, PhysicsKit::Pose& pose)
{
    const Vector3f d = p2 - p1;
    const float length = Magnitude(d);
    geometry = PhysicsKit::Geometry::Capsule(radius, length * 0.5f);
    // The turn taking +x onto d: w = |d| + d.x, (x, y, z) = +x × d.
    PhysicsKit::Quat q(0.0f, -d.z, d.y, length + d.x);
    // For d = (-2,0,0) all four components come out zero, and no axis could be had by normalising
    // them.
    if (q.w < 1e-4f)
        q = PhysicsKit::Quat(-0.0f, 0.0f, 1.0f, 0.0f); // d along -x (or too short): a half turn about z
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (n > 0.0f)
        q = PhysicsKit::Quat(q.x / n, q.y / n, q.z / n, q.w / n);
    pose = PhysicsKit::Pose(SceneQueriesDetail::ToKit((p1 + p2) * 0.5f), q);
}

namespace
{
// A triangle mesh's kit triangle as the source mesh's triangle (through the cooked remap table);
// -1 for other shapes.
int32_t SourceTriangle(const PhysicsKit::Shape* shape, uint32_t faceIndex)
{
    if (shape == nullptr || shape->getGeometryType() != PhysicsKit::kGeometryTriangleMesh || shape->getGeometry().triangleMesh == nullptr)
        return -1;
    const PhysicsKit::TriangleMesh& mesh = *shape->getGeometry().triangleMesh;
    // The range test comes before the table is read, so an index that names no triangle gives -1.
    return faceIndex < mesh.getNbTriangles() ? static_cast<int32_t>(mesh.getTrianglesRemap()[faceIndex]) : -1;
}

// The fields every kit hit with a position and normal shares.
template<class Hit>
RaycastHit ConvertPlacedHit(const Hit& hit)
{
    // Works for sweep and raycast hits alike because both name these fields the same. The
    // barycentric field is left as RaycastHit constructs it.
    RaycastHit out;
    out.collider = SceneQueriesDetail::ColliderOf(hit.shape);
    out.point = SceneQueriesDetail::FromKit(hit.position);
    out.normal = SceneQueriesDetail::FromKit(hit.normal);
    out.faceIndex = SourceTriangle(hit.shape, hit.faceIndex);
    out.distance = hit.distance;
    return out;
}
} // namespace

RaycastHit ConvertRaycastHit(const PhysicsKit::SweepHit& hit)
{
    return ConvertPlacedHit(hit);
}

RaycastHit ConvertRaycastHitWithUV(const PhysicsKit::RaycastHit& hit)
{
    RaycastHit out = ConvertPlacedHit(hit);
    out.barycentric = Vector2f(hit.u, hit.v);
    return out;
}

SceneQueries::SceneQueries(PhysicsManager& manager)
    : m_Manager(manager), m_SweepTouches(kMemPhysics), m_RaycastTouches(kMemPhysics), m_OverlapTouches(kMemPhysics),
      m_OverlapResults(kMemPhysics), m_HitResults(kMemPhysics)
{
    // The touch arrays are given real elements because their size is the capacity told to the kit;
    // the result arrays below merely reserve room and start empty.
    m_SweepTouches.resize_initialized(kTouchBufferSize, PhysicsKit::SweepHit());
    m_RaycastTouches.resize_initialized(kTouchBufferSize, PhysicsKit::RaycastHit());
    m_OverlapTouches.resize_initialized(kTouchBufferSize, PhysicsKit::OverlapHit());
    m_OverlapResults.reserve(kTouchBufferSize);
    m_HitResults.reserve(kTouchBufferSize);
}

bool SceneQueries::HitsTriggers(int32_t triggerInteraction) const
{
    if (triggerInteraction == kQueryTriggerIgnore)
        return false;
    if (triggerInteraction == kQueryTriggerCollide)
        return true;
    // The project setting is read at query time, so a change takes effect with the next query.
    return m_Manager.GetQueriesHitTriggers();
}

PhysicsKit::Scene* SceneQueries::BeginQuery()
{
    // Syncing comes first so that the query sees colliders where their transforms are now. It
    // happens even if the caller then refuses its arguments; the scene may be null, which callers
    // test.
    m_Manager.AutoSyncTransforms();
    return GetPhysicsScene();
}

uint16_t SceneQueries::RaycastHitFlags() const
{
    return static_cast<uint16_t>(SceneQueriesDetail::kRaycastHitFlags | (m_Manager.GetQueriesHitBackfaces() ? PhysicsKit::kHitMeshBothSides : 0));
}

// hit is written just before returning true; on false the caller's value is untouched.
bool SceneQueries::Raycast(const Ray& ray, RaycastHit& hit, uint32_t layerMask, int32_t triggerInteraction, float maxDistance)
{
    using namespace SceneQueriesDetail;
    PhysicsKit::Scene* scene = BeginQuery();
    if (scene == nullptr || !PrepareRay(ray, maxDistance))
        return false;
    // The blocking kind asks for one hit in buffer.block instead of a list of touches.
    CastFilter filter(kQueryHitBlock, layerMask, HitsTriggers(triggerInteraction));
    HitBuffer<PhysicsKit::RaycastHit> buffer;
    scene->raycast(ToKit(ray.m_Origin), ToKit(ray.m_Direction), maxDistance, buffer, RaycastHitFlags(), QueryFilterData{FilterData(), kQueryAll},
        &filter);
    if (!buffer.hasBlock || buffer.block.shape == nullptr)
        return false;
    hit = ConvertRaycastHitWithUV(buffer.block);
    return true;
}

bool SceneQueries::RaycastTest(const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, float maxDistance)
{
    using namespace SceneQueriesDetail;
    PhysicsKit::Scene* scene = BeginQuery();
    if (scene == nullptr || !PrepareRay(ray, maxDistance))
        return false;
    CastFilter filter(kQueryHitBlock, layerMask, HitsTriggers(triggerInteraction));
    HitBuffer<PhysicsKit::RaycastHit> buffer;
    // The caller wants a yes or no, so no hit fields are requested and any accepted hit may end
    // the search.
    scene->raycast(ToKit(ray.m_Origin), ToKit(ray.m_Direction), maxDistance, buffer, 0,
        QueryFilterData{FilterData(), static_cast<uint16_t>(kQueryAll | kQueryAnyHit)}, &filter);
    return buffer.hasBlock;
}

const dynamic_array<RaycastHit>& SceneQueries::RaycastAll(const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, float maxDistance)
{
    using namespace SceneQueriesDetail;
    // Emptied before the checks, so a refused ray returns an empty list and not the previous
    // answer.
    m_HitResults.resize_uninitialized(0);
    PhysicsKit::Scene* scene = BeginQuery();
    if (scene == nullptr || !PrepareRay(ray, maxDistance))
        return m_HitResults;
    CastFilter filter(kQueryHitTouch, layerMask, HitsTriggers(triggerInteraction));
    auto callback = MakeAppending(m_RaycastTouches, m_HitResults, [](const PhysicsKit::RaycastHit& h) { return ConvertRaycastHitWithUV(h); });
    scene->raycast(ToKit(ray.m_Origin), ToKit(ray.m_Direction), maxDistance, callback, RaycastHitFlags(), QueryFilterData{FilterData(), kQueryAll},
        &filter);
    return m_HitResults;
}

const dynamic_array<RaycastHit>& SceneQueries::CapsuleCastAll(const Vector3f& p1, const Vector3f& p2, const Vector3f& unitDirection,
    uint32_t layerMask, int32_t triggerInteraction, float radius, float maxDistance)
{
    using namespace SceneQueriesDetail;
    // RaycastAll fills this same array, so either query overwrites the other's result.
    m_HitResults.resize_uninitialized(0);
    PhysicsKit::Scene* scene = BeginQuery();
    // A negative radius would make no valid capsule: no results.
    if (scene == nullptr || !Finite(p1) || !Finite(p2) || !Finite(unitDirection) || !std::isfinite(radius) || radius < 0.0f ||
        std::isnan(maxDistance) || maxDistance < 0.0f)
        return m_HitResults;
    PhysicsKit::Geometry geometry;
    PhysicsKit::Pose pose;
    MakeCapsuleGeometry(p1, p2, radius, geometry, pose);
    // The kit sweeps a finite way; an endless cast goes as far as the longest ray.
    const float distance = std::isfinite(maxDistance) ? maxDistance : 1e18f;
    CastFilter filter(kQueryHitTouch, layerMask, HitsTriggers(triggerInteraction));
    // Sweeps run without the post-filter, so shapes the capsule already overlaps do arrive here
    // and need their point replaced.
    auto callback = MakeAppending(m_SweepTouches, m_HitResults, [](const PhysicsKit::SweepHit& h) {
        ::RaycastHit out = ConvertRaycastHit(h);
        if (h.distance <= 0.0f)
            out.point = Vector3f(0.0f, 0.0f, 0.0f); // starting inside: no point of first contact
        return out;
    });
    scene->sweep(geometry, pose, ToKit(unitDirection), distance, callback, RaycastHitFlags(), QueryFilterData{FilterData(), kQueryPrefiltered},
        &filter);
    return m_HitResults;
}

const dynamic_array<Collider*>& SceneQueries::OverlapSphere(const Vector3f& center, uint32_t layerMask, int32_t triggerInteraction, float radius)
{
    using namespace SceneQueriesDetail;
    m_OverlapResults.resize_uninitialized(0);
    PhysicsKit::Scene* scene = BeginQuery();
    // A negative radius would make no valid sphere: no results.
    if (scene == nullptr || !Finite(center) || std::isnan(radius) || radius < 0.0f)
        return m_OverlapResults;
    // Infinity is accepted and becomes the largest radius; NaN has been refused above, so the
    // comparison is meaningful.
    const float r = radius < kLargestOverlapRadius ? radius : kLargestOverlapRadius;
    CastFilter filter(kQueryHitTouch, layerMask, HitsTriggers(triggerInteraction));
    auto callback = MakeAppending(m_OverlapTouches, m_OverlapResults, [](const PhysicsKit::OverlapHit& h) { return ColliderOf(h.shape); });
    scene->overlap(PhysicsKit::Geometry::Sphere(r), PhysicsKit::Pose(ToKit(center), PhysicsKit::Quat()), callback,
        QueryFilterData{FilterData(), kQueryPrefiltered}, &filter);
    return m_OverlapResults;
}

void SceneQueries::OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, uint32_t layerMask,
    int32_t triggerInteraction, OverlapCollector& collector)
{
    using namespace SceneQueriesDetail;
    PhysicsKit::Scene* scene = BeginQuery();
    const PhysicsKit::Pose pose(ToKit(center), PhysicsKit::Quat(rotation.x, rotation.y, rotation.z, rotation.w));
    // Building the pose and box does no checking; IsSane and IsValid below judge centre, rotation
    // and extents before the scene sees them.
    const PhysicsKit::Geometry box = PhysicsKit::Geometry::Box(ToKit(halfExtents));
    if (scene == nullptr || !pose.IsSane() || !box.IsValid())
        return;
    PostFilteredUserCollector filter(layerMask, HitsTriggers(triggerInteraction), collector);
    PhysicsKit::OverlapHit one[1];
    class OneEntry final : public HitCallback<PhysicsKit::OverlapHit>
    {
    public:
        explicit OneEntry(PhysicsKit::OverlapHit* buffer) : HitCallback<PhysicsKit::OverlapHit>(buffer, 1) {}
        bool processTouches(const PhysicsKit::OverlapHit*, uint32_t) override { return true; }
    } buffer(one);
    // The post-filter flag in kQueryAll is essential: the collector is called from postFilter and
    // would otherwise receive nothing.
    scene->overlap(box, pose, buffer, QueryFilterData{FilterData(), kQueryAll}, &filter);
}

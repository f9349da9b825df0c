// The scene queries as picking uses them, answered without a collision world: while alive, the
// physics module's internal calls (the single ray, every hit of a ray, the capsule sweep with
// both ends at one point, the sphere overlap) answer from a table of axis-aligned boxes and
// spheres placed on transforms, by slab and sphere tests, hits sorted by distance. A shape's
// collider is a stand-in whose transform is the shape's. Queries with a non-finite origin or
// direction hit nothing. Main thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "Managed/OndrelEngine/PhysicsModule/Physics.h"
#include "Tests/Game/Support/RayBoxEntry.h"
#include "Tests/Game/Util/UtilTestSupport.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace SceneQuerySeam
{
using OndrelEngine::RaycastHit;
using OndrelEngine::Vector3;
using TransformRef = mr::Ref<OndrelEngine::Transform>;
using ColliderRef = mr::Ref<OndrelEngine::Collider>;

// The centre is copied from the transform when the shape is added, so moving the transform later
// doesn't move the shape. `sphere` decides whether `radius` or `half` is read; the other keeps its
// default.
struct Shape
{
    bool sphere = false;
    Vector3 center;
    Vector3 half;       // a box's half extents
    float radius = 0.0f; // a sphere's
    int32_t layer = 0;
    ColliderRef collider;
};

// The tables are static because the fakes are captureless lambdas turned into plain function
// pointers and can't reach an instance. Every Seam therefore shares them, and creating or
// destroying one empties them, so keep a single Seam alive at a time.
struct Seam
{
    static inline std::vector<Shape> shapes;
    // Raw pointers that own nothing: the transform must outlive its entry here.
    static inline std::map<mr::Object*, mr::Object*> transforms; // stand-in collider -> transform
    static inline TransformRef (*realTransform)(mr::Ref<OndrelEngine::Component>) = nullptr;
    // Counts each run of Cast and each sphere overlap, including those turned away for bad input.
    static inline int queries = 0;
    static inline float lastSweepRadius = -1.0f;

    static bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

    // The entry distance of the ray into the shape grown by inflate (the sweep's radius), or -1.
    static float Enter(const Shape& shape, Vector3 origin, Vector3 direction, float inflate)
    {
        if (shape.sphere)
        {
            // With a unit direction the quadratic's leading factor is 1. For a ray from the origin
            // along z and a sphere of radius 2 at z = 10, b = -10, c = 96 and the discriminant is
            // 4, so t = 10 - 2 = 8.
            const float r = shape.radius + inflate;
            const Vector3 m = origin - shape.center;
            const float b = Vector3::Dot(m, direction);
            const float c = Vector3::Dot(m, m) - r * r;
            const float discriminant = b * b - c;
            if (discriminant < 0.0f)
                return -1.0f;
            const float t = -b - std::sqrt(discriminant);
            // A negative t means the near crossing lies behind the origin: c <= 0 puts the origin
            // inside the sphere, which enters at 0, otherwise the whole sphere is behind and is
            // missed.
            return t >= 0.0f ? t : (c <= 0.0f ? 0.0f : -1.0f);
        }
        // The box grows along each axis and keeps its square corners: a half extent of 1 swept
        // with radius 0.5 spans -1.5 to 1.5.
        const Vector3 grow(inflate, inflate, inflate);
        return RayBoxEntry::Enter(origin, direction, shape.center - shape.half - grow, shape.center + shape.half + grow);
    }

    static std::vector<RaycastHit> Cast(Vector3 origin, Vector3 direction, float radius, float maxDistance, int32_t mask)
    {
        ++queries;
        std::vector<RaycastHit> hits;
        if (!Finite(origin) || !Finite(direction) || Vector3::SqrMagnitude(direction) == 0.0f)
            return hits;
        // Both entry tests need a unit direction, and it makes t a world distance comparable with
        // maxDistance. A zero direction has to be turned away before this.
        direction = Vector3::Normalize(direction);
        for (const Shape& shape : shapes)
        {
            // Bit n of the mask admits layer n, so layer 3 needs 8 in the mask. The & 31 keeps the
            // shift within 32 bits.
            if ((mask & (1 << (shape.layer & 31))) == 0)
                continue;
            const float t = Enter(shape, origin, direction, radius);
            if (t < 0.0f || t > maxDistance)
                continue;
            RaycastHit hit{};
            hit.m_Distance = t;
            // For a sweep this is the sphere's centre on contact, not the touched surface: radius
            // 0.5 against the surface at z = 8 gives z = 7.5.
            hit.m_Point = origin + direction * t;
            hit.m_Collider = shape.collider;
            hits.push_back(hit);
        }
        // The single ray takes the front element as the nearest. Stability keeps shapes at equal
        // distance in the order they were added.
        std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.m_Distance < b.m_Distance; });
        return hits;
    }

    static mr::Array<RaycastHit> ToArray(const std::vector<RaycastHit>& hits)
    {
        mr::Array<RaycastHit> array = mr::Array<RaycastHit>::New(static_cast<int64_t>(hits.size()));
        for (size_t i = 0; i < hits.size(); ++i)
            array[static_cast<int64_t>(i)] = hits[i];
        return array;
    }

    // Members initialise in declaration order, so this must stay above the fakes: it looks up the
    // transform call before `transform` registers its own under that name, which gives the
    // fallback the earlier implementation.
    bool reset = [] {
        shapes.clear();
        transforms.clear();
        queries = 0;
        lastSweepRadius = -1.0f;
        realTransform = reinterpret_cast<TransformRef (*)(mr::Ref<OndrelEngine::Component>)>(
            ScriptingTestHarness::RegisteredInternalCall("OndrelEngine.Component::get_transform()"));
        return true;
    }();
    ScriptingTestHarness::FakeInternalCall one{"OndrelEngine.Physics::INTERNAL_CALL_Internal_Raycast",
        +[](Vector3& origin, Vector3& direction, RaycastHit& hit, float maxDistance, int32_t mask, int32_t) {
            std::vector<RaycastHit> hits = Cast(origin, direction, 0.0f, maxDistance, mask);
            // A miss overwrites the caller's hit with an empty one, leaving no stale collider
            // behind.
            hit = hits.empty() ? RaycastHit{} : hits.front();
            return !hits.empty();
        }};
    ScriptingTestHarness::FakeInternalCall test{"OndrelEngine.Physics::INTERNAL_CALL_Internal_RaycastTest",
        +[](Vector3& origin, Vector3& direction, float maxDistance, int32_t mask, int32_t) { return !Cast(origin, direction, 0.0f, maxDistance, mask).empty(); }};
    ScriptingTestHarness::FakeInternalCall all{"OndrelEngine.Physics::INTERNAL_CALL_RaycastAll",
        +[](Vector3& origin, Vector3& direction, float maxDistance, int32_t mask, int32_t) { return ToArray(Cast(origin, direction, 0.0f, maxDistance, mask)); }};
    // Only the sphere sweep (both ends at one point) is answered; a longer capsule hits nothing.
    ScriptingTestHarness::FakeInternalCall sweep{"OndrelEngine.Physics::INTERNAL_CALL_CapsuleCastAll",
        +[](Vector3& point1, Vector3& point2, float radius, Vector3& direction, float maxDistance, int32_t mask, int32_t) {
            // Recorded before the checks, so a refused sweep updates it too, though it doesn't add
            // to `queries`.
            lastSweepRadius = radius;
            // Written as negated comparisons so that NaN end points or a NaN radius are refused as
            // well.
            if (!(Vector3::SqrMagnitude(point1 - point2) == 0.0f) || !(radius >= 0.0f))
                return ToArray({});
            return ToArray(Cast(point1, direction, radius, maxDistance, mask));
        }};
    ScriptingTestHarness::FakeInternalCall overlap{"OndrelEngine.Physics::INTERNAL_CALL_OverlapSphere",
        +[](Vector3& position, float radius, int32_t mask, int32_t) {
            ++queries;
            std::vector<ColliderRef> found;
            for (const Shape& shape : shapes)
            {
                if ((mask & (1 << (shape.layer & 31))) == 0 || !Finite(position))
                    continue;
                float distance;
                if (shape.sphere)
                    distance = Vector3::Distance(position, shape.center) - shape.radius;
                else
                {
                    // Per axis, how far the position lies beyond the box, 0 within it. With half
                    // extents of 1 and an offset of (3, 0.5, 0) this is (2, 0, 0), a distance of
                    // 2, which a radius of 2 still reaches.
                    const Vector3 d = position - shape.center;
                    const Vector3 outside(std::max(std::fabs(d.x) - shape.half.x, 0.0f), std::max(std::fabs(d.y) - shape.half.y, 0.0f),
                        std::max(std::fabs(d.z) - shape.half.z, 0.0f));
                    distance = Vector3::Magnitude(outside);
                }
                if (distance <= radius)
                    found.push_back(shape.collider);
            }
            mr::Array<ColliderRef> array = mr::Array<ColliderRef>::New(static_cast<int64_t>(found.size()));
            for (size_t i = 0; i < found.size(); ++i)
                array[static_cast<int64_t>(i)] = found[i];
            return array;
        }};
    ScriptingTestHarness::FakeInternalCall body{"OndrelEngine.Collider::get_attachedRigidbody", +[](ColliderRef) { return mr::Ref<OndrelEngine::Rigidbody>(); }};
    // Replaces the call for every component, so those without a table entry are passed on to the
    // earlier implementation.
    ScriptingTestHarness::FakeInternalCall transform{"OndrelEngine.Component::get_transform()", +[](mr::Ref<OndrelEngine::Component> self) -> TransformRef {
        auto found = transforms.find(self.ObjectStart());
        return found != transforms.end() ? TransformRef::FromObject(found->second) : realTransform(self);
    }};
    UtilTestSupport::StandIns standIns;

    // An axis-aligned box of that size centred on the transform's position.
    ColliderRef AddBox(TransformRef on, Vector3 size, int32_t layer = 0)
    {
        Shape shape;
        shape.center = on->get_position();
        // Half the full size, so (2, 4, 6) reaches 1, 2 and 3 from the centre. The transform's
        // rotation and scale aren't read.
        shape.half = size * 0.5f;
        shape.layer = layer;
        return Add(on, shape);
    }
    ColliderRef AddSphere(TransformRef on, float radius, int32_t layer = 0)
    {
        Shape shape;
        shape.sphere = true;
        shape.center = on->get_position();
        shape.radius = radius;
        shape.layer = layer;
        return Add(on, shape);
    }
    ColliderRef Add(TransformRef on, Shape shape)
    {
        // Spheres get a BoxCollider too, so the collider's type says nothing about the shape. Each
        // call makes a new collider, which lets one transform carry several shapes.
        shape.collider = standIns.Make<OndrelEngine::BoxCollider>();
        transforms[shape.collider.ObjectStart()] = on.ObjectStart();
        shapes.push_back(shape);
        return shape.collider;
    }
    ~Seam()
    {
        // Runs before the members are destroyed, so the table drops its collider references while
        // `standIns` still exists. The counters keep their values until the next Seam resets them.
        shapes.clear();
        transforms.clear();
    }
};
} // namespace SceneQuerySeam

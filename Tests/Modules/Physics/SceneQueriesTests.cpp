// Scene queries over the colliders: the filter order, the query table's edge cases (starts
// inside, more hits than the touch buffer, endless rays, trigger interactions, layers, bodies
// without collision detection), capsule casts and their geometry, overlaps, the raycast
// interface's game object, and a table of rays against analytic shapes, the library's ray-box
// routine and its rayTest.
#include <LinearMath/btAabbUtil2.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <memory>
#include <cmath>
#include <limits>

#include "Modules/Physics/PhysicsRaycast.h"
#include "Modules/Physics/SceneQueries.h"
#include "Modules/Physics/SphereCollider.h"
#include "Platform/PhysicsKit/PhysicsKitInternal.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Tests/Modules/Physics/PhysicsTestSupport.h"

namespace
{
using namespace PhysicsTest;

class SceneQueriesTest : public PhysicsFixture
{
public:
    SceneQueries& Queries() { return m_Manager->GetSceneQueries(); }
    static Ray AlongX(float x) { return Ray(Vector3f(x, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)); }
    // Unit boxes at x = 0, 3, 6, ...
    std::vector<BoxCollider*> Row(int count)
    {
        std::vector<BoxCollider*> boxes;
        for (int i = 0; i < count; ++i)
            boxes.push_back(AddBox(*MakeObject("Box", Vector3f(3.0f * static_cast<float>(i), 0.0f, 0.0f))));
        return boxes;
    }
};

TEST_F(SceneQueriesTest, RaysSkipTheShapeTheyStartInAndReportAllHitsInTheKitsOrder)
{
    const std::vector<BoxCollider*> boxes = Row(150);
    const float infinity = std::numeric_limits<float>::infinity();

    RaycastHit hit;
    ASSERT_TRUE(Queries().Raycast(AlongX(0.0f), hit, ~0u, 0, infinity)) << "an endless ray reaches the kit as the largest float";
    EXPECT_EQ(hit.collider, boxes[1]) << "the box around the origin is reported at distance 0 and dropped";
    EXPECT_NEAR(hit.distance, 2.5f, 1e-5f);
    ExpectVectorNear(hit.point, Vector3f(2.5f, 0.0f, 0.0f), 1e-5f, "point");
    ExpectVectorNear(hit.normal, Vector3f(-1.0f, 0.0f, 0.0f), 1e-5f, "normal");
    EXPECT_EQ(hit.faceIndex, -1);
    EXPECT_TRUE(Queries().RaycastTest(AlongX(0.0f), ~0u, 0, infinity));
    EXPECT_FALSE(Queries().RaycastTest(AlongX(0.0f), ~0u, 0, 2.0f));

    // More hits than the 128-entry touch buffer: all of them, each once, in the kit's order; the
    // nearest after sorting is the second box.
    const dynamic_array<RaycastHit>& all = Queries().RaycastAll(AlongX(-5.0f), ~0u, 0, infinity);
    ASSERT_EQ(all.size(), 150u);
    std::vector<RaycastHit> sorted(all.begin(), all.end());
    std::sort(sorted.begin(), sorted.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    for (size_t i = 0; i < sorted.size(); ++i)
        EXPECT_EQ(sorted[i].collider, boxes[i]) << i;
    EXPECT_NEAR(sorted.front().distance, 4.5f, 1e-5f);
    // A second query of the kind reuses the buffer the first answered in.
    const dynamic_array<RaycastHit>& again = Queries().RaycastAll(AlongX(500.0f), ~0u, 0, infinity);
    EXPECT_EQ(&again, &all);
    EXPECT_TRUE(all.empty());

    // Bad input gives no hit and leaves the record alone.
    hit.distance = 42.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Queries().Raycast(Ray(Vector3f(nan, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)), hit, ~0u, 0, infinity));
    EXPECT_FALSE(Queries().Raycast(AlongX(-5.0f), hit, ~0u, 0, nan));
    EXPECT_FALSE(Queries().Raycast(AlongX(-5.0f), hit, ~0u, 0, -1.0f));
    EXPECT_EQ(hit.distance, 42.0f);
}

TEST_F(SceneQueriesTest, TriggersLayersAndBodiesFilterCandidates)
{
    GameObject* triggerObject = MakeObject("Trigger", Vector3f(3.0f, 0.0f, 0.0f));
    BoxCollider* trigger = AddBox(*triggerObject);
    trigger->SetIsTrigger(true);
    GameObject* layered = MakeObject("Layered", Vector3f(6.0f, 0.0f, 0.0f));
    layered->SetLayer(5);
    BoxCollider* onLayer = AddBox(*layered);
    GameObject* carried = MakeObject("Body", Vector3f(9.0f, 0.0f, 0.0f));
    FakeBody* body = AddBody(*carried);
    BoxCollider* onBody = AddBox(*carried);
    BoxCollider* far = AddBox(*MakeObject("Far", Vector3f(12.0f, 0.0f, 0.0f)));

    struct Case
    {
        const char* name;
        bool projectHitsTriggers;
        int32_t interaction;
        uint32_t mask;
        bool detectCollisions;
        Collider* nearest;
        size_t all;
    };
    const Case cases[] = {
        {"global on", true, 0, ~0u, true, trigger, 4},
        {"global off", false, 0, ~0u, true, onLayer, 3},
        {"ignore", true, 1, ~0u, true, onLayer, 3},
        {"collide", false, 2, ~0u, true, trigger, 4},
        {"out of range counts as global", false, 7, ~0u, true, onLayer, 3},
        {"layer 5 masked out", true, 1, ~(1u << 5), true, onBody, 2},
        {"body without collision detection", true, 1, ~(1u << 5), false, far, 1},
        {"mask 0", true, 2, 0u, true, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        m_Manager->SetQueriesHitTriggers(c.projectHitsTriggers);
        body->detectCollisions = c.detectCollisions;
        RaycastHit hit;
        const bool found = Queries().Raycast(AlongX(0.0f), hit, c.mask, c.interaction, 100.0f);
        EXPECT_EQ(found, c.nearest != nullptr) << c.name;
        if (found)
        {
            EXPECT_EQ(hit.collider, c.nearest) << c.name;
        }
        EXPECT_EQ(Queries().RaycastAll(AlongX(0.0f), c.mask, c.interaction, 100.0f).size(), c.all) << c.name;
        EXPECT_EQ(Queries().OverlapSphere(Vector3f(7.5f, 0.0f, 0.0f), c.mask, c.interaction, 2.0f).size(),
            static_cast<size_t>(c.mask == 0 ? 0 : (c.mask & (1u << 5)) != 0 ? (c.detectCollisions ? 2 : 1) : (c.detectCollisions ? 1 : 0)))
            << c.name;
    }

    // The raycast interface: a body's collider stands for the body's object.
    CreateRaycastInterface();
    IRaycast* raycast = GetIRaycast();
    ASSERT_NE(raycast, nullptr);
    body->detectCollisions = true;
    RaycastHit hit;
    ASSERT_TRUE(raycast->Raycast(AlongX(7.0f), ~0, 2, hit, 100.0f));
    EXPECT_EQ(hit.collider, onBody);
    EXPECT_EQ(raycast->GetRaycastHitGameObject(hit), body->GetGameObject());
    hit.collider = far;
    EXPECT_EQ(raycast->GetRaycastHitGameObject(hit), far->GetGameObject());
    hit.collider = nullptr;
    EXPECT_EQ(raycast->GetRaycastHitGameObject(hit), nullptr);
    dynamic_array<RaycastHit> appended(kMemTempAlloc);
    appended.push_back(RaycastHit());
    raycast->RaycastAll(AlongX(0.0f), ~0, 2, appended, 100.0f);
    EXPECT_EQ(appended.size(), 5u);
    DestroyRaycastInterface();
    EXPECT_EQ(GetIRaycast(), nullptr);
}

TEST_F(SceneQueriesTest, CapsuleCastsAndOverlaps)
{
    const std::vector<BoxCollider*> boxes = Row(3);
    // Starting inside the first box: distance 0 at point (0, 0, 0); the second box further on.
    const dynamic_array<RaycastHit>& hits =
        Queries().CapsuleCastAll(Vector3f(0.0f, -0.5f, 0.0f), Vector3f(0.0f, 0.5f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), ~0u, 0, 0.25f, 4.0f);
    ASSERT_EQ(hits.size(), 2u);
    for (const RaycastHit& h : hits)
    {
        if (h.collider == boxes[0])
        {
            EXPECT_EQ(h.distance, 0.0f);
            ExpectVectorNear(h.point, Vector3f(0.0f, 0.0f, 0.0f), 0.0f, "start in overlap");
        }
        else
        {
            EXPECT_EQ(h.collider, boxes[1]);
            EXPECT_NEAR(h.distance, 2.25f, 1e-3f);
        }
    }
    EXPECT_TRUE(Queries().CapsuleCastAll(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), ~0u, 0, -1.0f, 4.0f).empty())
        << "a negative radius finds nothing";

    // Overlaps: an endless radius finds every collider; a negative one none.
    EXPECT_EQ(Queries().OverlapSphere(Vector3f(0.0f, 0.0f, 0.0f), ~0u, 0, 1e30f).size(), 3u);
    EXPECT_TRUE(Queries().OverlapSphere(Vector3f(0.0f, 0.0f, 0.0f), ~0u, 0, -1.0f).empty());
    struct Collected final : OverlapCollector
    {
        void Collect(Collider* collider, const PhysicsKit::OverlapHit&) override { colliders.push_back(collider); }
        std::vector<Collider*> colliders;
    } collected;
    Queries().OverlapBox(Vector3f(4.5f, 0.0f, 0.0f), Vector3f(1.2f, 0.2f, 0.2f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), ~0u, 0, collected);
    std::sort(collected.colliders.begin(), collected.colliders.end());
    std::vector<Collider*> expected{boxes[1], boxes[2]};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(collected.colliders, expected);

    // The capsule's geometry: along d, and a half turn about z when the ends meet or d points down x.
    PhysicsKit::Geometry g;
    PhysicsKit::Pose pose;
    MakeCapsuleGeometry(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(1.0f, 2.0f, 3.0f), 0.5f, g, pose);
    EXPECT_EQ(g.halfHeight, 0.0f);
    EXPECT_TRUE(std::signbit(pose.q.x) && pose.q.y == 0.0f && pose.q.z == 1.0f && pose.q.w == 0.0f);
    MakeCapsuleGeometry(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 4.0f, 0.0f), 0.5f, g, pose);
    EXPECT_NEAR(g.halfHeight, 2.0f, 1e-6f);
    const PhysicsKit::Vec3 axis = pose.q.Rotate(PhysicsKit::Vec3(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(axis.y, 1.0f, 1e-6f);
    EXPECT_NEAR(pose.p.y, 2.0f, 1e-6f);
}
} // namespace

namespace
{
// The world of the agreement test: boxes (some turned about y) and spheres on a grid.
struct AgreementShape
{
    bool sphere;
    Vector3f position;
    float angle; // about y, boxes only
    Vector3f halfExtents;
    float radius;
};

// The entry distance of a ray into the shape (analytic slab and sphere tests), or -1.
float AnalyticEntry(const AgreementShape& s, const Vector3f& origin, const Vector3f& direction)
{
    if (s.sphere)
    {
        const Vector3f m = origin - s.position;
        const double b = Dot(m, direction), c = double(Dot(m, m)) - double(s.radius) * s.radius;
        const double disc = b * b - c;
        if (c <= 0.0 || disc < 0.0)
            return -1.0f;
        const double t = -b - std::sqrt(disc);
        return t > 0.0 ? static_cast<float>(t) : -1.0f;
    }
    // Into the box's frame (a turn about y by -angle).
    const double ca = std::cos(-double(s.angle)), sa = std::sin(-double(s.angle));
    const Vector3f o = origin - s.position;
    const double ro[3] = {ca * o.x + sa * o.z, o.y, -sa * o.x + ca * o.z};
    const double rd[3] = {ca * direction.x + sa * direction.z, direction.y, -sa * direction.x + ca * direction.z};
    const double h[3] = {s.halfExtents.x, s.halfExtents.y, s.halfExtents.z};
    double enter = -1e30, leave = 1e30;
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(rd[i]) < 1e-12)
        {
            if (std::fabs(ro[i]) > h[i])
                return -1.0f;
            continue;
        }
        double t0 = (-h[i] - ro[i]) / rd[i], t1 = (h[i] - ro[i]) / rd[i];
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    return enter <= leave && enter > 0.0 ? static_cast<float>(enter) : -1.0f;
}
} // namespace

// The closed-form sphere-box overlap gives the iterative test's answer wherever it decides: over
// random boxes (sizes, margins, turns, places) and spheres placed at random, and at the rounded
// surface both test against (by 1e-2 down to 1e-6 of the reach either side, and on it). Where it
// does not decide, the overlap falls back to the iterative test, so it must decide most cases.
TEST(SphereBoxOverlap, ClosedFormAgreesWithTheIterativeTestWhereverItDecides)
{
    uint32_t seed = 7;
    auto random = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    const float relative[] = {0.0f, 1e-6f, -1e-6f, 1e-4f, -1e-4f, 1e-3f, -1e-3f, 1e-2f, -1e-2f, 0.5f, -0.5f};
    int decided = 0, cases = 0;
    for (int i = 0; i < 4000; ++i)
    {
        const btVector3 half(random(0.05f, 3.0f), random(0.05f, 3.0f), random(0.05f, 3.0f));
        btBoxShape box(half);
        const float smallest = std::min({half.x(), half.y(), half.z()});
        const float margins[] = {0.0f, 0.01f, 0.04f, std::min(0.2f, smallest)};
        box.setMargin(std::min(margins[i % 4], smallest));
        btQuaternion turn(random(-1.0f, 1.0f), random(-1.0f, 1.0f), random(-1.0f, 1.0f), random(-1.0f, 1.0f));
        turn.normalize();
        const btTransform place(turn, btVector3(random(-20.0f, 20.0f), random(-20.0f, 20.0f), random(-20.0f, 20.0f)));
        const float radius = i % 10 == 0 ? 0.0f : random(0.01f, 2.0f);
        btSphereShape sphere(radius);
        const btVector3 core = box.getHalfExtentsWithoutMargin();
        const float reach = radius + box.getMargin();
        // A point anywhere around the box, and the same point moved along its way out of the core
        // to lie at a chosen distance from it (the nearest core point stays the same).
        const btVector3 span = core + btVector3(reach + 1.0f, reach + 1.0f, reach + 1.0f);
        const btVector3 p0(random(-span.x(), span.x()), random(-span.y(), span.y()), random(-span.z(), span.z()));
        const btVector3 nearest(std::clamp(p0.x(), -core.x(), core.x()), std::clamp(p0.y(), -core.y(), core.y()), std::clamp(p0.z(), -core.z(), core.z()));
        std::vector<btVector3> locals{p0};
        const float away = (p0 - nearest).length();
        if (away > 1e-3f)
        {
            for (float r : relative)
                locals.push_back(nearest + (p0 - nearest) * ((reach * (1.0f + r) + (r == 0.0f ? 0.0f : r)) / away));
        }
        for (const btVector3& local : locals)
        {
            const btVector3 centre = place(local);
            const int fast = PhysicsKit::SphereBoxOverlapOutsideTolerance(centre, sphere.getMargin(), box, place);
            const bool iterative = PhysicsKit::ConvexShapesOverlap(sphere, btTransform(btQuaternion::getIdentity(), centre), box, place);
            ++cases;
            if (fast < 0)
                continue;
            ++decided;
            EXPECT_EQ(fast == 1, iterative) << "case " << i << ": local (" << local.x() << ", " << local.y() << ", " << local.z() << "), reach "
                                            << reach;
        }
    }
    EXPECT_GT(decided, cases / 2) << decided << " of " << cases;
    // Sizes past the float arithmetic's precision are left to the iterative test.
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(PhysicsKit::SphereBoxOverlapOutsideTolerance(btVector3(0.0f, 0.0f, 0.0f), 9.2233715e18f, box, btTransform::getIdentity()), -1);
    EXPECT_EQ(PhysicsKit::SphereBoxOverlapOutsideTolerance(btVector3(3e7f, 0.0f, 0.0f), 1.0f, box, btTransform::getIdentity()), -1);
}

TEST_F(SceneQueriesTest, RaysAgreeWithTheAnalyticShapesAndTheLibrarysRayTest)
{
    uint32_t seed = 7;
    auto random = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    std::vector<AgreementShape> shapes;
    for (int i = 0; i < 25; ++i)
    {
        AgreementShape s;
        s.sphere = i % 3 == 0;
        s.position = Vector3f(static_cast<float>(i % 5) * 3.0f - 6.0f, random(-0.5f, 0.5f), static_cast<float>(i / 5) * 3.0f - 6.0f);
        s.angle = s.sphere ? 0.0f : random(0.0f, 1.5f);
        s.halfExtents = Vector3f(random(0.3f, 1.0f), random(0.3f, 1.0f), random(0.3f, 1.0f));
        s.radius = random(0.4f, 1.2f);
        shapes.push_back(s);
    }
    // The engine's world, and the library's collision world of the same shapes: boxes without a
    // collision margin, so that both answer for the exact surfaces.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    std::vector<std::unique_ptr<btCollisionShape>> libraryShapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (const AgreementShape& s : shapes)
    {
        const Quaternionf turn(0.0f, std::sin(s.angle * 0.5f), 0.0f, std::cos(s.angle * 0.5f));
        GameObject* go = MakeObject("Shape", s.position);
        go->QueryTransform()->SetRotation(turn);
        if (s.sphere)
        {
            SphereCollider* sphere = AddCollider<SphereCollider>(*go, ClassType::SphereCollider);
            sphere->SetRadius(s.radius);
            libraryShapes.push_back(std::make_unique<btSphereShape>(s.radius));
        }
        else
        {
            AddBox(*go, s.halfExtents * 2.0f);
            auto box = std::make_unique<btBoxShape>(btVector3(s.halfExtents.x, s.halfExtents.y, s.halfExtents.z));
            box->setMargin(0.0f);
            libraryShapes.push_back(std::move(box));
        }
        objects.push_back(std::make_unique<btCollisionObject>());
        objects.back()->setCollisionShape(libraryShapes.back().get());
        objects.back()->setWorldTransform(
            btTransform(btQuaternion(turn.x, turn.y, turn.z, turn.w), btVector3(s.position.x, s.position.y, s.position.z)));
        world.addCollisionObject(objects.back().get());
    }
    world.updateAabbs();
    Sync();

    // Per ray, aimed near one of the shapes: the engine's closest hit against the nearest analytic
    // entry (slab and sphere), a box's entry also against the library's own ray-box routine in the
    // box's frame; then the library's rayTest, closest and all hits.
    float analyticWorst = 0.0f, rayBoxWorst = 0.0f, libraryWorst = 0.0f;
    int hits = 0, libraryDiffers = 0;
    for (int r = 0; r < 400; ++r)
    {
        const Vector3f origin(random(-10.0f, 10.0f), random(3.0f, 6.0f), random(-10.0f, 10.0f));
        const Vector3f aim = shapes[static_cast<size_t>(r) % shapes.size()].position + Vector3f(random(-1.5f, 1.5f), 0.0f, random(-1.5f, 1.5f));
        const Vector3f direction = Normalize(aim - origin);
        const float length = 40.0f;
        float nearest = -1.0f;
        size_t nearestShape = 0;
        for (size_t i = 0; i < shapes.size(); ++i)
        {
            const float t = AnalyticEntry(shapes[i], origin, direction);
            if (t > 0.0f && t <= length && (nearest < 0.0f || t < nearest))
            {
                nearest = t;
                nearestShape = i;
            }
        }
        RaycastHit hit;
        const bool engineHit = Queries().Raycast(Ray(origin, direction), hit, 0xFFFFFFFFu, 0, length);
        ASSERT_EQ(engineHit, nearest > 0.0f) << "ray " << r;
        if (!engineHit)
            continue;
        ++hits;
        // A box's entry distance is well conditioned. A sphere's is not for rays that graze it
        // (a float rounding of the closest approach moves a grazing entry far along the ray), so
        // a sphere's hit is checked where it is well conditioned: the point lies on the surface.
        const AgreementShape& entered = shapes[nearestShape];
        if (entered.sphere)
            analyticWorst = std::max(analyticWorst, std::fabs(Magnitude(hit.point - entered.position) - entered.radius));
        else
            analyticWorst = std::max(analyticWorst, std::fabs(hit.distance - nearest));
        const btVector3 from(origin.x, origin.y, origin.z);
        const btVector3 to = from + btVector3(direction.x, direction.y, direction.z) * length;
        if (!shapes[nearestShape].sphere)
        {
            const btTransform inverse = objects[nearestShape]->getWorldTransform().inverse();
            const Vector3f h = shapes[nearestShape].halfExtents;
            btScalar param = 1.0f;
            btVector3 normal;
            const bool boxHit = btRayAabb(inverse(from), inverse(to), btVector3(-h.x, -h.y, -h.z), btVector3(h.x, h.y, h.z), param, normal);
            rayBoxWorst = std::max(rayBoxWorst, boxHit ? std::fabs(hit.distance - param * length) : 1.0f);
        }
        btCollisionWorld::ClosestRayResultCallback closest(from, to);
        world.rayTest(from, to, closest);
        btCollisionWorld::AllHitsRayResultCallback all(from, to);
        world.rayTest(from, to, all);
        std::vector<float> mine, theirs;
        for (const RaycastHit& h : Queries().RaycastAll(Ray(origin, direction), 0xFFFFFFFFu, 0, length))
            mine.push_back(h.distance);
        for (int i = 0; i < all.m_hitFractions.size(); ++i)
            theirs.push_back(all.m_hitFractions[i] * length);
        std::sort(mine.begin(), mine.end());
        std::sort(theirs.begin(), theirs.end());
        if (!closest.hasHit() || mine.size() != theirs.size())
        {
            ++libraryDiffers;
            continue;
        }
        libraryWorst = std::max(libraryWorst, std::fabs(hit.distance - closest.m_closestHitFraction * length));
        for (size_t i = 0; i < mine.size(); ++i)
            libraryWorst = std::max(libraryWorst, std::fabs(mine[i] - theirs[i]));
    }
    EXPECT_GT(hits, 200);
    EXPECT_LE(analyticWorst, 1e-5f);
    EXPECT_LE(rayBoxWorst, 1e-5f);
    // The library's rayTest meets convex shapes by casting a point with its iterative convex
    // caster, which stops at its own tolerance even on boxes without a margin (up to 3e-2 here),
    // and grazing rays it misses or finds: its answers are pinned at that precision.
    EXPECT_LE(libraryWorst, 0.04f) << "hits " << hits << ", differing " << libraryDiffers;
    EXPECT_LE(libraryDiffers, hits / 20);
    for (auto& object : objects)
        world.removeCollisionObject(object.get());
}

// Scene queries over the colliders: the filter order, the query table's edge cases (starts
// inside, more hits than the touch buffer, endless rays, trigger interactions, layers, bodies
// without collision detection), capsule casts and their geometry, overlaps, and the raycast
// interface's game object.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Modules/Physics/PhysicsRaycast.h"
#include "Modules/Physics/SceneQueries.h"
#include "Modules/Physics/SphereCollider.h"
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
            EXPECT_EQ(hit.collider, c.nearest) << c.name;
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

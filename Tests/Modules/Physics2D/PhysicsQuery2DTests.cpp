// 2D queries: filter normalisation, the raycast's hit rules (start inside, one hit per collider,
// triggers, layers, depth, normal angle), the limited raycast's distance rules, the point
// overlap's depth order, the 3D ray's plane test and order, and bad input.
#include <cmath>
#include <limits>

#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Tests/Modules/Physics2D/Physics2DComponentTestSupport.h"

using namespace Physics2DComponentTest;

namespace
{
constexpr float kQueryInf = std::numeric_limits<float>::infinity();
constexpr float kQueryNaN = std::numeric_limits<float>::quiet_NaN();

class PhysicsQuery2DTest : public Physics2DFixture
{
public:
    // A static box collider on the ground body at (x, y, z).
    TestBoxCollider2D* StaticBox(float x, float y, float z = 0.0f, float half = 0.5f)
    {
        // The half argument is the half extent of the box. With the default 0.5, a box at x = 2
        // spans 1.5 to 2.5, so its left face lies at the 1.5 that the raycast tests expect.
        GameObject* go = MakeObject("box", x, y, z);
        go->Activate();
        return AddBox(*go, half, half);
    }
};

TEST_F(PhysicsQuery2DTest, FilterNormalisation)
{
    struct Case
    {
        float minDepth, maxDepth, minAngle, maxAngle;
        float wantMinDepth, wantMaxDepth, wantMinAngle, wantMaxAngle;
    };
    // This is the largest finite float. Infinite depths must come out as it, so a normalised
    // filter holds finite bounds.
    const float big = 3.4028235e38f;
    // Traced by row: depths 5 and 1 swap to 1 and 5; infinite depths become finite and 400 degrees
    // drops to 359.9999; NaN angles open up to the whole circle; and 300 with -1 ends as 0 to 300,
    // since the negative angle is raised to 0 and the pair is put in order.
    const Case cases[] = {
        {5.0f, 1.0f, 10.0f, 20.0f, 1.0f, 5.0f, 10.0f, 20.0f},
        {-kQueryInf, kQueryInf, -5.0f, 400.0f, -big, big, 0.0f, 359.9999f},
        {kQueryInf, -kQueryInf, kQueryNaN, kQueryNaN, -big, big, 0.0f, 359.9999f},
        {0.0f, 0.0f, 300.0f, -1.0f, 0.0f, 0.0f, 0.0f, 300.0f},
    };
    for (const Case& c : cases)
    {
        ContactFilter2D f;
        f.minDepth = c.minDepth;
        f.maxDepth = c.maxDepth;
        f.minNormalAngle = c.minAngle;
        f.maxNormalAngle = c.maxAngle;
        f.Normalize();
        EXPECT_EQ(f.minDepth, c.wantMinDepth);
        EXPECT_EQ(f.maxDepth, c.wantMaxDepth);
        EXPECT_EQ(f.minNormalAngle, c.wantMinAngle);
        EXPECT_EQ(f.maxNormalAngle, c.wantMaxAngle);
    }
}

TEST_F(PhysicsQuery2DTest, RaycastRules)
{
    TestBoxCollider2D* near = StaticBox(2.0f, 0.0f, 0.0f);
    // With copies at 2 and the collider recreated, the results below must still name near once.
    near->copies = 2;
    near->Recreate(nullptr);
    TestBoxCollider2D* far = StaticBox(6.0f, 0.0f, 3.0f);
    TestBoxCollider2D* trigger = StaticBox(4.0f, 0.0f, 0.0f);
    // The trigger stands at x = 4 between the two solid boxes, so once it is let in it must appear
    // in the middle of the list and not at its end.
    trigger->SetIsTrigger(true);
    trigger->Recreate(nullptr);
    trigger->GetGameObject()->SetLayer(7);
    m_Settings->GetValues().queriesStartInColliders = false;

    // Returns the colliders in the order of the hits, so each comparison checks both which
    // colliders were met and that nearer ones come first. The default ray runs from x = 0 to 10
    // and crosses all three boxes.
    auto cast = [](const ContactFilter2D& filter, Vector2f from = Vector2f(0.0f, 0.0f), Vector2f to = Vector2f(10.0f, 0.0f)) {
        dynamic_array<RaycastHit2DRecord> hits(kMemTempAlloc);
        PhysicsQuery2D::Raycast(from, to, filter, nullptr, false, hits);
        std::vector<Collider2D*> out;
        for (const RaycastHit2DRecord& h : hits)
            out.push_back(h.collider);
        return out;
    };
    ContactFilter2D plain;
    EXPECT_EQ(cast(plain), (std::vector<Collider2D*>{near, far})) << "one hit per collider, triggers left out";
    ContactFilter2D withTriggers;
    withTriggers.useTriggers = true;
    EXPECT_EQ(cast(withTriggers), (std::vector<Collider2D*>{near, trigger, far}));
    m_Settings->GetValues().queriesHitTriggers = false;
    EXPECT_EQ(cast(withTriggers), (std::vector<Collider2D*>{near, far})) << "both switches are needed";
    // Turned back on because the layer filter below is a copy of withTriggers and expects to find
    // the trigger.
    m_Settings->GetValues().queriesHitTriggers = true;

    // Copied from the filter that accepts triggers, since the one collider put on layer 7 is a
    // trigger. A plain filter with this mask would find nothing.
    ContactFilter2D layers = withTriggers;
    layers.useLayerMask = true;
    layers.layerMask = 1 << 7;
    EXPECT_EQ(cast(layers), (std::vector<Collider2D*>{trigger}));
    // near and trigger lie at z = 0 and far at z = 3, so the range 1 to 5 keeps far alone.
    ContactFilter2D depth;
    depth.useDepth = true;
    depth.minDepth = 5.0f;
    depth.maxDepth = 1.0f; // swapped to [1, 5]
    EXPECT_EQ(cast(depth), (std::vector<Collider2D*>{far}));
    // The same range is now inverted, so z = 0 passes and z = 3 fails. The trigger is at z = 0
    // too, but this filter does not ask for triggers, which leaves near.
    depth.useOutsideDepth = true;
    EXPECT_EQ(cast(depth), (std::vector<Collider2D*>{near}));
    ContactFilter2D angle;
    angle.useNormalAngle = true;
    angle.minNormalAngle = 170.0f;
    angle.maxNormalAngle = 190.0f; // the boxes' left faces point along -x: 180 degrees
    EXPECT_EQ(cast(angle).size(), 2u);
    // Inverting the range rejects the 180 degree faces that were just accepted, so the same ray
    // now reports nothing.
    angle.useOutsideNormalAngle = true;
    EXPECT_TRUE(cast(angle).empty());

    // Fractions and distances of the nearest hit.
    dynamic_array<RaycastHit2DRecord> hits(kMemTempAlloc);
    // The left face of near is at 2 - 0.5 = 1.5, and on a ray of length 10 that is the fraction
    // 0.15. The normal points back towards the start.
    ASSERT_EQ(PhysicsQuery2D::Raycast(Vector2f(0.0f, 0.0f), Vector2f(10.0f, 0.0f), plain, nullptr, false, hits), 2);
    EXPECT_NEAR(hits[0].fraction, 0.15f, 1e-3f);
    EXPECT_NEAR(hits[0].distance, 1.5f, 1e-2f);
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-5f);
    hits.clear();
    EXPECT_EQ(PhysicsQuery2D::Raycast(Vector2f(0.0f, 0.0f), Vector2f(10.0f, 0.0f), plain, near, false, hits), 1) << "ignored collider";
}

TEST_F(PhysicsQuery2DTest, StartInsideHitsAtFractionZeroWithTheReversedNormal)
{
    TestBoxCollider2D* box = StaticBox(0.0f, 0.0f);
    ContactFilter2D filter;
    for (bool setting : {true, false})
    {
        SCOPED_TRACE(setting);
        m_Settings->GetValues().queriesStartInColliders = setting;
        dynamic_array<RaycastHit2DRecord> hits(kMemTempAlloc);
        // The start at x = 0.1 lies inside the box, which spans -0.5 to 0.5. There is no entry
        // face to take a normal from, so the hit reports the reverse of the ray's direction, -x,
        // and the start itself as its point.
        const int count = PhysicsQuery2D::Raycast(Vector2f(0.1f, 0.0f), Vector2f(5.0f, 0.0f), filter, nullptr, false, hits);
        if (!setting)
        {
            EXPECT_EQ(count, 0) << "a ray from inside a box hits nothing else";
            continue;
        }
        ASSERT_EQ(count, 1);
        EXPECT_EQ(hits[0].collider, box);
        EXPECT_EQ(hits[0].fraction, 0.0f);
        EXPECT_EQ(hits[0].distance, 0.0f);
        EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-6f);
        EXPECT_EQ(hits[0].point.x, 0.1f);
    }
    // Forced on by the caller; a zero-length ray from inside still reports it, with a zero normal.
    dynamic_array<RaycastHit2DRecord> hits(kMemTempAlloc);
    // The loop ended with queriesStartInColliders off, so the true argument alone lets this hit
    // through. A ray without length has no direction to reverse, hence the zero normal.
    ASSERT_EQ(PhysicsQuery2D::Raycast(Vector2f(0.1f, 0.0f), Vector2f(0.1f, 0.0f), filter, nullptr, true, hits), 1);
    EXPECT_EQ(hits[0].normal.x, 0.0f);
}

TEST_F(PhysicsQuery2DTest, LimitedRaycastAndBadInput)
{
    StaticBox(5.0f, 0.0f);
    ContactFilter2D filter;
    RaycastHit2DRecord out[4];
    // The direction has length 2, but the ray must be 10 long. The left face at 4.5 then gives 4.5
    // / 10 = 0.45; scaling the raw direction by 10 would make the ray 20 long and give 0.225.
    EXPECT_EQ(PhysicsQuery2D::RaycastLimited(Vector2f(0.0f, 0.0f), Vector2f(2.0f, 0.0f), filter, nullptr, false, out, 4, 10.0f), 1);
    EXPECT_NEAR(out[0].fraction, 0.45f, 1e-3f) << "the direction is normalised";
    // The hit at 4.5 is the fraction 0.000045 of a 100000 ray, and multiplied by 100000 it reads
    // 4.5. For an infinite distance the fraction is therefore a distance and may exceed 1.
    EXPECT_EQ(PhysicsQuery2D::RaycastLimited(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), filter, nullptr, false, out, 4, kQueryInf), 1);
    EXPECT_NEAR(out[0].fraction, 4.5f, 1e-2f) << "unlimited: fractions times 100000 (of a 100000 ray)";
    struct Case
    {
        const char* what;
        Vector2f origin, direction;
        float distance;
        int capacity;
    };
    // Apart from its bad value, each row aims at the box the calls above could hit, so a result of
    // 0 comes from that value. In the last row the origin is outside the box, whose left face is
    // at 4.5.
    const Case cases[] = {{"capacity 0", {0.0f, 0.0f}, {1.0f, 0.0f}, 10.0f, 0},
        {"negative capacity", {0.0f, 0.0f}, {1.0f, 0.0f}, 10.0f, -3},
        {"NaN origin", {kQueryNaN, 0.0f}, {1.0f, 0.0f}, 10.0f, 4},
        {"NaN direction", {0.0f, 0.0f}, {kQueryNaN, 0.0f}, 10.0f, 4},
        {"NaN distance", {0.0f, 0.0f}, {1.0f, 0.0f}, kQueryNaN, 4},
        {"zero length outside colliders", {0.0f, 0.0f}, {0.0f, 0.0f}, 10.0f, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PhysicsQuery2D::RaycastLimited(c.origin, c.direction, filter, nullptr, false, out, c.capacity, c.distance), 0);
    }
}

TEST_F(PhysicsQuery2DTest, OverlapPointSortsByDepth)
{
    // Created in the order 3, 1, 2, so a result in creation order would fail. The point (0.1, 0.1)
    // lies inside all three boxes, and the fourth box at x = 10 must stay out of the count.
    TestBoxCollider2D* z3 = StaticBox(0.0f, 0.0f, 3.0f);
    TestBoxCollider2D* z1 = StaticBox(0.1f, 0.0f, 1.0f);
    TestBoxCollider2D* z2 = StaticBox(0.2f, 0.0f, 2.0f);
    StaticBox(10.0f, 0.0f, 0.0f);
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    ContactFilter2D filter;
    ASSERT_EQ(PhysicsQuery2D::OverlapPoint(Vector2f(0.1f, 0.1f), filter, nullptr, found), 3);
    EXPECT_EQ(found[0], z1);
    EXPECT_EQ(found[1], z2);
    EXPECT_EQ(found[2], z3);
    found.clear();
    EXPECT_EQ(PhysicsQuery2D::OverlapPoint(Vector2f(kQueryNaN, 0.0f), filter, nullptr, found), 0);
}

TEST_F(PhysicsQuery2DTest, RayIntersectionMeetsEachColliderPlaneInOrder)
{
    TestBoxCollider2D* z1 = StaticBox(0.0f, 0.0f, 1.0f);
    TestBoxCollider2D* z5 = StaticBox(0.0f, 0.0f, 5.0f);
    // At z = 3 the ray has travelled 13 along z and is at x = 0.13, while this box starts at x =
    // 2.5. It would be reported if the ray were not tested at the collider's own depth.
    TestBoxCollider2D* offPlane = StaticBox(3.0f, 0.0f, 3.0f); // the ray passes x = 3 far from z = 3
    (void)offPlane;
    dynamic_array<RaycastHit2DRecord> hits(kMemTempAlloc);
    // Toward +z from z = -10, slightly slanted.
    const Vector3f origin(0.0f, 0.0f, -10.0f);
    ASSERT_EQ(PhysicsQuery2D::GetRayIntersection(origin, Vector3f(0.01f, 0.0f, 1.0f), 100.0f, -1, nullptr, hits), 2);
    EXPECT_EQ(hits[0].collider, z1);
    EXPECT_EQ(hits[1].collider, z5);
    // From z = -10 to the plane z = 1 is 11 units, and the slant of 0.01 per unit puts the point
    // at x = 0.11. Over a length of 100 the fraction is 0.11.
    EXPECT_NEAR(hits[0].distance, 11.0f, 1e-2f);
    EXPECT_NEAR(hits[0].fraction, 0.11f, 1e-3f);
    EXPECT_NEAR(hits[0].point.x, 0.11f, 1e-3f);
    // Toward -z from z = 10: the order turns over.
    hits.clear();
    // An infinite length is accepted here, whereas the NaN length below yields nothing.
    ASSERT_EQ(PhysicsQuery2D::GetRayIntersection(Vector3f(0.0f, 0.0f, 10.0f), Vector3f(0.0f, 0.0f, -1.0f), kQueryInf, -1, nullptr, hits), 2);
    EXPECT_EQ(hits[0].collider, z5);
    // Parallel to the plane, zero direction, NaN: nothing.
    hits.clear();
    EXPECT_EQ(PhysicsQuery2D::GetRayIntersection(origin, Vector3f(1.0f, 0.0f, 0.0f), 100.0f, -1, nullptr, hits), 0);
    EXPECT_EQ(PhysicsQuery2D::GetRayIntersection(origin, Vector3f(0.0f, 0.0f, 0.0f), 100.0f, -1, nullptr, hits), 0);
    EXPECT_EQ(PhysicsQuery2D::GetRayIntersection(origin, Vector3f(0.0f, 0.0f, 1.0f), kQueryNaN, -1, nullptr, hits), 0);
    // The interface's first hit and its game object.
    RaycastHit2DRecord hit;
    ASSERT_TRUE(m_Manager->GetRayIntersection(origin, Vector3f(0.0f, 0.0f, 1.0f), 100.0f, -1, hit));
    EXPECT_EQ(hit.collider, z1);
    EXPECT_EQ(m_Manager->GetRaycastHitGameObject(hit), z1->GetGameObject());
    // A default record names no collider, and the lookup must answer null for it.
    EXPECT_EQ(m_Manager->GetRaycastHitGameObject(RaycastHit2DRecord()), nullptr);
}

TEST_F(PhysicsQuery2DTest, EmptyWorldAnswersNothing)
{
    ContactFilter2D filter;
    dynamic_array<RaycastHit2DRecord> hits(kMemTempAlloc);
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    // Even with hits at the start forced on, there is no collider to report.
    EXPECT_EQ(PhysicsQuery2D::Raycast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), filter, nullptr, true, hits), 0);
    EXPECT_EQ(PhysicsQuery2D::OverlapPoint(Vector2f(0.0f, 0.0f), filter, nullptr, found), 0);
    // A step with no bodies added by the test still counts as a success.
    EXPECT_TRUE(m_Manager->Simulate(0.02f));
}
} // namespace

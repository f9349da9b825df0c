// Particle collision against 2D shapes through the 2D interface: hand-made particle groups against
// box colliders for the candidate filters, the radius threshold, the first collider reached and
// the tie rule, the push-out, the event record, forces and their multipliers, applying forces,
// the trigger test (trigger colliders included), bad input, and eight callers at once.
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/Physics2D/Engine/b2Body.h"
#include "Modules/Physics2D/ParticleCollision2D.h"
#include "Runtime/ParticleSystem/Modules/ParticleCollisionEvents.h"
#include "Tests/Modules/Physics2D/Physics2DComponentTestSupport.h"

using namespace Physics2DComponentTest;

namespace
{
// Drives the 2D manager's particle queries with hand-placed boxes and checks what comes back. A
// test places boxes through the fixture, describes each particle's step as a Lane, and Groups
// packs the lanes four to a group as the query expects. Collide runs the query and returns events
// and force records in a Result; no force reaches a body until a test passes the records to
// ApplyParticleForces. Trigger tests use the same lanes through TriggerGroups, and their answer is
// written back into the groups. Boxes sit on separate rows in y, so a path along x meets just the
// boxes of its own row.
constexpr float kParticleNaN = std::numeric_limits<float>::quiet_NaN();
// A lane counts as empty when its index is at or past the particle count of the call. This value
// is far above the counts used here, the largest being 64.
constexpr int kFiller = 1 << 20;

// One particle's step: from (x0, y0) to (x1, y1) at depth z0. There is no end depth because the 2D
// query takes z from the start.
struct Lane
{
    int index;
    float x0, y0, z0, x1, y1, radius;
};

/// Groups of four lanes from a list; lanes past the list are fillers.
dynamic_array<ParticleCollisionGroup, 16> Groups(std::initializer_list<Lane> lanes)
{
    dynamic_array<ParticleCollisionGroup, 16> groups(kMemTempAlloc);
    size_t i = 0;
    for (const Lane& lane : lanes)
    {
        // Starts a new group at i = 0, 4, 8 and so on, so back() below has a group to return. Five
        // lanes give two groups, the second with three fillers.
        if (i % 4 == 0)
        {
            // Zeroing alone would not do for the index: 0 is a real particle index, so unused
            // lanes would be taken for particle 0. Hence the loop that sets fillers.
            ParticleCollisionGroup group{};
            for (int k = 0; k < 4; ++k)
                group.index[k] = kFiller;
            groups.push_back(group);
        }
        ParticleCollisionGroup& g = groups.back();
        const size_t k = i % 4;
        g.index[k] = lane.index;
        g.previousX[k] = lane.x0;
        g.previousY[k] = lane.y0;
        g.previousZ[k] = lane.z0;
        g.currentX[k] = lane.x1;
        g.currentY[k] = lane.y1;
        g.currentZ[k] = 99.0f; // never read
        g.radius[k] = lane.radius;
        ++i;
    }
    return groups;
}

// The same lanes in the trigger layout. The byte copy relies on ParticleTriggerGroup starting with
// the fields of ParticleCollisionGroup in the same order and being at least as large; a change to
// either struct must keep that.
dynamic_array<ParticleTriggerGroup, 16> TriggerGroups(std::initializer_list<Lane> lanes)
{
    dynamic_array<ParticleTriggerGroup, 16> out(kMemTempAlloc);
    for (const ParticleCollisionGroup& g : Groups(lanes))
    {
        ParticleTriggerGroup t{};
        std::memcpy(&t, &g, sizeof(g));
        out.push_back(t);
    }
    return out;
}

// A layer mask of -1 has every bit set, so it lets all layers through. The multiplier flags keep
// the struct's defaults, and tests set the ones they need.
ParticleCollisionParams Params(int limit = 16, float force = 0.0f, bool dynamic = false)
{
    ParticleCollisionParams params;
    params.layerMask = -1;
    params.candidateLimit = limit;
    params.colliderForce = force;
    params.includeDynamicActors = dynamic;
    return params;
}

class ParticleCollision2DTest : public Physics2DFixture
{
public:
    // A box without a rigid body. Layer, size and trigger flag are set before Activate because
    // activation is what builds the shape from them.
    TestBoxCollider2D* StaticBox(const char* name, float x, float y, float hx = 0.5f, float hy = 0.5f, int layer = 0,
        bool trigger = false)
    {
        GameObject* go = MakeObject(name, x, y);
        go->SetLayer(static_cast<uint32_t>(layer));
        TestBoxCollider2D* box = AddBox(*go, hx, hy);
        box->SetIsTrigger(trigger);
        go->Activate();
        return box;
    }
    // A box with its own rigid body of the given type. The body is added before activation, so the
    // shape is built on it and not as a static one. The optional out pointer gives tests the body
    // for comparing ids or reading forces.
    TestBoxCollider2D* BodyBox(const char* name, float x, float y, int32_t type, Rigidbody2D** body = nullptr)
    {
        GameObject* go = MakeObject(name, x, y);
        Rigidbody2D* rb = AddRigidbody(*go, type);
        TestBoxCollider2D* box = AddBox(*go);
        go->Activate();
        if (body)
            *body = rb;
        return box;
    }
    struct Result
    {
        ParticleCollisionEvents events;
        dynamic_array<ParticleForceRecord2D, 16> forces{kMemTempAlloc};
    };
    // The count is an upper bound on particle indices, not the number of lanes: a single lane with
    // index 7 needs a count of 8.
    Result Collide(const dynamic_array<ParticleCollisionGroup, 16>& groups, int count, const ParticleCollisionParams& params,
        float dt = 0.02f)
    {
        Result r;
        m_Manager->CollideParticles(&dt, groups, count, params, r.events, r.forces);
        return r;
    }
};
} // namespace

TEST_F(ParticleCollision2DTest, CandidateFiltersAndTheShapeLimit)
{
    // A path along x from 0 to 4, right through a box centred at x = 2, which spans 1.5 to 2.5.
    const auto crossing = [](float y, int index = 0) { return Lane{index, 0.0f, y, 0.0f, 4.0f, y, 0.1f}; };
    {
        SCOPED_TRACE("an empty world or no shape limit does nothing");
        EXPECT_TRUE(Collide(Groups({crossing(0.0f)}), 1, Params()).events.empty());
        // Added only after the empty-world check. The limits of 0 and -3 are then tried with a
        // wall in the way, and the last call shows that the same path does hit it under a normal
        // limit.
        StaticBox("wall", 2.0f, 0.0f);
        EXPECT_TRUE(Collide(Groups({crossing(0.0f)}), 1, Params(0)).events.empty());
        EXPECT_TRUE(Collide(Groups({crossing(0.0f)}), 1, Params(-3)).events.empty());
        EXPECT_EQ(Collide(Groups({crossing(0.0f)}), 1, Params()).events.size(), 1u);
    }
    BodyBox("dynamic", 2.0f, 3.0f, Rigidbody2D::kDynamic);
    BodyBox("kinematic", 2.0f, 6.0f, Rigidbody2D::kKinematic);
    StaticBox("sensor", 2.0f, 9.0f, 0.5f, 0.5f, 0, true);
    StaticBox("layer 5", 2.0f, 12.0f, 0.5f, 0.5f, 5);
    struct Case
    {
        const char* name;
        float y;
        bool dynamicColliders;
        int32_t layerMask;
        size_t events;
    };
    // Rows are 3 apart while a box and the particle radius reach only 0.6 from a row's centre, so
    // each case can touch just the one box it names.
    const Case cases[] = {
        {"dynamic body without the flag", 3.0f, false, -1, 0},
        {"dynamic body with the flag", 3.0f, true, -1, 1},
        {"kinematic body", 6.0f, false, -1, 1},
        {"sensor, even with the flag", 9.0f, true, -1, 0},
        {"layer in the mask", 12.0f, false, 1 << 5, 1},
        {"layer not in the mask", 12.0f, false, ~(1 << 5), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleCollisionParams params = Params(16, 0.0f, c.dynamicColliders);
        params.layerMask = c.layerMask;
        EXPECT_EQ(Collide(Groups({crossing(c.y)}), 1, params).events.size(), c.events);
    }
    {
        SCOPED_TRACE("the query stops at the shape limit");
        // Each lane hits a different box, so the number of events equals the number of shapes
        // collected. The dynamic box at y = 3 and the sensor at y = 9 lie between these rows; the
        // counts hold only if neither takes a place in the limit ahead of them.
        const auto groups = Groups({crossing(0.0f, 0), crossing(6.0f, 1), crossing(12.0f, 2)});
        EXPECT_EQ(Collide(groups, 3, Params(1)).events.size(), 1u);
        EXPECT_EQ(Collide(groups, 3, Params(2)).events.size(), 2u);
        EXPECT_EQ(Collide(groups, 3, Params(3)).events.size(), 3u);
        // The limit has room for all three boxes here, so it is the count of 2 that drops the lane
        // with index 2.
        EXPECT_EQ(Collide(groups, 2, Params(3)).events.size(), 2u) << "lanes at or past the count are fillers";
    }
}

TEST_F(ParticleCollision2DTest, RadiusThresholdFirstReachedAndTies)
{
    TestBoxCollider2D* nearBox = StaticBox("near", 2.0f, 0.0f);
    TestBoxCollider2D* farBox = StaticBox("far", 2.6f, 0.0f); // overlaps the near box
    // The threshold is strict: a radius of exactly 0.0001 is still ignored, and 0.00011 below is
    // the first to collide.
    for (float radius : {0.00005f, 0.0001f})
        EXPECT_TRUE(Collide(Groups({{0, 0.0f, 0.0f, 0.0f, 4.0f, 0.0f, radius}}), 1, Params()).events.empty()) << radius;
    Result hit = Collide(Groups({{0, 0.0f, 0.0f, 0.0f, 4.0f, 0.0f, 0.00011f}}), 1, Params());
    ASSERT_EQ(hit.events.size(), 1u);
    EXPECT_EQ(hit.events[0].colliderInstanceID, nearBox->GetInstanceID()) << "the collider reached first";
    // From the other side the far box comes first.
    hit = Collide(Groups({{0, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f}}), 1, Params());
    ASSERT_EQ(hit.events.size(), 1u);
    EXPECT_EQ(hit.events[0].colliderInstanceID, farBox->GetInstanceID());

    // Two boxes in one place: a limit of one keeps the first collected; with both, the equal
    // times go to the later one.
    StaticBox("twin a", 2.0f, 5.0f);
    StaticBox("twin b", 2.0f, 5.0f);
    const auto groups = Groups({{0, 0.0f, 5.0f, 0.0f, 4.0f, 5.0f, 0.1f}});
    ParticleCollisionParams params = Params(1);
    Result first = Collide(groups, 1, params);
    ASSERT_EQ(first.events.size(), 1u);
    Result both = Collide(groups, 1, Params(2));
    ASSERT_EQ(both.events.size(), 1u);
    // Only a difference is asserted, since the test does not fix which twin is collected first. If
    // ties kept the earlier collider, both calls would name the same box and this would fail.
    EXPECT_NE(both.events[0].colliderInstanceID, first.events[0].colliderInstanceID);
}

TEST_F(ParticleCollision2DTest, EventRecordAndPushOut)
{
    TestBoxCollider2D* box = StaticBox("wall", 2.0f, 0.0f);
    Rigidbody2D* body = nullptr;
    TestBoxCollider2D* moving = BodyBox("body", 2.0f, 5.0f, Rigidbody2D::kKinematic, &body);

    // Moving along (3, 4) into the wall's bottom face from outside.
    Result r = Collide(Groups({{7, -1.0f, -4.0f, 2.5f, 2.0f, 0.0f, 0.1f}}), 8, Params());
    ASSERT_EQ(r.events.size(), 1u);
    const ParticleCollisionHit& e = r.events[0];
    EXPECT_EQ(e.particleIndex, 7);
    EXPECT_EQ(e.start, Vector3f(-1.0f, -4.0f, 2.5f));
    EXPECT_NEAR(e.direction.x, 0.6f, 1e-6f);
    EXPECT_NEAR(e.direction.y, 0.8f, 1e-6f);
    EXPECT_EQ(e.direction.z, 0.0f);
    EXPECT_NEAR(e.normal.x, 0.0f, 1e-5f);
    EXPECT_NEAR(e.normal.y, -1.0f, 1e-5f) << "from the collider toward the particle";
    EXPECT_EQ(e.normal.z, 0.0f);
    // The time of impact leaves the circle (0.1) 0.095 from the face (three slops into the box's
    // 0.01 skin); that overlap of 0.015 is pushed out by (0.015 - 0.005) x 0.2 = 0.002.
    EXPECT_NEAR(e.point.y, -0.5f - 0.095f - 0.002f, 0.0015f);
    // The push moves the point only in y, along the normal, so it is added back before the path is
    // solved for x: y = -0.595 gives x = -1 + 0.75 * 3.405 = 1.554.
    EXPECT_NEAR(e.point.x, -1.0f + 0.75f * (e.point.y + 0.002f + 4.0f), 1e-3f) << "on the path";
    EXPECT_EQ(e.point.z, 2.5f) << "z from the start";
    EXPECT_EQ(e.colliderInstanceID, box->GetInstanceID());
    EXPECT_EQ(e.bodyInstanceID, box->GetInstanceID()) << "the collider's own id without a body";
    r = Collide(Groups({{0, 0.0f, 5.0f, 0.0f, 4.0f, 5.0f, 0.1f}}), 1, Params());
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].colliderInstanceID, moving->GetInstanceID());
    EXPECT_EQ(r.events[0].bodyInstanceID, body->GetInstanceID());

    // Starting inside: pushed out along the normal by |clamp((separation + 0.005) * 0.2, -0.2, 0)|;
    // a resting particle has no direction.
    struct Case
    {
        float x0, x1, radius;
        float pushedTo;
        float directionX;
    };
    // The starts lie 0.2 from the right face at x = 2.5, the closest one, so the normal is +x. The
    // push is measured from the start, not the end: the last row gives 2.3 + 0.2 = 2.5 and its
    // travel to 2.4 is not added. In the second row a travel of 0.000005 is too short to count as
    // a direction.
    const Case cases[] = {
        // separation 2.3 - 2.5 - 0.01 - 0.1 = -0.31: moved 0.061.
        {2.3f, 2.3f, 0.1f, 2.361f, 0.0f},
        {2.3f, 2.300005f, 0.1f, 2.361f, 0.0f},
        // separation -2.21: the correction stops at the maximum of 0.2.
        {2.3f, 2.4f, 2.0f, 2.5f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.radius);
        r = Collide(Groups({{0, c.x0, 0.0f, 0.0f, c.x1, 0.0f, c.radius}}), 1, Params());
        ASSERT_EQ(r.events.size(), 1u);
        EXPECT_NEAR(r.events[0].normal.x, 1.0f, 1e-5f);
        EXPECT_NEAR(r.events[0].point.x, c.pushedTo, 1e-4f);
        EXPECT_EQ(r.events[0].direction.x, c.directionX);
    }
}

TEST_F(ParticleCollision2DTest, ForcesOnlyWhilePlayingOnDynamicBodiesWithTheirMultipliers)
{
    Rigidbody2D* body = nullptr;
    BodyBox("target", 2.0f, 0.0f, Rigidbody2D::kDynamic, &body);
    BodyBox("kinematic", 2.0f, 5.0f, Rigidbody2D::kKinematic);
    // Head on at 100 m/s (2 m in 0.02 s), radius 0.2.
    const auto headOn = Groups({{0, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.2f}});
    struct Case
    {
        const char* name;
        bool playing;
        float force;
        float dt;
        bool angle, speed, size;
        // A negative value is a marker and never a real force, since the head-on push is along +x.
        float expected; // force x; < 0 for no force
    };
    const float pi = 3.14159265f;
    // The factors multiply the base force of 3: head on the angle gives 1, the speed gives 100,
    // and the size gives the circle's area, pi * 0.2 * 0.2 = 0.126. All three together come to
    // about 37.7.
    const Case cases[] = {
        {"plain", true, 3.0f, 0.02f, false, false, false, 3.0f},
        {"not playing", false, 3.0f, 0.02f, false, false, false, -1.0f},
        {"force 0", true, 0.0f, 0.02f, false, false, false, -1.0f},
        {"dt 0", true, 3.0f, 0.0f, false, false, false, -1.0f},
        {"negative dt", true, 3.0f, -0.02f, false, false, false, -1.0f},
        {"NaN dt", true, 3.0f, kParticleNaN, false, false, false, -1.0f},
        {"head-on angle", true, 3.0f, 0.02f, true, false, false, 3.0f},
        {"speed", true, 3.0f, 0.02f, false, true, false, 300.0f},
        {"size", true, 3.0f, 0.02f, false, false, true, 3.0f * pi * 0.04f},
        {"all three", true, 3.0f, 0.02f, true, true, true, 300.0f * pi * 0.04f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_Playing = c.playing;
        // Dynamic bodies must be let in as candidates, otherwise the target would give no event
        // and so no force in any row.
        ParticleCollisionParams params = Params(16, c.force, true);
        params.multiplyByAngle = c.angle;
        params.multiplyBySpeed = c.speed;
        params.multiplyBySize = c.size;
        Result r = Collide(headOn, 1, params, c.dt);
        EXPECT_EQ(r.events.size(), 1u) << "events come whatever the forces";
        if (c.expected < 0.0f)
        {
            EXPECT_TRUE(r.forces.empty());
            continue;
        }
        ASSERT_EQ(r.forces.size(), 1u);
        // The tolerance is relative, 0.1% of the expected force, because the rows range from about
        // 0.38 to 300.
        EXPECT_NEAR(r.forces[0].force.x, c.expected, 1e-3f * c.expected);
        EXPECT_EQ(r.forces[0].force.y, 0.0f);
        EXPECT_EQ(r.forces[0].body, body);
        // The event's point is the particle's centre at impact; the force acts one radius further
        // on, against the normal.
        EXPECT_NEAR(r.forces[0].point.x, r.events[0].point.x + 0.2f, 1e-5f) << "the contact point on the collider's side";
    }
    // The force checks below need play mode, whatever the last row left set.
    g_Playing = true;
    EXPECT_TRUE(Collide(Groups({{0, 0.0f, 5.0f, 0.0f, 2.0f, 5.0f, 0.2f}}), 1, Params(16, 3.0f, true)).forces.empty())
        << "only dynamic bodies";

    // Grazing the top face parallel to it: no force with the angle multiplier.
    ParticleCollisionParams grazing = Params(16, 3.0f, true);
    grazing.multiplyByAngle = true;
    // The path runs at y = 0.65 over a top face at 0.5, so a radius of 0.2 overlaps it by 0.05.
    // The direction is at right angles to the normal, which makes the angle factor 0. A record is
    // still written, holding a zero force, unlike the cases above that give no record.
    Result r = Collide(Groups({{0, 1.8f, 0.65f, 0.0f, 2.2f, 0.65f, 0.2f}}), 1, grazing);
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_NEAR(r.events[0].normal.y, 1.0f, 1e-5f);
    ASSERT_EQ(r.forces.size(), 1u);
    EXPECT_EQ(r.forces[0].force.x, 0.0f);
    EXPECT_EQ(r.forces[0].force.y, 0.0f);

    // Applying wakes the body and adds the force and its torque about the centre of mass.
    r = Collide(Groups({{0, 0.0f, 0.3f, 0.0f, 2.0f, 0.3f, 0.2f}}), 1, Params(16, 3.0f, true));
    ASSERT_EQ(r.forces.size(), 1u);
    physics2d::b2Body* b = body->GetBody();
    // Put to sleep and cleared so that whatever is read afterwards comes from ApplyParticleForces
    // alone. No world step runs in between.
    b->SetAwake(false);
    b->m_force.SetZero();
    b->m_torque = 0.0f;
    m_Manager->ApplyParticleForces(r.forces);
    EXPECT_TRUE(b->IsAwake());
    EXPECT_NEAR(b->m_force.x, 3.0f, 1e-4f);
    const float lever = r.forces[0].point.y - b->GetWorldCenter().y;
    // The 2D torque is rx * Fy - ry * Fx. With Fy = 0, Fx = 3 and a lever of 0.3 above the centre,
    // that is -0.9, a clockwise turn.
    EXPECT_NEAR(b->m_torque, -lever * 3.0f, 1e-4f);
    EXPECT_NEAR(lever, 0.3f, 1e-3f);
}

TEST_F(ParticleCollision2DTest, TriggerTestMarksStartsInsideAndCrossingSegmentsOfEveryListedCollider)
{
    TestBoxCollider2D* solid = StaticBox("solid", 2.0f, 0.0f);
    TestBoxCollider2D* trigger = StaticBox("trigger", 2.0f, 5.0f, 0.5f, 0.5f, 0, true);
    // Present in the world but left out of the list, so lane 3 shows that the list alone decides
    // which colliders are tested.
    TestBoxCollider2D* unlisted = StaticBox("unlisted", 2.0f, 10.0f);
    (void)unlisted;
    Collider2D* listed[] = {solid, trigger};
    auto groups = TriggerGroups({
        {0, 2.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f},     // resting inside the solid box
        {1, 0.0f, 0.0f, 0.0f, 4.0f, 0.0f, 0.0f},     // crossing it
        {2, 0.0f, 5.0f, 0.0f, 4.0f, 5.0f, 0.0f},     // crossing the trigger
        {3, 0.0f, 10.0f, 0.0f, 4.0f, 10.0f, 0.0f},   // crossing a collider not in the list
        {4, 0.0f, 0.6f, 0.0f, 4.0f, 0.6f, 1.0f},     // passing above; the radius is ignored
        {5, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},     // stopping short
        {6, kParticleNaN, 0.0f, 0.0f, 4.0f, 0.0f, 0.0f}, // bad input
    });
    m_Manager->TestParticleTriggers(groups, listed, 2);
    // Lane 4 passes 0.1 above the solid box's top at 0.5, well within its radius of 1, yet stays
    // 0. Lane 5 ends at x = 1, short of the face at 1.5.
    const int expected[7] = {1, 1, 1, 0, 0, 0, 0};
    // Lanes are packed in list order, so lane 5 is slot 1 of the second group.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(groups[static_cast<size_t>(i / 4)].result[i % 4], expected[i]) << i;

    // This lane rests inside the solid box and was marked above; with a list length of 0 it must
    // stay unmarked.
    auto none = TriggerGroups({{0, 2.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f}});
    m_Manager->TestParticleTriggers(none, listed, 0);
    EXPECT_EQ(none[0].result[0], 0);
}

TEST_F(ParticleCollision2DTest, NonFiniteParticlesGiveNoEventsAndNoForces)
{
    BodyBox("target", 2.0f, 0.0f, Rigidbody2D::kDynamic);
    const float inf = std::numeric_limits<float>::infinity();
    // Each row is a head-on hit on the target with one value replaced, so with finite numbers it
    // would give both an event and a force.
    const Lane bad[] = {
        {0, kParticleNaN, 0.0f, 0.0f, 2.0f, 0.0f, 0.2f},
        {0, 0.0f, 0.0f, 0.0f, inf, 0.0f, 0.2f},
        {0, 0.0f, 0.0f, 0.0f, 2.0f, kParticleNaN, 0.2f},
        {0, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, kParticleNaN},
        {0, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, inf},
    };
    for (const Lane& lane : bad)
    {
        Result r = Collide(Groups({lane}), 1, Params(16, 3.0f, true));
        EXPECT_TRUE(r.events.empty());
        EXPECT_TRUE(r.forces.empty());
    }
    // A bad particle beside a good one leaves the good one alone.
    Result r = Collide(Groups({bad[0], {1, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.2f}}), 2, Params(16, 3.0f, true));
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].particleIndex, 1);
}

TEST_F(ParticleCollision2DTest, EightCallersAtOnceGetTheSingleCallersResults)
{
    std::vector<Collider2D*> listed;
    // Boxes at x = 2, 5, up to 59, all on the row y = 0.
    for (int i = 0; i < 20; ++i)
        listed.push_back(StaticBox("box", 2.0f + 3.0f * static_cast<float>(i), 0.0f));
    BodyBox("target", 2.0f, 4.0f, Rigidbody2D::kDynamic);
    dynamic_array<ParticleCollisionGroup, 16> groups(kMemTempAlloc);
    // Two particles in three cross the row of boxes at heights of 0 to 0.4; every third one runs
    // at y = 4. On that row only particle 0 gets to the dynamic box, ending at its left face at x
    // = 1.5.
    for (int i = 0; i < 64; ++i)
    {
        const float x = 0.9f * static_cast<float>(i);
        const float y = (i % 3 == 0) ? 4.0f : 0.1f * static_cast<float>(i % 5);
        for (const ParticleCollisionGroup& g : Groups({{i, x, y, 0.0f, x + 1.5f, y, 0.05f}}))
        {
            ParticleCollisionGroup copy = g;
            copy.index[0] = i;
            groups.push_back(copy);
        }
    }
    // A limit of 64 is well above the 21 shapes in the world, so no caller's result depends on
    // which shapes were collected first.
    ParticleCollisionParams params = Params(64, 2.0f, true);
    const Result expected = Collide(groups, 64, params);
    // Guards against a comparison of empty lists, which would pass without proving anything.
    ASSERT_GT(expected.events.size(), 10u);
    // The first lane runs through the row of boxes, the second passes above it at y = 2 and
    // touches nothing.
    auto triggers = TriggerGroups({{0, 0.0f, 0.0f, 0.0f, 60.0f, 0.0f, 0.0f}, {1, 0.0f, 2.0f, 0.0f, 60.0f, 2.0f, 0.0f}});
    // Sized before the threads start, so each thread writes only its own element and the vector
    // never moves its storage.
    std::vector<Result> results(8);
    std::vector<int> marks(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        // The thread number is captured by value because the loop changes it while threads run.
        // Everything else is captured by reference and outlives the threads, which are joined
        // below.
        threads.emplace_back([&, t] {
            float dt = 0.02f;
            m_Manager->CollideParticles(&dt, groups, 64, params, results[static_cast<size_t>(t)].events,
                results[static_cast<size_t>(t)].forces);
            // The trigger test writes its marks into the groups it is given, so each thread needs
            // its own copy. The collision groups are only read and can be shared.
            dynamic_array<ParticleTriggerGroup, 16> own(kMemTempAlloc);
            own.push_back(triggers[0]);
            m_Manager->TestParticleTriggers(own, listed.data(), static_cast<int>(listed.size()));
            // Packs both marks into one number: first lane inside and second outside gives 1 * 10
            // + 0 = 10.
            marks[static_cast<size_t>(t)] = own[0].result[0] * 10 + own[0].result[1];
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const Result& r : results)
    {
        // Fatal on a mismatch, because the loop below indexes both lists by the same position.
        // Events must also come in the same order as the single caller's.
        ASSERT_EQ(r.events.size(), expected.events.size());
        for (size_t i = 0; i < r.events.size(); ++i)
        {
            EXPECT_EQ(r.events[i].particleIndex, expected.events[i].particleIndex);
            EXPECT_EQ(r.events[i].point, expected.events[i].point);
            EXPECT_EQ(r.events[i].colliderInstanceID, expected.events[i].colliderInstanceID);
        }
        EXPECT_EQ(r.forces.size(), expected.forces.size());
    }
    for (int mark : marks)
        EXPECT_EQ(mark, 10) << "the crossing lane only";
}

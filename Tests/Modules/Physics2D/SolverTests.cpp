// The island and contact solver of the 2D engine: the per-step motion clamps, the block solver's
// condition limit, resting impulses, sleep rules, joints in islands, large scenes and
// determinism.
#include <gtest/gtest.h>

#include <cmath>

#include "Modules/Physics2D/Engine/b2Island.h"
#include "Tests/Modules/Physics2D/Physics2DScene.h"
#include "Tests/Modules/Physics2D/Physics2DTestSupport.h"
#include "Tests/Modules/Physics2D/Physics2DWorldTestSupport.h"

namespace physics2d
{
namespace
{
using physics2d_test::AddBody;
using physics2d_test::AddBox;
using physics2d_test::AddCircle;
using physics2d_test::AddGround;
using physics2d_test::kStepDt;

// The speed of 50000 would cover about 833 units in one step, far past b2_maxTranslation, so the
// solver scales the velocity down. The scaled value stays on the body, so the second step starts
// at the limit and adds another b2_maxTranslation to the position.
TEST(SolverTest, FastBodiesAreSlowedToTheMaximumTranslationAndKeepIt)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2Body* body = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    AddCircle(body, 0.5f);
    body->SetLinearVelocity(b2Vec2(30000.0f, 40000.0f));
    body->SetAngularVelocity(100000.0f);
    world.Step(8, 3, kStepDt);
    b2Vec2 v = body->GetLinearVelocity();
    EXPECT_NEAR(kStepDt * v.Length(), b2_maxTranslation, 1e-3f);
    // An unchanged 4:3 ratio shows that the whole vector is scaled; clamping x and y separately
    // would turn the direction of travel.
    EXPECT_NEAR(v.y / v.x, 4.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(body->GetPosition().Length(), b2_maxTranslation, 1e-2f);
    EXPECT_NEAR(kStepDt * body->GetAngularVelocity(), b2_maxRotation, 1e-2f);
    world.Step(8, 3, kStepDt);
    EXPECT_NEAR(body->GetLinearVelocity().x, v.x, 1e-5f * v.x);
    EXPECT_NEAR(body->GetLinearVelocity().y, v.y, 1e-5f * v.y);
    EXPECT_NEAR(body->GetPosition().Length(), 2.0f * b2_maxTranslation, 2e-2f);
}

TEST(SolverTest, IntegrationAppliesGravityScaleForceTorqueAndDamping)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.gravityScale = 0.5f;
    def.linearDamping = 2.0f;
    def.angularDamping = 1.0f;
    b2Body* body = world.CreateBody(&def);
    AddBox(body, 0.5f, 0.5f); // mass 1
    body->m_force.Set(6.0f, 0.0f);
    body->m_torque = 3.0f;
    world.Step(8, 3, kStepDt);
    float h = kStepDt;
    // Force is added first and damping then divides by 1 + h * damping: with h = 1/60 the x
    // velocity is 0.1 / 1.0333, about 0.0968. For y, the gravity scale turns -10 into -5.
    EXPECT_NEAR(body->GetLinearVelocity().x, h * 6.0f / (1.0f + 2.0f * h), 1e-6f);
    EXPECT_NEAR(body->GetLinearVelocity().y, -h * 5.0f / (1.0f + 2.0f * h), 1e-6f);
    EXPECT_NEAR(body->GetAngularVelocity(), h * body->m_invI * 3.0f / (1.0f + h), 1e-5f);
}

TEST(SolverTest, RestingImpulsesCarryTheWeightAndAreReported)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    physics2d_test::RecordingListener listener;
    world.SetContactListener(&listener);
    AddGround(&world);
    b2Body* box = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 1.0f));
    AddBox(box, 0.5f, 0.5f, 2.0f);
    // Twenty steps last a third of a second, less than the time to sleep, so the box is still
    // being solved when the last impulse is recorded.
    for (int i = 0; i < 20; ++i)
        world.Step(8, 3, kStepDt);
    ASSERT_EQ(listener.lastImpulse.count, 2);
    float total = listener.lastImpulse.normalImpulses[0] + listener.lastImpulse.normalImpulses[1];
    // Gravity adds mass * 10 * dt of momentum in a step and the contact must return exactly that
    // to keep the box at rest; a mass of 2 gives about 0.333. The halves are equal because the
    // centre of mass lies midway between the points.
    EXPECT_NEAR(total, box->GetMass() * 10.0f * kStepDt, 1e-3f);
    EXPECT_NEAR(listener.lastImpulse.normalImpulses[0], listener.lastImpulse.normalImpulses[1], 1e-3f);
    // The listener is declared after the world and so is destroyed before it; detaching it keeps a
    // dangling pointer out of the world's teardown.
    world.SetContactListener(nullptr);
}

TEST(SolverTest, NearlyParallelContactPointsAreSolvedAsOne)
{
    // A needle-thin box standing on the ground: its two points lie almost on one line of action,
    // so the block's condition number passes the limit and only the first point is solved.
    b2World world(b2Vec2(0.0f, -10.0f));
    physics2d_test::RecordingListener listener;
    world.SetContactListener(&listener);
    AddGround(&world);
    b2Body* needle = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.5f + 0.5f));
    AddBox(needle, 0.0002f, 0.5f);
    // Fixed rotation makes the inverse inertia 0, so both diagonal terms and the coupling term of
    // the 2x2 block equal the inverse mass. Its determinant is then 0, which fails the condition
    // test, and the needle cannot tip over either.
    needle->SetFixedRotation(true);
    world.Step(8, 3, kStepDt);
    world.Step(8, 3, kStepDt);
    // The manifold keeps both points; the reduction to one happens in the solver, so only the
    // reported impulse count drops.
    ASSERT_EQ(world.GetContactList()->GetManifold()->pointCount, 2);
    EXPECT_EQ(listener.lastImpulse.count, 1);
    EXPECT_EQ(listener.lastImpulse.normalImpulses[1], 0.0f);
    world.SetContactListener(nullptr);
}

// A unit box that starts exactly on the ground, so its sleep timer can run from the first step.
// The world's member initializer runs before the constructor body that adds bodies to it.
struct RestingBox
{
    RestingBox()
    {
        AddGround(&world);
        box = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 1.0f));
        AddBox(box, 0.5f, 0.5f);
    }
    // Returns the zero-based index of the step after which the box was first found asleep, so 29
    // means that 30 steps ran; -1 means it was awake through the whole limit.
    int StepsUntilAsleep(int positionIterations, int limit)
    {
        for (int i = 0; i < limit; ++i)
        {
            world.Step(8, positionIterations, kStepDt);
            if (!box->IsAwake())
                return i;
        }
        return -1;
    }
    b2World world{b2Vec2(0.0f, -10.0f)};
    b2Body* box;
};

TEST(SolverTest, IslandsSleepOnlyWhenPositionsConverged)
{
    RestingBox solved;
    // At rest from the start: asleep once it has rested for the time to sleep (30 steps).
    EXPECT_GE(solved.StepsUntilAsleep(3, 300), 29);
    // Without position iterations the solver never reports the positions as converged, and the
    // island may not sleep however still it is. A negative count runs no iterations and behaves
    // the same.
    RestingBox unsolved;
    EXPECT_EQ(unsolved.StepsUntilAsleep(0, 300), -1);
    // The timer did pass the threshold, so convergence, not motion, kept the box awake.
    EXPECT_GT(unsolved.box->m_sleepTime, b2_timeToSleep);
    RestingBox negative;
    EXPECT_EQ(negative.StepsUntilAsleep(-5, 300), -1);
    // Sleep allowed off: never.
    RestingBox awake;
    awake.world.SetAllowSleeping(false);
    EXPECT_EQ(awake.StepsUntilAsleep(3, 300), -1);
}

TEST(SolverTest, OneMovingBodyKeepsItsIslandAwake)
{
    // A kinematic wheel spinning without friction against a resting box: the wheel's sleep time
    // stays 0, the box's grows, and their island does not sleep.
    RestingBox rig;
    // The wheel's edge is at x = 0.49 and the box's side at 0.5; this overlap of 0.01 makes the
    // touching contact that puts both in one island.
    b2Body* wheel = AddBody(&rig.world, b2_kinematicBody, b2Vec2(0.99f, 1.0f));
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    b2FixtureDef def;
    def.shape = &circle;
    // Zero friction keeps the spin from dragging the box, which must stay slow enough for its own
    // sleep time to grow.
    def.friction = 0.0f;
    wheel->CreateFixture(&def);
    wheel->SetAngularVelocity(1.0f);
    EXPECT_EQ(rig.StepsUntilAsleep(3, 200), -1);
    EXPECT_EQ(wheel->m_sleepTime, 0.0f);
    EXPECT_GT(rig.box->m_sleepTime, b2_timeToSleep);
    EXPECT_TRUE(rig.box->GetLinearVelocity().Length() < b2_linearSleepTolerance);
}

TEST(SolverTest, JointsJoinIslandsAndTakePartInTheSolve)
{
    // Declared before the world, so it still exists when the world and the joint in it are
    // destroyed.
    physics2d_test::TestJointRegistration registration;
    b2World world(b2Vec2(0.0f, -10.0f));
    b2Body* anchor = AddBody(&world, b2_staticBody, b2Vec2(0.0f, 10.0f));
    b2Body* bob = AddBody(&world, b2_dynamicBody, b2Vec2(1.0f, 10.0f));
    AddCircle(bob, 0.1f);
    b2Body* free = AddBody(&world, b2_dynamicBody, b2Vec2(5.0f, 10.0f));
    AddCircle(free, 0.1f);
    physics2d_test::TestDistanceJointDef def;
    def.bodyA = anchor;
    def.bodyB = bob;
    world.CreateJoint(&def);
    for (int i = 0; i < 120; ++i)
        world.Step(8, 3, kStepDt);
    // The bob swings on its soft rope instead of falling; the free body falls.
    EXPECT_LT(b2Distance(bob->GetPosition(), anchor->GetPosition()), 1.3f);
    // The free body is the control: 120 steps are 2 seconds, in which it drops about 20 units from
    // y = 10.
    EXPECT_LT(free->GetPosition().y, 0.0f);
}

TEST(SolverTest, HundredsOfCirclesAtOnePointStayFiniteAndSpillToTheHeap)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2Body* ground = AddBody(&world, b2_staticBody, b2Vec2(0.0f, -2.0f));
    AddBox(ground, 50.0f, 0.5f);
    // Every pair overlaps: n bodies make n(n - 1)/2 contacts in one island (31,125 here).
    std::vector<b2Body*> bodies;
    for (int i = 0; i < 250; ++i)
    {
        // Coinciding centres give no direction for a contact normal, so this also covers the
        // degenerate case, where one NaN would spread through the whole island.
        b2Body* body = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
        AddCircle(body, 0.5f);
        bodies.push_back(body);
    }
    for (int i = 0; i < 10; ++i)
        world.Step(8, 3, kStepDt);
    for (const b2Body* body : bodies)
    {
        ASSERT_TRUE(body->GetPosition().IsValid());
        ASSERT_TRUE(body->GetLinearVelocity().IsValid());
    }
    // A peak above the inline size means that part of the memory came from the heap; the zero
    // below shows that each allocation was given back.
    EXPECT_GT(world.m_stackAllocator.GetMaxAllocation(), b2_stackSize);
    EXPECT_EQ(world.m_stackAllocator.GetAllocation(), 0);
}

TEST(SolverTest, ASteadySceneStopsAllocatingAfterItsFirstSteps)
{
    box2d_oracle::Scene scene = box2d_oracle::PyramidScene(20);
    b2World world(b2Vec2(scene.gravity.x, scene.gravity.y));
    physics2d_test::BuildScene(&world, scene);
    for (int i = 0; i < 120; ++i)
        world.Step(8, 3, kStepDt);
    // The island and solver arrays of this scene pass the inline stack.
    EXPECT_GT(world.m_stackAllocator.GetMaxAllocation(), b2_stackSize);
    // Both counts are taken after the warm-up. If a later step needed fresh memory they would
    // grow, so equal counts mean that the memory already obtained is reused.
    int32 heapAllocations = world.m_stackAllocator.GetHeapAllocationCount();
    int32 chunks = world.m_blockAllocator.GetChunkCount();
    for (int i = 0; i < 100; ++i)
        world.Step(8, 3, kStepDt);
    EXPECT_EQ(world.m_stackAllocator.GetHeapAllocationCount(), heapAllocations);
    EXPECT_EQ(world.m_blockAllocator.GetChunkCount(), chunks);
}

TEST(SolverTest, TheSameSceneSteppedTwiceGivesBitIdenticalState)
{
    // Each run builds its own scene and world, so only process-wide state could carry over from
    // the first run to the second.
    auto run = [] {
        box2d_oracle::Scene scene = box2d_oracle::PyramidScene(10);
        b2World world(b2Vec2(scene.gravity.x, scene.gravity.y));
        std::vector<b2Body*> bodies = physics2d_test::BuildScene(&world, scene);
        // A bullet through the pile exercises the time-of-impact phase as well.
        b2Body* bullet = AddBody(&world, b2_dynamicBody, b2Vec2(-20.0f, 2.0f));
        AddCircle(bullet, 0.2f);
        bullet->m_flags |= b2Body::e_bulletFlag;
        bullet->SetLinearVelocity(b2Vec2(200.0f, 0.0f));
        bodies.push_back(bullet);
        for (int i = 0; i < 300; ++i)
            world.Step(8, 3, kStepDt);
        return physics2d_test::HashBodies(bodies);
    };
    uint32_t first = run();
    // The hash is compared with another run in this process and not with a stored constant, so the
    // test does not depend on one platform's rounding.
    EXPECT_EQ(run(), first);
}
} // namespace
} // namespace physics2d

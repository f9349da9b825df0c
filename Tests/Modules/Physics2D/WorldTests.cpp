// The 2D world: its initial state, locking from listener callbacks, the step's dt rules, the
// time-of-impact phase, body and joint destruction, and the queries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

TEST(WorldTest, StartsWithTheDocumentedStateAndProcessWideDefaults)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    // Comparing the whole flag word also shows that a new world is not locked and has no other
    // flag pending.
    EXPECT_EQ(world.m_flags, b2World::e_clearForces);
    EXPECT_TRUE(world.m_warmStarting);
    EXPECT_TRUE(world.m_continuousPhysics);
    EXPECT_TRUE(world.m_allowSleep);
    EXPECT_FALSE(world.m_subStepping);
    EXPECT_TRUE(world.m_stepComplete);
    // The next step's warm-start ratio is this value times dt, so 0 means there is no earlier step
    // whose impulses could be scaled.
    EXPECT_EQ(world.m_inv_dt0, 0.0f);
    EXPECT_EQ(world.GetBodyList(), nullptr);
    EXPECT_EQ(world.GetJointList(), nullptr);

    // The second world shows two things: the defaults are the same objects for both worlds, and
    // replacing them in one leaves the other alone.
    b2World other(b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(world.m_contactManager.m_contactFilter, b2GetDefaultContactFilter());
    EXPECT_EQ(other.m_contactManager.m_contactFilter, b2GetDefaultContactFilter());
    EXPECT_EQ(other.m_contactManager.m_contactListener, b2GetDefaultContactListener());
    physics2d_test::RecordingListener listener;
    b2ContactFilter filter;
    world.SetContactListener(&listener);
    world.SetContactFilter(&filter);
    EXPECT_EQ(world.m_contactManager.m_contactListener, &listener);
    EXPECT_EQ(world.m_contactManager.m_contactFilter, &filter);
    EXPECT_EQ(other.m_contactManager.m_contactListener, b2GetDefaultContactListener());
}

TEST(WorldTest, BodyAndJointListsAreNewestFirstWithCounts)
{
    physics2d_test::TestJointRegistration registration;
    b2World world(b2Vec2(0.0f, -10.0f));
    b2Body* first = AddBody(&world, b2_staticBody, b2Vec2(0.0f, 0.0f));
    b2Body* second = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 2.0f));
    b2Body* third = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 4.0f));
    EXPECT_EQ(world.GetBodyList(), third);
    EXPECT_EQ(third->GetNext(), second);
    EXPECT_EQ(second->GetNext(), first);
    EXPECT_EQ(world.GetBodyCount(), 3);

    physics2d_test::TestDistanceJointDef def;
    def.bodyA = first;
    def.bodyB = second;
    b2Joint* j1 = world.CreateJoint(&def);
    // The same definition is reused with only body B changed, so both joints hang on the first
    // body and its list must have the newer one in front.
    def.bodyB = third;
    b2Joint* j2 = world.CreateJoint(&def);
    ASSERT_NE(j1, nullptr);
    EXPECT_EQ(world.GetJointList(), j2);
    EXPECT_EQ(j2->GetNext(), j1);
    EXPECT_EQ(world.GetJointCount(), 2);
    // Edge A of a joint names body B and lies in body A's list.
    EXPECT_EQ(first->GetJointList()->joint, j2);
    EXPECT_EQ(first->GetJointList()->other, third);
    EXPECT_EQ(third->GetJointList()->other, first);

    // The first body is the tail of the body list and an end of both joints. Destroying it must
    // remove the joints too and leave the second body as the new tail.
    world.DestroyBody(first);
    EXPECT_EQ(world.GetJointCount(), 0);
    EXPECT_EQ(world.GetBodyCount(), 2);
    EXPECT_EQ(world.GetBodyList(), third);
    EXPECT_EQ(second->GetNext(), nullptr);
}

TEST(WorldTest, JointsOfUnknownOrUnregisteredTypesAreRefused)
{
    physics2d_test::ErrorLogCounter errors;
    b2World world(b2Vec2(0.0f, 0.0f));
    b2Body* a = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    b2Body* b = AddBody(&world, b2_dynamicBody, b2Vec2(1.0f, 0.0f));
    b2JointDef def;
    def.bodyA = a;
    def.bodyB = b;
    // A known code whose class is taken out for the test counts as unregistered.
    const b2JointRegistration motor = b2Joint::RegisterType(e_motorJoint, nullptr, nullptr);
    // Codes outside the known range must be refused before they are used to look up a
    // registration; the motor code is a valid one whose create function is null at this point.
    for (int type : {0, 12, -3, static_cast<int>(e_motorJoint)})
    {
        def.type = static_cast<b2JointType>(type);
        EXPECT_EQ(world.CreateJoint(&def), nullptr) << type;
    }
    // Registrations belong to the process and not to a world, so the saved pair must go back or
    // later tests would find the motor joint missing.
    b2Joint::RegisterType(e_motorJoint, motor.create, motor.destroy);
    def.type = e_distanceJoint;
    // Both ends are now the same body, which is refused as well.
    def.bodyB = a;
    EXPECT_EQ(world.CreateJoint(&def), nullptr);
    // Four refusals come from the loop and one from the joint between a body and itself; each logs
    // one error.
    EXPECT_EQ(errors.Errors(), 5);
    EXPECT_EQ(world.GetJointCount(), 0);
}

// Tries every change from inside a callback; the world must refuse them all.
class MeddlingListener : public b2ContactListener
{
public:
    // Runs while the world is locked inside Step. The calls after DestroyBody still use the
    // victim, so the sequence itself relies on that destruction having been refused.
    void BeginContact(b2Contact* contact) override
    {
        b2BodyDef bodyDef;
        createdBody = world->CreateBody(&bodyDef);
        physics2d_test::TestDistanceJointDef jointDef;
        jointDef.bodyA = victim;
        jointDef.bodyB = contact->GetFixtureB()->GetBody();
        createdJoint = world->CreateJoint(&jointDef);
        world->DestroyBody(victim);
        world->DestroyJoint(joint);
        createdFixture = physics2d_test::AddCircle(victim, 1.0f);
        victim->SetTransform(b2Vec2(50.0f, 50.0f), 1.0f);
        victim->SetType(b2_staticBody);
        victim->SetActive(false);
        // A nested step has to return at once; running it would start another collide and solve
        // pass in the middle of the outer one.
        world->Step(8, 3, kStepDt);
        // Counted last, so a count of 1 also shows that control came back from the nested step.
        ++calls;
    }

    b2World* world = nullptr;
    b2Body* victim = nullptr;
    b2Joint* joint = nullptr;
    b2Body* createdBody = nullptr;
    b2Joint* createdJoint = nullptr;
    b2Fixture* createdFixture = nullptr;
    int calls = 0;
};

TEST(WorldTest, ChangesAndReentrantStepsFromCallbacksAreRefused)
{
    physics2d_test::TestJointRegistration registration;
    physics2d_test::ErrorLogCounter errors;
    b2World world(b2Vec2(0.0f, -10.0f));
    b2Body* ground = AddGround(&world);
    // The ball's lowest point is at 0.4 and the ground's top at 0.5, so the contact begins in the
    // very first step.
    b2Body* ball = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.9f));
    AddCircle(ball, 0.5f);
    b2Body* victim = AddBody(&world, b2_dynamicBody, b2Vec2(10.0f, 0.0f));
    AddCircle(victim, 0.5f);
    physics2d_test::TestDistanceJointDef jointDef;
    // The joint also filters contacts between the victim and the ground, as collideConnected is
    // not set. That leaves the ball's contact as the one that can call the listener.
    jointDef.bodyA = victim;
    jointDef.bodyB = ground;
    jointDef.length = 10.0f;
    b2Joint* joint = world.CreateJoint(&jointDef);

    MeddlingListener listener;
    listener.world = &world;
    listener.victim = victim;
    listener.joint = joint;
    world.SetContactListener(&listener);
    world.Step(8, 3, kStepDt);

    // The result pointers start as null, so the null checks below mean something only once the
    // callback is known to have run.
    ASSERT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.createdBody, nullptr);
    EXPECT_EQ(listener.createdJoint, nullptr);
    EXPECT_EQ(listener.createdFixture, nullptr);
    EXPECT_EQ(world.GetBodyCount(), 3);
    EXPECT_EQ(world.GetJointCount(), 1);
    EXPECT_EQ(victim->GetFixtureCount(), 1);
    EXPECT_EQ(victim->GetType(), b2_dynamicBody);
    EXPECT_TRUE(victim->IsActive());
    // The tolerance leaves room for one ordinary step of motion, while an accepted SetTransform
    // would have put the body at x = 50.
    EXPECT_NEAR(victim->GetPosition().x, 10.0f, 0.1f);
    // The other refused changes are silent; only the nested step logs an error.
    EXPECT_EQ(errors.Errors(), 1); // the re-entrant step
    EXPECT_FALSE(world.IsLocked());
    world.SetContactListener(nullptr);
}

TEST(WorldTest, ZeroTimeStepUpdatesContactsAndClearsForcesButMovesNothing)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    physics2d_test::RecordingListener listener;
    world.SetContactListener(&listener);
    AddGround(&world);
    b2Body* ball = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.9f));
    AddCircle(ball, 0.5f);
    b2Body* bullet = AddBody(&world, b2_dynamicBody, b2Vec2(-20.0f, 0.0f));
    AddCircle(bullet, 0.1f);
    // The bullet flag makes this body a candidate for the time-of-impact phase, so its unchanged
    // position later shows that this phase moves nothing at a dt of 0 either.
    bullet->m_flags |= b2Body::e_bulletFlag;
    bullet->SetLinearVelocity(b2Vec2(3000.0f, 0.0f));

    world.Step(8, 3, kStepDt);
    float invDt = world.m_inv_dt0;
    EXPECT_FLOAT_EQ(invDt, 60.0f);
    b2Vec2 ballPosition = ball->GetPosition();
    b2Vec2 bulletPosition = bullet->GetPosition();
    b2Vec2 ballVelocity = ball->GetLinearVelocity();
    // Dropping the first step's events leaves only those of the zero step to compare.
    listener.events.clear();

    // These would change the velocity in a normal step. With a dt of 0 they add nothing, yet they
    // must still be cleared and not saved up for the next step.
    ball->m_force.Set(0.0f, 100.0f);
    ball->m_torque = 5.0f;
    world.Step(8, 3, 0.0f);
    EXPECT_EQ(ball->GetPosition(), ballPosition);
    EXPECT_EQ(bullet->GetPosition(), bulletPosition);
    EXPECT_EQ(ball->GetLinearVelocity(), ballVelocity);
    EXPECT_EQ(ball->m_force, b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(ball->m_torque, 0.0f);
    // The last usable inverse dt is kept. Overwriting it would spoil the ratio by which the next
    // real step scales its stored impulses.
    EXPECT_EQ(world.m_inv_dt0, invDt);
    EXPECT_EQ(world.m_profile.solveTOI >= 0.0f, true);
    // The touching contact was still updated (pre-solve), and nothing was solved (no post-solve).
    EXPECT_EQ(listener.Folded(), "P");
}

TEST(WorldTest, BadTimeStepsAreLoggedAndMoveNothing)
{
    // NaN compares false with everything, so a plain test for dt below 0 lets it through, just as
    // it does positive infinity.
    const float kBad[] = {-kStepDt, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity()};
    for (float dt : kBad)
    {
        // A new counter and world for each value keep one bad step's error and state out of the
        // next case.
        physics2d_test::ErrorLogCounter errors;
        b2World world(b2Vec2(0.0f, -10.0f));
        b2Body* ball = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 3.0f));
        AddCircle(ball, 0.5f);
        ball->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
        world.Step(8, 3, kStepDt);
        b2Vec2 position = ball->GetPosition();
        world.Step(8, 3, dt);
        EXPECT_EQ(errors.Errors(), 1) << dt;
        EXPECT_EQ(ball->GetPosition(), position) << dt;
        EXPECT_TRUE(ball->GetLinearVelocity().IsValid()) << dt;
        // The refused step leaves the inverse dt at 60, so the good step that follows has a
        // warm-start ratio of 1.
        EXPECT_FLOAT_EQ(world.m_inv_dt0, 60.0f) << dt;
        world.Step(8, 3, kStepDt);
        EXPECT_TRUE(ball->GetPosition().IsValid()) << dt;
        // The body must go on falling after the refused step, which shows that the world is still
        // usable.
        EXPECT_LT(ball->GetPosition().y, position.y) << dt;
    }
}

TEST(WorldTest, WarmStartingScalesStoredImpulsesByTheTimeStepRatio)
{
    // With no velocity iterations the reported impulses are the warm-started ones: the stored
    // impulses times (previous inverse dt) * dt.
    b2World world(b2Vec2(0.0f, -10.0f));
    AddGround(&world);
    // The box starts 0.01 deep in the ground, so the contact exists and is solved from the first
    // step.
    b2Body* box = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.99f));
    AddBox(box, 0.5f, 0.5f);
    physics2d_test::RecordingListener listener;
    world.SetContactListener(&listener);
    world.Step(8, 3, kStepDt);
    world.Step(8, 3, kStepDt);
    // The record is copied because the next step overwrites the listener's last impulse.
    b2ContactImpulse stored = listener.lastImpulse;
    ASSERT_EQ(stored.count, 2);
    EXPECT_GT(stored.normalImpulses[0], 0.0f);
    // The ratio is 60 * (1/120) = 0.5, so each stored impulse should come back halved. With no
    // velocity iterations nothing corrects it before it is reported.
    world.Step(0, 3, 0.5f * kStepDt);
    for (int i = 0; i < 2; ++i)
        EXPECT_FLOAT_EQ(listener.lastImpulse.normalImpulses[i], 0.5f * stored.normalImpulses[i]);
    world.SetContactListener(nullptr);
}

// A thin static wall and a fast ball heading for it.
struct BulletRig
{
    // At 500 units a second the ball covers about 8.3 units a step, while the wall is 0.1 thick.
    // Discrete positions near x = 8.3 and 16.7 never overlap the wall, so only continuous
    // collision can stop the ball.
    explicit BulletRig(bool bullet)
    {
        wall = AddBody(&world, b2_staticBody, b2Vec2(10.0f, 0.0f));
        AddBox(wall, 0.05f, 5.0f);
        ball = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
        AddCircle(ball, 0.25f);
        if (bullet)
            ball->m_flags |= b2Body::e_bulletFlag;
        ball->SetLinearVelocity(b2Vec2(500.0f, 0.0f));
    }
    b2World world{b2Vec2(0.0f, 0.0f)};
    b2Body* wall;
    b2Body* ball;
};

// Without the bullet flag a dynamic body gets no continuous collision here, not even against
// static bodies.
TEST(WorldTest, OnlyBulletsStopAtThinStaticGeometry)
{
    BulletRig bullet(true), plain(false);
    for (int i = 0; i < 10; ++i)
    {
        bullet.world.Step(8, 3, kStepDt);
        plain.world.Step(8, 3, kStepDt);
    }
    // The ball touches the wall when its centre is at 10 - 0.05 - 0.25 = 9.7; the extra 0.02 is
    // slack for the solver.
    EXPECT_LT(bullet.ball->GetPosition().x, 10.0f - 0.05f - 0.25f + 0.02f);
    EXPECT_GT(plain.ball->GetPosition().x, 20.0f);
}

TEST(WorldTest, SubSteppingHandlesOneEventPerStepAndSkipsTheSolveWhileIncomplete)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2Body* wall = AddBody(&world, b2_staticBody, b2Vec2(10.0f, 0.0f));
    AddBox(wall, 0.05f, 5.0f);
    b2Body* balls[2];
    for (int i = 0; i < 2; ++i)
    {
        // Both balls start 4.7 units short of touching the wall and have the same speed, so each
        // has an impact within the first step. They are 3 units apart and do not meet each other.
        balls[i] = AddBody(&world, b2_dynamicBody, b2Vec2(5.0f, 3.0f * static_cast<float>(i)));
        AddCircle(balls[i], 0.25f);
        balls[i]->m_flags |= b2Body::e_bulletFlag;
        balls[i]->SetLinearVelocity(b2Vec2(500.0f, 0.0f));
    }
    // Moves only in discrete solves.
    b2Body* drifter = AddBody(&world, b2_dynamicBody, b2Vec2(-50.0f, 0.0f));
    AddCircle(drifter, 0.25f);
    drifter->SetLinearVelocity(b2Vec2(0.0f, 1.0f));
    // A ball whose impact is still to be handled sits beyond the wall, at about x = 13.3 after the
    // discrete solve, and is not counted until its event brings it back.
    auto stopped = [&] { return (balls[0]->GetPosition().x < 10.0f ? 1 : 0) + (balls[1]->GetPosition().x < 10.0f ? 1 : 0); };

    world.SetSubStepping(true);
    // This call runs the discrete solve for all bodies and then handles a single impact, which
    // leaves the step incomplete.
    world.Step(8, 3, kStepDt);
    EXPECT_EQ(stopped(), 1);
    EXPECT_FALSE(world.m_stepComplete);
    b2Vec2 drifted = drifter->GetPosition();
    EXPECT_GT(drifted.y, 0.0f);

    // The step is still incomplete, so this call skips the discrete solve and only takes the
    // second ball's impact.
    world.Step(8, 3, kStepDt);
    EXPECT_EQ(stopped(), 2);
    EXPECT_FALSE(world.m_stepComplete);
    // A further call is needed to find that no impact is left; only then is the step marked
    // complete.
    world.Step(8, 3, kStepDt);
    EXPECT_TRUE(world.m_stepComplete);
    // The drifter has not moved during the last two calls, so neither of them integrated the
    // bodies again.
    EXPECT_EQ(drifter->GetPosition(), drifted);

    world.Step(8, 3, kStepDt);
    EXPECT_GT(drifter->GetPosition().y, drifted.y);
}

TEST(WorldTest, AContactTakesAtMostNineTimeOfImpactEventsPerStep)
{
    // A fully elastic bullet between two close walls bounces from one to the other many times a
    // step; each wall's contact handles nine events and is then left alone for the step.
    b2World world(b2Vec2(0.0f, 0.0f));
    // The inner faces are at -0.35 and 0.35, which leaves a ball of radius 0.25 just 0.2 units of
    // travel between them. At 10 units a step it could cross about 50 times, well over the 18
    // events the two contacts allow.
    for (float x : {-0.55f, 0.55f})
    {
        b2Body* wall = AddBody(&world, b2_staticBody, b2Vec2(x, 0.0f));
        AddBox(wall, 0.2f, 2.0f);
    }
    b2Body* ball = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    b2CircleShape circle;
    circle.m_radius = 0.25f;
    b2FixtureDef def;
    def.shape = &circle;
    def.density = 1.0f;
    // Full restitution and no friction preserve the speed, so the ball does not run out of motion
    // before the limit is reached.
    def.restitution = 1.0f;
    def.friction = 0.0f;
    ball->CreateFixture(&def);
    ball->m_flags |= b2Body::e_bulletFlag;
    ball->SetLinearVelocity(b2Vec2(600.0f, 0.0f));
    world.Step(8, 3, kStepDt);
    ASSERT_EQ(world.GetContactCount(), 2);
    // The limit is tested before an event is handled and lets a count of b2_maxSubSteps through,
    // so the final count is one higher.
    for (b2Contact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
        EXPECT_EQ(c->m_toiCount, b2_maxSubSteps + 1);
    // Once both contacts are used up nothing holds the ball between the walls, so only a finite
    // position is required.
    EXPECT_TRUE(ball->GetPosition().IsValid());
    EXPECT_TRUE(world.m_stepComplete);
}

// Stands in for code that keeps pointers to a joint and a fixture. When the world destroys either
// as a side effect, the matching goodbye clears the pointer, and the order string keeps the
// sequence.
class GoodbyeRecorder : public b2DestructionListener
{
public:
    void SayGoodbye(b2Joint* joint) override
    {
        order.push_back('J');
        if (joint == jointOwner)
            jointOwner = nullptr;
    }
    void SayGoodbye(b2Fixture* fixture) override
    {
        order.push_back('F');
        if (fixture == fixtureOwner)
            fixtureOwner = nullptr;
    }
    std::string order;
    b2Joint* jointOwner = nullptr;
    b2Fixture* fixtureOwner = nullptr;
};

// Records EndContact into the same sequence as the goodbyes.
class EndRecorder : public b2ContactListener
{
public:
    void EndContact(b2Contact*) override { order->push_back('E'); }
    std::string* order = nullptr;
};

TEST(WorldTest, DestroyBodyReportsJointsThenContactEndsThenFixtures)
{
    physics2d_test::TestJointRegistration registration;
    b2World world(b2Vec2(0.0f, -10.0f));
    GoodbyeRecorder goodbyes;
    EndRecorder ends;
    // Both recorders write to one string, so contact ends and goodbyes can be compared in the
    // order they happened.
    ends.order = &goodbyes.order;
    world.SetDestructionListener(&goodbyes);
    world.SetContactListener(&ends);

    b2Body* ground = AddGround(&world);
    b2Body* box = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.99f));
    b2Fixture* fixture = AddBox(box, 0.5f, 0.5f);
    // The circle's lowest point is at 0.79, clear of the ground's top at 0.5. It adds a second
    // fixture goodbye but no second contact.
    AddCircle(box, 0.2f);
    physics2d_test::TestDistanceJointDef def;
    def.bodyA = ground;
    def.bodyB = box;
    // Without this the joint would filter the contact between the box and the ground, and there
    // would be no end to record.
    def.collideConnected = true;
    b2Joint* joint = world.CreateJoint(&def);
    goodbyes.jointOwner = joint;
    goodbyes.fixtureOwner = fixture;
    world.Step(8, 3, kStepDt);
    ASSERT_EQ(world.GetContactCount(), 1);
    ASSERT_TRUE(world.GetContactList()->IsTouching());

    world.DestroyBody(box);
    // One joint, one touching contact and two fixtures. Joints go first, while the body and its
    // fixtures are still whole.
    EXPECT_EQ(goodbyes.order, "JEFF");
    EXPECT_EQ(goodbyes.jointOwner, nullptr);
    EXPECT_EQ(goodbyes.fixtureOwner, nullptr);
    EXPECT_EQ(world.GetContactCount(), 0);
    // The proxy that remains is the ground's; both of the box's fixtures have left the broad
    // phase.
    EXPECT_EQ(world.GetProxyCount(), 1);
    EXPECT_EQ(ground->GetJointList(), nullptr);
    EXPECT_EQ(ground->GetContactList(), nullptr);
    // The recorders go before the world does.
    world.SetContactListener(nullptr);
    world.SetDestructionListener(nullptr);
}

TEST(WorldTest, WorldDestructionSaysGoodbyeToJointsAndFixtures)
{
    physics2d_test::TestJointRegistration registration;
    GoodbyeRecorder goodbyes;
    {
        // The inner scope destroys the world before the checks, while the recorder and the
        // registration outside it are still alive.
        b2World world(b2Vec2(0.0f, -10.0f));
        world.SetDestructionListener(&goodbyes);
        b2Body* a = AddBody(&world, b2_staticBody, b2Vec2(0.0f, 0.0f));
        b2Body* b = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 3.0f));
        AddBox(a, 1.0f, 1.0f);
        goodbyes.fixtureOwner = AddCircle(b, 0.5f);
        physics2d_test::TestDistanceJointDef def;
        def.bodyA = a;
        def.bodyB = b;
        goodbyes.jointOwner = world.CreateJoint(&def);
        world.Step(8, 3, kStepDt);
    }
    EXPECT_EQ(goodbyes.order, "JFF");
    EXPECT_EQ(goodbyes.jointOwner, nullptr);
    EXPECT_EQ(goodbyes.fixtureOwner, nullptr);
}

TEST(WorldTest, JointsFilterTheirBodiesContactsAndDestroyingOneWakesBoth)
{
    physics2d_test::TestJointRegistration registration;
    b2World world(b2Vec2(0.0f, -10.0f));
    physics2d_test::RecordingListener listener;
    world.SetContactListener(&listener);
    b2Body* ground = AddGround(&world);
    b2Body* box = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.99f));
    AddBox(box, 0.5f, 0.5f);
    // The loop ends as soon as the box sleeps, so the joint is created between bodies that no
    // longer move.
    for (int i = 0; i < 120 && box->IsAwake(); ++i)
        world.Step(8, 3, kStepDt);
    ASSERT_FALSE(box->IsAwake());
    ASSERT_EQ(world.GetContactCount(), 1);

    physics2d_test::TestDistanceJointDef def;
    def.bodyA = ground;
    def.bodyB = box;
    def.length = 0.99f;
    b2Joint* joint = world.CreateJoint(&def);
    EXPECT_FALSE(box->IsAwake()); // creating a joint wakes nobody
    // Creating the joint only marks the existing contact for filtering again; the contact itself
    // stays until the next step.
    EXPECT_NE(world.GetContactList()->m_flags & b2Contact::e_filterFlag, 0u);

    // The flagged contact is refused at the next collide pass even though both bodies sleep.
    listener.events.clear();
    world.Step(8, 3, kStepDt);
    EXPECT_EQ(world.GetContactCount(), 0);
    // The contact was touching, so its removal is reported as an end although the shapes did not
    // separate.
    EXPECT_EQ(listener.events, "E");

    // Let it fall asleep again on its joint, then destroy the joint.
    box->SetAwake(false);
    world.DestroyJoint(joint);
    // Destroying the joint must wake the box, since a sleeping body would otherwise hang on where
    // the joint had held it.
    EXPECT_TRUE(box->IsAwake());
    EXPECT_EQ(world.GetJointCount(), 0);
    EXPECT_EQ(box->GetJointList(), nullptr);
    world.SetContactListener(nullptr);
}

class CollectingQuery : public b2QueryCallback
{
public:
    // Returning false ends the query. With stopAfter at 1 the first fixture makes the size 1,
    // which is not below 1, so nothing more is reported.
    bool ReportFixture(b2Fixture* fixture) override
    {
        fixtures.push_back(fixture);
        return static_cast<int>(fixtures.size()) < stopAfter;
    }
    std::vector<b2Fixture*> fixtures;
    int stopAfter = 1000;
};

class CollectingProxyQuery : public b2QueryProxyCallback
{
public:
    bool ReportProxy(b2FixtureProxy* proxy) override
    {
        proxies.push_back(proxy);
        return true;
    }
    std::vector<b2FixtureProxy*> proxies;
};

class CollectingRayCast : public b2RayCastCallback
{
public:
    // The returned value controls the rest of the cast: 0 ends it and 1 leaves the ray at full
    // length, so later hits are not clipped away.
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        hits.push_back({fixture, point, normal, fraction});
        return answer;
    }
    struct Hit
    {
        b2Fixture* fixture;
        b2Vec2 point, normal;
        float fraction;
    };
    std::vector<Hit> hits;
    float answer = 1.0f;
};

TEST(WorldTest, QueriesReportFixturesProxiesAndRayHits)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    std::vector<b2Fixture*> fixtures;
    for (int i = 0; i < 4; ++i)
    {
        b2Body* body = AddBody(&world, b2_staticBody, b2Vec2(3.0f * static_cast<float>(i), 0.0f));
        fixtures.push_back(AddCircle(body, 0.5f));
    }
    // The circles are centred at x = 0, 3, 6 and 9. The box ends at 4 and the third circle begins
    // at 5.5, so exactly two are found.
    b2AABB box{b2Vec2(-1.0f, -1.0f), b2Vec2(4.0f, 1.0f)};

    CollectingQuery query;
    world.QueryAABB(&query, box);
    EXPECT_EQ(query.fixtures.size(), 2u);
    CollectingQuery stopping;
    stopping.stopAfter = 1;
    world.QueryAABB(&stopping, b2AABB{b2Vec2(-10.0f, -10.0f), b2Vec2(20.0f, 10.0f)});
    EXPECT_EQ(stopping.fixtures.size(), 1u);
    CollectingProxyQuery proxies;
    world.QueryAABBProxies(&proxies, box);
    ASSERT_EQ(proxies.proxies.size(), 2u);
    EXPECT_EQ(proxies.proxies[0]->childIndex, 0);

    // Unclipped, the ray reports every circle it crosses; the point is on the segment.
    CollectingRayCast all;
    world.RayCast(&all, b2Vec2(-2.0f, 0.0f), b2Vec2(12.0f, 0.0f));
    ASSERT_EQ(all.hits.size(), 4u);
    // The order of the hits is not checked, because the tree does not visit fixtures by distance.
    // The first circle is hit at x = -0.5, a fraction of 1.5 / 14, or about 0.107.
    for (const auto& hit : all.hits)
    {
        EXPECT_NEAR(hit.point.x, -2.0f + 14.0f * hit.fraction, 1e-4f);
        EXPECT_EQ(hit.point.y, 0.0f);
        EXPECT_EQ(hit.normal, b2Vec2(-1.0f, 0.0f));
    }
    // Answering 0 ends the cast at the first hit; a ray missing everything reports nothing.
    CollectingRayCast first;
    first.answer = 0.0f;
    world.RayCast(&first, b2Vec2(-2.0f, 0.0f), b2Vec2(12.0f, 0.0f));
    // Only the number of hits is checked: ending at the first report does not promise the nearest
    // circle.
    EXPECT_EQ(first.hits.size(), 1u);
    CollectingRayCast miss;
    // At y = 0.8 the ray passes above the circles, whose tops are at 0.5.
    world.RayCast(&miss, b2Vec2(-2.0f, 0.8f), b2Vec2(12.0f, 0.8f));
    EXPECT_TRUE(miss.hits.empty());
}

TEST(WorldTest, DestroyAllContactsEndsTouchingContacts)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    physics2d_test::RecordingListener listener;
    world.SetContactListener(&listener);
    AddGround(&world);
    b2Body* ball = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.99f));
    AddCircle(ball, 0.5f);
    world.Step(8, 3, kStepDt);
    ASSERT_EQ(world.GetContactCount(), 1);
    listener.events.clear();
    // Only contacts are destroyed; the bodies and fixtures stay. The touching contact must still
    // report its end and leave the ball's own contact list.
    world.DestroyAllContacts();
    EXPECT_EQ(world.GetContactCount(), 0);
    EXPECT_EQ(listener.events, "E");
    EXPECT_EQ(ball->GetContactList(), nullptr);
    world.SetContactListener(nullptr);
}
} // namespace
} // namespace physics2d

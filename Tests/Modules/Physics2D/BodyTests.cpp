// Bodies and fixtures of the 2D engine: construction, the mass computation with its owner,
// changes of type, activity and transform, collision rules, and refused bad input.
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

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(BodyTest, ConstructionSetsFlagsAndTheInitialMass)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.bullet = true;
    def.fixedRotation = true;
    def.awake = false;
    def.position.Set(1.0f, 2.0f);
    def.angle = 0.5f;
    b2Body* body = world.CreateBody(&def);
    // Compared exactly, so a stray flag fails as well. Auto sleep and active come from the
    // definition's defaults, and awake = false shows up as e_createdAsleepFlag with e_awakeFlag
    // absent.
    EXPECT_EQ(body->m_flags, b2Body::e_bulletFlag | b2Body::e_fixedRotationFlag | b2Body::e_autoSleepFlag |
                                 b2Body::e_createdAsleepFlag | b2Body::e_activeFlag);
    // A dynamic body without fixtures still gets mass 1, which keeps its inverse mass finite and
    // non-zero.
    EXPECT_EQ(body->GetMass(), 1.0f);
    EXPECT_EQ(body->m_invMass, 1.0f);
    EXPECT_EQ(body->m_I, 0.0f);
    // The local centre starts at the body's origin, so the angle of 0.5 has no effect on the world
    // centre.
    EXPECT_EQ(body->GetWorldCenter(), b2Vec2(1.0f, 2.0f));
    EXPECT_EQ(body->m_sweep.a0, 0.5f);

    // Types that forces don't move get mass 0 and inverse mass 0. With a default definition both
    // start awake, even the static one, although a later change to static puts a body to sleep.
    for (b2BodyType type : {b2_staticBody, b2_kinematicBody})
    {
        b2BodyDef other;
        other.type = type;
        b2Body* b = world.CreateBody(&other);
        EXPECT_EQ(b->GetMass(), 0.0f);
        EXPECT_EQ(b->m_invMass, 0.0f);
        EXPECT_EQ(b->m_flags, b2Body::e_awakeFlag | b2Body::e_autoSleepFlag | b2Body::e_activeFlag);
    }
}

TEST(BodyTest, DefinitionsWithNonFiniteValuesAreRefused)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough: the lambdas capture nothing, since kNaN and kInf
        // live at namespace scope.
        void (*spoil)(b2BodyDef*);
    };
    // Each row spoils one field and leaves the rest at their defaults, so a refusal can be traced
    // to that field.
    const Case cases[] = {
        {"position", [](b2BodyDef* d) { d->position.x = kNaN; }},
        {"angle", [](b2BodyDef* d) { d->angle = kInf; }},
        {"velocity", [](b2BodyDef* d) { d->linearVelocity.y = -kInf; }},
        {"spin", [](b2BodyDef* d) { d->angularVelocity = kNaN; }},
        {"damping", [](b2BodyDef* d) { d->linearDamping = kNaN; }},
        {"gravity scale", [](b2BodyDef* d) { d->gravityScale = kInf; }},
    };
    b2World world(b2Vec2(0.0f, -10.0f));
    for (const Case& c : cases)
    {
        // Made anew for each case, so the count of 1 below belongs to this definition alone.
        physics2d_test::ErrorLogCounter errors;
        b2BodyDef def;
        def.type = b2_dynamicBody;
        c.spoil(&def);
        EXPECT_EQ(world.CreateBody(&def), nullptr) << c.name;
        EXPECT_EQ(errors.Errors(), 1) << c.name;
    }
    // A refused definition must leave nothing behind in the world's body list either.
    EXPECT_EQ(world.GetBodyCount(), 0);
}

TEST(BodyTest, NonFiniteTransformsAndVelocitiesLeaveTheBodyUnchanged)
{
    physics2d_test::ErrorLogCounter errors;
    b2World world(b2Vec2(0.0f, -10.0f));
    b2Body* body = AddBody(&world, b2_dynamicBody, b2Vec2(1.0f, 1.0f));
    AddCircle(body, 0.5f);
    body->SetLinearVelocity(b2Vec2(2.0f, 0.0f));
    body->SetAngularVelocity(1.0f);
    // Each bad transform pairs one bad part with a good one. The second has the finite position
    // (0, 0) with an infinite angle, so a call that applied the position before checking the angle
    // would move the body off (1, 1).
    body->SetTransform(b2Vec2(kNaN, 0.0f), 0.0f);
    body->SetTransform(b2Vec2(0.0f, 0.0f), kInf);
    body->SetLinearVelocity(b2Vec2(0.0f, kNaN));
    body->SetAngularVelocity(-kInf);
    // One counter spans all four calls, so this expects one error from each.
    EXPECT_EQ(errors.Errors(), 4);
    EXPECT_EQ(body->GetPosition(), b2Vec2(1.0f, 1.0f));
    EXPECT_EQ(body->GetLinearVelocity(), b2Vec2(2.0f, 0.0f));
    EXPECT_EQ(body->GetAngularVelocity(), 1.0f);
}

TEST(BodyTest, FixtureDefinitionsAreCheckedBeforeUse)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2Body* body = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    b2CircleShape good;
    good.m_radius = 0.5f;
    b2CircleShape bad;
    bad.m_radius = -1.0f;
    struct Case
    {
        const b2Shape* shape;
        float density, friction, restitution;
    };
    // The first two rows fail on the shape (null, then radius -1); the others keep the good circle
    // and spoil a single number. Negative, NaN and infinite values are all covered, because a test
    // for x < 0 alone lets NaN and infinity through.
    const Case cases[] = {
        {nullptr, 1.0f, 0.2f, 0.0f},
        {&bad, 1.0f, 0.2f, 0.0f},
        {&good, -1.0f, 0.2f, 0.0f},
        {&good, kNaN, 0.2f, 0.0f},
        {&good, 1.0f, -0.1f, 0.0f},
        {&good, 1.0f, kInf, 0.0f},
        {&good, 1.0f, 0.2f, kNaN},
    };
    for (const Case& c : cases)
    {
        physics2d_test::ErrorLogCounter errors;
        b2FixtureDef def;
        def.shape = c.shape;
        def.density = c.density;
        def.friction = c.friction;
        def.restitution = c.restitution;
        EXPECT_EQ(body->CreateFixture(&def), nullptr);
        // At least one error, not exactly one: how many messages a bad definition logs is left
        // open.
        EXPECT_GE(errors.Errors(), 1);
    }
    EXPECT_EQ(body->GetFixtureCount(), 0);
    // No proxy in the broad phase shows that the refusal comes before the fixture is registered
    // there.
    EXPECT_EQ(world.GetProxyCount(), 0);
}

TEST(BodyTest, FixturesStartWithTheDefaultFilterAndAClonedShape)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2Body* body = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    b2FixtureDef def;
    def.shape = &circle;
    def.friction = 0.4f;
    def.restitution = 0.3f;
    b2Fixture* fixture = body->CreateFixture(&def);
    EXPECT_EQ(fixture->GetFilterData().categoryBits, 0x0001);
    EXPECT_EQ(fixture->GetFilterData().maskBits, 0xFFFF);
    EXPECT_EQ(fixture->GetFilterData().groupIndex, 0);
    // The fixture owns a copy of the shape, so the caller's circle may be changed or go out of
    // scope afterwards.
    EXPECT_NE(fixture->GetShape(), &circle);
    EXPECT_EQ(fixture->GetShape()->m_radius, 0.5f);
    // A circle has a single child shape and so a single proxy, which points back to its fixture.
    EXPECT_EQ(fixture->GetProxyCount(), 1);
    EXPECT_EQ(fixture->GetProxy(0).fixture, fixture);
    // The flag makes the next Step look for new contacts before it solves; without it a fixture
    // added between steps would be missed for one step.
    EXPECT_NE(world.m_flags & b2World::e_newFixture, 0);
}

// One row of the mass table: the fixture and owner going in, and the body's mass data and the
// owner's mass expected after ResetMassData. Where useOwner is false, owner and ownerMassAfter are
// not looked at.
struct MassCase
{
    const char* name;
    float density;
    bool sensor;
    bool fixedRotation;
    bool useOwner;
    physics2d_test::TestMassOwner owner;
    float mass;    // expected
    float inertia; // expected, about the centre of mass
    // With auto mass the clamped result is written back to the owner; otherwise the owner's value
    // stays as it was, even when it is 0 or NaN.
    float ownerMassAfter;
};

// With autoMass the fixtures decide the mass and the value given here is overwritten; without it
// this value is the body's mass.
physics2d_test::TestMassOwner Owner(bool autoMass, float mass)
{
    physics2d_test::TestMassOwner owner;
    owner.useAutoMass = autoMass;
    owner.mass = mass;
    return owner;
}

// Takes and returns the owner by value, so it can wrap Owner() inside the table.
physics2d_test::TestMassOwner WithInertia(physics2d_test::TestMassOwner owner, float inertia)
{
    owner.hasCustomInertia = true;
    owner.customInertia = inertia;
    return owner;
}

TEST(BodyTest, MassTable)
{
    // A 2 x 2 box of density d has mass 4d and inertia about its centre 4d * 8 / 12. Clamping the
    // mass leaves the computed inertia as it is; an owner's mass scales it.
    const float boxInertiaPerMass = 8.0f / 12.0f;
    // Low clamp: 0.0000025 * 4 = 0.00001 is raised to 0.0001, while the inertia stays 0.00001 * 8
    // / 12. High clamp: 500000 * 4 = 2000000 is cut to 1000000, again with the unclamped inertia.
    // An owner mass of 8 doubles the computed 4 and the inertia with it. A custom inertia of 7 is
    // taken unscaled, and one of -1 is ignored in favour of the scaled value. Owner masses of 0
    // and NaN both end at the lower limit, 0.0001.
    const MassCase cases[] = {
        {"density 1", 1.0f, false, false, false, {}, 4.0f, 4.0f * boxInertiaPerMass, 0.0f},
        {"sensor gives no mass", 1.0f, true, false, false, {}, 1.0f, 1.0f, 0.0f},
        {"zero density gives no mass", 0.0f, false, false, false, {}, 1.0f, 1.0f, 0.0f},
        {"auto mass clamps low", 0.0000025f, false, false, true, Owner(true, 5.0f), 0.0001f,
            0.00001f * boxInertiaPerMass, 0.0001f},
        {"auto mass clamps high", 500000.0f, false, false, true, Owner(true, 5.0f), 1000000.0f,
            2000000.0f * boxInertiaPerMass, 1000000.0f},
        {"owner mass scales inertia", 1.0f, false, false, true, Owner(false, 8.0f), 8.0f, 8.0f * boxInertiaPerMass,
            8.0f},
        {"fixed rotation", 1.0f, false, true, true, Owner(false, 3.0f), 3.0f, 0.0f, 3.0f},
        {"custom inertia", 1.0f, false, false, true, WithInertia(Owner(false, 8.0f), 7.0f), 8.0f, 7.0f, 8.0f},
        {"custom inertia without mass", 0.0f, false, false, true, WithInertia(Owner(false, 2.0f), 7.0f), 2.0f, 7.0f,
            2.0f},
        {"unusable custom inertia", 1.0f, false, false, true, WithInertia(Owner(false, 4.0f), -1.0f), 4.0f,
            4.0f * boxInertiaPerMass, 4.0f},
        {"non-positive owner mass", 1.0f, false, false, true, Owner(false, 0.0f), 0.0001f,
            0.0001f * boxInertiaPerMass, 0.0f},
        {"non-finite owner mass", 1.0f, false, false, true, Owner(false, kNaN), 0.0001f,
            0.0001f * boxInertiaPerMass, kNaN},
    };
    for (const MassCase& c : cases)
    {
        b2World world(b2Vec2(0.0f, -10.0f));
        b2BodyDef bodyDef;
        bodyDef.type = b2_dynamicBody;
        bodyDef.fixedRotation = c.fixedRotation;
        b2Body* body = world.CreateBody(&bodyDef);
        // A copy, because ResetMassData may write to the owner and the table is const.
        physics2d_test::TestMassOwner owner = c.owner;
        if (c.useOwner)
            body->SetMassOwner(&owner);
        b2PolygonShape box;
        box.SetAsBox(1.0f, 1.0f);
        b2FixtureDef def;
        def.shape = &box;
        def.density = c.density;
        def.isSensor = c.sensor;
        // Passing false puts off the mass computation, so the explicit reset below is the one
        // being measured.
        body->CreateFixture(&def, false);
        body->ResetMassData();

        EXPECT_NEAR(body->GetMass(), c.mass, 1e-5f * c.mass) << c.name;
        EXPECT_NEAR(body->m_invMass, 1.0f / c.mass, 1e-5f / c.mass) << c.name;
        // The tolerance is relative, so the fixed rotation row, with inertia 0, has to match
        // exactly.
        EXPECT_NEAR(body->m_I, c.inertia, 1e-4f * c.inertia) << c.name;
        // Guards the division: with inertia 0 the inverse must not become infinite.
        EXPECT_TRUE(std::isfinite(body->m_invI)) << c.name;
        if (c.useOwner)
        {
            if (std::isnan(c.ownerMassAfter))
                EXPECT_TRUE(std::isnan(owner.mass)) << c.name;
            else
                EXPECT_NEAR(owner.mass, c.ownerMassAfter, 1e-5f * c.ownerMassAfter) << c.name;
            // One notification per reset: neither SetMassOwner nor creating the fixture without a
            // reset may add another.
            EXPECT_EQ(owner.constraintUpdates, 1) << c.name;
        }
    }
}

TEST(BodyTest, ResettingMassMovesTheCentreAndCorrectsTheVelocity)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2Body* body = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    // The spin has to be set before the circle is added, since the velocity correction uses the
    // spin at the moment the centre moves.
    body->SetAngularVelocity(2.0f);
    AddCircle(body, 0.5f, 1.0f, false, b2Vec2(1.0f, 0.0f));
    EXPECT_NEAR(body->GetLocalCenter().x, 1.0f, 1e-6f);
    // The centre moved by (1, 0): v += w x d = (0, 2).
    EXPECT_NEAR(body->GetLinearVelocity().x, 0.0f, 1e-6f);
    EXPECT_NEAR(body->GetLinearVelocity().y, 2.0f, 1e-6f);

    // A custom centre of mass from the owner wins over the computed one.
    physics2d_test::TestMassOwner owner = Owner(false, 1.0f);
    owner.hasCustomCenter = true;
    owner.customCenter.Set(0.0f, -1.0f);
    body->SetMassOwner(&owner);
    body->ResetMassData();
    EXPECT_EQ(body->GetLocalCenter(), b2Vec2(0.0f, -1.0f));
    EXPECT_EQ(body->GetWorldCenter(), b2Vec2(0.0f, -1.0f));
}

TEST(BodyTest, CreateFixtureWithoutResetLeavesTheMass)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2Body* body = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    b2FixtureDef def;
    def.shape = &box;
    def.density = 3.0f;
    // The body keeps its construction values until ResetMassData, so several fixtures can be added
    // for the price of one computation. Then the mass is 3 * (2 * 2) = 12.
    body->CreateFixture(&def, false);
    EXPECT_EQ(body->GetMass(), 1.0f);
    EXPECT_EQ(body->m_I, 0.0f);
    body->ResetMassData();
    EXPECT_NEAR(body->GetMass(), 12.0f, 1e-5f);
}

TEST(BodyTest, ChangingTypeSleepsOrWakesAndDropsContacts)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    AddGround(&world);
    // The box's underside lies at 0.99 - 0.5 = 0.49, low enough to touch the ground in the first
    // step.
    b2Body* box = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.99f));
    AddBox(box, 0.5f, 0.5f);
    box->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
    box->SetAngularVelocity(1.0f);
    world.Step(8, 3, kStepDt);
    ASSERT_EQ(world.GetContactCount(), 1);

    box->SetType(b2_staticBody);
    EXPECT_FALSE(box->IsAwake());
    EXPECT_EQ(box->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(box->GetAngularVelocity(), 0.0f);
    EXPECT_EQ(box->GetMass(), 0.0f);
    // The contact goes at once, without waiting for a step.
    EXPECT_EQ(world.GetContactCount(), 0);
    // The change of type puts the box's proxy back in the move buffer, so the next step pairs it
    // again under the rules of its new type.
    EXPECT_EQ(world.m_contactManager.m_broadPhase.GetMoveCount(), 1);
    world.Step(8, 3, kStepDt);
    EXPECT_EQ(world.GetContactCount(), 0); // two static bodies never collide

    box->SetType(b2_dynamicBody);
    EXPECT_TRUE(box->IsAwake());
    // The mass is computed again from the fixture that stayed on the body: a 1 x 1 box.
    EXPECT_NEAR(box->GetMass(), 1.0f, 1e-6f);
    world.Step(8, 3, kStepDt);
    EXPECT_EQ(world.GetContactCount(), 1);
}

TEST(BodyTest, ActivityCreatesAndDestroysProxiesAndContacts)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    AddGround(&world);
    b2Body* ball = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.99f));
    AddCircle(ball, 0.5f);
    world.Step(8, 3, kStepDt);
    ASSERT_EQ(world.GetContactCount(), 1);
    ball->SetActive(false);
    // What remains is the ground's proxy. Proxies and contacts are removed by SetActive itself.
    EXPECT_EQ(world.GetProxyCount(), 1);
    EXPECT_EQ(world.GetContactCount(), 0);
    EXPECT_EQ(ball->GetContactList(), nullptr);
    b2Vec2 position = ball->GetPosition();
    world.Step(8, 3, kStepDt);
    EXPECT_EQ(ball->GetPosition(), position); // an inactive body takes no part
    ball->SetActive(true);
    // Proxies return at once, but the contact needs the next step to find the pair again.
    EXPECT_EQ(world.GetProxyCount(), 2);
    world.Step(8, 3, kStepDt);
    EXPECT_EQ(world.GetContactCount(), 1);
}

TEST(BodyTest, FixedRotationZeroesSpinAndInertia)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2Body* body = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    AddBox(body, 1.0f, 1.0f);
    body->SetAngularVelocity(3.0f);
    body->SetFixedRotation(true);
    // The spin is cleared too: with an inverse inertia of 0 no impulse could ever slow it down.
    EXPECT_EQ(body->GetAngularVelocity(), 0.0f);
    EXPECT_EQ(body->m_I, 0.0f);
    EXPECT_EQ(body->m_invI, 0.0f);
    body->SetFixedRotation(false);
    EXPECT_GT(body->m_invI, 0.0f);
}

TEST(BodyTest, SetTransformMovesTheSweepAndTheProxies)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2Body* body = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    AddCircle(body, 0.5f, 1.0f, false, b2Vec2(1.0f, 0.0f));
    // A quarter turn takes the local centre (1, 0) to (0, 1), so the world centre becomes (10, 5 +
    // 1).
    body->SetTransform(b2Vec2(10.0f, 5.0f), 0.5f * b2_pi);
    EXPECT_NEAR(body->GetWorldCenter().x, 10.0f, 1e-5f);
    EXPECT_NEAR(body->GetWorldCenter().y, 6.0f, 1e-5f);
    // Start and end of the sweep must move together, or continuous collision would treat the jump
    // as motion from the old place.
    EXPECT_EQ(body->m_sweep.c0, body->m_sweep.c);
    EXPECT_EQ(body->m_sweep.a0, 0.5f * b2_pi);
    const b2AABB& fat = world.m_contactManager.m_broadPhase.GetFatAABB(body->GetFixtureList()->GetProxy(0).proxyId);
    // The tight box of a circle of radius 0.5 at (10, 6). The broad phase must already cover it,
    // with no step in between.
    EXPECT_TRUE(fat.Contains(b2AABB{b2Vec2(9.5f, 5.5f), b2Vec2(10.5f, 6.5f)}));
}

TEST(BodyTest, CollisionRulesBetweenBodyTypesAndJoints)
{
    // Declared before the world and so destroyed after it, which keeps the registration alive as
    // long as the world's joints.
    physics2d_test::TestJointRegistration registration;
    b2World world(b2Vec2(0.0f, 0.0f));
    b2Body* staticA = AddBody(&world, b2_staticBody, b2Vec2(0.0f, 0.0f));
    b2Body* staticB = AddBody(&world, b2_staticBody, b2Vec2(0.0f, 0.0f));
    b2Body* kinematic = AddBody(&world, b2_kinematicBody, b2Vec2(0.0f, 0.0f));
    b2Body* dynamicA = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    b2Body* dynamicB = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    EXPECT_FALSE(staticA->ShouldCollide(staticB));
    // No dynamic body is needed for a pair to collide: kinematic against static, and kinematic
    // against kinematic, are both accepted.
    EXPECT_TRUE(kinematic->ShouldCollide(staticA));
    EXPECT_TRUE(kinematic->ShouldCollide(kinematic));
    EXPECT_TRUE(dynamicA->ShouldCollide(dynamicB));
    physics2d_test::TestDistanceJointDef def;
    def.bodyA = dynamicA;
    def.bodyB = dynamicB;
    b2Joint* joint = world.CreateJoint(&def);
    // A joint that leaves collideConnected at its default blocks the pair, whichever body is
    // asked.
    EXPECT_FALSE(dynamicA->ShouldCollide(dynamicB));
    EXPECT_FALSE(dynamicB->ShouldCollide(dynamicA));
    // The first joint has to go before the second is made, as it would still block the pair.
    world.DestroyJoint(joint);
    def.collideConnected = true;
    world.CreateJoint(&def);
    EXPECT_TRUE(dynamicA->ShouldCollide(dynamicB));
}
} // namespace
} // namespace physics2d

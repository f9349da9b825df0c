// Contacts of the 2D engine: the class registry, material mixing, the base filter, the pair
// rules of the contact manager, and the contact lifecycle with its listener reports.
#include <gtest/gtest.h>

#include "Modules/Physics2D/Engine/b2CapsuleShape.h"
#include "Modules/Physics2D/Engine/b2ContactClasses.h"
#include "Modules/Physics2D/Engine/b2EdgeShape.h"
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

TEST(ContactTest, RegistryCellsByShapeTypes)
{
    // Rows: type A; columns: type B. 'P' primary, 'x' exchanged, '.' no class. Type 3 is reserved.
    const char* kTable[5] = {
        "Pxxxx", // circle
        "P.P.P", // edge: no edge-edge class
        "PxPxP", // polygon
        "P.P.P", // reserved type 3
        "PxxxP", // capsule
    };
    for (int a = 0; a < 5; ++a)
    {
        for (int b = 0; b < 5; ++b)
        {
            const b2ContactRegister* cell = b2GetContactRegister(a, b);
            char expected = kTable[a][b];
            if (expected == '.')
            {
                EXPECT_EQ(cell, nullptr) << a << "," << b;
                continue;
            }
            ASSERT_NE(cell, nullptr) << a << "," << b;
            EXPECT_EQ(cell->primary, expected == 'P') << a << "," << b;
        }
    }
    EXPECT_EQ(b2GetContactRegister(5, 0), nullptr);
    EXPECT_EQ(b2GetContactRegister(0, -1), nullptr);
}

TEST(ContactTest, CreationPutsTheClassOrderFirstAndMixesMaterials)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2Body* a = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    b2Body* b = AddBody(&world, b2_dynamicBody, b2Vec2(0.5f, 0.0f));
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    b2CapsuleShape capsule;
    capsule.m_vertex1.Set(-0.5f, 0.0f);
    capsule.m_vertex2.Set(0.5f, 0.0f);
    capsule.m_radius = 0.25f;
    b2FixtureDef def;
    def.shape = &circle;
    def.friction = 0.25f;
    def.restitution = 0.1f;
    b2Fixture* circleFixture = a->CreateFixture(&def);
    def.shape = &capsule;
    def.friction = 0.64f;
    def.restitution = 0.7f;
    b2Fixture* capsuleFixture = b->CreateFixture(&def);

    b2Contact* contact = b2Contact::Create(circleFixture, 0, capsuleFixture, 0, &world.m_blockAllocator);
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->GetFixtureA(), capsuleFixture);
    EXPECT_EQ(contact->GetFixtureB(), circleFixture);
    EXPECT_FLOAT_EQ(contact->GetFriction(), 0.4f);
    EXPECT_EQ(contact->GetRestitution(), 0.7f);
    EXPECT_EQ(contact->GetTangentSpeed(), 0.0f);
    EXPECT_EQ(contact->m_flags, b2Contact::e_enabledFlag);
    EXPECT_EQ(contact->GetManifold()->radiusA, 0.25f);
    EXPECT_EQ(contact->GetManifold()->radiusB, 0.5f);
    contact->Update(nullptr);
    EXPECT_TRUE(contact->IsTouching());
    EXPECT_EQ(contact->GetManifold()->pointCount, 1);
    b2Contact::Destroy(contact, &world.m_blockAllocator);

    b2EdgeShape edge;
    edge.Set(b2Vec2(-1.0f, 0.0f), b2Vec2(1.0f, 0.0f));
    def.shape = &edge;
    b2Fixture* edgeA = a->CreateFixture(&def);
    b2Fixture* edgeB = b->CreateFixture(&def);
    EXPECT_EQ(b2Contact::Create(edgeA, 0, edgeB, 0, &world.m_blockAllocator), nullptr);
}

TEST(ContactTest, BaseFilterRule)
{
    struct Case
    {
        b2Filter a, b;
        bool collide;
    };
    const Case cases[] = {
        {{0x0001, 0xFFFF, 0}, {0x0001, 0xFFFF, 0}, true},
        {{0x0001, 0xFFFE, 0}, {0x0001, 0xFFFF, 0}, false},
        {{0x0002, 0xFFFF, 0}, {0x0001, 0xFFFD, 0}, false},
        {{0x0001, 0x0000, 3}, {0x0001, 0x0000, 3}, true},    // same positive group
        {{0x0001, 0xFFFF, -3}, {0x0001, 0xFFFF, -3}, false}, // same negative group
        {{0x0001, 0xFFFF, -3}, {0x0001, 0xFFFF, -2}, true},  // different groups: masks decide
    };
    b2World world(b2Vec2(0.0f, 0.0f));
    b2Body* body = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    b2Fixture* fa = AddCircle(body, 0.5f);
    b2Fixture* fb = AddCircle(body, 0.5f);
    b2ContactFilter filter;
    for (const Case& c : cases)
    {
        fa->m_filter = c.a;
        fb->m_filter = c.b;
        EXPECT_EQ(filter.ShouldCollide(fa, fb), c.collide);
    }
}

TEST(ContactTest, NewPairsWakeBodiesBySensorAndStaticRoles)
{
    // The first fixture created is fixture A of the pair. The dynamic body was put to sleep (not
    // created asleep); whether the new pair wakes it follows the sensor/static table. Sensor
    // contacts do not wake on touching, so the table alone decides.
    struct Case
    {
        bool dynamicFirst;
        bool dynamicSensor;
        bool staticSensor;
        bool wakes;
    };
    const Case cases[] = {
        {true, false, false, true},  // neither is a sensor
        {false, true, false, false}, // A static solid, B dynamic sensor
        {true, false, true, true},   // A solid, B a sensor on a static body
        {false, false, true, true},  // A a sensor on a static body
        {true, true, true, true},    // A a sensor on a moving body, B a sensor on a static body
        {true, true, false, false},  // A a sensor on a moving body, B solid static
    };
    for (const Case& c : cases)
    {
        b2World world(b2Vec2(0.0f, 0.0f));
        b2Body* dynamic = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
        b2Body* fixed = AddBody(&world, b2_staticBody, b2Vec2(0.5f, 0.0f));
        if (c.dynamicFirst)
        {
            AddCircle(dynamic, 0.5f, 1.0f, c.dynamicSensor);
            AddCircle(fixed, 0.5f, 0.0f, c.staticSensor);
        }
        else
        {
            AddCircle(fixed, 0.5f, 0.0f, c.staticSensor);
            AddCircle(dynamic, 0.5f, 1.0f, c.dynamicSensor);
        }
        dynamic->SetAwake(false);
        world.Step(8, 3, kStepDt);
        ASSERT_EQ(world.GetContactCount(), 1);
        EXPECT_EQ(dynamic->IsAwake(), c.wakes) << c.dynamicFirst << c.dynamicSensor << c.staticSensor;
    }
}

TEST(ContactTest, BodiesCreatedAsleepAreNotWokenByNewPairs)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2Body* a = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f), false);
    AddCircle(a, 0.5f);
    b2Body* b = AddBody(&world, b2_dynamicBody, b2Vec2(2.0f, 0.0f), false);
    AddCircle(b, 0.5f);
    world.Step(8, 3, kStepDt);
    EXPECT_FALSE(a->IsAwake());
    EXPECT_FALSE(b->IsAwake());

    // An awake body touching it wakes it through the contact's touching change.
    b2Body* c = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.9f));
    AddCircle(c, 0.5f);
    world.Step(8, 3, kStepDt);
    EXPECT_TRUE(a->IsAwake());
    EXPECT_FALSE(b->IsAwake());
}

TEST(ContactTest, LifecycleReportsBeginPreSolvePostSolveAndEndInOrder)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    physics2d_test::RecordingListener listener;
    world.SetContactListener(&listener);
    AddGround(&world);
    // Falls from above: the contact exists (fat boxes overlap) before it touches.
    b2Body* ball = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 1.2f));
    AddCircle(ball, 0.5f);
    world.Step(8, 3, kStepDt);
    EXPECT_EQ(world.GetContactCount(), 1);
    EXPECT_EQ(listener.events, "");
    for (int i = 0; i < 30; ++i)
        world.Step(8, 3, kStepDt);
    EXPECT_EQ(listener.events.substr(0, 3), "BPS");
    for (size_t i = 1; i + 1 < listener.events.size(); i += 2)
        ASSERT_EQ(listener.events.substr(i, 2), "PS") << i;

    listener.events.clear();
    ball->SetLinearVelocity(b2Vec2(0.0f, 30.0f));
    world.Step(8, 3, kStepDt);
    world.Step(8, 3, kStepDt);
    EXPECT_EQ(listener.events, "PSE");
    world.SetContactListener(nullptr);
}

TEST(ContactTest, SensorsReportBeginAndEndOnly)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    physics2d_test::RecordingListener listener;
    world.SetContactListener(&listener);
    b2Body* zone = AddBody(&world, b2_staticBody, b2Vec2(0.0f, 0.0f));
    AddCircle(zone, 1.0f, 0.0f, true);
    b2Body* ball = AddBody(&world, b2_dynamicBody, b2Vec2(-3.0f, 0.0f));
    AddCircle(ball, 0.25f);
    ball->SetLinearVelocity(b2Vec2(6.0f, 0.0f));
    for (int i = 0; i < 120; ++i)
    {
        world.Step(8, 3, kStepDt);
        for (b2Contact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
            ASSERT_EQ(c->GetManifold()->pointCount, 0);
    }
    EXPECT_EQ(listener.events, "BE");
    EXPECT_NEAR(ball->GetLinearVelocity().x, 6.0f, 1e-5f); // no response
    world.SetContactListener(nullptr);
}

TEST(ContactTest, SleepingPairsAreNeitherUpdatedNorDestroyed)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    physics2d_test::RecordingListener listener;
    world.SetContactListener(&listener);
    b2Body* a = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    AddCircle(a, 0.5f);
    b2Body* b = AddBody(&world, b2_dynamicBody, b2Vec2(0.95f, 0.0f));
    AddCircle(b, 0.5f);
    world.Step(8, 3, kStepDt);
    ASSERT_EQ(world.GetContactCount(), 1);
    a->SetAwake(false);
    b->SetAwake(false);
    // Moved apart by hand (no wake): the pair is left alone while both sleep.
    b->SetTransform(b2Vec2(30.0f, 0.0f), 0.0f);
    listener.events.clear();
    world.Step(8, 3, kStepDt);
    EXPECT_EQ(world.GetContactCount(), 1);
    EXPECT_EQ(listener.events, "");
    b->SetAwake(true);
    world.Step(8, 3, kStepDt);
    EXPECT_EQ(world.GetContactCount(), 0);
    EXPECT_EQ(listener.events, "E");
    world.SetContactListener(nullptr);
}

TEST(ContactTest, RefilteringATouchingFixtureEndsItsContact)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    physics2d_test::RecordingListener listener;
    world.SetContactListener(&listener);
    AddGround(&world);
    b2Body* ball = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.99f));
    b2Fixture* fixture = AddCircle(ball, 0.5f);
    world.Step(8, 3, kStepDt);
    ASSERT_TRUE(world.GetContactList()->IsTouching());
    listener.events.clear();
    b2Filter filter;
    filter.maskBits = 0;
    fixture->SetFilterData(filter);
    world.Step(8, 3, kStepDt);
    EXPECT_EQ(world.GetContactCount(), 0);
    EXPECT_EQ(listener.events, "E");
    world.SetContactListener(nullptr);
}

TEST(ContactTest, DestroyingATouchingContactWakesBothUnlessASensorIsInvolved)
{
    for (bool sensor : {false, true})
    {
        b2World world(b2Vec2(0.0f, 0.0f));
        b2Body* a = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
        AddCircle(a, 0.5f);
        b2Body* b = AddBody(&world, b2_dynamicBody, b2Vec2(0.9f, 0.0f));
        AddCircle(b, 0.5f, 1.0f, sensor);
        world.Step(8, 3, kStepDt);
        ASSERT_EQ(world.GetContactCount(), 1);
        ASSERT_TRUE(world.GetContactList()->IsTouching());
        // Give the manifold a point even for the sensor, so only the sensor rule decides.
        world.GetContactList()->GetManifold()->pointCount = 1;
        a->SetAwake(false);
        b->SetAwake(false);
        world.DestroyAllContacts();
        EXPECT_EQ(a->IsAwake(), !sensor);
        EXPECT_EQ(b->IsAwake(), !sensor);
    }
}

TEST(ContactTest, ImpulsesCarryOverByPointId)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    AddGround(&world);
    b2Body* box = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.99f));
    AddBox(box, 0.5f, 0.5f);
    for (int i = 0; i < 5; ++i)
        world.Step(8, 3, kStepDt);
    b2Contact* contact = world.GetContactList();
    b2Manifold before = *contact->GetManifold();
    ASSERT_EQ(before.pointCount, 2);
    ASSERT_GT(before.points[0].normalImpulse, 0.0f);

    // The same features: the impulses stay.
    contact->Update(nullptr);
    const b2Manifold* same = contact->GetManifold();
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(same->points[i].id.key, before.points[i].id.key);
        EXPECT_EQ(same->points[i].normalImpulse, before.points[i].normalImpulse);
        EXPECT_EQ(same->points[i].tangentImpulse, before.points[i].tangentImpulse);
    }

    // Turned over: other vertices meet the ground, so the points start from zero.
    box->SetTransform(box->GetPosition(), box->GetAngle() + b2_pi);
    contact->Update(nullptr);
    const b2Manifold* changed = contact->GetManifold();
    ASSERT_GT(changed->pointCount, 0);
    for (int i = 0; i < changed->pointCount; ++i)
    {
        EXPECT_NE(changed->points[i].id.key, before.points[0].id.key);
        EXPECT_NE(changed->points[i].id.key, before.points[1].id.key);
        EXPECT_EQ(changed->points[i].normalImpulse, 0.0f);
    }
}

// Disables every contact in pre-solve.
class DisablingListener : public b2ContactListener
{
public:
    void PreSolve(b2Contact* contact, const b2Manifold*) override { contact->SetEnabled(false); }
    void PostSolve(b2Contact*, const b2ContactImpulse*) override { ++postSolves; }
    int postSolves = 0;
};

TEST(ContactTest, ContactsDisabledInPreSolveOrKeptDisabledAreNotSolved)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    DisablingListener listener;
    world.SetContactListener(&listener);
    AddGround(&world);
    b2Body* ball = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.9f));
    AddCircle(ball, 0.5f);
    for (int i = 0; i < 30; ++i)
        world.Step(8, 3, kStepDt);
    EXPECT_EQ(listener.postSolves, 0);
    EXPECT_LT(ball->GetPosition().y, 0.0f); // fell through

    // The kept-disabled flag keeps a contact off even without a listener.
    world.SetContactListener(nullptr);
    b2Body* other = AddBody(&world, b2_dynamicBody, b2Vec2(3.0f, 0.9f));
    AddCircle(other, 0.5f);
    world.Step(8, 3, kStepDt);
    for (b2Contact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
        c->m_flags = (c->m_flags | b2Contact::e_keptDisabledFlag) & ~b2Contact::e_enabledFlag;
    for (int i = 0; i < 30; ++i)
        world.Step(8, 3, kStepDt);
    EXPECT_LT(other->GetPosition().y, 0.0f);
}

TEST(ContactTest, KinematicPairsAreReportedButNeverSolved)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    physics2d_test::RecordingListener listener;
    world.SetContactListener(&listener);
    b2Body* a = AddBody(&world, b2_kinematicBody, b2Vec2(-2.0f, 0.0f));
    AddBox(a, 0.5f, 0.5f);
    b2Body* b = AddBody(&world, b2_kinematicBody, b2Vec2(2.0f, 0.0f));
    AddBox(b, 0.5f, 0.5f);
    a->SetLinearVelocity(b2Vec2(2.0f, 0.0f));
    b->SetLinearVelocity(b2Vec2(-2.0f, 0.0f));
    for (int i = 0; i < 120; ++i)
        world.Step(8, 3, kStepDt);
    // They met and passed through each other at constant speed.
    EXPECT_EQ(listener.events.front(), 'B');
    EXPECT_EQ(listener.events.back(), 'E');
    EXPECT_EQ(listener.events.find('S'), std::string::npos);
    EXPECT_EQ(a->GetLinearVelocity(), b2Vec2(2.0f, 0.0f));
    EXPECT_NEAR(a->GetPosition().x, 2.0f, 1e-3f);
    world.SetContactListener(nullptr);
}
} // namespace
} // namespace physics2d

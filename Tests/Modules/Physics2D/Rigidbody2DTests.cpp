// 2D rigid body: repair of stored values, the stored form with its older fields, body creation,
// the property operations with their warnings, MoveRotation's one-step turn, sleep modes, the
// constraint joints and deactivation.
#include <cmath>
#include <limits>

#include "Modules/Physics2D/Engine/b2WheelJoint.h"
#include "Tests/Modules/Physics2D/Physics2DComponentTestSupport.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

using namespace Physics2DComponentTest;

namespace
{
struct RigidbodyTypeName
{
    // The same name as OldRigidbody::GetTypeString returns, so data written from the old layout
    // and the component reading it agree on the type.
    static constexpr const char* kTypeName = "Rigidbody2D";
};
using RigidbodyVia = ObjectTransferVia<RigidbodyTypeName>;

constexpr float kRigidbodyNaN = std::numeric_limits<float>::quiet_NaN();

// A body stored by an older build: version 1 with "m_FixedAngle", "m_IsKinematic" optional.
struct OldRigidbody
{
    int version = 1;
    // The with flags decide whether a field is written at all. A field that is absent and a field
    // that is stored as false must lead to different results on reading.
    bool withFixedAngle = true, fixedAngle = true;
    bool withKinematic = true, kinematic = true;
    float mass = 2.0f;
    static const char* GetTypeString() { return "Rigidbody2D"; }
    template <class T>
    void Transfer(T& t)
    {
        t.SetVersion(version);
        if (withKinematic)
            t.Transfer(kinematic, "m_IsKinematic");
        // Pads after the one-byte flag so that the mass which follows starts on an aligned offset.
        t.Align();
        t.Transfer(mass, "m_Mass");
        if (withFixedAngle)
            t.Transfer(fixedAngle, "m_FixedAngle");
        t.Align();
    }
};

class Rigidbody2DTest : public Physics2DFixture
{
};

TEST_F(Rigidbody2DTest, CheckConsistencyClampsAndRepairs)
{
    Rigidbody2D* rb = Make<Rigidbody2D>(ClassType::Rigidbody2D);
    struct Case
    {
        // Each row is a pair of plain functions: set puts bad values into the fields, and check
        // tells whether CheckConsistency repaired them. The lambdas capture nothing, which is what
        // lets them convert to function pointers.
        const char* what;
        void (*set)(Rigidbody2D&);
        bool (*check)(const Rigidbody2D&);
    };
    // Body types 0 to 3 are kept and anything else becomes 0; -1 is caught by the same upper limit
    // because it is compared as a large number. The fallback differs by field: a bad sleep mode,
    // here -2, becomes 1, while interpolation and detection become 0. Mass has a floor of 0.0001,
    // so a body never ends up with zero mass.
    const Case cases[] = {
        {"NaN numbers take their defaults",
            [](Rigidbody2D& r) { r.SetMassField(kRigidbodyNaN); r.SetLinearDrag(kRigidbodyNaN); r.SetAngularDrag(kRigidbodyNaN); },
            [](const Rigidbody2D& r) { return r.GetMass() == 1.0f && r.GetLinearDrag() == 0.0f && r.GetAngularDrag() == 0.05f; }},
        {"ranges", [](Rigidbody2D& r) { r.SetMassField(0.0f); r.SetLinearDrag(-1.0f); },
            [](const Rigidbody2D& r) { return r.GetMass() == 0.0001f && r.GetLinearDrag() == 0.0f; }},
        {"body type 3 stays", [](Rigidbody2D& r) { r.SetBodyType(3); }, [](const Rigidbody2D& r) { return r.GetBodyType() == 3; }},
        {"body type 4 -> 0", [](Rigidbody2D& r) { r.SetBodyType(4); }, [](const Rigidbody2D& r) { return r.GetBodyType() == 0; }},
        {"negative body type counts as large", [](Rigidbody2D& r) { r.SetBodyType(-1); },
            [](const Rigidbody2D& r) { return r.GetBodyType() == 0; }},
        {"interpolation 3 -> 0, sleep 3 -> 1, detection 2 -> 0",
            [](Rigidbody2D& r) { r.SetInterpolation(3); r.SetSleepMode(-2); r.SetCollisionDetection(2); },
            [](const Rigidbody2D& r) { return r.GetInterpolation() == 0 && r.GetSleepMode() == 1 && r.GetCollisionDetection() == 0; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts each row from the defaults, so values left by the row before cannot make a check
        // pass.
        rb->Reset();
        c.set(*rb);
        rb->CheckConsistency();
        EXPECT_TRUE(c.check(*rb));
    }
    rb->Reset();
    // CheckConsistency is not called after this, so the setter itself must keep NaN out of the
    // gravity scale.
    rb->SetGravityScale(kRigidbodyNaN);
    EXPECT_EQ(rb->GetGravityScale(), 1.0f);

    // Type 3 makes a static body.
    GameObject* go = MakeObject("three");
    // The type is given before activation, because the engine body is created when the object is
    // activated.
    Rigidbody2D* three = AddRigidbody(*go, 3);
    go->Activate();
    ASSERT_NE(three->GetBody(), nullptr);
    EXPECT_EQ(three->GetBody()->GetType(), physics2d::b2_staticBody);
}

TEST_F(Rigidbody2DTest, StoredFormAndOlderFields)
{
    Rigidbody2D* rb = Make<Rigidbody2D>(ClassType::Rigidbody2D);
    rb->Reset();
    rb->SetBodyType(Rigidbody2D::kKinematic);
    rb->SetMassField(3.0f);
    rb->SetConstraints(5);
    RigidbodyVia via{rb};
    StoredObject stored = Store(via);
    const TypeTreeCursor root = stored.tree.Root();
    EXPECT_EQ(root.GetNode().m_Version, 4);
    EXPECT_EQ(root.FindChild("m_BodyType").GetNode().m_MetaFlag & 0x800000, 0x800000);
    // The mask holds two bits, 0x800000 and 0x400000. Comparing with the whole mask demands both,
    // where a test for non-zero would pass with one.
    EXPECT_EQ(root.FindChild("m_Constraints").GetNode().m_MetaFlag & 0xC00000, 0xC00000);
    EXPECT_STREQ(root.FindChild("m_Material").Type(), "PPtr<PhysicsMaterial2D>");
    // Fields are stored in the order they are transferred, so moving one changes the layout of the
    // data. These two checks pin the relative order of the fields they name.
    EXPECT_LT(root.FindChild("m_UseAutoMass").GetPosition(), root.FindChild("m_Mass").GetPosition());
    EXPECT_LT(root.FindChild("m_CollisionDetection").GetPosition(), root.FindChild("m_Constraints").GetPosition());
    Rigidbody2D* read = Make<Rigidbody2D>(ClassType::Rigidbody2D);
    RigidbodyVia readVia{read};
    // Reads into a second component, so the values checked below can only have come from the
    // stored bytes.
    CheckedRead(stored.tree, stored.bytes, readVia);
    EXPECT_EQ(read->GetBodyType(), Rigidbody2D::kKinematic);
    EXPECT_EQ(read->GetMass(), 3.0f);
    EXPECT_EQ(read->GetConstraints(), 5);

    struct Case
    {
        const char* what;
        OldRigidbody data;
        // The start values are set on the target before reading, which shows whether a field was
        // overwritten or left alone.
        int32_t startType, startConstraints;
        int32_t wantType, wantConstraints;
    };
    OldRigidbody v1;
    OldRigidbody v1Loose;
    v1Loose.fixedAngle = false;
    v1Loose.kinematic = false;
    OldRigidbody missing;
    missing.withFixedAngle = false;
    missing.withKinematic = false;
    OldRigidbody v3;
    v3.version = 3; // no fixed-angle reading at version 3
    v3.fixedAngle = false;
    // The fixed angle maps to constraint bit 4. True turns 0 into 4, and false turns 7 into 3,
    // keeping the two position bits. In the version 3 row the data says false but the constraints
    // stay 4, so the field was not applied. A kinematic flag of false makes even a static body
    // dynamic.
    const Case cases[] = {{"fixed angle and kinematic", v1, Rigidbody2D::kDynamic, 0, Rigidbody2D::kKinematic, 4},
        {"false clears and gives dynamic", v1Loose, Rigidbody2D::kStatic, 7, Rigidbody2D::kDynamic, 3},
        {"absent keeps the current values", missing, Rigidbody2D::kStatic, 4, Rigidbody2D::kStatic, 4},
        {"version 3 reads only the kinematic flag", v3, Rigidbody2D::kDynamic, 4, Rigidbody2D::kKinematic, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Copied because Transfer is not const and the table is.
        OldRigidbody data = c.data;
        StoredObject old = Store(data);
        Rigidbody2D* target = Make<Rigidbody2D>(ClassType::Rigidbody2D);
        target->Reset();
        target->SetBodyType(c.startType);
        target->SetConstraints(c.startConstraints);
        RigidbodyVia targetVia{target};
        CheckedRead(old.tree, old.bytes, targetVia);
        EXPECT_EQ(target->GetBodyType(), c.wantType);
        EXPECT_EQ(target->GetConstraints(), c.wantConstraints);
        // The mass is written in each row, so this shows that the rest of the data is still read
        // correctly when the optional fields around it are absent.
        EXPECT_EQ(target->GetMass(), 2.0f);
    }
}

TEST_F(Rigidbody2DTest, PropertyOperationsAndTheirWarnings)
{
    Rigidbody2D* rb = nullptr;
    GameObject* go = MakeDynamicBox("box", 0.0f, 0.0f, &rb);
    rb->SetMass(5.0f);
    EXPECT_NEAR(rb->GetBody()->GetMass(), 5.0f, 1e-5f);
    // The mass is capped at 1000000, so 1e9 is cut down without being refused.
    rb->SetMass(1e9f);
    EXPECT_EQ(rb->GetMass(), 1000000.0f);

    rb->SetUseAutoMass(true);
    // Lets the engine work the mass out from the shapes. That result is the reference for the
    // refused SetMass below, which must log once and change nothing.
    rb->GetBody()->ResetMassData();
    const float computed = rb->GetMass();
    {
        Physics2DLogCapture log;
        rb->SetMass(42.0f);
        EXPECT_EQ(log.Count("Mass cannot be set on the rigid-body when it is using auto-mass."), 1u);
        EXPECT_EQ(rb->GetMass(), computed);
    }
    GameObject* ground = MakeObject("static");
    Rigidbody2D* staticBody = AddRigidbody(*ground, Rigidbody2D::kStatic);
    ground->Activate();
    {
        // Each capture lives in its own block, so a count covers just the calls made in that
        // block.
        Physics2DLogCapture log;
        staticBody->MoveRotation(45.0f);
        EXPECT_EQ(log.Count("Cannot use 'MoveRotation' on a static body."), 1u);
        EXPECT_EQ(staticBody->GetBody()->GetAngle(), 0.0f);
        EXPECT_EQ(staticBody->GetVelocity().x, 0.0f);
        EXPECT_EQ(staticBody->GetAngularVelocity(), 0.0f);
    }
    // The engine works in radians per second and the component in degrees: 1 radian is 57.29578
    // degrees.
    rb->GetBody()->SetAngularVelocity(1.0f);
    EXPECT_NEAR(rb->GetAngularVelocity(), 57.29578f, 1e-3f) << "degrees per second";

    // The velocity changes by force / mass at once, with no simulation step and no time factor, so
    // passing true applies the vector as an impulse.
    rb->AddForce(Vector2f(2.0f, 0.0f), true);
    EXPECT_NEAR(rb->GetVelocity().x, 2.0f / rb->GetBody()->GetMass(), 1e-5f);
    rb->SetBodyType(Rigidbody2D::kKinematic);
    // Read after the change of type, so whatever that change does to the velocity cannot affect
    // the comparison.
    const float vx = rb->GetVelocity().x;
    rb->AddForce(Vector2f(100.0f, 0.0f), true);
    EXPECT_EQ(rb->GetVelocity().x, vx) << "forces only move dynamic bodies";
    EXPECT_EQ(rb->GetBody()->GetType(), physics2d::b2_kinematicBody);

    // Starts from 0 so that the next value, 0.0000001, is a change below the threshold. The body
    // must sleep through it, and the real change to 2 must wake it.
    rb->SetGravityScale(0.0f);
    rb->SetSleeping(true);
    rb->SetGravityScale(0.0000001f);
    EXPECT_TRUE(rb->IsSleeping()) << "a change below 0.000001 leaves the body alone";
    rb->SetGravityScale(2.0f);
    EXPECT_FALSE(rb->IsSleeping());
    (void)go;
}

TEST_F(Rigidbody2DTest, MoveRotationTurnsTheShortWayInOneStepThenRestoresTheAngularVelocity)
{
    // Must equal the step given to Simulate. The turn is done by velocity, and -20 degrees in 0.02
    // seconds is -1000 degrees per second; with another step length the body would stop short or
    // go too far.
    g_Clock.fixedDeltaTime = 0.02f;
    Rigidbody2D* rb = nullptr;
    GameObject* go = MakeObject("box");
    // A quaternion holds half the angle, so the sine and cosine of 5 degrees about z make a start
    // rotation of 10 degrees.
    go->QueryTransform()->SetRotation(Quaternionf(0.0f, 0.0f, std::sin(5.0f * 0.017453292f), std::cos(5.0f * 0.017453292f)));
    rb = AddRigidbody(*go);
    AddBox(*go);
    go->Activate();
    // With the component's drag and the body's damping both at zero, nothing slows the 0.5 radians
    // per second that must be found again after the step.
    rb->SetAngularDrag(0.0f);
    rb->GetBody()->m_angularDamping = 0.0f;
    rb->GetBody()->SetAngularVelocity(0.5f);
    EXPECT_NEAR(rb->GetBody()->GetAngle(), 10.0f * 0.017453292f, 1e-5f);
    // From 10 to 350 degrees the long way is +340 and the short way is -20. The body's angle is
    // not wrapped, so it ends at -10 degrees and not at 350.
    rb->MoveRotation(350.0f);
    EXPECT_NEAR(rb->GetAngularVelocity(), 0.5f * 57.29578f, 1e-3f) << "the saved velocity is reported while pending";
    m_Manager->Simulate(0.02f);
    float turned = rb->GetBody()->GetAngle() - 10.0f * 0.017453292f;
    EXPECT_NEAR(turned, -20.0f * 0.017453292f, 1e-4f);
    // After the step the saved velocity and the damping are back and the pending flag is cleared.
    // If the turning velocity stayed, the body would go on spinning.
    EXPECT_NEAR(rb->GetBody()->GetAngularVelocity(), 0.5f, 1e-5f);
    EXPECT_EQ(rb->GetBody()->m_angularDamping, rb->GetAngularDrag());
    EXPECT_FALSE(rb->GetInterpolationRecord().angularOverridePending);
}

TEST_F(Rigidbody2DTest, SleepModesAndBodyCreationFlags)
{
    GameObject* go = MakeObject("sleeper");
    Rigidbody2D* rb = AddRigidbody(*go);
    // Set before activation, since this mode takes effect as the body is created.
    rb->SetSleepMode(Rigidbody2D::kStartAsleep);
    go->Activate();
    ASSERT_NE(rb->GetBody(), nullptr);
    EXPECT_TRUE(rb->IsSleeping()) << "mode 2 at rest sleeps at once";
    // This mode has to wake the sleeping body as well as forbid sleep. Going back to kStartAwake
    // must allow sleep again.
    rb->SetSleepMode(Rigidbody2D::kNeverSleep);
    EXPECT_FALSE(rb->IsSleeping());
    EXPECT_FALSE(rb->GetBody()->IsSleepingAllowed());
    rb->SetSleepMode(Rigidbody2D::kStartAwake);
    EXPECT_TRUE(rb->GetBody()->IsSleepingAllowed());

    GameObject* bulletObject = MakeObject("bullet", 3.0f, 4.0f);
    // Both parts are negated, which is the same rotation as the positive pair: half of 0.6 radians
    // is 0.3. Twice the plain arc tangent would give 0.6 minus a full turn, so the sign of w has
    // to be handled to get the 0.6 checked below.
    bulletObject->QueryTransform()->SetRotation(Quaternionf(0.0f, 0.0f, -std::sin(0.3f), -std::cos(0.3f))); // w < 0
    Rigidbody2D* bullet = AddRigidbody(*bulletObject);
    bullet->SetCollisionDetection(1);
    bullet->SetConstraints(Rigidbody2D::kFreezeRotation);
    // A body that is not simulated is still created, but inactive. All three settings are made
    // before activation and must reach the new body.
    bullet->SetSimulated(false);
    bulletObject->Activate();
    physics2d::b2Body* body = bullet->GetBody();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->IsBullet());
    EXPECT_TRUE(body->IsFixedRotation());
    EXPECT_FALSE(body->IsActive());
    EXPECT_EQ(body->GetPosition().x, 3.0f);
    EXPECT_NEAR(body->GetAngle(), 0.6f, 1e-5f);
    // The user data leads from the engine body back to its component.
    EXPECT_EQ(body->GetUserData(), bullet);
    // A body with no parent body is in bucket 0.
    EXPECT_EQ(m_Manager->GetDepthBucket(*bullet), 0);
}

TEST_F(Rigidbody2DTest, FrozenPositionsAreWheelJointsToTheGroundAndStaticBodiesGetNone)
{
    g_Clock.fixedDeltaTime = 0.02f;
    struct Case
    {
        int32_t constraints;
        // A wheel joint lets the body slide along its axis and holds it across that axis. Freezing
        // x therefore takes the y axis (0, 1), and freezing y takes the x axis (1, 0).
        float axisX, axisY; // the lock's axis in the ground's frame
        bool holdsX, holdsY;
    };
    const Case cases[] = {
        {Rigidbody2D::kFreezePositionX, 0.0f, 1.0f, true, false},
        {Rigidbody2D::kFreezePositionY, 1.0f, 0.0f, false, true},
    };
    float x0 = 1.0f;
    for (const Case& c : cases)
    {
        x0 += 10.0f; // apart, so the two boxes never meet
        Rigidbody2D* rb = nullptr;
        MakeDynamicBox("box", x0, 2.0f, &rb);
        rb->SetConstraints(c.constraints);
        physics2d::b2Joint* joint =
            c.holdsX ? rb->GetConstraintJointX() : rb->GetConstraintJointY();
        ASSERT_NE(joint, nullptr);
        ASSERT_EQ(joint->GetType(), physics2d::e_wheelJoint);
        auto* wheel = static_cast<physics2d::b2WheelJoint*>(joint);
        EXPECT_EQ(wheel->GetBodyA(), m_Manager->GetGroundBody());
        EXPECT_EQ(wheel->GetBodyB(), rb->GetBody());
        // Box2D skips contacts between two jointed bodies unless this is set. Static colliders sit
        // on the ground body, so without it a frozen body would fall through them.
        EXPECT_TRUE(wheel->GetCollideConnected());
        EXPECT_EQ(wheel->m_localXAxisA.x, c.axisX);
        EXPECT_EQ(wheel->m_localXAxisA.y, c.axisY);
        // A frequency of zero switches the joint's spring off, so nothing pulls the body back
        // along its free axis.
        EXPECT_EQ(wheel->m_frequencyHz, 0.0f);
        EXPECT_EQ(wheel->m_dampingRatio, 0.7f);
        EXPECT_FALSE(wheel->m_enableMotor);

        // Pushed sideways and falling, the body keeps its locked coordinate within the slop.
        rb->GetBody()->SetLinearVelocity(physics2d::b2Vec2(3.0f, 1.0f));
        // Thirty steps of 0.02 make 0.6 seconds. At 3 units per second the free x coordinate moves
        // about 1.8, well past the 0.5 asked for below.
        for (int i = 0; i < 30; ++i)
            m_Manager->Simulate(0.02f);
        const physics2d::b2Vec2 p = rb->GetBody()->GetPosition();
        if (c.holdsX)
            EXPECT_NEAR(p.x, x0, 0.005f);
        else
            EXPECT_GT(std::abs(p.x - x0), 0.5f);
        if (c.holdsY)
            EXPECT_NEAR(p.y, 2.0f, 0.005f);
        else
            EXPECT_GT(std::abs(p.y - 2.0f), 0.5f);
    }

    Rigidbody2D* rb = nullptr;
    MakeDynamicBox("box", 0.0f, 0.0f, &rb);
    // Rotation is frozen by the body's own fixed-rotation flag, so no joint is made for it.
    rb->SetConstraints(Rigidbody2D::kFreezeRotation);
    EXPECT_TRUE(rb->GetBody()->IsFixedRotation());
    EXPECT_EQ(rb->GetConstraintJointX(), nullptr);
    GameObject* ground = MakeObject("static");
    Rigidbody2D* staticBody = AddRigidbody(*ground, Rigidbody2D::kStatic);
    ground->Activate();
    Physics2DLogCapture log;
    // The value 3 has both position bits and not the rotation bit 4. A static body must accept it
    // without a joint and without a message.
    staticBody->SetConstraints(3);
    EXPECT_EQ(staticBody->GetConstraintJointX(), nullptr) << "a static body never gets constraint joints";
    EXPECT_EQ(log.messages.size(), 0u);
}

TEST_F(Rigidbody2DTest, DeactivationHandsCollidersOnAndLeavesTheLists)
{
    GameObject* parent = MakeObject("parent");
    Rigidbody2D* parentBody = AddRigidbody(*parent);
    // The parent is activated first, so its body already exists when the child's body looks for
    // the one above it.
    parent->Activate();
    GameObject* child = MakeObject("child");
    Attach(*child, *parent);
    Rigidbody2D* childBody = AddRigidbody(*child);
    TestBoxCollider2D* box = AddCollider<TestBoxCollider2D>(*child, TestBoxType);
    child->Activate();
    ASSERT_EQ(box->GetAttachedRigidbody(false), childBody);
    ASSERT_EQ(childBody->GetParentRigidbody(), parentBody);

    // Deactivates the component alone while its game object stays active. The collider lives on
    // and has to find another body.
    childBody->Deactivate(0);
    EXPECT_EQ(childBody->GetBody(), nullptr);
    // The bucket -1 means the body is in none of the manager's depth lists.
    EXPECT_EQ(m_Manager->GetDepthBucket(*childBody), -1);
    EXPECT_EQ(box->GetAttachedRigidbody(false), parentBody) << "the collider re-attached to the next body up";

    // Layers changed wakes the body.
    parentBody->SetSleeping(true);
    parent->SetLayer(3);
    EXPECT_FALSE(parentBody->IsSleeping());
}
} // namespace

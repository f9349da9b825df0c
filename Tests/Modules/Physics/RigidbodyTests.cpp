// The rigid body component: its stored forms, the clamps and refusals of its setters, constraints
// and force modes, contact-report bits, re-activation, kinematic targets, interpolation records,
// and simulation (free fall against the closed form, a resting stack, and the same stack built on
// the dynamics library alone).
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Modules/Physics/Rigidbody.h"
#include "Runtime/Geometry/Ray.h"
#include "Tests/Modules/Physics/PhysicsTestSupport.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

using namespace PhysicsTest;

namespace
{
// NaN fails every ordered comparison, so a setter that only compares against its bounds can let it
// through; the refusal cases need it as well as infinity.
constexpr float kRigidbody3DNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kRigidbody3DInf = std::numeric_limits<float>::infinity();

// Template argument for ObjectTransferVia. The string matches the one Rigidbody3DVersionOne
// reports, so the old image and the current one carry the same type name.
struct Rigidbody3DTypeName
{
    static constexpr const char* kTypeName = "Rigidbody";
};

// A body as version 1 stored it: "m_FreezeRotation" where later versions have constraints.
struct Rigidbody3DVersionOne
{
    // Zero lies below the smallest mass, so an untouched instance already exercises the raise done
    // by CheckConsistency. The non-finite test overwrites this field with NaN.
    float mass = 0.0f;
    bool freezeRotation = true;
    static const char* GetTypeString() { return "Rigidbody"; }
    template<class T>
    void Transfer(T& t)
    {
        // The version is set before the fields. The current layout stores version 2, and this
        // difference is what lets a reader pick the conversion of "m_FreezeRotation".
        t.SetVersion(1);
        // These values live in locals because this struct is used for storing alone; reading into
        // it would lose them. The drag of 0.5 and the interpolation of 1 are checked again after
        // the load.
        float drag = 0.5f, angularDrag = 0.25f;
        bool useGravity = false, kinematic = false;
        uint8_t interpolate = 1;
        t.Transfer(mass, "m_Mass");
        t.Transfer(drag, "m_Drag");
        t.Transfer(angularDrag, "m_AngularDrag");
        t.Transfer(useGravity, "m_UseGravity");
        t.Transfer(kinematic, "m_IsKinematic");
        t.Transfer(interpolate, "m_Interpolate");
        // The padding comes straight after "m_Interpolate", the same place where the round-trip
        // test expects the align flag in the current layout.
        t.Align();
        t.Transfer(freezeRotation, "m_FreezeRotation");
        t.Align();
    }
};

class RigidbodyTest : public PhysicsFixture
{
public:
    ObjectFactory BodyFactory() const override { return &Rigidbody::Produce; }
    // Reset runs before the component joins its object, so the body has its default values by the
    // time an active object starts to use it.
    Rigidbody* AddRigidbody(GameObject& go)
    {
        Rigidbody* body = Make<Rigidbody>(ClassType::Rigidbody);
        body->Reset();
        go.AddComponentInternal(body);
        return body;
    }
    // A unit box with a body at a height, gravity on.
    Rigidbody* MakeFallingBox(const char* name, const Vector3f& position, BoxCollider** boxOut = nullptr)
    {
        // The collider goes on before the body. MakeObject is called without its last argument,
        // which gives an active object, so callers find a kit actor as soon as this returns.
        GameObject* go = MakeObject(name, position);
        BoxCollider* box = AddBox(*go);
        if (boxOut != nullptr)
            *boxOut = box;
        return AddRigidbody(*go);
    }
    void Steps(int count, float dt)
    {
        for (int i = 0; i < count; ++i)
            m_Manager->Simulate(dt);
    }
};

TEST_F(RigidbodyTest, StoredFormsRoundTripAndOlderVersionsLoad)
{
    // The last argument leaves the object inactive, so this test concerns stored data without any
    // simulation.
    GameObject* go = MakeObject("Stored", Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), false);
    Rigidbody* body = AddRigidbody(*go);
    // The three floats differ from one another, so two fields swapped on the way out or in would
    // show up in the copy.
    body->SetMass(3.0f);
    body->SetDrag(0.5f);
    body->SetAngularDrag(0.25f);
    body->SetUseGravity(false);
    body->SetIsKinematic(true);
    body->SetInterpolation(2);
    body->SetConstraints(Rigidbody::kFreezePositionY | Rigidbody::kFreezeRotationZ);
    body->SetCollisionDetectionMode(1);

    ObjectTransferVia<Rigidbody3DTypeName> via{body};
    StoredObject image = Store(via);
    // Eight fields after the component's, with the alignment after "m_Interpolate".
    std::vector<std::string> names;
    uint32_t interpolateFlags = 0, constraintFlags = 0;
    for (size_t i = 0; i < image.tree.GetNodeCount(); ++i)
    {
        const TypeTreeNode& node = image.tree.NodeAt(i);
        // Level 1 holds the direct fields of the root. The root at index 0 and the nested parts of
        // a field, such as those below "m_GameObject", are skipped, which leaves a flat list in
        // stored order.
        if (node.m_Level != 1)
            continue;
        names.push_back(image.tree.GetString(node.m_NameStrOffset));
        if (names.back() == "m_Interpolate")
            interpolateFlags = node.m_MetaFlag;
        if (names.back() == "m_Constraints")
            constraintFlags = node.m_MetaFlag;
    }
    const std::vector<std::string> expected = {"m_GameObject", "m_Mass", "m_Drag", "m_AngularDrag", "m_UseGravity", "m_IsKinematic",
        "m_Interpolate", "m_Constraints", "m_CollisionDetection"};
    EXPECT_EQ(names, expected);
    EXPECT_NE(interpolateFlags & kMetaAlignAfter, 0u);
    // Comparing with the whole mask demands all three of its bits; a test against zero, as for the
    // align flag above, would pass with one of them.
    EXPECT_EQ(constraintFlags & 0x00C00001u, 0x00C00001u);
    EXPECT_EQ(image.tree.NodeAt(0).m_Version, 2);

    Rigidbody* copy = AddRigidbody(*go);
    ObjectTransferVia<Rigidbody3DTypeName> copyVia{copy};
    // The copy is read from the image of the first body, so the checks below cover both directions
    // of the transfer. Constraints and interpolation must come back as the exact integers that
    // were set.
    CheckedRead(image.tree, image.bytes, copyVia);
    EXPECT_FLOAT_EQ(copy->GetMass(), 3.0f);
    EXPECT_FLOAT_EQ(copy->GetDrag(), 0.5f);
    EXPECT_FLOAT_EQ(copy->GetAngularDrag(), 0.25f);
    EXPECT_FALSE(copy->GetUseGravity());
    EXPECT_TRUE(copy->GetIsKinematic());
    EXPECT_EQ(copy->GetInterpolation(), 2);
    EXPECT_EQ(copy->GetConstraints(), Rigidbody::kFreezePositionY | Rigidbody::kFreezeRotationZ);
    EXPECT_EQ(copy->GetCollisionDetectionMode(), 1);

    // Version 1: freeze rotation true gives the three rotation axes, false none; a stored mass
    // of 0 is raised to the smallest mass by the consistency check.
    for (bool freeze : {true, false})
    {
        Rigidbody3DVersionOne old;
        old.freezeRotation = freeze;
        StoredObject oldImage = Store(old);
        Rigidbody* loaded = AddRigidbody(*go);
        ObjectTransferVia<Rigidbody3DTypeName> loadVia{loaded};
        CheckedRead(oldImage.tree, oldImage.bytes, loadVia);
        // The mass repair is a step of its own after the read. Without this call the stored 0
        // would not have been brought up to 1e-7.
        loaded->CheckConsistency();
        // 112 is 16 + 32 + 64, one bit for each rotation axis; the position bits stay clear
        // because version 1 had no field for them.
        EXPECT_EQ(loaded->GetConstraints(), freeze ? 112 : 0);
        EXPECT_FLOAT_EQ(loaded->GetMass(), 1e-7f);
        EXPECT_FLOAT_EQ(loaded->GetDrag(), 0.5f);
        EXPECT_EQ(loaded->GetInterpolation(), 1);
    }
}

TEST_F(RigidbodyTest, StoredValuesThatAreNotFiniteAreRepairedOnLoad)
{
    GameObject* go = MakeObject("Broken", Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), false);
    Rigidbody* body = AddRigidbody(*go);
    Rigidbody3DVersionOne bad;
    bad.mass = kRigidbody3DNaN;
    StoredObject image = Store(bad);
    ObjectTransferVia<Rigidbody3DTypeName> via{body};
    CheckedRead(image.tree, image.bytes, via);
    // The capture starts after the read, so the count below concerns what the consistency check
    // itself logs.
    LogCapture log;
    body->CheckConsistency();
    // A mass that is not finite becomes 1, while a finite one that is too small, such as 0,
    // becomes 1e-7. The two repairs must stay apart.
    EXPECT_FLOAT_EQ(body->GetMass(), 1.0f);
    EXPECT_EQ(log.CountContaining("Rigidbody repaired stored data: non-finite m_Mass"), 1u);
    // Activation creates the kit actor from the repaired values. The missing "[Physics.Kit]"
    // message then shows that the kit had no complaint about what it was given.
    go->Activate();
    ASSERT_NE(body->GetKitActor(), nullptr);
    EXPECT_FLOAT_EQ(body->GetKitActor()->getMass(), 1.0f);
    EXPECT_EQ(log.CountContaining("[Physics.Kit]"), 0u);
}

TEST_F(RigidbodyTest, SettersClampAndRefuseValuesThatAreNotFinite)
{
    Rigidbody* body = MakeFallingBox("Body", Vector3f(0.0f, 5.0f, 0.0f));
    ASSERT_NE(body->GetKitActor(), nullptr);
    // Finite masses are clamped without being refused, into the range 1e-7 to 1e9: 1e12 comes back
    // as 1e9 and 0 as 1e-7.
    body->SetMass(1e12f);
    EXPECT_FLOAT_EQ(body->GetMass(), 1e9f);
    body->SetMass(0.0f);
    EXPECT_FLOAT_EQ(body->GetMass(), 1e-7f);
    // These three values are the baseline that the loop below compares with after each refused
    // call, so changing one means changing the expectations too.
    body->SetMass(2.0f);
    body->SetVelocity(Vector3f(1.0f, 2.0f, 3.0f));
    body->SetInertiaTensor(Vector3f(2.0f, 3.0f, 4.0f));

    LogCapture log;
    // The call is a plain function pointer. The lambdas convert to it because they capture
    // nothing; the NaN and infinity constants sit at namespace scope and need no capture.
    struct Case
    {
        const char* name;
        void (*call)(Rigidbody&);
        const char* message;
    };
    // Each message is a part of the expected log text, some of them just the beginning. The
    // oversized force is finite by itself: 3e38 fits in a float, but as an acceleration on mass 2
    // it needs a force of 6e38, beyond the float limit of about 3.4e38. The rotation cases cover
    // lengths of 1.02, 0.5 and 0 as well as NaN.
    const Case cases[] = {
        {"mass NaN", [](Rigidbody& b) { b.SetMass(kRigidbody3DNaN); }, "Rigidbody.SetMass: the value is not finite"},
        {"drag infinite", [](Rigidbody& b) { b.SetDrag(kRigidbody3DInf); }, "Rigidbody.SetDrag: inf is not a finite, non-negative drag"},
        {"drag negative", [](Rigidbody& b) { b.SetDrag(-1.0f); }, "Rigidbody.SetDrag: -1 is not a finite"},
        {"angular drag NaN", [](Rigidbody& b) { b.SetAngularDrag(kRigidbody3DNaN); }, "Rigidbody.SetAngularDrag: nan"},
        {"velocity", [](Rigidbody& b) { b.SetVelocity(Vector3f(kRigidbody3DNaN, 0.0f, 0.0f)); }, "Rigidbody.SetVelocity: the value is not finite"},
        {"angular velocity", [](Rigidbody& b) { b.SetAngularVelocity(Vector3f(0.0f, kRigidbody3DInf, 0.0f)); }, "Rigidbody.SetAngularVelocity"},
        {"position", [](Rigidbody& b) { b.SetPosition(Vector3f(0.0f, 0.0f, kRigidbody3DNaN)); }, "Rigidbody.SetPosition: the value is not finite"},
        {"move position", [](Rigidbody& b) { b.MovePosition(Vector3f(kRigidbody3DInf, 0.0f, 0.0f)); }, "Rigidbody.MovePosition"},
        {"force", [](Rigidbody& b) { b.AddForce(Vector3f(kRigidbody3DNaN, 0.0f, 0.0f), kRigidbodyForce); }, "Rigidbody.AddForce: the value"},
        {"force too large for the mass", [](Rigidbody& b) { b.AddForce(Vector3f(3e38f, 0.0f, 0.0f), kRigidbodyAcceleration); },
            "Rigidbody.AddForce: the value"},
        {"force point", [](Rigidbody& b) { b.AddForceAtPosition(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(kRigidbody3DNaN, 0.0f, 0.0f)); },
            "Rigidbody.AddForceAtPosition"},
        {"inertia NaN", [](Rigidbody& b) { b.SetInertiaTensor(Vector3f(kRigidbody3DNaN, 1.0f, 1.0f)); }, "Rigidbody.SetInertiaTensor"},
        {"inertia zero", [](Rigidbody& b) { b.SetInertiaTensor(Vector3f(0.0f, 1.0f, 1.0f)); },
            "Inertia tensor must be larger then zero in all coordinates."},
        {"centre", [](Rigidbody& b) { b.SetCenterOfMass(Vector3f(kRigidbody3DInf, 0.0f, 0.0f)); }, "Rigidbody.SetCenterOfMass"},
        {"rotation long", [](Rigidbody& b) { b.SetRotation(Quaternionf(0.0f, 0.0f, 0.0f, 1.02f)); }, "Rotation quaternions must be unit length."},
        {"rotation NaN", [](Rigidbody& b) { b.SetRotation(Quaternionf(kRigidbody3DNaN, 0.0f, 0.0f, 1.0f)); }, "Rotation quaternions must be unit length."},
        {"move rotation", [](Rigidbody& b) { b.MoveRotation(Quaternionf(0.0f, 0.0f, 0.0f, 0.5f)); }, "Rotation quaternions must be unit length."},
        {"inertia rotation", [](Rigidbody& b) { b.SetInertiaTensorRotation(Quaternionf(0.0f, 0.0f, 0.0f, 0.0f)); },
            "Rotation quaternions must be unit length."},
    };
    // The reference is taken once and used for the whole table, so none of the calls may replace
    // the actor.
    const PhysicsKit::RigidDynamic& actor = *body->GetKitActor();
    for (const Case& c : cases)
    {
        log.Clear();
        // The pose is copied before the call. Gravity has had no step to act in, so the later
        // comparison can be exact.
        const PhysicsKit::Pose pose = actor.getGlobalPose();
        c.call(*body);
        // Exactly one message is wanted: none would mean a silent refusal, two a refusal reported
        // twice. The checks that follow read both the component and the actor, since a value
        // refused by one could still have reached the other.
        EXPECT_EQ(log.CountContaining(c.message), 1u) << c.name;
        EXPECT_FLOAT_EQ(body->GetMass(), 2.0f) << c.name;
        EXPECT_FLOAT_EQ(actor.getMass(), 2.0f) << c.name;
        EXPECT_FLOAT_EQ(body->GetDrag(), 0.0f) << c.name;
        EXPECT_FLOAT_EQ(actor.getLinearDamping(), 0.0f) << c.name;
        ExpectVectorNear(body->GetVelocity(), Vector3f(1.0f, 2.0f, 3.0f), 0.0f, c.name);
        ExpectVectorNear(body->GetAngularVelocity(), Vector3f(0.0f, 0.0f, 0.0f), 0.0f, c.name);
        ExpectVectorNear(body->GetInertiaTensor(), Vector3f(2.0f, 3.0f, 4.0f), 0.0f, c.name);
        ExpectVectorNear(body->GetCenterOfMass(), Vector3f(0.0f, 0.0f, 0.0f), 0.0f, c.name);
        EXPECT_EQ(actor.getGlobalPose().p.y, pose.p.y) << c.name;
        EXPECT_EQ(actor.getGlobalPose().q.w, pose.q.w) << c.name;
        // A kit message here would mean that the bad value got past the component's own check.
        EXPECT_EQ(log.CountContaining("[Physics.Kit]"), 0u) << c.name;
    }
    // The refused inertia still ends automatic inertia: a later mass change keeps the tensor.
    EXPECT_FALSE(body->HasAutomaticInertia());
    // With automatic inertia the unit box of mass 4 would change to 4 · (0.5² + 0.5²) / 3, about
    // 0.67 about each axis; the set tensor must survive instead.
    body->SetMass(4.0f);
    ExpectVectorNear(body->GetInertiaTensor(), Vector3f(2.0f, 3.0f, 4.0f), 0.0f, "tensor after mass");
    // No non-finite number reached the solver: a step leaves the body finite.
    m_Manager->Simulate(0.02f);
    EXPECT_TRUE(std::isfinite(body->GetPosition().y));
}

TEST_F(RigidbodyTest, ConstraintsZeroFrozenVelocityAxes)
{
    Rigidbody* body = MakeFallingBox("Body", Vector3f(0.0f, 5.0f, 0.0f));
    // The constraints come before the velocity because the velocity setter is expected to drop the
    // frozen axes: (5, 5, 5) reads back as (0, 5, 0) without a step.
    body->SetConstraints(Rigidbody::kFreezePositionX | Rigidbody::kFreezePositionZ);
    body->SetVelocity(Vector3f(5.0f, 5.0f, 5.0f));
    ExpectVectorNear(body->GetVelocity(), Vector3f(0.0f, 5.0f, 0.0f), 0.0f, "frozen x and z");
    body->SetConstraints(Rigidbody::kFreezeRotationY);
    body->SetAngularVelocity(Vector3f(1.0f, 1.0f, 1.0f));
    ExpectVectorNear(body->GetAngularVelocity(), Vector3f(1.0f, 0.0f, 1.0f), 0.0f, "frozen rotation y");

    // A frozen position axis stays where the transform is through steps, with a push along it.
    body->SetConstraints(Rigidbody::kFreezePositionX | Rigidbody::kFreezeRotation);
    // Both pushes aim along the frozen x axis, one by the setter and one by an impulse. The five
    // steps let gravity act on the free y axis, which proves that the body is still being
    // simulated.
    body->SetVelocity(Vector3f(3.0f, 0.0f, 0.0f));
    body->AddForce(Vector3f(100.0f, 0.0f, 0.0f), kRigidbodyImpulse);
    Steps(5, 0.02f);
    EXPECT_NEAR(body->GetPosition().x, 0.0f, 1e-6f);
    EXPECT_LT(body->GetPosition().y, 5.0f);
    // The spin of (1, 0, 1) left from the check above must be gone once all rotation is frozen.
    ExpectVectorNear(body->GetAngularVelocity(), Vector3f(0.0f, 0.0f, 0.0f), 0.0f, "no spin");
}

TEST_F(RigidbodyTest, ForceModesMapToTheKitTable)
{
    // One step of 0.02 s without gravity: the velocity each mode gives a vector of (2, 0, 0)
    // on a body of mass 2. Modes 3, 4 and unknown values are plain forces.
    constexpr float dt = 0.02f;
    struct Case
    {
        int mode;
        bool atPosition;
        float expectedVelocity;
    };
    // With a vector of 2, mass 2 and a step of 0.02: a force gives 2 / 2 · 0.02 = 0.02, an impulse
    // 2 / 2 = 1, a velocity change 2, and an acceleration 2 · 0.02 = 0.04. Force and acceleration
    // depend on the step length, the other two do not.
    const Case cases[] = {
        {kRigidbodyForce, false, 2.0f / 2.0f * dt},
        {kRigidbodyImpulse, false, 2.0f / 2.0f},
        {kRigidbodyVelocityChange, false, 2.0f},
        {3, false, 2.0f / 2.0f * dt},
        {4, false, 2.0f / 2.0f * dt},
        {kRigidbodyAcceleration, false, 2.0f * dt},
        {17, false, 2.0f / 2.0f * dt},
        // Acceleration at the centre applies twice the vector as a force.
        {kRigidbodyAcceleration, true, 2.0f * dt},
        {kRigidbodyVelocityChange, true, 2.0f},
        {kRigidbodyImpulse, true, 1.0f},
    };
    float z = 0.0f;
    for (const Case& c : cases)
    {
        // Earlier bodies stay in the scene and keep moving along x, so each new unit box gets its
        // own lane three units further along z and they do not collide.
        z += 3.0f;
        Rigidbody* body = MakeFallingBox("Pushed", Vector3f(0.0f, 0.0f, z));
        body->SetUseGravity(false);
        body->SetMass(2.0f);
        // The point is the centre of the body in world space, so there is no lever arm and the
        // angular velocity must stay zero for this branch as well.
        if (c.atPosition)
            body->AddForceAtPosition(Vector3f(2.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, z), c.mode);
        else
            body->AddForce(Vector3f(2.0f, 0.0f, 0.0f), c.mode);
        // One step for each case: a second would double the result of a force that persisted, and
        // the expected values are written for a single step.
        m_Manager->Simulate(dt);
        EXPECT_NEAR(body->GetVelocity().x, c.expectedVelocity, 1e-6f) << "mode " << c.mode << (c.atPosition ? " at position" : "");
        EXPECT_NEAR(Magnitude(body->GetAngularVelocity()), 0.0f, 1e-6f) << "mode " << c.mode;
    }
    // Off the centre a force also turns the body; a zero vector or a kinematic body does nothing.
    Rigidbody* spun = MakeFallingBox("Spun", Vector3f(0.0f, 0.0f, 40.0f));
    spun->SetUseGravity(false);
    // The lever arm is (0.5, 0, 0) and the impulse (0, 1, 0); their cross product is (0, 0, 0.5),
    // hence a positive turn about z.
    spun->AddForceAtPosition(Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.5f, 0.0f, 40.0f), kRigidbodyImpulse);
    Rigidbody* still = MakeFallingBox("Still", Vector3f(0.0f, 0.0f, 50.0f));
    still->SetIsKinematic(true);
    still->AddForce(Vector3f(5.0f, 0.0f, 0.0f), kRigidbodyImpulse);
    m_Manager->Simulate(dt);
    EXPECT_GT(spun->GetAngularVelocity().z, 0.1f);
    EXPECT_EQ(still->GetVelocity().x, 0.0f);
}

TEST_F(RigidbodyTest, ContactBitsFollowTheCollisionMessages)
{
    // The hierarchy, layers and script are put together while the object is inactive, so the
    // shapes are created with everything in place by the activation below.
    GameObject* go = MakeObject("Body", Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), false);
    go->SetLayer(3);
    BoxCollider* own = AddBox(*go);
    GameObject* child = MakeObject("Child", Vector3f(0.0f, 1.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), false);
    child->QueryTransform()->SetParent(go->QueryTransform());
    child->SetLayer(4);
    BoxCollider* childBox = AddBox(*child);
    child->Activate(); // waits for its parent
    AddRigidbody(*go);
    ObjectModelTest::RecordingComponent* script = AddRecording(*go, "script");
    script->supported = SupportedMessageBit(kExitContact);
    go->Activate();
    go->UpdateSupportedMessages();
    ASSERT_NE(childBox->GetShape(), nullptr);
    // Both colliders must hang on the one body, because the script sits on the parent and the
    // child's shape is expected to carry the same contact bits.
    ASSERT_EQ(childBox->GetAttachedRigidbody(), own->GetAttachedRigidbody());
    // The low digits are the layer, 3 for the parent and 4 for the child; the rest comes from the
    // contact messages and is the same for both.
    EXPECT_EQ(own->GetShape()->getSimulationFilterData().word0, 0x21403u);
    EXPECT_EQ(childBox->GetShape()->getSimulationFilterData().word0, 0x21404u);
    // Adding the stay message changes one bit: 0x21403 becomes 0x21C03, a difference of 0x800. The
    // mask is a plain field, so the update call is what carries the change to the shapes.
    script->supported |= SupportedMessageBit(kStayContact);
    go->UpdateSupportedMessages();
    EXPECT_EQ(own->GetShape()->getSimulationFilterData().word0, 0x21C03u);
    EXPECT_EQ(childBox->GetShape()->getSimulationFilterData().word0, 0x21C04u);
    script->supported = 0;
    go->UpdateSupportedMessages();
    // Without supported messages the contact bits are cleared, and the layer has to remain.
    EXPECT_EQ(own->GetShape()->getSimulationFilterData().word0, 3u);
}

TEST_F(RigidbodyTest, ReactivationKeepsVelocitiesCentreAndInertia)
{
    Rigidbody* body = MakeFallingBox("Body", Vector3f(0.0f, 5.0f, 0.0f));
    body->SetUseGravity(false);
    body->SetVelocity(Vector3f(1.0f, 2.0f, 3.0f));
    body->SetAngularVelocity(Vector3f(0.1f, 0.2f, 0.3f));
    body->SetCenterOfMass(Vector3f(0.0f, 0.25f, 0.0f));
    body->SetInertiaTensor(Vector3f(2.0f, 3.0f, 4.0f));
    GameObject* go = body->GetGameObject();
    go->Deactivate(0);
    EXPECT_FALSE(body->IsInScene());
    // Deactivation takes the actor out of the scene but keeps it alive, so a null check on the
    // actor does not tell whether the body is being simulated.
    ASSERT_NE(body->GetKitActor(), nullptr);
    EXPECT_EQ(body->GetKitActor()->getScene(), nullptr);
    go->Activate();
    EXPECT_TRUE(body->IsInScene());
    ASSERT_NE(body->GetKitActor()->getScene(), nullptr);
    // One shape, not two: coming back must not attach the collider's shape a second time.
    EXPECT_EQ(body->GetKitActor()->getNbShapes(), 1u);
    ExpectVectorNear(body->GetVelocity(), Vector3f(1.0f, 2.0f, 3.0f), 1e-6f, "velocity");
    ExpectVectorNear(body->GetAngularVelocity(), Vector3f(0.1f, 0.2f, 0.3f), 1e-6f, "angular velocity");
    ExpectVectorNear(body->GetCenterOfMass(), Vector3f(0.0f, 0.25f, 0.0f), 0.0f, "centre");
    ExpectVectorNear(body->GetInertiaTensor(), Vector3f(2.0f, 3.0f, 4.0f), 0.0f, "inertia");
    // The actor stores the opposite of the component's flag, so the two must differ. Gravity was
    // turned off above, which makes the actor report it as disabled.
    EXPECT_FALSE(body->GetKitActor()->isGravityDisabled() == body->GetUseGravity());
}

TEST_F(RigidbodyTest, BoxSizeAndCollidersSetTheMassDistribution)
{
    BoxCollider* box = nullptr;
    Rigidbody* body = MakeFallingBox("Body", Vector3f(0.0f, 5.0f, 0.0f), &box);
    body->SetMass(6.0f);
    // A unit box of mass 6: 6 · (0.5² + 0.5²) / 3 = 1 about each axis.
    ExpectVectorNear(body->GetInertiaTensor(), Vector3f(1.0f, 1.0f, 1.0f), 1e-6f, "unit box");
    // The script setter of the size calls SetSize: a 2 × 4 × 2 box.
    box->SetSize(Vector3f(2.0f, 4.0f, 2.0f));
    // The half sizes are 1, 2 and 1. About x and z this gives 6 · (2² + 1²) / 3 = 10, and about y
    // 6 · (1² + 1²) / 3 = 4. The new size redistributes the mass without changing it.
    ExpectVectorNear(body->GetInertiaTensor(), Vector3f(10.0f, 4.0f, 10.0f), 1e-5f, "resized box");
    EXPECT_FLOAT_EQ(body->GetKitActor()->getMass(), 6.0f);
    // Triggers do not count: a body with only a trigger gets (1, 1, 1) and its centre at 0.
    box->SetIsTrigger(true);
    ExpectVectorNear(body->GetInertiaTensor(), Vector3f(1.0f, 1.0f, 1.0f), 0.0f, "trigger only");
}

TEST_F(RigidbodyTest, BodiesWithoutCollisionDetectionAreInvisibleToQueries)
{
    Rigidbody* body = MakeFallingBox("Hidden", Vector3f(0.0f, 0.0f, 5.0f));
    SceneQueries& queries = m_Manager->GetSceneQueries();
    // The box reaches from z = 4.5 to 5.5, straight ahead of the ray and well within the distance
    // of 100.
    const Ray ray(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f));
    RaycastHit hit;
    // This hit must be there first, otherwise the misses below would prove nothing about the
    // collision switch.
    ASSERT_TRUE(queries.Raycast(ray, hit, 0xFFFFFFFFu, 0, 100.0f));
    body->SetDetectCollisions(false);
    EXPECT_FALSE(queries.Raycast(ray, hit, 0xFFFFFFFFu, 0, 100.0f));
    EXPECT_TRUE(queries.OverlapSphere(Vector3f(0.0f, 0.0f, 5.0f), 0xFFFFFFFFu, 0, 1.0f).empty());
    // Switching detection back on has to restore the hit at once, with no step or activation in
    // between.
    body->SetDetectCollisions(true);
    EXPECT_TRUE(queries.Raycast(ray, hit, 0xFFFFFFFFu, 0, 100.0f));
}

TEST_F(RigidbodyTest, KinematicTargetsPosesAndInterpolationRecords)
{
    Rigidbody* body = MakeFallingBox("Mover", Vector3f(0.0f, 2.0f, 0.0f));
    body->SetIsKinematic(true);
    Transform* transform = body->GetGameObject()->QueryTransform();
    PhysicsKit::Pose target;
    transform->SetPosition(Vector3f(1.0f, 2.0f, 0.0f));
    // The result is dropped on purpose: the call is here so that the check after the sync starts
    // from a flag already taken.
    body->TakeKinematicTargetFlag();
    // An animation-only change: the new pose becomes the target; the actor waits for the step.
    body->SyncActorWithTransform(false);
    ASSERT_TRUE(body->GetKitActor()->getKinematicTarget(target));
    // The two poses disagree until a step runs: the target is at x = 1 while the actor is still at
    // 0.
    EXPECT_FLOAT_EQ(target.p.x, 1.0f);
    EXPECT_FLOAT_EQ(body->GetKitActor()->getGlobalPose().p.x, 0.0f);
    EXPECT_TRUE(body->TakeKinematicTargetFlag());
    // Any other change also teleports.
    transform->SetPosition(Vector3f(2.0f, 2.0f, 0.0f));
    body->SyncActorWithTransform(true);
    EXPECT_FLOAT_EQ(body->GetKitActor()->getGlobalPose().p.x, 2.0f);

    struct PoseCase
    {
        Vector3f p;
        Quaternionf q;
        bool equal;
    };
    // A quarter turn about y, with sin 45° and cos 45° as its two non-zero parts.
    const Quaternionf half(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    // The cases bracket the tolerance: 9e-6 still counts as equal and 2e-5 does not, for a
    // position and for a quaternion part. The negated quaternion is equal because q and -q
    // describe the same rotation.
    const PoseCase poses[] = {
        {Vector3f(0.0f, 0.0f, 0.0f), half, true},
        {Vector3f(9e-6f, 0.0f, 0.0f), half, true},
        {Vector3f(2e-5f, 0.0f, 0.0f), half, false},
        {Vector3f(0.0f, 0.0f, 0.0f), -half, true},
        {Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.70710677f + 2e-5f, 0.0f, 0.70710677f), false},
    };
    for (const PoseCase& c : poses)
        EXPECT_EQ(Rigidbody::PosesEqual(Vector3f(0.0f, 0.0f, 0.0f), half, c.p, c.q), c.equal) << c.p.x << " " << c.q.y;

    // The record exists while interpolating and in the scene.
    EXPECT_FALSE(body->HasInterpolationRecord());
    // Setting the mode on a body already in the scene creates the record immediately. After that
    // both conditions are broken in turn: first the object leaves the scene, then the mode returns
    // to 0.
    body->SetInterpolation(1);
    EXPECT_TRUE(body->HasInterpolationRecord());
    EXPECT_EQ(m_Manager->GetInterpolatedBodies().size_slow(), 1u);
    body->GetGameObject()->Deactivate(0);
    EXPECT_FALSE(body->HasInterpolationRecord());
    body->GetGameObject()->Activate();
    EXPECT_TRUE(body->HasInterpolationRecord());
    body->SetInterpolation(0);
    EXPECT_FALSE(body->HasInterpolationRecord());
    EXPECT_TRUE(m_Manager->GetInterpolatedBodies().empty());
}

TEST_F(RigidbodyTest, FreeFallFollowsSemiImplicitEuler)
{
    constexpr float dt = 0.02f;
    constexpr float y0 = 10.0f;
    Rigidbody* body = MakeFallingBox("Falling", Vector3f(0.0f, y0, 0.0f));
    const double g = 9.81;
    for (int n = 1; n <= 60; ++n)
    {
        m_Manager->Simulate(dt);
        // The velocity is updated before the position, so step k moves the body by g · dt² · k,
        // and the sum over n steps is g · dt² · n(n + 1) / 2. The first step gives 10 - 0.003924 =
        // 9.996076 and the sixtieth about 2.819. Moving before updating the velocity would give
        // n(n - 1) instead.
        const double expected = y0 - g * dt * dt * n * (n + 1) / 2.0;
        ASSERT_NEAR(body->GetGameObject()->QueryTransform()->GetPosition().y, expected, 1e-5) << "step " << n;
    }
    // After 60 steps of 0.02 s the speed is 9.81 · 1.2 = 11.772 downwards, which holds because the
    // default drag is 0.
    EXPECT_NEAR(body->GetVelocity().y, -g * dt * 60, 1e-4);
}

// The stack scene: a ground box and three unit boxes dropped just above their resting places.
constexpr float kRigidbody3DStackStart[3] = {0.6f, 1.75f, 2.9f};

// The reference scene for the stack test. The world keeps pointers to the configuration,
// dispatcher, broadphase and solver, so they are declared before it: members are built in this
// order and destroyed in reverse.
struct Rigidbody3DLibraryStack
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    // The library takes half sizes, so this is the 20 × 1 × 20 ground of the engine's scene, and
    // the shape below is a unit box.
    btBoxShape groundShape{btVector3(10.0f, 0.5f, 10.0f)};
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    btCollisionObject ground;
    // The vector owns the bodies and the world holds bare pointers to them. Moving a unique_ptr
    // into the vector, or growing the vector, leaves the body itself where it is.
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    // The settings the engine gives the same scene: gravity, six solver iterations, contact
    // offset 0.01 as box margin and processing threshold, friction 0.6 per contact (the product
    // of two √0.6), angular drag 0.05 as the library's damping for the step, sleep threshold 0.005.
    explicit Rigidbody3DLibraryStack(float dt)
    {
        world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        // Bounds are refreshed for active objects alone, so those of the sleeping ground stay as
        // they were computed when it was added.
        world.setForceUpdateAllAabbs(false);
        world.getSolverInfo().m_numIterations = 6;
        world.getSolverInfo().m_restitutionVelocityThreshold = 2.0f;
        // For a box shape the margin is taken out of the inner dimensions, so the outer size does
        // not grow.
        groundShape.setMargin(0.01f);
        boxShape.setMargin(0.01f);
        const float friction = std::sqrt(0.6f);
        ground.setCollisionShape(&groundShape);
        // With a half height of 0.5 this puts the top face at y = 0. The transform is set before
        // the ground is added, because adding it computes the bounds from it.
        ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.0f, -0.5f, 0.0f)));
        ground.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        ground.setFriction(friction);
        ground.setContactProcessingThreshold(0.01f);
        ground.setActivationState(ISLAND_SLEEPING);
        world.addCollisionObject(&ground, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        // The library multiplies the spin by (1 - damping)^dt in a step. Solving for a factor of 1
        // / (1 + 0.05 · dt) gives this expression; for dt = 0.02 the factor is 1 / 1.001 and the
        // damping about 0.0488. The value holds for this dt, which is why the constructor takes
        // it.
        const float angular = 1.0f - std::pow(1.0f + 0.05f * dt, -1.0f / dt);
        // The threshold of 0.005 is an energy per unit of mass, v² / 2, while the library wants a
        // speed: √0.01 = 0.1.
        const float sleep = std::sqrt(2.0f * 0.005f);
        // The bodies are added from the bottom up, the order in which the test creates the
        // engine's boxes. The starting gaps are 0.1 under the first box and 0.15 under each of the
        // other two.
        for (float y : kRigidbody3DStackStart)
        {
            // Mass 1 and the inertia of a unit box, 1 · (0.5² + 0.5²) / 3 = 1/6. There is no
            // motion state, so poses are read directly from the body.
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &boxShape, btVector3(1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f));
            auto body = std::make_unique<btRigidBody>(info);
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.0f, y, 0.0f)));
            // Without a motion state the constructor starts both transforms at the identity; the
            // interpolation one has to be moved along with the world transform.
            body->setInterpolationWorldTransform(body->getWorldTransform());
            body->setFriction(friction);
            body->setDamping(0.0f, angular);
            body->setSleepingThresholds(sleep, sleep);
            body->setContactProcessingThreshold(0.01f);
            world.addRigidBody(body.get());
            bodies.push_back(std::move(body));
        }
    }
    // The bodies are declared after the world and would be destroyed first, leaving it with
    // dangling pointers, so they are taken out here while everything still exists.
    ~Rigidbody3DLibraryStack()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
        world.removeCollisionObject(&ground);
    }
};

TEST_F(RigidbodyTest, StackComesToRestSleepsAndMatchesTheLibraryAlone)
{
    constexpr float dt = 0.02f;
    GameObject* groundObject = MakeObject("Ground", Vector3f(0.0f, -0.5f, 0.0f));
    AddBox(*groundObject, Vector3f(20.0f, 1.0f, 20.0f));
    Rigidbody* boxes[3];
    for (int i = 0; i < 3; ++i)
        boxes[i] = MakeFallingBox("Box", Vector3f(0.0f, kRigidbody3DStackStart[i], 0.0f));

    Rigidbody3DLibraryStack library(dt);
    float largest = 0.0f;
    for (int step = 0; step < 300; ++step)
    {
        m_Manager->Simulate(dt);
        // Zero substeps selects a variable step: the library advances by exactly dt once for each
        // engine step, with no time accumulator or interpolation to drift apart.
        library.world.stepSimulation(dt, 0, dt);
        for (int i = 0; i < 3; ++i)
        {
            const Vector3f p = boxes[i]->GetGameObject()->QueryTransform()->GetPosition();
            const btVector3 q = library.bodies[static_cast<size_t>(i)]->getWorldTransform().getOrigin();
            // The worst difference over all axes, boxes and steps is collected and checked after
            // the loop, so the whole path is compared and not just the final pose.
            largest = std::max(largest, std::max(std::fabs(p.x - q.x()), std::max(std::fabs(p.y - q.y()), std::fabs(p.z - q.z()))));
        }
    }
    EXPECT_LE(largest, 1e-4f) << "the engine's trajectory left the library's";
    const float contactOffset = m_Manager->GetDefaultContactOffset();
    for (int i = 0; i < 3; ++i)
    {
        const Vector3f p = boxes[i]->GetGameObject()->QueryTransform()->GetPosition();
        // The resting centres are 0.5, 1.5 and 2.5. The contact offset is the tolerance because
        // touching boxes may settle that far from exact contact.
        EXPECT_NEAR(p.y, 0.5f + static_cast<float>(i), contactOffset) << "box " << i;
        EXPECT_NEAR(p.x, 0.0f, contactOffset) << "box " << i;
        EXPECT_TRUE(boxes[i]->IsSleeping()) << "box " << i;
    }
}
} // namespace

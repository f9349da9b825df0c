// 2D joints: creation and destruction by type code, the conventions every joint shares (static
// sides, zero masses, warm starting, the dump), one table per joint family from its edge cases,
// refused definitions, gear joints going with the joints they couple, and physical rigs against
// closed forms and the reference library.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/Physics2D/Engine/b2BlockAllocator.h"
#include "Modules/Physics2D/Engine/b2DistanceJoint.h"
#include "Modules/Physics2D/Engine/b2FrictionJoint.h"
#include "Modules/Physics2D/Engine/b2GearJoint.h"
#include "Modules/Physics2D/Engine/b2MotorJoint.h"
#include "Modules/Physics2D/Engine/b2MouseJoint.h"
#include "Modules/Physics2D/Engine/b2PrismaticJoint.h"
#include "Modules/Physics2D/Engine/b2PulleyJoint.h"
#include "Modules/Physics2D/Engine/b2RevoluteJoint.h"
#include "Modules/Physics2D/Engine/b2RopeJoint.h"
#include "Modules/Physics2D/Engine/b2WeldJoint.h"
#include "Modules/Physics2D/Engine/b2WheelJoint.h"
#include "Modules/Physics2D/Engine/b2WorldCallbacks.h"
#include "Tests/Modules/Physics2D/Box2DOracle.h"
#include "Tests/Modules/Physics2D/Physics2DScene.h"
#include "Tests/Modules/Physics2D/Physics2DTestSupport.h"
#include "Tests/Modules/Physics2D/Physics2DWorldTestSupport.h"

using namespace physics2d;
using physics2d_test::AddBody;
using physics2d_test::AddBox;
using physics2d_test::AddCircle;
using physics2d_test::kStepDt;

namespace
{
// Drives joints in two ways: through whole b2World steps, and through JointSolverRig, which loads
// a few bodies into solver arrays so that a test can call prepare, velocity and position
// operations separately. JointDefs supplies one definition per type code, and the loops over codes
// 1 to 11 pick from it. The rig copies poses and velocities when it is built, so bodies must be
// moved before that, and results are read from the rig's arrays rather than from the bodies.
// Building a rig also rewrites the island index of its bodies, so the rig in use must agree with
// the indexes last written.
constexpr float kJointNaN = std::numeric_limits<float>::quiet_NaN();

/// One definition of every joint type between two bodies, the gear over a revolute and a
/// prismatic joint that the caller supplies.
struct JointDefs
{
    // Points all eleven definitions at the same two bodies and then fills in values that make them
    // acceptable to CreateJoint. Both bodies must exist already, because the mouse target is
    // computed from the position of b.
    JointDefs(b2Body* a, b2Body* b)
    {
        for (b2JointDef* def : Heads())
        {
            def->bodyA = a;
            def->bodyB = b;
        }
        distance.localAnchorB.Set(0.0f, 0.0f);
        rope.maxLength = 2.0f;
        pulley.lengthA = 1.0f;
        pulley.lengthB = 1.0f;
        mouse.maxForce = 100.0f;
        // Half a metre away from the position of b, so the mouse joint has an error to pull on
        // instead of starting satisfied.
        mouse.target = b->GetPosition() + b2Vec2(0.5f, 0.0f);
        weld.frequencyHz = 0.0f;
        friction.maxForce = 5.0f;
        friction.maxTorque = 5.0f;
        gear.ratio = 2.0f;
    }
    // The order is the order of the type codes, revolute at 1 through motor at 11, and Get depends
    // on it: moving an entry would hand out the wrong definition. The pointers lead into this
    // object, so they must not outlive it.
    std::vector<b2JointDef*> Heads()
    {
        return {&revolute, &prismatic, &distance, &pulley, &mouse, &gear, &wheel, &weld, &friction, &rope, &motor};
    }
    // Codes start at 1 and the list at 0, so e_gearJoint, code 6, reads entry 5. The index is not
    // checked; type must lie in 1 to 11.
    const b2JointDef* Get(int32 type)
    {
        return Heads()[static_cast<size_t>(type - 1)];
    }

    b2RevoluteJointDef revolute;
    b2PrismaticJointDef prismatic;
    b2DistanceJointDef distance;
    b2PulleyJointDef pulley;
    b2MouseJointDef mouse;
    // Its two coupled joints are not set by the constructor. A caller assigns joint1 and joint2
    // before asking for code 6, and those joints must stay alive as long as the gear does.
    b2GearJointDef gear;
    b2WheelJointDef wheel;
    b2WeldJointDef weld;
    b2FrictionJointDef friction;
    b2RopeJointDef rope;
    b2MotorJointDef motor;
};

// Gives the size with which a joint's block is returned to the allocator, since a b2BlockAllocator
// needs the size again on Free. The default branch serves code 11, but it would also answer for an
// unknown code, so callers pass 1 to 11.
int32 SizeOfJoint(int32 type)
{
    switch (type)
    {
    case e_revoluteJoint: return sizeof(b2RevoluteJoint);
    case e_prismaticJoint: return sizeof(b2PrismaticJoint);
    case e_distanceJoint: return sizeof(b2DistanceJoint);
    case e_pulleyJoint: return sizeof(b2PulleyJoint);
    case e_mouseJoint: return sizeof(b2MouseJoint);
    case e_gearJoint: return sizeof(b2GearJoint);
    case e_wheelJoint: return sizeof(b2WheelJoint);
    case e_weldJoint: return sizeof(b2WeldJoint);
    case e_frictionJoint: return sizeof(b2FrictionJoint);
    case e_ropeJoint: return sizeof(b2RopeJoint);
    default: return sizeof(b2MotorJoint);
    }
}

/// The solver arrays of a handful of bodies, so that a joint's three operations can be driven
/// one by one outside a world step.
struct JointSolverRig
{
    // Takes a snapshot of the bodies in the order given, and the tests address the results by that
    // order: with {ground, a, b}, body b is entry 2. Every body the joint works on has to be in
    // the list, including the ground sides of joints under a gear.
    explicit JointSolverRig(std::vector<b2Body*> rigBodies, bool warmStarting = true, float dt = kStepDt)
        : bodies(std::move(rigBodies))
    {
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            // Joints find their entries in the arrays through this index, so it has to equal the
            // position in the list. A world step assigns island indexes of its own, which is why a
            // rig is built after stepping and not before.
            bodies[i]->m_islandIndex = static_cast<int32>(i);
            positions.push_back(b2Position{bodies[i]->m_sweep.c, bodies[i]->m_sweep.a});
            velocities.push_back(b2Velocity{bodies[i]->GetLinearVelocity(), bodies[i]->GetAngularVelocity()});
        }
        // The third value is the ratio of this step to the previous one. At 1 a warm-started
        // impulse is carried over unscaled, which lets a test compare it exactly. The iteration
        // counts 8 and 3 are just data here; Solve runs the number of iterations it is given.
        data.step = b2TimeStep{dt, 1.0f / dt, 1.0f, 8, 3, warmStarting};
        // The pointers are taken after the last push_back, because growing a vector may move its
        // storage. For the same reason nothing may be appended later, and a copied rig would still
        // point at the arrays of the first one.
        data.positions = positions.data();
        data.velocities = velocities.data();
    }
    /// Prepare, then the given number of velocity iterations.
    void Solve(b2Joint* joint, int iterations = 1)
    {
        // Preparing comes first because it computes the anchors, effective masses and starting
        // impulses that the velocity iterations, and a later CorrectPositions, work from. With
        // warm starting on it may already change the velocities.
        joint->PrepareVelocityConstraints(data);
        for (int i = 0; i < iterations; ++i)
            joint->ApplyVelocityConstraints(data);
    }

    std::vector<b2Body*> bodies;
    std::vector<b2Position> positions;
    std::vector<b2Velocity> velocities;
    b2SolverData data{};
};

void StepJointWorld(b2World& world, int steps = 1)
{
    for (int i = 0; i < steps; ++i)
        world.Step(8, 3, kStepDt);
}

/// Every joint the world announces as going with something else.
class JointGoodbyes : public b2DestructionListener
{
public:
    // Keeps the pointers in the order of the announcements. By the time a test looks at them the
    // joints are gone, so they may be compared with known addresses but not dereferenced.
    void SayGoodbye(b2Joint* joint) override { joints.push_back(joint); }
    void SayGoodbye(b2Fixture*) override {}
    std::vector<b2Joint*> joints;
};
} // namespace

// Works on an allocator of its own instead of the world's, so that block reuse can be observed.
// The joints made here are never linked into the world and have to be destroyed by hand with the
// same allocator.
TEST(JointBaseTest, TypeCodesCreateTheirClassesAndReturnBlocksBySize)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2Body* a = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    b2Body* b = AddBody(&world, b2_dynamicBody, b2Vec2(1.0f, 0.0f));
    AddCircle(a, 0.2f);
    AddCircle(b, 0.2f);
    JointDefs defs(a, b);
    b2BlockAllocator allocator;
    b2Joint* revolute = b2Joint::CreateByType(&defs.revolute, &allocator);
    b2Joint* prismatic = b2Joint::CreateByType(&defs.prismatic, &allocator);
    // The gear definition refers to these two joints, so they live through the whole loop and are
    // destroyed at the very end, after the last gear.
    defs.gear.joint1 = revolute;
    defs.gear.joint2 = prismatic;

    for (int32 type = 1; type <= 11; ++type)
    {
        SCOPED_TRACE(type);
        b2Joint* joint = b2Joint::CreateByType(defs.Get(type), &allocator);
        ASSERT_NE(joint, nullptr);
        EXPECT_EQ(joint->GetType(), type);
        EXPECT_EQ(joint->m_index, 0);
        EXPECT_FALSE(joint->m_islandFlag);
        EXPECT_EQ(joint->m_next, nullptr);
        // The address is remembered before destruction, since the joint pointer must not be used
        // as an object afterwards.
        void* block = joint;
        b2Joint::DestroyByType(joint, &allocator);
        // The block went back to the size class of its type: the next block of that size is it.
        void* again = allocator.Allocate(SizeOfJoint(type));
        // The allocator hands out the most recently freed block of a size class first. Getting the
        // same address back therefore shows that DestroyByType freed the block under the right
        // size; a wrong size could have put it on another class's list.
        EXPECT_EQ(again, block);
        allocator.Free(again, SizeOfJoint(type));
    }

    physics2d_test::ErrorLogCounter errors;
    b2JointDef unknown;
    unknown.bodyA = a;
    unknown.bodyB = b;
    // The codes just below and just above the valid range, a negative one and a far one. Each must
    // give null and one logged error, which makes the four errors counted after the loop.
    for (int32 type : {0, 12, -1, 1000})
    {
        unknown.type = static_cast<b2JointType>(type);
        EXPECT_EQ(b2Joint::CreateByType(&unknown, &allocator), nullptr) << type;
    }
    EXPECT_EQ(errors.Errors(), 4);

    // A joint whose code is outside 1 to 11 is not freed: its block stays taken.
    b2Joint* distance = b2Joint::CreateByType(&defs.distance, &allocator);
    // The code is overwritten by hand to reach the unknown branch of DestroyByType. Since that
    // branch leaves the block alone, the object is still intact afterwards: the real code can be
    // put back and the joint destroyed properly.
    distance->m_type = static_cast<b2JointType>(12);
    b2Joint::DestroyByType(distance, &allocator);
    void* other = allocator.Allocate(sizeof(b2DistanceJoint));
    // Had the block been freed, this allocation of the same size would have returned it.
    EXPECT_NE(other, static_cast<void*>(distance));
    allocator.Free(other, sizeof(b2DistanceJoint));
    distance->m_type = e_distanceJoint;
    b2Joint::DestroyByType(distance, &allocator);
    b2Joint::DestroyByType(prismatic, &allocator);
    b2Joint::DestroyByType(revolute, &allocator);
}

// Checks first that a static body enters a joint with zero inverse mass and inertia, then that a
// joint between two static bodies changes nothing at all.
TEST(JointBaseTest, StaticSidesHaveNoMassAndZeroMassesApplyNothing)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2Body* ground = AddBody(&world, b2_staticBody, b2Vec2(0.0f, 0.0f));
    b2Body* wall = AddBody(&world, b2_staticBody, b2Vec2(1.0f, 0.5f));
    b2Body* dynamic = AddBody(&world, b2_dynamicBody, b2Vec2(1.0f, 0.0f));
    AddBox(dynamic, 0.2f, 0.2f);

    b2RevoluteJointDef pin;
    pin.Initialize(ground, dynamic, b2Vec2(0.0f, 0.0f));
    auto* revolute = static_cast<b2RevoluteJoint*>(world.CreateJoint(&pin));
    JointSolverRig pinRig({ground, dynamic});
    pinRig.Solve(revolute);
    // Side a is the ground because Initialize was given it first. Zero inverse values mean that an
    // impulse of any size leaves this side's velocity as it was.
    EXPECT_EQ(revolute->m_a.invMass, 0.0f);
    EXPECT_EQ(revolute->m_a.invI, 0.0f);
    EXPECT_GT(revolute->m_b.invMass, 0.0f);

    // Between two static bodies every effective mass has a zero denominator: the joints leave
    // the velocities and positions as they were, and nothing becomes NaN.
    b2PrismaticJointDef slider;
    slider.Initialize(ground, wall, b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 0.0f));
    b2Joint* axisJoints[2] = {world.CreateJoint(&pin), world.CreateJoint(&slider)};
    pin.Initialize(ground, wall, b2Vec2(0.0f, 0.0f));
    axisJoints[0] = world.CreateJoint(&pin);
    JointDefs defs(ground, wall);
    defs.gear.joint1 = axisJoints[0];
    defs.gear.joint2 = axisJoints[1];
    for (int32 type = 1; type <= 11; ++type)
    {
        SCOPED_TRACE(type);
        b2Joint* joint = world.CreateJoint(defs.Get(type));
        ASSERT_NE(joint, nullptr);
        // Warm starting is off, so the velocities can only be touched by the impulses computed in
        // this solve.
        JointSolverRig rig({ground, wall}, false);
        // These velocities exist only in the rig; the bodies themselves remain static. The two
        // sides move apart so that the joints see a velocity error which they would remove if they
        // had any mass to work with.
        rig.velocities[0] = b2Velocity{b2Vec2(0.5f, -0.25f), 0.0f};
        rig.velocities[1] = b2Velocity{b2Vec2(-1.0f, 2.0f), 0.0f};
        const std::vector<b2Velocity> before = rig.velocities;
        const std::vector<b2Position> positionsBefore = rig.positions;
        rig.Solve(joint, 3);
        joint->CorrectPositions(rig.data);
        for (size_t i = 0; i < 2; ++i)
        {
            // The comparison is exact on purpose. It also catches NaN, because NaN is unequal even
            // to itself, so a division by a zero denominator could not slip through.
            EXPECT_EQ(rig.velocities[i].v, before[i].v);
            EXPECT_EQ(rig.velocities[i].w, before[i].w);
            EXPECT_EQ(rig.positions[i].c, positionsBefore[i].c);
            EXPECT_EQ(rig.positions[i].a, positionsBefore[i].a);
        }
        world.DestroyJoint(joint);
    }
}

// Lets impulses build up over a few world steps with the joint in place, then prepares the same
// joint with warm starting off and expects the stored impulses to be cleared.
TEST(JointBaseTest, WithoutWarmStartingEveryJointStartsFromZeroImpulses)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2Body* ground = AddBody(&world, b2_staticBody, b2Vec2(0.0f, 0.0f));
    AddBox(ground, 0.1f, 0.1f);
    b2Body* a = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, -1.0f));
    b2Body* b = AddBody(&world, b2_dynamicBody, b2Vec2(1.5f, -1.0f));
    AddBox(a, 0.2f, 0.2f);
    AddBox(b, 0.2f, 0.2f);
    b2RevoluteJointDef pinA;
    pinA.Initialize(ground, a, b2Vec2(0.0f, 0.0f));
    pinA.collideConnected = false;
    b2Joint* jointA = world.CreateJoint(&pinA);
    b2PrismaticJointDef slide;
    slide.Initialize(ground, b, b2Vec2(1.5f, 0.0f), b2Vec2(0.0f, 1.0f));
    b2Joint* jointB = world.CreateJoint(&slide);

    JointDefs defs(a, b);
    defs.gear.joint1 = jointA;
    defs.gear.joint2 = jointB;
    // The bodies start 1.5 m apart, so a length of 1 leaves the distance joint stretched and the
    // rope taut by 0.5 m. Both then have real impulses to forget.
    defs.distance.length = 1.0f;
    defs.rope.maxLength = 1.0f;
    // The ground anchors lie 2 m above the bodies' starting positions, at y = 1 against y = -1,
    // which matches the two segment lengths set below.
    defs.pulley.groundAnchorA.Set(0.0f, 1.0f);
    defs.pulley.groundAnchorB.Set(1.5f, 1.0f);
    defs.pulley.lengthA = 2.0f;
    defs.pulley.lengthB = 2.0f;
    for (int32 type = 1; type <= 11; ++type)
    {
        SCOPED_TRACE(type);
        b2Joint* joint = world.CreateJoint(defs.Get(type));
        ASSERT_NE(joint, nullptr);
        // The velocities are set anew for each type, but the poses carry over from the previous
        // round, so later types start from wherever the bodies have come to.
        a->SetLinearVelocity(b2Vec2(1.0f, 0.5f));
        b->SetAngularVelocity(2.0f);
        StepJointWorld(world, 5);
        // Built after the steps, because the steps change both the poses to be copied and the
        // island indexes. The ground is included for the gear, whose two coupled joints are both
        // attached to it.
        JointSolverRig rig({ground, a, b}, false);
        joint->PrepareVelocityConstraints(rig.data);
        // Reactions are the accumulated impulses times the inverse step given as the argument, so
        // a zero reaction shows that the accumulated impulses are zero. Exact equality is right
        // here, as the values are reset and not solved towards zero.
        EXPECT_EQ(joint->ReactionForce(60.0f), b2Vec2(0.0f, 0.0f));
        EXPECT_EQ(joint->ReactionTorque(60.0f), 0.0f);
        world.DestroyJoint(joint);
    }
}

TEST(JointBaseTest, DumpPrintsTheDefinitionInOrder)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2Body* a = AddBody(&world, b2_staticBody, b2Vec2(0.0f, 0.0f));
    b2Body* b = AddBody(&world, b2_dynamicBody, b2Vec2(1.0f, 0.0f));
    AddCircle(b, 0.2f);
    // Dump refers to bodies by island index and to joints by m_index. Setting both by hand gives
    // the text known numbers, and no world step may come in between, since it would assign the
    // indexes again.
    a->m_islandIndex = 4;
    b->m_islandIndex = 7;
    b2RevoluteJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.collideConnected = true;
    // All the numbers in this definition are exact binary fractions, such as 0.125 and -1.5, so
    // their fifteen printed decimals carry no rounding noise and the text can be compared
    // literally.
    def.localAnchorA.Set(1.0f, 2.0f);
    def.localAnchorB.Set(-0.5f, 0.25f);
    def.referenceAngle = 0.125f;
    def.enableLimit = true;
    def.lowerAngle = -1.5f;
    def.upperAngle = 3.0f;
    def.enableMotor = false;
    def.motorSpeed = 10.0f;
    def.maxMotorTorque = 0.5f;
    b2Joint* revolute = world.CreateJoint(&def);
    revolute->m_index = 2;
    testing::internal::CaptureStdout();
    revolute->Dump();
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text, "  b2RevoluteJointDef jd;\n"
                    "  jd.bodyA = bodies[4];\n"
                    "  jd.bodyB = bodies[7];\n"
                    "  jd.collideConnected = bool(1);\n"
                    "  jd.localAnchorA.Set(1.000000000000000e+00f, 2.000000000000000e+00f);\n"
                    "  jd.localAnchorB.Set(-5.000000000000000e-01f, 2.500000000000000e-01f);\n"
                    "  jd.referenceAngle = 1.250000000000000e-01f;\n"
                    "  jd.enableLimit = bool(1);\n"
                    "  jd.lowerAngle = -1.500000000000000e+00f;\n"
                    "  jd.upperAngle = 3.000000000000000e+00f;\n"
                    "  jd.enableMotor = bool(0);\n"
                    "  jd.motorSpeed = 1.000000000000000e+01f;\n"
                    "  jd.maxMotorTorque = 5.000000000000000e-01f;\n"
                    "  joints[2] = m_world->CreateJoint(&jd);\n");

    b2MouseJointDef mouse;
    mouse.bodyA = a;
    mouse.bodyB = b;
    testing::internal::CaptureStdout();
    world.CreateJoint(&mouse)->Dump();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mouse joint dumping is not supported.\n");

    // The prismatic joint prints its motor speed before its force, unlike its definition.
    b2PrismaticJointDef slider;
    slider.bodyA = a;
    slider.bodyB = b;
    slider.maxMotorForce = 3.0f;
    slider.motorSpeed = 4.0f;
    testing::internal::CaptureStdout();
    world.CreateJoint(&slider)->Dump();
    const std::string sliderText = testing::internal::GetCapturedStdout();
    // Compares where the two names occur in the text, so the check is about order and not about
    // the exact formatting of the numbers.
    EXPECT_LT(sliderText.find("motorSpeed = 4"), sliderText.find("maxMotorForce = 3"));

    b2GearJointDef gear;
    gear.joint1 = revolute;
    // New joints go to the head of the world's list, so the head is the slider as long as no other
    // joint is created in between.
    gear.joint2 = world.GetJointList(); // the slider, created last
    gear.ratio = 2.0f;
    gear.joint2->m_index = 5;
    testing::internal::CaptureStdout();
    world.CreateJoint(&gear)->Dump();
    const std::string gearText = testing::internal::GetCapturedStdout();
    EXPECT_NE(gearText.find("  b2GearJointDef jd;\n"), std::string::npos);
    EXPECT_NE(gearText.find("  jd.joint1 = joints[2];\n  jd.joint2 = joints[5];\n  jd.ratio = 2.0"),
        std::string::npos);
}

// Each case proves first that its definition is accepted and then spoils one value, so a refusal
// can be put down to that value alone. A refused definition must return null, log one error and
// leave the joint count unchanged.
TEST(JointBaseTest, DefinitionsWithNonFiniteOrOutOfRangeValuesAreRefused)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2Body* a = AddBody(&world, b2_staticBody, b2Vec2(0.0f, 0.0f));
    b2Body* b = AddBody(&world, b2_dynamicBody, b2Vec2(1.0f, 0.0f));
    AddCircle(b, 0.2f);
    b2RevoluteJointDef pin;
    pin.Initialize(a, b, b2Vec2(0.0f, 0.0f));
    b2Joint* revolute = world.CreateJoint(&pin);
    b2DistanceJointDef distanceDef;
    distanceDef.bodyA = a;
    distanceDef.bodyB = b;
    b2Joint* distance = world.CreateJoint(&distanceDef);

    struct Case
    {
        const char* name;
        // A plain function pointer, which a lambda converts to only if it captures nothing. The
        // cases therefore cannot reach the joints created above and change just the JointDefs
        // passed to them.
        void (*spoil)(JointDefs& defs);
        int32 type;
    };
    const Case cases[] = {
        {"NaN anchor", [](JointDefs& d) { d.revolute.localAnchorA.x = kJointNaN; }, e_revoluteJoint},
        {"infinite motor speed", [](JointDefs& d) { d.prismatic.motorSpeed = INFINITY; }, e_prismaticJoint},
        {"negative length", [](JointDefs& d) { d.distance.length = -1.0f; }, e_distanceJoint},
        {"negative frequency", [](JointDefs& d) { d.distance.frequencyHz = -2.0f; }, e_distanceJoint},
        {"ratio 0", [](JointDefs& d) { d.pulley.ratio = 0.0f; }, e_pulleyJoint},
        {"negative pulley length", [](JointDefs& d) { d.pulley.lengthB = -0.5f; }, e_pulleyJoint},
        {"NaN target", [](JointDefs& d) { d.mouse.target.y = kJointNaN; }, e_mouseJoint},
        {"negative mouse force", [](JointDefs& d) { d.mouse.maxForce = -1.0f; }, e_mouseJoint},
        {"gear ratio 0", [](JointDefs& d) { d.gear.ratio = 0.0f; }, e_gearJoint},
        {"gear over a distance joint", [](JointDefs& d) { d.gear.joint2 = d.gear.joint1; d.gear.joint1 = nullptr; },
            e_gearJoint},
        {"negative wheel torque", [](JointDefs& d) { d.wheel.maxMotorTorque = -3.0f; }, e_wheelJoint},
        {"negative weld damping", [](JointDefs& d) { d.weld.dampingRatio = -0.1f; }, e_weldJoint},
        {"negative friction force", [](JointDefs& d) { d.friction.maxForce = -5.0f; }, e_frictionJoint},
        {"negative rope length", [](JointDefs& d) { d.rope.maxLength = -1.0f; }, e_ropeJoint},
        {"negative motor torque", [](JointDefs& d) { d.motor.maxTorque = -1.0f; }, e_motorJoint},
        {"NaN motor offset", [](JointDefs& d) { d.motor.linearOffset.x = kJointNaN; }, e_motorJoint},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Made anew for every case, so that one case's bad value does not leak into the next.
        JointDefs defs(a, b);
        defs.gear.joint1 = revolute;
        defs.gear.joint2 = revolute;
        ASSERT_NE(world.CreateJoint(defs.Get(c.type)), nullptr) << "the unspoiled definition is accepted";
        c.spoil(defs);
        // The gear case cannot name the distance joint from inside its lambda, so it leaves joint1
        // null as a mark. The distance joint is put in here, and the refusal is then due to its
        // type and not to a missing joint.
        if (c.type == e_gearJoint && defs.gear.joint1 == nullptr)
            defs.gear.joint1 = distance;
        // Counting starts after the accepted creation and the spoiling, so the single expected
        // error belongs to the refusal. The joint count is likewise read here, because the
        // accepted joints stay in the world from case to case.
        physics2d_test::ErrorLogCounter errors;
        const int32 count = world.GetJointCount();
        EXPECT_EQ(world.CreateJoint(defs.Get(c.type)), nullptr);
        EXPECT_EQ(errors.Errors(), 1);
        EXPECT_EQ(world.GetJointCount(), count);
    }
}

// A gear holds pointers to the two joints it couples, so it has to disappear before either of
// them. The test destroys first a coupled joint and then a body, and steps the world after each to
// show that nothing still refers to what was removed.
TEST(JointBaseTest, GearJointsGoFirstWhenAJointOrBodyTheyCoupleIsDestroyed)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    JointGoodbyes goodbyes;
    world.SetDestructionListener(&goodbyes);
    b2Body* ground = AddBody(&world, b2_staticBody, b2Vec2(0.0f, 0.0f));
    b2Body* wheel = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    b2Body* slider = AddBody(&world, b2_dynamicBody, b2Vec2(3.0f, 0.0f));
    AddCircle(wheel, 0.5f);
    AddBox(slider, 0.3f, 0.3f);
    b2RevoluteJointDef pin;
    pin.Initialize(ground, wheel, b2Vec2(0.0f, 0.0f));
    b2Joint* revolute = world.CreateJoint(&pin);
    b2PrismaticJointDef rail;
    rail.Initialize(ground, slider, b2Vec2(3.0f, 0.0f), b2Vec2(0.0f, 1.0f));
    b2Joint* prismatic = world.CreateJoint(&rail);
    b2GearJointDef gearDef;
    gearDef.joint1 = revolute;
    gearDef.joint2 = prismatic;
    gearDef.ratio = 0.5f;
    b2Joint* gears[2] = {world.CreateJoint(&gearDef), world.CreateJoint(&gearDef)};
    ASSERT_NE(gears[0], nullptr);
    // The gear takes its bodies from the second bodies of the coupled joints: the wheel from the
    // revolute joint and the slider from the prismatic one. The ground does not show up as either
    // of them.
    EXPECT_EQ(gears[0]->GetBodyA(), wheel);
    EXPECT_EQ(gears[0]->GetBodyB(), slider);
    StepJointWorld(world, 3);

    world.DestroyJoint(revolute);
    // Two announcements for three destroyed joints: the revolute joint was destroyed by request
    // and is not announced, while the gears went as a consequence. Of the four joints only the
    // prismatic one remains.
    EXPECT_EQ(goodbyes.joints.size(), 2u) << "both gears were announced";
    EXPECT_EQ(world.GetJointCount(), 1);
    EXPECT_EQ(world.GetJointList(), prismatic);
    StepJointWorld(world, 3);

    // A gear over the slider's joint goes with the slider's body.
    revolute = world.CreateJoint(&pin);
    // gearDef still held the address of the revolute joint destroyed above, so it has to be given
    // the new one before it is used again.
    gearDef.joint1 = revolute;
    b2Joint* gear = world.CreateJoint(&gearDef);
    goodbyes.joints.clear();
    world.DestroyBody(slider);
    ASSERT_EQ(goodbyes.joints.size(), 2u);
    // The order matters: the gear is announced before the prismatic joint it depends on. The
    // revolute joint is not attached to the slider and survives.
    EXPECT_EQ(goodbyes.joints[0], gear);
    EXPECT_EQ(goodbyes.joints[1], prismatic);
    EXPECT_EQ(world.GetJointCount(), 1);
    EXPECT_EQ(world.GetJointList(), revolute);
    StepJointWorld(world, 3);
    // The listener was declared after the world and is therefore destroyed before it, so it is
    // detached while both still exist.
    world.SetDestructionListener(nullptr);
}

// Walks one pair of bodies through the four families, moving b between blocks. Most blocks use
// rigs, where no collision runs, so the overlapping circles of the first block do not disturb the
// result.
TEST(JointFamilyTest, DistanceRopePulleyAndMouseEdgeCases)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2Body* a = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    b2Body* b = AddBody(&world, b2_dynamicBody, b2Vec2(0.003f, 0.0f));
    AddCircle(a, 0.2f);
    AddCircle(b, 0.2f);

    {
        SCOPED_TRACE("distance anchors within the slop have no direction and apply nothing");
        b2DistanceJointDef def;
        def.bodyA = a;
        def.bodyB = b;
        def.length = 1.0f;
        auto* joint = static_cast<b2DistanceJoint*>(world.CreateJoint(&def));
        JointSolverRig rig({a, b});
        // Body b gets a velocity along and across the line between the anchors. With a zero
        // direction the joint has no line to act on, so both components come through four
        // iterations unchanged.
        rig.velocities[1].v.Set(3.0f, 1.0f);
        rig.Solve(joint, 4);
        EXPECT_EQ(joint->GetDirection(), b2Vec2(0.0f, 0.0f));
        EXPECT_EQ(rig.velocities[1].v, b2Vec2(3.0f, 1.0f));
        EXPECT_EQ(rig.velocities[0].v, b2Vec2(0.0f, 0.0f));
        world.DestroyJoint(joint);
    }
    // Moved to 2 m for the blocks that follow. A rig built earlier would still hold the old
    // position, which is why each block builds its own.
    b->SetTransform(b2Vec2(2.0f, 0.0f), 0.0f);
    {
        SCOPED_TRACE("a soft distance joint never corrects positions");
        b2DistanceJointDef def;
        def.bodyA = a;
        def.bodyB = b;
        def.length = 1.0f;
        def.frequencyHz = 3.0f;
        def.dampingRatio = 0.5f;
        b2Joint* joint = world.CreateJoint(&def);
        JointSolverRig rig({a, b});
        rig.Solve(joint);
        EXPECT_TRUE(joint->CorrectPositions(rig.data));
        EXPECT_EQ(rig.positions[1].c, b2Vec2(2.0f, 0.0f));
        // The rigid form pulls the 1 m error back by at most the maximum correction.
        def.frequencyHz = 0.0f;
        b2Joint* rigid = world.CreateJoint(&def);
        // The same rig can be used again because the soft joint left its positions alone. Solving
        // comes first, as the position step needs the mass that preparing computes.
        rig.Solve(rigid);
        EXPECT_FALSE(rigid->CorrectPositions(rig.data));
        // The length is 2 and should be 1, but a single call removes no more than
        // b2_maxLinearCorrection. What is left is still outside the slop, hence the false result
        // above.
        EXPECT_NEAR(b2Distance(rig.positions[0].c, rig.positions[1].c), 2.0f - b2_maxLinearCorrection, 1e-5f);
        world.DestroyJoint(joint);
        world.DestroyJoint(rigid);
    }
    {
        SCOPED_TRACE("a slack rope lets the bodies part at up to gap / h");
        b2RopeJointDef def;
        def.bodyA = a;
        def.bodyB = b;
        def.localAnchorA.SetZero();
        def.localAnchorB.SetZero();
        def.maxLength = 3.0f; // 1 m of slack
        auto* joint = static_cast<b2RopeJoint*>(world.CreateJoint(&def));
        // The speed at which the 1 m of slack is used up in exactly one step. Anything slower, or
        // moving together, cannot stretch the rope within the step and must be left alone.
        const float gapSpeed = 1.0f / kStepDt;
        struct Speed
        {
            float apart;
            float expected;
        };
        for (const Speed& s : {Speed{0.5f * gapSpeed, 0.5f * gapSpeed}, Speed{-20.0f, -20.0f}})
        {
            JointSolverRig rig({a, b});
            rig.velocities[1].v.Set(s.apart, 0.0f);
            rig.Solve(joint, 4);
            EXPECT_EQ(joint->GetLimitState(), 0);
            EXPECT_NEAR(rig.velocities[1].v.x - rig.velocities[0].v.x, s.expected, 1e-3f);
            EXPECT_EQ(joint->GetImpulse(), 0.0f);
        }
        JointSolverRig rig({a, b});
        // Twice the permitted speed. The rope takes away the excess over gap / h and no more, so
        // the bodies end the step with the rope just taut rather than being stopped early. The
        // impulse is negative because a rope can only pull.
        rig.velocities[1].v.Set(2.0f * gapSpeed, 0.0f);
        rig.Solve(joint, 4);
        EXPECT_NEAR(rig.velocities[1].v.x - rig.velocities[0].v.x, gapSpeed, 1e-2f) << "only the gap is closed";
        EXPECT_LT(joint->GetImpulse(), 0.0f);
        EXPECT_TRUE(joint->CorrectPositions(rig.data));

        // A rope whose anchors meet sits the step out.
        b->SetTransform(b2Vec2(0.004f, 0.0f), 0.0f);
        JointSolverRig close({a, b});
        close.velocities[1].v.Set(500.0f, 0.0f);
        close.Solve(joint, 2);
        EXPECT_EQ(joint->GetImpulse(), 0.0f);
        EXPECT_EQ(joint->m_mass, 0.0f);
        EXPECT_EQ(close.velocities[1].v.x, 500.0f);
        world.DestroyJoint(joint);
        // Put back to 2 m, the distance the pulley and mouse blocks below count on.
        b->SetTransform(b2Vec2(2.0f, 0.0f), 0.0f);
    }
    {
        SCOPED_TRACE("a pulley segment shorter than ten slops loses its direction");
        b2PulleyJointDef def;
        def.bodyA = a;
        def.bodyB = b;
        def.localAnchorA.SetZero();
        def.localAnchorB.SetZero();
        // The limit is ten times b2_linearSlop, 0.05 m, and the two segments lie on either side of
        // it: 0.049 gets a zero direction and 0.051 keeps one.
        def.groundAnchorA.Set(0.0f, 0.049f); // 0.049 above A
        def.groundAnchorB.Set(2.0f, 0.051f); // 0.051 above B
        def.lengthA = 0.049f;
        def.lengthB = 0.051f;
        def.ratio = 1.0f;
        auto* joint = static_cast<b2PulleyJoint*>(world.CreateJoint(&def));
        // The constant is lengthA + ratio * lengthB, here 0.049 + 1 * 0.051 = 0.1.
        EXPECT_FLOAT_EQ(joint->GetConstant(), 0.1f);
        JointSolverRig rig({a, b});
        rig.Solve(joint);
        EXPECT_EQ(joint->GetDirectionA(), b2Vec2(0.0f, 0.0f));
        // The direction runs from the ground anchor to the body, and body b hangs below its
        // anchor, so it is (0, -1).
        EXPECT_NEAR(joint->GetDirectionB().y, -1.0f, 1e-6f);
        world.DestroyJoint(joint);
    }
    {
        SCOPED_TRACE("mouse joint: frequency 0 is 0.0001, body B keeps 98 % of its spin, force 0 holds nothing");
        b2MouseJointDef def;
        def.bodyA = a;
        def.bodyB = b;
        def.target.Set(3.0f, 1.0f);
        def.maxForce = 1000.0f;
        def.frequencyHz = 0.0f;
        b2Joint* zero = world.CreateJoint(&def);
        def.frequencyHz = 0.0001f;
        b2Joint* tiny = world.CreateJoint(&def);
        // One rig per joint, so that neither sees the other's impulses. Both list the bodies in
        // the same order, so the indexes written by the second rig also suit the first.
        JointSolverRig rigZero({a, b});
        JointSolverRig rigTiny({a, b});
        rigZero.velocities[1].w = 2.0f;
        rigTiny.velocities[1].w = 2.0f;
        zero->PrepareVelocityConstraints(rigZero.data);
        tiny->PrepareVelocityConstraints(rigTiny.data);
        // Preparing alone damps the spin: 2.0 * 0.98 = 1.96, before any velocity iteration has
        // run.
        EXPECT_FLOAT_EQ(rigZero.velocities[1].w, 1.96f);
        for (int i = 0; i < 3; ++i)
        {
            zero->ApplyVelocityConstraints(rigZero.data);
            tiny->ApplyVelocityConstraints(rigTiny.data);
        }
        // Exact equality holds only if frequency 0 is replaced by 0.0001 before anything is
        // computed from it; a result that was merely close would point to a different path.
        EXPECT_EQ(rigZero.velocities[1].v, rigTiny.velocities[1].v);
        EXPECT_TRUE(zero->CorrectPositions(rigZero.data));

        def.frequencyHz = 5.0f;
        def.maxForce = 0.0f;
        auto* held = static_cast<b2MouseJoint*>(world.CreateJoint(&def));
        JointSolverRig rig({a, b});
        rig.Solve(held, 4);
        EXPECT_EQ(held->GetImpulse(), b2Vec2(0.0f, 0.0f));
        EXPECT_EQ(rig.velocities[1].v, b2Vec2(0.0f, 0.0f));
        held->MoveOrigin(b2Vec2(1.0f, 1.0f));
        // Moving the origin by (1, 1) subtracts that offset from the target: (3, 1) becomes (2,
        // 0).
        EXPECT_EQ(held->GetTarget(), b2Vec2(2.0f, 0.0f));
        world.DestroyJoint(zero);
        world.DestroyJoint(tiny);
        world.DestroyJoint(held);
    }
    {
        SCOPED_TRACE("the reaction torque of all four is 0");
        JointDefs defs(a, b);
        for (int32 type : {e_distanceJoint, e_ropeJoint, e_pulleyJoint, e_mouseJoint})
        {
            b2Joint* joint = world.CreateJoint(defs.Get(type));
            // Spin and linear motion together give each joint something to resist, so a zero
            // torque is not just the result of a body at rest.
            b->SetAngularVelocity(5.0f);
            b->SetLinearVelocity(b2Vec2(1.0f, -2.0f));
            StepJointWorld(world, 3);
            EXPECT_EQ(joint->ReactionTorque(60.0f), 0.0f) << type;
            world.DestroyJoint(joint);
        }
    }
}

// Uses a fresh body in each block. Destroying that body also destroys its joint, so the joint
// pointer of a block is dead once the block has ended.
TEST(JointFamilyTest, RevolutePrismaticAndWheelEdgeCases)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2Body* ground = AddBody(&world, b2_staticBody, b2Vec2(0.0f, 0.0f));
    {
        SCOPED_TRACE("revolute limits closer than 0.06981318 are equal limits and hold both ways");
        b2Body* arm = AddBody(&world, b2_dynamicBody, b2Vec2(1.0f, 0.0f));
        AddBox(arm, 0.5f, 0.05f);
        b2RevoluteJointDef def;
        def.Initialize(ground, arm, b2Vec2(0.0f, 0.0f));
        def.enableLimit = true;
        def.lowerAngle = -0.03f;
        // The range is 0.0398 + 0.03 = 0.0698, just under the threshold of twice the angular slop.
        // With 0.0399 further down it is 0.0699, just over it, and the same definition gives two
        // separate limits.
        def.upperAngle = 0.0398f;
        auto* joint = static_cast<b2RevoluteJoint*>(world.CreateJoint(&def));
        // Spins the arm each way in turn. A one-sided limit would let one of the two directions
        // go, while equal limits resist both, and gravity as well.
        for (float spin : {-4.0f, 4.0f})
        {
            arm->SetAngularVelocity(spin);
            StepJointWorld(world, 30);
            EXPECT_EQ(joint->GetLimitState(), e_equalLimits);
            EXPECT_NEAR(joint->GetJointAngle(), -0.03f, 0.04f) << spin;
        }
        // Just wider than the threshold, the two limits are separate.
        world.DestroyJoint(joint);
        def.upperAngle = 0.0399f;
        joint = static_cast<b2RevoluteJoint*>(world.CreateJoint(&def));
        // Angle 0 lies between -0.03 and 0.0399, so the wider joint starts inside its range and
        // not at a bound.
        arm->SetTransform(arm->GetPosition(), 0.0f);
        StepJointWorld(world, 1);
        EXPECT_NE(joint->GetLimitState(), e_equalLimits);
        world.DestroyBody(arm);
    }
    {
        SCOPED_TRACE("the limit impulse resets when the angle moves to the other limit");
        b2Body* arm = AddBody(&world, b2_dynamicBody, b2Vec2(1.0f, 0.0f));
        AddBox(arm, 0.5f, 0.05f);
        b2RevoluteJointDef def;
        def.Initialize(ground, arm, b2Vec2(0.0f, 0.0f));
        def.enableLimit = true;
        def.lowerAngle = -0.5f;
        def.upperAngle = 0.5f;
        auto* joint = static_cast<b2RevoluteJoint*>(world.CreateJoint(&def));
        // Writes the state a previous step would have left behind: resting on the lower limit with
        // an impulse of 7. Only preparing follows, because a velocity iteration would change the
        // impulse.
        joint->m_limitState = e_atLowerLimit;
        joint->m_impulse.z = 7.0f;
        arm->SetTransform(arm->GetPosition(), -0.6f);
        JointSolverRig stay({ground, arm});
        joint->PrepareVelocityConstraints(stay.data);
        EXPECT_EQ(joint->GetLimitState(), e_atLowerLimit);
        EXPECT_EQ(joint->GetImpulse().z, 7.0f) << "kept at the same limit";
        // From -0.6, beyond the lower limit of -0.5, straight to 0.6, beyond the upper one. An
        // impulse kept from the lower limit would push the wrong way here, so it has to be
        // dropped.
        arm->SetTransform(arm->GetPosition(), 0.6f);
        JointSolverRig cross({ground, arm});
        joint->PrepareVelocityConstraints(cross.data);
        EXPECT_EQ(joint->GetLimitState(), e_atUpperLimit);
        EXPECT_EQ(joint->GetImpulse().z, 0.0f);
        world.DestroyBody(arm);
    }
    {
        SCOPED_TRACE("a revolute joint between fixed-rotation bodies ignores its motor and limit");
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.fixedRotation = true;
        bd.position.Set(1.0f, 0.0f);
        b2Body* block = world.CreateBody(&bd);
        AddBox(block, 0.2f, 0.2f);
        b2RevoluteJointDef def;
        def.Initialize(ground, block, b2Vec2(0.0f, 0.0f));
        def.enableLimit = true;
        // The joint angle is 0, below this lower limit, and the motor has ample torque. Either
        // would act if the bodies could turn; with no inverse inertia on either side there is no
        // angular mass to act on.
        def.lowerAngle = 0.2f;
        def.upperAngle = 0.5f;
        def.enableMotor = true;
        def.motorSpeed = 3.0f;
        def.maxMotorTorque = 100.0f;
        auto* joint = static_cast<b2RevoluteJoint*>(world.CreateJoint(&def));
        JointSolverRig rig({ground, block});
        rig.Solve(joint, 4);
        EXPECT_EQ(joint->GetLimitState(), e_inactiveLimit);
        EXPECT_EQ(joint->GetMotorImpulse(), 0.0f);
        EXPECT_EQ(rig.velocities[1].w, 0.0f);
        world.DestroyBody(block);
    }
    {
        SCOPED_TRACE("a zero-length prismatic axis is kept and its rows have no lever arms");
        b2Body* block = AddBody(&world, b2_dynamicBody, b2Vec2(1.0f, 1.0f));
        AddBox(block, 0.2f, 0.2f);
        b2PrismaticJointDef def;
        def.Initialize(ground, block, b2Vec2(1.0f, 1.0f), b2Vec2(0.0f, 0.0f));
        auto* joint = static_cast<b2PrismaticJoint*>(world.CreateJoint(&def));
        // Normalising a zero vector must not divide by its length. The axis stays (0, 0), so every
        // term projected on it, or on its perpendicular, is zero too.
        EXPECT_EQ(joint->GetLocalXAxis(), b2Vec2(0.0f, 0.0f));
        JointSolverRig rig({ground, block});
        rig.velocities[1] = b2Velocity{b2Vec2(1.0f, 2.0f), 1.5f};
        rig.Solve(joint, 2);
        EXPECT_EQ(joint->m_a1, 0.0f);
        EXPECT_EQ(joint->m_a2, 0.0f);
        EXPECT_EQ(joint->m_s1, 0.0f);
        EXPECT_EQ(joint->m_s2, 0.0f);
        EXPECT_TRUE(std::isfinite(rig.velocities[1].v.x) && std::isfinite(rig.velocities[1].w));
        world.DestroyBody(block);
    }
    {
        SCOPED_TRACE("the wheel position lock never warm-starts and holds its coordinate within the slop");
        b2Body* box = AddBody(&world, b2_dynamicBody, b2Vec2(2.0f, 3.0f));
        AddBox(box, 0.3f, 0.3f);
        b2WheelJointDef def;
        def.collideConnected = true;
        def.SetFromWorldAnchorAndAxis(ground, box, box->GetWorldCenter(), b2Vec2(0.0f, 1.0f));
        // Frequency 0 switches the spring along the axis off, and the damping ratio set next has
        // no effect. What remains is the row that keeps the box on the vertical line x = 2.
        def.frequencyHz = 0.0f;
        def.dampingRatio = 0.7f;
        auto* joint = static_cast<b2WheelJoint*>(world.CreateJoint(&def));
        box->SetLinearVelocity(b2Vec2(4.0f, 2.0f));
        box->SetAngularVelocity(3.0f);
        for (int i = 0; i < 60; ++i)
        {
            StepJointWorld(world);
            // Checked after every step and not just at the end, so a brief excursion from the line
            // cannot go unnoticed.
            ASSERT_NEAR(box->GetPosition().x, 2.0f, b2_linearSlop) << i;
        }
        // With no spring the box follows y = 3 + 2t - 5t^2, which falls below 2 after about 0.69
        // s.
        EXPECT_LT(box->GetPosition().y, 2.0f) << "free along the line";
        EXPECT_EQ(joint->ReactionTorque(60.0f), 0.0f) << "no motor, no torque";
        JointSolverRig rig({ground, box}, true);
        // This rig allows warm starting, so an impulse kept from the 60 steps would change the
        // velocity during preparing. It stays at 5, which shows that the lock starts each step
        // from zero.
        rig.velocities[1].v.Set(5.0f, 0.0f);
        joint->PrepareVelocityConstraints(rig.data);
        EXPECT_EQ(joint->GetLineImpulse(), 0.0f);
        EXPECT_EQ(rig.velocities[1].v.x, 5.0f) << "nothing carried over from the last step";

        joint->m_enableMotor = true;
        joint->m_maxMotorTorque = 10.0f;
        joint->m_motorSpeed = 20.0f;
        StepJointWorld(world);
        EXPECT_NE(joint->GetMotorImpulse(), 0.0f);
        // The torque is the motor impulse times the inverse step. The line force adds nothing to
        // it, which is why it read exactly zero before the motor was switched on.
        EXPECT_FLOAT_EQ(joint->ReactionTorque(60.0f), 60.0f * joint->GetMotorImpulse());
        world.DestroyBody(box);
    }
}

// Bodies a and b have fixed rotation and thus no inverse inertia, which drives the two weld blocks
// into their degenerate angular cases. Bodies c and d, added later, can turn.
TEST(JointFamilyTest, WeldFrictionMotorAndGearEdgeCases)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    bd.fixedRotation = true;
    b2Body* a = world.CreateBody(&bd);
    bd.position.Set(1.0f, 0.0f);
    b2Body* b = world.CreateBody(&bd);
    AddBox(a, 0.2f, 0.2f);
    AddBox(b, 0.2f, 0.2f);
    {
        SCOPED_TRACE("a soft weld between fixed-rotation bodies has no angular row and holds the point");
        b2WeldJointDef def;
        def.bodyA = a;
        def.bodyB = b;
        // The bodies are 1 m apart, so both anchors fall on the same world point, x = 0.5, and the
        // weld starts without any error.
        def.localAnchorA.Set(0.5f, 0.0f);
        def.localAnchorB.Set(-0.5f, 0.0f);
        def.frequencyHz = 4.0f;
        def.dampingRatio = 0.5f;
        auto* joint = static_cast<b2WeldJoint*>(world.CreateJoint(&def));
        b->SetLinearVelocity(b2Vec2(2.0f, 1.0f));
        StepJointWorld(world, 30);
        EXPECT_EQ(joint->GetAngularMass(), 0.0f);
        EXPECT_LT(b2Distance(joint->WorldAnchorA(), joint->WorldAnchorB()), b2_linearSlop);
        world.DestroyJoint(joint);
    }
    {
        SCOPED_TRACE("a rigid weld that cannot rotate (k33 = 0) corrects the point; its angle error decides success");
        b2WeldJointDef def;
        def.bodyA = a;
        def.bodyB = b;
        def.localAnchorA.Set(0.5f, 0.0f);
        def.localAnchorB.Set(-0.5f, 0.0f);
        struct Angle
        {
            float error;
            bool success;
        };
        // The values enclose the angular slop of 2 degrees, about 0.03491 rad: 0.0349 still counts
        // as success and 0.0350 does not.
        for (const Angle& c : {Angle{0.03f, true}, Angle{0.0349f, true}, Angle{0.0350f, false}, Angle{0.1f, false}})
        {
            // Both bodies stand at angle 0 and the error is angle B - angle A - reference, so a
            // reference of -0.03 yields an error of +0.03.
            def.referenceAngle = -c.error;
            b2Joint* joint = world.CreateJoint(&def);
            JointSolverRig rig({a, b});
            // Lines the anchors up exactly, whatever drift the previous block left. With no point
            // error, the angle alone decides the result.
            rig.positions[1].c = rig.positions[0].c + b2Vec2(1.0f, 0.0f);
            rig.Solve(joint);
            EXPECT_EQ(joint->CorrectPositions(rig.data), c.success) << c.error;
            EXPECT_EQ(rig.positions[1].a, rig.positions[0].a);
            world.DestroyJoint(joint);
        }
        b2Joint* joint = world.CreateJoint(&def);
        JointSolverRig rig({a, b});
        rig.positions[1].c.Set(1.2f, 0.1f);
        rig.Solve(joint);
        joint->CorrectPositions(rig.data);
        // One pass is enough because nothing can turn: the point error then depends linearly on
        // the positions, and solving it leaves the bodies at their offset of (1, 0).
        EXPECT_NEAR(rig.positions[1].c.x - rig.positions[0].c.x, 1.0f, 1e-5f);
        EXPECT_NEAR(rig.positions[1].c.y - rig.positions[0].c.y, 0.0f, 1e-5f);
        world.DestroyJoint(joint);
    }
    b2Body* c = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 3.0f));
    b2Body* d = AddBody(&world, b2_dynamicBody, b2Vec2(2.0f, 3.5f));
    AddBox(c, 0.2f, 0.2f);
    AddBox(d, 0.2f, 0.2f);
    {
        SCOPED_TRACE("friction and motor joints never move positions; friction with no limits does nothing");
        b2FrictionJointDef friction;
        friction.bodyA = c;
        friction.bodyB = d;
        b2MotorJointDef motor;
        motor.bodyA = c;
        motor.bodyB = d;
        motor.maxForce = 100.0f;
        motor.maxTorque = 100.0f;
        for (const b2JointDef* def : {static_cast<const b2JointDef*>(&friction), static_cast<const b2JointDef*>(&motor)})
        {
            b2Joint* joint = world.CreateJoint(def);
            JointSolverRig rig({c, d});
            rig.velocities[1] = b2Velocity{b2Vec2(1.0f, -1.0f), 2.0f};
            rig.Solve(joint, 3);
            const std::vector<b2Position> before = rig.positions;
            EXPECT_TRUE(joint->CorrectPositions(rig.data));
            EXPECT_EQ(rig.positions[1].c, before[1].c);
            EXPECT_EQ(rig.positions[1].a, before[1].a);
            // The loop holds base pointers, so the friction pass is recognised by address. Its
            // maximum force and torque were left at their defaults, which clamp each impulse to
            // zero; the motor joint has limits and does change the velocities.
            if (def == &friction)
            {
                EXPECT_EQ(rig.velocities[1].v, b2Vec2(1.0f, -1.0f));
                EXPECT_EQ(rig.velocities[1].w, 2.0f);
            }
            world.DestroyJoint(joint);
        }
        friction.maxForce = 1000.0f;
        friction.maxTorque = 1000.0f;
        b2Joint* strong = world.CreateJoint(&friction);
        JointSolverRig rig({c, d});
        rig.velocities[1] = b2Velocity{b2Vec2(1.0f, -1.0f), 2.0f};
        rig.Solve(strong, 8);
        // Friction works on relative motion, so the bodies come to share a spin. Neither has to
        // come to rest, hence the comparison with body c and not with zero.
        EXPECT_NEAR(rig.velocities[1].w, rig.velocities[0].w, 1e-4f) << "strong friction stops the relative spin";
        world.DestroyJoint(strong);
    }
    {
        SCOPED_TRACE("a motor joint with correction factor 0 only matches velocities");
        b2MotorJointDef motor;
        motor.bodyA = c;
        motor.bodyB = d;
        // The wanted offset is (1, 0) while the bodies stand at (2, 0.5). With factor 0 this error
        // has to be ignored, and only the velocity given to c is shared with d.
        motor.linearOffset.Set(1.0f, 0.0f);
        motor.maxForce = 1000.0f;
        motor.maxTorque = 1000.0f;
        motor.correctionFactor = 0.0f;
        b2Joint* joint = world.CreateJoint(&motor);
        c->SetLinearVelocity(b2Vec2(0.5f, 0.0f));
        const b2Vec2 offsetBefore = d->GetPosition() - c->GetPosition();
        StepJointWorld(world, 30);
        EXPECT_NEAR(d->GetLinearVelocity().x, c->GetLinearVelocity().x, 1e-3f);
        const b2Vec2 offsetAfter = d->GetPosition() - c->GetPosition();
        EXPECT_NEAR(offsetAfter.x, offsetBefore.x, 1e-2f) << "the pose error is never reduced";
        EXPECT_NEAR(offsetAfter.y, offsetBefore.y, 1e-2f);
        world.DestroyJoint(joint);
        // The factor is the share of the pose error turned into velocity in one step. At 0.3 the
        // error shrinks to about 0.7 of itself per step while the force limit allows it, so 120
        // steps leave practically nothing.
        motor.correctionFactor = 0.3f;
        joint = world.CreateJoint(&motor);
        StepJointWorld(world, 120);
        EXPECT_NEAR((d->GetPosition() - c->GetPosition()).x, 1.0f, 0.05f) << "with a correction factor it is";
        world.DestroyJoint(joint);
    }
    {
        SCOPED_TRACE("a gear's position step always succeeds");
        b2Body* ground = AddBody(&world, b2_staticBody, b2Vec2(0.0f, -5.0f));
        b2Body* wheel = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, -5.0f));
        AddCircle(wheel, 0.5f);
        b2Body* rack = AddBody(&world, b2_dynamicBody, b2Vec2(3.0f, -5.0f));
        AddBox(rack, 0.3f, 0.3f);
        b2RevoluteJointDef pin;
        pin.Initialize(ground, wheel, wheel->GetPosition());
        b2PrismaticJointDef rail;
        rail.Initialize(ground, rack, rack->GetPosition(), b2Vec2(1.0f, 0.0f));
        b2GearJointDef gearDef;
        gearDef.joint1 = world.CreateJoint(&pin);
        gearDef.joint2 = world.CreateJoint(&rail);
        gearDef.ratio = 1.0f;
        b2Joint* gear = world.CreateJoint(&gearDef);
        // Turned after the gear was created, when the gear had already fixed its constant from the
        // untouched pose. With ratio 1 the coupling is now off by 1, and the rig built next picks
        // up the new angle.
        wheel->SetTransform(wheel->GetPosition(), 1.0f); // a large coupling error
        JointSolverRig rig({ground, wheel, rack});
        rig.Solve(gear);
        EXPECT_TRUE(gear->CorrectPositions(rig.data));
        // Entry 2 is the rack, by the order of the rig. The true result above therefore does not
        // mean that there was nothing to correct.
        EXPECT_NE(rig.positions[2].c.x, 3.0f) << "the step still corrected the rack";
    }
}

TEST(JointRigTest, RevolutePendulumSwingsWithTheSmallAnglePeriod)
{
    // Length 1 m, a small bob, released at 0.05 rad: T = 2 pi sqrt(L / g).
    const float g = 10.0f;
    b2World world(b2Vec2(0.0f, -g));
    b2Body* pivot = AddBody(&world, b2_staticBody, b2Vec2(0.0f, 0.0f));
    const float angle = 0.05f;
    // On the unit circle around the pivot, 0.05 rad from straight down. The bob's own inertia and
    // the finite swing lengthen the period by far less than the 1 % allowed.
    b2Body* bob = AddBody(&world, b2_dynamicBody, b2Vec2(std::sin(angle), -std::cos(angle)));
    AddCircle(bob, 0.01f);
    b2RevoluteJointDef def;
    def.Initialize(pivot, bob, b2Vec2(0.0f, 0.0f));
    world.CreateJoint(&def);
    const float dt = kStepDt;
    float previousX = bob->GetPosition().x;
    std::vector<float> crossings;
    // The fifth crossing comes 2.25 periods after release, at about 4.47 s. The bound on i only
    // ends the loop if the pendulum does not swing.
    for (int i = 1; i <= 60 * 6 && crossings.size() < 5; ++i)
    {
        world.Step(8, 3, dt);
        const float x = bob->GetPosition().x;
        // Differing signs also ensure that previousX - x below is not zero. Going from 0.01 to
        // -0.03, for example, puts the crossing a quarter of the way into the step.
        if ((previousX > 0.0f) != (x > 0.0f))
        {
            // Linear interpolation of the time of the sign change.
            const float t = dt * (static_cast<float>(i - 1) + previousX / (previousX - x));
            crossings.push_back(t);
        }
        previousX = x;
    }
    ASSERT_EQ(crossings.size(), 5u);
    // Crossings are half a period apart, so from the first to the fifth there are four halves, or
    // two periods. Averaging over both evens out the interpolation error.
    const float period = (crossings[4] - crossings[0]) / 2.0f;
    const float expected = 2.0f * 3.14159265f * std::sqrt(1.0f / g);
    // The closed form gives 2 pi sqrt(1 / 10), about 1.987 s, so the tolerance is roughly 0.02 s.
    EXPECT_NEAR(period, expected, 0.01f * expected);
}

TEST(JointRigTest, PrismaticLimitStopsAtItsBoundWithinTheSlop)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2Body* ground = AddBody(&world, b2_staticBody, b2Vec2(0.0f, 0.0f));
    b2Body* slider = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    AddBox(slider, 0.25f, 0.25f);
    b2PrismaticJointDef def;
    def.Initialize(ground, slider, b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 1.0f));
    def.enableLimit = true;
    def.lowerTranslation = -1.5f;
    def.upperTranslation = 2.0f;
    auto* joint = static_cast<b2PrismaticJoint*>(world.CreateJoint(&def));
    float lowest = 0.0f;
    for (int i = 0; i < 180; ++i)
    {
        StepJointWorld(world);
        // Keeps the deepest point over the whole fall. The final position alone would hide an
        // overshoot that was corrected again later.
        lowest = std::min(lowest, joint->GetJointTranslation());
    }
    EXPECT_EQ(joint->GetLimitState(), e_atLowerLimit);
    EXPECT_GE(lowest, -1.5f - b2_linearSlop - 1e-4f);
    EXPECT_NEAR(joint->GetJointTranslation(), -1.5f, b2_linearSlop);
    EXPECT_NEAR(slider->GetPosition().x, 0.0f, b2_linearSlop) << "no motion across the axis";
    // Launched upwards it stops at the upper bound.
    slider->SetLinearVelocity(b2Vec2(0.0f, 20.0f));
    // Below every translation the slider can have, so the first step already replaces it.
    float highest = -10.0f;
    for (int i = 0; i < 30; ++i)
    {
        StepJointWorld(world);
        highest = std::max(highest, joint->GetJointTranslation());
    }
    EXPECT_LE(highest, 2.0f + b2_linearSlop + 1e-4f);
}

TEST(JointRigTest, GearOfRatioTwoTurnsItsSecondJointAtHalfTheRate)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2Body* ground = AddBody(&world, b2_staticBody, b2Vec2(0.0f, 0.0f));
    b2Body* first = AddBody(&world, b2_dynamicBody, b2Vec2(0.0f, 0.0f));
    b2Body* second = AddBody(&world, b2_dynamicBody, b2Vec2(3.0f, 0.0f));
    AddCircle(first, 1.0f);
    AddCircle(second, 0.5f);
    b2RevoluteJointDef pin;
    pin.Initialize(ground, first, first->GetPosition());
    pin.enableMotor = true;
    pin.motorSpeed = 2.0f;
    pin.maxMotorTorque = 1000.0f;
    auto* joint1 = static_cast<b2RevoluteJoint*>(world.CreateJoint(&pin));
    pin.Initialize(ground, second, second->GetPosition());
    // The definition is reused from the first joint, so its motor has to be switched off. The
    // second wheel may be turned by the gear alone.
    pin.enableMotor = false;
    auto* joint2 = static_cast<b2RevoluteJoint*>(world.CreateJoint(&pin));
    b2GearJointDef gear;
    gear.joint1 = joint1;
    gear.joint2 = joint2;
    gear.ratio = 2.0f;
    ASSERT_NE(world.CreateJoint(&gear), nullptr);
    StepJointWorld(world, 90);
    // Makes sure the driven wheel really turned; two wheels at rest would satisfy the ratio check
    // as well.
    ASSERT_GT(std::abs(joint1->GetJointAngle()), 1.0f);
    // coordinate 1 + 2 x coordinate 2 stays constant.
    EXPECT_NEAR(joint2->GetJointAngle(), -0.5f * joint1->GetJointAngle(), 1e-3f);
    // The same relation for the rates: with the sum constant, a first wheel turning at 2 rad/s
    // goes with a second one at -1 rad/s.
    EXPECT_NEAR(second->GetAngularVelocity(), -0.5f * first->GetAngularVelocity(), 0.02f);
}

TEST(JointRigTest, RevoluteChainsFollowTheReferenceLibrary)
{
    const box2d_oracle::Scene scene = box2d_oracle::ChainScene(3, 10);
    box2d_oracle::World reference(scene);
    b2World world(b2Vec2(scene.gravity.x, scene.gravity.y));
    const std::vector<b2Body*> bodies = physics2d_test::BuildScene(&world, scene);
    // Three chains of ten joints each. A joint refused while the scene was built would show up
    // here, before the comparison.
    ASSERT_EQ(world.GetJointCount(), 30);
    float lowestEnd = 20.0f;
    for (int i = 0; i < 120; ++i)
    {
        world.Step(8, 3, kStepDt);
        // Takes the step length first and the iteration counts after it, the reverse of
        // b2World::Step above. Both worlds must get the same values, or they drift apart for
        // reasons unrelated to the joints.
        reference.Step(kStepDt, 8, 3);
        lowestEnd = std::min(lowestEnd, bodies[10]->GetPosition().y);
    }
    float worst = 0.0f;
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        const box2d_oracle::BodyState expected = reference.State(static_cast<int>(i));
        const b2Vec2 p = bodies[i]->GetPosition();
        // Bodies are matched by index, so both worlds have to create them in scene order. Only the
        // largest position error after the last step is kept, and differences from earlier steps
        // have had time to build up in it.
        worst = std::max(worst, b2Distance(p, b2Vec2(expected.pose.x, expected.pose.y)));
    }
    EXPECT_LT(worst, 1e-3f);
    // The chains really swung: the last link of the first chain went well below its start.
    EXPECT_LT(lowestEnd, 17.0f);
}

// 2D physics manager: world set-up and the systems it registers, the step's refusals and order,
// write-back by depth and the kinematic-follows-parent rule, the non-finite reset, transform
// sync with auto-sync seen by a raycast, interpolation and extrapolation on a fake clock, joint
// breaks, and the module's start-up hooks.
#include <cmath>
#include <limits>

#include "Modules/Physics2D/Engine/b2Joint.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Tests/Modules/Physics2D/Physics2DComponentTestSupport.h"

using namespace Physics2DComponentTest;

namespace
{
class PhysicsManager2DTest : public Physics2DFixture
{
};

// A quaternion holds half the angle: 0.5 rad gives z = 0.2474 and w = 0.9689.
Quaternionf AboutZ(float radians)
{
    return Quaternionf(0.0f, 0.0f, std::sin(radians * 0.5f), std::cos(radians * 0.5f));
}

TEST_F(PhysicsManager2DTest, CreateWorldRegistersTheSevenSystemsAndDestroyUndoesThem)
{
    // The first four names stand in the order of the rigidbody system index, 0 to 3; the fifth
    // belongs to the collider system.
    const char* const kNames[5] = {"m_RigidbodyTransformChangeSystemHandle_T", "m_RigidbodyTransformChangeSystemHandle_R",
        "m_RigidbodyTransformChangeSystemHandle_S", "m_RigidbodyTransformChangeSystemHandle_Anim",
        "m_ColliderTransformChangeSystemHandle_TRS"};
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_GE(m_Manager->GetRigidbodySystem(i), 0);
        EXPECT_STREQ(m_Dispatch.GetSystemName(m_Manager->GetRigidbodySystem(i)), kNames[i]);
    }
    EXPECT_STREQ(m_Dispatch.GetSystemName(m_Manager->GetColliderSystem()), kNames[4]);
    EXPECT_LT(m_Manager->GetRigidbodySystem(3), m_Manager->GetColliderSystem()) << "registered in order";
    // The whole mask is compared, not just one bit, so the fourth rigidbody system must be the
    // sole one interested in this change type.
    EXPECT_EQ(m_Dispatch.GetSystemsInterestedInChangeTypes(64), 1ull << m_Manager->GetRigidbodySystem(3));
    EXPECT_LT(m_Manager->GetRigidbodyHierarchySystem(), m_Manager->GetColliderHierarchySystem());
    EXPECT_TRUE(m_Manager->IsWorldEmpty());
    EXPECT_EQ(m_Manager->GetGroundBody()->GetType(), physics2d::b2_staticBody);

    // The masks are built before DestroyWorld because the handles are then set to -1, which cannot
    // be used as a shift.
    const uint32_t ours = (1u << m_Manager->GetRigidbodyHierarchySystem()) | (1u << m_Manager->GetColliderHierarchySystem());
    uint64_t changeSystems = 1ull << m_Manager->GetColliderSystem();
    for (int i = 0; i < 4; ++i)
        changeSystems |= 1ull << m_Manager->GetRigidbodySystem(i);
    m_Manager->DestroyWorld();
    EXPECT_EQ(m_Manager->GetWorld(), nullptr);
    EXPECT_EQ(m_Manager->GetRigidbodySystem(0), -1);
    EXPECT_EQ(m_Dispatch.GetSystemsInterestedInChangeTypes(1 | 2 | 4 | 64) & changeSystems, 0ull);
    EXPECT_EQ(m_HierarchyDispatch.GetRegisteredSystems() & ours, 0u);
    // With no world at all the manager still counts as empty, so callers need not test for a world
    // first.
    EXPECT_TRUE(m_Manager->IsWorldEmpty());
    m_Manager->CreateWorld(physics2d::b2Vec2(0.0f, 0.0f));

    // Recreate only replaces an empty world, with the settings' gravity.
    m_Settings->GetValues().gravity = Vector2f(0.0f, -3.0f);
    // The world just created had zero gravity, so -3 can only have come from the settings.
    m_Manager->RecreateWorld();
    EXPECT_EQ(m_Manager->GetWorld()->GetGravity().y, -3.0f);
    MakeDynamicBox("box", 0.0f, 0.0f);
    // Keeps the address so the second call can be seen to do nothing: a world that holds a body is
    // left in place.
    physics2d::b2World* world = m_Manager->GetWorld();
    m_Manager->RecreateWorld();
    EXPECT_EQ(m_Manager->GetWorld(), world);
}

TEST_F(PhysicsManager2DTest, SimulateRefusesBadStepsAndReentry)
{
    // The check for an empty world comes ahead of the check of the time, so even a negative step
    // succeeds here.
    EXPECT_TRUE(m_Manager->Simulate(-1.0f)) << "an empty world needs no step";
    Rigidbody2D* body = nullptr;
    GameObject* a = MakeDynamicBox("a", 0.0f, 0.0f, &body);
    MakeDynamicBox("b", 0.9f, 0.0f);
    ObjectModelTest::RecordingComponent* receiver = AddRecording(*a, "a");
    (void)receiver;
    const char* const kNegative =
        "Physics2D.Simulate(...) was called with a negative time.  This is not supported therefore the simulation was not run.";
    // NaN and infinity are turned away with the same message as a negative time. By now the world
    // holds bodies, so the step is really judged.
    for (float dt : {-0.01f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(dt);
        Physics2DLogCapture log;
        EXPECT_FALSE(m_Manager->Simulate(dt));
        EXPECT_EQ(log.Count(kNegative), 1u);
    }
    // dt 0 steps and still dispatches.
    EXPECT_TRUE(m_Manager->Simulate(0.0f));
    // The first message is the enter event of the two boxes 0.9 apart. A step of zero length still
    // finds the contact and reports it.
    ASSERT_FALSE(g_Received.empty());
    EXPECT_EQ(g_Received[0].message, "OnCollisionEnter2D");

    // A step from inside a callback is refused; the outer step completes.
    int innerResults = 0;
    // Starts as true so that only a refused inner call can make it false; the counter shows that
    // the callback ran at all.
    bool innerResult = true;
    // A new pair, because the first one has already had its enter event. It sits 20 units away to
    // stay clear of the others, and only one of its boxes has a receiver, so exactly one enter
    // event is expected.
    MakeDynamicBox("c", 20.0f, 0.0f);
    GameObject* d = MakeDynamicBox("d", 20.9f, 0.0f);
    AddRecording(*d, "d");
    g_OnReceive = [&](const Received& r) {
        if (r.message == "OnCollisionEnter2D")
        {
            // Runs while the outer step is still handing out its events, which is when the manager
            // has to refuse.
            innerResult = m_Manager->Simulate(0.02f);
            ++innerResults;
        }
    };
    Physics2DLogCapture log;
    EXPECT_TRUE(m_Manager->Simulate(0.02f));
    EXPECT_EQ(innerResults, 1);
    EXPECT_FALSE(innerResult);
    EXPECT_EQ(log.Count("Physics2D.Simulate(...) was called from a physics callback.  This is not supported as it can cause "
                        "many side effects therefore the simulation was not run."),
        1u);
    // The refused inner call must not leave the simulating flag set, or later steps would be
    // refused as well.
    EXPECT_FALSE(m_Manager->IsSimulating());
}

TEST_F(PhysicsManager2DTest, WriteBackGoesByDepthBucketAndKinematicChildrenFollowTheirParent)
{
    // A chain of 70 transforms: depth 70 shares bucket 63.
    GameObject* root = MakeObject("root");
    Rigidbody2D* rootBody = AddRigidbody(*root);
    root->Activate();
    GameObject* previous = root;
    GameObject* deep = nullptr;
    // Each link hangs below the one before, so link i sits at depth i and deep ends up at depth
    // 70.
    for (int i = 1; i <= 70; ++i)
    {
        GameObject* link = MakeObject("link");
        Attach(*link, *previous);
        link->Activate();
        previous = link;
        deep = link;
    }
    Rigidbody2D* deepBody = AddRigidbody(*deep);
    deepBody->AfterLoad(8);
    EXPECT_EQ(m_Manager->GetDepthBucket(*rootBody), 0);
    // Buckets stop at 63, so depth 70 lands in the last one instead of running past the end.
    EXPECT_EQ(m_Manager->GetDepthBucket(*deepBody), 63);
    // The 69 links in between have no body, so the search for a parent body must walk up past them
    // to the root.
    EXPECT_EQ(deepBody->GetParentRigidbody(), rootBody);

    // The parent moves right; a kinematic child follows its transform, not the world.
    GameObject* parent = MakeObject("parent");
    Rigidbody2D* parentBody = AddRigidbody(*parent);
    parent->Activate();
    GameObject* child = MakeObject("child");
    Attach(*child, *parent);
    // The child starts one unit to the right of its parent, at world x = 1.
    child->QueryTransform()->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    Rigidbody2D* childBody = AddRigidbody(*child, Rigidbody2D::kKinematic);
    child->Activate();
    EXPECT_EQ(childBody->GetParentRigidbody(), parentBody);
    // In 0.1 s the parent moves 10 * 0.1 = 1 unit, which carries the child from 1 to 2. The
    // child's own velocity would take it to y = -5, so a y that is still 0 shows that it was not
    // used.
    parentBody->GetBody()->SetLinearVelocity(physics2d::b2Vec2(10.0f, 0.0f));
    childBody->GetBody()->SetLinearVelocity(physics2d::b2Vec2(0.0f, -50.0f));
    m_Manager->Simulate(0.1f);
    EXPECT_NEAR(parent->QueryTransform()->GetPosition().x, 1.0f, 1e-4f);
    const Vector3f childPosition = child->QueryTransform()->GetPosition();
    EXPECT_NEAR(childPosition.x, 2.0f, 1e-4f) << "moved with its parent's transform";
    EXPECT_NEAR(childPosition.y, 0.0f, 1e-4f) << "its own velocity was not integrated into the transform";
    EXPECT_NEAR(childBody->GetBody()->GetPosition().x, 2.0f, 1e-4f) << "the body takes the pose its parent's write gave it";
}

TEST_F(PhysicsManager2DTest, WriteBackKeepsTiltTurnsAboutZAndResetsNonFinitePoses)
{
    Rigidbody2D* rb = nullptr;
    GameObject* go = MakeDynamicBox("box", 0.0f, 0.0f, &rb);
    // Half angles again: 0.2 in the sine and cosine is a turn of 0.4 rad.
    const Quaternionf tilt(std::sin(0.2f), 0.0f, 0.0f, std::cos(0.2f)); // 0.4 rad about X
    go->QueryTransform()->SetRotation(tilt);
    go->QueryTransform()->SetPosition(Vector3f(0.0f, 0.0f, 4.0f));
    // Brings the transform edits into the body before its velocity is set, so the step starts from
    // the tilted pose.
    m_Manager->SyncTransforms();
    // One radian per second with no damping turns the body by about 0.5 rad in the half second
    // below.
    rb->GetBody()->SetAngularVelocity(1.0f);
    rb->GetBody()->m_angularDamping = 0.0f;
    m_Manager->Simulate(0.5f);
    Vector3f position;
    Quaternionf rotation;
    go->QueryTransform()->GetPositionAndRotation(position, rotation);
    EXPECT_EQ(position.z, 4.0f) << "z stays";
    EXPECT_NEAR(ZAngleOfRotation(rotation), rb->GetBody()->GetAngle(), 1e-4f);
    // The turn about Z stands on the left, so it acts in world space on top of the tilt. With the
    // factors swapped, the turn would be about the tilted axis.
    const Quaternionf expected = AboutZ(rb->GetBody()->GetAngle()) * tilt;
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped; a magnitude of 1 means equal rotations.
    EXPECT_NEAR(std::fabs(Dot(rotation, expected)), 1.0f, 1e-5f) << "the X tilt is kept";

    // A body driven to NaN is reset to the origin with a warning naming it.
    rb->GetBody()->m_xf.p.x = std::numeric_limits<float>::quiet_NaN();
    // The sweep has to be spoiled along with the transform: the step works out the body's position
    // from the sweep, and a finite centre there would overwrite the NaN.
    rb->GetBody()->m_sweep.c.x = std::numeric_limits<float>::quiet_NaN();
    rb->GetBody()->m_sweep.c0.x = std::numeric_limits<float>::quiet_NaN();
    Physics2DLogCapture log;
    m_Manager->Simulate(0.02f);
    EXPECT_EQ(log.CountContaining("was not finite; it is reset to the origin"), 1u);
    // Messages and instance IDs run in parallel, so the index of the matching message also gives
    // the object it was logged for.
    for (size_t i = 0; i < log.messages.size(); ++i)
    {
        if (log.messages[i].find("reset to the origin") != std::string::npos)
        {
            EXPECT_EQ(log.instanceIDs[i], rb->GetInstanceID()) << "the component is the context";
        }
    }
    EXPECT_TRUE(std::isfinite(go->QueryTransform()->GetPosition().x));
    EXPECT_NEAR(rb->GetBody()->GetPosition().x, 0.0f, 1e-3f);
}

TEST_F(PhysicsManager2DTest, ScriptEditsReachARaycastExactlyWhenAutoSyncIsOn)
{
    GameObject* go = MakeDynamicBox("box", 0.0f, 0.0f);
    m_Manager->Simulate(0.02f);
    ContactFilter2D filter;
    dynamic_array<RaycastHit2DRecord> hits(kMemTempAlloc);
    // Each round moves the box to a place of its own, 10 and then 20, so a hit in the second round
    // cannot come from where the first one left it.
    for (bool autoSync : {true, false})
    {
        SCOPED_TRACE(autoSync);
        m_Manager->SetAutoSyncTransforms(autoSync);
        EXPECT_EQ(m_Manager->GetAutoSyncTransforms(), autoSync);
        const float x = autoSync ? 10.0f : 20.0f;
        go->QueryTransform()->SetPosition(Vector3f(x, 0.0f, 0.0f));
        hits.clear();
        // The ray runs straight up through the box's new place. With auto-sync on, the query
        // brings the edit into the world first and hits; with it off, the world still has the box
        // at 10 and the ray at 20 finds nothing.
        const int count = PhysicsQuery2D::Raycast(Vector2f(x, -5.0f), Vector2f(x, 5.0f), filter, nullptr, false, hits);
        EXPECT_EQ(count, autoSync ? 1 : 0);
        m_Manager->Simulate(0.02f);
        hits.clear();
        EXPECT_EQ(PhysicsQuery2D::Raycast(Vector2f(x, -5.0f), Vector2f(x, 5.0f), filter, nullptr, false, hits), 1)
            << "the step always syncs";
    }
}

TEST_F(PhysicsManager2DTest, InterpolateBlendsAndExtrapolateMovesByVelocity)
{
    Rigidbody2D *interpolated = nullptr, *extrapolated = nullptr;
    GameObject* a = MakeDynamicBox("a", 0.0f, 0.0f, &interpolated);
    GameObject* b = MakeDynamicBox("b", 0.0f, 10.0f, &extrapolated);
    interpolated->SetInterpolation(Rigidbody2D::kInterpolate);
    extrapolated->SetInterpolation(Rigidbody2D::kExtrapolate);
    for (Rigidbody2D* rb : {interpolated, extrapolated})
    {
        // At 0.1 s a step this gives 1 unit and 0.2 rad per step: x = 1 and 0.2 rad after the
        // first step, x = 2 and 0.4 rad after the second.
        rb->GetBody()->SetLinearVelocity(physics2d::b2Vec2(10.0f, 0.0f));
        rb->GetBody()->SetAngularVelocity(2.0f);
        rb->SetLinearDrag(0.0f);
        rb->GetBody()->m_linearDamping = 0.0f;
        // With damping off the poses come out as round numbers, which the checks below rely on.
        rb->GetBody()->m_angularDamping = 0.0f;
    }
    g_Clock.fixedTime = 0.0;
    m_Manager->Simulate(0.1f); // links the records
    g_Clock.fixedTime = 0.1;
    m_Manager->Simulate(0.1f); // previous = after step 1, current = after step 2
    const float stepAngle = extrapolated->GetBody()->GetAngle();
    // The last step is at 0.1 and lasts 0.1, so 0.15 is halfway through the next one. The blend
    // gives x = 1.5, and the extrapolated body goes on for 0.05 s from 2 to 2.5.
    g_Clock.currentTime = 0.15;
    m_Manager->InterpolatePoses();
    EXPECT_NEAR(a->QueryTransform()->GetPosition().x, 1.5f, 1e-3f) << "halfway between 1 and 2";
    EXPECT_NEAR(b->QueryTransform()->GetPosition().x, 2.0f + 10.0f * 0.05f, 1e-3f);
    EXPECT_NEAR(ZAngleOfRotation(b->QueryTransform()->GetRotation()), stepAngle, 1e-4f) << "rotation is not extrapolated";
    const float halfAngle = ZAngleOfRotation(a->QueryTransform()->GetRotation());
    EXPECT_NEAR(halfAngle, 0.3f, 1e-3f) << "slerp between 0.2 and 0.4 rad";
    // Past the step length the blend stops at the current pose.
    g_Clock.currentTime = 0.5;
    // The time since the last step is now 0.4, or four step lengths. The fraction is held at 1, so
    // the transform stops at x = 2 and does not run on to 5.
    m_Manager->InterpolatePoses();
    EXPECT_NEAR(a->QueryTransform()->GetPosition().x, 2.0f, 1e-3f);
    // Interpolation writes are not read back as edits.
    m_Manager->SyncTransforms();
    EXPECT_NEAR(interpolated->GetBody()->GetPosition().x, 2.0f, 1e-3f);
}

// The component side of a joint as the manager sees it. It notes the time of each update and holds
// the limits to compare with. Component and joint are borrowed, so both must stay alive while the
// record is registered.
class RecordingJoint : public IJoint2DComponent
{
public:
    explicit RecordingJoint(Component& c) : component(c) {}
    Component& GetJointComponent() override { return component; }
    bool WantsStepUpdate() const override { return true; }
    void StepUpdate(float dt) override { updates.push_back(dt); }
    float GetBreakForce() const override { return breakForce; }
    float GetBreakTorque() const override { return breakTorque; }
    physics2d::b2Joint* GetJoint() const override { return joint; }
    Component& component;
    std::vector<float> updates;
    // An infinite limit is never exceeded, so a record does not break unless a test sets a limit.
    float breakForce = std::numeric_limits<float>::infinity();
    float breakTorque = std::numeric_limits<float>::infinity();
    physics2d::b2Joint* joint = nullptr;
};

// A joint reporting fixed reactions.
class FixedReactionJoint : public physics2d::b2Joint
{
public:
    explicit FixedReactionJoint(const physics2d::b2JointDef* def) : b2Joint(def) {}
    physics2d::b2Vec2 WorldAnchorA() const override { return physics2d::b2Vec2(0.0f, 0.0f); }
    physics2d::b2Vec2 WorldAnchorB() const override { return physics2d::b2Vec2(0.0f, 0.0f); }
    physics2d::b2Vec2 ReactionForce(float inv_dt) const override { return physics2d::b2Vec2(force * inv_dt, 0.0f); }
    float ReactionTorque(float inv_dt) const override { return torque * inv_dt; }
    // The solver hooks do nothing, so the bodies are left alone and the reactions depend on the
    // two fields alone.
    void PrepareVelocityConstraints(const physics2d::b2SolverData&) override {}
    void ApplyVelocityConstraints(const physics2d::b2SolverData&) override {}
    bool CorrectPositions(const physics2d::b2SolverData&) override { return true; }
    float force = 0.0f;
    float torque = 0.0f;
};

std::vector<std::string> g_Destroyed;
// Takes the place of the function that destroys a broken joint's component. It only notes the tag,
// so the component is still alive when the test goes on to use it. The cast holds because the
// records in this test wrap recording components only.
void RecordDestroy(Component& c)
{
    g_Destroyed.push_back(static_cast<ObjectModelTest::RecordingComponent&>(c).Tag());
}

TEST_F(PhysicsManager2DTest, JointsUpdateEachStepAndBreakByForceOrTorqueMagnitude)
{
    // The destroy function and the weld registration are shared by the whole process, so both are
    // saved here and put back at the end.
    const auto previousDestroy = SetJoint2DDestroyFunction(&RecordDestroy);
    const physics2d::b2JointRegistration previous = physics2d::b2Joint::RegisterType(physics2d::e_weldJoint,
        [](const physics2d::b2JointDef* def, physics2d::b2BlockAllocator* allocator) -> physics2d::b2Joint* {
            return new (allocator->Allocate(sizeof(FixedReactionJoint))) FixedReactionJoint(def);
        },
        [](physics2d::b2Joint* joint, physics2d::b2BlockAllocator* allocator) {
            joint->~b2Joint();
            allocator->Free(joint, sizeof(FixedReactionJoint));
        });
    Rigidbody2D *a = nullptr, *b = nullptr;
    GameObject* goA = MakeDynamicBox("a", 0.0f, 0.0f, &a);
    MakeDynamicBox("b", 5.0f, 0.0f, &b);
    struct Case
    {
        const char* what;
        float force, torque, breakForce, breakTorque;
        bool breaks;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The reaction is the value divided by the step of 0.02: 0.3 gives 15 and breaks the limit of
    // 10, while 0.1 gives 5 and holds. A torque of -0.3 gives -15, whose magnitude counts. With
    // infinite limits even 5000 holds.
    const Case cases[] = {{"force above the limit", 0.3f, 0.0f, 10.0f, inf, true},
        {"force below", 0.1f, 0.0f, 10.0f, inf, false},
        {"torque twisted the other way breaks too", 0.0f, -0.3f, inf, 10.0f, true},
        {"no limits", 100.0f, 100.0f, inf, inf, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_Destroyed.clear();
        g_Received.clear();
        // The case's text serves as the tag, so the destroy list and the message receiver can both
        // be compared with it.
        ObjectModelTest::RecordingComponent* component = AddRecording(*goA, c.what);
        physics2d::b2JointDef def;
        def.type = physics2d::e_weldJoint;
        def.bodyA = a->GetBody();
        def.bodyB = b->GetBody();
        FixedReactionJoint* joint = static_cast<FixedReactionJoint*>(m_Manager->GetWorld()->CreateJoint(&def));
        ASSERT_NE(joint, nullptr);
        joint->force = c.force;
        joint->torque = c.torque;
        RecordingJoint record(*component);
        record.joint = joint;
        record.breakForce = c.breakForce;
        record.breakTorque = c.breakTorque;
        // The two lists are separate: this one brings the StepUpdate calls, the next one the check
        // against the limits.
        m_Manager->AddJointForUpdates(record);
        m_Manager->AddJointForBreaks(record);
        m_Manager->Simulate(0.02f); // reaction = value / 0.02
        ASSERT_EQ(record.updates.size(), 1u);
        EXPECT_FLOAT_EQ(record.updates[0], 0.02f);
        EXPECT_EQ(g_Destroyed, c.breaks ? std::vector<std::string>{c.what} : std::vector<std::string>{});
        size_t breaks = 0;
        // The first object gains a further receiver with each case, so messages are counted only
        // for the receiver of the current one.
        for (const Received& r : g_Received)
            breaks += r.message == "OnJointBreak2D" && r.receiver == c.what ? 1 : 0;
        EXPECT_EQ(breaks, c.breaks ? 1u : 0u);
        // The joint is still in the world with the same reaction, so a second step shows that a
        // broken joint is not reported again.
        m_Manager->Simulate(0.02f);
        EXPECT_EQ(g_Destroyed.size(), c.breaks ? 1u : 0u) << "broken once";
        // Must come before the joint is destroyed and the record leaves scope, because the manager
        // would otherwise be left with a reference to both.
        m_Manager->RemoveJoint(record);
        m_Manager->GetWorld()->DestroyJoint(joint);
    }
    physics2d::b2Joint::RegisterType(physics2d::e_weldJoint, previous.create, previous.destroy);
    SetJoint2DDestroyFunction(previousDestroy);
}

TEST_F(PhysicsManager2DTest, ModuleStartupPublishesTheManagerAndTheSettingsSetUpInstallsHooks)
{
    // Clears the published manager so that ModuleStartup is seen to publish one of its own. The
    // fixture's manager is put back on the last line.
    SetIPhysics2D(nullptr);
    PhysicsManager2D::ModuleStartup();
    PhysicsManager2D* created = GetPhysicsManager2D();
    ASSERT_NE(created, nullptr);
    EXPECT_NE(created, m_Manager);
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    // A full copy of the table, because the set-up writes into its slots and later tests share it.
    const PlayerLoopCallbacks saved = loop;
    CallbackArray& unloaded = EngineCallbackLists::Get().sceneObjectsUnloaded;
    const uint32_t before = unloaded.GetNumRegistered();
    PhysicsManager2D::InitializeWorldSetup();
    // The second call is deliberate: it must not register the unload callback again.
    PhysicsManager2D::InitializeWorldSetup();
    // At most one more, not exactly one, because the callback may have been registered before this
    // test ran.
    EXPECT_LE(unloaded.GetNumRegistered(), before + 1) << "registered once";
    EXPECT_TRUE(unloaded.IsRegistered(&PhysicsManager2D::RecreateWorldCallback));
    EXPECT_NE(created->GetWorld(), nullptr);
    EXPECT_EQ(created->GetWorld()->GetGravity().y, 0.0f) << "the first world has no gravity";
    EXPECT_EQ(loop.phases[kPlayerLoopPhysics2DSimulationSlot], &PhysicsManager2D::FixedUpdateHook);
    EXPECT_EQ(loop.phases[kPlayerLoopPhysics2DPostStepSlot], &PhysicsManager2D::PostStepHook);
    // The callback and the loop slots are taken back before the shutdown, so neither can call into
    // a manager that is gone.
    unloaded.Unregister(&PhysicsManager2D::RecreateWorldCallback);
    loop = saved;
    PhysicsManager2D::ModuleShutdown();
    EXPECT_EQ(GetIPhysics2D(), nullptr);
    SetIPhysics2D(m_Manager);
}
} // namespace

namespace
{
TEST_F(PhysicsManager2DTest, SyncSkipsTinyEditsOfInterpolatedBodiesAndUnchangedColliders)
{
    Rigidbody2D* rb = nullptr;
    GameObject* go = MakeDynamicBox("box", 0.0f, 0.0f, &rb);
    rb->SetInterpolation(Rigidbody2D::kInterpolate);
    m_Manager->Simulate(0.02f);
    // As in the interpolation test, the first step links the record and the second gives it two
    // poses to blend; the next line requires it to be valid.
    m_Manager->Simulate(0.02f);
    ASSERT_TRUE(rb->GetInterpolationRecord().valid);
    const float x = rb->GetBody()->GetPosition().x;
    // Half of the 0.0001 tolerance. The body's x is then compared exactly, since an edit this
    // small must not touch it at all.
    go->QueryTransform()->SetPosition(Vector3f(x + 0.00005f, 0.0f, 0.0f));
    m_Manager->SyncTransforms();
    EXPECT_EQ(rb->GetBody()->GetPosition().x, x) << "within 0.0001 of the last seen pose: not a move";
    go->QueryTransform()->SetPosition(Vector3f(x + 0.5f, 0.0f, 0.0f));
    m_Manager->SyncTransforms();
    EXPECT_NEAR(rb->GetBody()->GetPosition().x, x + 0.5f, 1e-6f);

    // A child collider re-creates its shapes only when its frame in the body moved.
    GameObject* child = MakeObject("child");
    Attach(*child, *go);
    child->Activate();
    TestBoxCollider2D* box = AddBox(*child);
    ASSERT_EQ(box->GetFixtures().size(), 1u);
    // The fixture's address stands for its identity: if the shapes were kept, the pointer is
    // unchanged.
    const physics2d::b2Fixture* before = box->GetFixtures()[0];
    box->SyncTransform();
    EXPECT_EQ(box->GetFixtures()[0], before) << "same frame: kept";
    child->QueryTransform()->SetLocalPosition(Vector3f(0.0f, 2.0f, 0.0f));
    m_Manager->SyncTransforms();
    ASSERT_EQ(box->GetFixtures().size(), 1u);
    // Row 1, column 3 is the y offset of the collider in its body. The offset is checked and not
    // the pointer, since a new fixture may be given the old one's address.
    EXPECT_NEAR(box->GetBodyRelativeMatrix().Get(1, 3), 2.0f, 1e-5f) << "re-created in the new place";
}

TEST_F(PhysicsManager2DTest, RootMotionMovesAKinematicBodyOnce)
{
    GameObject* go = MakeObject("kinematic", 1.0f, 0.0f);
    Rigidbody2D* rb = AddRigidbody(*go, Rigidbody2D::kKinematic);
    go->Activate();
    Rigidbody2DRootMotion motion;
    // The movement is relative and the rotation is a target: (1, 0) plus (2, 1) gives (3, 1), with
    // the angle ending at 0.5 rad.
    motion.deltaPosition = Vector3f(2.0f, 1.0f, 0.0f);
    motion.targetRotation = AboutZ(0.5f);
    MessageData data;
    data.type = &MessageParameterType::RootMotionData;
    // The message carries a pointer to the local struct, so the receiver can report back through
    // didApply.
    data.pointerValue = &motion;
    go->SendMessageAny(kAnimatorMoveBuiltin, data);
    EXPECT_TRUE(motion.didApply);
    EXPECT_NEAR(rb->GetBody()->GetPosition().x, 3.0f, 1e-6f);
    EXPECT_NEAR(rb->GetBody()->GetPosition().y, 1.0f, 1e-6f);
    EXPECT_NEAR(rb->GetBody()->GetAngle(), 0.5f, 1e-5f);
    // Sends the same struct again with didApply still set. The body stays at x = 3; a second
    // application would take it to 5.
    go->SendMessageAny(kAnimatorMoveBuiltin, data);
    EXPECT_NEAR(rb->GetBody()->GetPosition().x, 3.0f, 1e-6f) << "already applied";
}
} // namespace

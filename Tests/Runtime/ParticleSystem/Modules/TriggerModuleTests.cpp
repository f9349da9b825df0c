// The trigger module: which collider each reference stands for, the records handed to the 3D and
// 2D trigger tests (recording stand-ins here), the actions and lists in their order, the inside
// bits kept only while a reaction needs them, the exit of everyone once no collider is left, a
// local-space system tested at world positions, and the stored rules; then through the step and
// the "OnParticleTrigger" message.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/Modules/TriggerModule.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"

namespace trigger_module_tests
{
// A collider of the given class that does nothing else.
class TriggerShapeStandIn final : public Component
{
public:
    TriggerShapeStandIn(MemLabelId label, const TypeRecord* type) : Component(label), m_Type(type) {}
    const TypeRecord* GetType() const override { return m_Type; }

private:
    const TypeRecord* m_Type;
};

// The 3D test: a particle is inside when its current x lies in [0, 1]; every call is recorded.
class TriggerRaycastStandIn final : public IRaycast
{
public:
    void TestParticleTriggers(dynamic_array<ParticleTriggerGroup, 16>& groups, Collider* const* colliders, int count) override
    {
        calls.push_back(std::vector<const void*>(colliders, colliders + count));
        recorded.assign(groups.begin(), groups.end());
        for (ParticleTriggerGroup& g : groups)
            for (int lane = 0; lane < 4; ++lane)
                if (g.currentX[lane] >= 0.0f && g.currentX[lane] <= 1.0f)
                    g.result[lane] = 1;
    }
    std::vector<std::vector<const void*>> calls;
    std::vector<ParticleTriggerGroup> recorded;
};

// The 2D test: inside when the current y lies in [0, 1].
class TriggerPhysics2DStandIn final : public IPhysics2D
{
public:
    void FixedUpdate() override {}
    void InterpolatePoses() override {}
    ScriptingObjectPtr ConvertContactToCollision2D(void*) override { return ScriptingObjectPtr(); }
    bool GetRayIntersection(const Vector3f&, const Vector3f&, float, int32_t, RaycastHit2DRecord&) override { return false; }
    GameObject* GetRaycastHitGameObject(const RaycastHit2DRecord&) override { return nullptr; }
    void CollideParticles(const float*, const dynamic_array<ParticleCollisionGroup, 16>&, int, const ParticleCollisionParams&,
        ParticleCollisionEvents&, dynamic_array<ParticleForceRecord2D, 16>&) override
    {
    }
    void TestParticleTriggers(dynamic_array<ParticleTriggerGroup, 16>& groups, Collider2D* const* colliders, int count) override
    {
        calls.push_back(std::vector<const void*>(colliders, colliders + count));
        for (ParticleTriggerGroup& g : groups)
            for (int lane = 0; lane < 4; ++lane)
                if (g.currentY[lane] >= 0.0f && g.currentY[lane] <= 1.0f)
                    g.result[lane] = 1;
    }
    void ApplyParticleForces(const dynamic_array<ParticleForceRecord2D, 16>&) override {}
    Vector2f GetRigidbodyVelocity(Component*) override { return Vector2f(0.0f, 0.0f); }
    bool IsRigidbodyKinematic(Component*) override { return false; }
    void AutoSyncTransforms() override {}
    void SetAutoSyncTransforms(bool) override {}
    bool GetAutoSyncTransforms() override { return false; }
    void Unused16() override {}
    std::vector<std::vector<const void*>> calls;
};

class TriggerModuleTest : public ParticleSystemFixture
{
public:
    void SetUp() override
    {
        ParticleSystemFixture::SetUp();
        m_PreviousRaycast = GetIRaycast();
        m_Previous2D = GetIPhysics2D();
        SetRaycastInterface(&raycast);
        SetIPhysics2D(&physics2D);
        settings.moveWithTransform = 1;
        module.Reset();
        module.enabled = true;
    }
    void TearDown() override
    {
        for (TriggerShapeStandIn* shape : m_Shapes)
            DeleteObjectInternal(shape);
        SetRaycastInterface(m_PreviousRaycast);
        SetIPhysics2D(m_Previous2D);
        ParticleSystemFixture::TearDown();
    }
    TriggerShapeStandIn* AddShape(GameObject& go, const TypeRecord& type)
    {
        TriggerShapeStandIn* shape = ONDREL_NEW(TriggerShapeStandIn, kMemBaseObject)(kMemBaseObject, &type);
        Object::AllocateAndAssignInstanceID(shape);
        go.AddComponentInternal(shape);
        m_Shapes.push_back(shape);
        return shape;
    }
    // Particles at the given x (y = 5 so that the 2D stand-in sees none), moving by nothing.
    void Place(const std::vector<float>& xs)
    {
        p.Resize(xs.size());
        for (size_t i = 0; i < xs.size(); ++i)
        {
            p.position[0][i] = xs[i];
            p.position[1][i] = 5.0f;
            p.position[2][i] = 0.0f;
            for (int axis = 0; axis < 3; ++axis)
                p.velocity[axis][i] = p.animatedVelocity[axis][i] = 0.0f;
            p.startSize[0][i] = 1.0f;
            p.agePercent[i] = 10.0f;
            p.invStartLifetime[i] = 1.0f;
        }
    }
    // Resolves the references and runs one test, as the step does; the enter and exit lists are
    // emptied first, as the core does after each message.
    void Step()
    {
        p.triggerEnter.clear();
        p.triggerExit.clear();
        data = std::make_unique<ParticleSystemUpdateData>(kMemTempAlloc);
        module.ResolveColliders(*data);
        module.PostUpdate(*data, settings, state, p, 0, 0.1f);
    }
    static std::vector<uint32_t> List(const dynamic_array<uint32_t>& list) { return std::vector<uint32_t>(list.begin(), list.end()); }
    bool Killed(size_t i) const { return p.agePercent[i] > 100.0f; }

    TriggerRaycastStandIn raycast;
    TriggerPhysics2DStandIn physics2D;
    IRaycast* m_PreviousRaycast = nullptr;
    IPhysics2D* m_Previous2D = nullptr;
    std::vector<TriggerShapeStandIn*> m_Shapes;
    TriggerModule module;
    ParticleSystemMainSettings settings{kMemTempAlloc};
    ParticleSystemState state{kMemTempAlloc};
    ParticleSystemParticles p{kMemTempAlloc};
    std::unique_ptr<ParticleSystemUpdateData> data;
};
} // namespace trigger_module_tests

using namespace trigger_module_tests;

TEST_F(TriggerModuleTest, EachReferenceStandsForTheFirstColliderOfItsGameObject)
{
    GameObject* a = MakeGameObject("BoxThenSphere");
    TriggerShapeStandIn* box = AddShape(*a, ClassType::BoxCollider);
    TriggerShapeStandIn* sphere = AddShape(*a, ClassType::SphereCollider);
    GameObject* b = MakeGameObject("Flat");
    TriggerShapeStandIn* flat = AddShape(*b, ClassType::Collider2D);
    GameObject* c = MakeGameObject("Plain");
    TriggerShapeStandIn* plain = AddShape(*c, ClassType::SphereCollider);
    GameObject* none = MakeGameObject("NoCollider");
    module.collisionShapes[0] = sphere->GetInstanceID(); // points at the sphere, stands for the box
    module.collisionShapes[1] = flat->GetInstanceID();
    module.collisionShapes[2] = 0;
    module.collisionShapes[3] = 987654; // not a loaded object
    module.collisionShapes[4] = plain->GetInstanceID();
    module.collisionShapes[5] = none->QueryTransform()->GetInstanceID();
    ParticleSystemUpdateData resolved(kMemTempAlloc);
    module.ResolveColliders(resolved);
    ASSERT_EQ(resolved.triggerColliders.size(), 2u);
    EXPECT_EQ(static_cast<const void*>(resolved.triggerColliders[0]), static_cast<const void*>(box));
    EXPECT_EQ(static_cast<const void*>(resolved.triggerColliders[1]), static_cast<const void*>(plain));
    ASSERT_EQ(resolved.triggerColliders2D.size(), 1u);
    EXPECT_EQ(static_cast<const void*>(resolved.triggerColliders2D[0]), static_cast<const void*>(flat));
    EXPECT_EQ(resolved.raycast, &raycast);
    EXPECT_EQ(resolved.physics2D, &physics2D);

    // Six references to one object: six entries, one test.
    for (ParticleObjectReference& shape : module.collisionShapes)
        shape = box->GetInstanceID();
    Place({0.5f, 3.0f});
    module.inside = kTriggerActionCallback;
    Step();
    ASSERT_EQ(raycast.calls.size(), 1u);
    EXPECT_EQ(raycast.calls[0].size(), 6u);
    EXPECT_EQ(List(p.triggerInside), (std::vector<uint32_t>{0}));
    EXPECT_TRUE(physics2D.calls.empty());
}

TEST_F(TriggerModuleTest, ActionsApplyInTheirOrderAndBitsFollowTheReactionsThatNeedThem)
{
    GameObject* go = MakeGameObject("Zone");
    TriggerShapeStandIn* box = AddShape(*go, ClassType::BoxCollider);
    module.collisionShapes[0] = box->GetInstanceID();

    // Defaults: every particle touching the collider dies.
    Place({-1.0f, 0.5f, 2.0f, 0.75f, 0.0f});
    Step();
    EXPECT_FALSE(Killed(0));
    EXPECT_TRUE(Killed(1));
    EXPECT_FALSE(Killed(2));
    EXPECT_TRUE(Killed(3));
    EXPECT_TRUE(Killed(4));
    EXPECT_FALSE(p.hasTriggerBits);
    // Four particles and a spare lane: the spare repeats lane 0 and names the count.
    ASSERT_EQ(raycast.recorded.size(), 2u);
    for (int lane = 1; lane < 4; ++lane)
    {
        EXPECT_EQ(raycast.recorded[1].index[lane], 5) << lane;
        EXPECT_EQ(raycast.recorded[1].currentX[lane], 0.0f) << lane;
    }

    // "enter" Kill kills an inside particle whether or not it was inside before.
    module.inside = kTriggerActionIgnore;
    module.enter = kTriggerActionKill;
    Place({0.5f, 2.0f});
    Step();
    Place({0.5f, 2.0f});
    Step();
    EXPECT_TRUE(Killed(0));
    EXPECT_FALSE(Killed(1));

    // Callbacks: the four lists across two steps of motion.
    module.inside = module.outside = module.enter = module.exit = kTriggerActionCallback;
    Place({0.5f, 2.0f, 0.5f});
    Step();
    EXPECT_TRUE(p.hasTriggerBits);
    EXPECT_EQ(List(p.triggerInside), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(List(p.triggerOutside), (std::vector<uint32_t>{1}));
    EXPECT_EQ(List(p.triggerEnter), (std::vector<uint32_t>{0, 2}));
    EXPECT_TRUE(p.triggerExit.empty());
    p.position[0][0] = 2.0f;
    p.position[0][1] = 0.5f;
    Step();
    EXPECT_EQ(List(p.triggerInside), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(List(p.triggerOutside), (std::vector<uint32_t>{0}));
    EXPECT_EQ(List(p.triggerEnter), (std::vector<uint32_t>{1}));
    EXPECT_EQ(List(p.triggerExit), (std::vector<uint32_t>{0}));
    // Lists grow by doubling from one entry.
    EXPECT_EQ(p.triggerInside.capacity(), 2u);
    EXPECT_EQ(p.triggerOutside.capacity(), 1u);

    // "exit" Callback → Ignore → Callback forgets who was inside.
    module.outside = module.enter = kTriggerActionIgnore;
    p.position[0][1] = 0.5f;
    Step(); // particle 1 inside, its bit set
    module.exit = kTriggerActionIgnore;
    Step();
    EXPECT_FALSE(p.hasTriggerBits);
    p.position[0][1] = 2.0f; // leaves while nobody keeps count
    Step();
    module.exit = kTriggerActionCallback;
    Step();
    EXPECT_TRUE(p.triggerExit.empty());

    // With every reference cleared, whoever was inside exits once.
    p.position[0][1] = 0.5f;
    Step();
    ASSERT_TRUE(p.triggerWasInside.test(1));
    for (ParticleObjectReference& shape : module.collisionShapes)
        shape = 0;
    Step();
    EXPECT_EQ(List(p.triggerExit), (std::vector<uint32_t>{1, 2}));
    Step();
    EXPECT_TRUE(p.triggerExit.empty());
    // … or dies, with "exit" Kill.
    module.collisionShapes[0] = box->GetInstanceID();
    module.exit = kTriggerActionKill;
    Step();
    module.collisionShapes[0] = 0;
    Step();
    EXPECT_TRUE(Killed(1));
    EXPECT_TRUE(Killed(2));
    EXPECT_FALSE(Killed(0));
}

TEST_F(TriggerModuleTest, LocalSpaceParticlesAreTestedAtWorldPositionsAnd2DCollidersTestTheirOwnList)
{
    GameObject* go = MakeGameObject("Zone");
    TriggerShapeStandIn* box = AddShape(*go, ClassType::BoxCollider);
    module.collisionShapes[0] = box->GetInstanceID();
    module.inside = kTriggerActionCallback;
    settings.moveWithTransform = 0;
    state.localToWorld.SetTranslate(Vector3f(3.0f, 0.0f, 0.0f));
    Place({-2.5f, 0.5f});
    p.velocity[0][0] = 1.0f; // came from x −2.6 in the step of 0.1
    Step();
    EXPECT_EQ(List(p.triggerInside), (std::vector<uint32_t>{0}));
    EXPECT_FLOAT_EQ(raycast.recorded[0].currentX[0], 0.5f);
    EXPECT_FLOAT_EQ(raycast.recorded[0].previousX[0], 0.4f);
    EXPECT_FLOAT_EQ(raycast.recorded[0].radius[0], 0.5f);

    // A 2D collider alone: its own test, its own list.
    GameObject* flatObject = MakeGameObject("Flat");
    TriggerShapeStandIn* flat = AddShape(*flatObject, ClassType::Collider2D);
    module.collisionShapes[0] = flat->GetInstanceID();
    settings.moveWithTransform = 1;
    Place({9.0f, 9.0f});
    p.position[1][1] = 0.5f;
    Step();
    ASSERT_EQ(physics2D.calls.size(), 1u);
    EXPECT_EQ(List(p.triggerInside), (std::vector<uint32_t>{1}));
}

TEST(TriggerModule, StoredActionsAndRadiusScaleKeepTheirRules)
{
    struct Case
    {
        int32_t inside;
        float radiusScale;
        int32_t expectInside;
        float expectRadius;
    } cases[] = {{7, 0.0f, 2, 0.0001f}, {-4, NAN, 0, 0.0001f}, {1, 2.5f, 1, 2.5f}};
    for (const Case& c : cases)
    {
        TriggerModule stored, read;
        stored.Reset();
        read.Reset();
        stored.inside = c.inside;
        stored.radiusScale = c.radiusScale;
        stored.collisionShapes[2] = 0;
        const std::vector<uint8_t> bytes = WriteBytes(stored);
        ReadBytes<BinaryReadTransfer>(bytes, read);
        EXPECT_EQ(read.inside, c.expectInside);
        EXPECT_EQ(read.radiusScale, c.expectRadius);
    }
}

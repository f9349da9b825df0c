// The particle trigger module against the real 3D physics: a reference to a trigger box resolved
// on the main thread, then particles that rest inside it, sweep through it within one step or pass
// above it, listed and killed by the module's actions.
#include <vector>

#include "Modules/Physics/PhysicsRaycast.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/Modules/ParticleMainSettings.h"
#include "Runtime/ParticleSystem/Modules/TriggerModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"
#include "Tests/Modules/Physics/PhysicsTestSupport.h"

using namespace PhysicsTest;

namespace
{
class ParticleTriggerPhysicsTest : public PhysicsFixture
{
public:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        m_Previous = GetIRaycast();
        SetRaycastInterface(&m_Raycast);
    }
    void TearDown() override
    {
        SetRaycastInterface(m_Previous);
        PhysicsFixture::TearDown();
    }
    PhysicsRaycast m_Raycast;
    IRaycast* m_Previous = nullptr;
};
} // namespace

TEST_F(ParticleTriggerPhysicsTest, ParticlesInsideOrSweptThroughATriggerBoxAreListedAndKilled)
{
    BoxCollider* zone = AddBox(*MakeObject("Zone"));
    zone->SetIsTrigger(true);
    Sync();
    TriggerModule module;
    module.Reset();
    module.enabled = true;
    module.collisionShapes[0] = zone->GetInstanceID();
    module.inside = kTriggerActionCallback;
    module.outside = kTriggerActionKill;
    ParticleSystemMainSettings settings(kMemTempAlloc);
    settings.moveWithTransform = 1;
    ParticleSystemState state(kMemTempAlloc);
    ParticleSystemParticles p(kMemTempAlloc);
    // At rest inside; through the box within the step (from x −2 to 2); above it.
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 3, 0)};
    const float vx[3] = {0.0f, 40.0f, 0.0f};
    p.Resize(3);
    for (size_t i = 0; i < 3; ++i)
    {
        p.position[0][i] = positions[i].x, p.position[1][i] = positions[i].y, p.position[2][i] = positions[i].z;
        p.velocity[0][i] = vx[i], p.velocity[1][i] = 0.0f, p.velocity[2][i] = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
            p.animatedVelocity[axis][i] = 0.0f;
        p.startSize[0][i] = 0.2f;
        p.agePercent[i] = 10.0f;
        p.invStartLifetime[i] = 1.0f;
    }
    ParticleSystemUpdateData data(kMemTempAlloc);
    module.ResolveColliders(data);
    ASSERT_EQ(data.triggerColliders.size(), 1u);
    module.PostUpdate(data, settings, state, p, 0, 0.1f);
    EXPECT_EQ(std::vector<uint32_t>(p.triggerInside.begin(), p.triggerInside.end()), (std::vector<uint32_t>{0, 1}));
    EXPECT_LT(p.agePercent[0], 100.0f);
    EXPECT_LT(p.agePercent[1], 100.0f);
    EXPECT_GT(p.agePercent[2], 100.0f) << "outside: killed";

    // An inactive zone's game object counts as no collider at all.
    zone->GetGameObject()->Deactivate(0);
    p.agePercent[2] = 10.0f;
    module.PostUpdate(data, settings, state, p, 0, 0.1f);
    EXPECT_TRUE(p.triggerInside.empty());
}

// The particle trigger module against the real 2D physics: a reference to a box collider resolved
// into the 2D list, then particles whose segment of the step crosses the box are inside (the 2D
// test ignores the particle radius), and those beside it by less than their radius are not.
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/Modules/ParticleMainSettings.h"
#include "Runtime/ParticleSystem/Modules/TriggerModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"
#include "Tests/Modules/Physics2D/Physics2DComponentTestSupport.h"

using namespace Physics2DComponentTest;

namespace
{
class ParticleTrigger2DTest : public Physics2DFixture
{
};
} // namespace

TEST_F(ParticleTrigger2DTest, SegmentsCrossingABoxAreInsideWhateverTheParticleRadius)
{
    GameObject* go = MakeObject("Zone", 0.0f, 0.0f);
    TestBoxCollider2D* box = AddBox(*go, 0.5f, 0.5f);
    go->Activate();
    TriggerModule module;
    module.Reset();
    module.enabled = true;
    module.collisionShapes[0] = box->GetInstanceID();
    module.inside = kTriggerActionCallback;
    ParticleSystemMainSettings settings(kMemTempAlloc);
    settings.moveWithTransform = 1;
    ParticleSystemState state(kMemTempAlloc);
    ParticleSystemParticles p(kMemTempAlloc);
    // Through the box along x within the step; resting 0.1 beside its edge with a radius of 1;
    // resting inside.
    const float x[3] = {2.0f, 0.6f, 0.2f};
    const float vx[3] = {40.0f, 0.0f, 0.0f};
    p.Resize(3);
    for (size_t i = 0; i < 3; ++i)
    {
        p.position[0][i] = x[i], p.position[1][i] = 0.0f, p.position[2][i] = 0.0f;
        p.velocity[0][i] = vx[i], p.velocity[1][i] = 0.0f, p.velocity[2][i] = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
            p.animatedVelocity[axis][i] = 0.0f;
        p.startSize[0][i] = 2.0f;
        p.agePercent[i] = 10.0f;
        p.invStartLifetime[i] = 1.0f;
    }
    ParticleSystemUpdateData data(kMemTempAlloc);
    module.ResolveColliders(data);
    ASSERT_EQ(data.triggerColliders2D.size(), 1u);
    EXPECT_TRUE(data.triggerColliders.empty());
    module.PostUpdate(data, settings, state, p, 0, 0.1f);
    EXPECT_EQ(std::vector<uint32_t>(p.triggerInside.begin(), p.triggerInside.end()), (std::vector<uint32_t>{0, 2}));
}

// Sub-emitter triggers (death and collision counts, world positions of parent particles, the
// inherited lifetime, the seeds of death emissions) and the whole-system reasoning (procedural
// bounds, the procedural test, the fast-forward of Simulate and its precision check).
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
class SubEmitterFixture : public ParticleSystemFixture
{
public:
    void SetUp() override
    {
        ParticleSystemFixture::SetUp();
        m_Parent = MakeSystem("Parent");
        m_Parent->Play(false);
        m_Parent->GetModules().sub.enabled = true;
    }
    void TearDown() override
    {
        ParticleSystem::FreeUpdateData(m_Data);
        ParticleSystemFixture::TearDown();
    }
    // A child with `bursts` first-burst particles (none when 0) as a sub-emitter of the parent.
    ParticleSystem* AddChild(int32_t type, int32_t properties, int bursts)
    {
        ParticleSystem* child = MakeSystem("Child");
        child->GetModules().shape.enabled = false;
        child->GetModules().emission.m_BurstCount = bursts > 0 ? 1 : 0;
        child->GetModules().emission.bursts[0].countCurve.Reset(kMinMaxCurveConstant, float(bursts));
        m_Parent->GetModules().sub.subEmitters.push_back(ParticleSubEmitterEntry{child->GetInstanceID(), type, properties});
        return child;
    }
    ParticleSystemUpdateData& Prepare()
    {
        ParticleSystem::FreeUpdateData(m_Data);
        m_Data = ParticleSystem::NewUpdateData();
        m_Parent->PrepareUpdate(*m_Data);
        return *m_Data;
    }
    // One parent particle at `position`, aged `agePercent` of a `lifetime` s life.
    void AddParentParticle(const Vector3f& position, float agePercent = 0.0f, float lifetime = 5.0f)
    {
        ParticleSystemParticles& p = m_Parent->GetParticles();
        const size_t i = p.GetParticleCount();
        EmitTestParticles(p, 1000, 1, m_Parent->GetState().random, 0.0f, lifetime);
        p.position[0][i] = position.x;
        p.position[1][i] = position.y;
        p.position[2][i] = position.z;
        p.agePercent[i] = agePercent;
    }

    ParticleSystem* m_Parent = nullptr;
    ParticleSystemUpdateData* m_Data = nullptr;
};
} // namespace

TEST_F(SubEmitterFixture, DeathWithoutBurstsEmitsNothingAndStillRemovesTheParticle)
{
    ParticleSystem* child = AddChild(kParticleSubEmitterDeath, 0, 0);
    AddParentParticle(Vector3f(1, 2, 3));
    ParticleSystemUpdateData& data = Prepare();
    ASSERT_EQ(data.deathCount, 1);
    int count = 1;
    ParticleSystem::KillParticleWithDeathSubEmitters(data, m_Parent->GetParticles(), 0, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(m_Parent->GetParticleCount(), 0u);
    EXPECT_EQ(child->GetParticleCount(), 0u);
}

TEST_F(SubEmitterFixture, ACollisionEventEmitsTheFirstBurstsCountAtTheParticle)
{
    ParticleSystem* child = AddChild(kParticleSubEmitterCollision, 0, 5);
    AddParentParticle(Vector3f(1, 2, 3));
    ParticleSystemUpdateData& data = Prepare();
    ASSERT_EQ(data.collisionCount, 1);
    ParticleEmissionState random;
    for (int event = 1; event <= 2; ++event)
    {
        ParticleSystem::TriggerSubEmitter(random, data.subEmitters[0], data, m_Parent->GetParticles(), ParticleSystem::kSubEmitterEventCollision,
            0, 0, 0.0f, 0.0f, 1.0f, 0.0f);
        ASSERT_EQ(child->GetParticleCount(), size_t(5 * event));
    }
    const ParticleSystemParticles& p = child->GetParticles();
    EXPECT_EQ(p.position[0][0], 1.0f);
    EXPECT_EQ(p.position[1][0], 2.0f);
    EXPECT_EQ(p.position[2][0], 3.0f);
}

TEST_F(SubEmitterFixture, ParentPositionsAreTakenToWorldSpaceUnlessSimulatedThere)
{
    AddParentParticle(Vector3f(1, 2, 3));
    ParticleSystemParticles& p = m_Parent->GetParticles();
    p.velocity[0][0] = 1.0f;
    m_Parent->GetState().localToWorld.SetTranslate(Vector3f(10, 0, 0));
    struct Case
    {
        int32_t space;
        Vector3f position;
    } cases[] = {{0, Vector3f(11, 2, 3)}, {1, Vector3f(1, 2, 3)}};
    for (const Case& c : cases)
    {
        m_Parent->GetMainSettings().moveWithTransform = c.space;
        ParticleSystemUpdateData& data = Prepare();
        Vector3f position, velocity;
        ParticleSystem::GetParticleWorldPositionAndVelocity(data, p, 0, position, velocity);
        EXPECT_EQ(position.x, c.position.x) << c.space;
        EXPECT_EQ(position.y, c.position.y) << c.space;
        EXPECT_EQ(velocity.x, 1.0f) << c.space; // a translation moves no velocity
    }
}

TEST_F(SubEmitterFixture, InheritedLifetimeIsTheParentsRemainingLife)
{
    // A particle at 25 % of a 4 s life has 3 s left; the child's 5 s lifetime is scaled by that.
    ParticleSystem* inheriting = AddChild(kParticleSubEmitterCollision, kParticleSubEmitterInheritLifetime, 1);
    ParticleSystem* plain = AddChild(kParticleSubEmitterCollision, 0, 1);
    AddParentParticle(Vector3f(0, 0, 0), 25.0f, 4.0f);
    ParticleSystemUpdateData& data = Prepare();
    ParticleEmissionState random;
    for (int k = 0; k < 2; ++k)
        ParticleSystem::TriggerSubEmitter(random, data.subEmitters[k], data, m_Parent->GetParticles(), ParticleSystem::kSubEmitterEventCollision,
            k, 0, 0.0f, 0.0f, 1.0f, 0.0f);
    ASSERT_EQ(inheriting->GetParticleCount(), 1u);
    ASSERT_EQ(plain->GetParticleCount(), 1u);
    EXPECT_FLOAT_EQ(inheriting->GetParticles().invStartLifetime[0], 1.0f / 15.0f);
    EXPECT_FLOAT_EQ(plain->GetParticles().invStartLifetime[0], 1.0f / 5.0f);
    EXPECT_EQ(inheriting->GetModules().initial.overrideLifetimeScale, 1.0f); // back to the defaults
}

TEST_F(SubEmitterFixture, TwoDeathSubEmittersDrawFromGeneratorsWithOneSeed)
{
    ParticleSystem* first = AddChild(kParticleSubEmitterDeath, 0, 3);
    ParticleSystem* second = AddChild(kParticleSubEmitterDeath + 5, 0, 3); // every value above counts as death
    AddParentParticle(Vector3f(0, 0, 0));
    ParticleSystemUpdateData& data = Prepare();
    ASSERT_EQ(data.deathCount, 2);
    ParticleSystem::KillParticleWithDeathSubEmitters(data, m_Parent->GetParticles(), 0, nullptr);
    ASSERT_EQ(first->GetParticleCount(), 3u);
    ASSERT_EQ(second->GetParticleCount(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(first->GetParticles().randomSeed[i], second->GetParticles().randomSeed[i]) << i;
}

TEST_F(ParticleSystemFixture, ProceduralBoundsSpanTheFlightAlongTheEmitterAxis)
{
    ParticleSystem* system = MakeSystem();
    system->GetModules().initial.startSpeed.Reset(kMinMaxCurveConstant, 3.0f);
    system->GetModules().initial.startLifetime.Reset(kMinMaxCurveConstant, 2.0f);
    system->GetModules().shape.enabled = false;
    ASSERT_TRUE(system->CanUseProceduralMode());
    system->GetState().supportsProcedural = true;
    system->GetState().invalidateProcedural = false;
    system->UpdateBounds();
    const float* b = system->GetState().bounds;
    const float expected[6] = {-0.71f, -0.71f, -0.71f, 0.71f, 0.71f, 6.71f};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(b[i], expected[i], 1e-5f) << i;

    // Noise rules the closed form out, and with it culling.
    system->GetModules().noise.enabled = true;
    EXPECT_FALSE(system->CanUseProceduralMode());
    system->GetModules().noise.enabled = false;
    system->GetModules().force.enabled = true;
    system->GetModules().force.randomizePerFrame = true;
    EXPECT_FALSE(system->CanUseProceduralMode());
}

TEST_F(ParticleSystemFixture, FastForwardSimulatesOnlyTheWindowThatCanStillBeSeen)
{
    ParticleSystem* system = MakeSystem();
    system->GetMainSettings().looping = false;
    system->GetModules().initial.startLifetime.Reset(kMinMaxCurveConstant, 2.0f);
    // 8 s: cycle (5) and lifetime (2) are over; the system ends cleared and stopped, not paused.
    system->Simulate(ParticleSystem::kSimulateRestart | ParticleSystem::kSimulateFixedTimeStep, 8.0f);
    EXPECT_EQ(system->GetState().playState, kParticleSystemPlayStopped);
    EXPECT_EQ(system->GetParticleCount(), 0u);

    // 6 s: the last 2 s (W = 2) from h = 4 − r, r = fmod(6, 0.02).
    float simulated = 0.0f;
    ASSERT_TRUE(system->ComputeFastForward(6.0f, 0.02f, simulated));
    const float r = std::fmod(6.0f, 0.02f);
    EXPECT_FLOAT_EQ(simulated, 2.0f + r);
    EXPECT_FLOAT_EQ(system->GetState().cycleTime, 4.0f - r);
    system->Simulate(ParticleSystem::kSimulateRestart | ParticleSystem::kSimulateFixedTimeStep, 6.0f);
    EXPECT_TRUE(system->IsPaused());
    // The window starts 4 s into the 5 s cycle: one second of 10 per second is emitted, and all
    // of it is still alive 2 s later.
    EXPECT_EQ(system->GetParticleCount(), 10u);
    EXPECT_TRUE(system->GetState().stopEmitting);

    // A prewarmed looping system whose lifetime the float times cannot step through.
    ParticleSystem* huge = MakeSystem("Huge");
    huge->GetMainSettings().prewarm = true;
    huge->GetModules().initial.startLifetime.Reset(kMinMaxCurveConstant, 1e9f);
    LogCapture log;
    huge->Simulate(ParticleSystem::kSimulateRestart | ParticleSystem::kSimulateFixedTimeStep, 0.0f);
    EXPECT_EQ(log.Count("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value."), 1u);
    EXPECT_FALSE(huge->IsPaused());
}

// The simulation is a function of the stored settings and seeds alone: 200 systems, a tenth of
// them with a death sub-emitter, stepped through the manager's jobs for 300 frames, hash the same
// (positions, velocities, ages, colours and seeds in particle order, plus the count) after frames
// 60, 120 and 300 in two runs and with 1, 2 and 4 job workers, whatever order the workers took the
// jobs in. Also built into the threaded program, so that the sanitizer watches the jobs.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <xxhash.h>

#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"

namespace
{
uint32_t HashParticleState(const ParticleSystemParticles& p, uint32_t seed)
{
    XXH32_state_t* state = XXH32_createState();
    XXH32_reset(state, seed);
    const size_t n = p.GetParticleCount();
    XXH32_update(state, &n, sizeof(n));
    for (int axis = 0; axis < 3; ++axis)
    {
        XXH32_update(state, p.position[axis].data(), n * sizeof(float));
        XXH32_update(state, p.velocity[axis].data(), n * sizeof(float));
    }
    XXH32_update(state, p.agePercent.data(), n * sizeof(float));
    XXH32_update(state, p.color.data(), n * sizeof(uint32_t));
    XXH32_update(state, p.randomSeed.data(), n * sizeof(uint32_t));
    const uint32_t hash = XXH32_digest(state);
    XXH32_freeState(state);
    return hash;
}

class ParticleDeterminismFixture : public ParticleSystemFixture
{
public:
    // The hashes after frames 60, 120 and 300 of a fresh set of systems.
    std::vector<uint32_t> Run()
    {
        std::vector<ParticleSystem*> systems;
        for (uint32_t i = 0; i < 200; ++i)
        {
            ParticleSystem* system = MakeSystem("Determined");
            system->GetMainSettings().autoRandomSeed = false;
            system->GetMainSettings().randomSeed = 1000 + i;
            system->GetMainSettings().lengthInSec = 1.0f + 0.01f * float(i);
            ParticleSystemModules& m = system->GetModules();
            m.initial.startLifetime.Reset(kMinMaxCurveTwoConstants, 1.5f);
            m.initial.startLifetime.minScalar = 0.5f;
            m.initial.startSpeed.Reset(kMinMaxCurveTwoConstants, 4.0f);
            m.initial.gravityModifier.Reset(kMinMaxCurveConstant, 0.5f);
            m.emission.rateOverTime.Reset(kMinMaxCurveConstant, 20.0f + float(i % 7));
            if (i % 10 == 0)
            {
                ParticleSystem* child = MakeSystem("Spark");
                child->GetMainSettings().autoRandomSeed = false;
                child->GetModules().emission.m_BurstCount = 1;
                child->GetModules().emission.bursts[0].countCurve.Reset(kMinMaxCurveConstant, 2.0f);
                child->GetModules().initial.startLifetime.Reset(kMinMaxCurveConstant, 0.3f);
                m.sub.enabled = true;
                m.sub.subEmitters.push_back(ParticleSubEmitterEntry{child->GetInstanceID(), 2, 0});
                systems.push_back(child);
            }
            system->Play(false);
            systems.push_back(system);
        }
        std::vector<uint32_t> hashes;
        for (int frame = 1; frame <= 300; ++frame)
        {
            m_Manager.deltaTime = m_Manager.unscaledDeltaTime = 1.0f / 60.0f;
            ParticleSystemBeginUpdateAll();
            ParticleSystemEndUpdateAll();
            if (frame == 60 || frame == 120 || frame == 300)
            {
                uint32_t hash = 0;
                size_t alive = 0;
                for (ParticleSystem* system : systems)
                {
                    hash = HashParticleState(system->GetParticles(), hash);
                    alive += system->GetParticleCount();
                }
                EXPECT_GT(alive, 0u) << frame;
                hashes.push_back(hash);
            }
        }
        return hashes;
    }
};
} // namespace

TEST_F(ParticleDeterminismFixture, RunsOverOneTwoAndFourWorkersHashTheSame)
{
    SetMainThreadID();
    std::vector<uint32_t> first;
    for (const int workers : {1, 2, 4, 4})
    {
        SetProcessorCountOverride(workers + 1);
        CreateJobSystem();
        ASSERT_EQ(GetJobQueueThreadCount(), workers);
        const std::vector<uint32_t> hashes = Run();
        DestroyJobSystem();
        SetProcessorCountOverride(0);
        ASSERT_EQ(hashes.size(), 3u);
        if (first.empty())
            first = hashes;
        EXPECT_EQ(hashes, first) << workers << " workers";
    }
}

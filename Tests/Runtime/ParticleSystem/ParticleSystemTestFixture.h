// The fixture of the particle system tests: a transform world with the particle class set up, a
// manager of the test's own (fixed seed) and a playing world; systems are made on game objects
// the fixture owns.
#pragma once

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Tests/Runtime/ParticleSystem/ParticleTestEmitter.h"
#include "Tests/Runtime/Transform/TransformTestSupport.h"

class ParticleTestClock : public IDelayedCallClock
{
public:
    double GetFixedTime() override { return now; }
    double GetFrameTime() override { return now; }
    double GetCurTime() override { return now; }
    int32_t GetFrameCount() override { return frame; }
    double now = 0.0;
    int32_t frame = 0;
};

class ParticleSystemFixture : public TransformTest::TransformFixture
{
public:
    static constexpr uint32_t kManagerSeed = 1234;

    void SetUp() override
    {
        TransformFixture::SetUp();
        ParticleSystem::InitializeClass();
        m_ClassManager = SetParticleSystemManager(&m_Manager);
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        SetIsWorldPlaying(m_WasPlaying);
        TransformFixture::TearDown();
        SetParticleSystemManager(m_ClassManager);
        ParticleSystem::CleanupClass();
    }

    // Not playing on awake unless asked, so that adding it to an active object leaves it stopped.
    ParticleSystem* MakeSystem(GameObject* go, bool playOnAwake = false)
    {
        ParticleSystem* system = Make<ParticleSystem>(ClassType::ParticleSystem);
        system->GetMainSettings().playOnAwake = playOnAwake;
        if (go != nullptr)
            go->AddComponentInternal(system);
        return system;
    }
    ParticleSystem* MakeSystem(const char* name = "Emitter") { return MakeSystem(MakeGameObject(name)); }
    bool Listed(const ParticleSystem& system) const
    {
        for (ParticleSystem* s : m_Manager.systems)
            if (s == &system)
                return true;
        return false;
    }
    void Emit(ParticleSystem& system, size_t n)
    {
        EmitTestParticles(system.GetParticles(), 1000, n, system.GetState().random);
    }

    ParticleSystemManager m_Manager{kManagerSeed};
    ParticleSystemManager* m_ClassManager = nullptr;
    bool m_WasPlaying = false;
};

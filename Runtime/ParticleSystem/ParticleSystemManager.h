// ParticleSystemManager: the list of particle systems that need updating each frame, the
// generator new random seeds come from, and the frame's deltas and render fences. Created by the
// ParticleSystem class initialisation (a test may install its own). Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Interfaces/IParticleSystem.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"

class ParticleSystem;

class ParticleSystemManager : public IParticleSystem
{
public:
    static constexpr size_t kInitialCapacity = 32;

    // The generator is seeded from the wall clock (seconds since 1970).
    ParticleSystemManager();
    // With a fixed seed, for tests.
    explicit ParticleSystemManager(uint32_t seed);
    ~ParticleSystemManager() override;
    ParticleSystemManager(const ParticleSystemManager&) = delete;
    ParticleSystemManager& operator=(const ParticleSystemManager&) = delete;

    // Waits for every listed system's update job, in list order.
    void SyncAll();
    // The engine core's entry: every particle job done before the renderers are updated.
    void SyncAllJobs() override { SyncAll(); }
    // Waits for the particle render jobs of the previous render preparation.
    void SyncRenderJobs();
    // Shares the frame's world-collision query budget among the listed systems.
    void DistributeCollisionBudget(int32_t budget);
    // The next random seed for a system that draws a new one.
    uint32_t NextRandomSeed() { return random.Get(); }

    dynamic_array<ParticleSystem*> systems;
    uint32_t geometryCPUFence = 0;
    uint32_t trailCPUFence = 0;
    JobFence geometryJobFence;
    JobFence trailJobFence;
    ParticleRandom random;
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    // Counter of the sub-emitter walks (each walk marks the systems it visits with a new value).
    uint32_t walkEpoch = 0;
};

// The manager in use (null before the class initialisation and after its cleanup).
ParticleSystemManager* GetParticleSystemManager();
// Installs a manager (a test's own); returns the previous one.
ParticleSystemManager* SetParticleSystemManager(ParticleSystemManager* manager);

#include "Runtime/ParticleSystem/ParticleSystemManager.h"

#include <ctime>

#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

namespace
{
ParticleSystemManager* g_ParticleSystemManager = nullptr;
}

ParticleSystemManager::ParticleSystemManager() : ParticleSystemManager(static_cast<uint32_t>(std::time(nullptr)))
{
}

ParticleSystemManager::ParticleSystemManager(uint32_t seed) : systems(kMemManager), random(seed)
{
    systems.reserve(kInitialCapacity);
}

ParticleSystemManager::~ParticleSystemManager()
{
    ClearFenceWithoutSync(geometryJobFence);
    ClearFenceWithoutSync(trailJobFence);
    // Systems still listed forget their place, so that a later manager starts clean.
    for (ParticleSystem* system : systems)
        system->ForgetManagerIndex();
}

void ParticleSystemManager::SyncAll()
{
    for (size_t i = 0; i < systems.size(); ++i)
        systems[i]->SyncJobs(false);
}

ParticleSystemManager* GetParticleSystemManager()
{
    return g_ParticleSystemManager;
}

ParticleSystemManager* SetParticleSystemManager(ParticleSystemManager* manager)
{
    ParticleSystemManager* previous = g_ParticleSystemManager;
    g_ParticleSystemManager = manager;
    return previous;
}

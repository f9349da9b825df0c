// The particle module's interface object, published through SetIParticleSystem. The engine core
// reaches the particle module only through it; main thread.
#pragma once

class IParticleSystem
{
public:
    virtual ~IParticleSystem() {}
    // Waits for every particle job still running, before the renderers are updated for the frame.
    virtual void SyncAllJobs() = 0;
};

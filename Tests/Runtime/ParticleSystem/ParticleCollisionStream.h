#pragma once
// Test helper of the world-collision integration tests: a world-space collision module over a
// stream of particles that fall and are moved step by step as the core's integration would, with
// the module's detection and response after each move.
#include <algorithm>
#include <cstddef>

#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/Modules/ParticleMainSettings.h"
#include "Tests/Runtime/ParticleSystem/ParticleTestEmitter.h"

struct ParticleCollisionStream
{
    ParticleCollisionStream(int32_t mode, int32_t quality)
    {
        settings.moveWithTransform = 1;
        data.settings = &settings;
        data.state = &state;
        module.Reset();
        module.enabled = true;
        module.type = kCollisionTypeWorld;
        module.collisionMode = mode;
        module.quality = quality;
        module.collisionMessages = true;
    }
    // n particles of size `size` in a row along x from x0, at height y, falling at speed.
    void Add(size_t n, float x0, float y, float speed, float size)
    {
        const size_t first = p.GetParticleCount();
        EmitTestParticles(p, 100000, n, state.random);
        for (size_t i = first; i < first + n; ++i)
        {
            p.position[0][i] = x0 + 0.1f * float(i - first);
            p.position[1][i] = y;
            p.position[2][i] = 0.0f;
            p.velocity[1][i] = -speed;
            p.startSize[0][i] = size;
        }
    }
    // One step: move, then collide with the given budget; returns the lowest height reached.
    float Step(float dt, int32_t budget)
    {
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
            for (int axis = 0; axis < 3; ++axis)
                p.position[axis][i] += p.velocity[axis][i] * dt;
        p.collisionEvents.clear();
        state.collisionQueryBudget = budget;
        module.PrepareUpdate(data, settings, state);
        const float step[4] = {dt, dt, dt, dt};
        module.PostUpdate(data, p, 0, step);
        float lowest = 1e30f;
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
            lowest = std::min(lowest, p.position[1][i]);
        return lowest;
    }

    ParticleSystemMainSettings settings{kMemTempAlloc};
    ParticleSystemState state{kMemTempAlloc};
    ParticleSystemUpdateData data{kMemTempAlloc};
    ParticleSystemParticles p{kMemTempAlloc};
    CollisionModule module{kMemTempAlloc};
};

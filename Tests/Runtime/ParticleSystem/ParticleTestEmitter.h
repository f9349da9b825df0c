#pragma once
// A stand-in for the simulation step's emission in tests: makes room under the limit, writes
// each new particle (position x = its number, the seed from the given generator, age 0, the
// given lifetime, white, size 1) and closes the gap, as the step does.
#include <cstddef>

#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

struct ParticleTestEmission
{
    size_t emitted;
    size_t start;     // aligned index the block was written from
    size_t countDuringWrite;
};

inline ParticleTestEmission EmitTestParticles(ParticleSystemParticles& p, size_t maxParticles, size_t k, ParticleRandom& random,
    float firstNumber = 0.0f, float lifetime = 5.0f)
{
    ParticleTestEmission result{};
    const size_t old = p.GetParticleCount();
    result.emitted = p.PrepareEmission(maxParticles, k, &result.start);
    result.countDuringWrite = p.GetParticleCount();
    for (size_t j = 0; j < result.emitted; ++j)
    {
        const size_t i = result.start + j;
        for (int axis = 0; axis < 3; ++axis)
        {
            p.position[axis][i] = axis == 0 ? firstNumber + static_cast<float>(j) : 0.0f;
            p.velocity[axis][i] = 0.0f;
            p.animatedVelocity[axis][i] = 0.0f;
        }
        p.rotation[2][i] = 0.0f;
        p.startSize[0][i] = 1.0f;
        p.color[i] = 0xFFFFFFFFu;
        p.randomSeed[i] = random.Get();
        p.agePercent[i] = 0.0f;
        p.invStartLifetime[i] = 1.0f / lifetime;
    }
    p.CompactNew(result.start, old, result.emitted);
    return result;
}

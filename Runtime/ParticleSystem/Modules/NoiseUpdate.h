// The noise module's per-step work: the particle range split into jobs of at most 500 particles,
// each job running one of twelve kernels (1, 2 or 3 dimensions; one or several octaves; per-axis or
// shared strength and remap curves). Jobs write disjoint index ranges; the caller waits for all.
#pragma once

#include <cstddef>
#include <cstdint>

class NoiseModule;
class ParticleSystemMainSettings;
class ParticleSystemParticles;

struct NoiseJobData
{
    const NoiseModule* module;
    ParticleSystemParticles* buffer;
    size_t from;
    size_t to;
    float offset[3];
    alignas(16) float deltaTime[4];
};

// The system's three field offsets in [0, 1]: the first three outputs of a generator seeded with
// its random seed.
void ComputeNoiseOffsets(uint32_t randomSeed, float offsets[3]);

// The batches of [from, to): their number and the size of every batch but the last (a multiple of
// 4).
void SplitNoiseBatches(size_t from, size_t to, size_t& count, size_t& batch);

template<int kDimensions, bool kMultiOctave, bool kPerAxis>
void NoiseJob(void* data);

template<int kDimensions, bool kMultiOctave, bool kPerAxis>
void ScheduleNoiseJobs(const NoiseModule& module, ParticleSystemParticles& buffer, const ParticleSystemMainSettings& settings, size_t from,
    size_t to, const float deltaTime[4]);

// The noise module's step: the scroll, the kernel variant, the batches and their jobs, and the
// kernel body the twelve variants share.
#include "Runtime/ParticleSystem/Modules/NoiseUpdate.h"

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/Modules/CurlNoise.h"
#include "Runtime/ParticleSystem/Modules/NoiseModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleKernels.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
// π / 360: the rotation amount's degrees-like scale.
constexpr float kNoiseRotationScale = 0.008726646f;
// Records and job entries up to this many batches live on the caller's stack.
constexpr size_t kStackNoiseBatches = 31;

// The curve at four times with the random factor 1 (the upper value of the two-value modes).
inline void EvaluateUpper4(const MinMaxCurve& curve, const float t[4], float out[4])
{
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    curve.Evaluate4(t, ones, out);
}
} // namespace

// The draws are taken in x, y, z order, so one seed gives the same three offsets on each call.
// Changing the order or number of draws would move the field of every system with a given seed.
void ComputeNoiseOffsets(uint32_t randomSeed, float offsets[3])
{
    ParticleRandom random(randomSeed);
    for (int axis = 0; axis < 3; ++axis)
        offsets[axis] = random.GetFloat();
}

// Both divisions round up, then the size is rounded up to a multiple of 4 so that later batches
// begin on a whole group of four lanes. For 1001 particles the count is (1001 + 499) / 500 = 3 and
// the size goes from 334 to 336, giving batches of 336, 336 and 329. Since 500 is itself a
// multiple of 4, the rounding cannot pass the limit or leave the last batch empty. An empty or
// reversed range gives 0 and 0.
void SplitNoiseBatches(size_t from, size_t to, size_t& count, size_t& batch)
{
    const size_t n = to > from ? to - from : 0;
    count = (n + NoiseModule::kBatchSize - 1) / NoiseModule::kBatchSize;
    batch = count == 0 ? 0 : ((n + count - 1) / count + 3) / 4 * 4;
}

// Works through its record's range in groups of four: strength times curl noise gives one vector
// per particle, which then feeds velocity, rotation and the optional noise channels. It writes
// nothing outside the record's range and only reads the module, which is what lets several of
// these run at once on one buffer.
template<int kDimensions, bool kMultiOctave, bool kPerAxis>
void NoiseJob(void* userData)
{
    const NoiseJobData& job = *static_cast<const NoiseJobData*>(userData);
    const NoiseModule& m = *job.module;
    ParticleSystemParticles& p = *job.buffer;
    const size_t to = job.to < p.GetParticleCount() ? job.to : p.GetParticleCount();
    // Keeps the two divisions below finite if the frequency was set to 0 directly instead of
    // passing through the clamp in Transfer.
    const float f = m.frequency > 0.000001f ? m.frequency : 0.000001f;
    // With damping the result is divided by the frequency, so a frequency of 0.5 doubles it and a
    // frequency of 2 halves it.
    const float damping = m.damping ? 1.0f / f : 1.0f;
    const float remapIn = 0.5f / f;
    const bool rotate = m.rotationAmount.scalar != 0.0f;
    // Without separate axes all three entries point at the x curve, so the loops below can index
    // by axis in both variants.
    const MinMaxCurve* const strengths[3] = {&m.strength, kPerAxis ? &m.strengthY : &m.strength, kPerAxis ? &m.strengthZ : &m.strength};
    const MinMaxCurve* const remaps[3] = {&m.remap, kPerAxis ? &m.remapY : &m.remap, kPerAxis ? &m.remapZ : &m.remap};
    for (size_t i = job.from; i < to; i += 4)
    {
        // The last group may hold one to three particles. Reads and writes of the particle arrays
        // stop at this count, because the next index may belong to another job or lie past the
        // last particle.
        const size_t lanes = to - i < 4 ? to - i : 4;
        float t[4], x[4] = {}, y[4] = {}, z[4] = {};
        ParticleAgeTimes4(p, i, lanes, t);
        for (size_t k = 0; k < lanes; ++k)
        {
            x[k] = p.position[0][i + k];
            y[k] = p.position[1][i + k];
            z[k] = p.position[2][i + k];
        }
        // Strength: the first three outputs of the particle's strength generator.
        float r[3][4] = {};
        for (size_t k = 0; k < lanes; ++k)
        {
            // The generator is rebuilt from the particle's own seed in each step, so its strength
            // factors stay the same while that seed does. The offset keeps this stream apart from
            // the position and rotation ones. All three values are drawn even when one curve is
            // shared, so x gets the same factor in both modes.
            ParticleRandom random(p.randomSeed[i + k] + NoiseModule::kStrengthSeedOffset);
            for (int axis = 0; axis < 3; ++axis)
                r[axis][k] = random.GetFloat();
        }
        float strength[3][4];
        for (int axis = 0; axis < 3; ++axis)
        {
            // A shared strength is evaluated once for x and copied, so y and z also use x's random
            // factor.
            if (!kPerAxis && axis > 0)
            {
                for (int k = 0; k < 4; ++k)
                    strength[axis][k] = strength[0][k];
                continue;
            }
            strengths[axis]->Evaluate4(t, r[axis], strength[axis]);
        }
        float noise[3][4];
        CurlNoise<kDimensions, kMultiOctave>(x, y, z, job.offset, m.scrollOffset, f, m.octaves, m.octaveScale, m.octaveMultiplier, noise);
        if (m.remapEnabled)
            for (int axis = 0; axis < 3; ++axis)
            {
                // Maps noise from [-2f, 2f] to a curve time in [0, 1], clamped outside it, and
                // scales the curve's value back by 2f. At frequency 0.5, noise of 0.5 becomes time
                // 0.75, and a curve value of 0.8 there gives 0.8. A straight curve from -1 to 1
                // leaves noise within the range unchanged. The remap runs per axis even with a
                // shared curve, since the noise differs per axis.
                float u[4], v[4];
                for (int k = 0; k < 4; ++k)
                    u[k] = ClampParticleTime(noise[axis][k] * remapIn * 0.5f + 0.5f);
                EvaluateUpper4(*remaps[axis], u, v);
                for (int k = 0; k < 4; ++k)
                    noise[axis][k] = v[k] * 2.0f * f;
            }
        float final[3][4];
        for (int axis = 0; axis < 3; ++axis)
            for (int k = 0; k < 4; ++k)
                final[axis][k] = damping * strength[axis][k] * noise[axis][k];

        float rp[4], amount[4];
        ParticleRandomValues4(p, i, lanes, NoiseModule::kPositionSeedOffset, rp);
        m.positionAmount.Evaluate4(t, rp, amount);
        // Added without the time step because this is a velocity; what the channel already held is
        // kept.
        for (int axis = 0; axis < 3; ++axis)
            for (size_t k = 0; k < lanes; ++k)
                p.animatedVelocity[axis][i + k] += amount[k] * final[axis][k];
        if (rotate)
        {
            float rr[4], turn[4];
            ParticleRandomValues4(p, i, lanes, NoiseModule::kRotationSeedOffset, rr);
            m.rotationAmount.Evaluate4(t, rr, turn);
            for (size_t k = 0; k < lanes; ++k)
            {
                // The turn uses the noise vector before the position amount, so a position amount
                // of 0 still lets particles rotate. With an amount of 90, a step of 0.02 and noise
                // of 1 the angle grows by 90 * 0.008726646 * 0.02, about 0.0157.
                const float scale = turn[k] * kNoiseRotationScale * job.deltaTime[k];
                if (p.has3DRotation)
                    for (int axis = 0; axis < 3; ++axis)
                        p.rotation[axis][i + k] += scale * final[axis][k];
                else
                    p.rotation[2][i + k] += scale * final[2][k];
            }
        }
        // The sum accumulates over steps and is weighted by time, whereas the impulse below is
        // overwritten with the latest value. Neither includes the position amount.
        if (p.hasNoiseSum)
            for (int axis = 0; axis < 3; ++axis)
                for (size_t k = 0; k < lanes; ++k)
                    p.noiseSum[axis][i + k] += job.deltaTime[k] * final[axis][k];
        if (p.hasNoiseImpulse)
            for (int axis = 0; axis < 3; ++axis)
                for (size_t k = 0; k < lanes; ++k)
                    p.noiseImpulse[axis][i + k] = final[axis][k];
    }
}

// Builds one record per batch, runs them all and returns after the last has finished. The records
// live in this call's stack or temporary arrays and the jobs hold pointers to them, so returning
// earlier would leave the jobs reading dead memory.
template<int kDimensions, bool kMultiOctave, bool kPerAxis>
void ScheduleNoiseJobs(const NoiseModule& module, ParticleSystemParticles& buffer, const ParticleSystemMainSettings& settings, size_t from,
    size_t to, const float deltaTime[4])
{
    size_t count, batch;
    SplitNoiseBatches(from, to, count, batch);
    if (count == 0)
        return;
    NoiseJobData stackRecords[kStackNoiseBatches];
    JobFunctionAndData stackJobs[kStackNoiseBatches];
    dynamic_array<NoiseJobData> heapRecords(kMemTempAlloc);
    dynamic_array<JobFunctionAndData> heapJobs(kMemTempAlloc);
    NoiseJobData* records = stackRecords;
    JobFunctionAndData* jobs = stackJobs;
    if (count > kStackNoiseBatches)
    {
        // Both arrays get their final size before any address is taken; growing them later would
        // invalidate the pointers stored in the jobs. The stack arrays suffice up to 31 * 500 =
        // 15500 particles.
        heapRecords.resize_uninitialized(count);
        heapJobs.resize_uninitialized(count);
        records = heapRecords.data();
        jobs = heapJobs.data();
    }
    float offsets[3];
    ComputeNoiseOffsets(settings.randomSeed, offsets);
    for (size_t b = 0; b < count; ++b)
    {
        NoiseJobData& record = records[b];
        record.module = &module;
        record.buffer = &buffer;
        record.from = from + b * batch;
        // The rounded batch size can overshoot the range, so the end is clamped: with 1001
        // particles the third batch would run from 672 to 1008 and stops at 1001.
        record.to = from + (b + 1) * batch < to ? from + (b + 1) * batch : to;
        for (int axis = 0; axis < 3; ++axis)
            record.offset[axis] = offsets[axis];
        for (int k = 0; k < 4; ++k)
            record.deltaTime[k] = deltaTime[k];
        jobs[b].function = &NoiseJob<kDimensions, kMultiOctave, kPerAxis>;
        jobs[b].userData = &record;
    }
    // A single batch runs directly on the calling thread, without the cost of scheduling and
    // waiting.
    if (count == 1)
    {
        NoiseJob<kDimensions, kMultiOctave, kPerAxis>(&records[0]);
        return;
    }
    JobFence fence;
    ScheduleDifferentJobs(fence, jobs, static_cast<int>(count), kJobScheduleReleaseNow | kJobScheduleNoDefaultDependency);
    SyncFence(fence);
}

// The header only declares these templates, so other source files can link just the combinations
// instantiated here: three dimensions times two octave modes times two axis modes.
#define ONDREL_NOISE_VARIANT(D, M, A)                                                                                                  \
    template void NoiseJob<D, M, A>(void*);                                                                                            \
    template void ScheduleNoiseJobs<D, M, A>(const NoiseModule&, ParticleSystemParticles&, const ParticleSystemMainSettings&, size_t, \
        size_t, const float*);
ONDREL_NOISE_VARIANT(1, false, false)
ONDREL_NOISE_VARIANT(1, false, true)
ONDREL_NOISE_VARIANT(1, true, false)
ONDREL_NOISE_VARIANT(1, true, true)
ONDREL_NOISE_VARIANT(2, false, false)
ONDREL_NOISE_VARIANT(2, false, true)
ONDREL_NOISE_VARIANT(2, true, false)
ONDREL_NOISE_VARIANT(2, true, true)
ONDREL_NOISE_VARIANT(3, false, false)
ONDREL_NOISE_VARIANT(3, false, true)
ONDREL_NOISE_VARIANT(3, true, false)
ONDREL_NOISE_VARIANT(3, true, true)
#undef ONDREL_NOISE_VARIANT

namespace
{
// Turns the runtime settings into template arguments, so the kernel does not branch on them per
// particle. An octave count of 1 or less takes the single-octave variant.
template<int kDimensions>
void ScheduleNoiseJobsFor(const NoiseModule& m, ParticleSystemParticles& p, const ParticleSystemMainSettings& settings, size_t from,
    size_t to, const float deltaTime[4])
{
    const bool multi = m.octaves >= 2;
    if (multi && m.separateAxes)
        ScheduleNoiseJobs<kDimensions, true, true>(m, p, settings, from, to, deltaTime);
    else if (multi)
        ScheduleNoiseJobs<kDimensions, true, false>(m, p, settings, from, to, deltaTime);
    else if (m.separateAxes)
        ScheduleNoiseJobs<kDimensions, false, true>(m, p, settings, from, to, deltaTime);
    else
        ScheduleNoiseJobs<kDimensions, false, false>(m, p, settings, from, to, deltaTime);
}
} // namespace

void NoiseModule::Update(ParticleSystemParticles& particles, const ParticleSystemMainSettings& settings, size_t from, size_t to,
    const float deltaTime[4], bool perStep, float playbackTime) const
{
    // The scroll must move before the jobs start, since they read it while running. A caller that
    // splits one step over several ranges should pass true for just one of them, or the field
    // scrolls more than once.
    if (perStep)
    {
        // Curve time is the playback time as a fraction of the system's length, or 0 for a system
        // without length. At 2.5 of 5 seconds the time is 0.5; a speed of 3 there and a step of
        // 0.02 add 0.06. The first lane's step stands for the whole system.
        const float t = settings.lengthInSec > 0.0f ? playbackTime / settings.lengthInSec : 0.0f;
        scrollOffset += deltaTime[0] * scrollSpeed.Evaluate(t, 1.0f);
    }
    // Quality 0, 1 and 2 select one, two and three dimensions. Any other value logs an error and
    // leaves the particles untouched, though the scroll has already moved.
    switch (quality)
    {
    case 0: ScheduleNoiseJobsFor<1>(*this, particles, settings, from, to, deltaTime); break;
    case 1: ScheduleNoiseJobsFor<2>(*this, particles, settings, from, to, deltaTime); break;
    case 2: ScheduleNoiseJobsFor<3>(*this, particles, settings, from, to, deltaTime); break;
    default: ErrorString("Unexpected number of dimensions passed to particle noise"); break;
    }
}

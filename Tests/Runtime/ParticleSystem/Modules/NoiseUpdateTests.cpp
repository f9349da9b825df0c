// The curl noise field (reference values, lattice structure, octaves, which inputs each sample
// reads, far and NaN positions) and the noise update (batches on the job system, variant
// equality, the per-step rules and the bad quality). Runs in the threaded program too.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/ParticleSystem/Modules/CurlNoise.h"
#include "Runtime/ParticleSystem/Modules/NoiseModule.h"
#include "Runtime/ParticleSystem/Modules/NoiseUpdate.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace noise_update_tests
{
// Three layers are checked here from the bottom up: derivative samples, the curl built from them
// for four particles at once, and the module update over whole particle arrays. The field tests
// feed coordinates straight to the noise functions; this helper repeats one point in the four
// lanes, so one expected value serves them all. The update tests build particles and a module with
// fixed seeds, take a step, and then compare the written channels with a second run, a directly
// called job or a formula. Those comparisons hold because equal setups start from equal state.
NoiseCoordinates4 Coordinates(float c0, float c1 = 0.0f, float c2 = 0.0f)
{
    NoiseCoordinates4 c;
    for (int lane = 0; lane < 4; ++lane)
    {
        c.c[0][lane] = c0;
        c.c[1][lane] = c1;
        c.c[2][lane] = c2;
    }
    return c;
}

TEST(CurlNoiseField, ReferenceOutputsAtFrequencyOne)
{
    struct Case
    {
        // Coordinates that a lower dimension doesn't use are 0, and the 1D rows expect d1 to be 0
        // because one dimension has a single derivative.
        int dimensions;
        float c0, c1, c2;
        float d0, d1;
    } cases[] = {
        {1, 1.7f, 0.0f, 0.0f, -2.406080f, 0.0f},
        {1, -0.25f, 0.0f, 0.0f, -2.640625f, 0.0f},
        {2, 1.7f, 0.0f, 0.0f, 0.763020f, -1.346664f},
        {2, 2.25f, 3.5f, 0.0f, 0.320154f, 0.057206f},
        {3, 1.7f, 0.0f, 0.0f, -1.203040f, -0.836920f},
        {3, -0.25f, 0.75f, 0.5f, 0.722933f, -0.819033f},
    };
    for (const Case& c : cases)
    {
        const NoiseCoordinates4 at = Coordinates(c.c0, c.c1, c.c2);
        const NoiseDerivatives4 d =
            c.dimensions == 1 ? NoiseDerivatives1D(at, 1.0f) : (c.dimensions == 2 ? NoiseDerivatives2D(at, 1.0f) : NoiseDerivatives3D(at, 1.0f));
        // The lanes got the same input, so a lane that differs points at the vector code and not
        // at the noise.
        for (int lane = 0; lane < 4; ++lane)
        {
            EXPECT_NEAR(d.d0[lane], c.d0, 5e-6f) << c.dimensions << "D at " << c.c0 << " " << c.c1 << " " << c.c2;
            EXPECT_NEAR(d.d1[lane], c.d1, 5e-6f) << c.dimensions << "D at " << c.c0 << " " << c.c1 << " " << c.c2;
        }
    }
}

TEST(CurlNoiseField, LatticeStructure)
{
    // At a lattice point the 1D derivative is 2 × frequency × g0, g0 by the parity of P[i].
    for (int i : {0, 1, 2, 3, 17, 200})
        for (float frequency : {1.0f, 2.0f})
        {
            // Dividing by the frequency puts the scaled coordinate back on the lattice: i = 3 at
            // frequency 2 samples 1.5, which scales to 3 with fraction 0. The expected size is
            // then 2 × 2 = 4.
            const NoiseDerivatives4 d = NoiseDerivatives1D(Coordinates(float(i) / frequency), frequency);
            // An even entry gives +1 and an odd one −1. P[0] is 151, so at i = 0 and frequency 1
            // the derivative is −2.
            const float g0 = (kNoisePermutation[i] & 1) == 0 ? 1.0f : -1.0f;
            EXPECT_FLOAT_EQ(d.d0[0], 2.0f * frequency * g0) << i;
        }
    int32_t cell;
    float fraction;
    // The cell is a floor wrapped to 256: −0.25 lies in cell −1, which becomes 255, at 0.75 of the
    // way through. Truncating toward zero would give cell 0 and a negative fraction.
    NoiseCell(-0.25f, cell, fraction);
    EXPECT_EQ(cell, 255);
    EXPECT_EQ(fraction, 0.75f);
    EXPECT_EQ(kNoiseGradients3D[13][0], -1.0f);
    EXPECT_EQ(kNoiseGradients3D[13][1], 1.0f);
    EXPECT_EQ(kNoiseGradients3D[13][2], 0.0f);
    EXPECT_EQ(kNoiseGradients3D[14][0], 0.0f);
    EXPECT_EQ(kNoiseGradients3D[14][1], -1.0f);
    EXPECT_EQ(kNoiseGradients3D[14][2], 1.0f);
    // The ends of the two halves agree, as they do when 256 values are stored twice. A sum of two
    // cell-sized numbers, at most 255 + 255 = 510, can then be an index without another wrap.
    EXPECT_EQ(kNoisePermutation[0], 151);
    EXPECT_EQ(kNoisePermutation[255], 180);
    EXPECT_EQ(kNoisePermutation[256], 151);
    EXPECT_EQ(kNoisePermutation[511], 180);
}

TEST(CurlNoiseField, OctaveSums)
{
    const NoiseCoordinates4 at = Coordinates(1.3f, -2.7f, 0.4f);
    const NoiseDerivatives4 one = NoiseDerivatives3D(at, 0.8f);
    // 1.6 is 0.8 times the octave scale 2, so this is what the second octave should sample.
    const NoiseDerivatives4 two = NoiseDerivatives3D(at, 1.6f);
    // One octave must equal the plain sample bit for bit, so the normalizing division may not
    // disturb it.
    const NoiseDerivatives4 single = FractalNoiseDerivatives<3>(at, 0.8f, 1, 2.0f, 0.5f);
    // A multiplier of 0 gives the later octaves no weight, and the weights still add up to 1. Four
    // octaves therefore match one exactly.
    const NoiseDerivatives4 muted = FractalNoiseDerivatives<3>(at, 0.8f, 4, 2.0f, 0.0f);
    const NoiseDerivatives4 sum = FractalNoiseDerivatives<3>(at, 0.8f, 2, 2.0f, 0.5f);
    EXPECT_EQ(single.d0[0], one.d0[0]);
    EXPECT_EQ(single.d1[0], one.d1[0]);
    EXPECT_EQ(muted.d0[0], one.d0[0]);
    EXPECT_EQ(muted.d1[0], one.d1[0]);
    // The weights are 1 and 0.5, and the sum is divided by their total of 1.5, which keeps the
    // strength from growing with the octave count.
    EXPECT_NEAR(sum.d0[0], (one.d0[0] + 0.5f * two.d0[0]) / 1.5f, 1e-6f);
    EXPECT_NEAR(sum.d1[0], (one.d1[0] + 0.5f * two.d1[0]) / 1.5f, 1e-6f);
}

// The curl of four particles that differ only along one axis.
void CurlAlong(int dimensions, int axis, float out[3][4])
{
    float p[3][4] = {{0.3f, 0.3f, 0.3f, 0.3f}, {1.1f, 1.1f, 1.1f, 1.1f}, {-0.6f, -0.6f, -0.6f, -0.6f}};
    // The lanes are 0, 0.37, 0.74 and 1.11 further along the chosen axis. No two are a whole
    // number apart, so none repeats another's place within a cell.
    for (int lane = 0; lane < 4; ++lane)
        p[axis][lane] += 0.37f * float(lane);
    const float offsets[3] = {0.1f, 0.2f, 0.3f};
    // The dimension count is a template argument, so a runtime value has to be turned into one by
    // branches. With a single octave, the scale 2 and multiplier 0.5 play no part.
    if (dimensions == 1)
        CurlNoise<1, false>(p[0], p[1], p[2], offsets, 0.0f, 1.0f, 1, 2.0f, 0.5f, out);
    else if (dimensions == 2)
        CurlNoise<2, false>(p[0], p[1], p[2], offsets, 0.0f, 1.0f, 1, 2.0f, 0.5f, out);
    else
        CurlNoise<3, false>(p[0], p[1], p[2], offsets, 0.0f, 1.0f, 1, 2.0f, 0.5f, out);
}

bool Varies(const float lanes[4])
{
    // Exact comparison is right here: a component that doesn't read the moved axis gets identical
    // inputs in the four lanes and so gives identical bits.
    return lanes[1] != lanes[0] || lanes[2] != lanes[0] || lanes[3] != lanes[0];
}

TEST(CurlNoiseField, InputsEachSampleReads)
{
    // reads[d - 1][component][axis]: whether N_component changes with position axis. 1D: Nx = C0
    // reads y, Ny = A0 reads z, Nz = B0 reads x. In 2D each sample ignores its third coordinate
    // (A = (z, y), B = (x, z), C = (y, x)), but each component mixes two samples and so reads all
    // three axes, as every component does in 3D.
    const bool reads[3][3][3] = {
        {{false, true, false}, {false, false, true}, {true, false, false}},
        {{true, true, true}, {true, true, true}, {true, true, true}},
        {{true, true, true}, {true, true, true}, {true, true, true}},
    };
    for (int d = 1; d <= 3; ++d)
        for (int axis = 0; axis < 3; ++axis)
        {
            float out[3][4];
            CurlAlong(d, axis, out);
            for (int component = 0; component < 3; ++component)
                EXPECT_EQ(Varies(out[component]), reads[d - 1][component][axis]) << d << "D N" << component << " along " << axis;
        }
    // A 2D sample ignores its third coordinate, a 3D one does not.
    const NoiseDerivatives4 a = NoiseDerivatives2D(Coordinates(0.3f, 0.9f, 0.0f), 1.0f);
    const NoiseDerivatives4 b = NoiseDerivatives2D(Coordinates(0.3f, 0.9f, 5.5f), 1.0f);
    EXPECT_EQ(a.d0[0], b.d0[0]);
    EXPECT_EQ(a.d1[0], b.d1[0]);
    const NoiseDerivatives4 c = NoiseDerivatives3D(Coordinates(0.3f, 0.9f, 0.2f), 1.0f);
    const NoiseDerivatives4 d = NoiseDerivatives3D(Coordinates(0.3f, 0.9f, 0.7f), 1.0f);
    // One changed derivative is enough to show that the third coordinate is read.
    EXPECT_NE(c.d0[0], d.d0[0]);
}

TEST(CurlNoiseField, FarAndNaNPositionsStayInsideTheTable)
{
    const float offsets[3] = {0.5f, 0.5f, 0.5f};
    // 3e9 is already beyond the int32 range before scaling, and 1e30 far beyond it, so a plain
    // conversion of the floored coordinate to an integer would not be defined. The lanes mix such
    // values with NaN and ordinary ones.
    const float x[4] = {1e30f, -1e30f, NAN, 3.0e9f};
    const float y[4] = {0.5f, 1e30f, 0.5f, -3.0e9f};
    const float z[4] = {-1e30f, 0.25f, NAN, 7.0f};
    float out[3][4];
    // The largest coordinate scales to about 1e30 × 100000 × 4 × 4 × 4 = 6.4e36 in the fourth
    // octave, still below the float maximum, so here it is the cell lookup that is strained.
    CurlNoise<3, true>(x, y, z, offsets, 0.0f, 100000.0f, 4, 4.0f, 1.0f, out);
    for (int component = 0; component < 3; ++component)
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_TRUE(std::isfinite(out[component][lane])) << component << " " << lane;
    // A NaN coordinate is a zero sample.
    const NoiseDerivatives4 d = NoiseDerivatives3D(Coordinates(NAN, 1.0f, 2.0f), 1.0f);
    // A NaN that got through would spread to the particle's velocity and, from there, to its
    // position.
    EXPECT_EQ(d.d0[0], 0.0f);
    EXPECT_EQ(d.d1[0], 0.0f);
    int32_t cell;
    float fraction;
    for (float p : {1e30f, -1e30f, 3.0e38f, -3.0e38f})
    {
        // Floats this large have no fractional part, so the fraction must be 0. The cell must
        // still be a valid index from 0 to 255.
        NoiseCell(p, cell, fraction);
        EXPECT_GE(cell, 0);
        EXPECT_LE(cell, 255);
        EXPECT_EQ(fraction, 0.0f);
    }
    // The largest frequency and octave scale stay finite through four octaves.
    const NoiseDerivatives4 high = FractalNoiseDerivatives<2>(Coordinates(0.3f, 0.6f), 3.0e37f, 4, 4.0f, 1.0f);
    EXPECT_TRUE(std::isfinite(high.d0[0]));
    EXPECT_TRUE(std::isfinite(high.d1[0]));
}

// ---- the update ----------------------------------------------------------------------------------

// n particles spread over a few units, ages 0-99 %, with both noise channels and 3D rotation when
// asked.
struct NoiseParticles
{
    // The arrays are sized first, then the optional channels are added, and the loop fills them
    // last. Nothing here is random, so two objects of the same size start out equal, which the
    // comparisons between runs need.
    NoiseParticles(size_t n, bool threeDRotation = false)
    {
        p.Resize(n);
        p.EnsureNoiseSum();
        p.EnsureNoiseImpulse();
        if (threeDRotation)
            p.Ensure3DRotation();
        for (size_t i = 0; i < n; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                // The factor axis + 1 gives each axis its own slope: particle 100 is at (−0.7,
                // 0.6, 1.9).
                p.position[axis][i] = 0.013f * float(i) * float(axis + 1) - 2.0f;
                p.velocity[axis][i] = 0.0f;
                p.animatedVelocity[axis][i] = 0.0f;
                p.noiseSum[axis][i] = 0.0f;
                p.noiseImpulse[axis][i] = 0.0f;
            }
            // The x and y rotation channels are touched only after Ensure3DRotation was asked for;
            // otherwise the loop starts at z.
            for (int axis = threeDRotation ? 0 : 2; axis < 3; ++axis)
                p.rotation[axis][i] = 0.0f;
            p.agePercent[i] = float(i % 100);
            // The multiplier is odd, so the products stay distinct when they wrap around 32 bits,
            // and no two particles share a seed.
            p.randomSeed[i] = 12345u + uint32_t(i) * 2654435761u;
            p.invStartLifetime[i] = 0.5f;
        }
    }
    ParticleSystemParticles p{kMemTempAlloc};
};

// The settings seed is fixed at 99, so two setups see the same noise offsets and differ only in
// what a test changes. The module is reset before it is enabled, or the reset would undo that.
struct NoiseSetup
{
    NoiseSetup()
    {
        module.Reset();
        module.enabled = true;
        settings.Reset(99);
    }
    // The time step is copied to four lanes, as the update works on four particles at a time.
    // perStep decides whether the scroll may advance.
    void Step(ParticleSystemParticles& p, float dt = 0.02f, bool perStep = true)
    {
        const float step[4] = {dt, dt, dt, dt};
        module.Update(p, settings, 0, p.GetParticleCount(), step, perStep, 0.5f);
    }
    NoiseModule module{kMemTempAlloc};
    ParticleSystemMainSettings settings{kMemTempAlloc};
};

// The job system with four workers for the test's length (the one already running is kept).
struct FourWorkers
{
    FourWorkers()
    {
        // When a job system is already running, created stays false and the destructor leaves that
        // system alone.
        if (GetJobQueue() != nullptr)
            return;
        SetMainThreadID();
        // The override must be in place before the job system is created. Of the 5 processors one
        // is left for the main thread, which gives the four workers.
        SetProcessorCountOverride(5);
        CreateJobSystem();
        created = true;
    }
    ~FourWorkers()
    {
        if (!created)
            return;
        // Teardown runs in the opposite order: the system goes first, then the override is lifted
        // so that later tests see the real processor count.
        DestroyJobSystem();
        SetProcessorCountOverride(0);
    }
    bool created = false;
};

// The count is the range divided by 500, rounded up; the batch is the range divided by the count,
// rounded up to a multiple of four so that no group of four straddles two batches. For 1001
// particles that is 3 batches of 334, rounded to 336. A batch can be larger than what is left, as
// 4 is for 3 particles, so the end has to be capped at the range. An empty range gives no batches.
TEST(NoiseUpdate, BatchesSplitAtFiveHundredParticles)
{
    struct Case
    {
        size_t from, to, count, batch;
    } cases[] = {{0, 500, 1, 500}, {0, 501, 2, 252}, {4, 505, 2, 252}, {0, 1000, 2, 500}, {0, 1001, 3, 336}, {0, 3, 1, 4}, {8, 8, 0, 0}};
    for (const Case& c : cases)
    {
        size_t count, batch;
        SplitNoiseBatches(c.from, c.to, count, batch);
        EXPECT_EQ(count, c.count) << c.from << " " << c.to;
        EXPECT_EQ(batch, c.batch) << c.from << " " << c.to;
    }
    // 501: 252 and 249.
    size_t count, batch;
    SplitNoiseBatches(0, 501, count, batch);
    EXPECT_EQ(501 - batch, 249u);
}

// Bit patterns of everything the noise writes.
std::vector<uint32_t> Snapshot(const ParticleSystemParticles& p)
{
    std::vector<uint32_t> out;
    // Comparing bits is stricter than comparing floats: it tells −0 from 0, and it lets equal NaN
    // patterns match where == would fail.
    const auto add = [&out](const ParticleFloatArray& a) {
        for (float v : a)
        {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            out.push_back(bits);
        }
    };
    for (int axis = 0; axis < 3; ++axis)
    {
        add(p.animatedVelocity[axis]);
        add(p.noiseSum[axis]);
        add(p.noiseImpulse[axis]);
    }
    // The snapshots are taken of particles without 3D rotation, so z is the one rotation channel
    // there is.
    add(p.rotation[2]);
    return out;
}

TEST(NoiseUpdate, EveryVariantOnTheJobSystemMatchesOneBatch)
{
    FourWorkers workers;
    for (int quality = 0; quality < 3; ++quality)
        for (int octaves : {1, 3})
            for (bool separate : {false, true})
            {
                NoiseSetup s;
                s.module.quality = quality;
                s.module.octaves = octaves;
                s.module.separateAxes = separate;
                // A rotation amount makes the jobs write rotation as well, and the y strength of 2
                // makes separate axes give other results than shared ones.
                s.module.rotationAmount.Reset(kMinMaxCurveConstant, 0.5f);
                s.module.strengthY.Reset(kMinMaxCurveConstant, 2.0f);
                // 1703 particles need four batches of 428 (426 rounded up), the last with 419, so
                // the uneven tail is covered too.
                NoiseParticles jobs(1703), one(1703);
                s.Step(jobs.p); // four batches on the workers
                // One batch over the same range, run directly.
                float offsets[3];
                // The direct run must rebuild the offsets from the same settings seed, as the job
                // takes them from its record.
                ComputeNoiseOffsets(s.settings.randomSeed, offsets);
                NoiseJobData record{&s.module, &one.p, 0, 1703, {offsets[0], offsets[1], offsets[2]}, {0.02f, 0.02f, 0.02f, 0.02f}};
                const bool multi = octaves >= 2;
                using Job = void (*)(void*);
                // The indices follow the template arguments: quality 0 to 2 picks 1 to 3
                // dimensions, then come more than one octave and separate axes. A swapped entry
                // would compare two different variants.
                const Job table[3][2][2] = {
                    {{NoiseJob<1, false, false>, NoiseJob<1, false, true>}, {NoiseJob<1, true, false>, NoiseJob<1, true, true>}},
                    {{NoiseJob<2, false, false>, NoiseJob<2, false, true>}, {NoiseJob<2, true, false>, NoiseJob<2, true, true>}},
                    {{NoiseJob<3, false, false>, NoiseJob<3, false, true>}, {NoiseJob<3, true, false>, NoiseJob<3, true, true>}},
                };
                table[quality][multi][separate](&record);
                EXPECT_EQ(Snapshot(jobs.p), Snapshot(one.p)) << "quality " << quality << " octaves " << octaves << " separate " << separate;
                // Two untouched particle sets would match as well, so some velocity must have
                // changed for the comparison to mean anything.
                bool moved = false;
                for (float v : jobs.p.animatedVelocity[0])
                    moved |= v != 0.0f;
                EXPECT_TRUE(moved);
            }
}

TEST(NoiseUpdate, StepRules)
{
    // A seed of 0 still gets offsets from the generator.
    float offsets[3];
    ComputeNoiseOffsets(0, offsets);
    // With each offset in 0..1, a sum above 0 rules out three zeros.
    EXPECT_GT(offsets[0] + offsets[1] + offsets[2], 0.0f);
    for (float o : offsets)
    {
        EXPECT_GE(o, 0.0f);
        EXPECT_LE(o, 1.0f);
    }

    // Damping on divides by the frequency; off, the noise grows with it.
    {
        NoiseSetup on, off;
        on.module.frequency = 4.0f;
        off.module.frequency = 4.0f;
        off.module.damping = false;
        NoiseParticles a(64), b(64);
        on.Step(a.p);
        off.Step(b.p);
        // At frequency 4 the damped impulse is a quarter of the undamped one, so multiplying it by
        // 4 must bring the two together.
        for (size_t i = 0; i < 64; ++i)
            EXPECT_NEAR(a.p.noiseImpulse[0][i] * 4.0f, b.p.noiseImpulse[0][i], 1e-4f) << i;
    }
    // Rotation amount in two constants with scalar 0 leaves rotation alone; without 3D rotation
    // only z turns.
    {
        NoiseSetup s;
        s.module.rotationAmount.Reset(kMinMaxCurveTwoConstants, 0.0f);
        // Blending between the constants would turn particles by amounts up to 5. The scalar of 0
        // has to switch rotation off before the minimum is looked at.
        s.module.rotationAmount.minScalar = 5.0f;
        NoiseParticles f(32, true);
        s.Step(f.p);
        for (size_t i = 0; i < 32; ++i)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_EQ(f.p.rotation[axis][i], 0.0f);
        s.module.rotationAmount.Reset(kMinMaxCurveConstant, 10.0f);
        NoiseParticles g(32);
        s.Step(g.p, 0.5f);
        // The turn is the amount times a fixed factor, the time step of 0.5 and the particle's z
        // impulse, starting from a rotation of 0.
        for (size_t i = 0; i < 32; ++i)
            EXPECT_NEAR(g.p.rotation[2][i], 10.0f * 0.008726646f * 0.5f * g.p.noiseImpulse[2][i], 1e-6f) << i;
    }
    // Position amount 0: no velocity, but the channels fill and rotation turns.
    {
        NoiseSetup s;
        s.module.positionAmount.Reset(kMinMaxCurveConstant, 0.0f);
        s.module.rotationAmount.Reset(kMinMaxCurveConstant, 1.0f);
        NoiseParticles f(16);
        s.Step(f.p);
        bool filled = false, turned = false;
        for (size_t i = 0; i < 16; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_EQ(f.p.animatedVelocity[axis][i], 0.0f);
                filled |= f.p.noiseImpulse[axis][i] != 0.0f;
                // noiseSum started at 0, so after one step it holds just the time step 0.02 times
                // the impulse.
                EXPECT_FLOAT_EQ(f.p.noiseSum[axis][i], 0.02f * f.p.noiseImpulse[axis][i]);
            }
            turned |= f.p.rotation[2][i] != 0.0f;
        }
        EXPECT_TRUE(filled);
        EXPECT_TRUE(turned);
    }
    // The scroll advances per step only, by the upper value of two constants.
    {
        NoiseSetup s;
        s.module.scrollSpeed.Reset(kMinMaxCurveTwoConstants, 3.0f);
        s.module.scrollSpeed.minScalar = 1.0f;
        NoiseParticles f(8);
        // The call that must not scroll comes first, while the offset is still 0. The next one
        // adds 3 × 0.5 = 1.5; the minimum 1 would have given 0.5.
        s.Step(f.p, 0.5f, false);
        EXPECT_EQ(s.module.scrollOffset, 0.0f);
        s.Step(f.p, 0.5f, true);
        EXPECT_EQ(s.module.scrollOffset, 1.5f);
    }
    // Remap with constant-0 curves zeroes every component.
    {
        NoiseSetup s;
        s.module.remapEnabled = true;
        // With shared axes a single remap curve could zero everything; separate axes make y and z
        // depend on their own curves.
        s.module.separateAxes = true;
        for (MinMaxCurve* c : {&s.module.remap, &s.module.remapY, &s.module.remapZ})
            c->Reset(kMinMaxCurveConstant, 0.0f);
        NoiseParticles f(16);
        s.Step(f.p);
        for (size_t i = 0; i < 16; ++i)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_EQ(f.p.noiseImpulse[axis][i], 0.0f);
    }
    // The default remap line gives back the noise inside its range.
    {
        NoiseSetup plain, remapped;
        remapped.module.remapEnabled = true;
        NoiseParticles a(32), b(32);
        plain.Step(a.p);
        remapped.Step(b.p);
        for (size_t i = 0; i < 32; ++i)
            for (int axis = 0; axis < 3; ++axis)
            {
                // Values near or beyond ±1 reach the ends of the remap range, where the line no
                // longer has to give the noise back, so they are left out.
                if (std::fabs(a.p.noiseImpulse[axis][i]) < 0.9f)
                {
                    EXPECT_NEAR(a.p.noiseImpulse[axis][i], b.p.noiseImpulse[axis][i], 1e-4f);
                }
            }
    }
    // Shared axes use one strength per particle (r1): two constants on "strength" give the
    // per-axis ratio of the unscaled noise.
    {
        NoiseSetup shared, unit;
        shared.module.strength.Reset(kMinMaxCurveTwoConstants, 3.0f);
        shared.module.strength.minScalar = 1.0f;
        NoiseParticles a(32), b(32);
        shared.Step(a.p);
        unit.Step(b.p);
        for (size_t i = 0; i < 32; ++i)
        {
            // The x ratio recovers the particle's strength, which should lie between 1 and 3.
            // Applying it to y and z shows that they used the same one. The tolerance grows with
            // the ratio because it scales the rounding error too.
            const float s = a.p.noiseImpulse[0][i] / b.p.noiseImpulse[0][i];
            EXPECT_NEAR(a.p.noiseImpulse[1][i], s * b.p.noiseImpulse[1][i], 1e-4f * std::fabs(s) + 1e-5f);
            EXPECT_NEAR(a.p.noiseImpulse[2][i], s * b.p.noiseImpulse[2][i], 1e-4f * std::fabs(s) + 1e-5f);
        }
    }
}

TEST(NoiseUpdate, UnexpectedQualityIsReportedAfterTheScroll)
{
    NoiseSetup s;
    // Qualities 0 to 2 have a job; 5 has none.
    s.module.quality = 5;
    s.module.scrollSpeed.Reset(kMinMaxCurveConstant, 2.0f);
    NoiseParticles f(8);
    // The capture has to exist before the step, since the message is logged during it.
    LogCapture log;
    s.Step(f.p, 0.25f);
    // One message per update, not one per particle or batch.
    EXPECT_EQ(log.Count("Unexpected number of dimensions passed to particle noise"), 1u);
    // 2 × 0.25 = 0.5: the scroll moves even though no noise is applied, so its place in time
    // doesn't depend on the quality being valid.
    EXPECT_EQ(s.module.scrollOffset, 0.5f);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(f.p.animatedVelocity[0][i], 0.0f);
}
} // namespace noise_update_tests

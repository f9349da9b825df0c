// The particle storage: emission into aligned blocks with the gap closed, the particle limit,
// removal by swapping with the last particle, dead particles kept for their trails, the optional
// arrays and their initial values, the trail rings, and the records handed to scripts.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Tests/Runtime/ParticleSystem/ParticleTestEmitter.h"

namespace
{
std::vector<float> ParticleNumbers(const ParticleSystemParticles& p)
{
    return std::vector<float>(p.position[0].begin(), p.position[0].end());
}
} // namespace

TEST(ParticleSystemParticles, EmissionFillsAlignedBlocksAndClosesTheGap)
{
    struct Case
    {
        size_t alive;
        size_t emit;
        size_t limit;
        size_t emitted;
        size_t start;
        size_t countDuringWrite;
        std::vector<float> after; // particle numbers: old ones 0…, new ones 100…
    };
    const Case cases[] = {
        {0, 5, 1000, 5, 0, 8, {100, 101, 102, 103, 104}},
        // The new block starts at 8; its last two particles fill slots 6 and 7.
        {6, 3, 1000, 3, 8, 12, {0, 1, 2, 3, 4, 5, 101, 102, 100}},
        {8, 5, 10, 2, 8, 12, {0, 1, 2, 3, 4, 5, 6, 7, 100, 101}},
        {8, 5, 8, 0, 8, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {4, 3, 1000, 3, 4, 8, {0, 1, 2, 3, 100, 101, 102}},
    };
    for (const Case& c : cases)
    {
        ParticleSystemParticles p(kMemDefault);
        ParticleRandom random(1);
        EmitTestParticles(p, 1000, c.alive, random, 0.0f);
        const ParticleTestEmission e = EmitTestParticles(p, c.limit, c.emit, random, 100.0f);
        EXPECT_EQ(e.emitted, c.emitted) << c.alive << " + " << c.emit;
        EXPECT_EQ(e.start, c.start) << c.alive << " + " << c.emit;
        EXPECT_EQ(e.countDuringWrite, c.countDuringWrite) << c.alive << " + " << c.emit;
        EXPECT_EQ(ParticleNumbers(p), c.after) << c.alive << " + " << c.emit;
        EXPECT_EQ(p.GetCapacity() % 32, 0u);
    }
    ParticleSystemParticles p(kMemDefault);
    ParticleRandom random(1);
    EmitTestParticles(p, 1000, 5, random);
    EXPECT_EQ(p.GetCapacity(), 32u);
    EXPECT_EQ(p.color.size(), 5u);
    EXPECT_EQ(p.randomSeed.size(), 5u);
}

TEST(ParticleSystemParticles, NewParticlesTakeTheGeneratorsSeedsInOrder)
{
    ParticleSystemParticles p(kMemDefault);
    ParticleRandom random(42);
    EmitTestParticles(p, 1000, 4, random);
    ParticleRandom reference(42);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(p.randomSeed[i], reference.Get());
}

TEST(ParticleSystemParticles, RemovalMovesTheLastParticleAndKillDeadRetestsTheGroup)
{
    ParticleSystemParticles p(kMemDefault);
    ParticleRandom random(1);
    EmitTestParticles(p, 1000, 3, random);
    p.RemoveParticle(0);
    EXPECT_EQ(ParticleNumbers(p), (std::vector<float>{2, 1}));

    // Dead: 0, 3 and 5 (5 is the last one, which moves into slot 3's place after it dies).
    ParticleSystemParticles q(kMemDefault);
    EmitTestParticles(q, 1000, 6, random);
    for (size_t i : {0, 3, 5})
        q.agePercent[i] = 101.0f;
    int newParticles = 6;
    EXPECT_EQ(q.KillDead(0, q.GetParticleCount(), &newParticles, false), 3u);
    EXPECT_EQ(newParticles, 3);
    std::vector<float> left = ParticleNumbers(q);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<float>{1, 2, 4}));
    for (float age : q.agePercent)
        EXPECT_LE(age, 100.0f);
}

TEST(ParticleSystemParticles, DeadParticlesWithVisibleTrailsStay)
{
    ParticleSystemParticles p(kMemDefault);
    ParticleRandom random(1);
    EmitTestParticles(p, 1000, 4, random);
    p.EnsureTrailHistory();
    EXPECT_EQ(p.trailHistory.capacityPerParticle, 4u);
    p.trailHistory.count[1] = 2; // particle 1 still shows a trail
    p.agePercent[1] = p.agePercent[2] = 150.0f;
    EXPECT_EQ(p.KillDead(0, 4, nullptr, true), 1u);
    EXPECT_EQ(ParticleNumbers(p), (std::vector<float>{0, 1, 3}));
    // Without the trail rule both go.
    p.agePercent[1] = 150.0f;
    EXPECT_EQ(p.KillDead(0, 3, nullptr, false), 1u);
    EXPECT_EQ(p.GetParticleCount(), 2u);
}

TEST(ParticleSystemParticles, OptionalArraysStartWithTheirInitialValues)
{
    ParticleSystemParticles p(kMemDefault);
    ParticleRandom random(1);
    EmitTestParticles(p, 1000, 3, random);
    for (size_t i = 0; i < 3; ++i)
        p.startSize[0][i] = 2.0f + float(i);
    p.Ensure3DSize();
    p.EnsureRotationAxis();
    p.EnsureSpeedModifier();
    p.EnsureCustomData(1);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(p.startSize[1][i], 2.0f + float(i));
        EXPECT_EQ(p.startSize[2][i], 2.0f + float(i));
        EXPECT_EQ(p.rotationAxis[1][i], 1.0f);
        EXPECT_EQ(p.speedModifier[i], 1.0f);
        EXPECT_EQ(p.customData2[3][i], 0u);
    }
    EXPECT_FALSE(p.hasCustomData1);
    // Arrays present later follow every resize, also with new custom data at 0.
    EmitTestParticles(p, 1000, 2, random);
    EXPECT_EQ(p.startSize[2].size(), 5u);
    EXPECT_EQ(p.customData2[0].size(), 5u);
    EXPECT_EQ(p.customData2[0][4], 0u);
    // Clearing the 3D flag keeps the memory; turning it on again copies x once more.
    p.Clear3DSize();
    p.startSize[0][0] = 9.0f;
    p.Ensure3DSize();
    EXPECT_EQ(p.startSize[1][0], 9.0f);
}

TEST(ParticleSystemParticles, ScriptParticlesFillAbsentArraysWithDefaults)
{
    ParticleSystemParticles p(kMemDefault);
    ParticleRandom random(1);
    EmitTestParticles(p, 1000, 2, random, 0.0f, 4.0f);
    p.rotation[2][1] = 0.5f;
    p.agePercent[1] = 25.0f;
    ScriptParticle out[2];
    p.ToScriptParticles(out, 2, 0);
    const ScriptParticle& s = out[1];
    EXPECT_EQ(s.position[0], 1.0f);
    EXPECT_EQ(s.angularVelocity[0], 0.0f);
    EXPECT_EQ(s.angularVelocity[2], 0.0f);
    EXPECT_EQ(s.rotationAxis[1], 1.0f);
    EXPECT_EQ(s.rotation[0], 0.0f);
    EXPECT_EQ(s.rotation[2], 0.5f);
    EXPECT_EQ(s.startSize[1], 1.0f);
    EXPECT_FLOAT_EQ(s.remainingLifetime, 3.0f);
    EXPECT_FLOAT_EQ(s.startLifetime, 4.0f);
    EXPECT_EQ(s.emitAccumulator[1], 0.0f);
    EXPECT_EQ(s.randomSeed, p.randomSeed[1]);
}

TEST(ParticleSystemParticles, TrailRingsKeepTheirPointsOldestFirstThroughResizeAndCopy)
{
    ParticleTrailHistory h(kMemDefault);
    ASSERT_TRUE(h.Resize(2, 4));
    // Particle 0 has recorded 6 points into its ring of 4: the oldest kept is point 2.
    for (int j = 0; j < 4; ++j)
        h.points[(j + 2) % 4] = ParticleTrailHistory::Point{float(j + 2), 0, 0, 0};
    h.start[0] = 2;
    h.count[0] = 4;
    ASSERT_TRUE(h.Resize(2, 8));
    EXPECT_EQ(h.start[0], 0u);
    EXPECT_EQ(h.last[0], 3u);
    for (uint64_t j = 0; j < 4; ++j)
        EXPECT_EQ(h.GetPoint(0, j).x, float(j + 2));
    EXPECT_EQ(h.last[1], 7u);
    h.CopyEntry(1, 0);
    EXPECT_EQ(h.count[1], 4u);
    EXPECT_EQ(h.GetPoint(1, 3).x, 5.0f);
    // Growing the rows keeps the ring size; new rows are empty.
    ASSERT_TRUE(h.Resize(5, -1));
    EXPECT_EQ(h.capacityPerParticle, 8u);
    EXPECT_EQ(h.count[4], 0u);
    EXPECT_EQ(h.GetPoint(0, 0).x, 2.0f);
}

// The particle storage: emission into aligned blocks with the gap closed, the particle limit,
// removal by swapping with the last particle, dead particles kept for their trails, the optional
// arrays and their initial values, the trail rings, and the records handed to scripts.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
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

// The removal order written out literally: groups of four, the dead lanes from the highest down
// each taking the last particle, a group tested again after a particle moved in. Works on
// (number, age) pairs; returns the numbers left in storage order.
std::vector<float> RemoveDeadInGroupOrder(std::vector<float> numbers, std::vector<float> ages, size_t begin, size_t end)
{
    size_t count = numbers.size();
    end = std::min(end, count);
    for (size_t group = begin / 4 * 4; group < end && group < count; group += 4)
    {
        bool again = true;
        while (again)
        {
            again = false;
            const size_t top = std::min(group + 4, count);
            for (size_t lane = top; lane-- > group;)
            {
                if (!(ages[lane] > 100.0f))
                    continue;
                --count;
                if (lane != count)
                {
                    numbers[lane] = numbers[count];
                    ages[lane] = ages[count];
                    again = true;
                }
                end = std::min(end, count);
            }
            if (again)
            {
                bool anyDead = false;
                for (size_t lane = group; lane < std::min(group + 4, count); ++lane)
                    anyDead |= ages[lane] > 100.0f;
                again = anyDead;
            }
        }
    }
    numbers.resize(count);
    return numbers;
}

TEST(ParticleSystemParticles, KillDeadKeepsTheGroupOrderExactly)
{
    // Dead runs at the end, whole dead groups, dead particles moving into dead slots, ranges
    // that end inside a group or cross the stretches the dead groups are listed by, NaN ages (alive) and counts that are no multiple of 4.
    struct Case
    {
        size_t count;
        int deadPercent;
        size_t begin;
        size_t end;
    };
    const Case cases[] = {{6, 50, 0, 6}, {13, 100, 0, 13}, {37, 30, 0, 37}, {64, 10, 0, 64}, {103, 60, 0, 103}, {250, 90, 0, 250},
        {101, 40, 8, 70}, {99, 25, 32, 1000}, {1000, 10, 0, 1000}, {1001, 70, 4, 1001},
        // Around the stretch of 1,024 particles the groups are listed by, starting and ending inside one.
        {1023, 20, 0, 1023}, {1024, 50, 0, 1024}, {1025, 95, 0, 1025}, {2050, 40, 1020, 2050}, {3000, 15, 500, 2049}};
    ParticleRandom random(5);
    for (const Case& c : cases)
    {
        ParticleSystemParticles p(kMemDefault);
        EmitTestParticles(p, 100000, c.count, random);
        for (size_t i = 0; i < c.count; ++i)
        {
            const uint32_t draw = random.Get() % 100;
            p.agePercent[i] = static_cast<int>(draw) < c.deadPercent ? 100.5f : 40.0f;
            if (draw == 99)
                p.agePercent[i] = std::nanf("");
        }
        const std::vector<float> ages(p.agePercent.begin(), p.agePercent.end());
        const std::vector<uint32_t> seeds(p.randomSeed.begin(), p.randomSeed.end());
        const std::vector<float> expected = RemoveDeadInGroupOrder(ParticleNumbers(p), ages, c.begin, c.end);
        int newParticles = 0;
        const size_t removed = p.KillDead(c.begin, c.end, &newParticles, false);
        EXPECT_EQ(ParticleNumbers(p), expected) << c.count << " particles, " << c.deadPercent << " % dead";
        EXPECT_EQ(removed, c.count - expected.size());
        EXPECT_EQ(newParticles, -static_cast<int>(removed));
        // Every particle left keeps all of its own values (position x is its number).
        ASSERT_EQ(p.randomSeed.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const size_t number = static_cast<size_t>(expected[i]);
            EXPECT_EQ(p.randomSeed[i], seeds[number]) << "slot " << i;
            EXPECT_EQ(std::memcmp(&p.agePercent[i], &ages[number], 4), 0) << "slot " << i;
        }
    }
}

TEST(ParticleSystemParticles, KillDeadMovesEveryPresentArrayWithItsParticle)
{
    // Every optional array present, each slot holding its particle's number in every array (the
    // age aside) and a light bit of its own. Dead heads give exactly that many moves from a live
    // tail (around the number of moves the removal gathers before making them); dead runs at the
    // end make moved-in particles die again (their moves left out of the batches), and a random
    // mix moves particles more than once.
    struct Case
    {
        size_t count;
        size_t deadHead;
        size_t deadTail;
        int deadPercent;
    };
    const Case cases[] = {{2100, 1, 0, 0}, {2100, 511, 0, 0}, {2100, 512, 0, 0}, {2100, 513, 0, 0}, {2100, 1025, 0, 0},
        {2100, 700, 600, 0}, {3001, 0, 9, 45}, {4096, 0, 0, 80}, {5000, 600, 1100, 30}};
    ParticleRandom random(9);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " particles, " << c.deadHead << " dead first, " << c.deadTail << " dead last, "
                                        << c.deadPercent << " % of the rest");
        ParticleSystemParticles p(kMemDefault);
        EmitTestParticles(p, 100000, c.count, random);
        p.EnsureRotationAxis();
        p.EnsureAngularVelocity();
        p.Ensure3DRotation();
        p.Ensure3DSize();
        p.EnsureSize();
        p.EnsureInitialVelocity();
        p.EnsureNoiseSum();
        p.EnsureNoiseImpulse();
        p.EnsureSpeedModifier();
        p.EnsureLightBits();
        p.EnsureRibbonGroup();
        p.EnsureCustomData(0);
        p.EnsureCustomData(1);
        p.EnsureEmitAccumulators(2);
        std::vector<float> ages(c.count);
        for (size_t i = 0; i < c.count; ++i)
        {
            const bool dead = i < c.deadHead || i + c.deadTail >= c.count || static_cast<int>(random.Get() % 100) < c.deadPercent;
            ages[i] = dead ? 100.25f : static_cast<float>(i % 100);
            p.agePercent[i] = ages[i];
            p.lightBits.set(i, i % 3 == 0);
        }
        int k = 0;
        p.ForEachPresentArray([&](auto& a) {
            ++k;
            if (&a == static_cast<void*>(&p.agePercent))
                return;
            for (size_t i = 0; i < c.count; ++i)
                a[i] = static_cast<std::remove_reference_t<decltype(a[0])>>(i * 64 + static_cast<size_t>(k));
        });
        std::vector<float> numbers(c.count);
        for (size_t i = 0; i < c.count; ++i)
            numbers[i] = static_cast<float>(i * 64 + 1); // position x is the first array
        const std::vector<float> expected = RemoveDeadInGroupOrder(numbers, ages, 0, c.count);
        EXPECT_EQ(p.KillDead(0, c.count, nullptr, false), c.count - expected.size());
        ASSERT_EQ(ParticleNumbers(p), expected);
        k = 0;
        size_t wrong = 0;
        p.ForEachPresentArray([&](auto& a) {
            ++k;
            ASSERT_EQ(a.size(), expected.size()) << "array " << k;
            for (size_t i = 0; i < a.size(); ++i)
            {
                const size_t number = (static_cast<size_t>(expected[i]) - 1) / 64;
                const bool same = &a == static_cast<void*>(&p.agePercent)
                    ? std::memcmp(&a[i], &ages[number], 4) == 0
                    : a[i] == static_cast<std::remove_reference_t<decltype(a[0])>>(number * 64 + static_cast<size_t>(k));
                if (!same && ++wrong <= 5)
                    ADD_FAILURE() << "array " << k << ", slot " << i << " does not hold particle " << number;
            }
        });
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(p.lightBits.test(i), (static_cast<size_t>(expected[i]) - 1) / 64 % 3 == 0) << "light bit of slot " << i;
    }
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

// The trail module: recording by share and distance, expiry on the trail clock, rings that double
// for every particle up to their cap, the stored rules with the reset mark, the binding rows, and
// particles kept after their death while their trail lasts.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace trail_module_tests
{
// n particles at the origin with a trail history, the given lifetime, seeds apart.
struct TrailRings
{
    explicit TrailRings(size_t n, float lifetime = 4.0f)
    {
        p.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
                p.position[axis][i] = 0.0f;
            p.startSize[0][i] = 1.0f;
            p.agePercent[i] = 10.0f;
            p.invStartLifetime[i] = 1.0f / lifetime;
            p.randomSeed[i] = 17u + uint32_t(i) * 2654435761u;
        }
        p.EnsureTrailHistory();
        module.Reset();
        module.enabled = true;
    }
    void Step(float dt = 0.5f)
    {
        const float lanes[4] = {dt, dt, dt, dt};
        module.PostUpdate(settings, state, p, 0, lanes, 0);
    }
    uint64_t Count(size_t i) const { return p.trailHistory.count[i]; }
    ParticleSystemParticles p{kMemTempAlloc};
    TrailModule module{kMemTempAlloc};
    ParticleSystemMainSettings settings{kMemTempAlloc};
    ParticleSystemState state{kMemTempAlloc};
};

struct TrailRoot
{
    TrailModule module{kMemTempAlloc};
    static const char* GetTypeString() { return "TrailModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        module.Transfer(transfer);
    }
};
} // namespace trail_module_tests

using namespace trail_module_tests;

TEST(TrailModule, PointsAreRecordedByShareAndDistanceAndExpireOnTheTrailClock)
{
    struct Case
    {
        const char* name;
        float ratio, minDistance, lifetime;
        bool sizeAffectsLifetime, moving;
        int steps;
        uint64_t expectEach; // points of a recording particle after the steps
    } cases[] = {
        {"every step with motion at distance 0", 1.0f, 0.0f, 1.0f, false, true, 5, 5},
        {"a resting particle records its first point only", 1.0f, 0.0f, 1.0f, false, false, 5, 1},
        {"motion not beyond the distance records nothing more", 1.0f, 2.0f, 1.0f, false, true, 5, 2},
        // Lifetime 0.5 × particle lifetime 4: a point goes once the clock is more than 2 s past it.
        {"points older than 2 s of trail clock are dropped", 1.0f, 0.0f, 0.5f, false, true, 6, 5},
        {"a 3D size of (1, 3, 2) triples the point lifetime", 1.0f, 0.0f, 0.5f / 3.0f, true, true, 6, 5},
        {"ratio 0 records nothing", 0.0f, 0.0f, 1.0f, false, true, 3, 0},
    };
    for (const Case& c : cases)
    {
        TrailRings t(8);
        t.module.ratio = c.ratio;
        t.module.minVertexDistance = c.minDistance;
        t.module.lifetime.Reset(kMinMaxCurveConstant, c.lifetime);
        t.module.sizeAffectsLifetime = c.sizeAffectsLifetime;
        if (c.sizeAffectsLifetime)
        {
            t.p.Ensure3DSize();
            for (size_t i = 0; i < 8; ++i)
                t.p.startSize[0][i] = 1.0f, t.p.startSize[1][i] = 3.0f, t.p.startSize[2][i] = 2.0f;
        }
        for (int s = 0; s < c.steps; ++s)
        {
            if (c.moving)
                for (size_t i = 0; i < 8; ++i)
                    t.p.position[0][i] = float(s);
            t.Step();
        }
        EXPECT_EQ(t.module.GetTrailTime(), 0.5f * float(c.steps)) << c.name;
        for (size_t i = 0; i < 8; ++i)
        {
            ASSERT_EQ(t.Count(i), c.expectEach) << c.name << " #" << i;
            // Oldest first: the times climb by the step.
            for (uint64_t j = 1; j < t.Count(i); ++j)
                EXPECT_GT(t.p.trailHistory.GetPoint(i, j).w, t.p.trailHistory.GetPoint(i, j - 1).w) << c.name;
        }
    }
}

TEST(TrailModule, AShareChoosesTheSameParticlesEveryStep)
{
    TrailRings t(400);
    t.module.ratio = 0.5f;
    t.module.minVertexDistance = 0.0f;
    for (int s = 0; s < 3; ++s)
    {
        for (size_t i = 0; i < 400; ++i)
            t.p.position[1][i] = float(s);
        t.Step(0.1f);
    }
    size_t recording = 0;
    for (size_t i = 0; i < 400; ++i)
    {
        const bool chosen = GenerateParticleRandom(t.p.randomSeed[i], TrailModule::kRatioSeedOffset) <= 0.5f;
        EXPECT_EQ(t.Count(i), chosen ? 3u : 0u) << i;
        recording += chosen ? 1 : 0;
    }
    EXPECT_GT(recording, 160u);
    EXPECT_LT(recording, 240u);
}

TEST(TrailModule, AFullRingDoublesEveryRingKeepingPointsAndStopsAtTheCapWithOneWarning)
{
    TrailRings t(3);
    t.module.minVertexDistance = 0.0f;
    // Particle 0 moves every step, particle 1 in the first two steps only, particle 2 rests.
    for (int s = 0; s < 5; ++s)
    {
        t.p.position[0][0] = float(s);
        if (s < 2)
            t.p.position[0][1] = float(s) + 10.0f;
        t.Step();
    }
    EXPECT_EQ(t.p.trailHistory.capacityPerParticle, 8u);
    ASSERT_EQ(t.Count(0), 5u);
    for (uint64_t j = 0; j < 5; ++j)
    {
        EXPECT_EQ(t.p.trailHistory.GetPoint(0, j).x, float(j));
        EXPECT_EQ(t.p.trailHistory.GetPoint(0, j).w, 0.5f * float(j + 1));
    }
    ASSERT_EQ(t.Count(1), 2u);
    EXPECT_EQ(t.p.trailHistory.GetPoint(1, 0).x, 10.0f);
    EXPECT_EQ(t.p.trailHistory.GetPoint(1, 1).x, 11.0f);
    EXPECT_EQ(t.Count(2), 1u);

    // A trail that never expires grows to the cap and then overwrites its oldest point.
    LogCapture log;
    const int steps = int(TrailModule::kMaxTrailPointsPerParticle) + 10;
    for (int s = 5; s < steps; ++s)
    {
        t.p.position[0][0] = float(s);
        t.Step(0.0001f);
    }
    EXPECT_EQ(t.p.trailHistory.capacityPerParticle, TrailModule::kMaxTrailPointsPerParticle);
    ASSERT_EQ(t.Count(0), TrailModule::kMaxTrailPointsPerParticle);
    EXPECT_EQ(t.p.trailHistory.GetPoint(0, TrailModule::kMaxTrailPointsPerParticle - 1).x, float(steps - 1));
    EXPECT_EQ(t.p.trailHistory.GetPoint(0, 0).x, float(steps - int(TrailModule::kMaxTrailPointsPerParticle)));
    EXPECT_EQ(log.CountContaining("A particle trail reached 4096 points"), 1u);
    EXPECT_EQ(t.Count(1), 2u);
}

// The usual recording (one constant lifetime, everyone, local space) runs in a loop of its own; a
// lifetime of two equal constants gives every point the same lifetime through the general loop.
// Both keep the same rings: expiry, the distance test, dead and resting particles, and a ring in
// the middle of the list that fills first and makes every ring grow.
TEST(TrailModule, TheUsualRecordingKeepsTheSameRingsAsTheGeneralLoop)
{
    constexpr size_t kCount = 37;
    TrailRings usual(kCount), general(kCount);
    general.module.lifetime.Reset(kMinMaxCurveTwoConstants, 0.5f);
    general.module.lifetime.minScalar = 0.5f;
    usual.module.lifetime.Reset(kMinMaxCurveConstant, 0.5f);
    for (TrailRings* t : {&usual, &general})
    {
        t->module.minVertexDistance = 0.3f;
        for (int s = 0; s < 14; ++s)
        {
            for (size_t i = 0; i < kCount; ++i)
            {
                // Particle 20 moves far every step; the others by a step that is beyond the
                // distance only some of the time, every seventh rests, and some die on the way.
                const float step = i == 20 ? 1.0f : (i % 7 == 0 ? 0.0f : 0.1f * float((i + s) % 5));
                t->p.position[0][i] += step;
                t->p.position[2][i] = -0.5f * float(i);
                if (i % 11 == 5 && s == 6)
                    t->p.agePercent[i] = 100.0f;
            }
            t->Step(s % 3 == 0 ? 0.9f : 0.35f);
        }
    }
    const ParticleTrailHistory& a = usual.p.trailHistory;
    const ParticleTrailHistory& b = general.p.trailHistory;
    ASSERT_EQ(a.capacityPerParticle, b.capacityPerParticle);
    EXPECT_GT(a.capacityPerParticle, 4u); // the moving particle's ring made every ring grow
    bool expired = false;
    for (size_t i = 0; i < kCount; ++i)
    {
        ASSERT_EQ(a.count[i], b.count[i]) << i;
        EXPECT_EQ(a.start[i], b.start[i]) << i;
        EXPECT_EQ(a.last[i], b.last[i]) << i;
        expired |= a.start[i] != 0;
        for (uint64_t j = 0; j < a.count[i]; ++j)
            EXPECT_EQ(std::memcmp(&a.GetPoint(i, j), &b.GetPoint(i, j), sizeof(ParticleTrailHistory::Point)), 0) << i << " point " << j;
    }
    EXPECT_TRUE(expired);
    EXPECT_EQ(usual.Count(0), 1u); // resting: its first point only, renewed as it expires
}

TEST(TrailModule, StoredValuesKeepTheirRulesAndAChangedModeOrSpaceMarksTheReset)
{
    TrailRoot stored;
    stored.module.Reset();
    stored.module.mode = 5;
    stored.module.ribbonCount = -2;
    stored.module.textureMode = 7;
    stored.module.ratio = 3.0f;
    stored.module.minVertexDistance = -1.0f;
    stored.module.lifetime.scalar = INFINITY;
    stored.module.widthOverTrail.scalar = NAN;
    const std::vector<uint8_t> bytes = WriteBytes(stored);
    TrailRoot read;
    read.module.Reset();
    ReadBytes<BinaryReadTransfer>(bytes, read);
    const TrailModule& m = read.module;
    EXPECT_EQ(m.mode, 1);
    EXPECT_TRUE(m.m_ResetTrails);
    EXPECT_EQ(m.ribbonCount, 1);
    EXPECT_EQ(m.textureMode, 3);
    EXPECT_EQ(m.ratio, 1.0f);
    EXPECT_EQ(m.minVertexDistance, 0.0f);
    EXPECT_EQ(m.lifetime.scalar, 1.0f);
    EXPECT_EQ(m.widthOverTrail.scalar, 0.0f);

    // The same mode and space leave the points; the space alone marks them.
    TrailRoot again;
    again.module.Reset();
    TrailRoot same;
    same.module.Reset();
    const std::vector<uint8_t> plain = WriteBytes(again);
    ReadBytes<BinaryReadTransfer>(plain, same);
    EXPECT_FALSE(same.module.m_ResetTrails);
    again.module.worldSpace = true;
    const std::vector<uint8_t> world = WriteBytes(again);
    ReadBytes<BinaryReadTransfer>(world, same);
    EXPECT_TRUE(same.module.m_ResetTrails);

    // A marked module discards the points at its next step.
    TrailRings t(1);
    t.module.minVertexDistance = 0.0f;
    t.Step();
    t.p.position[0][0] = 1.0f;
    t.Step();
    ASSERT_EQ(t.Count(0), 2u);
    t.module.m_ResetTrails = true;
    t.p.position[0][0] = 2.0f;
    t.Step();
    EXPECT_EQ(t.Count(0), 1u);
    EXPECT_FALSE(t.module.m_ResetTrails);
}

class TrailSystemTest : public ParticleSystemFixture
{
};

TEST_F(TrailSystemTest, WithoutDieWithParticlesADeadParticleRestsUntilItsLastPointExpires)
{
    ParticleSystem* system = MakeSystem("Trailing");
    ParticleSystemModules& m = system->GetModules();
    m.shape.enabled = false;
    m.emission.enabled = false;
    m.trail.enabled = true;
    m.trail.dieWithParticles = false;
    m.trail.minVertexDistance = 0.0f;
    m.trail.lifetime.Reset(kMinMaxCurveConstant, 0.5f);
    system->Play(false);
    Emit(*system, 1);
    ParticleSystemParticles& p = system->GetParticles();
    p.invStartLifetime[0] = 1.0f; // lives 1 s; points last 0.5 s
    p.velocity[0][0] = 1.0f;
    auto step = [&] { system->UpdateNow(0, 0.25f); };
    for (int s = 0; s < 4; ++s)
        step();
    // At 100 %: kept, stopped, with the points of its life.
    ASSERT_EQ(system->GetParticleCount(), 1u);
    EXPECT_GE(p.agePercent[0], 100.0f);
    EXPECT_EQ(p.velocity[0][0], 0.0f);
    const float restingAt = p.position[0][0];
    EXPECT_GT(p.trailHistory.count[0], 0u);
    step();
    ASSERT_EQ(system->GetParticleCount(), 1u);
    EXPECT_EQ(p.position[0][0], restingAt);
    // Its last point expires, and the next step removes it.
    for (int s = 0; s < 4 && system->GetParticleCount() > 0; ++s)
        step();
    EXPECT_EQ(system->GetParticleCount(), 0u);
}

TEST_F(TrailSystemTest, BindingRowsFollowTheirSetRules)
{
    const TrailModulePropertyBindings rows;
    ParticleSystemPropertyBindings table(kMemTempAlloc);
    rows.RegisterBindings(table);
    ASSERT_EQ(table.size(), 27u);
    EXPECT_EQ(table.GetRows()[7].valueType, ParticleBindingBoolType());
    EXPECT_EQ(table.GetRows()[9].valueType, ParticleBindingFloatType());
    EXPECT_STREQ(TrailModulePropertyBindings::kNames[26], "TrailModule.colorOverTrail.maxColor.a");
    ParticleSystem* system = MakeSystem("Bound");
    struct Case
    {
        int32_t row;
        float value, expect;
    } cases[] = {
        {0, 0.5f, 1.0f}, {1, 3.0f, 1.0f}, {2, -1.0f, 0.0f}, {3, 2.0f, 1.0f}, {4, -5.0f, 0.0f}, {7, 0.0005f, 0.0f},
        {13, 7.0f, 7.0f}, {17, -2.0f, 0.0f}, {26, -3.0f, -3.0f}, {27, 9.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        rows.SetValue(*system, c.row, c.value);
        EXPECT_EQ(rows.GetValue(*system, c.row), c.expect) << c.row;
    }
}

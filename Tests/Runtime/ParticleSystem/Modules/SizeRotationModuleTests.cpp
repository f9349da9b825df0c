// The size and rotation modules: their factors and angular speeds per mode, axes and speed range,
// the order of the size pass, the procedural rotation, stored ranges and the bindings.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"

namespace size_rotation_module_tests
{
// n particles with start size 2 on every axis, the given age and speed (along y), seeds apart.
struct Particles
{
    Particles(size_t n, float age, float speed, bool threeD)
    {
        p.Resize(n);
        p.EnsureSize();
        p.EnsureAngularVelocity();
        if (threeD)
        {
            p.Ensure3DSize();
            p.Ensure3DRotation();
        }
        for (size_t i = 0; i < n; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
                p.velocity[axis][i] = p.animatedVelocity[axis][i] = 0.0f;
            // Without the 3D arrays only x sizes and z rotations exist.
            for (int axis = 0; axis < (threeD ? 3 : 1); ++axis)
            {
                p.startSize[axis][i] = 2.0f;
                p.size[axis][i] = -7.0f; // never read before written
            }
            for (int axis = threeD ? 0 : 2; axis < 3; ++axis)
                p.rotation[axis][i] = p.angularVelocity[axis][i] = 0.0f;
            p.velocity[1][i] = speed;
            p.agePercent[i] = age;
            p.randomSeed[i] = 77u + uint32_t(i) * 104729u;
            p.invStartLifetime[i] = 0.25f;
        }
    }
    ParticleSystemParticles p{kMemTempAlloc};
};

TEST(SizeModules, FactorsByModeAxesAndRange)
{
    struct Case
    {
        const char* name;
        bool threeD;
        bool separate;
        MinMaxCurveState mode;
        float scalar, minScalar;
        float speed;
        Vector2f range;
        bool bySpeed;
        float expectX, expectY; // y only with 3D size (without it only x exists)
    } cases[] = {
        {"negative constant", false, false, kMinMaxCurveConstant, -3.0f, 0.0f, 0.0f, {0, 1}, false, 0.0f, -7.0f},
        {"constant 1.5", false, false, kMinMaxCurveConstant, 1.5f, 0.0f, 0.0f, {0, 1}, false, 3.0f, -7.0f},
        {"separate axes without 3D size write x from curve", false, true, kMinMaxCurveConstant, 0.5f, 0.0f, 0.0f, {0, 1}, false, 1.0f, -7.0f},
        {"3D size shared curve", true, false, kMinMaxCurveConstant, 0.5f, 0.0f, 0.0f, {0, 1}, false, 1.0f, 1.0f},
        {"range (2, 2) at speed 2 is time 0", false, false, kMinMaxCurveCurve, 1.0f, 0.0f, 2.0f, {2, 2}, true, 0.0f, -7.0f},
        {"range (2, 2) at speed 2.5 is time 1", false, false, kMinMaxCurveCurve, 1.0f, 0.0f, 2.5f, {2, 2}, true, 2.0f, -7.0f},
        {"range (0, 4) at speed 1 is time 0.25", false, false, kMinMaxCurveCurve, 1.0f, 0.0f, 1.0f, {0, 4}, true, 0.5f, -7.0f},
    };
    for (const Case& c : cases)
    {
        Particles f(8, 50.0f, c.speed, c.threeD);
        SizeModule size(kMemTempAlloc);
        SizeBySpeedModule bySpeed(kMemTempAlloc);
        size.Reset();
        bySpeed.Reset();
        for (MinMaxCurve* curve : {&size.curve, &bySpeed.curve})
        {
            if (c.mode != kMinMaxCurveCurve)
                curve->Reset(c.mode, c.scalar);
            curve->minScalar = c.minScalar;
            RebuildMinMaxCurve(*curve);
        }
        size.separateAxes = bySpeed.separateAxes = c.separate;
        size.y.Reset(kMinMaxCurveConstant, 9.0f);
        bySpeed.y.Reset(kMinMaxCurveConstant, 9.0f);
        bySpeed.range = c.range;
        if (c.bySpeed)
            bySpeed.UpdateSize(f.p, 0, 8, false);
        else
            size.UpdateSize(f.p, 0, 8);
        for (size_t i = 0; i < 8; ++i)
        {
            EXPECT_NEAR(f.p.size[0][i], c.expectX, 1e-4f) << c.name;
            if (c.threeD)
            {
                EXPECT_NEAR(f.p.size[1][i], c.expectY, 1e-4f) << c.name;
            }
        }
    }
}

TEST(SizeModules, TwoConstantsGiveOneFactorPerParticleAndTheModulesChain)
{
    Particles f(64, 10.0f, 0.0f, false);
    SizeModule size(kMemTempAlloc);
    size.Reset();
    size.curve.Reset(kMinMaxCurveTwoConstants, 3.0f);
    size.curve.minScalar = 1.0f;
    size.UpdateSize(f.p, 0, 64);
    std::vector<float> first(f.p.size[0].begin(), f.p.size[0].end());
    for (size_t i = 0; i < 64; ++i)
        f.p.agePercent[i] = 80.0f;
    size.UpdateSize(f.p, 0, 64);
    float low = 10.0f, high = 0.0f;
    for (size_t i = 0; i < 64; ++i)
    {
        EXPECT_EQ(f.p.size[0][i], first[i]) << i; // the same factor every step
        low = std::min(low, first[i]);
        high = std::max(high, first[i]);
    }
    EXPECT_GE(low, 2.0f);
    EXPECT_LE(high, 6.0f);
    EXPECT_GT(high - low, 1.0f);

    // By speed alone starts again from the start size; after the size module it multiplies.
    SizeBySpeedModule bySpeed(kMemTempAlloc);
    bySpeed.Reset();
    bySpeed.curve.Reset(kMinMaxCurveConstant, 0.5f);
    bySpeed.UpdateSize(f.p, 0, 64, false);
    bySpeed.UpdateSize(f.p, 0, 64, false);
    for (size_t i = 0; i < 64; ++i)
        EXPECT_EQ(f.p.size[0][i], 1.0f);
    size.UpdateSize(f.p, 0, 64);
    bySpeed.UpdateSize(f.p, 0, 64, true);
    for (size_t i = 0; i < 64; ++i)
        EXPECT_FLOAT_EQ(f.p.size[0][i], first[i] * 0.5f);
}

// A single curve in its polynomial form takes a path that reads no random values; its sizes are
// still the start size times the curve's four-lane value, clamped at 0, on every lane of a short
// last group, and only inside [first, end).
TEST(SizeModules, APolynomialCurveGivesTheFourLaneValuesInsideItsRange)
{
    Particles f(13, 0.0f, 0.0f, true);
    for (size_t i = 0; i < 13; ++i)
    {
        f.p.agePercent[i] = float(i) * 9.0f; // 0 … 108: the split, the negative dip, past the end
        f.p.startSize[0][i] = 0.5f + float(i);
    }
    SizeModule size(kMemTempAlloc);
    size.Reset();
    size.curve.Reset(kMinMaxCurveCurve, 1.5f);
    Keyframe keys[3] = {Keyframe(0.0f, 1.0f), Keyframe(0.4f, -0.5f), Keyframe(1.0f, 2.0f)};
    keys[1].inSlope = keys[1].outSlope = 0.5f;
    size.curve.GetMaxCurve()->Assign(keys, keys + 3);
    size.curve.RebuildOptimized();
    ASSERT_TRUE(size.curve.IsOptimized());
    size.separateAxes = true;
    size.y.Reset(kMinMaxCurveTwoConstants, 3.0f); // the general path on the next axis
    size.y.minScalar = 1.0f;
    size.UpdateSize(f.p, 1, 12);
    bool clamped = false;
    for (size_t i = 0; i < 13; ++i)
    {
        if (i == 0 || i == 12)
        {
            EXPECT_EQ(f.p.size[0][i], -7.0f) << i;
            EXPECT_EQ(f.p.size[1][i], -7.0f) << i;
            continue;
        }
        const float t[4] = {f.p.agePercent[i] * 0.01f, 0.0f, 0.0f, 0.0f};
        const float r[4] = {};
        float v[4];
        size.curve.Evaluate4(t, r, v);
        clamped |= v[0] < 0.0f;
        EXPECT_EQ(f.p.size[0][i], f.p.startSize[0][i] * (v[0] > 0.0f ? v[0] : 0.0f)) << i;
        EXPECT_GE(f.p.size[1][i], 2.0f) << i;
        EXPECT_LE(f.p.size[1][i], 6.0f) << i;
    }
    EXPECT_TRUE(clamped);
}

TEST(RotationModules, AngularSpeedsBySignModeAndRange)
{
    const float q = RotationModule::kDefaultAngularSpeed;
    Particles f(32, 30.0f, 0.0f, true);
    RotationModule rotation(kMemTempAlloc);
    rotation.Reset();
    rotation.Update(f.p, 0, 32, 0.5f);
    int positive = 0;
    for (size_t i = 0; i < 32; ++i)
    {
        const float s = ParticleRotationSign(f.p.randomSeed[i], 0.5f);
        EXPECT_EQ(f.p.angularVelocity[2][i], s * q) << i;
        EXPECT_EQ(f.p.angularVelocity[0][i], 0.0f); // x and y untouched with shared axes
        EXPECT_EQ(f.p.angularVelocity[1][i], 0.0f);
        positive += s > 0.0f;
    }
    EXPECT_GT(positive, 4);
    EXPECT_LT(positive, 28);
    // Threshold 1 turns every particle the negative way.
    for (size_t i = 0; i < 32; ++i)
        EXPECT_EQ(ParticleRotationSign(f.p.randomSeed[i], 1.0f), -1.0f);

    // Both modules with constants 1 and 2: s × 3 each step once the main module cleared it.
    RotationBySpeedModule bySpeed(kMemTempAlloc);
    bySpeed.Reset();
    rotation.curve.Reset(kMinMaxCurveConstant, 1.0f);
    bySpeed.curve.Reset(kMinMaxCurveConstant, 2.0f);
    for (int step = 0; step < 3; ++step)
    {
        for (size_t i = 0; i < 32; ++i)
            f.p.angularVelocity[2][i] = 0.0f; // what the main module's step does
        rotation.Update(f.p, 0, 32, 0.5f);
        bySpeed.Update(f.p, 0, 32, 0.5f);
        for (size_t i = 0; i < 32; ++i)
            EXPECT_EQ(f.p.angularVelocity[2][i], 3.0f * ParticleRotationSign(f.p.randomSeed[i], 0.5f));
    }

    // Separate axes, x and y in two constants (1, 3): one blend value for both axes.
    Particles g(32, 30.0f, 0.0f, true);
    rotation.separateAxes = true;
    rotation.x.Reset(kMinMaxCurveTwoConstants, 3.0f);
    rotation.x.minScalar = 1.0f;
    rotation.y.Reset(kMinMaxCurveTwoConstants, 3.0f);
    rotation.y.minScalar = 1.0f;
    rotation.Update(g.p, 0, 32, 0.5f);
    for (size_t i = 0; i < 32; ++i)
    {
        EXPECT_EQ(g.p.angularVelocity[0][i], g.p.angularVelocity[1][i]) << i;
        EXPECT_GE(std::fabs(g.p.angularVelocity[0][i]), 1.0f);
        EXPECT_LE(std::fabs(g.p.angularVelocity[0][i]), 3.0f);
    }

    // By speed with a ramp curve: range (5, 1) falls from time 1 at speed 1 to 0 at speed 5;
    // (2, 2) maps speed 2 to 0 and 2.5 to 1.
    struct Case
    {
        Vector2f range;
        float speed;
        float time;
    } cases[] = {{{5, 1}, 1.0f, 1.0f}, {{5, 1}, 3.0f, 0.5f}, {{5, 1}, 5.0f, 0.0f}, {{2, 2}, 2.0f, 0.0f}, {{2, 2}, 2.5f, 1.0f}};
    for (const Case& c : cases)
    {
        Particles h(4, 0.0f, c.speed, false);
        RotationBySpeedModule ramp(kMemTempAlloc);
        ramp.Reset();
        ramp.curve.Reset(kMinMaxCurveCurve, 1.0f); // the ramp from 0 to 1
        ramp.range = c.range;
        ramp.Update(h.p, 0, 4, 0.0f);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(std::fabs(h.p.angularVelocity[2][i]), c.time, 1e-4f) << c.range.x << " " << c.range.y << " " << c.speed;
    }
}

// The kernels stage blocks of particles for the curve's run form: a range crossing several blocks,
// starting off a group and ending in a short group, gives the bits of the same range taken a group
// of four per call.
TEST(SizeRotationModules, BlocksGiveTheValuesOfOneGroupAtATime)
{
    constexpr size_t kFirst = 3, kEnd = 150;
    Particles whole(kEnd, 0.0f, 0.0f, false), groups(kEnd, 0.0f, 0.0f, false);
    for (size_t i = 0; i < kEnd; ++i)
        whole.p.agePercent[i] = groups.p.agePercent[i] = float(i % 97);
    SizeModule size(kMemTempAlloc);
    size.Reset();
    size.curve.Reset(kMinMaxCurveTwoConstants, 3.0f);
    size.curve.minScalar = 0.5f;
    RotationModule rotation(kMemTempAlloc);
    rotation.Reset();
    rotation.curve.Reset(kMinMaxCurveTwoConstants, 2.0f);
    rotation.curve.minScalar = -1.0f;
    size.UpdateSize(whole.p, kFirst, kEnd);
    rotation.Update(whole.p, kFirst, kEnd, 0.5f);
    for (size_t i = kFirst; i < kEnd; i += 4)
    {
        size.UpdateSize(groups.p, i, std::min(i + 4, kEnd));
        rotation.Update(groups.p, i, std::min(i + 4, kEnd), 0.5f);
    }
    for (size_t i = 0; i < kEnd; ++i)
    {
        EXPECT_EQ(std::memcmp(&whole.p.size[0][i], &groups.p.size[0][i], sizeof(float)), 0) << i;
        EXPECT_EQ(std::memcmp(&whole.p.angularVelocity[2][i], &groups.p.angularVelocity[2][i], sizeof(float)), 0) << i;
    }
    EXPECT_EQ(whole.p.size[0][kFirst - 1], -7.0f); // before the range: untouched
    EXPECT_NE(whole.p.size[0][kFirst], whole.p.size[0][kFirst + 1]);
}

TEST(RotationModules, ProceduralRotationIsTheIntegralTimesTheLifetime)
{
    // Constant 2, lifetime 4, age 25 %: ±2 (the lifetime comes from a refined reciprocal).
    Particles f(16, 25.0f, 0.0f, false);
    RotationModule rotation(kMemTempAlloc);
    rotation.Reset();
    rotation.curve.Reset(kMinMaxCurveConstant, 2.0f);
    rotation.UpdateProcedural(f.p, 0.5f);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(f.p.rotation[2][i], 2.0f * ParticleRotationSign(f.p.randomSeed[i], 0.5f), 1e-5f) << i;

    // A ramp curve (value = age): ∫₀^0.5 u du × 4 = 0.5.
    Particles g(4, 50.0f, 0.0f, false);
    rotation.curve.Reset(kMinMaxCurveCurve, 1.0f);
    rotation.UpdateProcedural(g.p, 0.0f);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(std::fabs(g.p.rotation[2][i]), 0.5f, 1e-4f) << i;
}

struct RangeRoot
{
    RotationBySpeedModule rotation{kMemTempAlloc};
    SizeBySpeedModule size{kMemTempAlloc};
    RangeRoot()
    {
        rotation.Reset();
        size.Reset();
    }
    static const char* GetTypeString() { return "Ranges"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rotation, "RotationBySpeedModule");
        transfer.Transfer(size, "SizeBySpeedModule");
    }
};

TEST(SpeedModulesStoredForm, NegativeRangesReadAsZeroAndCurvesRebuild)
{
    RangeRoot source;
    source.rotation.range = Vector2f(-3.0f, 4.0f);
    source.rotation.separateAxes = true;
    source.size.range = Vector2f(2.0f, -1.0f);
    source.size.curve.scalar = 2.0f;
    source.size.separateAxes = true;
    RangeRoot read;
    ReadBytes<BinaryReadTransfer>(WriteBytes(source), read);
    EXPECT_EQ(read.rotation.range.x, 0.0f);
    EXPECT_EQ(read.rotation.range.y, 4.0f);
    EXPECT_TRUE(read.rotation.separateAxes);
    EXPECT_EQ(read.size.range.x, 2.0f);
    EXPECT_EQ(read.size.range.y, 0.0f);
    EXPECT_TRUE(read.size.separateAxes);
    // The rebuilt polynomial form carries the new scalar.
    const float t[4] = {1, 1, 1, 1}, r[4] = {0, 0, 0, 0};
    float v[4];
    read.size.curve.Evaluate4(t, r, v);
    EXPECT_NEAR(v[0], 2.0f, 1e-5f);
}

using ModuleStepFixture = ParticleSystemFixture;

// Through the system's step: the main module clears the angular velocity, both rotation modules
// add theirs (constants 1 and 2), the size pass scales the start size, and the noise moves the
// particles through their animated velocity.
TEST_F(ModuleStepFixture, TheStepRunsTheRotationSizeAndNoiseModules)
{
    ParticleSystem* system = MakeSystem("Modules");
    ParticleSystemModules& m = system->GetModules();
    m.emission.enabled = true;
    m.emission.rateOverTime.Reset(kMinMaxCurveConstant, 200.0f);
    m.shape.enabled = false;
    m.initial.startSpeed.Reset(kMinMaxCurveConstant, 0.0f);
    m.initial.randomizeRotationDirection = 0.5f;
    m.rotation.enabled = true;
    m.rotation.curve.Reset(kMinMaxCurveConstant, 1.0f);
    m.rotationBySpeed.enabled = true;
    m.rotationBySpeed.curve.Reset(kMinMaxCurveConstant, 2.0f);
    m.size.enabled = true;
    m.size.curve.Reset(kMinMaxCurveConstant, 0.5f);
    m.noise.enabled = true;
    system->Play(false);
    bool moved = false;
    for (int step = 0; step < 4; ++step)
    {
        ParticleSystemUpdateData* data = ParticleSystem::NewUpdateData();
        ASSERT_NE(data, nullptr);
        system->PrepareUpdate(*data);
        ParticleSystem::Update(*data, 0, 0, 0.05f);
        ParticleSystem::FreeUpdateData(data);
        const ParticleSystemParticles& p = system->GetParticles();
        ASSERT_GT(p.GetParticleCount(), 0u) << step;
        ASSERT_TRUE(p.hasAngularVelocity);
        ASSERT_TRUE(p.hasSize);
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
        {
            EXPECT_EQ(p.angularVelocity[2][i], 3.0f * ParticleRotationSign(p.randomSeed[i], 0.5f)) << step << " " << i;
            EXPECT_FLOAT_EQ(p.size[0][i], 0.5f * p.startSize[0][i]) << step << " " << i;
            moved |= p.animatedVelocity[0][i] != 0.0f;
        }
    }
    EXPECT_TRUE(moved);
}

using SizeRotationBindings = ParticleSystemFixture;

TEST_F(SizeRotationBindings, RowsGetAndSet)
{
    ParticleSystem* system = MakeSystem();
    ParticleSystemModules& m = system->GetModules();
    const SizeModulePropertyBindings size;
    const SizeBySpeedModulePropertyBindings sizeBySpeed;
    const RotationModulePropertyBindings rotation;
    const RotationBySpeedModulePropertyBindings rotationBySpeed;
    ParticleSystemPropertyBindings table(kMemTempAlloc);
    size.RegisterBindings(table);
    sizeBySpeed.RegisterBindings(table);
    rotation.RegisterBindings(table);
    rotationBySpeed.RegisterBindings(table);
    table.Sort();
    EXPECT_EQ(table.size(), 32u);
    EXPECT_EQ(table.Find("RotationBySpeedModule.curve.minScalar")->index, 6);
    EXPECT_EQ(table.Find("SizeModule.z.scalar")->index, 5);

    size.SetValue(*system, 0, 1.0f);
    EXPECT_TRUE(m.size.enabled);
    size.SetValue(*system, 0, 0.0005f);
    EXPECT_FALSE(m.size.enabled);
    size.SetValue(*system, 1, 3.0f);
    EXPECT_EQ(m.size.curve.scalar, 3.0f);
    const float t[4] = {1, 1, 1, 1}, r[4] = {0, 0, 0, 0};
    float v[4];
    m.size.curve.Evaluate4(t, r, v); // the polynomial form follows the scalar
    EXPECT_NEAR(v[0], 3.0f, 1e-5f);
    size.SetValue(*system, 4, -2.0f);
    EXPECT_EQ(size.GetValue(*system, 4), -2.0f);
    sizeBySpeed.SetValue(*system, 7, -1.0f);
    EXPECT_EQ(m.sizeBySpeed.range.x, 0.0f);
    sizeBySpeed.SetValue(*system, 8, 6.0f);
    EXPECT_EQ(sizeBySpeed.GetValue(*system, 8), 6.0f);

    rotation.SetValue(*system, 5, 2.0f);
    EXPECT_EQ(m.rotation.curve.scalar, 2.0f);
    rotation.SetValue(*system, 2, NAN);
    EXPECT_EQ(rotation.GetValue(*system, 2), 0.0f);
    rotation.SetValue(*system, 7, 1.0f); // outside the rows
    EXPECT_EQ(rotation.GetValue(*system, 7), 0.0f);
    rotationBySpeed.SetValue(*system, 7, -3.0f);
    EXPECT_EQ(m.rotationBySpeed.range.x, 0.0f);
    rotationBySpeed.SetValue(*system, 0, -1.0f);
    EXPECT_EQ(rotationBySpeed.GetValue(*system, 0), 1.0f);
}
} // namespace size_rotation_module_tests

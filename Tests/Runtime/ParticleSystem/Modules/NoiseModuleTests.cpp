// The noise module's settings: their stored rules, the bindings' set rules, the size pass and the
// default remap line.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/Modules/NoiseModule.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

namespace noise_module_tests
{
// Serialized bytes, direct evaluation and property bindings are the three routes by which these
// tests reach the noise settings. Values go in through raw fields, stored bytes or a binding row,
// and come back out as fields, curve values, particle sizes or GetValue results. This root resets
// its module on construction, so a field that a test leaves alone holds its default, and it
// reports the same type name as the older stored layout so that both read as one type. Most checks
// are tables that keep an input beside its expected result, so a changed rule fails in its own
// row.
struct NoiseRoot
{
    NoiseModule module{kMemTempAlloc};
    NoiseRoot() { module.Reset(); }
    static const char* GetTypeString() { return "NoiseModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        module.Transfer(transfer);
    }
};

// Stored data without "quality" and with out-of-range octaves and frequency.
struct OldNoise
{
    bool enabled = true;
    int32_t octaves = 0;
    float frequency = 0.0f;
    static const char* GetTypeString() { return "NoiseModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        // The bool leaves the stream off a four-byte boundary, so padding has to come before the
        // float.
        transfer.Align();
        transfer.Transfer(frequency, "frequency");
        transfer.Transfer(octaves, "octaves");
    }
};

TEST(NoiseModuleStoredForm, RulesAfterReading)
{
    OldNoise old;
    const StoredObject stored = Store(old);
    NoiseRoot read;
    read.module.quality = 1; // a missing field keeps its value: the reset default 2 below
    read.module.Reset();
    // The tree goes in with the bytes because the stored layout differs from the module's: quality
    // is absent and must be left as it was.
    CheckedRead(stored.tree, stored.bytes, read);
    EXPECT_TRUE(read.module.enabled);
    EXPECT_EQ(read.module.quality, 2);
    EXPECT_EQ(read.module.octaves, 1);
    EXPECT_EQ(read.module.frequency, 0.0001f);

    // The rows sit above the ranges, at or below them with NaN, and inside them. NaN becomes the
    // low bound for frequency, multiplier, scale and strength (0.0001, 0, 1, −100000), so it can't
    // survive a comparison-based clamp. The position amount differs: 200000 passes unbounded and
    // NaN becomes 0.
    struct Case
    {
        int32_t octaves, quality;
        float frequency, multiplier, scale, strength, position;
        int32_t expectOctaves, expectQuality;
        float expectFrequency, expectMultiplier, expectScale, expectStrength, expectPosition;
    } cases[] = {
        {9, 7, 1e9f, 2.0f, 0.5f, 200000.0f, 200000.0f, 4, 2, 100000.0f, 1.0f, 1.0f, 100000.0f, 200000.0f},
        {0, -1, NAN, NAN, NAN, NAN, NAN, 1, 0, 0.0001f, 0.0f, 1.0f, -100000.0f, 0.0f},
        {3, 1, 2.5f, 0.25f, 3.0f, -5.0f, -7.0f, 3, 1, 2.5f, 0.25f, 3.0f, -5.0f, -7.0f},
    };
    for (const Case& c : cases)
    {
        NoiseRoot source;
        NoiseModule& m = source.module;
        m.octaves = c.octaves;
        m.quality = c.quality;
        m.frequency = c.frequency;
        m.octaveMultiplier = c.multiplier;
        m.octaveScale = c.scale;
        m.strength.scalar = c.strength;
        m.positionAmount.scalar = c.position;
        NoiseRoot r;
        // Both ends use NoiseRoot here, so the layouts agree and no tree is needed.
        ReadBytes<BinaryReadTransfer>(WriteBytes(source), r);
        EXPECT_EQ(r.module.octaves, c.expectOctaves);
        EXPECT_EQ(r.module.quality, c.expectQuality);
        EXPECT_EQ(r.module.frequency, c.expectFrequency);
        EXPECT_EQ(r.module.octaveMultiplier, c.expectMultiplier);
        EXPECT_EQ(r.module.octaveScale, c.expectScale);
        EXPECT_EQ(r.module.strength.scalar, c.expectStrength);
        EXPECT_EQ(r.module.positionAmount.scalar, c.expectPosition);
    }
}

TEST(NoiseModuleSettings, ResetRemapLineMapsHalfToZeroAndTheScrollStartsAtZero)
{
    NoiseModule m(kMemTempAlloc);
    m.Reset();
    // A value other than 0 is planted so that the last check proves ResetSeed cleared it.
    m.scrollOffset = 3.0f;
    EXPECT_EQ(m.remap.Evaluate(0.5f, 1.0f), 0.0f);
    EXPECT_EQ(m.remapZ.Evaluate(0.0f, 1.0f), -1.0f);
    EXPECT_NEAR(m.remapY.Evaluate(0.75f, 1.0f), 0.5f, 1e-6f);
    ParticleSystemMainSettings settings(kMemTempAlloc);
    settings.Reset(5);
    m.ResetSeed(settings);
    EXPECT_EQ(m.scrollOffset, 0.0f);
}

TEST(NoiseModuleSize, FactorFromTheStoredNoiseValue)
{
    struct Case
    {
        float amount, minAmount, value;
        bool sizeWritten;
        bool expectWritten;
        float expectSize;
    } cases[] = {
        {2.0f, 2.0f, -1.5f, false, true, 0.0f},  // max(0, 2 × 0.5 × −1.5 + 1)
        {2.0f, 2.0f, -0.5f, false, true, 1.5f},  // 3 × 0.5
        {2.0f, 2.0f, 1.0f, true, true, 4.0f * 2.0f}, // from the written size 4
        {0.0f, 5.0f, 1.0f, false, false, -7.0f}, // scalar 0: nothing, whatever minScalar holds
    };
    for (const Case& c : cases)
    {
        NoiseModule m(kMemTempAlloc);
        m.Reset();
        // The first three rows give both constants the same value, so the differing random seeds
        // can't change the expected size.
        m.sizeAmount.Reset(kMinMaxCurveTwoConstants, c.amount);
        m.sizeAmount.minScalar = c.minAmount;
        ParticleSystemParticles p(kMemTempAlloc);
        p.Resize(6);
        p.EnsureSize();
        p.EnsureNoiseImpulse();
        for (size_t i = 0; i < 6; ++i)
        {
            p.startSize[0][i] = 3.0f;
            // −7 can't come out of the formula. It shows when the pass left the channel alone, and
            // it would spoil the result if the pass scaled the unwritten size instead of the start
            // size: −7 × 0.5 instead of 3 × 0.5.
            p.size[0][i] = c.sizeWritten ? 4.0f : -7.0f;
            p.noiseImpulse[0][i] = c.value;
            p.agePercent[i] = 20.0f;
            p.randomSeed[i] = uint32_t(i);
        }
        // The result tells the caller whether the size channel now holds valid sizes. It is false
        // in the scalar 0 row, and the sizes must then be untouched too.
        EXPECT_EQ(m.UpdateSize(p, 0, 6, c.sizeWritten), c.expectWritten);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(p.size[0][i], c.expectSize) << c.amount << " " << c.value;
    }
}

using NoiseModuleBindings = ParticleSystemFixture;

TEST_F(NoiseModuleBindings, RowsGetAndSet)
{
    ParticleSystem* system = MakeSystem();
    NoiseModule& m = system->GetModules().noise;
    const NoiseModulePropertyBindings bindings;
    ParticleSystemPropertyBindings table(kMemTempAlloc);
    bindings.RegisterBindings(table);
    table.Sort();
    // 25 rows means indices 0 to 24, which is why the case table uses 25 as its index outside the
    // rows.
    ASSERT_EQ(table.size(), 25u);
    EXPECT_EQ(table.Find("NoiseModule.damping")->valueType, ParticleBindingBoolType());
    EXPECT_EQ(table.Find("NoiseModule.frequency")->valueType, ParticleBindingFloatType());
    EXPECT_EQ(table.Find("NoiseModule.sizeAmount.minScalar")->index, 24);

    struct Case
    {
        int32_t index;
        float value;
        float expect; // what GetValue gives back
    } cases[] = {
        {0, 0.0005f, 0.0f},          // enabled: the ±0.001 rule
        {0, 0.5f, 1.0f},
        {8, 0.0f, 0.0f},             // damping: any value but 0
        {8, 0.0005f, 1.0f},
        {7, 0.0f, 0.0001f},          // frequency
        {7, 1e9f, 100000.0f},
        {9, 2.0f, 1.0f},             // octave multiplier
        {10, 0.5f, 1.0f},            // octave scale
        {10, NAN, 1.0f},
        {1, 200000.0f, 100000.0f},   // strength: bounded
        {2, -200000.0f, -100000.0f},
        {12, NAN, -100000.0f},       // scroll speed min: NaN takes the low bound
        {19, 200000.0f, 200000.0f},  // position amount: no clamp
        {24, -3.0f, -3.0f},
        {23, NAN, 0.0f},
        {25, 4.0f, 0.0f},            // outside the rows
    };
    // The rows run in order on one system, so a value set by one case stays in place for the next.
    for (const Case& c : cases)
    {
        bindings.SetValue(*system, c.index, c.value);
        EXPECT_EQ(bindings.GetValue(*system, c.index), c.expect) << c.index << " " << c.value;
    }
    // No later row sets index 1, so its bounded value is still in the module, seen here directly
    // and not through GetValue.
    EXPECT_EQ(m.strength.scalar, 100000.0f);
    // The polynomial form follows a scalar set.
    bindings.SetValue(*system, 13, 2.0f);
    EXPECT_NEAR(m.remap.Evaluate(1.0f, 1.0f), 2.0f, 1e-5f);
}
} // namespace noise_module_tests

// The emission module: the worked counts, wraps, bursts and repeats, the two-constants burst
// range, the distance rate, the shared carry, the consistency check, the count clamp, the stored
// form with its older versions and out-of-shape burst arrays, and the 46 binding rows.
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/Modules/EmissionModuleTransfer.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace emission_module_tests
{
// Checks how many particles an emission module asks for over a time window or a movement, and what
// becomes of its settings when they are stored, read back or set through property rows. The count
// tests pass a two-float array from call to call: slot 1 carries the fraction of a particle not
// yet emitted, and slot 0 receives the interval between particles. The storage tests write
// StoredEmission and StoredBurst in a chosen version or shape and read the result into
// EmissionRoot, which goes by the same type name. Burst fields are checked in all eight slots,
// including those beyond the burst count.
struct EmissionRoot
{
    EmissionModule module{kMemTempAlloc};
    EmissionRoot() { module.Reset(); }
    static const char* GetTypeString() { return "EmissionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        module.Transfer(transfer);
    }
};

// A stored burst element of any version, copyable so that arrays of any length can be stored.
struct StoredBurst
{
    // The version of new elements, also the one the type tree describes every element with.
    static inline int s_Version = 2;
    // Taken from the static when the element is constructed, so changing s_Version later doesn't
    // alter elements that already exist.
    int version = s_Version;
    float time = 0.0f;
    // The shared pointer makes the element copyable, but a copy shares the curve with its source.
    // Give a burst a new curve before changing it if copies exist.
    std::shared_ptr<MinMaxCurve> countCurve = MakeCurve(30.0f);
    int32_t cycleCount = 1;
    float repeatInterval = 0.01f;
    uint32_t minCount = 0;
    uint32_t maxCount = 0;
    static std::shared_ptr<MinMaxCurve> MakeCurve(float value)
    {
        auto curve = std::make_shared<MinMaxCurve>(kMemTempAlloc);
        curve->Reset(kMinMaxCurveConstant, value);
        return curve;
    }
    static const char* GetTypeString() { return "ParticleSystemEmissionBurst"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Set ahead of the fields, since it names the layout that the following branch writes.
        transfer.SetVersion(version);
        transfer.Transfer(time, "time");
        // Version 2 holds the count as a curve. Before that, the same place in the element held a
        // pair of integers.
        if (version >= 2)
            transfer.Transfer(*countCurve, "countCurve");
        else
        {
            transfer.Transfer(minCount, "minCount");
            transfer.Transfer(maxCount, "maxCount");
        }
        transfer.Transfer(cycleCount, "cycleCount");
        transfer.Transfer(repeatInterval, "repeatInterval");
    }
};

// A stored emission node of any version (the fields of that version only).
struct StoredEmission
{
    int version = 4;
    bool enabled = true;
    std::shared_ptr<MinMaxCurve> rate = StoredBurst::MakeCurve(7.0f);
    std::shared_ptr<MinMaxCurve> distanceRate = StoredBurst::MakeCurve(0.0f);
    int32_t type = 0;
    // Kept apart from the size of bursts, so that a test can store a count that disagrees with the
    // array.
    int32_t burstCount = 0;
    std::vector<StoredBurst> bursts;
    // When false, the m_Bursts field is left out altogether, which is different from storing an
    // empty array.
    bool storeBursts = true;
    int32_t cnt[4] = {};
    int32_t cntmax[4] = {};
    float times[4] = {};
    static const char* GetTypeString() { return "EmissionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        // Up to version 2 there is a single rate, and the type says what it is measured against:
        // type 1 is read back as a rate over distance. Later versions store both rates and no
        // type.
        if (version <= 2)
        {
            transfer.Transfer(type, "m_Type");
            transfer.Transfer(*rate, "rate");
        }
        else
        {
            transfer.Transfer(*rate, "rateOverTime");
            transfer.Transfer(*distanceRate, "rateOverDistance");
        }
        transfer.Transfer(burstCount, "m_BurstCount");
        transfer.Align();
        if (storeBursts)
            transfer.Transfer(bursts, "m_Bursts");
        transfer.Align();
        if (version <= 3)
        {
            static const char* const kCnt[4] = {"cnt0", "cnt1", "cnt2", "cnt3"};
            static const char* const kMax[4] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
            static const char* const kTime[4] = {"time0", "time1", "time2", "time3"};
            // Counts and maxima alternate, cnt0, cntmax0, cnt1 and so on, and the times follow in
            // a loop of their own. Version 1 has no maxima. The order matters, because it becomes
            // the order of the stored bytes.
            for (int i = 0; i < 4; ++i)
            {
                transfer.Transfer(cnt[i], kCnt[i]);
                if (version >= 2)
                    transfer.Transfer(cntmax[i], kMax[i]);
            }
            for (int i = 0; i < 4; ++i)
                transfer.Transfer(times[i], kTime[i]);
        }
    }
};

// Computes the CRC-32 with zlib itself, so the row hashes are checked against an independent
// result. The terminating null is not part of the input.
uint32_t ZlibCrc(const char* name)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(name), static_cast<uInt>(std::strlen(name))));
}

// Every burst slot valid: a constant non-negative count and the rules of its fields.
void ExpectValidBursts(const EmissionModule& m)
{
    // Goes over the slots without regard to m_BurstCount, since an unused slot comes into use as
    // soon as the count is raised. A NaN fails these checks too, because comparisons with it are
    // false.
    for (const ParticleSystemEmissionBurst& burst : m.bursts)
    {
        EXPECT_GE(burst.time, 0.0f);
        EXPECT_GE(burst.cycleCount, 0);
        EXPECT_GE(burst.repeatInterval, 0.0001f);
        EXPECT_GE(burst.countCurve.scalar, 0.0f);
        EXPECT_GE(burst.countCurve.minScalar, 0.0f);
    }
}

TEST(EmissionModuleCounts, WorkedRatesWrapsBurstsAndRepeats)
{
    struct Case
    {
        const char* name;
        float rate;
        int bursts;        // 0, or one burst at time 0 repeating every 0.5 s
        int32_t cycleCount;
        float duration;
        float carry;
        // A t1 smaller than t0 means that the window wrapped past the end of the duration and
        // consists of two pieces.
        float t0;
        float t1;
        size_t count;
        float carryAfter;
    };
    // Rates count rate × time plus carry: 8 × 0.0625 = 0.5. The wrapped window from 3.75 to 0.25
    // covers 0.25 s on either side of the end, so 8 × 0.5 = 4. Windows include their start but not
    // their end. With an interval of 0.5, three cycles fire at 0, 0.5 and 1.0. A burst adds its
    // count at most once per call, even when several repeats fall inside.
    const Case cases[] = {
        {"half a particle is carried", 8.0f, 0, 1, 4.0f, 0.0f, 0.0f, 0.0625f, 0, 0.5f},
        {"the carry completes one", 8.0f, 0, 1, 4.0f, 0.5f, 0.0625f, 0.125f, 1, 0.0f},
        {"wrapped: both pieces", 8.0f, 0, 1, 4.0f, 0.0f, 3.75f, 0.25f, 4, 0.0f},
        {"repeat fires in [0.4, 0.6)", 0.0f, 1, 0, 4.0f, 0.0f, 0.4f, 0.6f, 30, 0.0f},
        {"repeat fires in [0.9, 1.1)", 0.0f, 1, 0, 4.0f, 0.0f, 0.9f, 1.1f, 30, 0.0f},
        {"no repeat in [0.6, 0.9)", 0.0f, 1, 0, 4.0f, 0.0f, 0.6f, 0.9f, 0, 0.0f},
        {"wrapped: time 0 once, not its repeat at 1.5", 0.0f, 1, 0, 2.0f, 0.0f, 1.4f, 0.1f, 30, 0.0f},
        {"a window holding many repeats fires once", 0.0f, 1, 0, 100000.0f, 0.0f, 0.25f, 99999.0f, 30, 0.0f},
        {"three cycles end at 1.0", 0.0f, 1, 3, 4.0f, 0.0f, 1.2f, 1.6f, 0, 0.0f},
        {"three cycles: the last at 1.0", 0.0f, 1, 3, 4.0f, 0.0f, 0.9f, 1.1f, 30, 0.0f},
        {"burst at the window start", 0.0f, 1, 1, 4.0f, 0.0f, 0.0f, 0.1f, 30, 0.0f},
        {"burst not at the window end", 0.0f, 1, 1, 4.0f, 0.0f, 3.9f, 4.0f, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        EmissionModule m(kMemTempAlloc);
        m.Reset();
        m.rateOverTime.Reset(kMinMaxCurveConstant, c.rate);
        // The count of the burst isn't set here, so the expected 30 comes from what Reset leaves
        // in the slot.
        m.m_BurstCount = c.bursts;
        m.bursts[0].cycleCount = c.cycleCount;
        m.bursts[0].repeatInterval = 0.5f;
        // Slot 1 is the carry going in and is checked again coming out. Slot 0 is an output.
        float accumulators[2] = {0.0f, c.carry};
        ParticleRandom random(3);
        // A value that none of the cases expects, so a call that fails to write the rate count is
        // noticed.
        size_t rate = 99;
        // The limit of 1000 is above all the expected counts, so clamping has no part in these
        // cases.
        EXPECT_EQ(m.EmissionCountOverTime(accumulators, random, &rate, c.t0, c.t1, c.duration, 1000), c.count) << c.name;
        EXPECT_FLOAT_EQ(accumulators[1], c.carryAfter) << c.name;
        // The separate output counts particles from the rate alone. In the burst cases the rate is
        // 0, so it must be 0 while the returned total is 30.
        EXPECT_EQ(rate, c.bursts == 0 ? c.count : 0u) << c.name;
    }
    // The interval of the first worked case: 1 / 0.5 particles; 1 when nothing was counted.
    EmissionModule m(kMemTempAlloc);
    m.Reset();
    m.rateOverTime.Reset(kMinMaxCurveConstant, 8.0f);
    float accumulators[2] = {0.0f, 0.0f};
    ParticleRandom random(3);
    // The output for the rate count may be null.
    m.EmissionCountOverTime(accumulators, random, nullptr, 0.0f, 0.0625f, 4.0f, 1000);
    EXPECT_FLOAT_EQ(accumulators[0], 2.0f);
    m.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    // Slot 1 still holds 0.5 from the call before, yet the interval becomes 1, because it goes by
    // what this window counted and not by the carry.
    m.EmissionCountOverTime(accumulators, random, nullptr, 0.0f, 0.0625f, 4.0f, 1000);
    EXPECT_FLOAT_EQ(accumulators[0], 1.0f);
}

TEST(EmissionModuleCounts, TwoConstantBurstCountsStayInTheirIntegerRange)
{
    MinMaxCurve curve(kMemTempAlloc);
    // Reset puts 5.9 in as the upper constant, and the lower one is set after it.
    curve.Reset(kMinMaxCurveTwoConstants, 5.9f);
    curve.minScalar = 2.2f;
    ParticleRandom random(11);
    std::set<size_t> seen;
    for (int i = 0; i < 1000; ++i)
    {
        const size_t n = EmissionModule::EvaluateBurstCount(random, curve, 0.5f, 1000);
        ASSERT_GE(n, 2u);
        ASSERT_LE(n, 5u);
        seen.insert(n);
    }
    // The ends 2.2 and 5.9 are cut to 2 and 5, and both belong to the range, so the possible
    // counts are 2, 3, 4 and 5. The generator has a fixed seed, which makes the outcome
    // repeatable.
    EXPECT_EQ(seen.size(), 4u);

    // A curve that evaluates below zero adds nothing; a constant draws nothing.
    MinMaxCurve below(kMemTempAlloc);
    below.Reset(kMinMaxCurveCurve, 1.0f);
    AnimationCurve* keys = below.GetMaxCurve();
    ASSERT_NE(keys, nullptr);
    // Changes the key values in place. The cache has to be invalidated and the optimized form
    // rebuilt afterwards, so that the evaluation sees -3.
    for (auto& key : keys->GetKeys())
        key.value = -3.0f;
    keys->InvalidateCache();
    below.RebuildOptimized();
    EXPECT_EQ(EmissionModule::EvaluateBurstCount(random, below, 0.5f, 1000), 0u);
    MinMaxCurve constant(kMemTempAlloc);
    constant.Reset(kMinMaxCurveConstant, 7.9f);
    // A copy of the generator, compared byte by byte after the call. Equality shows that no random
    // number was drawn, and 7.9 is cut to 7 without rounding up.
    const ParticleRandom before = random;
    EXPECT_EQ(EmissionModule::EvaluateBurstCount(random, constant, 0.5f, 1000), 7u);
    EXPECT_EQ(std::memcmp(&before, &random, sizeof(random)), 0);
}

TEST(EmissionModuleCounts, DistanceRateDrawsOnlyWhenOnAndSharesTheCarry)
{
    EmissionModule m(kMemTempAlloc);
    m.Reset();
    float accumulators[2] = {0.0f, 0.0f};
    ParticleRandom random(5);
    // Stands for the expected generator state. It is advanced by hand below whenever a draw is
    // expected.
    ParticleRandom untouched = random;
    // Reset leaves the distance rate at 0, so moving at speed 3 emits nothing and must not draw,
    // which keeps the random sequence of other users unchanged.
    EXPECT_EQ(m.EmissionCountOverDistance(accumulators, random, Vector3f(3.0f, 0.0f, 0.0f), 0.0f, 1.0f, 5.0f), 0u);
    EXPECT_EQ(std::memcmp(&untouched, &random, sizeof(random)), 0);

    m.rateOverDistance.Reset(kMinMaxCurveConstant, 1.0f);
    // With the rate on, a draw takes place even though the particle system stands still and the
    // count is 0.
    EXPECT_EQ(m.EmissionCountOverDistance(accumulators, random, Vector3f(0.0f, 0.0f, 0.0f), 0.0f, 1.0f, 5.0f), 0u);
    // One step on the copy must bring the two states together again, which shows that the call
    // drew exactly once.
    untouched.Get();
    EXPECT_EQ(std::memcmp(&untouched, &random, sizeof(random)), 0);
    EXPECT_FLOAT_EQ(accumulators[0], 1.0f);

    // Half a particle over time, then half over distance: one particle from the one carry.
    m.rateOverTime.Reset(kMinMaxCurveConstant, 8.0f);
    m.EmissionCountOverTime(accumulators, random, nullptr, 0.0f, 0.0625f, 4.0f, 1000);
    EXPECT_FLOAT_EQ(accumulators[1], 0.5f);
    // Speed 0.25 over 2 s is a distance of 0.5, and at one particle per unit that is half a
    // particle. With the 0.5 carried from the time rate it makes one and leaves no carry. The
    // interval comes from this call alone: 1 / 0.5 = 2.
    EXPECT_EQ(m.EmissionCountOverDistance(accumulators, random, Vector3f(0.0f, 0.25f, 0.0f), 0.0f, 2.0f, 5.0f), 1u);
    EXPECT_FLOAT_EQ(accumulators[1], 0.0f);
    EXPECT_FLOAT_EQ(accumulators[0], 2.0f);
}

TEST(EmissionModuleCounts, HugeRatesAreClampedToTheCallsLimitWithOneWarning)
{
    EmissionModule m(kMemTempAlloc);
    m.Reset();
    // This is more than a 64-bit count can hold, and converting such a float to an integer is
    // undefined in C++, so the clamp has to come before the conversion.
    m.rateOverTime.Reset(kMinMaxCurveConstant, 1e20f);
    m.rateOverDistance.Reset(kMinMaxCurveConstant, INFINITY);
    m.m_BurstCount = 2;
    m.bursts[0].countCurve.Reset(kMinMaxCurveConstant, 400.0f);
    m.bursts[1].countCurve.Reset(kMinMaxCurveConstant, 400.0f);
    // Has to exist before the first counting call, so that the warning is captured.
    LogCapture log;
    float accumulators[2] = {0.0f, 0.0f};
    ParticleRandom random(5);
    size_t rate = 0;
    // The rate takes the limit first. It fills all 500, and the 800 particles of the two bursts
    // find no room left.
    EXPECT_EQ(m.EmissionCountOverTime(accumulators, random, &rate, 0.0f, 1.0f, 5.0f, 500), 500u);
    EXPECT_EQ(rate, 500u);
    // A limit of 0 is a valid input and gives 0, even with a huge rate.
    EXPECT_EQ(m.EmissionCountOverTime(accumulators, random, &rate, 1.0f, 2.0f, 5.0f, 0), 0u);
    EXPECT_EQ(m.EmissionCountOverDistance(accumulators, random, Vector3f(1.0f, 0.0f, 0.0f), 0.0f, 1.0f, 5.0f, 300), 300u);
    // After infinite input the carry must still be a fraction from 0 up to but not including 1. A
    // NaN, such as infinity minus infinity would give, fails both comparisons.
    EXPECT_GE(accumulators[1], 0.0f);
    EXPECT_LT(accumulators[1], 1.0f);
    // All three calls above went past their limits, but the message may appear just once.
    EXPECT_EQ(log.CountContaining("emission rate"), 1u);
    // Bursts alone share the limit of the call.
    m.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    // The two bursts ask for 400 + 400 = 800, so the limit applies to their sum and not to a
    // single burst.
    EXPECT_EQ(m.BurstCountInWindow(random, true, 5.0f, 0.0f, 1.0f, 500), 500u);
}

TEST(EmissionModuleSettings, ConsistencyCoversAllEightBursts)
{
    EmissionModule m(kMemTempAlloc);
    m.Reset();
    // One burst in use while all eight slots hold bad values, so a check that stopped at the count
    // would leave slots 1 to 6 wrong.
    m.m_BurstCount = 1;
    for (ParticleSystemEmissionBurst& burst : m.bursts)
    {
        burst.time = 3.0f;
        burst.repeatInterval = 0.001f;
    }
    // Already within the rules for a duration of 2, so the check must leave this slot as it is.
    m.bursts[7].time = 1.5f;
    m.bursts[7].repeatInterval = 0.5f;
    // Pulls a burst time of 3 back to the duration of 2 and raises an interval of 0.001 to 0.01.
    // This floor is higher than the 0.0001 that applies when stored data is read.
    m.CheckConsistency(2.0f);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(m.bursts[i].time, 2.0f) << i;
        EXPECT_EQ(m.bursts[i].repeatInterval, 0.01f) << i;
    }
    EXPECT_EQ(m.bursts[7].time, 1.5f);
    EXPECT_EQ(m.bursts[7].repeatInterval, 0.5f);
}

TEST(EmissionModuleStoredForm, VersionsAndRulesOfTheWrittenForm)
{
    EmissionRoot source;
    EmissionModule& m = source.module;
    // The fields are written directly, so bad values reach the storing step without passing
    // through a setter.
    m.rateOverTime.scalar = -4.0f;
    m.rateOverDistance.minScalar = NAN;
    m.m_BurstCount = 3;
    m.bursts[0].time = 0.5f;
    m.bursts[1].cycleCount = -3;
    m.bursts[2].repeatInterval = NAN;
    m.bursts[2].countCurve.scalar = INFINITY;
    const StoredObject stored = Store(source);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 4);
    // The path runs through the array to the node that describes its elements. Bursts have a
    // version of their own, 2, separate from the module's 4.
    const TypeTreeCursor element = stored.tree.Root().FindChild("m_Bursts.Array.data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.Type(), "ParticleSystemEmissionBurst");
    EXPECT_EQ(element.GetNode().m_Version, 2);

    EmissionRoot read;
    // Reads by way of the type tree into a newly reset module. The plain binary read further down
    // has to apply the same rules.
    CheckedRead(stored.tree, stored.bytes, read);
    const EmissionModule& r = read.module;
    EXPECT_EQ(r.rateOverTime.scalar, 0.0f);
    EXPECT_EQ(r.rateOverDistance.minScalar, 0.0f);
    EXPECT_EQ(r.m_BurstCount, 3);
    EXPECT_EQ(r.bursts[0].time, 0.5f);
    EXPECT_EQ(r.bursts[1].cycleCount, 0);
    // A NaN interval becomes the smallest allowed interval and not 0, while a NaN rate becomes 0.
    EXPECT_EQ(r.bursts[2].repeatInterval, 0.0001f);
    // Infinity is not negative and therefore passes. Such a count is limited when particles are
    // counted, not when it is read.
    EXPECT_EQ(r.bursts[2].countCurve.scalar, INFINITY);

    // The binary form round-trips the same values.
    EmissionRoot binary;
    ReadBytes<BinaryReadTransfer>(WriteBytes(source), binary);
    EXPECT_EQ(binary.module.m_BurstCount, 3);
    EXPECT_EQ(binary.module.bursts[1].cycleCount, 0);
    EXPECT_EQ(binary.module.bursts[0].time, 0.5f);
}

TEST(EmissionModuleStoredForm, OutOfShapeBurstArraysLeaveEightValidBursts)
{
    struct Case
    {
        const char* name;
        int32_t burstCount;
        size_t elements;
        int32_t expectedCount;
        bool warns;
    };
    // The resulting count is the smallest of the stored count, the number of elements and 8, but
    // not below 0. A thousand elements with a count of 8 still warn, because the array itself is
    // too long.
    const Case cases[] = {
        {"count 9", 9, 9, 8, true},
        {"a thousand elements", 8, 1000, 8, true},
        {"fewer elements than the count", 3, 1, 1, true},
        {"no elements", 0, 0, 0, false},
        {"negative count", -2, 0, 0, true},
    };
    for (const Case& c : cases)
        for (int binary = 0; binary < 2; ++binary)
        {
            StoredEmission stored;
            stored.burstCount = c.burstCount;
            stored.bursts.resize(c.elements);
            for (size_t i = 0; i < c.elements; ++i)
            {
                // The time marks the element, so the last loop can tell that slot i received
                // element i.
                stored.bursts[i].time = float(i) * 0.01f;
                stored.bursts[i].countCurve = StoredBurst::MakeCurve(float(i % 50));
                if (i % 2 == 1)
                    stored.bursts[i].countCurve->Reset(kMinMaxCurveCurve, 2.0f); // curve data in every slot
            }
            // Both are made anew for each read, so the warning count belongs to one case and one
            // format.
            EmissionRoot read;
            LogCapture log;
            if (binary != 0)
                ReadBytes<BinaryReadTransfer>(WriteBytes(stored), read);
            else
            {
                const StoredObject s = Store(stored);
                CheckedRead(s.tree, s.bytes, read);
            }
            EXPECT_EQ(log.CountContaining("emission bursts"), c.warns ? 1u : 0u) << c.name << " binary " << binary;
            EXPECT_EQ(read.module.m_BurstCount, c.expectedCount) << c.name << " binary " << binary;
            ExpectValidBursts(read.module);
            // Runs up to the number of stored elements, at most eight, whatever the resulting
            // burst count is.
            for (int i = 0; i < std::min<int>(8, int(c.elements)); ++i)
                EXPECT_FLOAT_EQ(read.module.bursts[i].time, float(i) * 0.01f) << c.name;
        }
}

TEST(EmissionModuleStoredForm, OlderVersionsConvert)
{
    {
        // Version 2, rate over distance: the rate moves and the bursts go.
        StoredEmission old;
        old.version = 2;
        // Marks the single stored rate as a rate over distance. The 7 found there after reading is
        // the default rate of StoredEmission.
        old.type = 1;
        old.burstCount = 2;
        old.storeBursts = false;
        const StoredObject s = Store(old);
        EmissionRoot read;
        CheckedRead(s.tree, s.bytes, read);
        EXPECT_EQ(read.module.rateOverDistance.scalar, 7.0f);
        EXPECT_EQ(read.module.rateOverTime.scalar, 0.0f);
        // The stored count was 2, so this 0 comes from the conversion and is not a leftover of the
        // reset.
        EXPECT_EQ(read.module.m_BurstCount, 0);
    }
    {
        // Version 3: count pairs and times of four bursts.
        StoredEmission old;
        old.version = 3;
        old.burstCount = 2;
        old.storeBursts = false;
        // Equal ends, 4 and 4, become a constant. Different ends, 2 and 9, become two constants
        // with 2 as the lower one.
        old.cnt[0] = 4;
        old.cntmax[0] = 4;
        old.cnt[1] = 2;
        old.cntmax[1] = 9;
        old.times[0] = -1.0f;
        old.times[1] = 0.75f;
        const StoredObject s = Store(old);
        EmissionRoot read;
        CheckedRead(s.tree, s.bytes, read);
        const EmissionModule& m = read.module;
        EXPECT_EQ(m.rateOverTime.scalar, 7.0f);
        EXPECT_EQ(m.m_BurstCount, 2);
        EXPECT_EQ(m.bursts[0].countCurve.minMaxState, kMinMaxCurveConstant);
        EXPECT_EQ(m.bursts[0].countCurve.scalar, 4.0f);
        EXPECT_EQ(m.bursts[1].countCurve.minMaxState, kMinMaxCurveTwoConstants);
        EXPECT_EQ(m.bursts[1].countCurve.minScalar, 2.0f);
        EXPECT_EQ(m.bursts[1].countCurve.scalar, 9.0f);
        // The stored time was -1, so converted times obey the lower bound of 0 too.
        EXPECT_EQ(m.bursts[0].time, 0.0f);
        EXPECT_EQ(m.bursts[1].time, 0.75f);
    }
    {
        // Version 1: single counts; a version-1 burst element stores a count range.
        StoredEmission old;
        old.version = 1;
        old.storeBursts = false;
        // Slot 2 is set while the stored burst count stays 0, which shows that the conversion
        // covers slots beyond the count. Version 1 has no maximum, so the count is read as a
        // constant.
        old.cnt[2] = 6;
        const StoredObject s = Store(old);
        EmissionRoot read;
        CheckedRead(s.tree, s.bytes, read);
        EXPECT_EQ(read.module.bursts[2].countCurve.minMaxState, kMinMaxCurveConstant);
        EXPECT_EQ(read.module.bursts[2].countCurve.scalar, 6.0f);

        // Must change before the elements are constructed and stay at 1 until Store is done,
        // because the type tree describes the elements with this version.
        StoredBurst::s_Version = 1;
        // The module around them keeps version 4, so old elements inside a current module are
        // converted on their own.
        StoredEmission withElements;
        withElements.burstCount = 2;
        withElements.bursts.resize(2);
        withElements.bursts[0].minCount = 3;
        withElements.bursts[0].maxCount = 3;
        withElements.bursts[1].minCount = 1;
        withElements.bursts[1].maxCount = 5;
        const StoredObject e = Store(withElements);
        // The static outlives this test, so it is put back at once. Otherwise later tests would
        // build their bursts in the old form.
        StoredBurst::s_Version = 2;
        EmissionRoot elements;
        CheckedRead(e.tree, e.bytes, elements);
        EXPECT_EQ(elements.module.bursts[0].countCurve.minMaxState, kMinMaxCurveConstant);
        EXPECT_EQ(elements.module.bursts[0].countCurve.scalar, 3.0f);
        EXPECT_EQ(elements.module.bursts[1].countCurve.minMaxState, kMinMaxCurveTwoConstants);
        EXPECT_EQ(elements.module.bursts[1].countCurve.minScalar, 1.0f);
        EXPECT_EQ(elements.module.bursts[1].countCurve.scalar, 5.0f);
    }
}

TEST(EmissionModuleBindings, RowsHashAsZlibAndAddressTheSlots)
{
    const EmissionModulePropertyBindings bindings;
    ParticleSystemPropertyBindings table(kMemTempAlloc);
    bindings.RegisterBindings(table);
    table.Sort();
    ASSERT_EQ(table.size(), 46u);
    for (int32_t i = 0; i < EmissionModulePropertyBindings::kRowCount; ++i)
    {
        const char* name = EmissionModulePropertyBindings::kNames[i];
        const PropertyBindingRow* row = table.Find(name);
        ASSERT_NE(row, nullptr) << name;
        // The row hash must equal the plain CRC-32 of the full name, so renaming a row also
        // changes the key it is found by.
        EXPECT_EQ(row->nameHash, ZlibCrc(name)) << name;
        EXPECT_EQ(row->index, i) << name;
    }
    // These names fix the row layout. Rows 5 to 20 alternate scalar and minScalar by slot, so slot
    // i has rows 5 + 2i and 6 + 2i. Times start at 21, cycle counts at 29 and intervals at 37, one
    // row per slot, and the burst count is last at 45.
    EXPECT_STREQ(EmissionModulePropertyBindings::kNames[5], "EmissionModule.m_Bursts.Array.data[0].countCurve.scalar");
    EXPECT_STREQ(EmissionModulePropertyBindings::kNames[20], "EmissionModule.m_Bursts.Array.data[7].countCurve.minScalar");
    EXPECT_STREQ(EmissionModulePropertyBindings::kNames[28], "EmissionModule.m_Bursts.Array.data[7].time");
    EXPECT_STREQ(EmissionModulePropertyBindings::kNames[29], "EmissionModule.m_Bursts.Array.data[0].cycleCount");
    EXPECT_STREQ(EmissionModulePropertyBindings::kNames[44], "EmissionModule.m_Bursts.Array.data[7].repeatInterval");
    EXPECT_STREQ(EmissionModulePropertyBindings::kNames[45], "EmissionModule.m_BurstCount");
}

TEST_F(ParticleSystemFixture, EmissionBindingsSetByTheRulesOfTheirRows)
{
    ParticleSystem* system = MakeSystem();
    const EmissionModulePropertyBindings b;
    const EmissionModule& m = system->GetModules().emission;
    struct Case
    {
        int32_t row;
        float value;
        float read;
    };
    // Each entry is a row, the value set and the value read back. Whole-number rows drop the
    // fraction, 3.9 to 3 and 2.7 to 2, and the burst count is held to 0 through 8. The flag treats
    // 0.0005 as off and -1 as on. Row 46 is past the end and reads 0.
    const Case cases[] = {
        {0, 0.0005f, 0.0f}, {0, -1.0f, 1.0f}, {1, -3.0f, 0.0f}, {2, NAN, 0.0f}, {3, 4.5f, 4.5f},
        {6, -1.0f, 0.0f}, {19, 12.0f, 12.0f}, {21, -2.0f, 0.0f}, {28, 1.25f, 1.25f},
        {29, 3.9f, 3.0f}, {36, -4.0f, 0.0f}, {37, 0.00001f, 0.0001f}, {44, 0.3f, 0.3f},
        {45, 9.5f, 8.0f}, {45, 2.7f, 2.0f}, {45, -1.0f, 0.0f}, {46, 5.0f, 0.0f},
    };
    // The cases share one system and run in order, so a later entry for the same row starts from
    // the value of the earlier one.
    for (const Case& c : cases)
    {
        b.SetValue(*system, c.row, c.value);
        EXPECT_FLOAT_EQ(b.GetValue(*system, c.row), c.read) << c.row;
    }
    // Burst rows address the slots whatever the count.
    b.SetValue(*system, 45, 0.0f);
    // Row 19 is 5 + 2 × 7, the scalar of slot 7. It must take the value although the burst count
    // has just been set to 0.
    b.SetValue(*system, 19, 6.0f);
    EXPECT_EQ(m.bursts[7].countCurve.scalar, 6.0f);
}
} // namespace emission_module_tests

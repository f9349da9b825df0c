// The binding table of particle module values: row hashes against zlib's CRC-32, the signed sort
// and its lookup, exact-case names, indices out of range, and the set rules of the main module's
// rows (waiting for the update job first, except for the three main settings).
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/ParticleSystem/Modules/ParticleModulePropertyBindings.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace particle_property_bindings_tests
{
// Follows the bindings along both halves of their path: a name is hashed and its row found in the
// sorted table, then the row's index reads or writes a value on a live system. The first two tests
// need only a bindings object and a table, and the rows keep a pointer back to that object. The
// later tests skip the lookup and hand row numbers straight to GetValue and SetValue. The last two
// put the system's job state in place by hand, because that state decides whether a set waits.
uint32_t ZlibCrc(const char* name)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(name), static_cast<uInt>(std::strlen(name))));
}

// The rows of the returned table point at the bindings argument, so the caller has to keep that
// object alive as long as the table. Sorting comes last, once all the rows are in, because the
// lookup relies on the order.
ParticleSystemPropertyBindings MakeInitialTable(const InitialModulePropertyBindings& bindings)
{
    ParticleSystemPropertyBindings table(kMemTempAlloc);
    bindings.RegisterBindings(table);
    table.Sort();
    return table;
}

TEST(ParticlePropertyBindings, RowsHashTheirNamesAsZlibDoesAndAreFoundByName)
{
    const InitialModulePropertyBindings bindings;
    const ParticleSystemPropertyBindings table = MakeInitialTable(bindings);
    // Pins the row count as a literal, so adding or removing a row fails here even if kRowCount
    // moves along with it. Index 30 serves as the first invalid one further down for the same
    // reason.
    ASSERT_EQ(table.size(), 30u);
    for (int32_t i = 0; i < InitialModulePropertyBindings::kRowCount; ++i)
    {
        const char* name = InitialModulePropertyBindings::kNames[i];
        EXPECT_EQ(ParticleBindingNameHash(name), ZlibCrc(name)) << name;
        const PropertyBindingRow* row = table.Find(name);
        ASSERT_NE(row, nullptr) << name;
        // The stored hash is compared with zlib's as well, since a row could be found through a
        // hash function that is wrong in the same way on both sides.
        EXPECT_EQ(row->nameHash, ZlibCrc(name)) << name;
        EXPECT_EQ(row->index, i) << name;
        EXPECT_EQ(row->bindings, &bindings);
        EXPECT_EQ(row->valueType, i == 0 ? &MessageParameterType::Bool : &MessageParameterType::Float) << name;
    }
    EXPECT_STREQ(InitialModulePropertyBindings::kNames[0], "looping");
    EXPECT_STREQ(InitialModulePropertyBindings::kNames[1], "simulationSpeed");
    EXPECT_STREQ(InitialModulePropertyBindings::kNames[2], "startDelay");
    // Exact bytes only: no case folding.
    EXPECT_EQ(table.Find("Looping"), nullptr);
    EXPECT_EQ(table.Find("initialModule.startSpeed.scalar"), nullptr);
    EXPECT_EQ(table.Find("InitialModule.startSpeed.Scalar"), nullptr);
    EXPECT_EQ(table.Find(""), nullptr);
}

TEST(ParticlePropertyBindings, TableIsSortedAndSearchedAsSigned)
{
    // Read as signed, 0x80000001 is -2147483647, 0xFFFFFFFF is -1 and 0x7FFFFFFF is 2147483647.
    // The first therefore has to land at the front and the last at the end, while an unsigned sort
    // would put 0xFFFFFFFF last. The strict comparison of neighbours also rules out two rows with
    // the same hash.
    const InitialModulePropertyBindings bindings;
    ParticleSystemPropertyBindings table(kMemTempAlloc);
    bindings.RegisterBindings(table);
    // Hashes on both sides of the sign bit.
    table.AddBinding(0x80000001u, &bindings, ParticleBindingFloatType(), 99);
    table.AddBinding(0x7FFFFFFFu, &bindings, ParticleBindingFloatType(), 98);
    table.AddBinding(0xFFFFFFFFu, &bindings, ParticleBindingFloatType(), 97);
    table.Sort();
    const auto& rows = table.GetRows();
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(static_cast<int32_t>(rows[i - 1].nameHash), static_cast<int32_t>(rows[i].nameHash)) << i;
    EXPECT_EQ(rows[0].nameHash, 0x80000001u);
    EXPECT_EQ(rows[rows.size() - 1].nameHash, 0x7FFFFFFFu);
    for (uint32_t hash : {0x80000001u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    {
        const PropertyBindingRow* row = table.Find(hash);
        ASSERT_NE(row, nullptr) << hash;
        EXPECT_EQ(row->nameHash, hash);
    }
    // A real name whose hash has the top bit set is found too.
    bool sawTopBit = false;
    // Walks the real names too, because the three rows added by hand do not show that a hash
    // computed from text survives the signed comparison. The flag keeps the check from passing
    // without having met such a name.
    for (const char* name : InitialModulePropertyBindings::kNames)
        if ((ZlibCrc(name) & 0x80000000u) != 0)
        {
            sawTopBit = true;
            EXPECT_NE(table.Find(name), nullptr) << name;
        }
    EXPECT_TRUE(sawTopBit);
    // Misses next to the extremes: 0x80000000 sorts before the first row, and 0 falls between the
    // negative and the positive hashes.
    EXPECT_EQ(table.Find(0x80000000u), nullptr);
    EXPECT_EQ(table.Find(0u), nullptr);
}

TEST_F(ParticleSystemFixture, InitialBindingsReadAndWriteTheirValues)
{
    ParticleSystem* system = MakeSystem();
    const InitialModulePropertyBindings b;
    InitialModule& m = system->GetModules().initial;
    ParticleSystemMainSettings& s = system->GetMainSettings();

    // Index out of range: 0 on get, nothing on set.
    for (int32_t index : {-1, 30, 1000})
    {
        EXPECT_EQ(b.GetValue(*system, index), 0.0f) << index;
        b.SetValue(*system, index, 7.0f);
    }
    // These fields still hold their defaults, so the three sets of 7 did not spill over into a
    // neighbouring row.
    EXPECT_EQ(m.startLifetime.scalar, 5.0f);
    EXPECT_TRUE(s.looping);

    // The cases run in order on one system, so a row that appears several times starts from its
    // previous value. Row 0 turns a float into a bool by magnitude: -0.5 is true, 0.001 is still
    // false and 0.0011 is true. The other rows clamp, as when 150 becomes 100 in row 1, and NaN
    // ends at 0 or, in row 4, at the lower limit 0.0001.
    struct Case
    {
        int32_t index;
        float set;
        float read; // through GetValue afterwards
    } cases[] = {
        {0, 0.0005f, 0.0f}, {0, -0.5f, 1.0f}, {0, 0.001f, 0.0f}, {0, 0.0011f, 1.0f},
        {1, 150.0f, 100.0f}, {1, -1.0f, 0.0f}, {1, NAN, 0.0f}, {1, 2.5f, 2.5f},
        {2, 1.5f, 1.5f},
        {3, -3.0f, 0.0001f}, {4, NAN, 0.0001f}, {3, 2.0f, 2.0f},
        {5, 2e6f, 100000.0f}, {6, -2e6f, -100000.0f}, {5, -4.0f, -4.0f},
        {7, -3.0f, 0.0f}, {8, NAN, 0.0f}, {9, 3e5f, 100000.0f}, {12, 0.75f, 0.75f},
        {13, -2.0f, -2.0f}, {18, NAN, 0.0f},
        {19, 0.25f, 0.25f}, {22, 2.0f, 2.0f}, {23, -1.0f, -1.0f}, {26, 0.5f, 0.5f},
        {27, 2.0f, 1.0f}, {27, -1.0f, 0.0f}, {27, NAN, 0.0f}, {27, 0.3f, 0.3f},
        {28, 0.5f, 0.5f}, {29, -1e9f, -100000.0f},
    };
    for (const Case& c : cases)
    {
        b.SetValue(*system, c.index, c.set);
        EXPECT_EQ(b.GetValue(*system, c.index), c.read) << c.index << " " << c.set;
    }
    // Reads the fields directly, because a get and a set that both used the same wrong field would
    // agree with each other in the loop above. The colour channels show that they are not limited
    // to 0..1: an alpha of 2 and a red of -1 are kept.
    EXPECT_EQ(s.startDelay.scalar, 1.5f);
    EXPECT_EQ(m.startSizeZ.minScalar, 0.75f);
    EXPECT_EQ(m.startColor.minColor.r, 0.25f);
    EXPECT_EQ(m.startColor.minColor.a, 2.0f);
    EXPECT_EQ(m.startColor.maxColor.r, -1.0f);
    EXPECT_EQ(m.startColor.maxColor.a, 0.5f);
    EXPECT_EQ(m.gravityModifier.scalar, 0.5f);
}

TEST_F(ParticleSystemFixture, CurveScalarSetThroughABindingIsRuledAndRebuilt)
{
    ParticleSystem* system = MakeSystem();
    const InitialModulePropertyBindings b;
    MinMaxCurve& size = system->GetModules().initial.startSize;
    size.Reset(kMinMaxCurveCurve, 2.0f);
    // The curve has to be in its optimized form from the start, otherwise the later evaluations
    // would not show whether a set refreshes the polynomial.
    ASSERT_TRUE(size.IsOptimized());
    EXPECT_FLOAT_EQ(size.Evaluate(1.0f, 0.0f), 2.0f);
    b.SetValue(*system, 7, -3.0f); // "InitialModule.startSize.scalar"
    EXPECT_EQ(size.scalar, 0.0f);
    EXPECT_TRUE(size.IsOptimized());
    EXPECT_EQ(size.Evaluate(1.0f, 0.0f), 0.0f); // the polynomial holds the ruled scalar
    // Going from 0 back to 4 shows that the curve's shape outlived the zero scalar. A rebuild that
    // started from the flattened polynomial would stay at 0.
    b.SetValue(*system, 7, 4.0f);
    EXPECT_FLOAT_EQ(size.Evaluate(1.0f, 0.0f), 4.0f);
}

TEST_F(ParticleSystemFixture, SetsWaitForTheUpdateJobExceptTheMainSettingsRows)
{
    ParticleSystem* system = MakeSystem();
    const InitialModulePropertyBindings b;
    // Lives on the test's stack while the job writes to it, so the job must have finished before
    // the test returns. The set of row 5 is what waits for it.
    struct Work
    {
        ParticleSystem* system;
        float seen = 0.0f;
        bool ran = false;
    } work{system};
    const auto job = [](void* data) {
        Work& w = *static_cast<Work*>(data);
        // Holds the job back long enough for the sets below to happen while it runs. If row 5 did
        // not wait, its 9 would most likely be written before the job reads the speed, and seen
        // would be 9 instead of the default 5.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        w.seen = w.system->GetModules().initial.startSpeed.scalar;
        w.ran = true;
    };
    ScheduleJob(system->updateFence, job, &work);
    // The job was scheduled directly on the fence, so the flag that tells the system about it has
    // to be raised by hand.
    system->jobPending = true;
    // The main settings rows use the system's accessors and leave the job running.
    b.SetValue(*system, 1, 3.0f);
    b.SetValue(*system, 0, 0.0f);
    EXPECT_TRUE(system->jobPending);
    // A module row waits for the job before it writes.
    b.SetValue(*system, 5, 9.0f);
    EXPECT_FALSE(system->jobPending);
    // Reading ran and seen without a lock is sound only because the set above has already waited
    // for the job.
    EXPECT_TRUE(work.ran);
    EXPECT_EQ(work.seen, 5.0f);
    EXPECT_EQ(system->GetModules().initial.startSpeed.scalar, 9.0f);
    EXPECT_EQ(system->GetMainSettings().simulationSpeed, 3.0f);
}

TEST_F(ParticleSystemFixture, SetFromTheSystemsOwnUpdateIsReportedInsteadOfWaitingForItself)
{
    ParticleSystem* system = MakeSystem();
    const InitialModulePropertyBindings b;
    LogCapture log;
    // Makes the calling thread look like the one that runs the update, which is how a set can tell
    // that it would be waiting for itself.
    system->updateThread.store(std::this_thread::get_id());
    system->jobPending = true; // would never finish if the set waited
    b.SetValue(*system, 5, 9.0f);
    // Cleared before the checks, so that the thread no longer counts as the updating one. The
    // write below still went through: the report does not cancel the set.
    system->updateThread.store(std::thread::id());
    EXPECT_TRUE(system->jobPending);
    EXPECT_EQ(system->GetModules().initial.startSpeed.scalar, 9.0f);
    EXPECT_GE(log.CountContaining("set from inside the system's own update job"), 1u);
    // No job stands behind the flag, so nothing else would lower it.
    system->jobPending = false;
}
} // namespace particle_property_bindings_tests

// The main settings: defaults and stored field order, the conversions of older stored data, the
// consistency rule, the advance of the playback time, the initial runtime state and the step's
// context.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/Modules/ParticleMainSettings.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace particle_main_settings_tests
{
// Tests the main settings both through transfers and by direct calls. SystemRoot hands a live
// system to Store and CheckedRead as a root node, and OldSettings writes a node under the same
// type name with the field types of earlier versions, so reading one into the other runs the
// conversions. The later tests call CheckConsistency, AdvancePlaybackTime and
// InitializeUpdateContext directly, without the fixture. Several tests fill the target with wrong
// values first, so that a passing check shows the call really wrote the result.
struct SystemRoot
{
    ParticleSystem* system;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        system->Transfer(transfer);
    }
};

// A stored system node of a given version with a few main settings in the types of that version.
struct OldSettings
{
    // The version and the store flags are independent, so a case has to set them together. A
    // version 4 case, for instance, must also set storeSpaceAsBool to get the field type it wants
    // to test.
    int version = 5;
    float lengthInSec = 5.0f;
    int32_t stopAction = 0;
    // While this is false no startDelay is written at all, and the loaded system is expected to
    // show a constant delay of 0.
    bool storeDelayAsFloat = false;
    float delay = 0.0f;
    // Chooses which of the two members below is written. Both go out under the one name
    // "moveWithTransform", so the reader sees the same field with a different type.
    bool storeSpaceAsBool = false;
    bool moveWithTransformBool = false;
    int32_t moveWithTransform = 0;
    // False leaves the seed out of the data, which differs from storing a seed of 0.
    bool storeSeed = true;
    int32_t randomSeed = 0;
    bool autoRandomSeed = false;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(lengthInSec, "lengthInSec");
        transfer.Transfer(stopAction, "stopAction");
        transfer.Transfer(autoRandomSeed, "autoRandomSeed");
        // The flag takes one byte after two four-byte fields, so the data stands at 9 bytes and is
        // padded to 12 before the next field.
        transfer.Align();
        if (storeDelayAsFloat)
            transfer.Transfer(delay, "startDelay");
        if (storeSpaceAsBool)
            transfer.Transfer(moveWithTransformBool, "moveWithTransform");
        else
            transfer.Transfer(moveWithTransform, "moveWithTransform");
        // Pads only after the bool form, because an int32_t already ends on a four-byte boundary.
        transfer.Align();
        if (storeSeed)
            transfer.Transfer(randomSeed, "randomSeed");
    }
};

TEST_F(ParticleSystemFixture, MainSettingsDefaultsAndStoredFieldOrder)
{
    ParticleSystemMainSettings s(kMemTempAlloc);
    // Both fields get values that differ from their defaults: the length must come back as 5,
    // while the custom transform must survive the reset.
    s.moveWithCustomTransform = 42;
    s.lengthInSec = 1.0f;
    s.Reset(7);
    EXPECT_EQ(s.startDelay.minMaxState, kMinMaxCurveConstant);
    EXPECT_EQ(s.startDelay.scalar, 0.0f);
    EXPECT_EQ(s.lengthInSec, 5.0f);
    EXPECT_EQ(s.simulationSpeed, 1.0f);
    EXPECT_EQ(s.randomSeed, 7u);
    EXPECT_TRUE(s.autoRandomSeed);
    EXPECT_TRUE(s.looping);
    EXPECT_FALSE(s.prewarm);
    EXPECT_TRUE(s.playOnAwake);
    EXPECT_FALSE(s.useUnscaledTime);
    EXPECT_TRUE(s.useRigidbodyForVelocity);
    EXPECT_EQ(s.stopAction, 0);
    EXPECT_EQ(s.moveWithTransform, 0);
    EXPECT_EQ(s.scalingMode, 1);
    EXPECT_EQ(s.moveWithCustomTransform, 42); // kept by a reset
    // Since Reset leaves this field alone, its 0 has to come from the constructor.
    EXPECT_EQ(ParticleSystemMainSettings(kMemTempAlloc).moveWithCustomTransform, 0);

    ParticleSystem* system = MakeSystem();
    SystemRoot root{system};
    const StoredObject stored = Store(root);
    std::vector<std::string> names;
    for (TypeTreeCursor child = stored.tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    // InitialModule closes the list to pin that the modules follow directly after the last main
    // setting.
    const std::vector<std::string> expected = {"lengthInSec", "simulationSpeed", "stopAction", "looping", "prewarm", "playOnAwake",
        "useUnscaledTime", "autoRandomSeed", "useRigidbodyForVelocity", "startDelay", "moveWithTransform", "moveWithCustomTransform",
        "scalingMode", "randomSeed", "InitialModule"};
    // The comparison starts at lengthInSec, so nodes stored before the main settings do not affect
    // it.
    const auto first = std::find(names.begin(), names.end(), "lengthInSec");
    ASSERT_NE(first, names.end());
    EXPECT_EQ(std::vector<std::string>(first, first + expected.size()), expected);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 5);
}

TEST_F(ParticleSystemFixture, MainSettingsStoredConversions)
{
    // The members after "stored" are the values expected once the data has been read.
    struct Case
    {
        const char* what;
        OldSettings stored;
        float length;
        int32_t stopAction, space;
        uint32_t seed;
        bool autoSeed;
        float delay;
        int32_t scalingMode;
    };
    auto make = [](int version) {
        OldSettings s;
        s.version = version;
        return s;
    };
    std::vector<Case> cases;
    {
        // Out-of-range values are clamped, not rejected: length 0 rises to 0.0001, stop action 7
        // drops to 3 and space 5 drops to 2. The seed of 99 passes through unchanged.
        OldSettings s = make(5);
        s.lengthInSec = 0.0f;
        s.stopAction = 7;
        s.moveWithTransform = 5;
        s.randomSeed = 99;
        cases.push_back({"length 0, stop 7, space 5", s, 0.0001f, 3, 2, 99u, false, 0.0f, 1});
    }
    {
        // The opposite ends: length 1e9 drops to 100000, and the negative stop action and space
        // both become 0.
        OldSettings s = make(5);
        s.lengthInSec = 1e9f;
        s.stopAction = -1;
        s.moveWithTransform = -4;
        s.autoRandomSeed = true;
        cases.push_back({"length 1e9, stop -1", s, 100000.0f, 0, 0, 0u, true, 0.0f, 1});
    }
    {
        OldSettings s = make(5);
        // NaN fails every ordered comparison, so a clamp has to place it deliberately; here it
        // lands on the lower bound.
        s.lengthInSec = NAN;
        cases.push_back({"length NaN", s, 0.0001f, 0, 0, 0u, false, 0.0f, 1});
    }
    {
        // The old bool has the opposite sense of the integer: true loads as 0 and false as 1.
        OldSettings s = make(4);
        s.storeSpaceAsBool = true;
        s.moveWithTransformBool = true;
        s.randomSeed = 5;
        cases.push_back({"v4 moves with transform", s, 5.0f, 0, 0, 5u, false, 0.0f, 1});
        s.moveWithTransformBool = false;
        cases.push_back({"v4 world", s, 5.0f, 0, 1, 5u, false, 0.0f, 1});
    }
    {
        // At version 3 the stored autoRandomSeed is overridden by the seed: 0 turns the flag on
        // although false was stored, and 1234 turns it off although true was stored. A missing
        // seed counts as 0.
        OldSettings s = make(3);
        s.storeSpaceAsBool = true;
        s.moveWithTransformBool = true;
        s.randomSeed = 0;
        s.autoRandomSeed = false;
        cases.push_back({"v3 seed 0", s, 5.0f, 0, 0, 0u, true, 0.0f, 1});
        s.randomSeed = 1234;
        s.autoRandomSeed = true;
        cases.push_back({"v3 seed 1234", s, 5.0f, 0, 0, 1234u, false, 0.0f, 1});
        s.storeSeed = false;
        cases.push_back({"v3 no seed", s, 5.0f, 0, 0, 0u, true, 0.0f, 1});
    }
    {
        // A plain float delay becomes a constant curve with scalar 2.5. No scaling mode is stored
        // in any case, yet version 1 is expected to load as 2 where versions 3 to 5 give 1.
        OldSettings s = make(1);
        s.storeSpaceAsBool = true;
        s.storeDelayAsFloat = true;
        s.delay = 2.5f;
        s.randomSeed = 3;
        cases.push_back({"v1 delay as a number", s, 5.0f, 0, 1, 3u, false, 2.5f, 2});
    }
    for (Case& c : cases)
    {
        const StoredObject stored = Store(c.stored);
        ParticleSystem* system = MakeSystem(c.what);
        // The seed and the inverted flag are wrong on purpose, so a read that left either
        // untouched would fail below.
        system->GetMainSettings().randomSeed = 0xDEADu;
        system->GetMainSettings().autoRandomSeed = !c.autoSeed;
        SystemRoot root{system};
        LogCapture log;
        CheckedRead(stored.tree, stored.bytes, root);
        const ParticleSystemMainSettings& s = system->GetMainSettings();
        EXPECT_EQ(s.lengthInSec, c.length) << c.what;
        EXPECT_EQ(s.stopAction, c.stopAction) << c.what;
        EXPECT_EQ(s.moveWithTransform, c.space) << c.what;
        EXPECT_EQ(s.randomSeed, c.seed) << c.what;
        EXPECT_EQ(s.autoRandomSeed, c.autoSeed) << c.what;
        EXPECT_EQ(s.startDelay.minMaxState, kMinMaxCurveConstant) << c.what;
        EXPECT_EQ(s.startDelay.scalar, c.delay) << c.what;
        EXPECT_EQ(s.scalingMode, c.scalingMode) << c.what;
    }
}

TEST(ParticleMainSettings, ConsistencyExcludesPrewarmAndDelay)
{
    ParticleSystemMainSettings s(kMemTempAlloc);
    // Without looping, prewarm is what gives way and the delay of 2 stays.
    s.looping = false;
    s.prewarm = true;
    s.startDelay.Reset(kMinMaxCurveConstant, 2.0f);
    s.CheckConsistency();
    EXPECT_FALSE(s.prewarm);
    EXPECT_EQ(s.startDelay.scalar, 2.0f);

    // With looping, prewarm wins instead and the delay is replaced by a constant 0. Starting from
    // two constants shows that the mode and minScalar are reset along with scalar.
    s.looping = true;
    s.prewarm = true;
    s.startDelay.Reset(kMinMaxCurveTwoConstants, 2.0f);
    s.CheckConsistency();
    EXPECT_TRUE(s.prewarm);
    EXPECT_EQ(s.startDelay.minMaxState, kMinMaxCurveConstant);
    EXPECT_EQ(s.startDelay.scalar, 0.0f);
    EXPECT_EQ(s.startDelay.minScalar, 0.0f);
}

TEST(ParticleMainSettings, AdvancePlaybackTimeWrapsOrStops)
{
    // With a length of 5, 4.5 + 1 gives 5.5: looping wraps it to 0.5 and counts one loop, while a
    // system that does not loop stays at 5 and counts none.
    struct Case
    {
        bool looping;
        float time, dt, expectedTime;
        int32_t expectedLoops;
    } cases[] = {
        {true, 4.5f, 1.0f, 0.5f, 1},
        {false, 4.5f, 1.0f, 5.0f, 0},
        {true, 1.0f, 1.0f, 2.0f, 0},
        {true, 4.0f, 1.0f, 5.0f, 0}, // exactly the length does not wrap
        {false, 5.0f, 3.0f, 5.0f, 0},
    };
    ParticleSystemMainSettings s(kMemTempAlloc);
    s.lengthInSec = 5.0f;
    for (const Case& c : cases)
    {
        // A fresh state per case keeps loopCount starting from 0; the settings object is shared
        // and only its looping flag changes.
        ParticleSystemState state(kMemTempAlloc);
        s.looping = c.looping;
        state.cycleTime = c.time;
        AdvancePlaybackTime(state, s, c.dt);
        EXPECT_FLOAT_EQ(state.cycleTime, c.expectedTime) << c.time << " " << c.looping;
        EXPECT_EQ(state.loopCount, c.expectedLoops) << c.time;
    }
}

TEST(ParticleMainSettings, InitialRuntimeStateAndUpdateContext)
{
    ParticleRuntimeState state(kMemTempAlloc);
    EXPECT_EQ(state.accumulatedTime, 0.0f);
    EXPECT_EQ(state.startDelayRemaining, 0.0f);
    EXPECT_EQ(state.playState, kParticleSystemPlayStopped);
    EXPECT_TRUE(state.restartPending);
    EXPECT_EQ(state.cycleTime, 0.0f);
    EXPECT_EQ(state.loopCount, 0);
    EXPECT_EQ(state.localToWorld.GetPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(state.previousEmitterPosition, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(state.emitterVelocity, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(state.emitterScale, Vector3f(1.0f, 1.0f, 1.0f));
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(state.localToWorld.m_Data[i], MathConstants::Identity4x4().m_Data[i]);
        EXPECT_EQ(state.worldToLocal.m_Data[i], MathConstants::Identity4x4().m_Data[i]);
    }
    for (float b : state.bounds)
        EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(state.emissionAccumulators[0], 0.0f);
    EXPECT_EQ(state.emissionAccumulators[1], 0.0f);
    // These four words equal the state of ParticleRandom(0), so an unseeded system starts from
    // seed 0 and not from indeterminate memory.
    EXPECT_EQ(state.random.x, 0u);
    EXPECT_EQ(state.random.y, 1u);
    EXPECT_EQ(state.random.z, 0x6C078966u);
    EXPECT_EQ(state.random.w, 0x714ACB3Fu);
    EXPECT_TRUE(state.emissionRecords.empty());
    EXPECT_TRUE(state.colliderForces.empty());

    ParticleMainSettings settings(kMemTempAlloc);
    ParticleUpdateContext context(kMemTempAlloc);
    // Leftovers from an earlier step: initialization must empty the list and zero the counters, or
    // they would carry over into the next step.
    context.subEmitters.push_back(ParticleSubEmitterLink{nullptr, 1});
    context.birthCount = 1;
    context.deathCount = 2;
    InitializeUpdateContext(context, nullptr, &settings, &state);
    EXPECT_EQ(context.system, nullptr);
    EXPECT_EQ(context.settings, &settings);
    EXPECT_EQ(context.state, &state);
    EXPECT_TRUE(context.subEmitters.empty());
    EXPECT_EQ(context.birthCount + context.collisionCount + context.deathCount, 0);
}
} // namespace particle_main_settings_tests

// The stored form of a particle system: the layout's field and module order, round trips through
// the streamed and the checked readers, a missing module node, the steps after reading, and
// stored values out of range.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// The component as a stored root node.
struct StoredParticleSystem
{
    // The wrapper borrows the system and never frees it. The tests make the system with MakeSystem
    // and wrap it just for the transfer.
    ParticleSystem* system;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Handing on the same transfer, rather than transferring the system as a named member,
        // makes the system's fields direct children of the root node. The layout test relies on
        // that when it lists the root's children.
        system->Transfer(transfer);
    }
};

// The oldest stored systems kept the inherited velocity as a number of the main module.
struct OldestInitialModule
{
    float inheritVelocity;
    static const char* GetTypeString() { return "InitialModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Both old nodes carry version 1, while the root that the present system stores has
        // version 5. The number and the field name are what an upgrade step can recognise the old
        // form by.
        transfer.SetVersion(1);
        transfer.Transfer(inheritVelocity, "inheritVelocity");
    }
};

// This root holds a single module with a single field, so on reading, everything else has to come
// from the values the new system already has.
struct OldestParticleSystem
{
    OldestInitialModule initial;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(initial, "InitialModule");
    }
};

std::vector<std::string> ChildNames(const TypeTree& tree)
{
    // Only direct children are walked, in stored order. The fields inside a module do not appear
    // in the result.
    std::vector<std::string> names;
    for (TypeTreeCursor child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    return names;
}

// Some values of every kind a module stores.
void SetDistinctValues(ParticleSystem& system)
{
    // ExpectDistinctValues mirrors this function, so a value changed here must be changed there
    // too. Some tests also lean on side effects of these values: noise rules out procedural
    // simulation, and scaling mode 0 differs from the 1 of a new system.
    ParticleSystemMainSettings& s = system.GetMainSettings();
    s.lengthInSec = 3.5f;
    s.looping = false;
    s.scalingMode = 0;
    s.startDelay.Reset(kMinMaxCurveTwoConstants, 2.0f);
    // Reset takes the mode and one scalar, so the lower of the two constants is written separately
    // afterwards.
    s.startDelay.minScalar = 0.5f;
    ParticleSystemModules& m = system.GetModules();
    m.initial.startLifetime.Reset(kMinMaxCurveCurve, 2.5f);
    m.initial.startColor.Reset(kMinMaxGradientTwoColors);
    m.initial.startColor.minColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    m.initial.maxNumParticles = 77;
    m.initial.size3D = true;
    m.initial.gravityModifier.Reset(kMinMaxCurveConstant, 0.25f);
    m.emission.rateOverTime.Reset(kMinMaxCurveConstant, 33.0f);
    m.emission.m_BurstCount = 2;
    m.inheritVelocity.enabled = true;
    m.inheritVelocity.m_Curve.Reset(kMinMaxCurveConstant, 0.5f);
    m.noise.enabled = true;
    m.trail.enabled = true;
    // The shape module is switched off while others are switched on, so the round trip has to
    // carry both states of the flag.
    m.shape.enabled = false;
}

void ExpectDistinctValues(ParticleSystem& system, const char* how)
{
    // Exact comparison is intended: storing and reading a float must give back the same value,
    // with no tolerance. The text in "how" names the reader that failed.
    const ParticleSystemMainSettings& s = system.GetMainSettings();
    EXPECT_EQ(s.lengthInSec, 3.5f) << how;
    EXPECT_FALSE(s.looping) << how;
    EXPECT_EQ(s.scalingMode, 0) << how;
    EXPECT_EQ(s.startDelay.minMaxState, kMinMaxCurveTwoConstants) << how;
    EXPECT_EQ(s.startDelay.minScalar, 0.5f) << how;
    const ParticleSystemModules& m = system.GetModules();
    EXPECT_EQ(m.initial.startLifetime.minMaxState, kMinMaxCurveCurve) << how;
    // Evaluating at time 1 checks the curve and its scalar together, where comparing the scalar
    // alone would miss a curve that was not read.
    EXPECT_EQ(m.initial.startLifetime.Evaluate(1.0f, 0.0f), 2.5f) << how;
    EXPECT_EQ(m.initial.startColor.minColor, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f)) << how;
    EXPECT_EQ(m.initial.maxNumParticles, 77) << how;
    EXPECT_TRUE(m.initial.size3D) << how;
    EXPECT_EQ(m.initial.gravityModifier.scalar, 0.25f) << how;
    EXPECT_EQ(m.emission.rateOverTime.scalar, 33.0f) << how;
    EXPECT_EQ(m.emission.m_BurstCount, 2) << how;
    EXPECT_TRUE(m.inheritVelocity.enabled) << how;
    EXPECT_EQ(m.inheritVelocity.m_Curve.scalar, 0.5f) << how;
    EXPECT_TRUE(m.noise.enabled) << how;
    EXPECT_TRUE(m.trail.enabled) << how;
    EXPECT_FALSE(m.shape.enabled) << how;
}
} // namespace

TEST_F(ParticleSystemFixture, TheStoredLayoutHoldsTheMainSettingsThenTheModulesInStoredOrder)
{
    ParticleSystem* system = MakeSystem();
    StoredParticleSystem root{system};
    const StoredObject stored = Store(root);
    // The wrapper sets no version of its own, so the 5 must come from the system's Transfer acting
    // on the root node.
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 5);
    const std::vector<std::string> names = ChildNames(stored.tree);
    const std::vector<std::string> expected = {"lengthInSec", "simulationSpeed", "stopAction", "looping", "prewarm", "playOnAwake",
        "useUnscaledTime", "autoRandomSeed", "useRigidbodyForVelocity", "startDelay", "moveWithTransform", "moveWithCustomTransform",
        "scalingMode", "randomSeed", "InitialModule", "ShapeModule", "EmissionModule", "SizeModule", "RotationModule", "ColorModule",
        "UVModule", "VelocityModule", "InheritVelocityModule", "ForceModule", "ExternalForcesModule", "ClampVelocityModule",
        "NoiseModule", "SizeBySpeedModule", "RotationBySpeedModule", "ColorBySpeedModule", "CollisionModule", "TriggerModule",
        "SubModule", "LightsModule", "TrailModule", "CustomDataModule"};
    // This has to stop the test on failure, because the next line steps back from the end by the
    // expected count and would otherwise leave the vector.
    ASSERT_GE(names.size(), expected.size());
    // Only the tail is compared. Whatever is stored ahead of lengthInSec may vary without breaking
    // this test.
    EXPECT_EQ(std::vector<std::string>(names.end() - expected.size(), names.end()), expected);
    // Every module node begins with "enabled" and is typed by its name.
    for (TypeTreeCursor child = stored.tree.Root().Children(); !child.IsNull(); child = child.Next())
        if (std::string(child.Name()).find("Module") != std::string::npos)
        {
            EXPECT_STREQ(child.Type(), child.Name());
            EXPECT_STREQ(child.Children().Name(), "enabled") << child.Name();
        }
}

TEST_F(ParticleSystemFixture, BothReadersReproduceTheStoredValuesAndRunTheStepsAfterReading)
{
    ParticleSystem* source = MakeSystem("Source");
    SetDistinctValues(*source);
    StoredParticleSystem sourceRoot{source};
    // The streamed reader gets the bare bytes and so depends on reading fields in exactly the
    // order they were written. The checked reader also gets the type tree, and can match fields by
    // name.
    const std::vector<uint8_t> bytes = WriteBytes(sourceRoot);
    const StoredObject stored = Store(sourceRoot);

    ParticleSystem* streamed = MakeSystem("Streamed");
    // The flag is cleared first, so finding it set afterwards shows that the read raised it.
    streamed->GetState().invalidateProcedural = false;
    StoredParticleSystem streamedRoot{streamed};
    ReadBytes<BinaryReadTransfer>(bytes, streamedRoot);
    ExpectDistinctValues(*streamed, "streamed");
    EXPECT_TRUE(streamed->GetState().invalidateProcedural);
    EXPECT_FALSE(streamed->GetState().supportsProcedural); // noise is on
    EXPECT_TRUE(streamed->GetState().transformDirty);     // the scaling mode changed (1 to 0)

    ParticleSystem* checked = MakeSystem("Checked");
    StoredParticleSystem checkedRoot{checked};
    CheckedRead(stored.tree, stored.bytes, checkedRoot);
    ExpectDistinctValues(*checked, "checked");

    // The same scaling mode again leaves the flag as it was.
    checked->GetState().transformDirty = false;
    // The second read replaces scaling mode 0 with 0. The flag was lowered by hand just before,
    // since the first read had a real change from 1 to 0.
    CheckedRead(stored.tree, stored.bytes, checkedRoot);
    EXPECT_FALSE(checked->GetState().transformDirty);
}

TEST_F(ParticleSystemFixture, AModuleMissingFromStoredDataKeepsItsValues)
{
    ParticleSystem* source = MakeSystem("Source");
    SetDistinctValues(*source);
    StoredParticleSystem sourceRoot{source};
    StoredObject stored = Store(sourceRoot);
    // Renaming the node leaves the bytes as they are, so the reader finds no TrailModule and must
    // still step over the data under the unknown name to reach what follows. The loop is not
    // disturbed, as a rename does not change the tree's shape.
    for (TypeTreeCursor child = stored.tree.Root().Children(); !child.IsNull(); child = child.Next())
        if (std::string(child.Name()) == "TrailModule")
            stored.tree.SetNodeName(child.GetPosition(), "RetiredModule");
    ParticleSystem* read = MakeSystem("Read");
    StoredParticleSystem readRoot{read};
    CheckedRead(stored.tree, stored.bytes, readRoot);
    // The source had its trail switched on, so a false here shows that the renamed node's value
    // was not taken over.
    EXPECT_FALSE(read->GetModules().trail.enabled); // its default
    EXPECT_TRUE(read->GetModules().noise.enabled);
    EXPECT_EQ(read->GetModules().emission.rateOverTime.scalar, 33.0f);
}

TEST_F(ParticleSystemFixture, StoredValuesOutOfRangeAreClampedAndLoggedOncePerSystem)
{
    // The first four fields are what gets stored and the last four what must come back. In the
    // third row the length 1e30 is cut to 100000 and the speed 1e30 to 100, but the delay stays at
    // 1e30, as it has a lower bound and no such upper one.
    struct Case
    {
        float length, speed, delay;
        int32_t maxParticles;
        float lengthRead, speedRead, delayRead;
        int32_t maxRead;
    } cases[] = {
        {NAN, NAN, NAN, 1 << 30, 0.0001f, 0.0f, 0.0f, kMaxParticlesPerSystem}, // NaN takes the lower bound
        {-1.0f, -3.0f, -2.0f, -5, 0.0001f, 0.0f, 0.0f, 0},
        {1e30f, 1e30f, 1e30f, 10, 100000.0f, 100.0f, 1e30f, 10},
    };
    for (const Case& c : cases)
    {
        // Each case makes new systems, because the message is given once per system and a reused
        // one would stay silent.
        ParticleSystem* source = MakeSystem("Bad");
        ParticleSystemMainSettings& s = source->GetMainSettings();
        // The values are written straight into the settings, so they reach the bytes unclamped and
        // the reader is what has to deal with them.
        s.lengthInSec = c.length;
        s.simulationSpeed = c.speed;
        s.startDelay.Reset(kMinMaxCurveConstant, c.delay);
        source->GetModules().initial.maxNumParticles = c.maxParticles;
        StoredParticleSystem root{source};
        const std::vector<uint8_t> bytes = WriteBytes(root);
        ParticleSystem* read = MakeSystem("Read");
        StoredParticleSystem readRoot{read};
        // The capture starts after the source is written and both systems exist, so it counts
        // messages from the two reads alone.
        LogCapture log;
        ReadBytes<BinaryReadTransfer>(bytes, readRoot);
        ReadBytes<BinaryReadTransfer>(bytes, readRoot);
        // NaN equals nothing, itself included, so this comparison also fails if a NaN survives the
        // read.
        EXPECT_EQ(read->GetMainSettings().lengthInSec, c.lengthRead) << c.length;
        EXPECT_EQ(read->GetMainSettings().simulationSpeed, c.speedRead) << c.speed;
        EXPECT_EQ(read->GetMainSettings().startDelay.scalar, c.delayRead) << c.delay;
        EXPECT_EQ(read->GetModules().initial.maxNumParticles, c.maxRead) << c.maxParticles;
        // In the first row four values are clamped in each of two reads, yet one message is
        // expected in total.
        EXPECT_EQ(log.CountContaining("was out of range and has been clamped"), 1u) << c.length;
    }
}

TEST_F(ParticleSystemFixture, TheOldestDataTurnsItsInheritedVelocityIntoTheModule)
{
    for (float inherit : {0.5f, 0.0f})
    {
        // The outer braces fill the system and the inner ones its module, whose one field is the
        // inherited velocity.
        OldestParticleSystem old{{inherit}};
        const StoredObject stored = Store(old);
        ParticleSystem* read = MakeSystem("Old");
        StoredParticleSystem root{read};
        CheckedRead(stored.tree, stored.bytes, root);
        const InheritVelocityModule& module = read->GetModules().inheritVelocity;
        // An old value of 0.5 must switch the module on with a constant curve of 0.5. An old value
        // of 0 leaves it off, but the curve is still set to the constant 0.
        EXPECT_EQ(module.enabled, inherit > 0.0f) << inherit;
        EXPECT_EQ(module.m_Curve.minMaxState, kMinMaxCurveConstant) << inherit;
        EXPECT_EQ(module.m_Curve.scalar, inherit) << inherit;
        // The old module node has no "enabled" field, so the initial module must stay enabled
        // without one.
        EXPECT_TRUE(read->GetModules().initial.enabled);
    }
}

// The main module: its stored node and the older gravity form, the start values it gives (draw
// order, per-mode values, the rotation sign, lifetime floors, emit overrides), the gravity step
// (physics gravity, the fallback and its warning, random modes, simulation space) and the
// identity of two systems restarted with the same seed.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleRandom.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace initial_module_tests
{
// Counts the calls, so a test can show that the module did not ask for gravity at all, which a
// zero result alone would not prove.
class FakePhysics : public IPhysics
{
public:
    Vector3f GetGravity() override
    {
        ++calls;
        return gravity;
    }
    Vector3f gravity = Vector3f(0.0f, -9.81f, 0.0f);
    int calls = 0;
};

// Installs a physics interface for the test and puts the previous one back.
struct PhysicsSlot
{
    // The previous interface is saved in the initialiser, before the body replaces it. The slot
    // does not own what it installs, so the physics object must be declared before the slot and
    // outlive it. Passing null stands for a program without physics.
    explicit PhysicsSlot(IPhysics* physics) : previous(GetIPhysics()) { SetIPhysics(physics); }
    ~PhysicsSlot() { SetIPhysics(previous); }
    IPhysics* previous;
};

// Gives the module a root of its own with the type name the stored form expects. The constructor
// resets it, so a root that is read into starts from the defaults.
struct InitialRoot
{
    InitialModule module{kMemTempAlloc};
    InitialRoot() { module.Reset(); }
    static const char* GetTypeString() { return "InitialModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        module.Transfer(transfer);
    }
};

// Version 2 kept the gravity modifier as a number.
struct InitialVersion2
{
    // Off, while the current module writes itself as on. This lets the test see whether reading
    // keeps the stored flag.
    bool enabled = false;
    float gravityModifier = 0.5f;
    static const char* GetTypeString() { return "InitialModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is announced before the first field, so that a reader can tell the older
        // layout from the newer one.
        transfer.SetVersion(2);
        transfer.Transfer(enabled, "enabled");
        // The flag takes one byte, and the padding puts the following float on a four-byte
        // boundary.
        transfer.Align();
        transfer.Transfer(gravityModifier, "gravityModifier");
    }
};

TEST(InitialModuleStoredForm, VersionThreeEnabledForcedAndOldGravityNumber)
{
    InitialRoot root;
    root.module.enabled = false;
    const StoredObject stored = Store(root);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 3);
    EXPECT_EQ(stored.bytes[0], 1u); // written as on
    // Storing changes the source object too. The module was off before the call and is on after
    // it.
    EXPECT_TRUE(root.module.enabled);

    InitialVersion2 old;
    const StoredObject oldStored = Store(old);
    InitialRoot read;
    // Reading goes by the stored tree, which here describes the older layout, so the plain number
    // meets a field that is now a curve.
    CheckedRead(oldStored.tree, oldStored.bytes, read);
    EXPECT_FALSE(read.module.enabled); // as stored: the core runs the module whatever the flag
    EXPECT_EQ(read.module.gravityModifier.minMaxState, kMinMaxCurveConstant);
    EXPECT_EQ(read.module.gravityModifier.scalar, 0.5f);
    // The number goes into both constants of the curve, so a later switch to two constants would
    // still give 0.5 for every particle.
    EXPECT_EQ(read.module.gravityModifier.minScalar, 0.5f);
}

TEST(InitialModuleStoredForm, StoredValuesAreRuled)
{
    InitialRoot source;
    InitialModule& m = source.module;
    // Each field gets a value outside its range. The stored lifetime has a floor of 0.0001, the
    // speed stops at ±100000, the size at 0, the rotation direction at 1 and the particle count at
    // 0.
    m.startLifetime.scalar = 0.0f;
    m.startLifetime.minScalar = NAN;
    m.startSpeed.scalar = -1e9f;
    m.startSize.scalar = -2.0f;
    m.startRotation.scalar = NAN;
    m.randomizeRotationDirection = 3.0f;
    m.maxNumParticles = -5;
    // Infinity can be ordered, so it comes down to the upper limit of 100000. The lifetime's lower
    // constant, which is not a number, goes to that field's lower limit instead.
    m.gravityModifier.scalar = INFINITY;
    const std::vector<uint8_t> bytes = WriteBytes(source);
    InitialRoot read;
    ReadBytes<BinaryReadTransfer>(bytes, read);
    const InitialModule& r = read.module;
    EXPECT_EQ(r.startLifetime.scalar, 0.0001f);
    EXPECT_EQ(r.startLifetime.minScalar, 0.0001f);
    EXPECT_EQ(r.startSpeed.scalar, -100000.0f);
    EXPECT_EQ(r.startSize.scalar, 0.0f);
    // A rotation that is not a number becomes 0.
    EXPECT_EQ(r.startRotation.scalar, 0.0f);
    EXPECT_EQ(r.randomizeRotationDirection, 1.0f);
    EXPECT_EQ(r.maxNumParticles, 0);
    EXPECT_EQ(r.gravityModifier.scalar, 100000.0f);

    InitialRoot huge;
    huge.module.maxNumParticles = 0x7FFFFFFF;
    const std::vector<uint8_t> hugeBytes = WriteBytes(huge);
    InitialRoot hugeRead;
    // Created after the bytes are written, so only messages from the read are counted. The limit
    // on the particle count is reported once, by field name.
    LogCapture log;
    ReadBytes<BinaryReadTransfer>(hugeBytes, hugeRead);
    EXPECT_EQ(hugeRead.module.maxNumParticles, kMaxParticlesPerSystem);
    EXPECT_EQ(log.CountContaining("\"maxNumParticles\""), 1u);
}

// The draw sequence of one group of four, from the same generator state.
struct Draws
{
    // Seeded the same way as the module's own generator, so it produces the same numbers as long
    // as the calls come in the same order. Each call to Next or NextWords moves the state on by
    // one draw for four particles.
    explicit Draws(uint32_t seed) { InitializeRandomStates(random, seed); }
    void Next(float out[4]) { GetParticleRandomFloats4(random, out); }
    void NextWords(uint32_t out[4]) { random.Get(out); }
    ParticleRandom4 random;
};

struct StartFixture
{
    StartFixture()
    {
        // Reset comes before the seeding, so that the seed is the last thing to touch the
        // generator.
        module.Reset();
        InitializeRandomStates(module.m_Random, kSeed);
        // Eight particles are two groups of four, enough to see whether the second group goes on
        // where the first one stopped.
        particles.Resize(8);
        particles.Ensure3DSize();
        particles.Ensure3DRotation();
        particles.EnsureAngularVelocity();
    }
    // The identity matrix makes the particles start along +z, which is why the tests expect a
    // velocity of 1 on that axis.
    void Start(size_t first = 0) { module.Start(particles, first, 0.25f, MathConstants::Identity4x4()); }
    static constexpr uint32_t kSeed = 4321;
    InitialModule module{kMemTempAlloc};
    ParticleSystemParticles particles{kMemTempAlloc};
};

TEST(InitialModuleStart, StartValuesFollowTheDrawOrderPerMode)
{
    StartFixture f;
    InitialModule& m = f.module;
    m.startLifetime.Reset(kMinMaxCurveTwoConstants, 4.0f);
    m.startLifetime.minScalar = 2.0f;
    m.startSize.Reset(kMinMaxCurveTwoConstants, 3.0f);
    m.startSize.minScalar = 1.0f;
    m.startRotation.Reset(kMinMaxCurveTwoConstants, 1.0f);
    m.startRotation.minScalar = 0.0f;
    m.startColor.Reset(kMinMaxGradientColor);
    m.startColor.maxColor = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    f.Start();

    // Seeds, lifetime, one size draw (size3D is off), rotation; the rotation z is the fourth draw,
    // so an extra size draw would show there.
    Draws d(StartFixture::kSeed);
    // Each group takes five draws: seeds, lifetime, size, rotation and colour. One draw too many
    // or too few shifts everything after it, so the second group would fail even if the first one
    // matched.
    for (int group = 0; group < 2; ++group)
    {
        uint32_t seeds[4];
        float lifetime[4], size[4], rotation[4], color[4];
        d.NextWords(seeds);
        d.Next(lifetime);
        d.Next(size);
        d.Next(rotation);
        // The start colour is a single colour and the drawn values are not looked at, yet the draw
        // is used up. Leaving this line out would put the second group one draw behind.
        d.Next(color);
        for (int j = 0; j < 4; ++j)
        {
            const size_t i = size_t(group * 4 + j);
            EXPECT_EQ(f.particles.randomSeed[i], seeds[j]) << i;
            // Two constants give min + r × (max − min). A draw of 0.25 makes the lifetime 2 + 0.25
            // × 2 = 2.5 and the size below 1 + 0.25 × 2 = 1.5.
            EXPECT_FLOAT_EQ(1.0f / f.particles.invStartLifetime[i], 2.0f + lifetime[j] * 2.0f) << i;
            const float sx = 1.0f + size[j] * 2.0f;
            EXPECT_FLOAT_EQ(f.particles.startSize[0][i], sx) << i;
            // With size3D off, y and z copy the value of x and take no draws of their own.
            EXPECT_EQ(f.particles.startSize[1][i], f.particles.startSize[0][i]) << i;
            EXPECT_EQ(f.particles.startSize[2][i], f.particles.startSize[0][i]) << i;
            // The sign comes from the particle's seed and not from the sequential generator, so it
            // takes no draw and does not disturb the order.
            const float sign = GenerateParticleRandom(seeds[j], InitialModule::kRotationSignOffset) > 0.0f ? 1.0f : -1.0f;
            EXPECT_FLOAT_EQ(f.particles.rotation[2][i], sign * rotation[j]) << i;
            EXPECT_EQ(f.particles.rotation[0][i], 0.0f);
            EXPECT_EQ(f.particles.angularVelocity[2][i], 0.0f);
            EXPECT_EQ(f.particles.color[i], 0xFF0000FFu) << i; // r = 255, a = 255 in memory order
            EXPECT_EQ(f.particles.agePercent[i], 0.0f);
            EXPECT_EQ(f.particles.velocity[2][i], 1.0f); // the identity's z axis
        }
    }
}

TEST(InitialModuleStart, SeparateAxesDrawTheirOwnValues)
{
    StartFixture f;
    InitialModule& m = f.module;
    m.size3D = true;
    m.rotation3D = true;
    m.startSizeY.Reset(kMinMaxCurveConstant, 2.0f);
    m.startSizeZ.Reset(kMinMaxCurveConstant, 3.0f);
    m.startRotationX.Reset(kMinMaxCurveConstant, 0.5f);
    m.startRotationY.Reset(kMinMaxCurveConstant, 0.25f);
    // Even with direction 0 a particle whose random value is exactly 0 turns the other way, so the
    // rotations below are compared by size alone.
    m.randomizeRotationDirection = 0.0f;
    f.Start();
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(f.particles.startSize[1][i], 2.0f);
        EXPECT_EQ(f.particles.startSize[2][i], 3.0f);
        EXPECT_EQ(std::fabs(f.particles.rotation[0][i]), 0.5f);
        EXPECT_EQ(std::fabs(f.particles.rotation[1][i]), 0.25f);
    }
}

// The rotation is positive when the particle's random value is greater than the direction setting.
// At 0 that holds for every value except 0 itself. At 1 it holds for none, because the values stay
// below 1, so every rotation is negative.
TEST(InitialModuleStart, RotationSignOnlyZeroGivesMinusAtDirectionZero)
{
    for (float direction : {0.0f, 1.0f})
    {
        StartFixture f;
        // The seeds are drawn by Start, so the count can still be raised here from the 8 that the
        // fixture made.
        f.particles.Resize(400);
        f.module.startRotation.Reset(kMinMaxCurveConstant, 1.0f);
        f.module.randomizeRotationDirection = direction;
        f.Start();
        for (size_t i = 0; i < 400; ++i)
        {
            const bool zero = GenerateParticleRandom(f.particles.randomSeed[i], InitialModule::kRotationSignOffset) == 0.0f;
            const float expected = direction == 0.0f && !zero ? 1.0f : -1.0f;
            EXPECT_EQ(f.particles.rotation[2][i], expected) << direction << " " << i;
        }
    }
    // The seeded value 0 is the only one not above 0.
    EXPECT_EQ(ParticleRandomBitsToFloat(0u), 0.0f);
    // The smallest non-zero bit pattern already gives a value above 0, so bits are not rounded
    // down to a second zero.
    EXPECT_GT(ParticleRandomBitsToFloat(1u), 0.0f);
}

TEST(InitialModuleStart, LifetimeFloorsAndEmitOverrides)
{
    StartFixture f;
    InitialModule& m = f.module;
    m.startLifetime.scalar = 0.0f; // below the stored rule, as a script may leave it
    f.Start();
    // Start has its own floor of 0.00001, below the 0.0001 applied to stored values. It keeps the
    // inverse lifetime finite when the setting has been written directly.
    EXPECT_FLOAT_EQ(f.particles.invStartLifetime[0], 1.0f / 0.00001f);

    ParticleSystemParticles procedural(kMemTempAlloc);
    ParticleRandom4 random;
    // The procedural path has a third floor, 0.000001. The call returns the number of particles it
    // made, and the array grows to match.
    EXPECT_EQ(m.UpdateProcedural(procedural, 0.0f, random, MathConstants::Identity4x4(), 0.0f, 0.0f, 0.0f, 3, 0), 3u);
    ASSERT_EQ(procedural.GetParticleCount(), 3u);
    EXPECT_FLOAT_EQ(procedural.invStartLifetime[0], 1.0f / 0.000001f);

    m.startLifetime.Reset(kMinMaxCurveConstant, 2.0f);
    // The overrides replace the colour, rotation and axis, while the lifetime is multiplied: 2 × 2
    // = 4, with the inverse 0.25. The size (2, 3, 4) gives 2, 2 × 3 = 6 and 2 × 4 = 8.
    m.SetEmitOverrides(0x80808080u, Vector3f(2.0f, 3.0f, 4.0f), Vector3f(0.0f, 0.0f, 0.5f), Vector3f(1.0f, 0.0f, 0.0f), 9u, 2.0f);
    // Requested before Start, which fills the axis array that the checks below read.
    f.particles.EnsureRotationAxis();
    f.Start();
    EXPECT_FLOAT_EQ(f.particles.invStartLifetime[0], 0.25f);
    EXPECT_EQ(f.particles.startSize[0][0], 2.0f);
    EXPECT_EQ(f.particles.startSize[1][0], 6.0f); // y and z scale size x
    EXPECT_EQ(f.particles.startSize[2][0], 8.0f);
    EXPECT_EQ(std::fabs(f.particles.rotation[2][0]), 0.5f);
    EXPECT_EQ(f.particles.color[0], 0x80808080u);
    EXPECT_EQ(f.particles.rotationAxis[0][0], 1.0f);
    // After this the curves count again: the lifetime is back at 2, the colour is white and the
    // rotation axis is z.
    m.ResetEmitOverrides();
    f.Start();
    EXPECT_FLOAT_EQ(f.particles.invStartLifetime[0], 0.5f);
    EXPECT_EQ(f.particles.startSize[1][0], 1.0f);
    EXPECT_EQ(f.particles.color[0], 0xFFFFFFFFu);
    EXPECT_EQ(f.particles.rotationAxis[2][0], 1.0f);
    EXPECT_EQ(f.particles.rotationAxis[0][0], 0.0f);
}

TEST(InitialModuleGravity, PhysicsGravityFallbackAndRandomModes)
{
    InitialModule m(kMemTempAlloc);
    m.Reset();
    FakePhysics physics;
    {
        PhysicsSlot slot(&physics);
        // Scalar 0 asks nothing, whatever the lower constant.
        m.gravityModifier.Reset(kMinMaxCurveTwoConstants, 0.0f);
        m.gravityModifier.minScalar = 5.0f;
        EXPECT_EQ(m.GetGravity(), Vector3f(0.0f, 0.0f, 0.0f));
        // A zero gravity vector from the physics would give the same result, so the call count is
        // what proves the early return.
        EXPECT_EQ(physics.calls, 0);
        // Three different components, so a swapped or dropped axis would show.
        physics.gravity = Vector3f(1.0f, -2.0f, 3.0f);
        m.gravityModifier.Reset(kMinMaxCurveConstant, 1.0f);
        EXPECT_EQ(m.GetGravity(), Vector3f(1.0f, -2.0f, 3.0f));
    }
    {
        PhysicsSlot none(nullptr);
        // The warning is given once and then held back by a flag that outlives the module. Without
        // clearing it, a test that ran earlier could have used it up, and the log would be empty.
        InitialModule::ResetGravityWarningForTests();
        LogCapture log;
        EXPECT_EQ(m.GetGravity(), Vector3f(0.0f, -9.81f, 0.0f));
        // The second call returns the same fallback but must not add a second message, as the
        // entry count below checks.
        EXPECT_EQ(m.GetGravity(), Vector3f(0.0f, -9.81f, 0.0f));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message,
            "The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value  of 9.81m/sec/sec "
            "for gravity. Disable stripping in Player Settings to fix this.");
        EXPECT_EQ(log.Entries()[0].mode & kLogModeWarning, kLogModeWarning);
    }

    // The step: constant modifier 2, then two constants with scalar 0 (none at all).
    ParticleSystemParticles p(kMemTempAlloc);
    // Six particles make one group of four and a remainder of two.
    p.Resize(6);
    p.EnsureAngularVelocity();
    for (size_t i = 0; i < 6; ++i)
    {
        p.velocity[1][i] = 1.0f;
        p.animatedVelocity[0][i] = 7.0f;
        p.angularVelocity[2][i] = 3.0f;
        p.randomSeed[i] = uint32_t(i * 77);
    }
    m.gravityModifier.Reset(kMinMaxCurveConstant, 2.0f);
    // The modifier is applied here and not in GetGravity: 1 + (−10 × 2 × 0.5) = −9. The animated
    // velocity is set back to 0 in each step, ready for the modules that add to it.
    m.Update(p, 0, 6, 0.0f, 0.5f, Vector3f(0.0f, -10.0f, 0.0f), false);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(p.velocity[1][i], 1.0f - 10.0f);
        EXPECT_EQ(p.animatedVelocity[0][i], 0.0f);
        EXPECT_EQ(p.angularVelocity[2][i], 3.0f); // no rotation module: kept
    }
    m.gravityModifier.Reset(kMinMaxCurveTwoConstants, 0.0f);
    m.gravityModifier.minScalar = 5.0f;
    // Both physics slots are gone by now. With a scalar of 0 the function returns zero without
    // asking for gravity, so the result does not depend on which interface is installed.
    const Vector3f g = m.GetGravity();
    // The last argument tells the step to clear the angular velocity. Gravity is zero here, so the
    // velocity must stay at −9.
    m.Update(p, 0, 6, 0.0f, 0.5f, g, true);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(p.velocity[1][i], -9.0f);
        EXPECT_EQ(p.angularVelocity[2][i], 0.0f); // cleared for the rotation module
    }
    // A random mode draws each particle's own modifier.
    m.gravityModifier.Reset(kMinMaxCurveTwoConstants, 2.0f);
    m.gravityModifier.minScalar = 0.0f;
    // With the constants 0 and 2 a particle's modifier is 2r. One second at gravity −1 then takes
    // 2r from the −9 left by the earlier steps.
    m.Update(p, 0, 6, 0.0f, 1.0f, Vector3f(0.0f, -1.0f, 0.0f), false);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(p.velocity[1][i], -9.0f - 2.0f * GenerateParticleRandom(p.randomSeed[i], InitialModule::kGravityModifierOffset));
}

// Lets a whole system be stored and read as a root object. It does not own the system, which must
// exist before the transfer.
struct StoredSystemRoot
{
    ParticleSystem* system;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        system->Transfer(transfer);
    }
};

// A system that keeps its particles still apart from gravity: no emission, no speed.
ParticleSystem* MakeGravitySystem(ParticleSystemFixture& f, const char* name, int space)
{
    ParticleSystem* system = f.MakeSystem(name);
    ParticleSystemModules& m = system->GetModules();
    // Emission is off so that the four particles emitted by hand are the only ones in the arrays.
    m.emission.enabled = false;
    m.initial.gravityModifier.Reset(kMinMaxCurveConstant, 1.0f);
    system->GetMainSettings().moveWithTransform = space;
    return system;
}

TEST_F(ParticleSystemFixture, GravityOutsideWorldSpaceIsTurnedIntoTheSimulationSpace)
{
    FakePhysics physics;
    PhysicsSlot slot(&physics);
    struct Case
    {
        // Simulation space 1 is the world, where gravity stays along −y. Space 0 is local: the
        // object is turned by 90 degrees, so world down is −x as seen from the object.
        int space;
        Vector3f expected; // velocity per second of gravity
    } cases[] = {{1, Vector3f(0.0f, -9.81f, 0.0f)}, {0, Vector3f(-9.81f, 0.0f, 0.0f)}};
    for (const Case& c : cases)
    {
        ParticleSystem* system = MakeGravitySystem(*this, "Turned", c.space);
        // A quarter turn about z: local x is world y.
        static_cast<Transform*>(system->GetGameObject()->QueryComponentByType(ClassType::Transform))->SetRotation(Quaternionf(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)));
        system->Play(true);
        Emit(*system, 4);
        ParticleSystemParticles& p = system->GetParticles();
        // Emitting gives the particles a start speed. It is cleared so that the velocity after the
        // step is gravity × 0.01 and nothing else, about −0.0981 on one axis.
        for (size_t i = 0; i < 4; ++i)
            for (int axis = 0; axis < 3; ++axis)
                p.velocity[axis][i] = 0.0f;
        system->UpdateNow(0, 0.01f);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(p.velocity[0][i], c.expected.x * 0.01f, 1e-5f) << c.space;
            EXPECT_NEAR(p.velocity[1][i], c.expected.y * 0.01f, 1e-5f) << c.space;
            EXPECT_NEAR(p.velocity[2][i], 0.0f, 1e-5f) << c.space;
        }
    }
}

TEST_F(ParticleSystemFixture, SameSeedRestartedGivesBitEqualParticles)
{
    auto run = [this](const char* name, uint32_t seed) {
        ParticleSystem* system = MakeSystem(name);
        ParticleSystemMainSettings& s = system->GetMainSettings();
        // With the automatic seed on, the given seed would not decide the sequence, and two runs
        // could differ.
        s.autoRandomSeed = false;
        s.randomSeed = seed;
        InitialModule& m = system->GetModules().initial;
        m.startLifetime.Reset(kMinMaxCurveTwoConstants, 3.0f);
        m.startLifetime.minScalar = 1.0f;
        m.startSize.Reset(kMinMaxCurveTwoConstants, 2.0f);
        m.startRotation.Reset(kMinMaxCurveTwoConstants, 3.0f);
        m.startColor.Reset(kMinMaxGradientTwoColors);
        m.startColor.minColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        m.randomizeRotationDirection = 0.5f;
        system->GetModules().emission.rateOverTime.Reset(kMinMaxCurveConstant, 200.0f);
        // A first play draws from the generator, then a restart reseeds it.
        system->Play(true);
        system->UpdateNow(0, 0.05f);
        // The restart is given a time of 0, so it sets the system back without simulating
        // anything.
        system->Simulate(ParticleSystem::kSimulateRestart | ParticleSystem::kSimulateFixedTimeStep, 0.0f);
        system->ClearParticles();
        system->Play(true);
        // Ten steps make 0.2 s, which at 200 particles a second is about 40 births. The shortest
        // lifetime is 1 s, so none of them dies during the run.
        for (int step = 0; step < 10; ++step)
            system->UpdateNow(0, 0.02f);
        return system;
    };
    ParticleSystem* a = run("A", 77);
    ParticleSystem* b = run("B", 77);
    ParticleSystem* c = run("C", 78);
    const ParticleSystemParticles& pa = a->GetParticles();
    const ParticleSystemParticles& pb = b->GetParticles();
    // With no particles the comparisons below would cover zero bytes and pass without testing
    // anything.
    ASSERT_GT(pa.GetParticleCount(), 0u);
    ASSERT_EQ(pa.GetParticleCount(), pb.GetParticleCount());
    const size_t n = pa.GetParticleCount();
    // The elements are four bytes wide, hence n × 4. Comparing memory asks for the same bits, so
    // even a difference in the last place of a float fails.
    EXPECT_EQ(std::memcmp(pa.randomSeed.data(), pb.randomSeed.data(), n * 4), 0);
    EXPECT_EQ(std::memcmp(pa.color.data(), pb.color.data(), n * 4), 0);
    EXPECT_EQ(std::memcmp(pa.invStartLifetime.data(), pb.invStartLifetime.data(), n * 4), 0);
    EXPECT_EQ(std::memcmp(pa.startSize[0].data(), pb.startSize[0].data(), n * 4), 0);
    EXPECT_EQ(std::memcmp(pa.rotation[2].data(), pb.rotation[2].data(), n * 4), 0);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(std::memcmp(pa.position[axis].data(), pb.position[axis].data(), n * 4), 0);
    ASSERT_GT(c->GetParticleCount(), 0u);
    // Another seed must lead to other particles. Otherwise the equality above could come from a
    // generator that ignores the seed.
    EXPECT_NE(c->GetParticles().randomSeed[0], pa.randomSeed[0]);
}

TEST_F(ParticleSystemFixture, StoredSystemWithOnlyTheMainModuleFollowsTheClosedFormOfItsSteps)
{
    FakePhysics physics;
    PhysicsSlot slot(&physics);
    ParticleSystem* source = MakeSystem("Source");
    ParticleSystemMainSettings& s = source->GetMainSettings();
    s.autoRandomSeed = false;
    s.randomSeed = 5;
    s.playOnAwake = true;
    ParticleSystemModules& m = source->GetModules();
    // Without a shape the particles start at the origin and fly along z. The x position can then
    // be checked for exactly 0, and y holds the effect of gravity alone.
    m.shape.enabled = false;
    // One burst of 30 at the start of the cycle (born at the end of the first step).
    m.emission.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    m.emission.m_BurstCount = 1;
    m.initial.startLifetime.Reset(kMinMaxCurveConstant, 10.0f);
    m.initial.startSpeed.Reset(kMinMaxCurveTwoConstants, 4.0f);
    m.initial.startSpeed.minScalar = 1.0f;
    m.initial.gravityModifier.Reset(kMinMaxCurveConstant, 0.5f);
    StoredSystemRoot sourceRoot{source};
    // The settings reach the simulated system through its stored form, so a field lost on the way
    // would show in the motion below.
    const StoredObject stored = Store(sourceRoot);

    ParticleSystem* system = MakeSystem("Loaded");
    StoredSystemRoot root{system};
    CheckedRead(stored.tree, stored.bytes, root);
    system->CheckConsistency();
    // These two stop the test early if the read failed, before the motion could fail in a way that
    // is harder to trace.
    ASSERT_EQ(system->GetModules().initial.gravityModifier.scalar, 0.5f);
    ASSERT_FALSE(system->GetModules().shape.enabled);
    system->Play(true);
    constexpr float dt = 0.02f;
    // 60 steps are 1.2 s, well within the lifetime of 10 s, so all 30 particles are still there at
    // the end.
    for (int step = 0; step < 60; ++step)
        system->UpdateNow(0, dt);

    // Gravity is added to the velocity before the step moves the particle, so after k steps
    // y = −½·g·m·t·(t + dt) with t = k·dt; the start speed stays along z.
    const ParticleSystemParticles& p = system->GetParticles();
    ASSERT_EQ(p.GetParticleCount(), 30u);
    const float g = 9.81f, modifier = 0.5f;
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
    {
        // The age in percent times the lifetime, divided by 100. With a lifetime of 10 s, 11.8
        // percent is 1.18 s.
        const float age = p.agePercent[i] * 0.01f / p.invStartLifetime[i];
        // Rounding to whole steps removes the error that builds up in the age, so the closed form
        // is evaluated at an exact multiple of the step.
        const float steps = std::round(age / dt);
        ASSERT_NEAR(age, steps * dt, 1e-3f) << i; // born at a step's end
        const float t = steps * dt;
        // Gravity has no part along z, so the velocity there is still the start speed this
        // particle drew, and it predicts the distance travelled.
        const float speed = p.velocity[2][i];
        EXPECT_GE(speed, 1.0f);
        EXPECT_LE(speed, 4.0f);
        // For a particle 59 steps old, t = 1.18 and y = −0.5 × 9.81 × 0.5 × 1.18 × 1.2, about
        // −3.473. The velocity is −9.81 × 0.5 × 1.18, about −5.788. Moving before adding gravity
        // would give t × (t − dt) in place of t × (t + dt).
        EXPECT_NEAR(p.position[1][i], -0.5f * g * modifier * t * (t + dt), 1e-4f) << i << " t " << t;
        EXPECT_NEAR(p.velocity[1][i], -g * modifier * t, 1e-4f) << i;
        EXPECT_NEAR(p.position[2][i], speed * t, 1e-4f) << i;
        EXPECT_EQ(p.position[0][i], 0.0f);
    }
}
} // namespace initial_module_tests

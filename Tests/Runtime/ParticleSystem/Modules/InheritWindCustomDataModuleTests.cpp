// The inherit-velocity, external-forces and custom-data modules: one table of edge cases per
// module against the module's own step, the wind snapshot of sources on game objects, the birth
// velocity through the step, the stored rules and the binding rows.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/ParticleSystem/Modules/CustomDataModule.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"
#include "Runtime/Terrain/Wind.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"

namespace inherit_wind_custom_tests
{
// n particles at rest at the origin, the given age, seeds apart.
struct IwcParticles
{
    // The default age of 50 percent puts a particle half way along any curve read over its
    // lifetime. The optional arrays, such as the initial velocity and the custom data, are not
    // touched here, so a test that needs them calls the matching Ensure function on `p` before
    // writing.
    explicit IwcParticles(size_t n, float agePercent = 50.0f)
    {
        p.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
                p.position[axis][i] = p.velocity[axis][i] = p.animatedVelocity[axis][i] = 0.0f;
            p.startSize[0][i] = 1.0f;
            p.agePercent[i] = agePercent;
            // The inverse of a start lifetime of 2 seconds.
            p.invStartLifetime[i] = 0.5f;
            // The product wraps modulo 2^32. The multiplier is odd, so different indices give
            // different seeds, and the particles of one test draw different random values.
            p.randomSeed[i] = 91u + uint32_t(i) * 2654435761u;
        }
    }
    Vector3f Velocity(size_t i) const { return Vector3f(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]); }
    Vector3f Animated(size_t i) const { return Vector3f(p.animatedVelocity[0][i], p.animatedVelocity[1][i], p.animatedVelocity[2][i]); }
    // Custom data is stored as 32-bit words, so the float is recovered by copying its bits. A
    // plain conversion of the word would turn the bit pattern of 1.0 into a number above a
    // billion.
    float Custom(int stream, int c, size_t i) const
    {
        const uint32_t w = (stream == 0 ? p.customData1 : p.customData2)[c][i];
        float f;
        std::memcpy(&f, &w, sizeof(f));
        return f;
    }
    ParticleSystemParticles p{kMemTempAlloc};
};

// A tolerance of 0 makes this an exact comparison, which callers use where a velocity must not
// have been touched. The prefix `what` carries the case name and particle index, since all the
// failures in a table point at these same three lines.
void IwcExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A curve falling linearly from 1 at age 0 to 0 at age 1.
void IwcMakeFalling(MinMaxCurve& curve)
{
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    AnimationCurve& keys = *curve.GetMaxCurve();
    // The keys that Reset leaves behind are dropped, so that the two added below are the whole
    // curve.
    keys.GetKeys().clear();
    Keyframe a(0.0f, 1.0f), b(1.0f, 0.0f);
    // The slopes equal the slope of the straight line between the keys. The curve is therefore 1 −
    // t everywhere, for example 0.5 at half the lifetime. Flat tangents would bend it into an
    // ease, which would still pass through 0.5 at the middle but miss the line elsewhere.
    a.outSlope = b.inSlope = -1.0f;
    keys.AddKey(a);
    keys.AddKey(b);
    // Comes after the last key is added, so that the form built from the keys matches the two new
    // ones.
    curve.RebuildOptimized();
}

// The value depends on the particle's seed and the offset alone, with no generator state. A test
// can therefore recompute what a module drew for a particle, in any order and as often as it
// likes.
float IwcRandom(const ParticleSystemParticles& p, size_t i, uint32_t offset)
{
    return GenerateParticleRandom(p.randomSeed[i], offset);
}

// The module written by the binary writer and read back into `read`.
template<class T>
void IwcRoundTrip(T& written, T& read)
{
    // The round trip shows the values that come out after the module's rules have been applied. It
    // does not show whether the writing or the reading side applied them.
    const std::vector<uint8_t> bytes = WriteBytes(written);
    ReadBytes<BinaryReadTransfer>(bytes, read);
}

// Adds nothing to the base fixture. It gives these tests a suite name of their own, because
// googletest wants every test of a suite to use one fixture class and the module suites here are
// plain TESTs.
class IwcModuleFixture : public ParticleSystemFixture
{
};
} // namespace inherit_wind_custom_tests

using namespace inherit_wind_custom_tests;

// ---- inherit velocity ----------------------------------------------------------------------------

TEST(InheritVelocityModule, TheStepAddsTheEmitterVelocityByModeSpaceAndCurve)
{
    // One row sets up the module, the emitter and the birth velocity, and `expect` is what a
    // single Update adds to an animated velocity that starts at zero. The half-way row shows the
    // sum: the falling curve gives 0.5 at 50 percent, and 0.5 × 5 = 2.5.
    struct Case
    {
        const char* name;
        int32_t mode;
        bool world;
        int curve; // 0 constant, 1 falling curve, 2 two constants −1 and 1
        float constant;
        float agePercent;
        // Mode 1 reads `emitter` and mode 0 reads `birth`. Several rows give the one that should
        // be ignored a different value, such as the 9, 9, 9 in "mode 1 stops with the emitter", so
        // that mixing them up fails.
        Vector3f emitter, birth;
        Vector3f expect; // of every particle's animated velocity (two constants: checked apart)
    } cases[] = {
        {"defaults inherit nothing", 1, true, 0, 0.0f, 50.0f, {5, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {"local space inherits nothing in mode 1", 1, false, 0, 1.0f, 50.0f, {5, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {"local space inherits nothing in mode 0", 0, false, 1, 1.0f, 0.0f, {5, 0, 0}, {5, 0, 0}, {0, 0, 0}},
        {"mode 1 follows half the current emitter velocity", 1, true, 0, 0.5f, 50.0f, {4, 2, 0}, {0, 0, 0}, {2, 1, 0}},
        {"mode 1 stops with the emitter", 1, true, 0, 0.5f, 50.0f, {0, 0, 0}, {9, 9, 9}, {0, 0, 0}},
        {"mode 0 with a constant was folded in at birth", 0, true, 0, 1.0f, 50.0f, {5, 0, 0}, {5, 0, 0}, {0, 0, 0}},
        {"mode 0 with a falling curve, young", 0, true, 1, 1.0f, 0.0f, {0, 0, 0}, {5, 0, 0}, {5, 0, 0}},
        {"mode 0 with a falling curve, half way", 0, true, 1, 1.0f, 50.0f, {0, 0, 0}, {5, 0, 0}, {2.5f, 0, 0}},
        {"mode 0 with a falling curve, at its end", 0, true, 1, 1.0f, 100.0f, {0, 0, 0}, {5, 0, 0}, {0, 0, 0}},
        {"two constants −1 and 1 per particle", 1, true, 2, 0.0f, 50.0f, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        InheritVelocityModule m(kMemTempAlloc);
        m.Reset();
        m.enabled = true;
        m.m_Mode = c.mode;
        if (c.curve == 0)
            m.m_Curve.Reset(kMinMaxCurveConstant, c.constant);
        else if (c.curve == 1)
            IwcMakeFalling(m.m_Curve);
        else
        {
            // The upper constant is 1 and the lower is set to −1 below, so a random value r in [0,
            // 1) gives the factor −1 + 2r.
            m.m_Curve.Reset(kMinMaxCurveTwoConstants, 1.0f);
            m.m_Curve.minScalar = -1.0f;
        }
        ParticleSystemMainSettings settings(kMemTempAlloc);
        // 1 selects world space and 0 local space. The module inherits nothing in local space,
        // whatever its mode.
        settings.moveWithTransform = c.world ? 1 : 0;
        ParticleSystemState state(kMemTempAlloc);
        state.emitterVelocity = c.emitter;
        // Nine is not a multiple of four, so work done in groups of four also leaves one particle
        // over.
        IwcParticles particles(9, c.agePercent);
        // Must come before the loop, which writes straight into the arrays this call provides.
        particles.p.EnsureInitialVelocity();
        for (size_t i = 0; i < 9; ++i)
        {
            particles.p.initialVelocity[0][i] = c.birth.x;
            particles.p.initialVelocity[1][i] = c.birth.y;
            particles.p.initialVelocity[2][i] = c.birth.z;
        }
        m.Update(settings, state, particles.p, 0, 9);
        for (size_t i = 0; i < 9; ++i)
        {
            if (c.curve != 2)
            {
                IwcExpectNear(particles.Animated(i), c.expect, 1e-5f, std::string(c.name) + " #" + std::to_string(i));
                continue;
            }
            // A fixed factor per particle from its own random value, the same every step.
            const float k = -1.0f + 2.0f * IwcRandom(particles.p, i, InheritVelocityModule::kSeedOffset);
            // The random value can be 0 but stays below 1, so the factor may equal −1 and does not
            // reach 1.
            EXPECT_GE(k, -1.0f) << c.name;
            EXPECT_LT(k, 1.0f) << c.name;
            // The emitter moves at 1 along x in this row, so the animated velocity along x is the
            // factor itself.
            EXPECT_NEAR(particles.p.animatedVelocity[0][i], k, 1e-6f) << c.name << " #" << i;
        }
        if (c.curve != 2)
            continue;
        // The animated velocity is not cleared between the two calls. Each call adds the same
        // factor again, so the total must be 2k. A module that assigned the velocity would leave
        // k, and one that drew a new value per step would land elsewhere.
        m.Update(settings, state, particles.p, 0, 9);
        for (size_t i = 0; i < 9; ++i)
            EXPECT_NEAR(particles.p.animatedVelocity[0][i], 2.0f * (-1.0f + 2.0f * IwcRandom(particles.p, i, InheritVelocityModule::kSeedOffset)), 1e-6f)
                << c.name << " #" << i << " again";
    }
}

TEST(InheritVelocityModule, StoredModeAndCurveAreKeptInRangeAndBindingsFollowTheBoundedRule)
{
    InheritVelocityModule m(kMemTempAlloc);
    // The constructor's curve is constant 1 until the reset.
    EXPECT_EQ(m.m_Curve.scalar, 1.0f);
    // Reset brings the curve down to 0, which is why a freshly reset module inherits nothing even
    // when it is enabled.
    m.Reset();
    EXPECT_EQ(m.m_Curve.scalar, 0.0f);
    // The values lie outside what the module accepts. After the trip, mode 7 comes back as 1, the
    // scalar 3.0e6 as 100000, and the lower constant, which is not a number, as the lower limit
    // −100000.
    m.m_Mode = 7;
    m.m_Curve.scalar = 3.0e6f;
    m.m_Curve.minScalar = NAN;
    InheritVelocityModule read(kMemTempAlloc);
    read.Reset();
    IwcRoundTrip(m, read);
    EXPECT_EQ(read.m_Mode, 1);
    EXPECT_EQ(read.m_Curve.scalar, 100000.0f);
    EXPECT_EQ(read.m_Curve.minScalar, -100000.0f);
    m.m_Mode = -3;
    // The same `read` is used again, so the mode 1 left from the first trip has to be overwritten
    // by 0.
    IwcRoundTrip(m, read);
    EXPECT_EQ(read.m_Mode, 0);
    EXPECT_STREQ(InheritVelocityModulePropertyBindings::kNames[1], "InheritVelocityModule.m_Curve.scalar");
}

TEST_F(IwcModuleFixture, ABirthInAMovingWorldSpaceEmitterKeepsItsVelocityAfterTheEmitterStops)
{
    ParticleSystem* system = MakeSystem("Inheriting");
    ParticleSystemModules& m = system->GetModules();
    // Without a shape the start speed points along z, which leaves the x axis to the inherited
    // velocity alone.
    m.shape.enabled = false;
    // Nothing may be born before the emitter has moved. A particle from the first step would have
    // inherited a velocity of 0 and would take index 0, which the checks below read.
    m.emission.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    m.inheritVelocity.enabled = true;
    m.inheritVelocity.m_Curve.Reset(kMinMaxCurveConstant, 1.0f);
    system->GetMainSettings().moveWithTransform = 1;
    system->Play(false);
    // This step runs with the emitter at rest, so the next one measures its movement from here:
    // 0.1 / 0.02 = 5.
    system->UpdateNow(0, 0.02f);
    // The emitter moves by 0.1 in one step of 0.02 s: 5 along x; one particle is born.
    Transform* transform = system->GetGameObject()->QueryTransform();
    transform->SetPosition(Vector3f(0.1f, 0.0f, 0.0f));
    // 50 particles a second over a step of 0.02 s give exactly one birth.
    m.emission.rateOverTime.Reset(kMinMaxCurveConstant, 50.0f);
    system->UpdateNow(0, 0.02f);
    ASSERT_EQ(system->GetParticleCount(), 1u);
    EXPECT_NEAR(system->GetState().emitterVelocity.x, 5.0f, 1e-3f);
    EXPECT_NEAR(system->GetParticles().velocity[0][0], 5.0f, 1e-3f);
    // The emitter stops; the particle's own velocity keeps the inherited part.
    m.emission.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    // The transform has not moved since the last step, so the emitter velocity falls back to 0.
    // The rate is 0 again, so index 0 is still the same particle.
    system->UpdateNow(0, 0.02f);
    EXPECT_NEAR(system->GetState().emitterVelocity.x, 0.0f, 1e-4f);
    // The check reads `velocity` and not the animated velocity. The inherited part was added once
    // at birth, which is why it survives the emitter's stop.
    EXPECT_NEAR(system->GetParticles().velocity[0][0], 5.0f, 1e-3f);
}

// ---- external forces -----------------------------------------------------------------------------

TEST(ExternalForcesModule, WindPushesByModeStrengthMultiplierAndTheStrictBoundsTest)
{
    enum Placement
    {
        kAtCentre,
        kHalfRadius,
        kAtRadius,
        kBeyond,
    };
    // A directional push is direction × strength × multiplier × step, so the first row gives 2 × 1
    // × 0.1 = 0.2. A spherical push also has the factor 1 − (d / radius)². At half the radius that
    // is 0.75, so 3 × 0.1 × 0.75 = 0.225, towards the centre and hence along −x.
    struct Case
    {
        const char* name;
        int32_t mode;
        float strength, multiplier;
        // Used with its length, not normalised. The spherical rows fill it in as well, and their
        // results along x show that it plays no part there.
        Vector3f direction; // of a directional source
        bool boundsAway;    // the system's bounds box lies where the sphere cannot reach
        Vector3f expect[4]; // velocity change of the particles at the centre, half radius, radius, beyond
    } cases[] = {
        {"directional along its forward", 0, 2.0f, 1.0f, {0, 0, 1}, false, {{0, 0, 0.2f}, {0, 0, 0.2f}, {0, 0, 0.2f}, {0, 0, 0.2f}}},
        {"a forward scaled by 2 pushes twice as hard", 0, 2.0f, 1.0f, {0, 0, 2}, false, {{0, 0, 0.4f}, {0, 0, 0.4f}, {0, 0, 0.4f}, {0, 0, 0.4f}}},
        {"multiplier 0 does nothing", 0, 2.0f, 0.0f, {0, 0, 1}, false, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"a negative multiplier reverses", 0, 2.0f, -1.0f, {0, 0, 1}, false, {{0, 0, -0.2f}, {0, 0, -0.2f}, {0, 0, -0.2f}, {0, 0, -0.2f}}},
        {"spherical towards the centre, fading to the radius", 1, 3.0f, 1.0f, {0, 0, 1}, false,
            {{0, 0, 0}, {-0.225f, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"spherical reversed", 1, 3.0f, -1.0f, {0, 0, 1}, false, {{0, 0, 0}, {0.225f, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"a sphere missing the bounds does nothing", 1, 3.0f, 1.0f, {0, 0, 1}, true, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"another mode is ignored", 5, 3.0f, 1.0f, {0, 0, 1}, false, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    };
    // Distances from a source at the origin, in the order of `expect`. The push is 0 at both ends
    // of the sphere: at the centre there is no direction to push in, and at the radius the fade
    // has reached 0.
    const float x[4] = {0.0f, 1.0f, 2.0f, 3.0f}; // radius 2
    for (const Case& c : cases)
    {
        ExternalForcesModule m;
        m.Reset();
        m.enabled = true;
        m.multiplier = c.multiplier;
        ParticleSystemUpdateData data(kMemTempAlloc);
        // The order of the fields is position, direction, mode, radius, strength. The last two are
        // both floats, so swapping them would still compile.
        data.windSnapshots.push_back(WindSnapshot{{0, 0, 0}, {c.direction.x, c.direction.y, c.direction.z}, c.mode, 2.0f, c.strength});
        ParticleSystemMainSettings settings(kMemTempAlloc);
        settings.moveWithTransform = 1;
        ParticleSystemState state(kMemTempAlloc);
        // Bounds around the particles, or a box whose nearest point lies exactly at the radius.
        const float box[6] = {0, -1, -1, 3, 1, 1};
        // The nearest point is at x = −2, a distance of 2 from the source. The test against the
        // radius 2 is strict, so the source counts as not reaching the system.
        const float away[6] = {-4, -1, -1, -2, 1, 1};
        std::memcpy(state.bounds, c.boundsAway ? away : box, sizeof(box));
        // 8 particles (the four placements twice) so that the four-wide path and the tail both run.
        IwcParticles particles(9);
        // The placements repeat as 0, 1, 2, 3, 0, 1, 2, 3, 0, so the ninth particle, one at the
        // centre, is what remains after two groups of four.
        for (size_t i = 0; i < 9; ++i)
            particles.p.position[0][i] = x[i % 4];
        // Four step lengths, one for each lane of a group. They are equal here, so the lane a
        // particle falls into does not matter.
        const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
        // Particles 1 and 5 would each gain 0.225 along +x if the source were applied. Their zero
        // result therefore comes from the bounds test and not from their own distance.
        if (c.boundsAway)
            particles.p.position[0][1] = particles.p.position[0][5] = -1.0f; // inside the radius all the same
        m.Update(data, settings, state, particles.p, 0, 9, dt);
        for (size_t i = 0; i < 9; ++i)
        {
            Vector3f expect = c.expect[i % 4];
            if (c.boundsAway)
                expect = Vector3f(0, 0, 0);
            IwcExpectNear(particles.Velocity(i), expect, 2e-6f, std::string(c.name) + " #" + std::to_string(i));
        }
    }
}

// More sources than one pass over the particles takes, mixed and in list order: every particle
// gets the sum of the pushes that reach the system, and a particle in the four-wide part gets the
// same bits as its twin in the one-particle tail.
TEST(ExternalForcesModule, ManySourcesSumInOrderAndTheFourWidePartMatchesTheTail)
{
    ExternalForcesModule m;
    m.Reset();
    m.enabled = true;
    m.multiplier = 1.5f;
    ParticleSystemMainSettings settings(kMemTempAlloc);
    settings.moveWithTransform = 1;
    ParticleSystemState state(kMemTempAlloc);
    // The source centres lie within 2 of the origin on each axis, apart from source 7, so they are
    // inside this box. At x = 40 with a radius of 1, source 7 stays far outside.
    const float box[6] = {-4, -4, -4, 4, 4, 4};
    std::memcpy(state.bounds, box, sizeof(box));
    ParticleSystemUpdateData data(kMemTempAlloc);
    for (int k = 0; k < 40; ++k)
    {
        const float a = 0.37f * float(k);
        // Of the 40 sources, 4 have the unknown mode (4, 13, 22 and 31), 14 are directional and 22
        // are spherical. One of the spherical ones is source 7, which leaves 21 that can push.
        const int32_t mode = k % 9 == 4 ? 3 : (k % 3 == 0 ? 0 : 1); // every ninth from 4 an unknown mode
        const float centreX = k == 7 ? 40.0f : std::cos(a) * 2.0f;  // the seventh misses the bounds
        data.windSnapshots.push_back(WindSnapshot{{centreX, std::sin(a) * 2.0f, 0.5f * float(k % 5) - 1.0f},
            {std::sin(a), 0.5f, std::cos(a)}, mode, 1.0f + 0.25f * float(k % 7), 0.5f + 0.1f * float(k)});
    }
    // Particles 1–4 and 5–8 run four wide, 9–11 in the tail: 9, 10 and 11 are twins of 1, 2 and 3
    // (the same lane of the step), and particle 0 is outside the range.
    IwcParticles particles(12);
    for (size_t i = 0; i < 12; ++i)
    {
        // A distance of 8 is two whole groups, so a twin has the same step length as its original
        // as well as the same position.
        const size_t twin = i >= 9 ? i - 8 : i;
        particles.p.position[0][i] = 0.3f * float(twin) - 1.5f;
        particles.p.position[1][i] = 0.2f * float(twin * twin % 7) - 0.6f;
        particles.p.position[2][i] = 0.1f * float(twin);
    }
    // Particle 2 and its twin sit exactly at a spherical source's centre, which pushes them not at all.
    for (int axis = 0; axis < 3; ++axis)
        particles.p.position[axis][2] = particles.p.position[axis][10] = data.windSnapshots[1].position[axis];
    // Each lane gets its own step length, so a particle that used another lane's step would miss
    // its expected velocity. Particles 1, 5 and 9 use 0.02, and particles 2, 6 and 10 use 0.03.
    const float dt[4] = {0.02f, 0.03f, 0.04f, 0.05f};
    m.Update(data, settings, state, particles.p, 1, 12, dt);

    IwcExpectNear(particles.Velocity(0), Vector3f(0, 0, 0), 0.0f, "outside the range");
    // The expected push is worked out again in plain form, one particle and one source at a time,
    // with the distances in double precision.
    for (size_t i = 1; i < 12; ++i)
    {
        Vector3f expect(0, 0, 0);
        const Vector3f p(particles.p.position[0][i], particles.p.position[1][i], particles.p.position[2][i]);
        const float step = dt[(i - 1) & 3];
        for (int k = 0; k < 40; ++k)
        {
            const WindSnapshot& w = data.windSnapshots[k];
            const double strength = double(w.strength) * 1.5 * step;
            if (w.mode == 0)
                expect += Vector3f(w.direction[0], w.direction[1], w.direction[2]) * float(strength);
            else if (w.mode == 1 && k != 7)
            {
                // Points from the particle to the source, so a positive strength pulls towards the
                // centre.
                const double dx = w.position[0] - p.x, dy = w.position[1] - p.y, dz = w.position[2] - p.z;
                const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
                // Particles 2 and 10 sit on source 1, where the distance is 0 and the division
                // below would give a value that is not a number.
                if (d > 1e-15)
                {
                    // The ratio stops at 1, so the fade is 0 from the radius outwards. Without the
                    // limit, 1 − ratio² would turn negative and push distant particles away.
                    const double ratio = std::min(d / w.radius, 1.0);
                    // Dividing by the distance turns the offset into a unit direction. With d = 1
                    // and a radius of 2 the scale is strength × 0.75.
                    const double scale = strength * (1.0 - ratio * ratio) / d;
                    expect += Vector3f(float(dx * scale), float(dy * scale), float(dz * scale));
                }
            }
        }
        IwcExpectNear(particles.Velocity(i), expect, 2e-5f, "particle " + std::to_string(i));
    }
    // An exact comparison, unlike the one above. If one of the two paths used an approximation,
    // such as a quick reciprocal square root, it could stay within 2e-5 and still fail here.
    for (size_t i = 9; i < 12; ++i)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(particles.p.velocity[axis][i], particles.p.velocity[axis][i - 8]) << "tail particle " << i << " axis " << axis;
}

TEST(ExternalForcesModule, ASphereOnlyTouchingTheBoundsIsSkippedAndNoSourceChangesNothing)
{
    ExternalForcesModule m;
    m.Reset();
    ParticleSystemMainSettings settings(kMemTempAlloc);
    settings.moveWithTransform = 1;
    ParticleSystemState state(kMemTempAlloc);
    const float box[6] = {2, -1, -1, 5, 1, 1}; // its nearest point is at distance 2, the radius
    std::memcpy(state.bounds, box, sizeof(box));
    // Particle 0 is moved to x = 1, inside the sphere but outside the stated bounds. Without the
    // bounds test it would gain −0.225 along x, so a zero result proves that the source was
    // skipped.
    IwcParticles particles(4);
    particles.p.position[0][0] = 1.0f;
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    ParticleSystemUpdateData data(kMemTempAlloc);
    // The list of sources is still empty, and this call must leave the velocities exactly as they
    // were.
    m.Update(data, settings, state, particles.p, 0, 4, dt);
    IwcExpectNear(particles.Velocity(0), Vector3f(0, 0, 0), 0.0f, "no source");
    data.windSnapshots.push_back(WindSnapshot{{0, 0, 0}, {0, 0, 1}, 1, 2.0f, 3.0f});
    // Every ordered comparison with a radius that is not a number is false. A test that asks "is
    // the distance below the radius" skips this source, while one written as "skip if the distance
    // is at least the radius" would let it through.
    data.windSnapshots.push_back(WindSnapshot{{0, 0, 0}, {0, 0, 1}, 1, NAN, 3.0f});
    m.Update(data, settings, state, particles.p, 0, 4, dt);
    IwcExpectNear(particles.Velocity(0), Vector3f(0, 0, 0), 0.0f, "touching");
}

TEST_F(IwcModuleFixture, TheSnapshotPlacesSourcesByTheirTransformsAndPulsesTheirStrength)
{
    struct Case
    {
        const char* name;
        // The pulse factor is 1 + magnitude × 0.333 × the sum of three cosines, with the phase
        // time × frequency × π and that phase scaled by 0.375 and 0.05. At time 0 the cosines are
        // all 1, so the sum is 0.999 and the second row gives 2 × 1.4995 = 2.999.
        float main, magnitude, frequency, time;
        float expect;
    } cases[] = {
        {"no pulse keeps the main strength", 2.0f, 0.0f, 3.0f, 7.0f, 2.0f},
        {"at time 0 the factor is 1 + magnitude × 0.999", 2.0f, 0.5f, 3.0f, 0.0f, 2.0f * (1.0f + 0.5f * 0.999f)},
        {"half a period of the first term", 1.0f, 1.0f, 1.0f, 1.0f,
            1.0f + (std::cos(3.1415927f) + std::cos(0.375f * 3.1415927f) + std::cos(0.05f * 3.1415927f)) * 0.333f},
        {"a strength that is not a number pushes nothing", NAN, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    GameObject* go = MakeGameObject("Wind");
    Transform* transform = go->QueryTransform();
    transform->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    // The snapshot takes the forward axis with its scale. A z scale of 2 gives the direction (0,
    // 0, 2), which in turn pushes a directional source's particles twice as hard.
    transform->SetLocalScale(Vector3f(1.0f, 1.0f, 2.0f));
    for (const Case& c : cases)
    {
        WindZoneEntry source;
        source.m_GameObject = go;
        source.m_Mode = kWindZoneSpherical;
        source.m_Radius = 4.0f;
        source.m_WindMain = c.main;
        source.m_WindPulseMagnitude = c.magnitude;
        source.m_WindPulseFrequency = c.frequency;
        WindSnapshot record{};
        ASSERT_TRUE(ExternalForcesModule::MakeSnapshot(source, c.time, record)) << c.name;
        EXPECT_NEAR(record.strength, c.expect, 1e-5f) << c.name;
        EXPECT_EQ(record.mode, 1) << c.name;
        EXPECT_EQ(record.radius, 4.0f) << c.name;
        IwcExpectNear(Vector3f(record.position[0], record.position[1], record.position[2]), Vector3f(1, 2, 3), 1e-6f, c.name);
        IwcExpectNear(Vector3f(record.direction[0], record.direction[1], record.direction[2]), Vector3f(0, 0, 2), 1e-6f, c.name);
    }
    // An entry without a game object has no position, so no snapshot is made and the function
    // returns false.
    WindZoneEntry unplaced;
    WindSnapshot record{};
    EXPECT_FALSE(ExternalForcesModule::MakeSnapshot(unplaced, 0.0f, record));

    // The listed sources in list order; none without a list.
    ParticleSystemUpdateData data(kMemTempAlloc);
    ExternalForcesModule::PrepareUpdate(data, nullptr);
    EXPECT_EQ(data.windSnapshots.size(), 0u);
    WindZoneList list;
    ExternalForcesModule::PrepareUpdate(data, &list);
    EXPECT_EQ(data.windSnapshots.size(), 0u);
    WindZoneEntry first, second;
    // Both entries share one game object and keep their default pulse, so the main strengths 1 and
    // 2 are what tells their snapshots apart.
    first.m_GameObject = second.m_GameObject = go;
    first.m_WindMain = 1.0f;
    second.m_WindMain = 2.0f;
    list.push_back(first.m_Node);
    list.push_back(second.m_Node);
    ExternalForcesModule::PrepareUpdate(data, &list);
    // The entries are unlinked before the next check, because a failing ASSERT leaves the function
    // at once. The snapshots hold values and no link to the entries, so they can still be read
    // afterwards.
    first.m_Node.RemoveFromList();
    second.m_Node.RemoveFromList();
    ASSERT_EQ(data.windSnapshots.size(), 2u);
    EXPECT_EQ(data.windSnapshots[0].strength, 1.0f);
    EXPECT_EQ(data.windSnapshots[1].strength, 2.0f);
    // The snapshots belong to one update. Clearing them keeps the sources of this update from
    // being applied in the next.
    ExternalForcesModule::EndUpdate(data);
    EXPECT_EQ(data.windSnapshots.size(), 0u);
}

// ---- custom data ---------------------------------------------------------------------------------

TEST(CustomDataModule, StreamsAreWrittenByModeComponentCountAndRandomValue)
{
    // Differs from everything the cases can write, which lies between 0 and 3, so a component that
    // still holds it was not written.
    constexpr float kUntouched = -7.0f;
    struct Case
    {
        const char* name;
        // Mode 0 leaves a stream off, 1 writes the vector curves and 2 writes a colour.
        int32_t mode0, mode1;
        int32_t count0;
        int setup; // 0 constants 0/1/2/3, 1 two constants 0..1 everywhere, 2 colour (2.5, 0, 0, 1), 3 random colour
    } cases[] = {
        {"both streams off leave the buffer untouched", 0, 0, 4, 0},
        {"two components write 0 and 1 only", 1, 0, 2, 0},
        {"two constants per particle, independent streams and components", 1, 1, 4, 1},
        {"a colour keeps 2.5 in component 0", 2, 0, 4, 2},
        {"random colour by the particle's random value", 2, 0, 4, 3},
    };
    for (const Case& c : cases)
    {
        CustomDataModule m(kMemTempAlloc);
        m.Reset();
        m.enabled = true;
        m.modes[0] = c.mode0;
        m.modes[1] = c.mode1;
        // Only stream 0 gets its count from the table. Stream 1 keeps the one from Reset, which
        // the expectation below takes to be 4.
        m.vectorComponentCounts[0] = c.count0;
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < 4; ++k)
            {
                if (c.setup == 1)
                {
                    // With the constants 0 and 1 the written value is the random number itself, so
                    // it can be compared directly.
                    m.vectors[s][k].Reset(kMinMaxCurveTwoConstants, 1.0f);
                    m.vectors[s][k].minScalar = 0.0f;
                }
                else
                    m.vectors[s][k].Reset(kMinMaxCurveConstant, float(k));
            }
        // A component above 1 shows that the colour is stored as floats. Packing it into bytes
        // would have cut it off at 1.
        if (c.setup == 2)
            m.colors[0].maxColor = ColorRGBAf(2.5f, 0.0f, 0.0f, 1.0f);
        if (c.setup == 3)
        {
            // The mode is set before the gradient is fetched, because the returned pointer is
            // dereferenced on the very next line.
            m.colors[0].SetMode(kMinMaxGradientRandomColor);
            Gradient& g = *m.colors[0].GetMaxGradient();
            // Runs from black to white, so red, green and blue at position t all equal t. The
            // written colour thus reveals the position at which the gradient was read.
            GradientColorKey keys[2] = {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}};
            g.SetColorKeys(keys, 2);
        }
        // The expected values do not depend on the age. Running each case at 10 and at 90 percent
        // would expose a random colour picked by age, which would give 0.1 and 0.9 for every
        // particle.
        for (int age = 0; age < 2; ++age)
        {
            IwcParticles particles(6, age == 0 ? 10.0f : 90.0f);
            particles.p.EnsureCustomData(0);
            particles.p.EnsureCustomData(1);
            for (int s = 0; s < 2; ++s)
                for (int k = 0; k < 4; ++k)
                    for (size_t i = 0; i < 6; ++i)
                    {
                        float f = kUntouched;
                        std::memcpy(&(s == 0 ? particles.p.customData1 : particles.p.customData2)[k][i], &f, sizeof(f));
                    }
            m.Update(particles.p, 0, 6);
            for (size_t i = 0; i < 6; ++i)
                for (int s = 0; s < 2; ++s)
                    for (int k = 0; k < 4; ++k)
                    {
                        const int32_t mode = s == 0 ? c.mode0 : c.mode1;
                        float expect = kUntouched;
                        // Components at or beyond the count keep the marker. Each vector component
                        // has a random offset of its own: stream 0 uses kSeedOffset + 1 to + 4 and
                        // stream 1 uses + 5 to + 8, so no two of them share a value.
                        if (mode == 1 && k < (s == 0 ? c.count0 : 4))
                            expect = c.setup == 1 ? IwcRandom(particles.p, i, CustomDataModule::kSeedOffset + 1u + 4u * s + k) : float(k);
                        if (mode == 2 && c.setup == 2)
                            expect = k == 0 ? 2.5f : (k == 3 ? 1.0f : 0.0f);
                        // One random value serves red, green and blue, taken at kSeedOffset − s,
                        // which does not collide with the vector offsets. Alpha stays 1 because
                        // only colour keys were set.
                        if (mode == 2 && c.setup == 3)
                            expect = k == 3 ? 1.0f : IwcRandom(particles.p, i, CustomDataModule::kSeedOffset - s);
                        EXPECT_NEAR(particles.Custom(s, k, i), expect, 1e-5f)
                            << c.name << " age " << age << " stream " << s << " component " << k << " #" << i;
                    }
        }
    }
}

TEST(CustomDataModule, StoredModesAndCountsAreClampedAndRowsAreNamedByStreamAndComponent)
{
    struct Case
    {
        // Modes are held to 0 through 2 and counts to 1 through 4. A count of 0 comes back as 1,
        // and 9 comes back as 4.
        int32_t mode, count;
        int32_t expectMode, expectCount;
    } cases[] = {{7, 0, 2, 1}, {-1, 9, 0, 4}, {1, 3, 1, 3}};
    for (const Case& c : cases)
    {
        CustomDataModule m(kMemTempAlloc), read(kMemTempAlloc);
        m.Reset();
        read.Reset();
        m.modes[1] = c.mode;
        m.vectorComponentCounts[1] = c.count;
        // Infinity must survive the trip. The custom data curves carry values for the user and are
        // not bounded, unlike the inherit-velocity curve, which is held to ±100000.
        m.vectors[1][2].Reset(kMinMaxCurveConstant, INFINITY);
        IwcRoundTrip(m, read);
        EXPECT_EQ(read.modes[1], c.expectMode);
        EXPECT_EQ(read.vectorComponentCounts[1], c.expectCount);
        EXPECT_EQ(read.vectors[1][2].scalar, INFINITY);
    }
    const CustomDataModulePropertyBindings rows;
    ParticleSystemPropertyBindings table(kMemTempAlloc);
    rows.RegisterBindings(table);
    // One row for `enabled`, then 2 streams × 4 components × 2 constants = 16, then 2 colours ×
    // minimum and maximum × 4 channels = 16. That makes 33.
    ASSERT_EQ(table.size(), 33u);
    EXPECT_STREQ(CustomDataModulePropertyBindings::GetName(1), "CustomDataModule.vector0_0.scalar");
    // Vector rows follow 1 + 2 × (4 × stream + component), plus 1 for the lower constant, so
    // stream 1, component 3 gives 1 + 14 + 1 = 16. The colour rows start right after it at 17.
    EXPECT_STREQ(CustomDataModulePropertyBindings::GetName(16), "CustomDataModule.vector1_3.minScalar");
    EXPECT_STREQ(CustomDataModulePropertyBindings::GetName(17), "CustomDataModule.color0.minColor.r");
    EXPECT_STREQ(CustomDataModulePropertyBindings::GetName(32), "CustomDataModule.color1.maxColor.a");
    // Hashed as the standard CRC-32 of the name's bytes.
    EXPECT_EQ(ParticleBindingNameHash("CustomDataModule.enabled"), ParticleBindingNameHash(CustomDataModulePropertyBindings::GetName(0)));
    EXPECT_EQ(table.GetRows()[0].nameHash, ParticleBindingNameHash("CustomDataModule.enabled"));
}

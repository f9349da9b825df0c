// The velocity over lifetime, force over lifetime and limit velocity modules: one table of edge
// cases per module, the closed forms and their bounds, the stepped path against the closed form,
// and the step that runs them in order.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleForceTransform.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace velocity_force_clamp_tests
{
// n particles at rest at the origin, the given age and lifetime, seeds apart, size 1.
struct Particles
{
    // An age of 50 % with a lifetime of 2 makes each particle one second old. The lifetime is
    // stored as its inverse, so a particle that never ages has 0 there, which a test sets by hand
    // after construction.
    Particles(size_t n, float agePercent = 50.0f, float lifetime = 2.0f)
    {
        p.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
                p.position[axis][i] = p.velocity[axis][i] = p.animatedVelocity[axis][i] = 0.0f;
            p.startSize[0][i] = 1.0f;
            p.agePercent[i] = agePercent;
            p.invStartLifetime[i] = 1.0f / lifetime;
            p.randomSeed[i] = 91u + uint32_t(i) * 2654435761u;
        }
    }
    // The animated part defaults to zero, so a call with three values also clears what a module
    // added before.
    void SetVelocity(size_t i, float x, float y, float z, float ax = 0.0f, float ay = 0.0f, float az = 0.0f)
    {
        p.velocity[0][i] = x, p.velocity[1][i] = y, p.velocity[2][i] = z;
        p.animatedVelocity[0][i] = ax, p.animatedVelocity[1][i] = ay, p.animatedVelocity[2][i] = az;
    }
    Vector3f Velocity(size_t i) const { return Vector3f(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]); }
    Vector3f Animated(size_t i) const { return Vector3f(p.animatedVelocity[0][i], p.animatedVelocity[1][i], p.animatedVelocity[2][i]); }
    Vector3f Position(size_t i) const { return Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]); }
    ParticleSystemParticles p{kMemTempAlloc};
};

struct Records
{
    Records()
    {
        settings.ownerInstanceID = 0;
    }
    // A world-space (or local) system whose emitter is scaled by s and turned 90° about z.
    void Place(bool world, float s, bool turned)
    {
        // The rotation is built first and the upper 3 × 3 part scaled after it; the scale is
        // uniform, so the order makes no difference. Columns hold the images of the axes: column 0
        // is (0, 1, 0), so local x points along world y. The translation stays zero.
        settings.moveWithTransform = world ? 1 : 0;
        Matrix4x4f m = MathConstants::Identity4x4();
        if (turned)
        {
            m.Get(0, 0) = 0.0f, m.Get(1, 0) = 1.0f; // x → y
            m.Get(0, 1) = -1.0f, m.Get(1, 1) = 0.0f; // y → −x
        }
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m.Get(r, c) *= s;
        state.localToWorld = m;
        // The inverse carries 1/s while emitterScale carries s, so a module that goes through
        // world-to-local times the scale is left with the rotation alone.
        InvertMatrix4x4Affine(m, state.worldToLocal);
        state.emitterScale = Vector3f(s, s, s);
    }
    ParticleSystemMainSettings settings{kMemTempAlloc};
    ParticleSystemState state{kMemTempAlloc};
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A three-key curve (representable as two cubic pieces) or a five-key one (only as eight pieces),
// with flat slopes through low + (high − low) t² at evenly spaced keys.
void MakeCurve(MinMaxCurve& curve, float scalar, bool fiveKeys, float low = 1.0f, float high = 3.0f)
{
    // With the default range, three keys at 0, ½ and 1 have the values 1, 1.5 and 3; five keys add
    // 1.125 at ¼ and 2.125 at ¾. The scalar multiplies the curve, so a scalar of 0 makes it zero
    // throughout.
    curve.Reset(kMinMaxCurveCurve, scalar);
    AnimationCurve& keys = *curve.GetMaxCurve();
    // Reset leaves keys of its own, which must go before the new ones are added.
    keys.GetKeys().clear();
    const int n = fiveKeys ? 5 : 3;
    for (int k = 0; k < n; ++k)
    {
        const float t = float(k) / float(n - 1);
        keys.AddKey(Keyframe(t, low + (high - low) * t * t));
    }
    // Comes last because the polynomial form is derived from the keys.
    curve.RebuildOptimized();
}
} // namespace velocity_force_clamp_tests

using namespace velocity_force_clamp_tests;

// ---- velocity over lifetime ----------------------------------------------------------------------

TEST(VelocityModule, CurvesAddToTheAnimatedVelocityByModeSpaceAndSpeedModifier)
{
    // y and z use 2 and 3 times the values of x, so swapped axes show. Scaled by 2 and turned,
    // local (1, 2, 3) becomes (2, 4, 6) and then (-4, 2, 6). A world value in a world system is
    // scaled but not turned. Taken into a local system it is turned back and the scale cancels,
    // which gives (2, -1, 3).
    struct Case
    {
        const char* name;
        MinMaxCurveState mode;
        float low, high; // minScalar, scalar of x, y and z (y and z scaled by 2 and 3)
        bool world, worldModule, turned;
        float scale;
        Vector3f expectMin, expectMax; // of every particle's animated velocity
    } cases[] = {
        {"defaults add nothing", kMinMaxCurveConstant, 0.0f, 0.0f, false, false, false, 1.0f, {0, 0, 0}, {0, 0, 0}},
        {"constant in local space", kMinMaxCurveConstant, 1.0f, 1.0f, false, false, false, 1.0f, {1, 2, 3}, {1, 2, 3}},
        {"two constants pick within 1 to 3", kMinMaxCurveTwoConstants, 1.0f, 3.0f, false, false, false, 1.0f, {1, 2, 3}, {3, 6, 9}},
        {"world module in a world system scales by the emitter", kMinMaxCurveConstant, 1.0f, 1.0f, true, true, true, 2.0f, {2, 4, 6}, {2, 4, 6}},
        {"local module in a world system turns with the emitter", kMinMaxCurveConstant, 1.0f, 1.0f, true, false, true, 2.0f, {-4, 2, 6}, {-4, 2, 6}},
        {"world module in a local system goes through world-to-local times scale", kMinMaxCurveConstant, 1.0f, 1.0f, false, true, true, 2.0f,
            {2, -1, 3}, {2, -1, 3}},
    };
    for (const Case& c : cases)
    {
        Particles f(64);
        Records r;
        r.Place(c.world, c.scale, c.turned);
        VelocityModule m(kMemTempAlloc);
        m.Reset();
        m.inWorldSpace = c.worldModule;
        MinMaxCurve* curves[3] = {&m.x, &m.y, &m.z};
        for (int k = 0; k < 3; ++k)
        {
            curves[k]->Reset(c.mode, c.high * float(k + 1));
            curves[k]->minScalar = c.low * float(k + 1);
        }
        m.Update(r.settings, r.state, f.p, 0, 64);
        bool xDiffersFromY = false;
        for (size_t i = 0; i < 64; ++i)
        {
            const Vector3f a = f.Animated(i);
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_GE(a[k], c.expectMin[k] - 1e-5f) << c.name << " particle " << i;
                EXPECT_LE(a[k], c.expectMax[k] + 1e-5f) << c.name << " particle " << i;
            }
            EXPECT_EQ(f.Velocity(i), Vector3f(0, 0, 0)) << c.name;
            // For two constants x is 1 + 2r and y is 2 + 4r, so these two terms recover the draw
            // of each axis. With a shared draw they would be equal for every particle.
            xDiffersFromY = xDiffersFromY || std::fabs((a.x - 1.0f) / 2.0f - (a.y - 2.0f) / 4.0f) > 1e-3f;
        }
        if (c.mode == kMinMaxCurveTwoConstants)
        {
            // Each component draws its own value, and the same particle keeps it the next step.
            EXPECT_TRUE(xDiffersFromY) << c.name;
            const Vector3f first = f.Animated(5);
            // Update adds to the animated velocity, so it is cleared first; otherwise the second
            // result would be twice the first.
            f.SetVelocity(5, 0, 0, 0);
            // The range holds particle 5 alone, so an equal result shows that the draw depends on
            // the particle's seed and not on its place in the range.
            m.Update(r.settings, r.state, f.p, 5, 6);
            EXPECT_EQ(f.Animated(5), first) << c.name;
        }
    }
}

TEST(VelocityModule, SpeedModifierIsWrittenPerParticleAndMixedModesTouchNothing)
{
    Particles f(32);
    Records r;
    // The modifier array is optional and has to exist before Update can write to it.
    f.p.EnsureSpeedModifier();
    VelocityModule m(kMemTempAlloc);
    m.Reset();
    m.speedModifier.Reset(kMinMaxCurveTwoConstants, 1.5f);
    m.speedModifier.minScalar = 0.5f;
    m.Update(r.settings, r.state, f.p, 0, 32);
    float low = 2.0f, high = 0.0f;
    for (size_t i = 0; i < 32; ++i)
    {
        const float v = f.p.speedModifier[i];
        EXPECT_GE(v, 0.5f);
        EXPECT_LE(v, 1.5f);
        // The draw interpolates from 0.5 to 1.5, a span of 1, so the modifier is the minimum plus
        // the raw draw taken with the module's own seed offset.
        EXPECT_EQ(v, 0.5f + GenerateParticleRandom(f.p.randomSeed[i], VelocityModule::kSpeedModifierSeedOffset));
        low = std::min(low, v), high = std::max(high, v);
    }
    EXPECT_GT(high - low, 0.5f);

    // x constant, y a curve: the error on every call, and neither velocities nor modifiers change.
    m.y.Reset(kMinMaxCurveCurve, 1.0f);
    // A nonzero x makes a partly applied update visible: it would leave 5 in the animated velocity
    // checked below.
    m.x.scalar = 5.0f;
    const float kept = f.p.speedModifier[3];
    // Three calls must give three messages: this error is not held back after the first, unlike
    // the warning for particles that never age.
    LogCapture log;
    for (int call = 0; call < 3; ++call)
        m.Update(r.settings, r.state, f.p, 0, 32);
    EXPECT_EQ(log.Count("Particle Velocity curves must all be in the same mode"), 3u);
    EXPECT_EQ(f.Animated(3), Vector3f(0, 0, 0));
    EXPECT_EQ(f.p.speedModifier[3], kept);
}

TEST(VelocityModule, ClosedFormAndBounds)
{
    struct Case
    {
        const char* name;
        bool curve;
        float scalar;
        float expectPosition, expectAnimated;
    } cases[] = {
        // Lifetime 2 at 50 %: ∫₀^½ 3 da × 2 = 3.
        {"constant 3", false, 3.0f, 3.0f, 3.0f},
        // Keys 1, 1.5, 3 at 0, ½, 1 with flat slopes: up to ½ a smooth step from 1 to 1.5, whose
        // mean is 1.25, so the integral is 0.625, times 2; the value at ½ is 1.5.
        {"three-key curve", true, 1.0f, 1.25f, 1.5f},
    };
    for (const Case& c : cases)
    {
        Particles f(6);
        Records r;
        VelocityModule m(kMemTempAlloc);
        m.Reset();
        if (c.curve)
        {
            // The axes must share a mode or the module refuses to run, so y and z become curves
            // too, with scalar 0 to keep them still.
            MakeCurve(m.x, c.scalar, false);
            MakeCurve(m.y, 0.0f, false);
            MakeCurve(m.z, 0.0f, false);
        }
        else
            m.x.Reset(kMinMaxCurveConstant, c.scalar);
        m.UpdateProcedural(r.settings, r.state, f.p);
        for (size_t i = 0; i < 6; ++i)
        {
            EXPECT_NEAR(f.p.position[0][i], c.expectPosition, 2e-4f) << c.name;
            EXPECT_NEAR(f.p.animatedVelocity[0][i], c.expectAnimated, 2e-4f) << c.name;
            EXPECT_EQ(f.p.position[1][i], 0.0f) << c.name;
        }
    }
    // Bounds of a constant −4 over a largest lifetime of 3: (−12, 0) along x.
    VelocityModule m(kMemTempAlloc);
    m.Reset();
    m.x.Reset(kMinMaxCurveConstant, -4.0f);
    float box[6];
    // The box holds three minima and then three maxima. The start point belongs to it, so a motion
    // of -4 × 3 = -12 gives -12 to 0, and an axis without motion stays at 0 on both sides.
    m.CalculateProceduralBounds(box, MathConstants::Identity4x4(), 3.0f);
    EXPECT_FLOAT_EQ(box[0], -12.0f);
    EXPECT_FLOAT_EQ(box[3], 0.0f);
    EXPECT_FLOAT_EQ(box[1], 0.0f);
    EXPECT_FLOAT_EQ(box[4], 0.0f);
}

TEST(VelocityForceModules, ParticlesThatNeverAgeKeepTheirStateOnTheClosedFormWithOneWarning)
{
    Particles f(5);
    Records r;
    // An inverse lifetime of 0 has no finite lifetime to integrate over. The particle sits among
    // ordinary ones, which must still move and stay finite.
    f.p.invStartLifetime[2] = 0.0f;
    VelocityModule velocity(kMemTempAlloc);
    velocity.Reset();
    velocity.x.Reset(kMinMaxCurveConstant, 3.0f);
    ForceModule force(kMemTempAlloc);
    force.Reset();
    force.y.Reset(kMinMaxCurveConstant, -9.81f);
    LogCapture log;
    for (int step = 0; step < 3; ++step)
    {
        velocity.UpdateProcedural(r.settings, r.state, f.p);
        force.UpdateProcedural(r.settings, r.state, f.p);
    }
    EXPECT_EQ(f.Position(2), Vector3f(0, 0, 0));
    EXPECT_EQ(f.Velocity(2), Vector3f(0, 0, 0));
    EXPECT_EQ(f.Animated(2), Vector3f(0, 0, 0));
    EXPECT_TRUE(std::isfinite(f.p.position[1][1]));
    // UpdateProcedural adds to the state, and nothing resets it between the steps, so three calls
    // of 3 × 2 × ½ = 3 give 9.
    EXPECT_NEAR(f.p.position[0][1], 9.0f, 1e-4f);
    // Two messages over three steps: each of the two modules warns once and then stays silent.
    EXPECT_EQ(log.Count("Particles that never age (an inverse lifetime of 0) have no closed-form motion; they keep their start state."), 2u);
}

// ---- force over lifetime -------------------------------------------------------------------------

TEST(ForceModule, StepsAddForceTimesDtByTheModeOfX)
{
    // The mode of x decides how the curves are read, so a curve-mode y beside a constant x counts
    // with its scalar: 2 × 0.1 = 0.2. Cases with scale 2 are also turned. A world force then keeps
    // its direction in a world system and doubles, while in a local system force 1 along x becomes
    // -1 along y with the scale cancelled.
    struct Case
    {
        const char* name;
        MinMaxCurveState xMode;
        float xLow, xHigh;
        MinMaxCurveState yMode;
        float yScalar;
        bool perFrame, world, worldModule;
        float scale;
        Vector3f expectMin, expectMax; // velocity after one step of 0.1
    } cases[] = {
        {"defaults", kMinMaxCurveConstant, 0, 0, kMinMaxCurveConstant, 0, false, false, false, 1, {0, 0, 0}, {0, 0, 0}},
        {"gravity-like constant", kMinMaxCurveConstant, 0, 0, kMinMaxCurveConstant, -9.81f, false, false, false, 1, {0, -0.981f, 0},
            {0, -0.981f, 0}},
        {"x constant governs a curve-mode y (its scalar)", kMinMaxCurveConstant, 1, 1, kMinMaxCurveCurve, 2, false, false, false, 1,
            {0.1f, 0.2f, 0}, {0.1f, 0.2f, 0}},
        {"two constants per particle", kMinMaxCurveTwoConstants, 1, 3, kMinMaxCurveConstant, 0, false, false, false, 1, {0.1f, 0, 0},
            {0.3f, 0, 0}},
        {"two constants per frame", kMinMaxCurveTwoConstants, 1, 3, kMinMaxCurveConstant, 0, true, false, false, 1, {0.1f, 0, 0}, {0.3f, 0, 0}},
        {"world force in a world system doubles under scale 2", kMinMaxCurveConstant, 1, 1, kMinMaxCurveConstant, 0, false, true, true, 2,
            {0.2f, 0, 0}, {0.2f, 0, 0}},
        {"world force in a local system through world-to-local times scale", kMinMaxCurveConstant, 1, 1, kMinMaxCurveConstant, 0, false,
            false, true, 2, {0, -0.1f, 0}, {0, -0.1f, 0}},
    };
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    for (const Case& c : cases)
    {
        Particles f(16);
        Records r;
        r.Place(c.world, c.scale, c.scale != 1.0f);
        r.settings.randomSeed = 17;
        ForceModule m(kMemTempAlloc);
        m.Reset();
        // Must follow the assignment of randomSeed, from which the module's per-frame generator
        // starts. The fixed seed makes those draws repeatable.
        m.ResetSeed(r.settings);
        m.inWorldSpace = c.worldModule;
        m.randomizePerFrame = c.perFrame;
        m.x.Reset(c.xMode, c.xHigh);
        m.x.minScalar = c.xLow;
        m.y.Reset(c.yMode, c.yScalar);
        m.Update(r.settings, r.state, f.p, 0, 16, dt);
        for (size_t i = 0; i < 16; ++i)
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_GE(f.Velocity(i)[k], c.expectMin[k] - 1e-5f) << c.name << " " << i;
                EXPECT_LE(f.Velocity(i)[k], c.expectMax[k] + 1e-5f) << c.name << " " << i;
            }
        if (c.xMode == kMinMaxCurveTwoConstants)
        {
            // Per particle the same value every step; per frame a new one.
            const float first = f.p.velocity[0][7];
            // A second step adds to the velocity, so subtracting the first result leaves the
            // change made by the second step alone.
            m.Update(r.settings, r.state, f.p, 0, 16, dt);
            const float second = f.p.velocity[0][7] - first;
            // Per-frame draws come from the module's generator, which has moved on since the first
            // step; per-particle draws come from the particle's seed, which has not changed.
            if (c.perFrame)
            {
                EXPECT_GT(std::fabs(second - first), 1e-4f) << c.name;
            }
            else
            {
                EXPECT_FLOAT_EQ(second, first) << c.name;
            }
        }
    }
}

TEST(ForceModule, ClosedFormAndBounds)
{
    // Lifetime 2 at 50 %: velocity −9.81 × 2 × ½ = −9.81, position −9.81 × 4 × ⅛ = −4.905.
    Particles f(3);
    Records r;
    ForceModule m(kMemTempAlloc);
    m.Reset();
    m.y.Reset(kMinMaxCurveConstant, -9.81f);
    m.UpdateProcedural(r.settings, r.state, f.p);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(f.p.velocity[1][i], -9.81f, 1e-4f);
        EXPECT_NEAR(f.p.position[1][i], -4.905f, 1e-4f);
    }
    // Bounds of a constant −4 over a largest lifetime of 3: (−18, 0).
    m.y.Reset(kMinMaxCurveConstant, -4.0f);
    float box[6];
    // The force integrates twice, so the extent is half of 4 × 3² = 18. It lies along y, hence
    // entries 1 and 4.
    m.CalculateProceduralBounds(box, MathConstants::Identity4x4(), 3.0f);
    EXPECT_FLOAT_EQ(box[1], -18.0f);
    EXPECT_FLOAT_EQ(box[4], 0.0f);
}

// The per-step path over 1,000 steps of a particle's life against the closed form at the same age:
// velocity by the steps' sum of force × dt, position by the steps' velocities (averaged over each
// step, as the closed form integrates continuously).
TEST(ForceModule, SteppedPathAgreesWithTheClosedForm)
{
    struct Case
    {
        const char* name;
        int kind; // 0 constant, 1 three-key curve (two pieces), 2 five-key curve (eight pieces)
    } cases[] = {{"constant", 0}, {"two-piece curve", 1}, {"eight-piece curve", 2}};
    for (const Case& c : cases)
    {
        Records r;
        ForceModule m(kMemTempAlloc);
        m.Reset();
        if (c.kind == 0)
            m.x.Reset(kMinMaxCurveConstant, 2.5f);
        else
        {
            MakeCurve(m.x, 2.0f, c.kind == 2);
            MakeCurve(m.y, -1.0f, c.kind == 2);
            MakeCurve(m.z, 0.5f, c.kind == 2);
        }
        // Confirms that each kind takes the path it is meant to: the three-key curve has the
        // polynomial form, while the five-key curve and the constant do not.
        ASSERT_EQ(m.x.IsOptimized(), c.kind == 1) << c.name;
        const float lifetime = 4.0f;
        const int steps = 1000;
        // The run covers 80 % of the life, 3.2 s in steps of 0.0032 s, and so ends at the age
        // given to the closed-form particle below.
        const float dt = lifetime * 0.8f / float(steps);
        const float step[4] = {dt, dt, dt, dt};
        Particles stepped(1, 0.0f, lifetime);
        for (int s = 0; s < steps; ++s)
        {
            const Vector3f before = stepped.Velocity(0);
            // The force at the step's middle age, as a step integrates it.
            stepped.p.agePercent[0] = (float(s) + 0.5f) * dt * 100.0f / lifetime;
            // Update changes the velocity but does not age or move the particle, so the test does
            // both by hand. The first step uses the age 0.5 × 0.0032 × 100 / 4 = 0.04 %.
            m.Update(r.settings, r.state, stepped.p, 0, 1, step);
            const Vector3f after = stepped.Velocity(0);
            // The mean of the velocities before and after the step is exact for a constant force,
            // apart from rounding; for a curve the error shrinks with the step.
            for (int k = 0; k < 3; ++k)
                stepped.p.position[k][0] += 0.5f * (before[k] + after[k]) * dt;
        }
        Particles closed(1, 80.0f, lifetime);
        m.UpdateProcedural(r.settings, r.state, closed.p);
        // In the constant case y and z have no force. Their zero velocity would fail the check
        // against 0.1 below, which is there because a relative tolerance means nothing at zero.
        for (int k = 0; k < (c.kind == 0 ? 1 : 3); ++k)
        {
            const float v = closed.Velocity(0)[k], x = closed.Position(0)[k];
            ASSERT_GT(std::fabs(v), 0.1f) << c.name;
            EXPECT_NEAR(stepped.Velocity(0)[k], v, 1e-3f * std::fabs(v)) << c.name << " axis " << k;
            EXPECT_NEAR(stepped.Position(0)[k], x, 1e-3f * std::fabs(x)) << c.name << " axis " << k;
        }
    }
}

// ---- limit velocity ------------------------------------------------------------------------------

TEST(ClampVelocityModule, LimitAndDragEdgeCases)
{
    // Limits act on the sum of base and animated velocity, and the correction goes to the base: 5
    // + 1 = 6 limited to 2 leaves a base of 2 - 1 = 1. A base that cancels the animated part has
    // speed 0 and no direction, so it must come through unchanged.
    struct Case
    {
        const char* name;
        // The excess over the limit shrinks by the factor 1 - dampen per 1/30 s. From speed 10
        // with limit 2, a dampen of 0.5 leaves 2 + 8 × 0.5 = 6 after 1/30 s and 2 + 8 × 0.25 = 4
        // after 1/15 s. Dampen 0 turns the limit off, and 1 applies it in full at once.
        float dampen;
        // Separate axes limit each component by its size and keep its sign: -3 with a limit of 2
        // becomes -2, and a component equal to its limit stays as it is.
        bool separate;
        float limit;         // magnitude (or x) constant
        bool yCurve;         // separate axes: y in curve mode with scalar 0.5 (read as its scalar)
        // Drag takes drag × dt off the speed and stops at zero: 1 - 3 × 0.1 = 0.7, but 0.2 - 0.3
        // gives 0.
        float drag;          // constant
        MinMaxCurveState dragMode;
        // Lower value of two-constant drag. With the scalar at 0 even a minimum of 5 has no
        // effect.
        float dragMin;
        // By size, drag is multiplied by the area of a disc whose diameter is the size: size 2
        // gives π, so the loss is 0.1 × π × 0.1 = 0.0314. By speed, it is multiplied by the speed
        // squared: 0.1 × 2² × 0.1 = 0.04, so speed 2 becomes 1.96.
        bool bySize, bySpeed;
        float size;
        float dt;
        Vector3f velocity, animated;
        Vector3f expectVelocity;
    } cases[] = {
        {"defaults leave velocities", 0.0f, false, 1.0f, false, 0.0f, kMinMaxCurveConstant, 0, true, true, 1, 0.1f, {0, 5, 0}, {0, 1, 0},
            {0, 5, 0}},
        {"dampen 1 clamps to the limit", 1.0f, false, 2.0f, false, 0.0f, kMinMaxCurveConstant, 0, false, false, 1, 0.02f, {0, 5, 0},
            {0, 1, 0}, {0, 1, 0}},
        {"dampen 0.5 over 1/30 s", 0.5f, false, 2.0f, false, 0.0f, kMinMaxCurveConstant, 0, false, false, 1, 1.0f / 30.0f, {0, 10, 0},
            {0, 0, 0}, {0, 6, 0}},
        {"dampen 0.5 over 1/15 s", 0.5f, false, 2.0f, false, 0.0f, kMinMaxCurveConstant, 0, false, false, 1, 1.0f / 15.0f, {0, 10, 0},
            {0, 0, 0}, {0, 4, 0}},
        {"slower than the limit", 1.0f, false, 2.0f, false, 0.0f, kMinMaxCurveConstant, 0, false, false, 1, 0.1f, {1, 0, 0}, {0, 0, 0},
            {1, 0, 0}},
        {"a component at the limit is not touched", 1.0f, true, 2.0f, false, 0.0f, kMinMaxCurveConstant, 0, false, false, 1, 0.1f,
            {2, -3, 0}, {0, 0, 0}, {2, -2, 0}},
        {"separate axes: y in curve mode limits by its scalar", 1.0f, true, 2.0f, true, 0.0f, kMinMaxCurveConstant, 0, false, false, 1, 0.1f,
            {3, -3, 1}, {0, 0, 0}, {2, -0.5f, 1}},
        {"at rest stays at rest", 1.0f, false, 2.0f, false, 0.0f, kMinMaxCurveConstant, 0, false, false, 1, 0.1f, {0, -1, 0}, {0, 1, 0},
            {0, -1, 0}},
        {"drag 3 at dt 0.1 slows speed 1 to 0.7", 0.0f, false, 1.0f, false, 3.0f, kMinMaxCurveConstant, 0, false, false, 1, 0.1f,
            {0, 0, 1}, {0, 0, 0}, {0, 0, 0.7f}},
        {"drag never reverses", 0.0f, false, 1.0f, false, 3.0f, kMinMaxCurveConstant, 0, false, false, 1, 0.1f, {0, 0, 0.2f}, {0, 0, 0},
            {0, 0, 0}},
        {"drag by size 2 is multiplied by pi", 0.0f, false, 1.0f, false, 0.1f, kMinMaxCurveConstant, 0, true, false, 2, 0.1f, {0, 0, 1},
            {0, 0, 0}, {0, 0, 1.0f - 0.031415927f}},
        {"drag by squared speed", 0.0f, false, 1.0f, false, 0.1f, kMinMaxCurveConstant, 0, false, true, 1, 0.1f, {0, 0, 2}, {0, 0, 0},
            {0, 0, 1.96f}},
        {"two-constant drag whose scalar is 0 does nothing", 0.0f, false, 1.0f, false, 0.0f, kMinMaxCurveTwoConstants, 5.0f, false, false, 1,
            0.1f, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        Particles f(4);
        Records r;
        ClampVelocityModule m(kMemTempAlloc);
        m.Reset();
        m.dampen = c.dampen;
        m.separateAxis = c.separate;
        (c.separate ? m.x : m.magnitude).Reset(kMinMaxCurveConstant, c.limit);
        // On separate axes y takes either a curve with scalar 0.5 or the same limit as x; z keeps
        // its value from Reset in both cases.
        if (c.yCurve)
            m.y.Reset(kMinMaxCurveCurve, 0.5f);
        else if (c.separate)
            m.y.Reset(kMinMaxCurveConstant, c.limit);
        m.drag.Reset(c.dragMode, c.drag);
        m.drag.minScalar = c.dragMin;
        m.multiplyDragByParticleSize = c.bySize;
        m.multiplyDragByParticleVelocity = c.bySpeed;
        for (size_t i = 0; i < 4; ++i)
        {
            f.SetVelocity(i, c.velocity.x, c.velocity.y, c.velocity.z, c.animated.x, c.animated.y, c.animated.z);
            f.p.startSize[0][i] = c.size;
        }
        const float dt[4] = {c.dt, c.dt, c.dt, c.dt};
        m.Update(r.settings, r.state, f.p, 0, 4, dt);
        for (size_t i = 0; i < 4; ++i)
            ExpectNear(f.Velocity(i), c.expectVelocity, 2e-5f, c.name);
    }
}

TEST(ClampVelocityModule, SeparateAxesInWorldSpaceOfALocalSystemGoThroughTheEmitter)
{
    // The emitter turns x onto y: a local velocity (3, 0, 0) is (0, 3, 0) in world axes, where the
    // y limit of 1 applies; back in local axes it is (1, 0, 0).
    Particles f(1);
    Records r;
    r.Place(false, 1.0f, true);
    ClampVelocityModule m(kMemTempAlloc);
    m.Reset();
    m.dampen = 1.0f;
    m.separateAxis = true;
    m.inWorldSpace = true;
    // Only y has a tight limit. Applied in local axes, the 10 on x would leave the velocity at 3,
    // so the result tells whether the limits were used in world axes.
    m.x.Reset(kMinMaxCurveConstant, 10.0f);
    m.y.Reset(kMinMaxCurveConstant, 1.0f);
    m.z.Reset(kMinMaxCurveConstant, 10.0f);
    f.SetVelocity(0, 3, 0, 0);
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    m.Update(r.settings, r.state, f.p, 0, 1, dt);
    ExpectNear(f.Velocity(0), Vector3f(1, 0, 0), 1e-5f, "turned");
}

// ---- the bindings --------------------------------------------------------------------------------

TEST_F(ParticleSystemFixture, VelocityForceAndClampBindingsNameTheirRowsAndApplyTheirRules)
{
    ParticleSystem* system = MakeSystem();
    const VelocityModulePropertyBindings velocity;
    const ForceModulePropertyBindings force;
    const ClampVelocityModulePropertyBindings clamp;
    ParticleSystemPropertyBindings table(kMemTempAlloc);
    velocity.RegisterBindings(table);
    force.RegisterBindings(table);
    clamp.RegisterBindings(table);
    EXPECT_EQ(table.size(), 9u + 8u + 12u);
    ParticleSystemModules& m = system->GetModules();
    // Unclamped velocity scalars; the speed modifier rows.
    velocity.SetValue(*system, 3, -7.0f);
    EXPECT_EQ(m.velocity.y.scalar, -7.0f);
    velocity.SetValue(*system, 8, 0.25f);
    EXPECT_EQ(m.velocity.speedModifier.minScalar, 0.25f);
    EXPECT_EQ(velocity.GetValue(*system, 8), 0.25f);
    // Rows without limits still refuse NaN and store 0, since a NaN would spread into the particle
    // positions.
    velocity.SetValue(*system, 1, NAN);
    EXPECT_EQ(m.velocity.x.scalar, 0.0f);
    // Force: randomizePerFrame is a bool row.
    force.SetValue(*system, 7, 1.0f);
    EXPECT_TRUE(m.force.randomizePerFrame);
    force.SetValue(*system, 6, -3.0f);
    EXPECT_EQ(m.force.z.minScalar, -3.0f);
    // Limits are non-negative, dampen within [0, 1], drag within [0, 100000].
    clamp.SetValue(*system, 7, -2.0f);
    EXPECT_EQ(m.clampVelocity.magnitude.scalar, 0.0f);
    clamp.SetValue(*system, 9, 4.0f);
    EXPECT_EQ(m.clampVelocity.dampen, 1.0f);
    clamp.SetValue(*system, 10, 1e9f);
    EXPECT_EQ(m.clampVelocity.drag.scalar, 100000.0f);
    EXPECT_EQ(clamp.GetValue(*system, 10), 100000.0f);
    // Row 12 is one past the last of the twelve and reads as 0.
    EXPECT_EQ(clamp.GetValue(*system, 12), 0.0f);
}

// ---- the step ------------------------------------------------------------------------------------

namespace
{
class VelocityStepFixture : public ParticleSystemFixture
{
public:
    // Gives eight particles with velocity 1 along x. Emission is off so that no others join them
    // during a step, and the velocities are written after Emit because the particles do not exist
    // before it.
    ParticleSystem* MakeStepping()
    {
        ParticleSystem* system = MakeSystem("Mover");
        system->GetModules().emission.enabled = false;
        system->GetModules().shape.enabled = false;
        system->Play(false);
        Emit(*system, 8);
        for (size_t i = 0; i < 8; ++i)
            system->GetParticles().velocity[0][i] = 1.0f;
        return system;
    }
    // Runs one step by hand: allocate the update data, prepare it, update and free it. A failed
    // assertion leaves Step but not the calling test, which would go on with particles that have
    // not moved.
    static void Step(ParticleSystem& system, float dt)
    {
        ParticleSystemUpdateData* data = ParticleSystem::NewUpdateData();
        ASSERT_NE(data, nullptr);
        system.PrepareUpdate(*data);
        // Lies well above the 0.1 s that the tests pass, so the cap does not come into play.
        data->maximumParticleTimestep = 1.0f;
        ParticleSystem::Update(*data, 0, 0, dt);
        ParticleSystem::FreeUpdateData(data);
    }
};
} // namespace

TEST_F(VelocityStepFixture, TheStepMovesByVelocityPlusCurvesTimesTheSpeedModifier)
{
    // The move is (velocity + curves) × modifier × dt, for example (1, 2, 0) × 1 × 0.1 = (0.1,
    // 0.2, 0). A constant modifier of 1 changes nothing, so no modifier array is expected for it.
    struct Case
    {
        const char* name;
        float curveY;
        float modifier;
        bool expectModifierArray;
        Vector3f expectMove; // over 0.1 s, velocity (1, 0, 0)
    } cases[] = {
        {"defaults move as without the module", 0.0f, 1.0f, false, {0.1f, 0, 0}},
        {"constant (0, 2, 0)", 2.0f, 1.0f, false, {0.1f, 0.2f, 0}},
        {"speed modifier 0 stops the particle", 2.0f, 0.0f, true, {0, 0, 0}},
        {"negative speed modifier reverses it", 0.0f, -1.0f, true, {-0.1f, 0, 0}},
    };
    for (const Case& c : cases)
    {
        ParticleSystem* system = MakeStepping();
        VelocityModule& m = system->GetModules().velocity;
        m.enabled = true;
        m.y.Reset(kMinMaxCurveConstant, c.curveY);
        m.speedModifier.Reset(kMinMaxCurveConstant, c.modifier);
        const ParticleSystemParticles& p = system->GetParticles();
        const float x0 = p.position[0][3];
        Step(*system, 0.1f);
        EXPECT_EQ(p.hasSpeedModifier, c.expectModifierArray) << c.name;
        EXPECT_NEAR(p.position[0][3] - x0, c.expectMove.x, 1e-5f) << c.name;
        EXPECT_NEAR(p.position[1][3], c.expectMove.y, 1e-5f) << c.name;
        // The modifier scales the movement and leaves both stored velocities as they were, even at
        // 0 or -1.
        EXPECT_EQ(p.velocity[0][3], 1.0f) << c.name;
        EXPECT_EQ(p.animatedVelocity[1][3], c.curveY) << c.name;
    }
}

TEST_F(VelocityStepFixture, ForceAndLimitRunInTheStepAfterTheVelocityCurves)
{
    ParticleSystem* system = MakeStepping();
    ParticleSystemModules& m = system->GetModules();
    m.force.enabled = true;
    m.force.x.Reset(kMinMaxCurveConstant, 100.0f);
    m.clampVelocity.enabled = true;
    // A dampen of 1 removes the whole excess within this one step, whatever its length.
    m.clampVelocity.dampen = 1.0f;
    m.clampVelocity.magnitude.Reset(kMinMaxCurveConstant, 3.0f);
    // Shows the order of the modules: limiting before the force would let the velocity end at 11,
    // as 1 is already below the limit.
    Step(*system, 0.1f);
    // 1 + 100 × 0.1 = 11, limited to 3.
    EXPECT_NEAR(system->GetParticles().velocity[0][0], 3.0f, 1e-5f);
}

// Shape emission: positions and directions per shape type (ranges checked exactly, the random
// direction by a χ² test at a fixed seed), the arc and radius modes, the direction and position
// modifiers against a reference of the draw order, alignment and rotation axes, the emission
// matrix, the legacy types, and a stored cone emitter run through the system's step.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/Modules/ParticleModuleRandom.h"
#include "Runtime/ParticleSystem/Modules/ShapeEmission.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"

namespace shape_emission_tests
{
// Runs shape emission at three levels: the four-lane math helpers alone, the shape module on a
// bare particle store, and a whole system that has been written, read back and stepped. Most tests
// go through Emitter, which seeds the generator, clears the particles and calls Start once per
// Emit, leaving the emitted directions in the velocities. The generator and the arc phases live in
// the shape module and carry over from one Emit to the next. Tests that predict random results
// therefore copy the generator before emitting, and those on the running modes move the phase
// between calls.
constexpr float kPi = 3.14159265f;

// Holds just what Start needs, with no particle system around it. The fixed seed gives two
// emitters of the same size and settings the same draws, which lets a test compare them particle
// by particle.
struct Emitter
{
    explicit Emitter(size_t n = 400)
    {
        InitializeRandomStates(shape.m_Random, 2024);
        particles.Resize(n);
    }
    // Positions and velocities cleared, then one emission call of every particle.
    void Emit(const float accumulators[2] = nullptr, const Matrix3x3f& emission = MathConstants::Identity3x3(), uint8_t flag = 1)
    {
        // Stands in when the caller passes no accumulators. Both values 0 mean the end of the
        // step, as the loop mode test shows.
        const float none[2] = {0.0f, 0.0f};
        for (int axis = 0; axis < 3; ++axis)
            for (size_t i = 0; i < particles.GetParticleCount(); ++i)
                particles.position[axis][i] = particles.velocity[axis][i] = 0.0f;
        shape.Start(state, particles, accumulators != nullptr ? accumulators : none, emission, 0, flag, particles.GetParticleCount());
    }
    Vector3f Position(size_t i) const { return Vector3f(particles.position[0][i], particles.position[1][i], particles.position[2][i]); }
    Vector3f Velocity(size_t i) const { return Vector3f(particles.velocity[0][i], particles.velocity[1][i], particles.velocity[2][i]); }
    size_t Count() const { return particles.GetParticleCount(); }
    // The angle of particle i about z, in degrees within [0, 360).
    float AngleDegrees(size_t i) const
    {
        float a = std::atan2(particles.position[1][i], particles.position[0][i]) * 180.0f / kPi;
        // A rounding error just below 0 is kept as it is instead of jumping to almost 360: -0.0005
        // stays and still matches an expected 0, while -90 becomes 270. The result can therefore
        // be as low as -0.001.
        return a < -0.001f ? a + 360.0f : a;
    }

    ShapeModule shape{kMemTempAlloc};
    ParticleSystemParticles particles{kMemTempAlloc};
    ParticleSystemState state{kMemTempAlloc};
};

// Lets a system be the root object of WriteBytes and ReadBytes by forwarding the transfer to it.
// The pointer is borrowed, so the system has to outlive the wrapper.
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

float Length(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

TEST(ShapeEmissionNumerics, ApproximationsStayCloseToTheExactFunctions)
{
    // Covers a little more than three turns on either side of 0, so the reduction of large angles
    // to one period is tested along with the approximation itself.
    for (float x = -20.0f; x <= 20.0f; x += 0.37f)
    {
        const ShapeFloat4 v = ShapeSplat(x);
        EXPECT_NEAR(ShapeSin(v)[0], std::sin(x), 2e-5f) << x;
        EXPECT_NEAR(ShapeCos(v)[0], std::cos(x), 2e-5f) << x;
        EXPECT_NEAR(ShapeAtan2(ShapeSplat(std::sin(x)), ShapeSplat(std::cos(x)))[0], std::atan2(std::sin(x), std::cos(x)), 2e-5f) << x;
    }
    for (float y = 0.01f; y <= 1.0f; y += 0.013f)
    {
        // The tolerance is relative, 0.6 percent of the root. A fixed bound wide enough for y = 1
        // would be far too loose for small y.
        EXPECT_NEAR(ShapeCubeRoot(ShapeSplat(y))[0], std::cbrt(y), 0.006f * std::cbrt(y)) << y; // a coarse polynomial
        EXPECT_NEAR(ShapeSqrt(ShapeSplat(y))[0], std::sqrt(y), 1e-6f) << y;
        EXPECT_NEAR(ShapeReciprocal(ShapeSplat(y))[0], 1.0f / y, 1e-5f / y) << y;
    }
    EXPECT_EQ(ShapeSqrt(ShapeSplat(0.0f))[0], 0.0f);
    // The low 23 bits all set give exactly 1, so a uniform draw includes its upper end. Anything
    // that maps a draw to an angle or a step has to cope with the full range, not just with values
    // below it.
    EXPECT_EQ(ShapeUniform(ShapeUInt4{0x7FFFFFu, 0u, 0xFFFFFFFFu, 1u})[0], 1.0f);
}

TEST(ShapeEmissionTypes, PositionsAndDirectionsStayWithinEachShape)
{
    // One row per shape setup. The checks are plain function pointers, so their lambdas cannot
    // capture anything: the limits inside them repeat the row's radius and scale as numbers and
    // must be changed together with the row.
    struct Case
    {
        const char* name;
        int32_t type;
        float radius, thickness, angle;
        Vector3f scale;
        // Checks one particle; returns false with the particle's index reported.
        bool (*check)(const Vector3f& p, const Vector3f& d, const ShapeModule& m);
    };
    const Case cases[] = {
        {"sphere surface", kShapeSphere, 2.0f, 0.0f, 25.0f, Vector3f(1, 1, 1),
            [](const Vector3f& p, const Vector3f& d, const ShapeModule&) {
                // On the surface the direction is the position scaled to length 1, that is,
                // straight away from the centre.
                return std::fabs(Length(p) - 2.0f) < 2e-3f && Length(d - p * (1.0f / Length(p))) < 1e-3f;
            }},
        {"full sphere keeps out of the core", kShapeSphere, 1.0f, 1.0f, 25.0f, Vector3f(1, 1, 1),
            [](const Vector3f& p, const Vector3f&, const ShapeModule&) { return Length(p) >= 0.214f && Length(p) <= 1.0001f; }},
        {"hemisphere", kShapeHemisphere, 1.0f, 1.0f, 25.0f, Vector3f(1, 1, 1),
            [](const Vector3f& p, const Vector3f& d, const ShapeModule&) { return p.z >= 0.0f && d.z >= 0.0f; }},
        {"cone leaves a hole of 0.1 r", kShapeCone, 3.0f, 1.0f, 25.0f, Vector3f(1, 1, 1),
            [](const Vector3f& p, const Vector3f& d, const ShapeModule&) {
                // With radius 3 the distance from the axis runs from 0.3 to 3, and all particles
                // start on the base disc. 0.4364 is 25 degrees in radians, rounded up slightly, so
                // no direction leans further from +z than the cone's angle.
                const float axis = std::sqrt(p.x * p.x + p.y * p.y);
                return p.z == 0.0f && axis >= 0.3f - 1e-4f && axis <= 3.0001f && std::fabs(Length(d) - 1.0f) < 1e-5f && d.z >= std::cos(0.4364f) - 1e-4f;
            }},
        {"cone of angle 0 goes along +z", kShapeCone, 1.0f, 1.0f, 0.0f, Vector3f(1, 1, 1),
            [](const Vector3f&, const Vector3f& d, const ShapeModule&) { return d.x == 0.0f && d.y == 0.0f && d.z == 1.0f; }},
        {"cone of angle 90 on the rim moves in the plane", kShapeCone, 1.0f, 0.0f, 90.0f, Vector3f(1, 1, 1),
            [](const Vector3f&, const Vector3f& d, const ShapeModule&) { return std::fabs(d.z) < 1e-5f; }},
        {"cone volume", kShapeConeVolume, 1.0f, 1.0f, 25.0f, Vector3f(1, 1, 1),
            [](const Vector3f& p, const Vector3f&, const ShapeModule&) {
                // The 5 is the length that the loop below gives to each setup but one. The
                // distance from the axis is only checked from below.
                return p.z >= 0.0f && p.z <= 5.0001f && std::sqrt(p.x * p.x + p.y * p.y) >= 0.1f - 1e-4f;
            }},
        {"cone volume of length 0 stays on the cone's disc", kShapeConeVolume, 2.0f, 1.0f, 25.0f, Vector3f(1, 1, 1),
            [](const Vector3f& p, const Vector3f&, const ShapeModule& m) {
                // Also checks the length itself, because the loop below recognises this row by its
                // radius of 2. If that radius changed, the row would silently run with length 5.
                const float axis = std::sqrt(p.x * p.x + p.y * p.y);
                return m.length == 0.0f && p.z == 0.0f && axis >= 0.2f - 1e-4f && axis <= 2.0001f;
            }},
        {"circle reaches down to 0.01", kShapeCircle, 5.0f, 1.0f, 25.0f, Vector3f(1, 1, 1),
            [](const Vector3f& p, const Vector3f& d, const ShapeModule&) {
                const float r = Length(p);
                return p.z == 0.0f && r >= 0.01f - 1e-5f && r <= 5.0001f && d.z == 0.0f;
            }},
        {"box", kShapeBox, 1.0f, 1.0f, 25.0f, Vector3f(2, 4, 6),
            [](const Vector3f& p, const Vector3f& d, const ShapeModule&) {
                // The unscaled box reaches 0.5 to each side, so the scale (2, 4, 6) gives limits
                // of 1, 2 and 3. The direction is still exactly +z, which shows that it is
                // normalized again after the scale.
                return std::fabs(p.x) <= 1.0f && std::fabs(p.y) <= 2.0f && std::fabs(p.z) <= 3.0f && d == Vector3f(0, 0, 1);
            }},
        {"box shell on one face", kShapeBoxShell, 1.0f, 1.0f, 25.0f, Vector3f(1, 1, 1),
            [](const Vector3f& p, const Vector3f& d, const ShapeModule&) {
                // Adds up how many coordinates lie exactly on a face. One is enough for the shell,
                // two make an edge and three a corner, hence the limit of 2 in the next row.
                const int onFace = (std::fabs(p.x) == 0.5f) + (std::fabs(p.y) == 0.5f) + (std::fabs(p.z) == 0.5f);
                return onFace >= 1 && d == Vector3f(0, 0, 1);
            }},
        {"box edge on one of 12 edges", kShapeBoxEdge, 1.0f, 1.0f, 25.0f, Vector3f(1, 1, 1),
            [](const Vector3f& p, const Vector3f&, const ShapeModule&) {
                return (std::fabs(p.x) == 0.5f) + (std::fabs(p.y) == 0.5f) + (std::fabs(p.z) == 0.5f) >= 2;
            }},
        {"edge", kShapeEdge, 2.0f, 1.0f, 25.0f, Vector3f(1, 1, 1),
            [](const Vector3f& p, const Vector3f& d, const ShapeModule&) {
                // The radius is half the edge's length: radius 2 spans x from -2 to 2.
                return p.y == 0.0f && p.z == 0.0f && std::fabs(p.x) <= 2.0f && d == Vector3f(0, 1, 0);
            }},
        {"donut tube", kShapeDonut, 2.0f, 1.0f, 25.0f, Vector3f(1, 1, 1),
            [](const Vector3f& p, const Vector3f& d, const ShapeModule&) {
                // Signed distance in the plane from the circle of radius 2 at the tube's centre.
                // Combined with z it gives the distance from that circle: the point (2.1, 0, 0.1)
                // has a ring of 0.1 and a tube of about 0.14, inside the 0.2 limit.
                const float ring = std::sqrt(p.x * p.x + p.y * p.y) - 2.0f;
                const float tube = std::sqrt(ring * ring + p.z * p.z);
                return tube <= 0.2f + 1e-4f && tube >= 0.01f - 1e-4f && std::fabs(Length(d) - 1.0f) < 1e-5f;
            }},
    };
    for (const Case& c : cases)
    {
        Emitter e(1000);
        e.shape.type = c.type;
        e.shape.radius.value = c.radius;
        e.shape.radiusThickness = c.thickness;
        e.shape.angle = c.angle;
        e.shape.m_Scale = c.scale;
        e.shape.length = c.type == kShapeConeVolume && c.radius == 2.0f ? 0.0f : 5.0f;
        e.Emit();
        // The range checks alone would also pass if everything sat on the outer rim. The smallest
        // distance from the centre shows that the inner part is reached as well.
        float nearest = INFINITY;
        for (size_t i = 0; i < e.Count(); ++i)
        {
            ASSERT_TRUE(c.check(e.Position(i), e.Velocity(i), e.shape))
                << c.name << " particle " << i << " at " << e.Position(i).x << " " << e.Position(i).y << " " << e.Position(i).z;
            ASSERT_NEAR(Length(e.Velocity(i)), 1.0f, 1e-5f) << c.name;
            nearest = std::min(nearest, Length(e.Position(i)));
        }
        if (c.type == kShapeCircle)
        {
            EXPECT_LT(nearest, 0.2f);
        }
        if (c.type == kShapeSphere && c.thickness == 1.0f)
        {
            EXPECT_LT(nearest, 0.3f);
        }
    }
}

TEST(ShapeEmissionModes, BurstSpreadRandomStepsLoopAndPingPong)
{
    // On a full circle the step is the arc divided by the count, since a last particle at 360
    // would cover the first: 4 particles stand 90 degrees apart. On a partial arc both ends are
    // used, so the step is the arc divided by the count less one: 3 particles on 180 degrees also
    // stand 90 apart, and 8 stand 180/7 apart. A single particle goes to 0.
    struct Spread
    {
        float arc;
        size_t count;
        std::vector<float> degrees;
    };
    for (const Spread& s : {Spread{360.0f, 4, {0, 90, 180, 270}}, Spread{180.0f, 3, {0, 90, 180}}, Spread{360.0f, 1, {0}},
             Spread{180.0f, 8, {0, 180.0f / 7, 360.0f / 7, 540.0f / 7, 720.0f / 7, 900.0f / 7, 1080.0f / 7, 180}}})
    {
        Emitter e(s.count);
        e.shape.type = kShapeCircle;
        e.shape.radiusThickness = 0.0f;
        e.shape.arc.value = s.arc;
        e.shape.arc.mode = kShapeModeBurstSpread;
        e.Emit();
        for (size_t i = 0; i < s.count; ++i)
            EXPECT_NEAR(e.AngleDegrees(i), s.degrees[i], 0.01f) << s.arc << " " << s.count << " " << i;
    }
    {
        Emitter e(3);
        e.shape.type = kShapeEdge;
        e.shape.radius.value = 1.0f;
        // The same spread along a line: three particles over x from -1 to 1 are 2 / (3 - 1) = 1
        // apart, both ends included.
        e.shape.radius.mode = kShapeModeBurstSpread;
        e.Emit();
        EXPECT_NEAR(e.Position(0).x, -1.0f, 1e-6f);
        EXPECT_NEAR(e.Position(1).x, 0.0f, 1e-6f);
        EXPECT_NEAR(e.Position(2).x, 1.0f, 1e-6f);
    }
    {
        // A spread of a quarter: only whole quarters, 360 for the largest draw.
        Emitter e(2000);
        e.shape.type = kShapeCircle;
        e.shape.arc.spread = 0.25f;
        e.Emit();
        bool seen[4] = {};
        for (size_t i = 0; i < e.Count(); ++i)
        {
            const float a = e.AngleDegrees(i);
            const float quarter = std::round(a / 90.0f);
            ASSERT_NEAR(a, quarter * 90.0f, 0.01f) << i;
            // An angle just under 360 rounds to quarter 4, which is the same place as quarter 0,
            // so the remainder folds the two together.
            seen[int(quarter) % 4] = true;
        }
        EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
        // A position cannot tell 360 degrees from 0, so the largest draw is put to the function
        // directly: 1 has to give the whole range, not wrap to 0.
        EXPECT_NEAR(RandomArcValue(ShapeSplat(1.0f), 2.0f * kPi, 0.5f * kPi)[0], 2.0f * kPi, 1e-5f);
    }
    {
        // Loop at one turn a second in steps of 0.25 s: a quarter per step; a particle born at
        // the step's start (fraction 1) gets the previous step's end.
        Emitter e(2);
        e.shape.type = kShapeCircle;
        e.shape.arc.mode = kShapeModeLoop;
        ParticleSystemMainSettings settings(kMemTempAlloc);
        settings.Reset(1);
        const float startOfStep[2] = {1.0f, 1.0f};
        const float endOfStep[2] = {0.0f, 0.0f};
        for (int step = 1; step <= 5; ++step)
        {
            // Only Update moves the phase, and the two calls after it see the same pair of
            // previous and current phase. In step 2 they give 180 for the end and 90 for the
            // start. In step 4 the end reaches 360, which reads as 0, and step 5 goes on to 90.
            e.shape.Update(settings, e.state, 0.25f);
            e.Emit(endOfStep);
            EXPECT_NEAR(e.AngleDegrees(0), std::fmod(90.0f * step, 360.0f), 0.01f) << step;
            e.Emit(startOfStep);
            EXPECT_NEAR(e.AngleDegrees(0), std::fmod(90.0f * (step - 1), 360.0f), 0.01f) << step;
        }
    }
    {
        // PingPong over a 90 degree arc: 0, up to 90, back to 0.
        Emitter e(1);
        e.shape.type = kShapeCircle;
        e.shape.arc.value = 90.0f;
        e.shape.arc.mode = kShapeModePingPong;
        const float turns[] = {0.0f, 0.125f, 0.2f, 0.375f, 0.5f};
        const float expected[] = {0.0f, 45.0f, 72.0f, 45.0f, 0.0f};
        for (int i = 0; i < 5; ++i)
        {
            // Equal phases leave nothing to interpolate within the step. The phase counts full
            // turns, not passes over the arc: 0.2 is 72 degrees, 0.25 would be the far end of the
            // 90 degree arc, and 0.375 is 135 degrees, which folds back to 45. At 0.5 the particle
            // is at the start again.
            e.shape.m_ArcPhase = e.shape.m_PreviousArcPhase = turns[i];
            e.Emit();
            EXPECT_NEAR(e.AngleDegrees(0), expected[i], 0.01f) << i;
        }
    }
    // A range of 0 gives 0 in the running modes too.
    EXPECT_EQ(ShapeLoopRangeValue(ShapeSplat(0.5f), 0.0f, 3.0f, 1.0f, 0.0f)[0], 0.0f);
    // A remainder taken by a range of 0 would be NaN, which is equal to nothing and would fail
    // here.
    EXPECT_EQ(ShapePingPongRangeValue(ShapeSplat(0.5f), 0.0f, 3.0f, 1.0f, 0.0f)[0], 0.0f);
}

// The number of 26 equal-area direction bins a unit vector falls in: 13 bands of equal height in
// z, each split into two halves of longitude.
int DirectionBin(const Vector3f& d)
{
    // Bands of equal height cut a sphere into equal areas, so uniform directions fill the bins
    // evenly. z = 0 gives 6.5 and thus band 6, while z = 1 gives 13, one past the end, and is
    // pulled back to 12.
    const int band = std::min(12, std::max(0, int((d.z + 1.0f) * 0.5f * 13.0f)));
    return band * 2 + (d.y >= 0.0f ? 0 : 1);
}

TEST(ShapeEmissionModifiers, RandomAndSphericalDirectionsAndRandomPositions)
{
    {
        // Fully random directions are uniform on the sphere.
        Emitter e(26000);
        e.shape.type = kShapeBox;
        e.shape.randomDirectionAmount = 1.0f;
        e.Emit();
        // 26000 particles over 26 equal bins make the 1000 expected in each. The seed is fixed, so
        // the sum does not vary from run to run.
        double counts[26] = {};
        for (size_t i = 0; i < e.Count(); ++i)
            counts[DirectionBin(e.Velocity(i))] += 1.0;
        double chi2 = 0.0;
        for (double c : counts)
            chi2 += (c - 1000.0) * (c - 1000.0) / 1000.0;
        EXPECT_LT(chi2, 52.62); // 25 degrees of freedom, p = 0.001
    }
    // Half random, a stretched shape and a position kick, against the draws taken in order: the
    // box's three, two for the direction, two for the position.
    Emitter e(8);
    e.shape.type = kShapeBox;
    e.shape.randomDirectionAmount = 0.5f;
    e.shape.randomPositionAmount = 2.0f;
    e.shape.m_Scale = Vector3f(1.0f, 1.0f, 4.0f);
    // Copied before Emit, because emitting advances the module's generator. The copy then replays
    // the same draws for the reference.
    ParticleRandom4 reference = e.shape.m_Random;
    e.Emit();
    // Each draw yields four floats, one for each of four neighbouring particles. All seven draws
    // of one group come before the first draw of the next, so the order of the loops here is part
    // of what is tested.
    for (size_t g = 0; g < e.Count(); g += 4)
    {
        float u[7][4];
        for (auto& draw : u)
            GetParticleRandomFloats4(reference, draw);
        for (size_t i = 0; i < 4; ++i)
        {
            const Vector3f box(0.5f - u[0][i], 0.5f - u[1][i], 0.5f - u[2][i]);
            auto unit = [](float a, float b) {
                // Rounding can push 1 - z * z slightly below 0 near the poles, where the square
                // root would be NaN without the lower limit.
                const float z = 1.0f - 2.0f * a, psi = 6.2831855f * b, r = std::sqrt(std::max(0.0f, 1.0f - z * z));
                return Vector3f(r * std::cos(psi), r * std::sin(psi), z);
            };
            const Vector3f v = unit(u[3][i], u[4][i]);
            const Vector3f kick = unit(u[5][i], u[6][i]);
            // The kick is added before the scale and so is stretched with the shape: a box z of
            // 0.25 and a kick z of 0.5 make 0.25 + 1 = 1.25 locally and 5 after the scale of 4.
            const Vector3f local = box + kick * 2.0f;
            const Vector3f p = e.Position(g + i);
            EXPECT_NEAR(p.x, local.x, 1e-4f);
            EXPECT_NEAR(p.y, local.y, 1e-4f);
            EXPECT_NEAR(p.z, local.z * 4.0f, 1e-4f);
            // The average of +z and the random vector, scaled, normalized after the transform.
            Vector3f d = (Vector3f(0, 0, 1) + v) * 0.5f;
            // With v = (1, 0, 0) the average is (0.5, 0, 0.5), the scale makes it (0.5, 0, 2), and
            // normalizing gives about (0.24, 0, 0.97). Normalizing before the scale would not give
            // a unit vector.
            d.z *= 4.0f;
            d = d * (1.0f / Length(d));
            EXPECT_NEAR(Length(e.Velocity(g + i) - d), 0.0f, 2e-4f) << g + i;
        }
    }
    {
        Emitter s(64);
        s.shape.type = kShapeBox;
        s.shape.sphericalDirectionAmount = 1.0f;
        s.Emit();
        for (size_t i = 0; i < s.Count(); ++i)
        {
            const Vector3f p = s.Position(i);
            // At the full amount the box's own +z is gone and each particle moves straight away
            // from the centre.
            EXPECT_NEAR(Length(s.Velocity(i) - p * (1.0f / Length(p))), 0.0f, 1e-4f) << i;
        }
    }
}

TEST(ShapeEmissionModifiers, AlignmentAxesAndTheEmissionMatrix)
{
    // Pitch and yaw are the expected additions, in radians, to the first two rotation axes. The
    // index picks the particle whose direction is the named one: with four particles spread over
    // the full arc, particle 0 of the flat cone points along +x and particle 3, at 270 degrees,
    // along -y.
    struct Align
    {
        const char* name;
        int32_t type;
        float angle;
        size_t count;
        size_t index;
        float pitch, yaw;
    };
    const Align cases[] = {
        {"+z", kShapeBox, 0.0f, 4, 0, 0.0f, kPi},
        {"+x", kShapeCone, 90.0f, 4, 0, 0.0f, kPi / 2},
        {"-y", kShapeCone, 90.0f, 4, 3, kPi / 2, kPi / 2},
        {"+y", kShapeEdge, 0.0f, 4, 0, -kPi / 2, -kPi / 2},
    };
    for (const Align& c : cases)
    {
        Emitter e(c.count);
        e.particles.Ensure3DRotation();
        e.shape.type = c.type;
        e.shape.angle = c.angle;
        // The 90 degree cone sends particles out flat when they start on the rim, so thickness 0
        // is needed for the named directions.
        e.shape.radiusThickness = 0.0f;
        e.shape.arc.mode = kShapeModeBurstSpread;
        e.shape.alignToDirection = true;
        // A start value other than 0 shows that the alignment is added to the rotation instead of
        // replacing it.
        for (size_t i = 0; i < e.Count(); ++i)
            e.particles.rotation[0][i] = e.particles.rotation[1][i] = 0.25f; // the main module's start rotation
        e.Emit();
        EXPECT_NEAR(e.particles.rotation[0][c.index], 0.25f + c.pitch, 1e-4f) << c.name;
        EXPECT_NEAR(e.particles.rotation[1][c.index], 0.25f + c.yaw, 1e-4f) << c.name;
    }
    {
        // No offset and a direction along +z: the axis falls back to +y; flag 0 leaves it.
        Emitter e(4);
        e.particles.EnsureRotationAxis();
        e.shape.type = kShapeBox;
        e.shape.m_Scale = Vector3f(0.0f, 0.0f, 0.0f);
        e.Emit();
        EXPECT_EQ(Vector3f(e.particles.rotationAxis[0][0], e.particles.rotationAxis[1][0], e.particles.rotationAxis[2][0]), Vector3f(0, 1, 0));
        // A component of a unit axis can never be 7, so any write to the axis would be noticed in
        // the next call.
        e.particles.rotationAxis[0][1] = 7.0f;
        e.Emit(nullptr, MathConstants::Identity3x3(), 0);
        EXPECT_EQ(e.particles.rotationAxis[0][1], 7.0f);
        // A scale of 0 still gives unit directions.
        for (size_t i = 0; i < e.Count(); ++i)
            EXPECT_EQ(e.Velocity(i), Vector3f(0, 0, 1));
    }
    {
        // World space: the emission matrix turns offsets and directions (90 degrees about y).
        Emitter local(4), world(4);
        // Both emitters have the same seed and settings and so place the same particles; the
        // matrix is the only difference between them.
        for (Emitter* e : {&local, &world})
        {
            e->shape.type = kShapeEdge;
            e->shape.m_Rotation = Vector3f(90.0f, 0.0f, 0.0f); // the edge's +y turned to +z
        }
        Matrix3x3f turn = MathConstants::Identity3x3();
        // This turn maps (x, y, z) to (z, y, -x), so +z becomes +x. The edge lies along x, which
        // makes the check of w.z against -l.x the one that sees real offsets.
        turn.Get(0, 0) = 0.0f, turn.Get(0, 2) = 1.0f, turn.Get(2, 0) = -1.0f, turn.Get(2, 2) = 0.0f;
        local.Emit();
        world.Emit(nullptr, turn);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(Length(local.Velocity(i) - Vector3f(0, 0, 1)), 0.0f, 1e-5f);
            EXPECT_NEAR(Length(world.Velocity(i) - Vector3f(1, 0, 0)), 0.0f, 1e-5f);
            const Vector3f l = local.Position(i), w = world.Position(i);
            EXPECT_NEAR(w.x, l.z, 1e-5f);
            EXPECT_NEAR(w.z, -l.x, 1e-5f);
        }
    }
}

TEST(ShapeEmissionTypes, NoShapeGivesAZeroLengthStartDirection)
{
    // A shape squashed to nothing and every modifier at once: directions are still unit ones.
    for (int32_t type : {0, 2, 4, 5, 8, 10, 12, 15, 16, 17})
        for (int modifiers = 0; modifiers < 2; ++modifiers)
        {
            Emitter e(8);
            e.shape.type = type;
            e.shape.m_Scale = Vector3f(0.0f, 0.0f, 0.0f);
            e.shape.angle = 0.0f;
            // With the scale at 0 the particles have no offset, so the spherical modifier has no
            // outward direction to take from the position. Blending in a random direction on top
            // must not break the unit length either.
            if (modifiers != 0)
            {
                e.shape.sphericalDirectionAmount = 1.0f;
                e.shape.randomDirectionAmount = 0.5f;
            }
            e.Emit();
            for (size_t i = 0; i < e.Count(); ++i)
                EXPECT_NEAR(Length(e.Velocity(i)), 1.0f, 1e-5f) << type << " " << modifiers << " " << i;
        }
}

TEST(ShapeEmissionTypes, LegacyAndMeshTypesPlaceNothingAndDrawNothing)
{
    // Together with the list in the test above, these are all the type numbers from 0 to 17, each
    // in exactly one list.
    for (int32_t type : {1, 3, 6, 7, 9, 11, 13, 14})
    {
        Emitter e(8);
        e.shape.type = type;
        const ParticleRandom4 before = e.shape.m_Random;
        // Filled in by hand because Emit would clear the velocities to 0. With +z as the starting
        // value, the checks below show that Start leaves it alone.
        for (size_t i = 0; i < e.Count(); ++i)
            for (int axis = 0; axis < 3; ++axis)
            {
                e.particles.position[axis][i] = 0.0f;
                e.particles.velocity[axis][i] = axis == 2 ? 1.0f : 0.0f;
            }
        const float none[2] = {0.0f, 0.0f};
        e.shape.Start(e.state, e.particles, none, MathConstants::Identity3x3(), 0, 1, e.Count());
        // Compares the whole generator state, so even one unused draw would be caught. Such a draw
        // would shift the random sequence of everything emitted afterwards.
        EXPECT_EQ(std::memcmp(&before, &e.shape.m_Random, sizeof(before)), 0) << type;
        for (size_t i = 0; i < e.Count(); ++i)
        {
            EXPECT_EQ(e.Position(i), Vector3f(0, 0, 0)) << type;
            EXPECT_EQ(e.Velocity(i), Vector3f(0, 0, 1)) << type;
        }
    }
}

TEST_F(ParticleSystemFixture, AStoredConeBurstIsSpreadOverItsArcByTheStep)
{
    ParticleSystem* source = MakeSystem("Source");
    ParticleSystemModules& m = source->GetModules();
    // With no continuous rate, the single burst of 8 is the only source of particles. The start
    // speed of 0 keeps them where the shape put them while the step runs.
    m.emission.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    m.emission.m_BurstCount = 1;
    m.emission.bursts[0].countCurve.Reset(kMinMaxCurveConstant, 8.0f);
    m.initial.startSpeed.Reset(kMinMaxCurveConstant, 0.0f);
    m.shape.type = kShapeCone;
    m.shape.radius.value = 2.0f;
    m.shape.radiusThickness = 0.0f;
    m.shape.arc.value = 180.0f;
    m.shape.arc.mode = kShapeModeBurstSpread;
    SystemRoot from{source};
    const std::vector<uint8_t> bytes = WriteBytes(from);
    ParticleSystem* system = MakeSystem("Loaded");
    SystemRoot to{system};
    ReadBytes<BinaryReadTransfer>(bytes, to);
    // Checked before playing, so a mode lost in the stored data is told apart from a fault in the
    // emission.
    ASSERT_EQ(system->GetModules().shape.arc.mode, kShapeModeBurstSpread);
    system->Play(false);
    system->UpdateNow(0, 0.02f);
    ASSERT_EQ(system->GetParticleCount(), 8u);
    for (size_t k = 0; k < 8; ++k)
    {
        const ParticleSystemParticles& p = system->GetParticles();
        const float angle = std::atan2(p.position[1][k], p.position[0][k]);
        // Eight particles on a 180 degree arc use both ends, so they are pi / 7 apart: k = 0 lies
        // on +x and k = 7 on -x. With thickness 0 they all sit on the rim, at radius 2.
        EXPECT_NEAR(angle, kPi * float(k) / 7.0f, 1e-4f) << k;
        EXPECT_NEAR(std::sqrt(p.position[0][k] * p.position[0][k] + p.position[1][k] * p.position[1][k]), 2.0f, 1e-4f) << k;
    }
}
} // namespace shape_emission_tests

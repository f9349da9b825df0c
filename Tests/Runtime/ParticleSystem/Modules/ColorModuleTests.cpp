// The colour modules: the two 8-bit products, the bulk path against the one-particle path, the
// per-mode results, the speed range's time and its stored and set rules, and the bindings.
#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"

namespace color_module_tests
{
// Checks two modules that multiply particle colours in place by a gradient, one sampled by age and
// the other by speed. ColorParticles builds the particle arrays and white start colours, a test
// sets up a module's gradient, and UpdateColors runs over the whole set. Record then rebuilds one
// particle in the form that UpdateSingleParticleColor takes, so that the two paths can be held
// against one another. Because the products overwrite their input, a comparison has to start both
// paths from the same colour. The speed range is also followed through its scale and offset, a
// byte round trip by way of SpeedRoot, and the property rows of a live system.
constexpr ColorRGBA32 kWhite32(255, 255, 255, 255);

// Particles with given ages (percent) and speeds along x, seeds 1000 + i, white colours.
struct ColorParticles
{
    // The number of ages sets the number of particles. A shorter speeds list leaves the remaining
    // particles at rest.
    explicit ColorParticles(const std::vector<float>& ages, const std::vector<float>& speeds = {})
    {
        p.Resize(ages.size());
        for (size_t i = 0; i < ages.size(); ++i)
        {
            // All three axes are written, so no velocity depends on what Resize leaves in the
            // arrays.
            for (int axis = 0; axis < 3; ++axis)
                p.velocity[axis][i] = p.animatedVelocity[axis][i] = 0.0f;
            if (i < speeds.size())
            {
                // A quarter of the speed goes to velocity and the rest to animatedVelocity, so the
                // right speed comes out only when the two are added: speed 4 is stored as 1 and 3.
                p.velocity[0][i] = speeds[i] * 0.25f;
                p.animatedVelocity[0][i] = speeds[i] * 0.75f;
            }
            p.agePercent[i] = ages[i];
            // Seeds depend on the index alone: 1000, 8919, 16838 and so on. Two instances of the
            // same size therefore hold the same seeds, which the random blend test needs.
            p.randomSeed[i] = 1000u + uint32_t(i) * 7919u;
            // Has to agree with the startLifetime of 1 that Record fills in, or the two paths
            // would see different lifetimes.
            p.invStartLifetime[i] = 1.0f;
        }
        colors.assign(ages.size(), kWhite32);
    }
    ScriptParticle Record(size_t i) const
    {
        ScriptParticle r{};
        for (int axis = 0; axis < 3; ++axis)
        {
            r.velocity[axis] = p.velocity[axis][i];
            r.animatedVelocity[axis] = p.animatedVelocity[axis][i];
        }
        r.randomSeed = p.randomSeed[i];
        r.startLifetime = 1.0f;
        // Turns the age back into remaining time, so age 37 becomes about 0.63. The float rounding
        // here can move the sampled time slightly away from that of the bulk path.
        r.remainingLifetime = 1.0f - p.agePercent[i] * 0.01f;
        return r;
    }
    ParticleSystemParticles p{kMemTempAlloc};
    std::vector<ColorRGBA32> colors;
};

// Alpha is set to 1 at both ends, so a test that needs another alpha has to replace the alpha keys
// after this call. The mode is overwritten too, which returns a stepping gradient to blending when
// the argument is left out.
void SetGradient(Gradient& g, std::initializer_list<GradientColorKey> keys, int mode = kGradientModeBlend)
{
    std::vector<GradientColorKey> list(keys);
    g.SetColorKeys(list.data(), int(list.size()));
    const GradientAlphaKey alpha[2] = {{1.0f, 0.0f}, {1.0f, 1.0f}};
    g.SetAlphaKeys(alpha, 2);
    g.m_Mode = mode;
}

// Gives the largest difference over the four channels. The 8-bit values are promoted to int before
// the subtraction, so 3 - 250 is -247 and counts as 247 instead of wrapping.
int ChannelDistance(ColorRGBA32 a, ColorRGBA32 b)
{
    return std::max(std::max(std::abs(a.r - b.r), std::abs(a.g - b.g)), std::max(std::abs(a.b - b.b), std::abs(a.a - b.a)));
}

TEST(ColorModuleProducts, ExactProductRoundsEveryPairAndTheFastProductKeepsItsEnds)
{
    // Covers all 65536 pairs. A quotient by 255 can't end in exactly one half, because 255 is odd,
    // so the rule for rounding halves plays no part: 128 × 128 / 255 is 64.25 and gives 64. ASSERT
    // stops at the first wrong pair.
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t b = 0; b < 256; ++b)
            ASSERT_EQ(MultiplyColorChannelExact(a, b), uint8_t(std::lround(double(a) * double(b) / 255.0))) << a << " " << b;
    // The fast product is held to its two ends, factor 255 as identity and factor 0 as zero.
    // Values in between are left open here, and the path comparison below allows for them with a
    // tolerance.
    for (uint32_t p = 0; p < 256; ++p)
    {
        EXPECT_EQ(MultiplyColorChannelFast(p, 255), p);
        EXPECT_EQ(MultiplyColorChannelFast(p, 0), 0);
    }
}

TEST(ColorModuleUpdate, BulkAndOneParticlePathsAgreeWithinTwoUnits)
{
    std::vector<float> ages;
    for (int i = 0; i < 101; ++i)
        ages.push_back(float(i));
    ColorModule module(kMemTempAlloc);
    module.Reset();
    module.enabled = true;
    for (int mode : {kGradientModeBlend, kGradientModeFixed})
    {
        // The middle key at 0.37 falls exactly on the whole age 37, which is why stepping mode
        // needs the exception below.
        SetGradient(*module.gradient.GetMaxGradient(),
            {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0.2f, 0.9f, 0.4f, 1), 0.37f}, {ColorRGBAf(0, 0.1f, 1, 1), 1.0f}}, mode);
        ColorParticles f(ages);
        // A start colour other than white brings the rounding of the products into the comparison,
        // not just the gradient sampling.
        for (ColorRGBA32& c : f.colors)
            c = ColorRGBA32(200, 180, 90, 255);
        module.UpdateColors(f.p, f.colors.data());
        for (size_t i = 0; i < ages.size(); ++i)
        {
            // In stepping mode this leaves out ages 0, 36, 37 and 38. In blend mode all 101 ages
            // are compared.
            if (mode == kGradientModeFixed && (std::fabs(ages[i] - 37.0f) < 1.5f || ages[i] == 0.0f))
                continue; // exactly at a key the step may fall on either side in the two paths
            // Made anew for each particle, since the call multiplies the colour it is given.
            ColorRGBA32 one(200, 180, 90, 255);
            module.UpdateSingleParticleColor(f.Record(i), one);
            EXPECT_LE(ChannelDistance(one, f.colors[i]), 2) << "mode " << mode << " age " << ages[i];
        }
    }
}

TEST(ColorModuleUpdate, ModesGiveTheirColours)
{
    // Seven particles are not a multiple of four, so work done in groups of four ends in a partial
    // group. The ages are also out of order.
    const std::vector<float> ages = {0.0f, 12.0f, 50.0f, 77.0f, 100.0f, 33.0f, 61.0f};
    struct Case
    {
        const char* name;
        MinMaxGradientState mode;
        ColorRGBAf colour; // maxColor (and minColor for two colours)
        // A case with both flags false would run the module and check nothing.
        bool expectUnchanged;
        bool expectZero;
    } cases[] = {
        {"white colour", kMinMaxGradientColor, ColorRGBAf(1, 1, 1, 1), true, false},
        {"black colour", kMinMaxGradientColor, ColorRGBAf(0, 0, 0, 0), false, true},
        {"white gradient", kMinMaxGradientGradient, ColorRGBAf(1, 1, 1, 1), true, false},
        {"two white colours", kMinMaxGradientTwoColors, ColorRGBAf(1, 1, 1, 1), true, false},
        {"two black colours", kMinMaxGradientTwoColors, ColorRGBAf(0, 0, 0, 0), false, true},
        {"two white gradients", kMinMaxGradientTwoGradients, ColorRGBAf(1, 1, 1, 1), true, false},
        {"random white colour", kMinMaxGradientRandomColor, ColorRGBAf(1, 1, 1, 1), true, false},
    };
    for (const Case& c : cases)
    {
        ColorModule module(kMemTempAlloc);
        module.Reset();
        module.gradient.SetMode(c.mode);
        // Equal ends make the blended result independent of the random draw, so the two-colour
        // rows can expect exact values. The gradient rows set no keys of their own and rely on
        // Reset leaving white gradients.
        module.gradient.minColor = module.gradient.maxColor = c.colour;
        ColorParticles f(ages);
        for (ColorRGBA32& colour : f.colors)
            colour = ColorRGBA32(10, 128, 201, 255);
        module.UpdateColors(f.p, f.colors.data());
        for (size_t i = 0; i < ages.size(); ++i)
        {
            ColorRGBA32 one(10, 128, 201, 255);
            module.UpdateSingleParticleColor(f.Record(i), one);
            if (c.expectUnchanged)
            {
                // Compared exactly, with no tolerance: a white factor must leave 10, 128 and 201
                // as they were on both paths.
                EXPECT_EQ(f.colors[i], ColorRGBA32(10, 128, 201, 255)) << c.name << " " << i;
                EXPECT_EQ(one, ColorRGBA32(10, 128, 201, 255)) << c.name << " " << i;
            }
            if (c.expectZero)
            {
                // Alpha is part of the comparison, so a black factor has to clear it as well.
                EXPECT_EQ(f.colors[i], ColorRGBA32(0, 0, 0, 0)) << c.name << " " << i;
                EXPECT_EQ(one, ColorRGBA32(0, 0, 0, 0)) << c.name << " " << i;
            }
        }
    }
    // A black gradient gives 0 in every channel.
    ColorModule black(kMemTempAlloc);
    black.Reset();
    SetGradient(*black.gradient.GetMaxGradient(), {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 0, 1), 1.0f}});
    // SetGradient has just put alpha at 1, so these keys must come after it, or alpha would stay
    // at 255 and the comparison with zero would fail.
    const GradientAlphaKey clear[2] = {{0.0f, 0.0f}, {0.0f, 1.0f}};
    black.gradient.GetMaxGradient()->SetAlphaKeys(clear, 2);
    ColorParticles f(ages);
    black.UpdateColors(f.p, f.colors.data());
    for (ColorRGBA32 c : f.colors)
        EXPECT_EQ(c, ColorRGBA32(0, 0, 0, 0));
}

TEST(ColorModuleUpdate, RandomBlendsStayPerParticleAndTheTwoModulesDrawApart)
{
    // One age for all 64 particles, so differences between their colours can come only from the
    // seeds.
    std::vector<float> ages(64, 40.0f);
    ColorModule lifetime(kMemTempAlloc);
    ColorBySpeedModule speed(kMemTempAlloc);
    lifetime.Reset();
    speed.Reset();
    // With black and white as the two ends, the grey level of a particle shows its blend directly.
    for (MinMaxGradient* g : {&lifetime.gradient, &speed.gradient})
    {
        g->SetMode(kMinMaxGradientTwoColors);
        g->minColor = ColorRGBAf(0, 0, 0, 1);
        g->maxColor = ColorRGBAf(1, 1, 1, 1);
    }
    ColorParticles a(ages), b(ages), c(ages);
    lifetime.UpdateColors(a.p, a.colors.data());
    ages[0] = 90.0f; // another frame: the age changes, the blend does not
    ColorParticles later(ages);
    lifetime.UpdateColors(later.p, later.colors.data());
    // The seeds are the same as in the lifetime run, so a differing colour means that the two
    // modules draw different blends from one seed.
    speed.UpdateColors(c.p, c.colors.data());
    int differentParticles = 0, differentModules = 0;
    for (size_t i = 0; i < a.colors.size(); ++i)
    {
        EXPECT_EQ(a.colors[i], later.colors[i]) << i;
        // Adds 1 for a differing colour. Particle 0 is compared with itself, so this count can
        // reach 63 and the next one 64.
        differentParticles += a.colors[i] != a.colors[0];
        differentModules += a.colors[i] != c.colors[i];
    }
    // The bound is below the maximum because two different blends can still round to the same
    // 8-bit grey.
    EXPECT_GT(differentParticles, 50);
    EXPECT_GT(differentModules, 50);

    // Mode 3 the same way: one blend per particle across calls.
    lifetime.gradient.SetMode(kMinMaxGradientTwoGradients);
    // Black goes into the min gradient alone, and the max gradient stays as Reset left it.
    SetGradient(*lifetime.gradient.GetMinGradient(), {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 0, 1), 1.0f}});
    ColorParticles m1(ages), m2(ages);
    lifetime.UpdateColors(m1.p, m1.colors.data());
    lifetime.UpdateColors(m2.p, m2.colors.data());
    for (size_t i = 0; i < m1.colors.size(); ++i)
        EXPECT_EQ(m1.colors[i], m2.colors[i]) << i;
}

TEST(ColorModuleUpdate, BothModulesMultiplyWithSeparateRounding)
{
    ColorModule lifetime(kMemTempAlloc);
    ColorBySpeedModule speed(kMemTempAlloc);
    lifetime.Reset();
    speed.Reset();
    lifetime.gradient.SetMode(kMinMaxGradientColor);
    lifetime.gradient.maxColor = ColorRGBAf(0.5f, 0.3f, 0.9f, 1.0f);
    speed.gradient.SetMode(kMinMaxGradientColor);
    speed.gradient.maxColor = ColorRGBAf(0.7f, 0.5f, 0.2f, 0.6f);
    ColorParticles f({10.0f, 20.0f, 30.0f, 40.0f, 50.0f});
    for (ColorRGBA32& c : f.colors)
        c = ColorRGBA32(201, 77, 255, 133);
    lifetime.UpdateColors(f.p, f.colors.data());
    // Works on the colours already rounded by the lifetime module, so the order of the two calls
    // must match the nesting of the expected product.
    speed.UpdateColors(f.p, f.colors.data());
    // Rounds after each factor instead of multiplying the two module colours first. For alpha, 133
    // × 255 / 255 stays 133, then 133 × 153 / 255 is 79.8 and gives 80.
    const ColorRGBA32 expected =
        MultiplyColor32Exact(MultiplyColor32Exact(ColorRGBA32(201, 77, 255, 133), ColorRGBA32(lifetime.gradient.maxColor)),
            ColorRGBA32(speed.gradient.maxColor));
    for (ColorRGBA32 c : f.colors)
        EXPECT_EQ(c, expected);
}

TEST(ColorModuleUpdate, SteppingGradientsGiveOnlyPreparedEntriesAndOneColourKeysGiveThatColour)
{
    std::vector<float> ages;
    for (int i = 0; i <= 100; ++i)
        ages.push_back(float(i));
    ColorModule module(kMemTempAlloc);
    module.Reset();
    Gradient& g = *module.gradient.GetMaxGradient();
    SetGradient(g, {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 1, 0, 1), 0.3f}, {ColorRGBAf(0, 0, 1, 1), 0.8f}}, kGradientModeFixed);
    // Built from the same gradient as the module's, so its entries are the colours that a stepping
    // result may take. The particles start white, so the product is the entry itself.
    OptimizedGradient table;
    OptimizedGradient::Build(g, table);
    ColorParticles f(ages);
    module.UpdateColors(f.p, f.colors.data());
    for (size_t i = 0; i < ages.size(); ++i)
    {
        bool found = false;
        for (int j = 0; j < table.count; ++j)
            found |= f.colors[i] == table.colors[j];
        EXPECT_TRUE(found) << ages[i];
    }
    // Also switches the gradient back to blending. Blending between equal keys must not drift, so
    // all ages give exactly 51, 153, 102.
    SetGradient(g, {{ColorRGBAf(0.2f, 0.6f, 0.4f, 1), 0.0f}, {ColorRGBAf(0.2f, 0.6f, 0.4f, 1), 1.0f}});
    ColorParticles same(ages);
    module.UpdateColors(same.p, same.colors.data());
    for (ColorRGBA32 c : same.colors)
        EXPECT_EQ(c, ColorRGBA32(ColorRGBAf(0.2f, 0.6f, 0.4f, 1)));
}

TEST(ColorModuleUpdate, OneParticleWithStartLifetimeZeroUsesTimeZero)
{
    ColorModule module(kMemTempAlloc);
    module.Reset();
    SetGradient(*module.gradient.GetMaxGradient(), {{ColorRGBAf(0.4f, 0.4f, 0.4f, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}});
    ScriptParticle r{};
    r.startLifetime = 0.0f;
    // More time remains than the start lifetime of 0, so a plain quotient would divide by zero.
    // Time 0 is expected instead, which samples the first key: 0.4 × 255 = 102.
    r.remainingLifetime = 3.0f;
    ColorRGBA32 c = kWhite32;
    // The colour starts white, so the returned colour and the one written back must be equal.
    const ColorRGBA32 g = module.UpdateSingleParticleColor(r, c);
    EXPECT_EQ(g, ColorRGBA32(102, 102, 102, 255));
    EXPECT_EQ(c, ColorRGBA32(102, 102, 102, 255));
}

// The speed time: speed × scale + offset, clamped, by range.
TEST(ColorBySpeedModule, SpeedRangeTimes)
{
    // A falling range gives a negative scale: 2 to 1 has scale -1 and offset 2, so speed 1.5 gives
    // 0.5. An empty range acts as a steep ramp from its speed: 5.1 × 5 - 25 = 0.5.
    struct Case
    {
        Vector2f range;
        float speed;
        float time;
    } cases[] = {
        {{0.0f, 0.0f}, 3.0f, 0.0f}, // scale 0, offset 0
        {{5.0f, 5.0f}, 5.0f, 0.0f}, // scale 5, offset −25
        {{5.0f, 5.0f}, 5.1f, 0.5f},
        {{5.0f, 5.0f}, 5.2f, 1.0f},
        {{2.0f, 1.0f}, 1.0f, 1.0f}, // falling
        {{2.0f, 1.0f}, 1.5f, 0.5f},
        {{2.0f, 1.0f}, 2.0f, 0.0f},
        {{2.0f, 1.0f}, 0.0f, 1.0f}, // at rest: clamp(offset 2)
        {{0.5f, 4.5f}, 0.0f, 0.0f}, // at rest: clamp(offset −0.125)
        {{0.0f, 4.0f}, 1.0f, 0.25f},
    };
    for (const Case& c : cases)
    {
        float scale, offset;
        SpeedRangeToScaleOffset(c.range, scale, offset);
        ColorParticles f({0.0f}, {c.speed});
        // Room for a full group of four, although one particle is passed and slot 0 alone is read.
        float t[4];
        ParticleSpeedTimes4(f.p, 0, 1, scale, offset, t);
        // A tolerance is needed because the subtraction cancels nearly equal numbers, as in 25.5 -
        // 25, and leaves the rounding error visible.
        EXPECT_NEAR(t[0], c.time, 1e-4f) << c.range.x << " " << c.range.y << " at " << c.speed;
    }
    float scale, offset;
    // A range of zero width has no reciprocal, so its finite scale and offset are checked exactly.
    SpeedRangeToScaleOffset(Vector2f(5.0f, 5.0f), scale, offset);
    EXPECT_EQ(scale, 5.0f);
    EXPECT_EQ(offset, -25.0f);

    // Through the module: a black-to-white gradient shows the time as grey.
    ColorBySpeedModule module(kMemTempAlloc);
    module.Reset();
    module.range = Vector2f(0.0f, 4.0f);
    SetGradient(*module.gradient.GetMaxGradient(), {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}});
    // On the range 0 to 4, speeds 0, 2 and 9 give times 0, 0.5 and, after clamping, 1.
    ColorParticles f({0.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 9.0f});
    module.UpdateColors(f.p, f.colors.data());
    EXPECT_EQ(f.colors[0].r, 0);
    EXPECT_NEAR(f.colors[1].r, 128, 1);
    EXPECT_EQ(f.colors[2].r, 255);
}

// Gives the module the type name and Transfer method used by the byte helpers. The constructor
// resets it, so a read starts from known values.
struct SpeedRoot
{
    ColorBySpeedModule module{kMemTempAlloc};
    SpeedRoot() { module.Reset(); }
    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        module.Transfer(transfer);
    }
};

TEST(ColorBySpeedModule, StoredNegativeAndNaNRangeComponentsReadAsZero)
{
    SpeedRoot source;
    source.module.enabled = true;
    // One bad and one good component, to show that they are corrected separately: -3 becomes 0
    // while 2.5 is kept.
    source.module.range = Vector2f(-3.0f, 2.5f);
    SpeedRoot read;
    ReadBytes<BinaryReadTransfer>(WriteBytes(source), read);
    EXPECT_TRUE(read.module.enabled);
    EXPECT_EQ(read.module.range.x, 0.0f);
    EXPECT_EQ(read.module.range.y, 2.5f);
    source.module.range = Vector2f(1.0f, NAN);
    // Reads into the same object again. It still holds 0 and 2.5 while 1 and 0 are expected, so
    // leftover values can't pass the checks.
    ReadBytes<BinaryReadTransfer>(WriteBytes(source), read);
    EXPECT_EQ(read.module.range.x, 1.0f);
    EXPECT_EQ(read.module.range.y, 0.0f);
}

using ColorModuleBindings = ParticleSystemFixture;

TEST_F(ColorModuleBindings, RowsGetAndSet)
{
    ParticleSystem* system = MakeSystem();
    const ColorModulePropertyBindings colour;
    const ColorBySpeedModulePropertyBindings speed;
    ParticleSystemPropertyBindings table(kMemTempAlloc);
    colour.RegisterBindings(table);
    speed.RegisterBindings(table);
    // Done after both sets of rows are in and before the first lookup.
    table.Sort();
    // Nine colour rows, 0 to 8, and eleven speed rows, 0 to 10.
    ASSERT_EQ(table.size(), 20u);
    EXPECT_EQ(table.Find("ColorModule.enabled")->valueType, ParticleBindingBoolType());
    EXPECT_EQ(table.Find("ColorBySpeedModule.range.y")->index, 10);

    // The flag goes by magnitude: 0.0005 is close enough to zero to count as off, while -0.5 turns
    // it on and reads back as 1.
    colour.SetValue(*system, 0, 0.0005f);
    EXPECT_FALSE(system->GetModules().color.enabled);
    colour.SetValue(*system, 0, -0.5f);
    EXPECT_TRUE(system->GetModules().color.enabled);
    EXPECT_EQ(colour.GetValue(*system, 0), 1.0f);
    colour.SetValue(*system, 7, 1.5f); // no clamping to 0..1
    EXPECT_EQ(system->GetModules().color.gradient.maxColor.b, 1.5f);
    EXPECT_EQ(colour.GetValue(*system, 7), 1.5f);
    // The four minColor channels come before the four maxColor channels: row 2 is the green of the
    // first, row 7 the blue of the second.
    colour.SetValue(*system, 2, 0.25f);
    EXPECT_EQ(system->GetModules().color.gradient.minColor.g, 0.25f);
    EXPECT_EQ(colour.GetValue(*system, 9), 0.0f);
    colour.SetValue(*system, 9, 3.0f); // outside the rows: nothing

    // Indices are local to a binding set: row 9 is range.x here, but lies past the end of the
    // colour rows.
    speed.SetValue(*system, 9, -1.0f);
    EXPECT_EQ(system->GetModules().colorBySpeed.range.x, 0.0f);
    speed.SetValue(*system, 10, 7.0f);
    EXPECT_EQ(speed.GetValue(*system, 10), 7.0f);
    // Row 10 holds 7 at this point, so reading 0 shows that NaN was turned into zero and not
    // merely ignored.
    speed.SetValue(*system, 10, NAN);
    EXPECT_EQ(speed.GetValue(*system, 10), 0.0f);
    speed.SetValue(*system, 4, 0.75f);
    EXPECT_EQ(system->GetModules().colorBySpeed.gradient.minColor.a, 0.75f);
}
} // namespace color_module_tests

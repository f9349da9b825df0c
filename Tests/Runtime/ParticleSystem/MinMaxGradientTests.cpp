// MinMaxGradient: every mode four particles at a time and in runs, the 8-bit blend of two
// colours, the four-wide gradient evaluation against numpy.interp (ParticleReference.py),
// clamping, fixed mode, lazy gradients, and the stored form with old 8-bit colours.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
Gradient TwoKeyGradient(ColorRGBAf from, ColorRGBAf to, float toTime = 1.0f, int mode = kGradientModeBlend)
{
    Gradient g;
    const GradientColorKey colors[2] = {{from, 0.0f}, {to, toTime}};
    const GradientAlphaKey alphas[2] = {{from.a, 0.0f}, {to.a, toTime}};
    g.SetColorKeys(colors, 2);
    g.SetAlphaKeys(alphas, 2);
    g.m_Mode = mode;
    return g;
}

ColorRGBA32 EvaluateOne(const MinMaxGradient& gradient, float time, float random)
{
    return gradient.Evaluate(time, random);
}

struct OldMinMaxGradient
{
    uint16_t minMaxState = kMinMaxGradientColor;
    ColorRGBA32 maxColor{255, 0, 0, 128};
    static const char* GetTypeString() { return "MinMaxGradient"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        transfer.Transfer(maxColor, "maxColor");
    }
};
} // namespace

TEST(MinMaxGradient, TwoColorsBlendInEightBitsAndNeverReachTheUpperColour)
{
    MinMaxGradient gradient(kMemDefault);
    gradient.Reset(kMinMaxGradientTwoColors);
    gradient.minColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    gradient.maxColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    struct Case
    {
        float r;
        uint8_t channel;
    };
    const Case cases[] = {{0.0f, 0}, {0.5f, 127}, {0.999f, 253}, {1.0f, 254}, {std::nanf(""), 0}};
    for (const Case& c : cases)
    {
        const ColorRGBA32 out = EvaluateOne(gradient, 0.3f, c.r);
        EXPECT_EQ(out.r, c.channel) << c.r;
        EXPECT_EQ(out.g, c.channel) << c.r;
        EXPECT_EQ(out.b, c.channel) << c.r;
        EXPECT_EQ(out.a, 255) << c.r;
    }
    // Downwards the floor goes below: 255 → 0 by r 0.5 gives 255 + floor((127 × −255 + 128) / 256).
    gradient.minColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    gradient.maxColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(EvaluateOne(gradient, 0.0f, 0.5f).r, 128);
}

TEST(MinMaxGradient, GradientModesMatchTheReferenceAndClampTheirTimes)
{
    // numpy.interp per channel over the keys (ParticleReference.py).
    MinMaxGradient gradient(kMemDefault);
    gradient.Reset(kMinMaxGradientGradient);
    Gradient& g = *gradient.GetMaxGradient();
    const GradientColorKey colors[3] = {{ColorRGBAf(1, 0, 0), 0.0f}, {ColorRGBAf(0, 1, 0), 21845.0f / 65535.0f}, {ColorRGBAf(0, 0, 1), 1.0f}};
    const GradientAlphaKey alphas[3] = {{1.0f, 0.0f}, {0.25f, 32768.0f / 65535.0f}, {0.75f, 1.0f}};
    g.SetColorKeys(colors, 3);
    g.SetAlphaKeys(alphas, 3);
    const float times[8] = {0.0f, 0.1f, 1.0f / 3.0f, 0.5f, 0.75f, 1.0f, -0.5f, 1.5f};
    const ColorRGBA32 expected[8] = {{255, 0, 0, 255}, {179, 77, 0, 217}, {0, 255, 0, 128}, {0, 191, 64, 64}, {0, 96, 159, 127},
        {0, 0, 255, 191}, {255, 0, 0, 255}, {0, 0, 255, 191}};
    const float randoms[4] = {};
    for (int block = 0; block < 2; ++block)
    {
        ColorRGBA32 out[4];
        gradient.Evaluate4<false, false>(times + 4 * block, randoms, out);
        for (int i = 0; i < 4; ++i)
        {
            const ColorRGBA32& e = expected[4 * block + i];
            const ColorRGBA32& o = out[i];
            EXPECT_TRUE(std::abs(o.r - e.r) <= 1 && std::abs(o.g - e.g) <= 1 && std::abs(o.b - e.b) <= 1 && std::abs(o.a - e.a) <= 1)
                << "time " << times[4 * block + i] << ": " << int(o.r) << " " << int(o.g) << " " << int(o.b) << " " << int(o.a);
        }
    }

    // Keys at 0 and 32768 evaluated at 1.0: the last key's colour.
    *gradient.GetMaxGradient() = TwoKeyGradient(ColorRGBAf(0, 0, 0), ColorRGBAf(1, 0, 0), 32768.0f / 65535.0f);
    EXPECT_EQ(EvaluateOne(gradient, 1.0f, 0.0f), ColorRGBA32(255, 0, 0, 255));

    // Fixed mode: red up to 0.2, blue from 0.21.
    Gradient fixed;
    const GradientColorKey steps[2] = {{ColorRGBAf(1, 0, 0), 0.2f}, {ColorRGBAf(0, 0, 1), 0.8f}};
    fixed.SetColorKeys(steps, 2);
    fixed.m_Mode = kGradientModeFixed;
    *gradient.GetMaxGradient() = fixed;
    const float fixedTimes[4] = {0.0f, 0.2f, 0.21f, 1.0f};
    ColorRGBA32 out[4];
    gradient.Evaluate4<true, false>(fixedTimes, randoms, out);
    EXPECT_EQ(out[0], ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(out[1], ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(out[2], ColorRGBA32(0, 0, 255, 255));
    EXPECT_EQ(out[3], ColorRGBA32(0, 0, 255, 255));
    gradient.Evaluate4Any(fixedTimes, randoms, out); // picks the fixed instance itself
    EXPECT_EQ(out[2], ColorRGBA32(0, 0, 255, 255));

    // Fewer than two keys: white and opaque.
    gradient.GetMaxGradient()->m_NumColorKeys = 1;
    gradient.GetMaxGradient()->m_NumAlphaKeys = 0;
    gradient.GetMaxGradient()->m_Keys[0] = ColorRGBAf(0, 0, 0, 0);
    EXPECT_EQ(EvaluateOne(gradient, 0.5f, 0.0f), ColorRGBA32(255, 255, 255, 255));
}

TEST(MinMaxGradient, RandomColorAndTwoGradientsUseTheRandomValue)
{
    MinMaxGradient gradient(kMemDefault);
    gradient.Reset(kMinMaxGradientRandomColor);
    *gradient.GetMaxGradient() = TwoKeyGradient(ColorRGBAf(0, 0, 0), ColorRGBAf(1, 1, 1));
    const ColorRGBA32 quarter = EvaluateOne(gradient, 0.9f, 0.25f);
    EXPECT_EQ(quarter, ColorRGBA32(64, 64, 64, 255));
    EXPECT_EQ(EvaluateOne(gradient, 0.0f, 1.0f), ColorRGBA32(255, 255, 255, 255)); // r may reach 1

    gradient.Reset(kMinMaxGradientTwoGradients);
    ASSERT_NE(gradient.GetMinGradientRecord(), nullptr);
    *gradient.GetMinGradient() = TwoKeyGradient(ColorRGBAf(0, 0, 0), ColorRGBAf(0, 0, 0));
    *gradient.GetMaxGradient() = TwoKeyGradient(ColorRGBAf(1, 1, 1), ColorRGBAf(1, 1, 1));
    EXPECT_EQ(EvaluateOne(gradient, 0.5f, 0.5f).r, 127);

    // Reset keeps the allocated gradients (as default gradients).
    gradient.Reset(kMinMaxGradientColor);
    ASSERT_NE(gradient.GetMinGradientRecord(), nullptr);
    ASSERT_NE(gradient.GetMaxGradientRecord(), nullptr);
    EXPECT_EQ(gradient.GetMaxGradientRecord()->m_Keys[0], ColorRGBAf(1, 1, 1, 1));
    gradient.maxColor = ColorRGBAf(0.5f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(EvaluateOne(gradient, 0.1f, 0.9f), ColorRGBA32(128, 0, 255, 255));
}

namespace
{
// Four times through the fixed or blend evaluation, as float channels and as 8-bit colours.
void EvaluateChannelsAndColours(const Gradient& g, bool fixed, const float (&times)[4], GradientColor4& channels, ColorRGBA32 (&colors)[4])
{
    if (fixed)
    {
        g.EvaluateFixed4(times, channels);
        g.EvaluateFixed4ToColor32(times, colors);
    }
    else
    {
        g.EvaluateBlend4(times, channels);
        g.EvaluateBlend4ToColor32(times, colors);
    }
}

// The four-wide evaluation's rule, one lane and one channel at a time: the time × 65535 clamped
// to the first and last key (a NaN time takes the first), then in blend mode the interpolation
// within the first segment from key 1 on whose end is at or above it, in fixed mode the first key
// from key 0 on at or above it. max/min take the second value on NaN or a tie, as the vector
// instructions do.
float KeyListReference(const Gradient& g, bool alpha, int channel, bool fixed, float time)
{
    const uint16_t* keyTimes = alpha ? g.m_AlphaTime : g.m_ColorTime;
    const int n = std::min<int>(alpha ? g.m_NumAlphaKeys : g.m_NumColorKeys, Gradient::kMaxKeys);
    if (n < 2)
        return 1.0f;
    const auto maximum = [](float a, float b) { return a > b ? a : b; };
    const auto minimum = [](float a, float b) { return a < b ? a : b; };
    const auto value = [&](int k) { return (&g.m_Keys[k].r)[channel]; };
    const float t = minimum(maximum(time * 65535.0f, keyTimes[0]), keyTimes[n - 1]);
    int k = fixed ? 0 : 1;
    while (k < n - 1 && !(keyTimes[k] >= t))
        ++k;
    if (fixed)
        return value(k);
    const float begin = keyTimes[k - 1];
    const float span = maximum(static_cast<float>(keyTimes[k]) - begin, 1e-6f);
    const float s = minimum((t - begin) / span, 1.0f);
    return value(k - 1) + s * (value(k) - value(k - 1));
}

uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
} // namespace

TEST(MinMaxGradient, FourWideEvaluationGivesTheRulesBitsInEveryLane)
{
    // Random gradients of 0 to 8 keys (times unsorted, repeated, at the ends; more than 8
    // stored), evaluated at times in and out of [0, 1], NaN and infinities, in both modes: every
    // lane's float channels equal the rule's bit for bit, and the 8-bit colours their conversion.
    ParticleRandom random(3);
    const float specials[] = {0.0f, 1.0f, -0.25f, 1.5f, std::nanf(""), INFINITY, -INFINITY, 0.5f};
    for (int trial = 0; trial < 400; ++trial)
    {
        Gradient g;
        g.m_NumColorKeys = static_cast<uint8_t>(random.Get() % 10);
        g.m_NumAlphaKeys = static_cast<uint8_t>(random.Get() % 10);
        const bool sorted = trial % 3 != 0;
        for (int k = 0; k < Gradient::kMaxKeys; ++k)
        {
            g.m_Keys[k] = ColorRGBAf(random.GetFloat() * 1.4f - 0.2f, random.GetFloat(), random.GetFloat(), random.GetFloat());
            g.m_ColorTime[k] = static_cast<uint16_t>(trial % 5 == 0 ? (random.Get() % 3) * 32767 : random.Get());
            g.m_AlphaTime[k] = static_cast<uint16_t>(random.Get());
        }
        if (sorted)
        {
            std::sort(g.m_ColorTime, g.m_ColorTime + Gradient::kMaxKeys);
            std::sort(g.m_AlphaTime, g.m_AlphaTime + Gradient::kMaxKeys);
        }
        for (int fixed = 0; fixed < 2; ++fixed)
        {
            float times[4];
            for (int i = 0; i < 4; ++i)
                times[i] = trial % 7 == 0 ? specials[(trial / 7 + i) % 8] : random.GetFloat() * 1.2f - 0.1f;
            GradientColor4 channels;
            ColorRGBA32 colors[4];
            EvaluateChannelsAndColours(g, fixed != 0, times, channels, colors);
            ColorRGBA32 converted[4];
            GradientColor4ToColor32(channels, converted);
            const float* lanes[4] = {channels.r, channels.g, channels.b, channels.a};
            for (int i = 0; i < 4; ++i)
            {
                for (int c = 0; c < 4; ++c)
                    EXPECT_EQ(Bits(lanes[c][i]), Bits(KeyListReference(g, c == 3, c, fixed != 0, times[i])))
                        << "trial " << trial << (fixed ? " fixed" : " blend") << ", time " << times[i] << ", channel " << c;
                EXPECT_EQ(colors[i], converted[i]) << "trial " << trial;
            }
        }
    }
}

namespace
{
template<bool kMaxFixed, bool kMinFixed>
void ExpectRunsGiveTheFourParticleColours(const MinMaxGradient& gradient, const char* what)
{
    constexpr size_t kMost = 14;
    float times[kMost], randoms[kMost];
    const float specials[] = {0.0f, 1.0f, -0.25f, 1.5f, std::nanf(""), INFINITY};
    ParticleRandom random(5);
    for (size_t i = 0; i < kMost; ++i)
    {
        times[i] = i % 5 == 3 ? specials[i % 6] : random.GetFloat();
        randoms[i] = random.GetFloat();
    }
    for (size_t count = 0; count <= kMost; ++count)
    {
        ColorRGBA32 expected[kMost];
        for (size_t i = 0; i < count; i += 4)
        {
            float t[4], r[4];
            ColorRGBA32 c[4];
            for (size_t k = 0; k < 4; ++k)
            {
                const size_t from = i + k < count ? i + k : count - 1;
                t[k] = times[from];
                r[k] = randoms[from];
            }
            gradient.Evaluate4<kMaxFixed, kMinFixed>(t, r, c);
            for (size_t k = 0; k < 4 && i + k < count; ++k)
                expected[i + k] = c[k];
        }
        const ColorRGBA32 untouched(1, 2, 3, 4);
        ColorRGBA32 out[kMost + 1];
        std::fill(std::begin(out), std::end(out), untouched);
        gradient.Evaluate4<kMaxFixed, kMinFixed>(times, randoms, out, count);
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(out[i], expected[i]) << what << ", " << count << " particles, particle " << i << " at " << times[i];
        for (size_t i = count; i <= kMost; ++i)
            EXPECT_EQ(out[i], untouched) << what << ", " << count << " particles wrote past the end";
    }
}
} // namespace

// A run of any length gives each particle the colour of its group's four-particle call: gradient
// mode with every kind of key list (the wide kernels of up to four and up to eight keys, the key
// walk of lists under two keys, stored counts above eight) in both gradient modes, and the other
// modes; nothing is written past the run's end.
TEST(MinMaxGradient, RunsOfAnyLengthGiveTheFourParticleColours)
{
    ParticleRandom random(9);
    const int counts[][2] = {{2, 2}, {3, 4}, {4, 2}, {5, 3}, {2, 8}, {8, 8}, {1, 4}, {0, 0}, {10, 12}};
    for (const auto& keyCounts : counts)
        for (int mode = 0; mode < 2; ++mode)
        {
            MinMaxGradient gradient(kMemDefault);
            gradient.Reset(kMinMaxGradientGradient);
            Gradient& g = *gradient.GetMaxGradient();
            g.m_NumColorKeys = static_cast<uint8_t>(keyCounts[0]);
            g.m_NumAlphaKeys = static_cast<uint8_t>(keyCounts[1]);
            for (int k = 0; k < Gradient::kMaxKeys; ++k)
            {
                g.m_Keys[k] = ColorRGBAf(random.GetFloat(), random.GetFloat(), random.GetFloat(), random.GetFloat());
                g.m_ColorTime[k] = static_cast<uint16_t>(random.Get());
                g.m_AlphaTime[k] = static_cast<uint16_t>(random.Get());
            }
            std::sort(g.m_ColorTime, g.m_ColorTime + Gradient::kMaxKeys);
            std::sort(g.m_AlphaTime, g.m_AlphaTime + Gradient::kMaxKeys);
            g.m_Mode = mode;
            const std::string what = std::to_string(keyCounts[0]) + " and " + std::to_string(keyCounts[1]) + " keys" + (mode ? ", fixed" : ", blend");
            if (mode != 0)
                ExpectRunsGiveTheFourParticleColours<true, false>(gradient, what.c_str());
            else
                ExpectRunsGiveTheFourParticleColours<false, false>(gradient, what.c_str());
        }

    MinMaxGradient gradient(kMemDefault);
    gradient.Reset(kMinMaxGradientTwoGradients);
    *gradient.GetMaxGradient() = TwoKeyGradient(ColorRGBAf(1.0f, 0.0f, 0.5f, 1.0f), ColorRGBAf(0.0f, 1.0f, 0.25f, 0.5f));
    *gradient.GetMinGradient() = TwoKeyGradient(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f), 0.5f, kGradientModeFixed);
    gradient.minColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    gradient.maxColor = ColorRGBAf(0.9f, 0.7f, 0.5f, 1.0f);
    ExpectRunsGiveTheFourParticleColours<false, true>(gradient, "two gradients");
    gradient.SetMode(kMinMaxGradientTwoColors);
    ExpectRunsGiveTheFourParticleColours<false, true>(gradient, "two colours");
    gradient.SetMode(kMinMaxGradientRandomColor);
    ExpectRunsGiveTheFourParticleColours<false, false>(gradient, "random colour");
    gradient.SetMode(kMinMaxGradientColor);
    ExpectRunsGiveTheFourParticleColours<true, true>(gradient, "one colour");
}

TEST(MinMaxGradient, EightBitColoursOfOutOfRangeAndNonFiniteKeysAreTheirChannelsConverted)
{
    // Key channels far outside [0, 1], infinite and NaN (blends of opposite infinities give NaN
    // too), in lists of four and of six keys, both modes: each packed colour is the clamped
    // conversion of its float channels.
    const float values[] = {-1e30f, -2.0f, -1e-7f, 0.0f, 0.5f / 255.0f, 1.0f, 1.0001f, 7.0f, 3e9f, 1e30f, INFINITY, -INFINITY, std::nanf("")};
    constexpr int kValues = sizeof(values) / sizeof(values[0]);
    const float times[4] = {0.0f, 0.3f, 0.61f, 1.0f};
    for (int keys : {4, 6})
    {
        for (int shift = 0; shift < kValues; ++shift)
        {
            Gradient g;
            g.m_NumColorKeys = static_cast<uint8_t>(keys);
            g.m_NumAlphaKeys = static_cast<uint8_t>(keys);
            for (int k = 0; k < keys; ++k)
            {
                const auto v = [&](int c) { return values[(shift + 3 * k + c) % kValues]; };
                g.m_Keys[k] = ColorRGBAf(v(0), v(1), v(2), v(3));
                g.m_ColorTime[k] = g.m_AlphaTime[k] = static_cast<uint16_t>(65535 * k / (keys - 1));
            }
            for (int fixed = 0; fixed < 2; ++fixed)
            {
                GradientColor4 channels;
                ColorRGBA32 colors[4];
                ColorRGBA32 converted[4];
                EvaluateChannelsAndColours(g, fixed != 0, times, channels, colors);
                GradientColor4ToColor32(channels, converted);
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ(colors[i], converted[i]) << keys << " keys, shift " << shift << (fixed ? " fixed" : " blend") << ", lane " << i;
            }
        }
    }
}

TEST(MinMaxGradient, StoredFormRoundTripsAndReadsOldEightBitColours)
{
    MinMaxGradient gradient(kMemDefault);
    gradient.Reset(kMinMaxGradientTwoGradients);
    *gradient.GetMaxGradient() = TwoKeyGradient(ColorRGBAf(1, 0, 0), ColorRGBAf(0, 1, 0));
    gradient.minColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    StoredObject stored = Store(gradient);
    MinMaxGradient read(kMemDefault);
    CheckedRead(stored.tree, stored.bytes, read);
    EXPECT_EQ(read.GetMode(), kMinMaxGradientTwoGradients);
    EXPECT_EQ(read.minColor, gradient.minColor);
    ASSERT_NE(read.GetMaxGradientRecord(), nullptr);
    EXPECT_EQ(read.GetMaxGradientRecord()->m_Keys[1], gradient.GetMaxGradientRecord()->m_Keys[1]);

    // Version 1 without "minColor": opaque white; "maxColor" from its bytes.
    OldMinMaxGradient old;
    stored = Store(old);
    MinMaxGradient fromOld(kMemDefault);
    fromOld.minColor = ColorRGBAf(0, 0, 0, 0);
    CheckedRead(stored.tree, stored.bytes, fromOld);
    EXPECT_EQ(fromOld.minColor, ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(fromOld.maxColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 128.0f / 255.0f));

    // A stored gradient with more than eight keys: clamped to eight, with a warning.
    gradient.GetMaxGradient()->m_NumColorKeys = 12;
    stored = Store(gradient);
    MinMaxGradient tooMany(kMemDefault);
    {
        LogCapture log;
        CheckedRead(stored.tree, stored.bytes, tooMany);
        EXPECT_EQ(log.CountContaining("12 colour keys"), 1u);
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    ASSERT_NE(tooMany.GetMaxGradientRecord(), nullptr);
    EXPECT_EQ(tooMany.GetMaxGradientRecord()->m_NumColorKeys, Gradient::kMaxKeys);
    gradient.GetMaxGradient()->m_NumColorKeys = 2;

    // Modes above 4 read like a single colour and allocate no gradient.
    gradient.minMaxState = 7;
    stored = Store(gradient);
    MinMaxGradient odd(kMemDefault);
    CheckedRead(stored.tree, stored.bytes, odd);
    EXPECT_EQ(odd.GetMaxGradientRecord(), nullptr);
    EXPECT_EQ(EvaluateOne(odd, 0.5f, 0.5f), ColorRGBA32(gradient.maxColor));
}

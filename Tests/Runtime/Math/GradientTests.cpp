// Colour conversion, black-body colours, HTML colour text, gradient keys, evaluation and the
// sample table.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Runtime/Math/Gradient.h"

namespace
{
// Evaluates one time through the four-wide path by filling all four lanes with it; only the first
// lane is returned.
ColorRGBA32 At32(const Gradient& g, float t)
{
    const float times[4] = {t, t, t, t};
    ColorRGBA32 out[4];
    g.Evaluate4Color32(times, out);
    return out[0];
}

// Sets no alpha keys, so the default ones apply and the colours stay opaque.
Gradient BlackToWhite(int mode)
{
    Gradient g;
    const GradientColorKey keys[] = {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}};
    g.SetColorKeys(keys, 2);
    g.m_Mode = mode;
    return g;
}

void ExpectColor(const ColorRGBA32& c, int r, int g, int b, int a, const std::string& what)
{
    // The channels are printed as int, because a stream would write uint8_t values as characters.
    EXPECT_EQ(c, ColorRGBA32(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a))) << what << ": " << int(c.r) << " " << int(c.g) << " " << int(c.b) << " " << int(c.a);
}
}

TEST(Color, ByteConversionAndTemperature)
{
    // Channels are clamped to 0 to 1 and rounded to the nearest byte: 0.5 * 255 = 127.5 gives 128.
    ExpectColor(ColorRGBA32(ColorRGBAf(1.2f, -0.1f, 0.5f, 1.0f)), 255, 0, 128, 255, "clamped");
    ExpectColor(ColorRGBA32(ColorRGBAf(std::numeric_limits<float>::quiet_NaN(), 0, 0, 0)), 0, 0, 0, 0, "NaN");

    const ColorRGBAf at6570 = ColorTemperatureToRGB(6570.0f);
    // The formulas take the temperature in thousands of kelvin.
    const float x = 6.57f;
    // The upper red formula exceeds 1 here and is clamped; the upper green formula differs from the lower.
    EXPECT_GT((0.000633715f * x * x + 0.216422f * x + 1.35651f) / (0.918711f * x - 3.24223f), 1.0f);
    EXPECT_EQ(at6570.r, 1.0f);
    EXPECT_FLOAT_EQ(at6570.g, (0.689955f * x * x + 734.616f * x + 1370.38f) / (1699.87f * x - 4625.69f));
    EXPECT_FLOAT_EQ(at6570.b, (183.62f * x * x - 523.53f * x + 348.963f) / (78.8614f * x * x - 214.52f * x + 2848.82f));
    // Temperatures are held to 1000 to 40000 before the formulas run, and NaN ends up at the lower
    // bound.
    EXPECT_EQ(ColorTemperatureToRGB(500.0f), ColorTemperatureToRGB(1000.0f));
    EXPECT_EQ(ColorTemperatureToRGB(90000.0f), ColorTemperatureToRGB(40000.0f));
    EXPECT_EQ(ColorTemperatureToRGB(std::numeric_limits<float>::quiet_NaN()), ColorTemperatureToRGB(1000.0f));
    EXPECT_EQ(ColorTemperatureToRGB(1000.0f).r, 1.0f);
    EXPECT_EQ(ColorTemperatureToRGB(40000.0f).b, 1.0f);
    EXPECT_EQ(GetActiveColorSpace(), -1);
}

TEST(Color, ParsesHtmlColorText)
{
    struct Case
    {
        const char* text;
        bool ok;
        int r, g, b, a;
    };
    // One digit per channel is doubled, so 8 becomes 0x88, while two digits are taken as they
    // stand; other digit counts fail. Names ignore case but must match in full: "re" and "reds"
    // are both refused.
    const Case cases[] = {
        {"#f00", true, 255, 0, 0, 255},     {"#f008", true, 255, 0, 0, 0x88},    {"#FF000080", true, 255, 0, 0, 128},
        {"#12aBcD", true, 0x12, 0xAB, 0xCD, 255}, {"#12345", false, 255, 255, 255, 255}, {"#GG0000", false, 255, 255, 255, 255},
        {"#", false, 255, 255, 255, 255},   {"#1234567890", false, 255, 255, 255, 255}, {"Red", true, 255, 0, 0, 255},
        {"RED", true, 255, 0, 0, 255},      {"darkblue", true, 0, 0, 160, 255},  {"Magenta", true, 255, 0, 255, 255},
        {"grey", true, 128, 128, 128, 255}, {"gray", false, 255, 255, 255, 255}, {"", false, 255, 255, 255, 255},
        {"reds", false, 255, 255, 255, 255}, {"re", false, 255, 255, 255, 255},
    };
    for (const Case& c : cases)
    {
        // Starts with a value that no row expects, so the failing rows show that a refused text
        // sets the output to opaque white and does not leave it as it was.
        ColorRGBA32 color(1, 2, 3, 4);
        EXPECT_EQ(ParseHtmlColor(core::string(c.text), color), c.ok) << c.text;
        ExpectColor(color, c.r, c.g, c.b, c.a, c.text);
    }
    ColorRGBA32 color;
    EXPECT_FALSE(ParseHtmlColor(core::string("red\0x", 5), color)); // embedded NUL is not "red"
    // A very long text has to be refused like any other unknown name.
    EXPECT_FALSE(ParseHtmlColor(core::string(std::string(100000, 'a').c_str()), color));
}

TEST(Gradient, DefaultKeySettingAndValidation)
{
    Gradient g;
    // The default gradient is white at any time, also outside 0 to 1 and for NaN.
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN()})
        ExpectColor(At32(g, t), 255, 255, 255, 255, "default");

    const GradientColorKey three[] = {{ColorRGBAf(1, 0, 0), 1.0f}, {ColorRGBAf(0, 1, 0), 0.0f}, {ColorRGBAf(0, 0, 1), 0.5f}};
    g.SetColorKeys(three, 3);
    ASSERT_EQ(g.m_NumColorKeys, 3);
    EXPECT_EQ(g.m_ColorTime[0], 0);
    // Key times are stored as integers from 0 to 65535: 0.5 * 65535 = 32767.5 rounds to 32768. The
    // keys came in unsorted, and their colours moved along with their times.
    EXPECT_EQ(g.m_ColorTime[1], 32768);
    EXPECT_EQ(g.m_ColorTime[2], 65535);
    EXPECT_EQ(g.m_Keys[0].g, 1.0f);
    EXPECT_EQ(g.m_Keys[1].b, 1.0f);
    EXPECT_EQ(g.m_Keys[2].r, 1.0f);

    // The times fall from 1.0 to 0.1. Only the first eight keys are kept, and the cut comes before
    // the sort, so the two earliest times are the ones that are lost.
    GradientColorKey ten[10];
    for (int i = 0; i < 10; ++i)
        ten[i] = {ColorRGBAf(float(i) / 10, 0, 0), 1.0f - float(i) / 10};
    g.SetColorKeys(ten, 10);
    EXPECT_EQ(g.m_NumColorKeys, 8);
    EXPECT_FLOAT_EQ(g.m_Keys[0].r, 0.7f); // the eighth key, now the earliest
    EXPECT_EQ(g.m_ColorTime[7], 65535);

    // One key gives two keys of its colour; alpha key 1 stays the alpha list's own.
    Gradient one;
    // Key i holds colour i in r, g, b and alpha i in a, although the two lists have separate
    // counts and times. Setting one list must therefore leave the other's channels alone.
    one.m_Keys[1].a = 0.25f;
    const GradientColorKey red[] = {{ColorRGBAf(1, 0, 0), 0.4f}};
    one.SetColorKeys(red, 1);
    EXPECT_EQ(one.m_NumColorKeys, 2);
    EXPECT_EQ(one.m_ColorTime[0], 0);
    EXPECT_EQ(one.m_ColorTime[1], 65535);
    EXPECT_EQ(one.m_Keys[1].r, 1.0f);
    EXPECT_EQ(one.m_Keys[1].g, 0.0f);
    EXPECT_EQ(one.m_Keys[1].a, 0.25f);
    const GradientAlphaKey half[] = {{0.5f, 0.0f}};
    one.SetAlphaKeys(half, 1);
    EXPECT_EQ(one.m_NumAlphaKeys, 2);
    EXPECT_EQ(one.m_Keys[1].a, 0.5f);
    // With a negative count the null list is not read, and two alpha keys remain.
    one.SetAlphaKeys(nullptr, -3);
    EXPECT_EQ(one.m_NumAlphaKeys, 2);

    Gradient stored;
    // Writes counts straight into the fields, past the setters, to show that validation brings
    // them into 2 to 8.
    stored.m_NumColorKeys = 200;
    stored.m_NumAlphaKeys = 0;
    stored.ValidateColorKeys();
    stored.ValidateAlphaKeys();
    EXPECT_EQ(stored.m_NumColorKeys, 8);
    EXPECT_EQ(stored.m_NumAlphaKeys, 2);
}

TEST(Gradient, BlendAndFixedEvaluation)
{
    struct Case
    {
        int mode;
        float t;
        int grey;
    };
    // Fixed mode takes the colour of the first key at or after the time: exactly 0 is still black,
    // but 1e-6 is already white. Mode 5 gives 255 at 0.5, where blending would give 128, so it
    // acts like fixed mode.
    const Case cases[] = {{kGradientModeBlend, 0.5f, 128}, {kGradientModeBlend, 0.0f, 0},  {kGradientModeBlend, 1.0f, 255},
                          {kGradientModeBlend, -3.0f, 0},  {kGradientModeFixed, 0.5f, 255}, {kGradientModeFixed, 0.0f, 0},
                          {kGradientModeFixed, 1e-6f, 255}, {5, 0.5f, 255}};
    for (const Case& c : cases)
        ExpectColor(At32(BlackToWhite(c.mode), c.t), c.grey, c.grey, c.grey, 255, std::to_string(c.mode) + " at " + std::to_string(c.t));
    EXPECT_FLOAT_EQ(BlackToWhite(kGradientModeBlend).Evaluate(0.5f).r, 0.5f);

    // Colour and alpha lists have their own times.
    Gradient g;
    const GradientAlphaKey alpha[] = {{1.0f, 0.0f}, {0.0f, 0.5f}};
    g.SetAlphaKeys(alpha, 2);
    // Halfway between the alpha keys at 0 and 0.5 the alpha is 0.5, or 128 as a byte, while the
    // default colour keys still span 0 to 1.
    ExpectColor(At32(g, 0.25f), 255, 255, 255, 128, "alpha");
    ExpectColor(At32(g, 0.75f), 255, 255, 255, 0, "alpha after its last key");
}

TEST(Gradient, SampleTable)
{
    GradientSampleTable table;
    GradientSampleTable::Build(Gradient(), table);
    // The default colour and alpha keys share the times 0 and 1, so they merge into two entries,
    // and a closing entry at 1 makes three.
    ASSERT_EQ(table.count, 3);
    EXPECT_EQ(table.times[0], 0.0f);
    EXPECT_EQ(table.times[1], 1.0f);
    EXPECT_EQ(table.times[2], 1.0f);
    EXPECT_EQ(table.times[3], 1.0f); // padding
    EXPECT_EQ(table.reciprocalSteps[1], 1.0f);
    for (int i = 0; i < 4; ++i)
        ExpectColor(table.colors[i], 255, 255, 255, 255, "table");

    // Eight colour and eight alpha keys at distinct times: sixteen entries, the last forced to 1.
    Gradient full;
    GradientColorKey colors[8];
    GradientAlphaKey alphas[8];
    for (int i = 0; i < 8; ++i)
    {
        colors[i] = {ColorRGBAf(1, 1, 1), float(i) / 16};
        // Shifted by half the colour spacing, so no two times coincide. The last alpha key lies at
        // 7/16 + 1/32 = 0.46875, yet the last table entry must read 1.
        alphas[i] = {1.0f, float(i) / 16 + 1.0f / 32};
    }
    full.SetColorKeys(colors, 8);
    full.SetAlphaKeys(alphas, 8);
    GradientSampleTable::Build(full, table);
    EXPECT_EQ(table.count, 16);
    EXPECT_EQ(table.times[15], 1.0f);
    for (int i = 1; i < 16; ++i)
        EXPECT_LE(table.times[i - 1], table.times[i]);

    // Stepped gradients sample one key step early.
    GradientSampleTable::Build(BlackToWhite(kGradientModeFixed), table);
    // One key step is 1 / 65535, so the key at 0 is sampled at about -0.0000153 and still gives
    // the first key's black.
    EXPECT_FLOAT_EQ(table.times[0], -1.5259022e-05f);
    ExpectColor(table.colors[0], 0, 0, 0, 255, "fixed first sample");
}

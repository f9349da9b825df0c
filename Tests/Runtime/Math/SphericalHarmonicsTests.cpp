/*
 * Checks how ambient and directional light are added to the 27 coefficients, and how these are
 * packed into seven shader vectors. Each channel owns nine consecutive coefficients, starting at
 * 0, 9 and 18. The add calls accumulate, so the tests start from a zeroed set.
 */
#include "Runtime/Math/SphericalHarmonics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
SphericalHarmonicsL2 Zeroed()
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    return sh;
}
} // namespace

TEST(SphericalHarmonicsL2, AmbientTouchesOnlyTheConstantBands)
{
    SphericalHarmonicsL2 sh = Zeroed();
    sh.AddAmbient(1.0f, 2.0f, 3.0f);
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_EQ(sh.m_Coefficients[i], i == 0 ? 1.0f : i == 9 ? 2.0f : i == 18 ? 3.0f : 0.0f) << i;

    Vector4f constants[7];
    sh.GetShaderConstants(constants);
    // The w part is coefficient 0 minus coefficient 6 of the channel, here 1 - 0.
    EXPECT_EQ(constants[0], Vector4f(0, 0, 0, 1.0f));
    EXPECT_EQ(constants[2], Vector4f(0, 0, 0, 3.0f));
}

TEST(SphericalHarmonicsL2, DirectionalLightAlongZ)
{
    SphericalHarmonicsL2 sh = Zeroed();
    // The alpha of 0.25 must have no effect: it appears in none of the expected values below.
    sh.AddDirectionalLight(Vector3f(0, 0, 1), ColorRGBAf(1, 1, 1, 0.25f));
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 9; ++k)
        {
            // With x and y at 0, only the constant, the z and the z² terms survive; the others
            // have x or y as a factor and must be exactly 0.
            if (k == 0 || k == 2 || k == 6)
                EXPECT_NE(sh.Get(c, k), 0.0f) << c << " " << k;
            else
                EXPECT_EQ(sh.Get(c, k), 0.0f) << c << " " << k;
        }
    EXPECT_FLOAT_EQ(sh.Get(0, 0), 0.282094806f * 0.282094777f * 2.95679307f);
    EXPECT_FLOAT_EQ(sh.Get(1, 2), 0.488602519f * 0.325734973f * 2.95679307f);
    EXPECT_FLOAT_EQ(sh.Get(2, 6), (1.0f - 0.333333343f) * 0.946174681f * 0.0788478926f * 2.95679307f);
}

TEST(SphericalHarmonicsL2, DirectionalLightChannelsScaleWithColour)
{
    const Vector3f d = Normalize(Vector3f(0.3f, -0.5f, 0.8f));
    SphericalHarmonicsL2 white = Zeroed(), tinted = Zeroed();
    white.AddDirectionalLight(d, ColorRGBAf(1, 1, 1));
    tinted.AddDirectionalLight(d, ColorRGBAf(0.5f, 0.0f, 2.0f));
    for (int k = 0; k < 9; ++k)
    {
        EXPECT_NE(white.Get(0, k), 0.0f) << k; // a general direction reaches every coefficient
        EXPECT_FLOAT_EQ(tinted.Get(0, k), 0.5f * white.Get(0, k)) << k;
        EXPECT_EQ(tinted.Get(1, k), 0.0f) << k;
        EXPECT_FLOAT_EQ(tinted.Get(2, k), 2.0f * white.Get(2, k)) << k;
    }
    // The linear band (y, z, x) follows the light's direction.
    EXPECT_LT(white.Get(0, 1), 0.0f);
    EXPECT_GT(white.Get(0, 2), 0.0f);
    EXPECT_GT(white.Get(0, 3), 0.0f);
}

TEST(SphericalHarmonicsL2, SumsAndPacking)
{
    SphericalHarmonicsL2 a = Zeroed(), b = Zeroed();
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
    {
        // Each coefficient equals its own index, so a packed value shows where it came from.
        a.m_Coefficients[i] = float(i);
        b.m_Coefficients[i] = 1.0f;
    }
    SphericalHarmonicsL2 sum = a;
    sum += b;
    sum.AddWeighted(b, -0.5f);
    // 26 + 1 - 0.5 = 26.5.
    EXPECT_EQ(sum.m_Coefficients[26], 26.5f);

    Vector4f constants[7];
    a.GetShaderConstants(constants);
    // Green starts at 9: x, y and z take coefficients 3, 1 and 2 of the channel, and w is 9 - 15 =
    // -6.
    EXPECT_EQ(constants[1], Vector4f(12, 10, 11, 9 - 15));
    EXPECT_EQ(constants[5], Vector4f(22, 23, 24 * 3, 25));
    // The last coefficient of each channel shares one vector, whose w is a fixed 1 even for a
    // zeroed set.
    EXPECT_EQ(constants[6], Vector4f(8, 17, 26, 1));

    Zeroed().GetShaderConstants(constants);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(constants[i], Vector4f(0, 0, 0, 0)) << i;
    EXPECT_EQ(constants[6], Vector4f(0, 0, 0, 1));
}

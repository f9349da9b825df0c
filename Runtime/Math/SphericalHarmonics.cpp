/*
 * Accumulates light into 27 coefficients and repacks them as a polynomial in the surface normal.
 * The adding methods build on what is already stored, so SetZero must come first on a fresh
 * object. GetShaderConstants relies on the coefficient order and signs that AddDirectionalLight
 * writes.
 */
#include "Runtime/Math/SphericalHarmonics.h"

#include <cstring>

#include "Platform/Simd/Simd4.h"

void SphericalHarmonicsL2::SetZero()
{
    std::memset(m_Coefficients, 0, sizeof(m_Coefficients));
}

SphericalHarmonicsL2& SphericalHarmonicsL2::operator+=(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kFloatCount; ++i)
        m_Coefficients[i] += other.m_Coefficients[i];
    return *this;
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        m_Coefficients[i] += other.m_Coefficients[i] * weight;
}

void SphericalHarmonicsL2::AddAmbient(float r, float g, float b)
{
    // The constant terms sit at indices 0, 9 and 18.
    m_Coefficients[0] += r;
    m_Coefficients[kCoefficientCount] += g;
    m_Coefficients[2 * kCoefficientCount] += b;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& colour)
{
    const float x = direction.x, y = direction.y, z = direction.z;
    // Basis values times the band normalisation, then the convolution weights of a clamped cosine.
    const simd::float4 basisLow = simd::Mul(simd::Set(1.0f, -y, z, -x), simd::Set(0.282094806f, 0.488602519f, 0.488602519f, 0.488602519f));
    // The third lane is z² − 1/3, a third of 3z² − 1; GetShaderConstants depends on that form.
    const simd::float4 basisHigh = simd::Mul(simd::Set(x * y, -(y * z), z * z + (-0.333333343f), -(x * z)),
                                             simd::Set(1.09254849f, 1.09254849f, 0.946174681f, 1.09254849f));
    const float basis8 = (x * x - y * y) * 0.546274245f;
    // The negative weights cancel the negated basis values, so a light along +y gives a positive
    // coefficient 1.
    const simd::float4 weightLow = simd::Mul(basisLow, simd::Set(0.282094777f, -0.325734973f, 0.325734973f, -0.325734973f));
    const simd::float4 weightHigh = simd::Mul(basisHigh, simd::Set(0.273137093f, -0.273137093f, 0.0788478926f, -0.273137093f));
    const float weight8 = basis8 * 0.136568546f;

    // Scales the sum so that a surface facing the light receives its colour: white along +z gives
    // about 0.235, 0.471 and 0.147 in coefficients 0, 2 and 6, and 0.235 + 0.471 + 2·0.147 is 1.
    const float kColourScale = 2.95679307f;
    const float scaled[kChannelCount] = {colour.r * kColourScale, colour.g * kColourScale, colour.b * kColourScale};
    for (int c = 0; c < kChannelCount; ++c)
    {
        float* sh = m_Coefficients + c * kCoefficientCount;
        const simd::float4 s = simd::Splat(scaled[c]);
        simd::Store(sh, simd::MulAdd(weightLow, s, simd::Load(sh)));
        simd::Store(sh + 4, simd::MulAdd(weightHigh, s, simd::Load(sh + 4)));
        // The ninth value is added alone; a third four-float store would run into the next channel
        // or past the array.
        sh[8] += weight8 * scaled[c];
    }
}

void SphericalHarmonicsL2::GetShaderConstants(Vector4f out[kShaderConstantCount]) const
{
    for (int c = 0; c < kChannelCount; ++c)
    {
        // Coefficients 3, 1 and 2 go with x, y and z. Coefficient 6 multiplies 3z² − 1, so its −1
        // part is folded into the constant here and its 3z² part goes into the quadratic vector
        // below.
        out[c] = Vector4f(Get(c, 3), Get(c, 1), Get(c, 2), Get(c, 0) - Get(c, 6));
        out[3 + c] = Vector4f(Get(c, 4), Get(c, 5), Get(c, 6) * 3.0f, Get(c, 7));
    }
    out[6] = Vector4f(Get(0, 8), Get(1, 8), Get(2, 8), 1.0f);
}

// Order-2 spherical harmonics of incoming light ("SphericalHarmonicsL2"): nine coefficients per
// colour channel, stored channel-major. Accumulates ambient and directional light and packs the
// seven shader constants. Plain value type; any thread.
#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class SphericalHarmonicsL2
{
public:
    static constexpr const char* kTypeName = "SphericalHarmonicsL2"; // serialized type name

    enum
    {
        kCoefficientCount = 9,
        kChannelCount = 3,
        kFloatCount = kCoefficientCount * kChannelCount,
        kShaderConstantCount = 7,
    };

    // Coefficient k of channel c (0 red, 1 green, 2 blue) is m_Coefficients[c·9 + k].
    float m_Coefficients[kFloatCount];

    float& Get(int channel, int coefficient) { return m_Coefficients[channel * kCoefficientCount + coefficient]; }
    float Get(int channel, int coefficient) const { return m_Coefficients[channel * kCoefficientCount + coefficient]; }

    void SetZero();
    SphericalHarmonicsL2& operator+=(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    // Adds to the constant band of each channel only.
    void AddAmbient(float r, float g, float b);
    // direction is unit length, pointing towards the light; alpha is ignored.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& colour);
    // Three linear constants per channel, three quadratic ones and the x² − y² terms with w = 1.
    void GetShaderConstants(Vector4f out[kShaderConstantCount]) const;
};

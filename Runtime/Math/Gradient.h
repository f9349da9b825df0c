// Gradients: up to eight colour keys and eight alpha keys over times 0 to 1, blended or
// stepped, with the sample table the particle system reads. Plain values; evaluation only
// reads, so any number of threads may evaluate one gradient that nobody changes.
#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"

struct GradientColorKey
{
    ColorRGBAf color;
    float time;
};

struct GradientAlphaKey
{
    float alpha;
    float time;
};

struct GradientColor4;

enum GradientMode
{
    kGradientModeBlend = 0,
    kGradientModeFixed = 1,
};

class Gradient
{
public:
    static constexpr int kMaxKeys = 8;
    static constexpr const char* kTypeName = "Gradient"; // serialized type name

    // Opaque white: two colour and two alpha keys of 1.0 at times 0 and 1, blend mode.
    Gradient();

    // At most eight keys are used; fewer than two make a valid two-key list.
    void SetColorKeys(const GradientColorKey* keys, int count);
    void SetAlphaKeys(const GradientAlphaKey* keys, int count);
    // Repairs stored lists after a read: counts above 8 clamp to 8, below 2 become two keys.
    void ValidateColorKeys();
    void ValidateAlphaKeys();
    // Both repairs after a read, with a warning when a count was above 8.
    void ValidateStoredKeys();

    // Four times at once; channels of a list with fewer than two keys stay 1.
    void Evaluate4(const float times[4], ColorRGBAf out[4]) const;
    // The same, each channel clamped to [0, 1], times 255, plus 0.5, truncated.
    void Evaluate4Color32(const float times[4], ColorRGBA32 out[4]) const;
    ColorRGBAf Evaluate(float time) const;

    // Four times at once, channel-wise, in blend or fixed (step) mode whatever m_Mode says, and
    // converted to four packed 8-bit colours; Evaluate4ToColor32 picks by m_Mode. For the particle
    // kernels, which choose the mode once per call (Runtime/Math/OptimizedGradient.cpp).
    void EvaluateBlend4(const float times[4], GradientColor4& out) const;
    void EvaluateFixed4(const float times[4], GradientColor4& out) const;
    void EvaluateBlend4ToColor32(const float times[4], ColorRGBA32 out[4]) const;
    void EvaluateFixed4ToColor32(const float times[4], ColorRGBA32 out[4]) const;
    void Evaluate4ToColor32(const float times[4], ColorRGBA32 out[4]) const;

    ColorRGBAf& GetKey(int i) { return m_Keys[i]; }
    const ColorRGBAf& GetKey(int i) const { return m_Keys[i]; }

    ColorRGBAf m_Keys[kMaxKeys];
    uint16_t m_ColorTime[kMaxKeys];
    uint16_t m_AlphaTime[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
    int32_t m_Mode;
};

static_assert(sizeof(Gradient) == 168, "a gradient is one fixed 168-byte block");

// Precomputed 8-bit colours at every key time of a gradient, for fast sampling.
struct GradientSampleTable
{
    static constexpr int kMaxSamples = 16;

    ColorRGBA32 colors[kMaxSamples];
    float times[kMaxSamples];
    float reciprocalSteps[kMaxSamples]; // entry i = 1 / (times[i] - times[i - 1]); entry 0 unused
    int32_t count;

    static void Build(const Gradient& gradient, GradientSampleTable& table);
};

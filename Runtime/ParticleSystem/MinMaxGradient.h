// MinMaxGradient: the colour parameter type of particle systems: a colour, a gradient over
// normalized time, a random blend of two colours or of two gradients, or a random colour taken
// from a gradient. Gradients are allocated on first use under the owner's label and live until
// the MinMaxGradient is destroyed. Evaluation works four particles at a time into packed 8-bit
// colours and only reads (jobs); writers run on the main thread after the owner's jobs synced.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/OptimizedGradient.h"

enum MinMaxGradientState : uint16_t
{
    kMinMaxGradientColor = 0,
    kMinMaxGradientGradient = 1,
    kMinMaxGradientTwoColors = 2,
    kMinMaxGradientTwoGradients = 3,
    kMinMaxGradientRandomColor = 4,
};

class MinMaxGradient
{
public:
    static constexpr int kVersion = 2;

    explicit MinMaxGradient(MemLabelId label);
    ~MinMaxGradient();
    MinMaxGradient(const MinMaxGradient&) = delete;
    MinMaxGradient& operator=(const MinMaxGradient&) = delete;

    // White colours, existing gradients back to the default gradient, then SetMode. False when a
    // gradient the mode needs could not be allocated.
    bool Reset(MinMaxGradientState mode);
    // Allocates the gradients the mode uses (max for 1, 3 and 4, min for 3); never frees one.
    bool SetMode(MinMaxGradientState mode);
    MinMaxGradientState GetMode() const { return static_cast<MinMaxGradientState>(minMaxState); }
    // The gradients, allocated on first use as the default gradient (null only when refused).
    Gradient* GetMinGradient();
    Gradient* GetMaxGradient();
    const Gradient* GetMinGradientRecord() const { return minGradient; }
    const Gradient* GetMaxGradientRecord() const { return maxGradient; }

    // The optimized tables of the gradients the mode uses: the max gradient's into tables[0] for
    // modes 1, 3 and 4, the min gradient's into tables[1] for mode 3; other modes leave them.
    void BuildOptimizedGradients(OptimizedGradient tables[2]) const;

    // Four particles: normalized times and random values (r may reach 1.0). The template
    // arguments say whether the max and the min gradient are in fixed mode, so that the caller
    // picks the instance once and the loops carry no mode test; random-colour mode tests the max
    // gradient's mode itself.
    template<bool kMaxFixed, bool kMinFixed>
    void Evaluate4(const float times[4], const float randoms[4], ColorRGBA32 out[4]) const;
    // count particles (any count, 0 included), four at a time: each colour is the one the
    // four-particle call gives its group; in gradient mode the gradient's own set-up is taken once
    // for the run instead of once per group.
    template<bool kMaxFixed, bool kMinFixed>
    void Evaluate4(const float* times, const float* randoms, ColorRGBA32* out, size_t count) const;
    // The instance for the gradients' current modes.
    void Evaluate4Any(const float times[4], const float randoms[4], ColorRGBA32 out[4]) const;
    ColorRGBA32 Evaluate(float time, float random) const;

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    MemLabelId label;
    Gradient* minGradient;
    Gradient* maxGradient;
    ColorRGBAf minColor;
    ColorRGBAf maxColor;
    uint16_t minMaxState;

private:
    Gradient* EnsureGradient(Gradient*& slot);
};

// The 8-bit blend of two colours by random values: f = r × 255 truncated, each channel
// min + floor((f × (max − min) + 128) / 256). Never reaches max from min for r < 1.
void BlendColor32ByRandom(const ColorRGBA32 low[4], const ColorRGBA32 high[4], const float randoms[4], ColorRGBA32 out[4]);

// The custom-data step, one loop per stream mode four particles at a time, and its bindings.
#include "Runtime/ParticleSystem/Modules/CustomDataModule.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Math/Gradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleKernels.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// The streams hold 32-bit words, so floats are stored by bit pattern. Copying the bytes avoids the
// undefined behaviour of a pointer cast.
inline uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// A missing gradient gives white instead of being dereferenced.
inline ColorRGBAf GradientAt(const Gradient* gradient, float t)
{
    return gradient != nullptr ? gradient->Evaluate(t) : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

// r = 0 gives low and r = 1 gives high; r is not clamped here.
inline ColorRGBAf Blend(const ColorRGBAf& low, const ColorRGBAf& high, float r)
{
    return ColorRGBAf(low.r + r * (high.r - low.r), low.g + r * (high.g - low.g), low.b + r * (high.b - low.b), low.a + r * (high.a - low.a));
}

// The colour of one particle at age a with random value r by the gradient's mode.
ColorRGBAf CustomColor(const MinMaxGradient& g, float a, float r)
{
    switch (g.minMaxState)
    {
        case kMinMaxGradientColor:
            return g.maxColor;
        case kMinMaxGradientGradient:
            return GradientAt(g.GetMaxGradientRecord(), a);
        case kMinMaxGradientTwoColors:
            return Blend(g.minColor, g.maxColor, r);
        // Both gradients are read at the same age and then mixed by r, so a particle keeps its
        // place between them for life.
        case kMinMaxGradientTwoGradients:
            return Blend(GradientAt(g.GetMinGradientRecord(), a), GradientAt(g.GetMaxGradientRecord(), a), r);
        // Here r is used as the gradient's time and the age is ignored. As r comes from the
        // particle's seed, the colour stays constant. Any state not listed above also lands here.
        default: // random colour: a fixed point of the gradient
            return GradientAt(g.GetMaxGradientRecord(), r);
    }
}
} // namespace

void CustomDataModule::Update(ParticleSystemParticles& p, size_t from, size_t to) const
{
    // The range is cut to the live particles, and an empty or reversed one does nothing.
    to = std::min(to, p.GetParticleCount());
    if (from >= to)
        return;
    const float* age = p.agePercent.data();
    const uint32_t* seeds = p.randomSeed.data();
    for (int s = 0; s < kStreamCount; ++s)
    {
        // A stream needs both an active mode and its arrays on the particles. The flag must be
        // tested before the arrays are written.
        if (modes[s] == kModeDisabled || !(s == 0 ? p.hasCustomData1 : p.hasCustomData2))
            continue;
        ParticleWordArray* stream = s == 0 ? p.customData1 : p.customData2;
        if (modes[s] == kModeVector)
        {
            // Components past the configured count are skipped, so their words keep what they
            // held. The clamp keeps the index inside the arrays.
            const int components = ClampParticleInt(vectorComponentCounts[s], 1, kComponentCount);
            for (int c = 0; c < components; ++c)
            {
                const MinMaxCurve& curve = vectors[s][c];
                // Each component draws its own random value: stream 0 uses offsets +1 to +4 and
                // stream 1 uses +5 to +8. The colours below use +0 and -1, so no two draws share
                // an offset.
                const uint32_t offset = kSeedOffset + 1u + 4u * uint32_t(s) + uint32_t(c);
                uint32_t* out = stream[c].data();
                for (size_t i = from; i < to; i += 4)
                {
                    const size_t n = std::min<size_t>(4, to - i);
                    // Unused lanes stay zero, so Evaluate4 gets defined input in a short last
                    // group; just n results are stored.
                    float t[4] = {0.0f, 0.0f, 0.0f, 0.0f}, r[4] = {0.0f, 0.0f, 0.0f, 0.0f}, v[4];
                    for (size_t k = 0; k < n; ++k)
                    {
                        t[k] = age[i + k] * 0.01f;
                        r[k] = GenerateParticleRandom(seeds[i + k], offset);
                    }
                    curve.Evaluate4(t, r, v);
                    for (size_t k = 0; k < n; ++k)
                        out[i + k] = FloatBits(v[k]);
                }
            }
            // Keeps a vector stream from being overwritten by the colour step, which handles each
            // remaining mode.
            continue;
        }
        const MinMaxGradient& gradient = colors[s];
        const uint32_t offset = kSeedOffset - uint32_t(s);
        for (size_t i = from; i < to; ++i)
        {
            // One random value serves all four channels, so a blended colour lies on the line
            // between its two ends.
            const ColorRGBAf color = CustomColor(gradient, age[i] * 0.01f, GenerateParticleRandom(seeds[i], offset));
            stream[0][i] = FloatBits(color.r);
            stream[1][i] = FloatBits(color.g);
            stream[2][i] = FloatBits(color.b);
            stream[3][i] = FloatBits(color.a);
        }
    }
}

// ---- bindings ------------------------------------------------------------------------------------

const char* CustomDataModulePropertyBindings::GetName(int32_t index)
{
    // Static storage, so the returned pointers stay valid after the call.
    static char names[kRowCount][48];
    // The initializer of a function-local static runs once, even when several threads make the
    // first call together.
    static const bool built = [] {
        std::snprintf(names[0], sizeof(names[0]), "CustomDataModule.enabled");
        for (int s = 0; s < 2; ++s)
            for (int c = 0; c < 4; ++c)
            {
                // Two rows per curve, the scalar and then its minimum: stream 1, component 2 is
                // row 1 + 8 + 4 = 13, with minScalar in row 14. CustomDataRowValue inverts this
                // layout, so both must change together.
                const int row = 1 + 8 * s + 2 * c;
                std::snprintf(names[row], sizeof(names[row]), "CustomDataModule.vector%d_%d.scalar", s, c);
                std::snprintf(names[row + 1], sizeof(names[row + 1]), "CustomDataModule.vector%d_%d.minScalar", s, c);
            }
        static const char kChannels[4] = {'r', 'g', 'b', 'a'};
        // Colours start at row 17, with four min channels and then four max channels per stream:
        // color1.maxColor.a is 17 + 8 + 4 + 3 = 32.
        for (int s = 0; s < 2; ++s)
            for (int which = 0; which < 2; ++which)
                for (int c = 0; c < 4; ++c)
                    std::snprintf(names[17 + 8 * s + 4 * which + c], sizeof(names[0]), "CustomDataModule.color%d.%s.%c", s,
                        which == 0 ? "minColor" : "maxColor", kChannels[c]);
        return true;
    }();
    (void)built;
    return index >= 0 && index < kRowCount ? names[index] : "";
}

namespace
{
// The float a row names: a curve scalar (rows 1–16) or a colour channel (rows 17–32).
float* CustomDataRowValue(CustomDataModule& m, int32_t index, MinMaxCurve** curve)
{
    *curve = nullptr;
    if (index >= 1 && index <= 16)
    {
        // Row 13: 12 / 8 = 1 is the stream, (12 % 8) / 2 = 2 the component, and 12 is even, so it
        // is the scalar.
        const int s = (index - 1) / 8;
        const int c = ((index - 1) % 8) / 2;
        *curve = &m.vectors[s][c];
        return (index - 1) % 2 == 0 ? &(*curve)->scalar : &(*curve)->minScalar;
    }
    if (index >= 17 && index <= 32)
    {
        // Row 32: 15 / 8 = 1, (15 % 8) / 4 = 1 and 15 % 4 = 3, which is the alpha of stream 1's
        // max colour.
        const int s = (index - 17) / 8;
        const int which = ((index - 17) % 8) / 4;
        const int c = (index - 17) % 4;
        ColorRGBAf& color = which == 0 ? m.colors[s].minColor : m.colors[s].maxColor;
        float* channels[4] = {&color.r, &color.g, &color.b, &color.a};
        return channels[c];
    }
    // Row 0 ends here too; both callers handle the enabled flag before asking.
    return nullptr;
}
} // namespace

void CustomDataModulePropertyBindings::RegisterBindings(ParticleSystemPropertyBindings& table) const
{
    for (int32_t i = 0; i < kRowCount; ++i)
        table.AddBinding(ParticleBindingNameHash(GetName(i)), this, i == 0 ? ParticleBindingBoolType() : ParticleBindingFloatType(), i);
}

float CustomDataModulePropertyBindings::GetValue(const ParticleSystem& system, int32_t index) const
{
    CustomDataModule& m = const_cast<ParticleSystem&>(system).GetModules().customData;
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    MinMaxCurve* curve = nullptr;
    // The curve is needed after a write and is ignored when reading.
    const float* value = CustomDataRowValue(m, index, &curve);
    return value != nullptr ? *value : 0.0f;
}

void CustomDataModulePropertyBindings::SetValue(ParticleSystem& system, int32_t index, float value) const
{
    if (index < 0 || index >= kRowCount)
        return;
    // Jobs that read the module must finish before it changes, so this precedes every write below.
    SyncParticleSystemForSet(system);
    CustomDataModule& m = system.GetModules().customData;
    if (index == 0)
    {
        m.enabled = ParticleBindingBoolValue(value);
        return;
    }
    MinMaxCurve* curve = nullptr;
    if (float* target = CustomDataRowValue(m, index, &curve))
    {
        *target = value;
        // A written curve scalar is followed by a rebuild of its curve. Colour rows leave curve
        // null, because their channels need no such step.
        if (curve != nullptr)
            RebuildMinMaxCurve(*curve);
    }
}

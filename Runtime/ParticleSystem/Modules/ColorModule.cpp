// The colour modules' evaluation: one kernel per gradient mode and pair of gradient modes, four
// particles per iteration, over the 8-bit prepared gradients (no division in the loop), and the
// one-particle form over the float gradient evaluation. Both modules share the kernels and differ
// in their time source and seed offset.
#include "Runtime/ParticleSystem/Modules/ColorModule.h"

#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleKernels.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// a + floor(((b − a) × w + 128) / 256) per channel (w in 0..255).
inline uint8_t ColorBlendChannel(int a, int b, int w)
{
    // The product is signed, so the shift floors downward steps too. At w = 255 a full-range blend
    // stops one short of b: 0 to 255 gives (65025 + 128) >> 8 = 254, and 255 to 0 gives 255 - 254
    // = 1.
    return static_cast<uint8_t>(a + (((b - a) * w + 128) >> 8));
}
inline ColorRGBA32 ColorBlend32(ColorRGBA32 a, ColorRGBA32 b, int w)
{
    return ColorRGBA32(ColorBlendChannel(a.r, b.r, w), ColorBlendChannel(a.g, b.g, w), ColorBlendChannel(a.b, b.b, w), ColorBlendChannel(a.a, b.a, w));
}
// trunc(x × 255) for x in [0, 1]; NaN gives 0.
inline int ColorByteWeight(float x)
{
    // Truncated, not rounded: 0.5 becomes 127.5 and then 127.
    const float w = x * 255.0f;
    // The negated comparison catches zero, negatives and NaN in one test; written as w <= 0 it
    // would let NaN through to the integer cast, which is undefined for it.
    if (!(w > 0.0f))
        return 0;
    // Anything at or above 1 saturates, which keeps the weight inside the range ColorBlendChannel
    // expects.
    return w < 255.0f ? static_cast<int>(w) : 255;
}

// The order matters: ColorRunTableKernel tells one gradient from two by comparing with
// kKernelTwoBlendBlend, so a new single-gradient kind has to go before that entry and a
// two-gradient kind after it.
enum ColorKernelKind
{
    kKernelBlend,
    kKernelFixed,
    kKernelTwoBlendBlend, // min interpolating, max interpolating
    kKernelTwoBlendFixed, // min interpolating, max stepping
    // As above, the first word is the min gradient's and the second the max's: min stepping, max
    // interpolating.
    kKernelTwoFixedBlend,
    kKernelTwoFixedFixed,
};

// The mode is a template argument, so the choice is settled at compile time and costs no branch
// per particle.
template<bool kFixed>
inline ColorRGBA32 ColorLookup(const OptimizedGradient& table, float t)
{
    return kFixed ? LookupOptimizedGradientFixed(table, t) : LookupOptimizedGradientBlend(table, t);
}

// One table kernel: the colour of each particle from the prepared gradients, multiplied in.
template<ColorKernelKind kKernel, class TimeSource>
void ColorRunTableKernel(const OptimizedGradient tables[2], const ParticleSystemParticles& p, uint32_t seedOffset, TimeSource time,
    ColorRGBA32* colors)
{
    // These flags are constants of the instantiation. A single-gradient kernel reads just
    // tables[0], the max gradient, so kMinFixed has no effect there.
    constexpr bool kTwo = kKernel >= kKernelTwoBlendBlend;
    constexpr bool kMinFixed = kKernel == kKernelTwoFixedBlend || kKernel == kKernelTwoFixedFixed;
    constexpr bool kMaxFixed = kKernel == kKernelFixed || kKernel == kKernelTwoBlendFixed || kKernel == kKernelTwoFixedFixed;
    const size_t count = p.GetParticleCount();
    for (size_t i = 0; i < count; i += 4)
    {
        // The last group may be short: 10 particles run as groups of 4, 4 and 2.
        const size_t lanes = count - i < 4 ? count - i : 4;
        float t[4];
        time(i, lanes, t);
        float r[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // A single gradient has nothing to choose between, so no random values are drawn for it.
        if (kTwo)
            ParticleRandomValues4(p, i, lanes, seedOffset, r);
        for (size_t k = 0; k < lanes; ++k)
        {
            // Slot 0 of the tables is the max gradient and slot 1 the min. Swapping them would
            // also pair each table with the wrong lookup mode.
            ColorRGBA32 g = ColorLookup<kMaxFixed>(tables[0], t[k]);
            // The min colour is the blend's start and the max colour its end, so a random value of
            // 0 gives the min gradient exactly and larger values move towards the max.
            if (kTwo)
                g = ColorBlend32(ColorLookup<kMinFixed>(tables[1], t[k]), g, ColorByteWeight(r[k]));
            // The product replaces the input, so the caller must fill colors with the base colours
            // first, one entry per particle. A second run over the same buffer would multiply the
            // gradient in twice.
            colors[i + k] = MultiplyColor32Exact(colors[i + k], g);
        }
    }
}

// The fallback for modes without prepared tables: MinMaxGradient::Evaluate4 works out four colours
// at a time, and this loop supplies the times and random values and multiplies the results in. The
// template order is max first, then min, the reverse of the word order in the kernel kinds.
template<bool kMaxFixed, bool kMinFixed, class TimeSource>
void ColorRunEvaluateKernel(const MinMaxGradient& gradient, const ParticleSystemParticles& p, uint32_t seedOffset, TimeSource time,
    ColorRGBA32* colors)
{
    const size_t count = p.GetParticleCount();
    for (size_t i = 0; i < count; i += 4)
    {
        const size_t lanes = count - i < 4 ? count - i : 4;
        float t[4];
        time(i, lanes, t);
        float r[4];
        // Random values are fetched whatever the mode is, because the mode is not looked at in
        // this kernel.
        ParticleRandomValues4(p, i, lanes, seedOffset, r);
        ColorRGBA32 g[4];
        gradient.Evaluate4<kMaxFixed, kMinFixed>(t, r, g);
        // Evaluate4 fills four colours, but just the lanes that stand for real particles are
        // stored, so nothing is written past the end of colors.
        for (size_t k = 0; k < lanes; ++k)
            colors[i + k] = MultiplyColor32Exact(colors[i + k], g[k]);
    }
}

// A missing gradient counts as interpolating, so the dispatch can ask about both gradients without
// checking first which ones the mode uses.
bool ColorGradientIsFixed(const Gradient* gradient)
{
    return gradient != nullptr && gradient->m_Mode == kGradientModeFixed;
}

// Picks the kernel once per call, so that the per-particle loops carry no mode tests. The time
// source is passed by value and called once per group of up to four particles; it is the part in
// which the two modules differ, besides the seed offset.
template<class TimeSource>
void MultiplyColorsByGradient(const MinMaxGradient& gradient, const ParticleSystemParticles& p, uint32_t seedOffset, TimeSource time,
    ColorRGBA32* colors)
{
    const MinMaxGradientState mode = gradient.GetMode();
    const bool maxFixed = ColorGradientIsFixed(gradient.maxGradient);
    const bool minFixed = ColorGradientIsFixed(gradient.minGradient);
    // The table path needs each gradient its mode reads. If one is null, the call falls through to
    // the evaluating kernels below.
    const bool tables = (mode == kMinMaxGradientGradient && gradient.maxGradient != nullptr) ||
        (mode == kMinMaxGradientTwoGradients && gradient.maxGradient != nullptr && gradient.minGradient != nullptr);
    if (tables)
    {
        // The tables are built once per call and live on the stack, so the cost is paid per batch
        // and a changed gradient is picked up by the next call.
        OptimizedGradient prepared[2];
        gradient.BuildOptimizedGradients(prepared);
        if (mode == kMinMaxGradientGradient)
        {
            if (maxFixed)
                ColorRunTableKernel<kKernelFixed>(prepared, p, seedOffset, time, colors);
            else
                ColorRunTableKernel<kKernelBlend>(prepared, p, seedOffset, time, colors);
        }
        else if (minFixed)
        {
            if (maxFixed)
                ColorRunTableKernel<kKernelTwoFixedFixed>(prepared, p, seedOffset, time, colors);
            else
                ColorRunTableKernel<kKernelTwoFixedBlend>(prepared, p, seedOffset, time, colors);
        }
        else if (maxFixed)
            ColorRunTableKernel<kKernelTwoBlendFixed>(prepared, p, seedOffset, time, colors);
        else
            ColorRunTableKernel<kKernelTwoBlendBlend>(prepared, p, seedOffset, time, colors);
        // Without this return the colours would be multiplied a second time by the evaluating
        // kernels.
        return;
    }
    // One colour, two colours, a random colour (and gradients that could not be allocated).
    if (maxFixed)
    {
        // Turns the two runtime flags into template arguments, max before min.
        if (minFixed)
            ColorRunEvaluateKernel<true, true>(gradient, p, seedOffset, time, colors);
        else
            ColorRunEvaluateKernel<true, false>(gradient, p, seedOffset, time, colors);
    }
    else if (minFixed)
        ColorRunEvaluateKernel<false, true>(gradient, p, seedOffset, time, colors);
    else
        ColorRunEvaluateKernel<false, false>(gradient, p, seedOffset, time, colors);
}

// Reuses the four-lane evaluation for one particle: each lane gets the same time and random value,
// so lane 0 is the answer.
ColorRGBA32 ColorEvaluateOne(const MinMaxGradient& gradient, float t, float r)
{
    const float times[4] = {t, t, t, t};
    const float randoms[4] = {r, r, r, r};
    ColorRGBA32 out[4];
    gradient.Evaluate4Any(times, randoms, out);
    return out[0];
}
} // namespace

ColorRGBA32 LookupOptimizedGradientBlend(const OptimizedGradient& table, float t)
{
    // Fewer than two entries leave no interval to blend in. An empty table gives white, which both
    // colour products leave neutral: p × 255 / 255 and (p × 256) >> 8 are p.
    if (table.count < 2)
        return table.count == 1 ? table.colors[0] : ColorRGBA32(255, 255, 255, 255);
    // Finds the first entry later than t, starting at 1 and stopping at the last so that j - 1 and
    // j both exist. With times 0, 0.5 and 1, t = 0.7 gives j = 2; t = 0.5 also gives j = 2, with
    // weight 0, and so returns the colour of entry 1.
    int j = 1;
    while (j < table.count - 1 && !(table.times[j] > t))
        ++j;
    // A particle before the first entry gets weight 0; an interval of no length (a key at 1.0
    // before the closing entry) gives NaN, which counts as 0 too.
    const float x = ClampParticleTime(t - table.times[j - 1]);
    // reciprocalSteps[j] belongs to the interval that ends at entry j. Between 0.5 and 1 it is 2,
    // so t = 0.75 gives 0.25 × 2 = 0.5 and weight 127.
    const int w = ColorByteWeight(x * table.reciprocalSteps[j]);
    return ColorBlend32(table.colors[j - 1], table.colors[j], w);
}

ColorRGBA32 LookupOptimizedGradientFixed(const OptimizedGradient& table, float t)
{
    if (table.count < 1)
        return ColorRGBA32(255, 255, 255, 255);
    // The comparison is strict, so a time equal to an entry's already takes the next one: with
    // times 0.5 and 1, t = 0.5 returns entry 1. Times at or past the last entry, and NaN, fall out
    // of the loop and keep the last colour.
    for (int j = 0; j < table.count; ++j)
        if (table.times[j] > t)
            return table.colors[j];
    return table.colors[table.count - 1];
}

// ---- ColorModule ---------------------------------------------------------------------------------

void ColorModule::UpdateColors(const ParticleSystemParticles& particles, ColorRGBA32* colors) const
{
    // The lambda copies this raw pointer, so the age array must not be resized while the kernels
    // run.
    const float* age = particles.agePercent.data();
    MultiplyColorsByGradient(gradient, particles, kSeedOffset,
        [age](size_t i, size_t lanes, float t[4]) {
            // Ages are percentages, so 25 becomes 0.25. Lanes past the end get 0 and are not read
            // from the array.
            for (size_t k = 0; k < 4; ++k)
                t[k] = k < lanes ? age[i + k] * 0.01f : 0.0f;
        },
        colors);
}

ColorRGBA32 ColorModule::UpdateSingleParticleColor(const ScriptParticle& particle, ColorRGBA32& color) const
{
    const float start = particle.startLifetime;
    // Elapsed over total lifetime: a start of 5 with 2 remaining gives 3 / 5 = 0.6. A zero
    // lifetime would divide by zero and counts as time 0.
    const float t = start != 0.0f ? ClampParticleTime((start - particle.remainingLifetime) / start) : 0.0f;
    // The seed offset is the one UpdateColors passes, which ties a particle's random value to its
    // seed in both paths.
    const ColorRGBA32 g = ColorEvaluateOne(gradient, t, GenerateParticleRandom(particle.randomSeed, kSeedOffset));
    // This product can differ by a step from the bulk path's: 1 × 128 gives 0 here and 1 with
    // MultiplyColor32Exact.
    color = MultiplyColor32Fast(color, g);
    return g;
}

// ---- ColorBySpeedModule --------------------------------------------------------------------------

void ColorBySpeedModule::UpdateColors(const ParticleSystemParticles& particles, ColorRGBA32* colors) const
{
    float scale, offset;
    // The range is reduced once to a scale and an offset, so that each particle's time is speed ×
    // scale + offset with no division.
    SpeedRangeToScaleOffset(range, scale, offset);
    const ParticleSystemParticles* p = &particles;
    MultiplyColorsByGradient(gradient, particles, kSeedOffset,
        [p, scale, offset](size_t i, size_t lanes, float t[4]) { ParticleSpeedTimes4(*p, i, lanes, scale, offset, t); }, colors);
}

ColorRGBA32 ColorBySpeedModule::UpdateSingleParticleColor(const ScriptParticle& particle, ColorRGBA32& color) const
{
    float scale, offset;
    SpeedRangeToScaleOffset(range, scale, offset);
    // The speed is that of the combined motion: the two velocities are added before the length is
    // taken, so opposite ones cancel out.
    const float x = particle.velocity[0] + particle.animatedVelocity[0];
    const float y = particle.velocity[1] + particle.animatedVelocity[1];
    const float z = particle.velocity[2] + particle.animatedVelocity[2];
    // Speeds outside the range clamp to the ends of the gradient.
    const float t = ClampParticleTime(std::sqrt(x * x + y * y + z * z) * scale + offset);
    const ColorRGBA32 g = ColorEvaluateOne(gradient, t, GenerateParticleRandom(particle.randomSeed, kSeedOffset));
    color = MultiplyColor32Fast(color, g);
    return g;
}

// ---- bindings ------------------------------------------------------------------------------------

float* ParticleGradientColorComponent(MinMaxGradient& gradient, int32_t index)
{
    // Row 0 (enabled) and the speed range's rows 9 and 10 get null, so callers must deal with
    // those themselves.
    if (index < 1 || index > 8)
        return nullptr;
    ColorRGBAf& color = index < 5 ? gradient.minColor : gradient.maxColor;
    // Member pointers select the channel without relying on how ColorRGBAf lays out its floats.
    // Index 6 is above 4, so it is the max colour, and (6 - 1) % 4 = 1 picks g.
    float ColorRGBAf::*const kComponents[4] = {&ColorRGBAf::r, &ColorRGBAf::g, &ColorRGBAf::b, &ColorRGBAf::a};
    return &(color.*kComponents[(index - 1) % 4]);
}

// A name's position is its row index, handed to AddBinding and then used by GetValue and SetValue.
// Rows 1 to 8 must stay in the order ParticleGradientColorComponent decodes, and since the names
// are registered by hash, renaming one changes its binding.
const char* const ColorModulePropertyBindings::kNames[kRowCount] = {
    "ColorModule.enabled",
    "ColorModule.gradient.minColor.r",
    "ColorModule.gradient.minColor.g",
    "ColorModule.gradient.minColor.b",
    "ColorModule.gradient.minColor.a",
    "ColorModule.gradient.maxColor.r",
    "ColorModule.gradient.maxColor.g",
    "ColorModule.gradient.maxColor.b",
    "ColorModule.gradient.maxColor.a",
};

void ColorModulePropertyBindings::RegisterBindings(ParticleSystemPropertyBindings& table) const
{
    for (int32_t i = 0; i < kRowCount; ++i)
        table.AddBinding(ParticleBindingNameHash(kNames[i]), this, i == 0 ? ParticleBindingBoolType() : ParticleBindingFloatType(), i);
}

float ColorModulePropertyBindings::GetValue(const ParticleSystem& system, int32_t index) const
{
    // The cast is there to reach the module; nothing is written through it.
    ColorModule& m = const_cast<ParticleSystem&>(system).GetModules().color;
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    const float* component = ParticleGradientColorComponent(m.gradient, index);
    return component != nullptr ? *component : 0.0f;
}

void ColorModulePropertyBindings::SetValue(ParticleSystem& system, int32_t index, float value) const
{
    // Tested before the sync, so a bad index does not wait for jobs. It also leaves rows 1 to 8
    // for the last branch, where the component pointer cannot be null.
    if (index < 0 || index >= kRowCount)
        return;
    // Must come before the write: the update jobs read these settings without a lock.
    SyncParticleSystemForSet(system);
    ColorModule& m = system.GetModules().color;
    if (index == 0)
        m.enabled = ParticleBindingBoolValue(value);
    else
        *ParticleGradientColorComponent(m.gradient, index) = value;
}

// Rows 0 to 8 match ColorModule's layout, so both share the colour decoding; the speed range is
// appended as rows 9 and 10.
const char* const ColorBySpeedModulePropertyBindings::kNames[kRowCount] = {
    "ColorBySpeedModule.enabled",
    "ColorBySpeedModule.gradient.minColor.r",
    "ColorBySpeedModule.gradient.minColor.g",
    "ColorBySpeedModule.gradient.minColor.b",
    "ColorBySpeedModule.gradient.minColor.a",
    "ColorBySpeedModule.gradient.maxColor.r",
    "ColorBySpeedModule.gradient.maxColor.g",
    "ColorBySpeedModule.gradient.maxColor.b",
    "ColorBySpeedModule.gradient.maxColor.a",
    "ColorBySpeedModule.range.x",
    "ColorBySpeedModule.range.y",
};

void ColorBySpeedModulePropertyBindings::RegisterBindings(ParticleSystemPropertyBindings& table) const
{
    for (int32_t i = 0; i < kRowCount; ++i)
        table.AddBinding(ParticleBindingNameHash(kNames[i]), this, i == 0 ? ParticleBindingBoolType() : ParticleBindingFloatType(), i);
}

float ColorBySpeedModulePropertyBindings::GetValue(const ParticleSystem& system, int32_t index) const
{
    ColorBySpeedModule& m = const_cast<ParticleSystem&>(system).GetModules().colorBySpeed;
    // The rows outside the shared colour block are handled first; an unknown index ends up with a
    // null component and reads as 0.
    switch (index)
    {
    case 0: return m.enabled ? 1.0f : 0.0f;
    case 9: return m.range.x;
    case 10: return m.range.y;
    default: break;
    }
    const float* component = ParticleGradientColorComponent(m.gradient, index);
    return component != nullptr ? *component : 0.0f;
}

void ColorBySpeedModulePropertyBindings::SetValue(ParticleSystem& system, int32_t index, float value) const
{
    if (index < 0 || index >= kRowCount)
        return;
    SyncParticleSystemForSet(system);
    ColorBySpeedModule& m = system.GetModules().colorBySpeed;
    if (index == 0)
        m.enabled = ParticleBindingBoolValue(value);
    else if (index == 9 || index == 10)
    {
        (index == 9 ? m.range.x : m.range.y) = value;
        // The ends arrive one at a time, so the pair is clamped again after each write.
        ClampSpeedRange(m.range);
    }
    else
        *ParticleGradientColorComponent(m.gradient, index) = value;
}

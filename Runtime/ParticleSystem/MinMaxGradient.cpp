/*
 * Gives each particle an 8-bit colour from one of five modes: a fixed colour, a gradient over
 * time, a random blend of two colours or of two gradients, or a gradient looked up by the random
 * value. SetMode and a reading Transfer allocate the gradients a mode needs, and evaluation copes
 * with a missing one by giving white. Whether a gradient is fixed or blended is a template
 * argument, so the caller settles it before the kernel runs; Evaluate4Any finds it out at run
 * time. Four particles are the working unit, and shorter tails are padded to it.
 */
#include "Runtime/ParticleSystem/MinMaxGradient.h"

#include <new>
#include <type_traits>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

namespace
{
// Decides with GradientModeUsesMin which gradients are allocated, built into tables and stored.
// The random-colour mode counts as a user of the max gradient, which it looks up by the random
// value.
bool GradientModeUsesMax(uint16_t mode)
{
    return mode == kMinMaxGradientGradient || mode == kMinMaxGradientTwoGradients || mode == kMinMaxGradientRandomColor;
}

bool GradientModeUsesMin(uint16_t mode)
{
    return mode == kMinMaxGradientTwoGradients;
}

// kFixed has to agree with the gradient's own mode, since it alone selects the evaluator; nothing
// here checks it.
template<bool kFixed>
void EvaluateGradientColor32(const Gradient* gradient, const float times[4], ColorRGBA32 out[4])
{
    // A missing gradient gives opaque white, so the callers can pass the pointer on untested.
    if (gradient == nullptr)
    {
        for (int i = 0; i < 4; ++i)
            out[i] = ColorRGBA32(255, 255, 255, 255);
        return;
    }
    if constexpr (kFixed)
        gradient->EvaluateFixed4ToColor32(times, out);
    else
        gradient->EvaluateBlend4ToColor32(times, out);
}
} // namespace

void BlendColor32ByRandom(const ColorRGBA32 low[4], const ColorRGBA32 high[4], const float randoms[4], ColorRGBA32 out[4])
{
    for (int i = 0; i < 4; ++i)
    {
        float r = randoms[i];
        // Clamping comes before the conversion to int, which is undefined for NaN and for values
        // out of range.
        if (!(r > 0.0f)) // NaN too
            r = 0.0f;
        if (r > 1.0f)
            r = 1.0f;
        // The weight runs from 0 to 255 while the blend divides by 256, with 128 added to round.
        // From 0 to 255 a weight of 255 gives (65025 + 128) >> 8 = 254, one short of the high
        // value; a weight of 0 gives the low value exactly.
        const int f = static_cast<int>(r * 255.0f);
        // The four channels are walked as bytes from r, which relies on them lying one after
        // another in ColorRGBA32.
        const uint8_t* a = &low[i].r;
        const uint8_t* b = &high[i].r;
        uint8_t* o = &out[i].r;
        for (int c = 0; c < 4; ++c)
            o[c] = static_cast<uint8_t>(a[c] + ((f * (b[c] - a[c]) + 128) >> 8));
    }
}

MinMaxGradient::MinMaxGradient(MemLabelId inLabel)
    : label(inLabel), minGradient(nullptr), maxGradient(nullptr), minMaxState(kMinMaxGradientColor)
{
    // Sets the colours, which the initializer list leaves out, and needs the gradient pointers to
    // be null already. The single-colour mode allocates nothing.
    Reset(kMinMaxGradientColor);
}

MinMaxGradient::~MinMaxGradient()
{
    // Uses the label the gradients were allocated under, so label must stay the same for the life
    // of the object.
    ONDREL_DELETE(minGradient, label);
    ONDREL_DELETE(maxGradient, label);
    minGradient = nullptr;
    maxGradient = nullptr;
}

// Creates a default gradient on first use. A refused allocation leaves the slot null, so a later
// call tries again.
Gradient* MinMaxGradient::EnsureGradient(Gradient*& slot)
{
    if (slot != nullptr)
        return slot;
    void* memory = AllocateMemory(sizeof(Gradient), 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    slot = new (memory) Gradient();
    return slot;
}

Gradient* MinMaxGradient::GetMinGradient()
{
    return EnsureGradient(minGradient);
}

Gradient* MinMaxGradient::GetMaxGradient()
{
    return EnsureGradient(maxGradient);
}

bool MinMaxGradient::Reset(MinMaxGradientState mode)
{
    minColor = maxColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    // Existing gradients are overwritten in place and stay allocated, so pointers to them remain
    // valid.
    if (minGradient != nullptr)
        *minGradient = Gradient();
    if (maxGradient != nullptr)
        *maxGradient = Gradient();
    return SetMode(mode);
}

bool MinMaxGradient::SetMode(MinMaxGradientState mode)
{
    // The mode is stored even if an allocation fails; evaluation then treats the missing gradient
    // as white. Gradients the new mode does not use are kept with their contents and are there
    // again when the mode returns.
    minMaxState = mode;
    bool allocated = true;
    if (GradientModeUsesMax(mode))
        allocated &= GetMaxGradient() != nullptr;
    if (GradientModeUsesMin(mode))
        allocated &= GetMinGradient() != nullptr;
    return allocated;
}

void MinMaxGradient::BuildOptimizedGradients(OptimizedGradient tables[2]) const
{
    // Table 0 is the max gradient and table 1 the min. A table the mode does not use, or whose
    // gradient is missing, is not written, so the caller must not read it as a result.
    if (GradientModeUsesMax(minMaxState) && maxGradient != nullptr)
        OptimizedGradient::Build(*maxGradient, tables[0]);
    if (GradientModeUsesMin(minMaxState) && minGradient != nullptr)
        OptimizedGradient::Build(*minGradient, tables[1]);
}

namespace
{
// Every mode; out of line, so that the gradient mode's way in above sets up no frame.
template<bool kMaxFixed, bool kMinFixed>
[[gnu::noinline]] void EvaluateMinMaxGradient4(const MinMaxGradient& gradient, const float times[4], const float randoms[4], ColorRGBA32 out[4])
{
    const Gradient* minGradient = gradient.minGradient;
    const Gradient* maxGradient = gradient.maxGradient;
    const ColorRGBAf& minColor = gradient.minColor;
    const ColorRGBAf& maxColor = gradient.maxColor;
    switch (gradient.minMaxState)
    {
        // Evaluate4 sends this mode elsewhere when the gradient exists, so from there it arrives
        // only with a null one and gives white.
        case kMinMaxGradientGradient:
            EvaluateGradientColor32<kMaxFixed>(maxGradient, times, out);
            return;
        case kMinMaxGradientTwoColors:
        {
            // Both colours are reduced to 8 bits first, so the blend runs on bytes just as it does
            // for two gradients.
            const ColorRGBA32 low(minColor);
            const ColorRGBA32 high(maxColor);
            const ColorRGBA32 lows[4] = {low, low, low, low};
            const ColorRGBA32 highs[4] = {high, high, high, high};
            BlendColor32ByRandom(lows, highs, randoms, out);
            return;
        }
        case kMinMaxGradientTwoGradients:
        {
            ColorRGBA32 lows[4];
            ColorRGBA32 highs[4];
            // Each gradient has its own fixed flag, so a fixed and a blended one can be paired.
            EvaluateGradientColor32<kMinFixed>(minGradient, times, lows);
            EvaluateGradientColor32<kMaxFixed>(maxGradient, times, highs);
            BlendColor32ByRandom(lows, highs, randoms, out);
            return;
        }
        case kMinMaxGradientRandomColor:
            // The random value takes the place of time, so a particle keeps its colour as long as
            // its random value stays the same. The template flags are not consulted here.
            if (maxGradient != nullptr)
                maxGradient->Evaluate4ToColor32(randoms, out);
            else
                EvaluateGradientColor32<false>(nullptr, randoms, out);
            return;
        default: // single colour, and out-of-range modes as the readers treat them
        {
            const ColorRGBA32 color(maxColor);
            for (int i = 0; i < 4; ++i)
                out[i] = color;
            return;
        }
    }
}
} // namespace

template<bool kMaxFixed, bool kMinFixed>
void MinMaxGradient::Evaluate4(const float times[4], const float randoms[4], ColorRGBA32 out[4]) const
{
    // The gradient mode, the common one of the colour kernels, goes straight to the gradient.
    if (minMaxState == kMinMaxGradientGradient && maxGradient != nullptr)
    {
        // The flag must match the gradient's mode, as in EvaluateGradientColor32. The random
        // values are not read on this path.
        if constexpr (kMaxFixed)
            maxGradient->EvaluateFixed4ToColor32(times, out);
        else
            maxGradient->EvaluateBlend4ToColor32(times, out);
        return;
    }
    EvaluateMinMaxGradient4<kMaxFixed, kMinFixed>(*this, times, randoms, out);
}

// All four pairs of flags are instantiated, because the template body is visible only in this
// source file and Evaluate4Any can choose any of them.
template void MinMaxGradient::Evaluate4<false, false>(const float*, const float*, ColorRGBA32*) const;
template void MinMaxGradient::Evaluate4<true, false>(const float*, const float*, ColorRGBA32*) const;
template void MinMaxGradient::Evaluate4<false, true>(const float*, const float*, ColorRGBA32*) const;
template void MinMaxGradient::Evaluate4<true, true>(const float*, const float*, ColorRGBA32*) const;

template<bool kMaxFixed, bool kMinFixed>
void MinMaxGradient::Evaluate4(const float* times, const float* randoms, ColorRGBA32* out, size_t count) const
{
    // Hands over the whole run with its full count, so the tail handling below serves the other
    // modes and a missing gradient.
    if (minMaxState == kMinMaxGradientGradient && maxGradient != nullptr)
        return EvaluateGradientToColor32<kMaxFixed>(*maxGradient, times, out, count);
    const size_t whole = count & ~size_t(3);
    for (size_t i = 0; i < whole; i += 4)
        EvaluateMinMaxGradient4<kMaxFixed, kMinFixed>(*this, times + i, randoms + i, out + i);
    // Without this return an empty tail would make lanes - 1 wrap around below.
    if (whole == count)
        return;
    // The last one to three particles through a full group whose spare lanes repeat the last
    // particle; only the particles' own colours are written.
    const size_t lanes = count - whole;
    float tailTimes[4], tailRandoms[4];
    ColorRGBA32 tailOut[4];
    for (size_t k = 0; k < 4; ++k)
    {
        // With a count of 6, whole is 4 and lanes is 2, so the group reads particles 4, 5, 5 and
        // 5.
        const size_t from = whole + (k < lanes ? k : lanes - 1);
        tailTimes[k] = times[from];
        tailRandoms[k] = randoms[from];
    }
    EvaluateMinMaxGradient4<kMaxFixed, kMinFixed>(*this, tailTimes, tailRandoms, tailOut);
    for (size_t k = 0; k < lanes; ++k)
        out[whole + k] = tailOut[k];
}

template void MinMaxGradient::Evaluate4<false, false>(const float*, const float*, ColorRGBA32*, size_t) const;
template void MinMaxGradient::Evaluate4<true, false>(const float*, const float*, ColorRGBA32*, size_t) const;
template void MinMaxGradient::Evaluate4<false, true>(const float*, const float*, ColorRGBA32*, size_t) const;
template void MinMaxGradient::Evaluate4<true, true>(const float*, const float*, ColorRGBA32*, size_t) const;

void MinMaxGradient::Evaluate4Any(const float times[4], const float randoms[4], ColorRGBA32 out[4]) const
{
    // Any mode other than blend counts as fixed. A missing gradient counts as blended, which has
    // no effect, since evaluation tests for null before using it.
    const bool maxFixed = maxGradient != nullptr && maxGradient->m_Mode != kGradientModeBlend;
    const bool minFixed = minGradient != nullptr && minGradient->m_Mode != kGradientModeBlend;
    if (maxFixed)
        minFixed ? Evaluate4<true, true>(times, randoms, out) : Evaluate4<true, false>(times, randoms, out);
    else
        minFixed ? Evaluate4<false, true>(times, randoms, out) : Evaluate4<false, false>(times, randoms, out);
}

ColorRGBA32 MinMaxGradient::Evaluate(float time, float random) const
{
    // Goes through the four-wide path with equal lanes and takes the first, so a single colour
    // matches what a group would give.
    const float times[4] = {time, time, time, time};
    const float randoms[4] = {random, random, random, random};
    ColorRGBA32 out[4];
    Evaluate4Any(times, randoms, out);
    return out[0];
}

// ---- stored form ---------------------------------------------------------------------------------

template<class TransferFunction>
void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    constexpr bool kCheckedRead = std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>;
    constexpr bool kReading = TransferFunction::IsReading();

    transfer.SetVersion(kVersion);
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
    // The version is known only at run time, so a flag records whether the old layout has already
    // supplied the colours.
    bool transferred = false;
    if constexpr (kCheckedRead)
    {
        // Old data kept 8-bit colours; a colour that is not stored is opaque white.
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // White is set beforehand because a field absent from the data leaves its variable
            // untouched.
            ColorRGBA32 low(255, 255, 255, 255);
            ColorRGBA32 high(255, 255, 255, 255);
            transfer.Transfer(low, "minColor");
            transfer.Transfer(high, "maxColor");
            minColor = low.ToColorRGBAf();
            maxColor = high.ToColorRGBAf();
            transferred = true;
        }
    }
    if (!transferred)
    {
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
    }
    // Read after the transfer, so that the stored mode decides which gradients are allocated.
    const uint16_t mode = minMaxState;

    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        // This transfer visits no gradient, but it still allocates those the mode uses, as reading
        // does.
        if (GradientModeUsesMax(mode))
            GetMaxGradient();
        if (GradientModeUsesMin(mode))
            GetMinGradient();
    }
    else
    {
        // A gradient the mode uses goes through its record, any other through a default one.
        auto transferGradient = [&](bool used, Gradient*& slot, const char* name) {
            // A gradient is allocated only if the mode uses it. If that is refused, the default
            // one below takes its place, so the field is still transferred and later data stays in
            // step.
            Gradient* record = used ? EnsureGradient(slot) : nullptr;
            if (record != nullptr)
            {
                transfer.Transfer(*record, name);
                return;
            }
            Gradient temporary;
            transfer.Transfer(temporary, name);
        };
        // Here max comes before min, although the colours go min first. Both orders belong to the
        // stored form and must not be swapped.
        transferGradient(GradientModeUsesMax(mode), maxGradient, "maxGradient");
        transferGradient(GradientModeUsesMin(mode), minGradient, "minGradient");
    }
    (void)kReading;
}

template void MinMaxGradient::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void MinMaxGradient::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void MinMaxGradient::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void MinMaxGradient::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void MinMaxGradient::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);

/*
 * Holds the sample processing of the mixer's units and wraps each one in an effect definition for
 * the plug-in host. A process callback finds its record in effectData, passes the block through if
 * there is none, and otherwise hands over to ProcessFader, ProcessSend or ProcessDuck. Sends add
 * into side-chain buffers that receive and duck units read, so a send has to run before its reader
 * to count in the same block. Gains, levels and countdowns live in the records, which lets ramps
 * and detectors carry on across block borders. The duck unit allocates its own record, while fader
 * and send units work on one attached from outside.
 */
#include "Modules/Audio/Public/mixer/AudioMixerUnits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Modules/Audio/Public/AudioEngineState.h"
#include "Runtime/Memory/MemoryManager.h"

namespace AudioMixer
{
namespace AudioMixerUnitsDetail
{
// Per-sample factor that multiplies up to `base` after `time` seconds: base 0.1 over 1.7 s at
// 48000 Hz is 81600 samples, giving about 0.999972. A zero time or rate yields 1, meaning no
// decay.
float Coefficient(double base, double time, double sampleRate)
{
    const double samples = time * sampleRate;
    return samples > 0.0 ? static_cast<float>(std::pow(base, 1.0 / samples)) : 1.0f;
}

float SampleRate(const AudioEffectState* state)
{
    const float rate = state != nullptr ? static_cast<float>(state->sampleRate) : 0.0f;
    return rate > 0.0f ? rate : 48000.0f;
}

int ProcessFaderUnit(AudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    if (state->effectData == nullptr)
        std::memcpy(out, in, sizeof(float) * length * static_cast<unsigned int>(std::max(inChannels, 0)));
    else
        ProcessFader(*static_cast<FaderRecord*>(state->effectData), in, out, length, inChannels);
    return 0;
}

// Takes its target buffer from the EffectState record, not from state->sideChainBuffer as the
// receive and duck units do.
int ProcessSendUnit(AudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    if (state->effectData == nullptr)
        std::memcpy(out, in, sizeof(float) * length * static_cast<unsigned int>(std::max(inChannels, 0)));
    else
        ProcessSend(*static_cast<EffectState*>(state->effectData), in, out, length, inChannels);
    return 0;
}

// The buffer is read as interleaved samples with this unit's channel count, the layout ProcessSend
// writes, so both ends need the same count. Without a buffer the input passes unchanged.
int ProcessReceiveUnit(AudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    const size_t count = static_cast<size_t>(length) * static_cast<size_t>(std::max(inChannels, 0));
    const float* sideChain = state->sideChainBuffer;
    for (size_t i = 0; i < count; ++i)
        out[i] = in[i] + (sideChain != nullptr ? sideChain[i] : 0.0f);
    return 0;
}

// The order is a contract: the row index is the parameter index, and ProcessDuck reads the values
// by the same fixed positions.
const AudioEffectParameterDefinition kDuckParameters[7] = {
    {"Threshold", "dB", "Sidechain threshold above which ducking is applied", -80.0f, 0.0f, -10.0f, 1.0f, 1.0f, 0},
    {"Ratio", "%", "Ducking ratio", 0.2f, 10.0f, 2.0f, 1.0f, 1.0f, 0},
    {"Attack Time", "s", "Attack time for sidechain level detector", 0.0f, 10.0f, 0.1f, 1.0f, 3.0f, 0},
    {"Release Time", "s", "Release time for sidechain level detector", 0.0f, 10.0f, 0.3f, 1.0f, 3.0f, 0},
    {"Make-up Gain", "dB", "Make-up gain", -80.0f, 40.0f, 0.0f, 1.0f, 1.0f, 0},
    {"Knee", "dB", "Sharpness of compression curve knee", 0.0f, 50.0f, 10.0f, 1.0f, 1.0f, 0},
    {"Sidechain Mix", "%", "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal.", 0.0f, 1.0f, 1.0f,
        100.0f, 1.0f, 0},
};

// Starts at unity gain with a zero countdown, so the first processed frame already computes a gain
// target.
int CreateDuck(AudioEffectState* state)
{
    DuckState* duck = static_cast<DuckState*>(ONDREL_MALLOC(kMemAudio, sizeof(DuckState)));
    std::memset(duck, 0, sizeof(*duck));
    duck->gain = 1.0f;
    for (int i = 0; i < 7; ++i)
        duck->parameters[i] = kDuckParameters[i].defaultValue;
    state->effectData = duck;
    return 0;
}

int ReleaseDuck(AudioEffectState* state)
{
    ONDREL_FREE(kMemAudio, state->effectData);
    // With the pointer cleared, later parameter calls return 1 and the process callback copies its
    // input.
    state->effectData = nullptr;
    return 0;
}

// Stores the value without clamping it to the table's range; ProcessDuck itself guards the ratio
// and the knee. Returns 1 for a bad index or a missing record.
int SetDuckParameter(AudioEffectState* state, int index, float value)
{
    if (index < 0 || index >= 7 || state->effectData == nullptr)
        return 1;
    static_cast<DuckState*>(state->effectData)->parameters[index] = value;
    return 0;
}

int GetDuckParameter(AudioEffectState* state, int index, float* value, char*)
{
    if (index < 0 || index >= 7 || state->effectData == nullptr)
        return 1;
    if (value != nullptr)
        *value = static_cast<DuckState*>(state->effectData)->parameters[index];
    return 0;
}

int ProcessDuckUnit(AudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    if (state->effectData == nullptr)
        std::memcpy(out, in, sizeof(float) * length * static_cast<unsigned int>(std::max(inChannels, 0)));
    else
        ProcessDuck(*static_cast<DuckState*>(state->effectData), state->sideChainBuffer, in, out, length, inChannels, SampleRate(state));
    return 0;
}

// Peak-hold step for one sample: a higher value is taken at once and restarts the countdown, then
// the hold stays put until the countdown runs out, then decays. The tiny constant keeps the decay
// from sinking into denormal floats during silence.
void UpdateHold(float value, float& hold, float& countdown, const FaderRecord& fader)
{
    if (value > hold)
    {
        hold = value;
        countdown = static_cast<float>(fader.holdTime);
    }
    else if (countdown > 0.0f)
        countdown -= 1.0f;
    else
        hold = hold * fader.holdDecay + 1e-16f;
}
} // namespace AudioMixerUnitsDetail

// Has to run before metering or level detection, since both depend on these constants. At 48000 Hz
// the mean square covers 99% of a step in 0.3 s, peaks fall to a tenth in 1.7 s, and holds wait
// 96000 samples, then shrink by a factor of about 0.316 per second.
void SetFaderBallistics(FaderRecord& fader, float sampleRate)
{
    using AudioMixerUnitsDetail::Coefficient;
    fader.rmsCoefficient = 1.0f - Coefficient(1.0 - 0.99, 0.3, sampleRate);
    fader.peakDecay = Coefficient(0.1, 1.7, sampleRate);
    fader.holdDecay = sampleRate > 0.0f ? static_cast<float>(std::pow(10.0, -0.5 / sampleRate)) : 1.0f;
    fader.holdTime = static_cast<int32_t>(2.0f * sampleRate);
}

// Gain comes first and the meters and level detector read `out`, so they measure the signal after
// the fader. A target within 0.001 of 1 counts as unity and takes the copy path.
void ProcessFader(FaderRecord& fader, const float* in, float* out, unsigned int frames, int channels)
{
    const int c = std::max(channels, 0);
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(c);
    if ((fader.flags & FaderRecord::kApplyGain) != 0 && std::fabs(fader.targetGain - 1.0f) >= 0.001f && frames > 0)
    {
        float gain = fader.currentGain;
        // Linear ramp over the block: from 1.0 to 0.5 in 256 frames the step is -0.001953125. The
        // first frame still uses the old gain.
        const float step = (fader.targetGain - fader.currentGain) / static_cast<float>(frames);
        for (unsigned int f = 0; f < frames; ++f, gain += step)
            for (int ch = 0; ch < c; ++ch)
                out[f * c + ch] = in[f * c + ch] * gain;
        // Set exactly rather than from the summed steps, so rounding does not build up from block
        // to block.
        fader.currentGain = fader.targetGain;
    }
    else if (out != in)
    {
        std::memcpy(out, in, count * sizeof(float));
    }
    if ((fader.flags & FaderRecord::kMetering) != 0)
    {
        // The record has room for eight channels of six floats; further channels still get the
        // gain but no meters.
        const int metered = std::min(c, FaderRecord::kMaxMeteredChannels);
        for (unsigned int f = 0; f < frames; ++f)
            for (int ch = 0; ch < metered; ++ch)
            {
                float* m = fader.channels + ch * 6;
                const float x = out[f * c + ch];
                // This is a mean square, with no root taken, so the RMS values are powers while
                // the peak values are amplitudes.
                m[2] += (x * x - m[2]) * fader.rmsCoefficient + 1e-16f;
                AudioMixerUnitsDetail::UpdateHold(m[2], m[3], m[5], fader);
                const float magnitude = std::fabs(x);
                m[0] = magnitude >= m[0] ? magnitude : m[0] * fader.peakDecay + 1e-16f;
                AudioMixerUnitsDetail::UpdateHold(m[0], m[1], m[4], fader);
            }
        fader.maxPeak = fader.maxPeakHold = fader.maxRms = fader.maxRmsHold = 0.0f;
        for (int ch = 0; ch < metered; ++ch)
        {
            const float* m = fader.channels + ch * 6;
            fader.maxPeak = std::max(fader.maxPeak, m[0]);
            fader.maxPeakHold = std::max(fader.maxPeakHold, m[1]);
            fader.maxRms = std::max(fader.maxRms, m[2]);
            fader.maxRmsHold = std::max(fader.maxRmsHold, m[3]);
        }
    }
    if ((fader.flags & FaderRecord::kLevelDetection) != 0)
    {
        for (unsigned int f = 0; f < frames; ++f)
        {
            // Unlike the meters, this looks at every channel, so sound in a ninth channel still
            // counts as activity.
            float loudest = 0.0f;
            for (int ch = 0; ch < c; ++ch)
                loudest = std::max(loudest, std::fabs(out[f * c + ch]));
            fader.level += (loudest * loudest - fader.level) * fader.rmsCoefficient + 1e-16f;
        }
        // Stops at 0: 500 samples left minus a 1024-frame block gives 0, not a negative number. A
        // value of -1 is left alone, which keeps "suspended" distinct from "elapsed".
        if (fader.suspendCountdown > 0)
            fader.suspendCountdown = std::max(0, fader.suspendCountdown - static_cast<int32_t>(frames));
    }
}

// The input always passes through unscaled; the send level affects just the side-chain copy. That
// level ramps from the previous block's value to avoid a jump.
void ProcessSend(EffectState& effect, const float* in, float* out, unsigned int frames, int channels)
{
    const int c = std::max(channels, 0);
    const float start = effect.previousSendLevel;
    const float step = frames > 0 ? (effect.level - start) / static_cast<float>(frames) : 0.0f;
    float gain = start;
    for (unsigned int f = 0; f < frames; ++f, gain += step)
        for (int ch = 0; ch < c; ++ch)
        {
            const float x = in[f * c + ch];
            out[f * c + ch] = x;
            // Adds instead of overwriting, so several sends can feed one buffer.
            if (effect.sideChainBuffer != nullptr)
                effect.sideChainBuffer[f * c + ch] += x * gain;
        }
    effect.previousSendLevel = effect.level;
}

// Detects the loudest channel's power, smooths it, and turns its distance above the threshold into
// a gain for the input. The side chain steers the gain but is never mixed into the output. With no
// buffer it counts as silence, so at full mix the gain settles at the make-up gain.
void ProcessDuck(DuckState& duck, const float* sideChain, const float* in, float* out, unsigned int frames, int channels, float sampleRate)
{
    const int c = std::max(channels, 1);
    const float* p = duck.parameters;
    const float threshold = p[0], ratio = std::max(p[1], 0.2f), attackTime = p[2], releaseTime = p[3], makeUp = p[4], mix = p[6];
    const float knee = p[5] > 0.0f ? p[5] : 1.0f;
    // Smoothing share per frame; the product includes the channel count, so 0.1 s in stereo at
    // 48000 Hz gives 9600 and about 0.00048. A zero time gives 1, which follows the level at once.
    const auto coefficient = [&](float time) {
        const double product = static_cast<double>(c) * time * sampleRate;
        return product > 0.0 ? static_cast<float>(1.0 - std::pow(0.00999999, 1.0 / product)) : 1.0f;
    };
    const float attack = coefficient(attackTime), release = coefficient(releaseTime);
    const float makeUpGain = std::pow(10.0f, makeUp / 20.0f);
    // Exponent for a power ratio, hence the 0.5 to get an amplitude gain. Ratio 2 gives -0.25: a
    // level 20 dB over the threshold (r = 100) gets 100^-0.25, about 0.316 or -10 dB.
    const float slope = 0.5f * (1.0f / ratio - 1.0f);
    for (unsigned int f = 0; f < frames; ++f)
    {
        float power = 1e-11f;
        for (int ch = 0; ch < channels; ++ch)
        {
            const float x = in[f * c + ch];
            const float b = sideChain != nullptr ? sideChain[f * c + ch] : 0.0f;
            const float detected = x + (b - x) * mix;
            power = std::max(power, detected * detected);
        }
        duck.level += (power - duck.level) * (power > duck.level ? attack : release) + 1e-16f;
        // True on one frame in eight, as the count runs from 7 down to 0; this spares the costly
        // power functions on the other frames. The count is kept in the record, so the rhythm does
        // not depend on the block size.
        if (duck.updateCountdown-- <= 0)
        {
            duck.updateCountdown = 7;
            const float r = duck.level * std::pow(10.0f, -threshold / 10.0f);
            float target = makeUpGain;
            if (r >= std::pow(10.0f, -knee / 10.0f))
            {
                if (r < std::pow(10.0f, knee / 10.0f))
                {
                    // Quadratic knee that meets both neighbours: x is 0 at the lower edge, leaving
                    // the make-up gain, and 2 * knee at the upper edge, where the result equals
                    // r^slope. At the threshold with ratio 2 and knee 10, the exponent is -0.0625,
                    // about -1.25 dB.
                    const float k = 0.5f * (1.0f / ratio - 1.0f) * 0.025f / knee;
                    const float x = 10.0f * std::log10(r) + knee;
                    target = makeUpGain * std::pow(10.0f, k * x * x);
                }
                else
                {
                    target = makeUpGain * std::pow(r, slope);
                }
            }
            // An eighth of the distance, added on this frame and the next seven, reaches the
            // target just as the next one is computed.
            duck.gainStep = (target - duck.gain) / 8.0f;
        }
        duck.gain += duck.gainStep;
        for (int ch = 0; ch < channels; ++ch)
            out[f * c + ch] = in[f * c + ch] * duck.gain;
    }
}

AudioEffectDefinition MakeUnitDefinition(Unit unit)
{
    using namespace AudioMixerUnitsDetail;
    AudioEffectDefinition definition;
    // Zeroing leaves callbacks a unit does not set null, and keeps the name terminated, since the
    // copy below stops one byte short.
    std::memset(&definition, 0, sizeof(definition));
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    definition.apiVersion = AudioPluginHost::kHostAPIVersion;
    const auto name = [&definition](const char* text) { std::strncpy(definition.name, text, sizeof(definition.name) - 1); };
    switch (unit)
    {
        case Unit::kDuckVolume:
            name("Duck Volume");
            definition.flags = AudioEffectDefinition::kSideChainTarget;
            definition.create = &CreateDuck;
            definition.release = &ReleaseDuck;
            definition.process = &ProcessDuckUnit;
            definition.parameterCount = 7;
            // All duck units share this constant table; the cast only fits the field's type, and
            // nothing may write through it.
            definition.parameters = const_cast<AudioEffectParameterDefinition*>(kDuckParameters);
            definition.setFloatParameter = &SetDuckParameter;
            definition.getFloatParameter = &GetDuckParameter;
            break;
        case Unit::kReceive:
            name("Receive");
            // The host clears a side-chain target's buffer after each block has read it, so
            // what the sends add does not pile up from block to block.
            definition.flags = AudioEffectDefinition::kSideChainTarget;
            definition.process = &ProcessReceiveUnit;
            break;
        case Unit::kSend:
            name("Send");
            definition.process = &ProcessSendUnit;
            break;
        case Unit::kEmbeddedFader:
            name("EmbeddedFader");
            definition.process = &ProcessFaderUnit;
            break;
        case Unit::kGroupFader:
            name("VUFader");
            definition.process = &ProcessFaderUnit;
            break;
    }
    return definition;
}

// Converts to a power of two, splits off the whole part for the exponent and approximates the
// fraction by a quadratic that runs from 1 to 2, so octaves join without a step. For -6 dB, x is
// about -0.9969, whole is -1, and the result is about 0.5011. The clamp bounds the exponent for
// extremely low input.
float FastPowerOfTen(float decibels)
{
    const float x = std::max(3.322996f * decibels / 20.0f, -127.0f);
    const float whole = std::floor(x);
    const float f = x - whole;
    return std::ldexp(1.0f + 0.6822701f * f + 0.31772992f * f * f, static_cast<int>(whole));
}

float DecibelsToGain(float decibels)
{
    // The negated comparison also sends NaN to 0, which a plain `<=` test would let through.
    return !(decibels > -80.0f) ? 0.0f : FastPowerOfTen(decibels);
}
} // namespace AudioMixer

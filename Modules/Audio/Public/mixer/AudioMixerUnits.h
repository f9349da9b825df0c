// The mixer's own units, as effect definitions of the plug-in host: the group fader ("VUFader")
// and the embedded attenuation fader ("EmbeddedFader"), both with the 256-byte fader record as
// their data (gain ramp, metering and level detection for suspension), "Send" (adds its input,
// scaled by the send level, into a side-chain buffer), "Receive" (adds a side-chain buffer to its
// input) and "Duck Volume" (a compressor keyed by a side-chain buffer). Definitions are built
// afresh for each instantiation; the process callbacks run on the kit's mixer thread and read
// the records the runtime writes on the main thread (plain floats).
#pragma once

#include <cstdint>

#include "Modules/Audio/Public/AudioPluginHost.h"

class AudioKitChannelGroup;
class AudioKitDSP;
class AudioKitDSPConnection;

namespace AudioMixer
{
/// The state of a fader unit (64 words).
struct FaderRecord
{
    static constexpr int32_t kApplyGain = 1;
    static constexpr int32_t kMetering = 2;
    static constexpr int32_t kLevelDetection = 4;
    static constexpr int kMaxMeteredChannels = 8;

    float targetGain;
    float currentGain;
    float rmsCoefficient;
    float peakDecay;
    float holdDecay;
    float level; ///< smoothed power of the loudest channel
    int32_t holdTime;
    int32_t flags;
    int32_t suspendCountdown; ///< samples; 0 when elapsed, -1 once suspended
    float channels[6 * kMaxMeteredChannels]; ///< per channel: peak, peak hold, RMS, RMS hold, peak countdown, RMS countdown
    float maxPeak, maxPeakHold, maxRms, maxRmsHold;
    float padding[3];
};
static_assert(sizeof(FaderRecord) == 256, "64 words");

/// The runtime's record of one effect (the send unit's data).
struct EffectState
{
    AudioKitDSP* dsp;
    AudioKitDSPConnection* wetConnection;
    AudioKitDSPConnection* dryConnection;
    float level;             ///< 1 when the unit exists, else 0; then the wet level's gain
    float previousSendLevel; ///< where the send's ramp starts next block
    float* sideChainBuffer;
};
static_assert(sizeof(EffectState) == 40, "the runtime's effect record");

/// The duck unit's parameters and detector.
struct DuckState
{
    float level;
    float gain;
    float gainStep;
    float parameters[7];
    int32_t updateCountdown;
};

/// Sets the meter and hold constants for the output rate.
void SetFaderBallistics(FaderRecord& fader, float sampleRate);
/// The fader's block: gain ramp toward the target (with kApplyGain), metering, level detection.
void ProcessFader(FaderRecord& fader, const float* in, float* out, unsigned int frames, int channels);
void ProcessSend(EffectState& effect, const float* in, float* out, unsigned int frames, int channels);
void ProcessDuck(DuckState& duck, const float* sideChain, const float* in, float* out, unsigned int frames, int channels, float sampleRate);

enum class Unit
{
    kDuckVolume,
    kReceive,
    kSend,
    kEmbeddedFader,
    kGroupFader,
};
/// A fresh definition of the unit (the parameter table of "Duck Volume" is a static one).
AudioEffectDefinition MakeUnitDefinition(Unit unit);
/// Decibels to gain: 0 at −80 dB or below, else the fast power of ten.
float DecibelsToGain(float decibels);
/// 10^(decibels ÷ 20) by the mixer's polynomial power of two.
float FastPowerOfTen(float decibels);
} // namespace AudioMixer

// A channel of the audio kit: one playing sound or DSP unit (a voice). A channel pointer is valid
// from playSound/playDSP until its end callback has run; after that every call answers
// AUDIOKIT_ERR_INVALID_HANDLE (the channel's memory stays with the system, so a stale pointer is
// never unsafe). Any thread may call these; values take effect from the next mixed block.
#pragma once

#include "Platform/AudioKit/AudioKitTypes.h"

class AudioKitChannel
{
public:
    AudioKitResult getSystemObject(AudioKitSystem** system);
    /// Ends the channel now: its end callback runs on the calling thread before stop returns.
    AudioKitResult stop();
    /// A paused channel keeps its position and takes no real voice.
    AudioKitResult setPaused(bool paused);
    AudioKitResult getPaused(bool* paused);
    /// Linear gain, 0 and up.
    AudioKitResult setVolume(float volume);
    AudioKitResult getVolume(float* volume);
    /// Playback rate in frames per second of the source (the sound's default frequency plays at
    /// normal pitch); resampled linearly to the output rate. 0 holds the position.
    AudioKitResult setFrequency(float frequency);
    AudioKitResult getFrequency(float* frequency);
    /// 2D pan, −1 (left) to 1 (right): a balance that keeps the centre at full gain (README).
    AudioKitResult setPan(float pan);
    AudioKitResult getPan(float* pan);
    AudioKitResult setMute(bool mute);
    AudioKitResult getMute(bool* mute);
    /// 0 (most important) to 256; the least important channels go virtual first.
    AudioKitResult setPriority(int priority);
    AudioKitResult getPriority(int* priority);
    AudioKitResult setPosition(unsigned int position, AudioKitTimeUnit postype);
    AudioKitResult getPosition(unsigned int* position, AudioKitTimeUnit postype);
    AudioKitResult setChannelGroup(AudioKitChannelGroup* channelgroup);
    AudioKitResult getChannelGroup(AudioKitChannelGroup** channelgroup);
    AudioKitResult setCallback(AudioKitChannelCallback callback);
    AudioKitResult setUserData(void* userdata);
    AudioKitResult getUserData(void** userdata);
    /// Loop bits (AUDIOKIT_LOOP_OFF, AUDIOKIT_LOOP_NORMAL) and 2D/3D bits.
    AudioKitResult setMode(AudioKitMode mode);
    AudioKitResult getMode(AudioKitMode* mode);
    /// Delays (AudioKitDelayType). A DSP-clock delay takes effect at exactly that output frame; 0 clears it.
    AudioKitResult setDelay(AudioKitDelayType delaytype, unsigned int delayhi, unsigned int delaylo);
    AudioKitResult getDelay(AudioKitDelayType delaytype, unsigned int* delayhi, unsigned int* delaylo);
    /// True until the channel has ended (also while paused or virtual).
    AudioKitResult isPlaying(bool* isplaying);
    /// True while the channel plays without a real voice (over the software-channel limit).
    AudioKitResult isVirtual(bool* isvirtual);
    /// The channel's estimated gain: volume × group volumes × rolloff × audibility factors.
    AudioKitResult getAudibility(float* audibility);
    AudioKitResult getCurrentSound(AudioKitSound** sound);
    AudioKitResult getIndex(int* index);

    // ---- 3D (used when the mode has AUDIOKIT_3D) ----
    AudioKitResult set3DAttributes(const AudioKitVector* pos, const AudioKitVector* vel);
    AudioKitResult get3DAttributes(AudioKitVector* pos, AudioKitVector* vel);
    /// Recorded for the rolloff callback's users; the layer's mix does not read them.
    AudioKitResult set3DMinMaxDistance(float mindistance, float maxdistance);
    AudioKitResult get3DMinMaxDistance(float* mindistance, float* maxdistance);
    /// 0: 2D pan only; 1: equal-power pan by the direction to listener 0; between: a blend.
    AudioKitResult set3DPanLevel(float level);
    AudioKitResult get3DPanLevel(float* level);
    /// Spread in degrees (0 to 360): widens the pan angle (README).
    AudioKitResult set3DSpread(float angle);
    AudioKitResult get3DSpread(float* angle);
    /// Recorded only (no cones are mixed); setting it re-evaluates the channel's 3D values.
    AudioKitResult set3DConeOrientation(const AudioKitVector* orientation);
    AudioKitResult get3DConeOrientation(AudioKitVector* orientation);
    /// Recorded only: there is no reverb.
    AudioKitResult setReverbProperties(const AudioKitReverbChannelProperties* prop);
    AudioKitResult getReverbProperties(AudioKitReverbChannelProperties* prop);
    /// Per-channel effect chains are not provided: AUDIOKIT_ERR_UNSUPPORTED.
    AudioKitResult addDSP(AudioKitDSP* dsp, AudioKitDSPConnection** connection);

protected:
    AudioKitChannel() = default;
    ~AudioKitChannel() = default;
    AudioKitChannel(const AudioKitChannel&) = delete;
    AudioKitChannel& operator=(const AudioKitChannel&) = delete;
};

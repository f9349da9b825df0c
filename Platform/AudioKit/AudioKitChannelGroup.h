// A channel group of the audio kit: a mix bus. Its channels and its child groups mix into its
// group unit; DSP units added to the group run after that unit, the last added last; its head
// (the last unit) feeds the parent group. Volume, mute and pitch apply to everything below it.
// Any thread may call these.
#pragma once

#include "Platform/AudioKit/AudioKitTypes.h"

class AudioKitChannelGroup
{
public:
    /// Frees the group: its channels and child groups move to the master group. The master
    /// group is the system's (AUDIOKIT_ERR_BAD_STATE).
    AudioKitResult release();
    AudioKitResult getSystemObject(AudioKitSystem** system);
    /// Makes group a child of this one (it leaves its previous parent). A cycle answers AUDIOKIT_ERR_DSP_CYCLE.
    AudioKitResult addGroup(AudioKitChannelGroup* group);
    AudioKitResult getParentGroup(AudioKitChannelGroup** group);
    AudioKitResult getNumGroups(int* numgroups);
    AudioKitResult getGroup(int index, AudioKitChannelGroup** group);
    AudioKitResult getNumChannels(int* numchannels);
    AudioKitResult getChannel(int index, AudioKitChannel** channel);
    AudioKitResult getName(char* name, int namelen);
    /// Linear gain multiplied into every channel below the group.
    AudioKitResult setVolume(float volume);
    AudioKitResult getVolume(float* volume);
    AudioKitResult setMute(bool mute);
    AudioKitResult getMute(bool* mute);
    /// Frequency factor multiplied into every channel below the group.
    AudioKitResult setPitch(float pitch);
    AudioKitResult getPitch(float* pitch);
    /// Weighs the audibility of the channels below the group when real voices are chosen; the
    /// mix gain does not change.
    AudioKitResult setAudibilityFactor(float factor);
    AudioKitResult getAudibilityFactor(float* factor);
    /// Whether a channel of the group, or of any group below it, plays (one look under the lock).
    AudioKitResult isPlaying(bool* isplaying);
    /// Stops every channel below the group (end callbacks run before it returns).
    AudioKitResult stop();
    /// The group's head: the last added unit, or the group unit when none was added.
    AudioKitResult getDSPHead(AudioKitDSP** dsp);
    /// Inserts dsp above the head (it becomes the head); connection is dsp's link to the old head.
    AudioKitResult addDSP(AudioKitDSP* dsp, AudioKitDSPConnection** connection);
    AudioKitResult setUserData(void* userdata);
    AudioKitResult getUserData(void** userdata);

protected:
    AudioKitChannelGroup() = default;
    ~AudioKitChannelGroup() = default;
    AudioKitChannelGroup(const AudioKitChannelGroup&) = delete;
    AudioKitChannelGroup& operator=(const AudioKitChannelGroup&) = delete;
};

// DSP units and connections of the audio kit's graph. Each block the system pulls the graph from
// its output: a unit mixes its inputs (each scaled by its connection's mix), then runs its read
// callback (skipped when bypassed), and its output replaces its input downstream. An inactive
// unit outputs silence and pulls nothing. Group units (AudioKitChannelGroup::getDSPHead) are
// units too, owned by their group. Any thread may call these; callbacks run on the mixer thread.
#pragma once

#include "Platform/AudioKit/AudioKitTypes.h"

class AudioKitDSP
{
public:
    /// Disconnects and frees the unit (its release callback runs on the calling thread); a
    /// channel playing it stops. Group units are their group's (AUDIOKIT_ERR_DSP_OWNED).
    AudioKitResult release();
    AudioKitResult getSystemObject(AudioKitSystem** system);
    /// Connects target as an input of this unit (mix 1). A cycle answers AUDIOKIT_ERR_DSP_CYCLE.
    AudioKitResult addInput(AudioKitDSP* target, AudioKitDSPConnection** connection);
    AudioKitResult disconnectFrom(AudioKitDSP* target);
    /// Drops every input and/or output connection.
    AudioKitResult disconnectAll(bool inputs, bool outputs);
    /// Takes the unit out of its chain, connecting its inputs to its outputs.
    AudioKitResult remove();
    AudioKitResult getNumInputs(int* numinputs);
    AudioKitResult getNumOutputs(int* numoutputs);
    /// The index-th input unit and its connection (either out pointer may be null).
    AudioKitResult getInput(int index, AudioKitDSP** input, AudioKitDSPConnection** inputconnection);
    AudioKitResult getOutput(int index, AudioKitDSP** output, AudioKitDSPConnection** outputconnection);
    AudioKitResult setActive(bool active);
    AudioKitResult getActive(bool* active);
    AudioKitResult setBypass(bool bypass);
    AudioKitResult getBypass(bool* bypass);
    /// Calls the description's parameter callbacks (index checked against numparameters).
    AudioKitResult setParameter(int index, float value);
    AudioKitResult getParameter(int index, float* value, char* valuestr, int valuestrlen);
    AudioKitResult getNumParameters(int* numparams);
    AudioKitResult reset();
    /// The description's name (32 bytes with the terminator), version and channels.
    AudioKitResult getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight);
    AudioKitResult setUserData(void* userdata);
    AudioKitResult getUserData(void** userdata);

protected:
    AudioKitDSP() = default;
    ~AudioKitDSP() = default;
    AudioKitDSP(const AudioKitDSP&) = delete;
    AudioKitDSP& operator=(const AudioKitDSP&) = delete;
};

/// The link from an input unit to an output unit.
class AudioKitDSPConnection
{
public:
    /// Linear gain of the input's signal into the output (0 and up).
    AudioKitResult setMix(float volume);
    AudioKitResult getMix(float* volume);
    AudioKitResult getInput(AudioKitDSP** input);
    AudioKitResult getOutput(AudioKitDSP** output);
    AudioKitResult setUserData(void* userdata);
    AudioKitResult getUserData(void** userdata);

protected:
    AudioKitDSPConnection() = default;
    ~AudioKitDSPConnection() = default;
    AudioKitDSPConnection(const AudioKitDSPConnection&) = delete;
    AudioKitDSPConnection& operator=(const AudioKitDSPConnection&) = delete;
};

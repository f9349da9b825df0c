#include "Modules/Audio/Public/AudioMasterDSP.h"

#include <algorithm>
#include <cstring>

#include "Modules/Audio/Public/AudioEngineState.h"

namespace AudioMasterDSPDetail
{
// The engine state rides in the unit's user data; the create callback keeps it in the state word
// so that the block callback reads no kit object.
AudioKitResult MasterDSPCreate(AudioKitDSPState* state)
{
    void* userdata = nullptr;
    if (state->instance != nullptr)
        state->instance->getUserData(&userdata);
    state->plugindata = userdata;
    return AUDIOKIT_OK;
}

AudioKitResult MasterDSPProcess(AudioKitDSPState* state, float* in, float* out, unsigned int length, int inchannels, int outchannels)
{
    if (AudioEngineState* engine = static_cast<AudioEngineState*>(state->plugindata))
        engine->AdvanceDSPClock(length);
    if (in == out || outchannels <= 0)
        return AUDIOKIT_OK;
    if (inchannels == outchannels)
    {
        std::memcpy(out, in, sizeof(float) * length * static_cast<size_t>(outchannels));
        return AUDIOKIT_OK;
    }
    // Channel counts differ only outside a graph: the shared channels pass, the others are silent.
    const int shared = std::max(0, std::min(inchannels, outchannels));
    for (unsigned int frame = 0; frame < length; ++frame)
        for (int c = 0; c < outchannels; ++c)
            out[frame * outchannels + c] = c < shared ? in[frame * inchannels + c] : 0.0f;
    return AUDIOKIT_OK;
}
} // namespace AudioMasterDSPDetail

AudioKitResult CreateAudioMasterDSP(AudioKitCalls& kit, AudioKitSystem* system, AudioEngineState& state, AudioKitDSP** dsp)
{
    AudioKitDSPDescription description = {};
    std::strncpy(description.name, kAudioMasterDSPName, sizeof(description.name) - 1);
    description.create = &AudioMasterDSPDetail::MasterDSPCreate;
    description.read = &AudioMasterDSPDetail::MasterDSPProcess;
    description.userdata = &state;
    return kit.createDSP(system, &description, dsp);
}

#include "Modules/Audio/Public/AudioEngineState.h"

AudioEngineState& GetAudioEngineState()
{
    static AudioEngineState s_State;
    return s_State;
}

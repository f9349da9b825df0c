#include "Modules/Audio/Public/AudioKitCalls.h"

AudioKitCalls& GetDefaultAudioKitCalls()
{
    static AudioKitCalls s_Calls;
    return s_Calls;
}

#pragma once
// The kit as the audio manager sees it in the audio benchmarks, with the no-sound output the
// manager asks for replaced by the offline (pump) output, so that the manager's system is set up
// like a baseline's system made on the kit directly.
#include "Modules/Audio/Public/AudioKitCalls.h"

class PumpOutputKit final : public AudioKitCalls
{
public:
    AudioKitResult setOutput(AudioKitSystem* self, AudioKitOutputType output) override
    {
        return AudioKitCalls::setOutput(self, output == AUDIOKIT_OUTPUTTYPE_NOSOUND ? AUDIOKIT_OUTPUTTYPE_OFFLINE : output);
    }
};

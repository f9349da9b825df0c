/*
 * Supplies the out-of-line destructor and the type record of the audio base class.
 */
#include "Modules/Audio/Public/AudioBehaviour.h"

#include "Runtime/BaseClasses/ClassRegistration.h"

AudioBehaviour::~AudioBehaviour()
{
}

const TypeRecord* AudioBehaviour::GetType() const
{
    return &ClassType::AudioBehaviour;
}

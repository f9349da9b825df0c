#include "Modules/Audio/Public/sound/SoundManager.h"

void SoundManager::Update()
{
    // Nothing is loading or playing through sound handles yet.
}

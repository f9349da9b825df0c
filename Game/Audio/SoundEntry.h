// SoundEntry: one sound of the game's sound library: a clip loaded from the resources on first use,
// and the volume it plays at. A path that loads no clip is reported once per entry and stays
// silent; a negative volume plays at 0 and is reported once. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/AudioModule/AudioClip.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class SoundEntry : public mr::Object
{
    MR_CLASS(SoundEntry, mr::Object)
public:
    mr::Ref<OndrelEngine::AudioClip> clip;
    mr::String resourcePath;
    float volume;
    // The play record of the clip, as the cue player last found it (its map holds the record).
    mr::Ref<mr::Object> playRecord;
    mr::Ref<OndrelEngine::AudioClip> playRecordClip;
    // The failed load or the negative volume has been reported.
    bool reportedLoad;
    bool reportedVolume;

    void ctor()
    {
        volume = 1.0f;
        Base::ctor();
    }
    // The clip, loaded from resourcePath when none is held yet (or the one held was destroyed);
    // null when that loads no clip.
    mr::Ref<OndrelEngine::AudioClip> get_Clip()
    {
        if (clip.ObjectStart() != nullptr && clip->IsAlive())
            return clip;
        return LoadClip();
    }
    mr::Ref<OndrelEngine::AudioClip> LoadClip();
    // The volume, never below 0.
    float get_Volume();
};
} // namespace Brelloq

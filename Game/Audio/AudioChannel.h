// AudioChannel: one music channel's parts, looked up on one holder object: the player behaviour
// whose State fades the sound in and out, the audio source and its volume fader, and the sound
// currently assigned. The music player keeps two. Main thread.
#pragma once

#include "Game/Audio/SoundEntry.h"
#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Tweens/FloatTweenBehaviour.h"
#include "Managed/OndrelEngine/AudioModule/AudioSource.h"

namespace Brelloq
{
class AudioChannel : public mr::Object
{
    MR_CLASS(AudioChannel, mr::Object)
public:
    mr::Ref<GameBehaviourBase> player;
    mr::Ref<OndrelEngine::AudioSource> source;
    mr::Ref<FloatTweenBehaviour> fader;
    mr::Ref<SoundEntry> entry;
    // Set by Create: the channel was built from a holder.
    bool flag;

    void ctor() { Base::ctor(); }

    // The parts on the component's object (the player: its first game behaviour other than the
    // fader, else the fader itself); flag set. Null for a missing component.
    static mr::Ref<AudioChannel> Create(mr::Ref<OndrelEngine::Component> component);
    mr::Ref<SoundEntry> get_Entry() { return entry; }
    void set_Entry(mr::Ref<SoundEntry> value) { entry = value; }
    bool get_Flag() { return flag; }
    void set_Flag(bool value) { flag = value; }
    // Stores the entry, gives the source its clip and the fader its loud end; the play position is
    // a random time below the clip's length (randomStart) or 0.
    void AssignEntry(mr::Ref<SoundEntry> assigned, bool randomStart);
    void SetPlaying(bool on);
    bool IsPlayerRunning();
    bool IsPlaying();
    mr::Ref<OndrelEngine::AudioClip> get_Clip();
    void set_Clip(mr::Ref<OndrelEngine::AudioClip> value);
    float get_Time();
    void set_Time(float value);
    // Seconds; 0 without a clip.
    float ClipLength();
    void SetPriority(int32_t priority);
    float FaderSpeed();
    // A play position in [0, length): the inclusive random range can give the length itself.
    static float RandomStart(float length);
};
} // namespace Brelloq

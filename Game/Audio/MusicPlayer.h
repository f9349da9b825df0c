// MusicPlayer: the game's background music on two channels, on an object kept across scene loads.
// When the current level entry changes it switches to the music of the entry's chapter (fade out,
// fade in, channels swapped); it restarts the running track shortly before its end so that it
// loops without a gap; it obeys the music switch (no channel plays while it is off). Main thread.
#pragma once

#include "Game/Audio/AudioChannel.h"
#include "Game/Behaviours/PlainBehaviourBase.h"
#include "Game/Scenes/SceneEntry.h"
#include "Game/Tasks/Task.h"

namespace Brelloq
{
class MusicPlayer : public PlainBehaviourBase
{
    MR_CLASS(MusicPlayer, PlainBehaviourBase)
public:
    using ChannelArray = mr::Array<mr::Ref<AudioChannel>>;

    // ---- settings
    mr::Array<mr::Ref<OndrelEngine::Component>> channelHolders;
    // Lead time of the loop restart, seconds; after a switch 1 / the faded-out channel's fader speed.
    float fadeTime;
    // Settings no code reads; they keep their places in stored data.
    float settingA;
    float settingB;

    // ---- state
    mr::Ref<AudioChannel> current;
    mr::Ref<AudioChannel> next;
    ChannelArray channels;
    mr::Ref<Task> switchTask;
    mr::Ref<SceneEntry::Handler> entryHandler;
    mr::Ref<System::Action<bool>> loopHandler;
    bool reportedFadeSpeed;
    bool reportedNoMusic;

    void ctor()
    {
        fadeTime = 2.0f;
        settingA = 2.0f;
        settingB = 1.0f;
        Base::ctor();
    }

    void Awake();
    void OnDestroy();
    // The loop restart.
    void Update();
    void OnCurrentEntryChanged(mr::Ref<SceneEntry> entry);
    void OnLoopEnabledChanged(bool enabled);
    // Starts the switch routine unless one is running (the request is dropped then).
    void SwitchTo(mr::Ref<SoundEntry> music);
    // Plays or stops the channel (playing needs the music switch on and a clip); a channel not built
    // from a holder is reported on every call.
    static void SetChannelPlaying(mr::Ref<AudioChannel> channel, bool on);
    bool IsAnyChannelBusy();
    bool IsSwitching() { return switchTask && switchTask->get_Running(); }
    // fadeTime = 1 / speed; a speed that is not finite and above 0 keeps it (reported once).
    void ApplyFadeSpeed(float speed);
};
} // namespace Brelloq

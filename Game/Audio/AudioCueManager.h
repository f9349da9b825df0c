// AudioCueManager: the scene-wide player of the game's numbered sound cues and of the shared
// background loop, with the two sound switches kept as preferences (sound effects, and music).
// Here the least its first callers need: the two switches and SetSoundEnabled, the loop's user
// count, and a cue player that does not sound yet (it logs once and counts the requests, so that
// callers can be checked). Main thread.
#pragma once

#include "Game/Singletons/Singleton.h"
#include "Game/Values/ValueAccessor.h"

namespace Brelloq
{
class AudioCueManager : public Singleton<AudioCueManager>
{
    MR_CLASS(AudioCueManager, Singleton<AudioCueManager>)
public:
    // Behaviours that want the background loop now; never below 0.
    int32_t loopUsers;

    struct Statics
    {
        // Sound effects (cues and the loop) and music; bool preferences, default true, saved at once.
        mr::Ref<ValueAccessor<bool>> soundEnabled;
        mr::Ref<ValueAccessor<bool>> loopEnabled;
        // PlayCue requests so far, and whether the silent player has said so once.
        int32_t cueRequests;
        bool reportedSilentCues;
        bool reportedSilentLoop;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor() { Base::ctor(); }

    // Plays cue n (the two further arguments are not used). Not sounding yet: counts the request.
    static void PlayCue(int32_t cue, int32_t unusedA, int32_t unusedB);
    // The interface click (cue 7), which every button and toggle of a scene plays.
    static void PlayCue7() { PlayCue(7, 0, 0); }
    // Writes the value to soundEnabled and then to loopEnabled.
    static void SetSoundEnabled(bool enabled);
    // One more (adding) or one fewer user of the loop; removing at 0 does nothing.
    void SetLoopUser(bool adding);
};
} // namespace Brelloq

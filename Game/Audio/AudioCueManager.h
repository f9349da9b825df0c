// AudioCueManager: the scene-wide player of the game's numbered sound cues (one-shots on a cue
// source that its wake-up adds), of the shared background loop (sounding while at least one
// behaviour asks for it), and of the pitch-varied drag sound of moved groups (on the object's own
// source). It keeps the two sound switches as notifying preferences: sound effects, and music
// (read by the music player). Main thread.
#pragma once

#include "Game/Audio/SoundLibrary.h"
#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Singletons/Singleton.h"
#include "Game/Tweens/FloatTweenBehaviour.h"
#include "Game/Values/ObservableValue.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"

namespace Brelloq
{
class SteppedValueAnimator;

// When a clip last started (game time) and its length, shared by every cue that plays the clip.
class ClipPlayRecord : public mr::Object
{
    MR_CLASS(ClipPlayRecord, mr::Object)
public:
    float startTime;
    float length;
    void ctor() { Base::ctor(); }
};

class AudioCueManager : public Singleton<AudioCueManager>
{
    MR_CLASS(AudioCueManager, Singleton<AudioCueManager>)
public:
    using ClipTimes = System::Collections::Generic::Dictionary<mr::Ref<OndrelEngine::AudioClip>, mr::Ref<ClipPlayRecord>>;
    using CueTimes = System::Collections::Generic::Dictionary<int32_t, float>;

    // ---- settings
    mr::Array<mr::Ref<OndrelEngine::AudioClip>> dragClips;
    float dragMinInterval;
    float specialDragThreshold;
    float defaultDragThreshold;
    float dragPitchMin;
    float dragPitchMax;
    float specialDragMaxSpeed;
    float defaultDragMaxSpeed;
    bool cycleDragClips;
    // Plays the background loop; its State says whether it sounds.
    mr::Ref<GameBehaviourBase> loopPlayer;

    // ---- state
    float currentThreshold;
    float currentMaxSpeed;
    float dragAccumulator;
    int32_t dragDirection;
    float lastDragSoundTime;
    float dragSpeed;
    int32_t nextDragClip;
    mr::Ref<FloatTweenBehaviour> loopFader;
    mr::Ref<OndrelEngine::AudioSource> loopSource;
    // Behaviours that want the background loop now; never below 0.
    int32_t loopUsers;
    bool reportedNoDragClips;
    mr::Ref<System::Action<>> sceneReadyHandler;
    mr::Ref<System::Action<bool>> soundSwitchHandler;

    struct Statics
    {
        mr::Ref<OndrelEngine::AudioSource> dragSource;
        mr::Ref<OndrelEngine::AudioSource> cueSource;
        // Sound effects (cues and the loop) and music; bool preferences, default true, saved at once.
        mr::Ref<ObservableValue<bool>> soundEnabled;
        mr::Ref<ObservableValue<bool>> loopEnabled;
        // When each clip was last started (game time; it keeps every clip it has seen), and each
        // guarded cue (real time).
        mr::Ref<ClipTimes> lastPlayTimes;
        mr::Ref<CueTimes> guardedCueTimes;
        // PlayCue requests so far (sounding or not).
        int32_t cueRequests;
        // Drag-sound requests so far (sounding or not) and the group of the latest.
        int32_t dragSoundRequests;
        mr::Ref<mr::Object> dragSoundGroup;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor();

    // Plays cue n on the cue source (the two further arguments are not used): nothing with sound off
    // or while a scene loads; a cue without clip is reported; cues other than 0 and 1 are held back
    // while their clip's previous play has not ended.
    static void PlayCue(int32_t cue, int32_t unusedA, int32_t unusedB);
    // The interface click, which every button and toggle of a scene plays.
    static void PlayCue7() { PlayCue(7, 0, 0); }
    // PlayCue, unless the same cue was started less than its clip's length ago in real time.
    static void PlayCueGuarded(int32_t cue);
    // Writes the value to soundEnabled and then to loopEnabled.
    static void SetSoundEnabled(bool enabled);
    // A notifying switch kept in the preferences under key.
    static mr::Ref<ObservableValue<bool>> CreateStoredSwitch(mr::String key);

    // One more (adding) or one fewer user of the loop; removing at 0 does nothing.
    void SetLoopUser(bool adding);
    void ResetLoopUsers();
    // The loop player sounds exactly while users >= 1, sound is on and no scene loads.
    void UpdateLoop();
    void OnSoundSwitch(bool enabled) { UpdateLoop(); }
    // The loop fader's loud end = cue 8's volume.
    void ApplyLoopVolume();
    // The drag sound of a moved group for a change of its value.
    void PlayDragSound(mr::Ref<SteppedValueAnimator> group, float amount);
    // A moved group's drag sound, counted and kept, played by the scene's cue manager if it has one.
    static void RequestDragSound(mr::Ref<SteppedValueAnimator> group, float amount);
    // The drag sound's rules with the group's kind and speed given.
    void PlayDragSoundAt(bool specialKind, float speed, float amount);
    // Whether the group is of the kind with its own drag thresholds (the quarter-turn rotator).
    static bool IsSpecialDragKind(mr::Ref<SteppedValueAnimator> group);

    // The sources, the loop's parts, the loop volume, priorities 1, the scene-ready handler.
    void OnSingletonAwake() override;
    void OnEnable();
    void OnDisable();
    void OnDestroy();
};
} // namespace Brelloq

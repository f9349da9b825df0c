/*
 * Plays the game's one-shot cues, a shared background loop and the sounds of dragging. Cues run
 * through static calls, with PlayCueGuarded as a stricter door to PlayCue. The loop counts its
 * users, and changes to that count meet in UpdateLoop. Drag requests pass from RequestDragSound to
 * PlayDragSoundAt, which gathers movement until a sound is due. All three need the sound switch
 * on, and the audio sources exist only after OnSingletonAwake.
 */
#include "Game/Audio/AudioCueManager.h"

#include <algorithm>
#include <cmath>

#include "Game/App/AppFlowManager.h"
#include "Game/Prefs/PrefsUtil.h"
#include "Game/Scenes/SceneEntry.h"
#include "Game/Util/LiveObjects.h"
#include "Game/World/SteppedValueAnimator.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/CoreModule/Random.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"
#include "Platform/ManagedRuntime/Corlib/Primitives.h"

namespace Brelloq
{
namespace
{
// The two cues that are never held back (played on every call).
constexpr int32_t kFreeCueA = 0;
constexpr int32_t kFreeCueB = 1;
constexpr int32_t kLoopCue = 8;
constexpr int32_t kDragCue = 9;
// Exclusive: an amount of exactly 0.01 in either direction is still ignored.
constexpr float kMinDragAmount = 0.01f;
} // namespace

void AudioCueManager::cctor()
{
    Statics& statics = StaticsStorage();
    statics.soundEnabled = CreateStoredSwitch(u"audio.sound"_ms);
    statics.loopEnabled = CreateStoredSwitch(u"audio.music"_ms);
    statics.lastPlayTimes = mr::New<ClipTimes>();
    statics.guardedCueTimes = mr::New<CueTimes>();
}

void AudioCueManager::ctor()
{
    dragMinInterval = 0.1f;
    specialDragThreshold = 1.5f;
    defaultDragThreshold = 0.7f;
    dragPitchMin = 0.3f;
    dragPitchMax = 0.7f;
    specialDragMaxSpeed = 30.0f;
    defaultDragMaxSpeed = 10.0f;
    // Only a starting value; PlayDragSoundAt replaces it with the limit of the dragged kind before
    // dividing by it.
    currentMaxSpeed = 20.0f;
    Base::ctor();
}

mr::Ref<ObservableValue<bool>> AudioCueManager::CreateStoredSwitch(mr::String key)
{
    mr::Ref<ObservableValue<bool>> value = mr::New<ObservableValue<bool>>();
    // The stored value goes straight into the cell before a listener is attached, so loading it
    // does not write it back. Later changes are saved by the listener, which holds its own copy of
    // the key. A key not yet stored counts as on.
    value->cell = PrefsUtil::GetBool(key, true);
    value->AddListenerSilent(mr::New<System::Action<bool>>(mr::FromLambda([key](bool on) { PrefsUtil::SetBool(key, on, true); })));
    return value;
}

void AudioCueManager::PlayCue(int32_t cue, int32_t unusedA, int32_t unusedB)
{
    (void)unusedA;
    (void)unusedB;
    Statics& statics = S();
    // Counts requests, including those dropped because sound is off or a scene is loading.
    ++statics.cueRequests;
    if (!statics.soundEnabled->get_Value() || SceneEntry::get_IsLoading())
        return;
    mr::Ref<SoundEntry> entry = SoundLibrary::GetEntry(cue);
    // A live clip or null (the entry answers no destroyed one).
    mr::Ref<OndrelEngine::AudioClip> clip = entry->get_Clip();
    if (!clip)
    {
        OndrelEngine::Debug::Log(mr::Ref<mr::Object>(mr::String::Concat(u"AudioCueManager: no clip for cue "_ms, System::Int32::ToString(cue))));
        return;
    }
    // Cues 0 and 1 skip this block and may overlap themselves. For the others the record belongs
    // to the clip, so two cues that share a clip hold each other back.
    if (cue != kFreeCueA && cue != kFreeCueB)
    {
        const float now = OndrelEngine::Time::get_time();
        // The entry keeps the record it found last, so that a repeated cue skips the map.
        mr::Ref<ClipPlayRecord> record;
        // The remembered record counts only while the entry still has the same clip; after a
        // change of clip the map is asked again.
        if (entry->playRecordClip.ObjectStart() == clip.ObjectStart())
            record = mr::Ref<ClipPlayRecord>::FromObject(entry->playRecord.ObjectStart());
        if (!record && statics.lastPlayTimes->TryGetValue(clip, record))
        {
            entry->playRecord = record;
            entry->playRecordClip = clip;
        }
        if (record)
        {
            // A 0.5-second clip started at 10.0 is refused up to and including 10.5. A request at
            // 10.6 plays and moves the start to 10.6.
            if (record->length >= now - record->startTime)
                return;
            record->startTime = now;
        }
        else
        {
            record = mr::New<ClipPlayRecord>();
            record->startTime = now;
            record->length = clip->get_length();
            // The map and the entry share one record object, so a new start time written through
            // either is seen by both.
            statics.lastPlayTimes->set_Item(clip, record);
            entry->playRecord = record;
            entry->playRecordClip = clip;
        }
    }
    if (OndrelEngine::Object::op_Implicit(statics.cueSource))
        statics.cueSource->PlayOneShot(clip, entry->get_Volume());
}

void AudioCueManager::PlayCueGuarded(int32_t cue)
{
    Statics& statics = S();
    const float now = OndrelEngine::Time::get_realtimeSinceStartup();
    float last = 0.0f;
    if (statics.guardedCueTimes->TryGetValue(cue, last))
    {
        mr::Ref<OndrelEngine::AudioClip> clip = SoundLibrary::GetEntry(cue)->get_Clip();
        // This guard works by cue number and real time, and it covers cues 0 and 1 as well. A
        // 1.5-second clip accepted at 20.0 is refused at 21.0 and passes here at 21.5. Without a
        // live clip nothing is held back, and PlayCue reports the missing clip.
        if (IsLive(clip) && now - last < clip->get_length())
            return;
    }
    statics.guardedCueTimes->set_Item(cue, now);
    PlayCue(cue, 0, 0);
}

void AudioCueManager::SetSoundEnabled(bool enabled)
{
    S().soundEnabled->set_Value(enabled);
    S().loopEnabled->set_Value(enabled);
}

void AudioCueManager::SetLoopUser(bool adding)
{
    // An unmatched release is ignored, so the count does not fall below zero here. After one add
    // and two removals it is 0, and the next add brings it to 1 and can start the loop.
    if (!adding && loopUsers <= 0)
        return;
    loopUsers += adding ? 1 : -1;
    // The clip is in place before UpdateLoop may switch the player on.
    if (IsLive(loopSource))
        loopSource->set_clip(SoundLibrary::GetClip(kLoopCue));
    UpdateLoop();
}

void AudioCueManager::ResetLoopUsers()
{
    loopUsers = 0;
    UpdateLoop();
}

void AudioCueManager::UpdateLoop()
{
    // Nothing here watches the loading state, so the result is stale until the next call. The
    // scene-ready event therefore also calls this method, which lets a loop requested during
    // loading begin afterwards.
    if (IsLive(loopPlayer))
        loopPlayer->set_State(loopUsers >= 1 && S().soundEnabled->get_Value() && !SceneEntry::get_IsLoading());
}

void AudioCueManager::ApplyLoopVolume()
{
    if (IsLive(loopFader))
        loopFader->SetLevel(SoundLibrary::GetVolume(kLoopCue));
}

bool AudioCueManager::IsSpecialDragKind(mr::Ref<SteppedValueAnimator> group)
{
    if (!group)
        return false;
    // Tested by name: the rotator's class belongs to the stepped groups.
    for (mr::Ref<System::Type> type = group->GetType(); type; type = type->get_BaseType())
        if (type->get_Name() == u"StepRotator"_ms)
            return true;
    return false;
}

void AudioCueManager::RequestDragSound(mr::Ref<SteppedValueAnimator> group, float amount)
{
    Statics& statics = S();
    // The count and the latest group are noted even when no manager exists to play the sound.
    ++statics.dragSoundRequests;
    statics.dragSoundGroup = mr::Ref<mr::Object>(group);
    if (SingletonExists())
        Singleton<AudioCueManager>::S().instance->PlayDragSound(group, amount);
}

void AudioCueManager::PlayDragSound(mr::Ref<SteppedValueAnimator> group, float amount)
{
    if (!group)
        return;
    PlayDragSoundAt(IsSpecialDragKind(group), group->DragSpeed(), amount);
}

void AudioCueManager::PlayDragSoundAt(bool specialKind, float speed, float amount)
{
    // The negated comparison also turns away a NaN amount, which would otherwise spoil the
    // accumulator.
    if (!S().soundEnabled->get_Value() || !(std::fabs(amount) > kMinDragAmount))
        return;
    dragSpeed = std::fabs(speed);
    currentMaxSpeed = specialKind ? specialDragMaxSpeed : defaultDragMaxSpeed;
    currentThreshold = specialKind ? specialDragThreshold : defaultDragThreshold;
    const int32_t sign = amount > 0.0f ? 1 : -1;
    // Movement gathered in one direction does not count towards a sound in the other. After 0.5
    // forwards, a step of 0.3 backwards leaves 0.3.
    if (sign != dragDirection)
    {
        dragAccumulator = 0.0f;
        dragDirection = sign;
    }
    dragAccumulator += std::fabs(amount);
    const float now = OndrelEngine::Time::get_time();
    // With the default threshold of 0.7, steps of 0.3 add up to 0.3, 0.6 and 0.9, so the third can
    // sound. If the last sound was 0.1 seconds ago or less, the sum is kept and a later step can
    // trigger it.
    if (!(dragAccumulator > currentThreshold) || !(now - lastDragSoundTime > dragMinInterval))
        return;
    dragAccumulator = 0.0f;
    // A maximum speed of 0 (or less) in scene data would divide by zero: the fraction is 0 then.
    const float fraction = currentMaxSpeed > 0.0f ? OndrelEngine::Mathf::Clamp01(dragSpeed / currentMaxSpeed) : 0.0f;
    mr::Ref<OndrelEngine::AudioSource> source = S().dragSource;
    const int32_t count = dragClips ? dragClips.get_Length() : 0;
    if (count == 0)
    {
        // Drag steps can arrive many times a second, so the warning is given once per manager.
        if (!reportedNoDragClips)
        {
            reportedNoDragClips = true;
            OndrelEngine::Debug::LogWarning(mr::Ref<mr::Object>(u"AudioCueManager: no drag clips; the drag sound stays silent"_ms), OndrelEngine::LogContextRef(this));
        }
        return;
    }
    int32_t index = 0;
    if (cycleDragClips)
    {
        // The array may have become shorter since the last sound, so a stale index starts again at
        // 0. Three clips play in the order 0, 1, 2, 0.
        if (nextDragClip < 0 || nextDragClip >= count)
            nextDragClip = 0;
        index = nextDragClip;
        nextDragClip = nextDragClip + 1 >= count ? 0 : nextDragClip + 1;
    }
    else
        index = OndrelEngine::Random::Range(0, count);
    mr::Ref<OndrelEngine::AudioClip> clip = dragClips[index].Get();
    // Set before the checks below, so a dead clip or source uses up the interval too.
    lastDragSoundTime = now;
    if (!IsLive(clip) || !IsLive(source))
        return;
    // At speed 5 the default kind has fraction 5 / 10 = 0.5 and pitch 0.5. The special kind has 5
    // / 30 and a pitch of about 0.37.
    source->set_pitch(OndrelEngine::Mathf::Lerp(dragPitchMin, dragPitchMax, fraction));
    source->set_volume(SoundLibrary::GetVolume(kDragCue));
    source->PlayOneShot(clip);
}

void AudioCueManager::OnSingletonAwake()
{
    Statics& statics = S();
    statics.dragSource = GetComponent<OndrelEngine::AudioSource>();
    // Cues get a source of their own, so the pitch and volume set for drag sounds do not alter
    // them.
    statics.cueSource =
        mr::As<OndrelEngine::AudioSource>(mr::Ref<mr::Object>(get_gameObject()->AddComponent(mr::TypeOf<OndrelEngine::AudioSource>())));
    if (IsLive(loopPlayer))
    {
        loopFader = loopPlayer->GetComponent<FloatTweenBehaviour>();
        loopSource = loopPlayer->GetComponent<OndrelEngine::AudioSource>();
    }
    // Needs the fader looked up just above; without a loop player it does nothing.
    ApplyLoopVolume();
    for (mr::Ref<OndrelEngine::AudioSource> source : std::initializer_list<mr::Ref<OndrelEngine::AudioSource>>{loopSource, statics.cueSource, statics.dragSource})
        if (IsLive(source))
            source->set_priority(1);
    // Kept in a field because OnDestroy must hand the same delegate back to remove it.
    sceneReadyHandler = mr::New<System::Action<>>(mr::Bind<&AudioCueManager::UpdateLoop>(mr::Ref<AudioCueManager>(this)));
    AppFlowManager::LockedSingletonInstance()->add_SceneReady(sceneReadyHandler);
}

void AudioCueManager::OnEnable()
{
    // Made once and reused, so OnDisable removes exactly the listener that was added here.
    if (!soundSwitchHandler)
        soundSwitchHandler = mr::New<System::Action<bool>>(mr::Bind<&AudioCueManager::OnSoundSwitch>(mr::Ref<AudioCueManager>(this)));
    S().soundEnabled->AddListener(soundSwitchHandler);
}

void AudioCueManager::OnDisable()
{
    if (soundSwitchHandler)
        S().soundEnabled->RemoveListener(soundSwitchHandler);
}

void AudioCueManager::OnDestroy()
{
    // The flow manager may be gone first when the application closes, so its existence is tested
    // before its instance is requested.
    if (sceneReadyHandler && AppFlowManager::SingletonExists())
        AppFlowManager::LockedSingletonInstance()->remove_SceneReady(sceneReadyHandler);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::ClipPlayRecord, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ClipPlayRecord").Sealed();
    MR_FIELD(c, startTime, mr::Public);
    MR_FIELD(c, length, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::AudioCueManager, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AudioCueManager");
    MR_FIELD(c, dragClips, mr::Public);
    MR_FIELD(c, dragMinInterval, mr::Public);
    MR_FIELD(c, specialDragThreshold, mr::Public);
    MR_FIELD(c, defaultDragThreshold, mr::Public);
    MR_FIELD(c, dragPitchMin, mr::Public);
    MR_FIELD(c, dragPitchMax, mr::Public);
    MR_FIELD(c, specialDragMaxSpeed, mr::Public);
    MR_FIELD(c, defaultDragMaxSpeed, mr::Public);
    MR_FIELD(c, cycleDragClips, mr::Public);
    MR_FIELD(c, loopPlayer, mr::Public);
    // The fields from here on are run state and stay out of the scene data, unlike the settings
    // above.
    MR_FIELD(c, currentThreshold, mr::Private).NonSerialized();
    MR_FIELD(c, currentMaxSpeed, mr::Private).NonSerialized();
    MR_FIELD(c, dragAccumulator, mr::Private).NonSerialized();
    MR_FIELD(c, dragDirection, mr::Private).NonSerialized();
    MR_FIELD(c, lastDragSoundTime, mr::Private).NonSerialized();
    MR_FIELD(c, dragSpeed, mr::Private).NonSerialized();
    MR_FIELD(c, nextDragClip, mr::Private).NonSerialized();
    MR_FIELD(c, loopFader, mr::Private).NonSerialized();
    MR_FIELD(c, loopSource, mr::Private).NonSerialized();
    MR_FIELD(c, loopUsers, mr::Private).NonSerialized();
    MR_FIELD(c, reportedNoDragClips, mr::Private).NonSerialized();
    MR_FIELD(c, sceneReadyHandler, mr::Private).NonSerialized();
    MR_FIELD(c, soundSwitchHandler, mr::Private).NonSerialized();
    MR_STATIC_FIELD(c, dragSource, mr::Private);
    MR_STATIC_FIELD(c, cueSource, mr::Private);
    MR_STATIC_FIELD(c, soundEnabled, mr::Private);
    MR_STATIC_FIELD(c, loopEnabled, mr::Private);
    MR_STATIC_FIELD(c, lastPlayTimes, mr::Private);
    MR_STATIC_FIELD(c, guardedCueTimes, mr::Private);
    MR_STATIC_FIELD(c, cueRequests, mr::Private);
    MR_STATIC_FIELD(c, dragSoundRequests, mr::Private);
    MR_STATIC_FIELD(c, dragSoundGroup, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, PlayCue, mr::Public);
    MR_STATIC_METHOD(c, PlayCue7, mr::Public);
    MR_STATIC_METHOD(c, PlayCueGuarded, mr::Public);
    MR_STATIC_METHOD(c, SetSoundEnabled, mr::Public);
    MR_STATIC_METHOD(c, CreateStoredSwitch, mr::Public);
    MR_METHOD(c, SetLoopUser, mr::Public);
    MR_METHOD(c, ResetLoopUsers, mr::Public);
    MR_METHOD(c, UpdateLoop, mr::Public);
    MR_METHOD(c, OnSoundSwitch, mr::Private);
    MR_METHOD(c, ApplyLoopVolume, mr::Public);
    MR_METHOD(c, PlayDragSound, mr::Public);
    MR_STATIC_METHOD(c, RequestDragSound, mr::Public);
    MR_METHOD(c, PlayDragSoundAt, mr::Public);
    MR_STATIC_METHOD(c, IsSpecialDragKind, mr::Public);
    MR_METHOD(c, OnSingletonAwake, mr::Protected).Virtual();
    MR_METHOD(c, OnEnable, mr::Private);
    MR_METHOD(c, OnDisable, mr::Private);
    MR_METHOD(c, OnDestroy, mr::Private);
}

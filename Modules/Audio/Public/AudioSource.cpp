/*
 * Plays a clip, overlapping one-shots or a script filter's generated sound for one game object,
 * and keeps their kit channels matched to the settings. Channels feed the dry group, which
 * normally feeds the wet group with the filter units, which feeds one of four manager groups. Play
 * and PlayOneShot build the groups, make a channel and fill m_Cache through ApplyAllSettings;
 * ApplyParametersToChannel then pushes the cache into the channel and the spatializer's shared
 * record. SourceUpdate repeats that push for the live channels at a frame or fixed step.
 * RemoveFromManager stops the sounds before it releases units and groups.
 */
#include "Modules/Audio/Public/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioPluginHost.h"
#include "Modules/Audio/Public/AudioReporting.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ModuleScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"

// The call texts name the kit calls as this file makes them; the line is where each is made.
#define SOURCE_KIT_CHECK(result, text) ReportAudioKitCall((result), __FILE__, __LINE__, (text))

namespace AudioSourceDetail
{
// The constant exists for its initialiser, which ties the creation function, size and class set-up
// to the class record during static initialisation.
const bool kAttached = AttachClassImplementation(ClassType::AudioSource,
    ClassImplementation{&AudioSource::Produce, static_cast<int32_t>(sizeof(AudioSource)), &AudioSource::InitializeClass, nullptr, nullptr});

// A component added to the object may be a script with a filter, so the units are collected and
// placed again. The cast relies on InitializeClass registering this callback for the AudioSource
// class.
void OnDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<AudioSource*>(receiver)->PlaceEffectDSPs();
}

// Answers the manager only while it has a kit system, so callers that get a non-null pointer can
// make kit calls without testing the system themselves.
AudioManager* Manager()
{
    AudioManager* manager = GetAudioManagerIfExists();
    return manager != nullptr && manager->GetAudioKitSystem() != nullptr ? manager : nullptr;
}

bool AudioIsDisabled()
{
    AudioManager* manager = GetAudioManagerIfExists();
    return manager == nullptr || manager->IsAudioDisabled() || manager->GetAudioKitSystem() == nullptr;
}

AudioKitVector ToKitVector(const Vector3f& v)
{
    return AudioKitVector{v.x, v.y, v.z};
}

// Touches curves of exactly one key, which act as a plain constant: with `high` 1 a key value of 3
// becomes 1. Curves with more keys pass unchanged; UpdateParameterCache clamps the values it reads
// from the pan, spread and reverb curves instead.
void ClampSingleKey(AnimationCurve& curve, float high)
{
    if (curve.GetKeyCount() != 1)
        return;
    Keyframe key = curve.GetKey(0);
    key.value = std::clamp(key.value, 0.0f, high);
    AnimationCurve clamped;
    clamped.AddKey(key);
    curve = clamped;
}

void FillIfEmpty(AnimationCurve& curve, float value)
{
    if (curve.GetKeyCount() == 0)
        curve.AddKey(Keyframe(0.0f, value));
}
} // namespace AudioSourceDetail

// A newly built source starts with a pan-level key of 1, while Reset empties the curve and
// CheckConsistency then fills it with 0. The two ways to a default source therefore differ in
// their spatial blend.
AudioSource::AudioSource(MemLabelId label) : AudioBehaviour(label)
{
    m_PanLevelCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    m_SpreadCustomCurve.AddKey(Keyframe(0.0f, 0.0f));
    m_ReverbZoneMixCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
}

AudioSource::~AudioSource()
{
    // Both nodes are members of this object, so they must leave their lists before its memory
    // goes.
    m_ScheduledNode.RemoveFromList();
    m_ManagerNode.RemoveFromList();
    // One-shots are stopped by RemoveFromManager; any left are let go here.
    while (ListNode<OneShot>* node = m_OneShots.front())
    {
        // The owner is fetched and the node unlinked before the delete because the node lives
        // inside the one-shot.
        OneShot* oneShot = node->GetOwner();
        node->RemoveFromList();
        ONDREL_DELETE(oneShot, kMemAudio);
    }
}

Object* AudioSource::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW_ALIGNED(AudioSource, label, 16)(label);
}

const TypeRecord* AudioSource::GetType() const
{
    return &ClassType::AudioSource;
}

void AudioSource::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(&ClassType::AudioSource, kDidAddComponent, &AudioSourceDetail::OnDidAddComponent,
        &ClassType::Component);
}

// ---- settings ----

void AudioSource::ResetSettings()
{
    // The four curves end up empty here, which is not a usable state: Reset runs CheckConsistency
    // afterwards to give them their default keys.
    m_PlayOnAwake = true;
    m_Volume = 1.0f;
    m_Pitch = 1.0f;
    m_Loop = m_Mute = m_Spatialize = m_SpatializePostEffects = false;
    m_Priority = 128;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan2D = 0.0f;
    m_RolloffMode = AudioDistance::kLogarithmic;
    m_BypassEffects = m_BypassListenerEffects = m_BypassReverbZones = false;
    m_RolloffCustomCurve = AnimationCurve();
    m_PanLevelCustomCurve = AnimationCurve();
    m_SpreadCustomCurve = AnimationCurve();
    m_ReverbZoneMixCustomCurve = AnimationCurve();
}

void AudioSource::Reset()
{
    AudioBehaviour::Reset();
    ResetSettings();
    m_IgnoreListenerPause = false;
    m_Cache.Clear();
    m_ExtensionProperties.Reset();
    CheckConsistency();
}

void AudioSource::CheckConsistency()
{
    AudioBehaviour::CheckConsistency();
    // NaN takes the default: a clamp would keep it.
    const auto clampOr = [](float value, float low, float high, float fallback) { return std::isnan(value) ? fallback : std::clamp(value, low, high); };
    // Stored values can be anything, so each is brought into range before use. A volume of 1.7
    // becomes 1, while a NaN volume becomes the default 1.
    m_Volume = clampOr(m_Volume, 0.0f, 1.0f, 1.0f);
    m_Priority = std::clamp(m_Priority, 0, 256);
    m_Pitch = clampOr(m_Pitch, -3.0f, 3.0f, 1.0f);
    m_DopplerLevel = clampOr(m_DopplerLevel, 0.0f, 5.0f, 1.0f);
    m_MinDistance = std::isnan(m_MinDistance) ? 1.0f : std::max(m_MinDistance, 0.0f);
    // The maximum must lie above the minimum so that the rolloff has a range to work over. A
    // minimum of 1 with a maximum of 0.5 gives a maximum of about 1.000001.
    if (std::isnan(m_MaxDistance) || m_MaxDistance < m_MinDistance + 0.000001f)
        m_MaxDistance = m_MinDistance + 0.000001f;
    if (m_RolloffCustomCurve.GetKeyCount() == 0)
    {
        m_RolloffCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
        m_RolloffCustomCurve.AddKey(Keyframe(1.0f, 0.0f));
    }
    // Filling comes before clamping, so the curves have at least one key from here on.
    AudioSourceDetail::FillIfEmpty(m_PanLevelCustomCurve, 0.0f);
    AudioSourceDetail::FillIfEmpty(m_SpreadCustomCurve, 0.0f);
    AudioSourceDetail::FillIfEmpty(m_ReverbZoneMixCustomCurve, 1.0f);
    AudioSourceDetail::ClampSingleKey(m_RolloffCustomCurve, 1.0f);
    AudioSourceDetail::ClampSingleKey(m_PanLevelCustomCurve, 1.0f);
    AudioSourceDetail::ClampSingleKey(m_SpreadCustomCurve, 1.0f);
    AudioSourceDetail::ClampSingleKey(m_ReverbZoneMixCustomCurve, 1.1f);
    RepairStoredSettings(false);
    // Older stored sources of a clip without legacy 3D played it in 2D: keep that.
    if (m_LegacyUpgrade && m_PanLevelCustomCurve.GetKeyCount() == 1)
    {
        // The cast gives null for an object of another class, and the upgrade is then skipped.
        AudioClip* clip = m_AudioClip.GetInstanceID() != 0 ? dynamic_cast<AudioClip*>(Object::IDToPointer(m_AudioClip.GetInstanceID())) : nullptr;
        if (clip != nullptr && !clip->m_Legacy3D)
        {
            m_PanLevelCustomCurve.GetKeys()[0].value = 0.0f;
            // The key was written in place through GetKeys, so the curve cannot know of the
            // change; its cached evaluation has to be dropped by hand.
            m_PanLevelCustomCurve.InvalidateCache();
            if (m_ReverbZoneMixCustomCurve.GetKeyCount() == 1)
            {
                m_ReverbZoneMixCustomCurve.GetKeys()[0].value = 0.0f;
                m_ReverbZoneMixCustomCurve.InvalidateCache();
            }
        }
    }
}

void AudioSource::AfterLoad(int mode)
{
    // The clip may have been loaded only now: a reference to another class is dropped here.
    RepairStoredSettings(true);
    // An active source gets its full settings applied. An inactive one has at most its parameter
    // cache refreshed, and that only when it has a transform and there is an active listener to
    // measure from.
    if (IsActiveAndEnabled())
    {
        // Seeded from the transform so that the first velocity is not a jump from the origin.
        if ((mode & (0x1 | 0x4 | 0x8)) != 0)
            if (Transform* transform = GetGameObjectRef().QueryTransform())
                m_PreviousPosition = m_Cache.position = transform->GetPosition();
        ApplyAllSettings();
    }
    else if (GetGameObject() != nullptr && GetGameObject()->QueryTransform() != nullptr && GetAudioManagerIfExists() != nullptr &&
             GetAudioManagerIfExists()->GetActiveListener() != nullptr)
        UpdateParameterCache();
    AudioBehaviour::AfterLoad(mode);
}

// NaN leaves the earlier volume in place. Only the field changes here: sounding channels take it
// over when the next SourceUpdate refreshes the cache and applies it.
void AudioSource::SetVolume(float volume)
{
    m_Volume = std::isnan(volume) ? m_Volume : std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::SetPriority(int priority)
{
    m_Priority = std::clamp(priority, 0, 256);
}

// Refused values return before m_Pitch is written, so the earlier pitch stays in force. Unlike the
// volume, an accepted pitch reaches the main channel and the one-shots at once. ApplyAllSettings
// also comes through here with the stored pitch, so the clip's limits are tested again after a
// clip change.
void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        WarningStringObject("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    if (std::isnan(pitch))
    {
        WarningStringObject("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    if (AudioClip* clip = m_AudioClip)
    {
        // Playing backwards is refused when the clip has a compression format and its load type is
        // not 0; either condition alone lets a negative pitch through.
        if (pitch < 0.0f && clip->GetCompressionFormat() != 0 && clip->m_LoadType != 0)
        {
            WarningStringObject("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for AudioClips which "
                                "are stored in an uncompressed format or will be decompressed at load time.",
                GetInstanceID());
            return;
        }
        // A movie's sound cannot run backwards, so its pitch is held to 0 to 3: a request for -1
        // stores 0.
        if (clip->GetMovieSource() != nullptr)
            pitch = std::clamp(pitch, 0.0f, 3.0f);
    }
    m_Pitch = pitch;
    const auto apply = [pitch](const SoundChannel& channel) {
        if (SoundChannelInstance* instance = channel.GetInstance())
        {
            instance->m_Pitch = pitch;
            instance->UpdatePitch();
        }
    };
    apply(m_Channel);
    for (ListNode<OneShot>* node = m_OneShots.front(); node != nullptr; node = m_OneShots.next(*node))
        apply(node->GetOwner()->channel);
}

// Compares the wish with whether a unit really exists, not just with the old flag. A source whose
// flag was loaded as on still gets its unit this way, and one whose plug-in was missing tries
// again at each call. The change count is handed to the channels in ApplyParametersToChannel.
void AudioSource::SetSpatialize(bool on)
{
    const bool changed = m_Spatialize != on;
    m_Spatialize = on;
    if ((m_SpatializerDSP != nullptr) != on)
    {
        CreateOutputGroups();
        ++m_Cache.spatializeChangeCount;
    }
    else if (changed)
        ++m_Cache.spatializeChangeCount;
}

// The loop setting belongs to the main sound. One-shots are set to not looping whatever the value,
// since SourceUpdate frees them when their channel has ended.
void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        instance->SetLoop(loop);
    for (ListNode<OneShot>* node = m_OneShots.front(); node != nullptr; node = m_OneShots.next(*node))
        if (SoundChannelInstance* instance = node->GetOwner()->channel.GetInstance())
            instance->SetLoop(false);
}

// Setting the clip already in use changes nothing and does not interrupt it. Any other choice,
// null included, first stops the main sound and the one-shots.
void AudioSource::SetAudioClip(AudioClip* clip)
{
    if (m_AudioClip.GetInstanceID() == (clip != nullptr ? clip->GetInstanceID() : 0))
        return;
    Stop(true);
    m_AudioClip = clip;
}

// Answers 0 without a clip, a frequency or a live channel, even when a start position has been
// set. The kit counts in samples: 22050 at 44100 Hz is 0.5 seconds. If the kit cannot tell, the
// last position set stands in.
float AudioSource::GetSecPosition() const
{
    AudioClip* clip = m_AudioClip;
    if (clip == nullptr || clip->GetFrequency() == 0 || m_Channel.GetInstance() == nullptr)
        return 0.0f;
    unsigned int position = 0;
    if (m_Channel.GetInstance()->GetPositionPCM(&position) != AUDIOKIT_OK)
        position = m_SamplePosition;
    return static_cast<float>(position) / static_cast<float>(clip->GetFrequency());
}

void AudioSource::SetSecPosition(float seconds)
{
    AudioClip* clip = m_AudioClip;
    if (clip == nullptr)
    {
        m_SamplePosition = 0;
        return;
    }
    const float samples = static_cast<float>(clip->GetFrequency()) * seconds;
    // The upper limit is the largest float below 2^32, so the conversion to 32 bits stays defined.
    // At 44100 Hz, 1.5 seconds gives sample 66150; negative, NaN and too large products give 0.
    // The value is kept for the next Play even when no channel is live.
    m_SamplePosition = samples > 0.0f && samples < 4294967040.0f ? static_cast<uint32_t>(samples) : 0u;
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        instance->SetPositionPCM(m_SamplePosition);
}

// ---- groups and effects ----

void AudioSource::CreateOutputGroups()
{
    AudioManager* manager = AudioSourceDetail::Manager();
    if (manager == nullptr)
        return;
    AudioKitCalls& kit = manager->GetKit();
    AudioKitSystem* system = manager->GetAudioKitSystem();
    if (m_DryGroup == nullptr)
        SOURCE_KIT_CHECK(kit.createChannelGroup(system, "ASrcDryGroup", &m_DryGroup),
            "GetAudioManager().GetAudioKitSystem()->createChannelGroup(\"ASrcDryGroup\", &m_dryGroup)");
    if (m_WetGroup == nullptr)
        SOURCE_KIT_CHECK(kit.createChannelGroup(system, "ASrcWetGroup", &m_WetGroup),
            "GetAudioManager().GetAudioKitSystem()->createChannelGroup(\"ASrcWetGroup\", &m_wetGroup)");
    // Switching the setting off releases the unit at once, even while sounds play.
    if (!m_Spatialize)
        ReleaseSpatializer();
    else if (m_SpatializerDSP == nullptr && manager->HasSpatializerPlugin())
    {
        if (AudioPluginHandle* plugin = AudioPluginHost::FindSpatializerPlugin())
        {
            // The shared record is handed out together with the unit, so m_SpatializerData is
            // meaningful only as long as m_SpatializerDSP lives.
            m_SpatializerDSP = AudioPluginHost::Instantiate(*plugin, kit, system, nullptr, nullptr, nullptr, &m_SpatializerData);
            if (m_SpatializerDSP != nullptr)
                PlaceEffectDSPs();
            else
                WarningStringObject("Audio source failed to initialize audio spatializer. Please check that the project audio settings and make sure "
                                    "that the selected spatializer is compatible with the target.",
                    GetInstanceID());
        }
        else if (!m_WarnedSpatializerMissing)
        {
            // Said once per source: the setting stays wrong for as long as the project runs.
            m_WarnedSpatializerMissing = true;
            WarningStringObject("Audio source failed to initialize audio spatializer. An audio spatializer is specified in the audio project settings, "
                                "but the associated plugin was not found or initialized properly. Please make sure that the selected spatializer "
                                "is compatible with the target.",
                GetInstanceID());
        }
    }
    UpdateOutputRouting();
}

// Normally the dry group hangs under the wet group and the wet group under the target, so sounds
// pass the filters. With effects bypassed the dry group goes straight to the target and skips
// them. Parents are read first and changed only when they differ, because ApplyAllSettings calls
// this on each start.
void AudioSource::UpdateOutputRouting()
{
    AudioManager* manager = AudioSourceDetail::Manager();
    if (manager == nullptr || m_DryGroup == nullptr || m_WetGroup == nullptr)
        return;
    AudioKitCalls& kit = manager->GetKit();
    // Two settings pick one of four manager groups: whether the listener's effects apply, and
    // whether its volume does.
    AudioKitChannelGroup* target = m_BypassListenerEffects
                                       ? (m_IgnoreListenerVolume ? manager->GetChannelGroup_NoFX_IgnoreVolume() : manager->GetChannelGroup_NoFX_UseVolume())
                                       : (m_IgnoreListenerVolume ? manager->GetChannelGroup_FX_IgnoreVolume() : manager->GetChannelGroup_FX_UseVolume());
    AudioKitChannelGroup* parent = nullptr;
    if (m_BypassEffects)
    {
        SOURCE_KIT_CHECK(kit.getParentGroup(m_DryGroup, &parent), "m_dryGroup->getParentGroup(&parentGroup)");
        if (parent != target && target != nullptr)
            SOURCE_KIT_CHECK(kit.addGroup(target, m_DryGroup), "newParentGroup->addGroup(m_dryGroup)");
    }
    else
    {
        SOURCE_KIT_CHECK(kit.getParentGroup(m_DryGroup, &parent), "m_dryGroup->getParentGroup(&parentGroup)");
        if (parent != m_WetGroup)
            SOURCE_KIT_CHECK(kit.addGroup(m_WetGroup, m_DryGroup), "m_wetGroup->addGroup(m_dryGroup)");
    }
    // Cleared so that the dry group's parent is not taken for the wet group's if the next query
    // fails.
    parent = nullptr;
    SOURCE_KIT_CHECK(kit.getParentGroup(m_WetGroup, &parent), "m_wetGroup->getParentGroup(&parentGroup)");
    if (parent != target && target != nullptr)
        SOURCE_KIT_CHECK(kit.addGroup(target, m_WetGroup), "newParentGroup->addGroup(m_wetGroup)");
    PlaceEffectDSPs();
}

// With `create` set, script behaviours that lack a unit are asked to make one; without it,
// existing units are gathered and nothing is made, which is what the clean-up after stopping
// needs. The order is that in which ForEachScriptBehaviour visits the scripts.
void AudioSource::CollectFilterDSPs(dynamic_array<AudioKitDSP*>& out, bool create) const
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return;
    // The callback captures nothing, so the output array and the flag travel through its context
    // pointer.
    struct Gathering
    {
        dynamic_array<AudioKitDSP*>* out;
        bool create;
    } gathering{&out, create};
    ForEachScriptBehaviour(
        *gameObject,
        [](MonoBehaviour& behaviour, void* context) {
            const Gathering& g = *static_cast<Gathering*>(context);
            if (AudioKitDSP* dsp = g.create ? behaviour.GetOrCreateAudioDSP() : behaviour.GetAudioDSP())
                g.out->push_back(dsp);
        },
        &gathering);
}

// Rebuilds the order of the units from scratch, so it can be repeated after each change of
// components, routing or settings. It creates filter units that do not exist yet.
void AudioSource::PlaceEffectDSPs()
{
    AudioManager* manager = AudioSourceDetail::Manager();
    if (manager == nullptr || m_WetGroup == nullptr)
        return;
    AudioKitCalls& kit = manager->GetKit();
    dynamic_array<AudioKitDSP*> dsps(kMemTempAlloc);
    CollectFilterDSPs(dsps, true);
    for (AudioKitDSP* dsp : dsps)
    {
        // This unit is the sound itself, played through a channel by PlayCustomFilter; adding it
        // to the wet group as well would use it twice.
        if (dsp == m_PlayingDSP)
            continue;
        SOURCE_KIT_CHECK(kit.remove(dsp), "dsp->remove()");
        // The kit puts each added unit at the group's head: the last component's runs last.
        SOURCE_KIT_CHECK(kit.addDSP(m_WetGroup, dsp, nullptr), "m_wetGroup->addDSP(dsp, 0)");
    }
    if (m_SpatializerDSP != nullptr)
    {
        // Coming after the filters, the spatializer lands at the wet group's head and so runs
        // after them. When effects are bypassed, the dry group no longer passes through the wet
        // group, so the unit goes into the dry group. UpdateParameterCache tests the same two
        // settings to decide where to attenuate; the two conditions must stay in step.
        SOURCE_KIT_CHECK(kit.remove(m_SpatializerDSP), "m_SpatializerDSP->remove()");
        if (m_SpatializePostEffects && !m_BypassEffects)
            SOURCE_KIT_CHECK(kit.addDSP(m_WetGroup, m_SpatializerDSP, nullptr), "m_wetGroup->addDSP(m_SpatializerDSP, NULL)");
        else if (m_DryGroup != nullptr)
            SOURCE_KIT_CHECK(kit.addDSP(m_DryGroup, m_SpatializerDSP, nullptr), "m_dryGroup->addDSP(m_SpatializerDSP, NULL)");
    }
    // Gives the unit, which may be newly made, the state SourceUpdate last decided on.
    SetSpatializerActive(!m_SpatializerDeactivated);
}

void AudioSource::SetSpatializerActive(bool active)
{
    if (AudioManager* manager = AudioSourceDetail::Manager(); manager != nullptr && m_SpatializerDSP != nullptr)
        SOURCE_KIT_CHECK(manager->GetKit().setActive(m_SpatializerDSP, active), "m_SpatializerDSP->setActive(active)");
}

void AudioSource::ReleaseSpatializer()
{
    // The record is let go, not freed, and before its unit is released, so nothing here can write
    // through it afterwards.
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP == nullptr)
        return;
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->GetKit().release(m_SpatializerDSP);
    m_SpatializerDSP = nullptr;
}

// The matrices go straight from the cache into the record the plug-in reads, so the cache must be
// refreshed first. The record's other values are written by ApplyParametersToChannel.
void AudioSource::CopyCacheToPluginRecords()
{
    if (m_SpatializerData == nullptr)
        return;
    std::memcpy(m_SpatializerData->listenerMatrix, m_Cache.listenerMatrix.GetPtr(), sizeof(m_SpatializerData->listenerMatrix));
    std::memcpy(m_SpatializerData->sourceMatrix, m_Cache.sourceMatrix.GetPtr(), sizeof(m_SpatializerData->sourceMatrix));
}

void AudioSource::ReleaseIdleFilterDSPs(bool force)
{
    // The filter units serve the main sound and the one-shots together, so they stay in place
    // until the last of these has gone.
    if (!m_Channel.IsNull() || !m_OneShots.empty())
        return;
    (void)force; // no video sound is routed through a source here, so nothing else holds the units
    if (AudioManager* manager = AudioSourceDetail::Manager())
    {
        dynamic_array<AudioKitDSP*> dsps(kMemTempAlloc);
        CollectFilterDSPs(dsps, false);
        for (AudioKitDSP* dsp : dsps)
            SOURCE_KIT_CHECK(manager->GetKit().remove(dsp), "dsp->remove()");
    }
    // Asked for again without the kit system test, so that the source leaves the manager's list
    // even when the kit is already closed.
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->RemoveSource(*this);
}

// Expects the sounds to be stopped already, as RemoveFromManager does. The units are released
// before the groups that held them. Without a manager there is no kit to call, and the pointers
// are simply dropped.
void AudioSource::ReleaseDSPsAndGroups()
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (GameObject* gameObject = GetGameObject())
        ReleaseScriptFilterDSPs(*gameObject);
    ReleaseSpatializer();
    if (manager != nullptr && m_DryGroup != nullptr)
        SOURCE_KIT_CHECK(manager->GetKit().release(m_DryGroup), "m_dryGroup->release()");
    if (manager != nullptr && m_WetGroup != nullptr)
        SOURCE_KIT_CHECK(manager->GetKit().release(m_WetGroup), "m_wetGroup->release()");
    m_DryGroup = m_WetGroup = nullptr;
    m_PlayingDSP = nullptr;
    m_ScratchChannels.clear();
}

// ---- playing ----

void AudioSource::InvokePlayHook()
{
    if (!AudioManager::HasAudioModuleAssembly())
        return;
    AudioScriptingClasses* classes = GetAudioScriptingClasses();
    if (classes == nullptr || classes->invokeOnAudioSourcePlay == nullptr)
        return;
    ModuleScripting::InvokeOnAudioSourcePlay(Scripting::GetOrCreateWrapperForObject(this));
}

// Resumes a paused main sound, or else stops a running one and starts afresh; one-shots carry on
// in both cases. Without a clip the object's first script filter is played instead. A disabled
// source is refused with a warning.
void AudioSource::Play(double startTime)
{
    if (AudioSourceDetail::AudioIsDisabled())
        return;
    // A start time becomes a count of mixer ticks: NaN or an infinity has none.
    if (!std::isfinite(startTime))
    {
        WarningStringObject("Attempt to play an audio source at a start time that is not a finite number ignored!", GetInstanceID());
        return;
    }
    if (!IsActiveAndEnabled())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    AudioClip* clip = m_AudioClip;
    if (clip != nullptr && clip->m_Ambisonic && m_Spatialize)
        WarningStringObject("Playing an ambisonic audio clip on a spatialized audio source is not expected. Spatialization, distance attenuation, "
                            "and SetSpatializerFloat script calls may not work as expected.",
            GetInstanceID());
    CreateOutputGroups();
    // Loading is requested here, and the channel is made without testing whether it has finished;
    // IsPlaying counts a sound still waiting to open as playing.
    if (clip != nullptr && clip->GetLoadState() != SoundHandle::kLoadStateLoaded)
        clip->LoadAudioData();
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        instance->setChannelGroup(m_DryGroup);
        if (instance->m_Paused)
        {
            // Paused (by the manager, the listener pause or the source's own flag): resume as it is.
            ApplyAllSettings();
            // Settings may have changed during the pause, so the channel is brought up to date
            // before it goes on. The position, the schedule and the play hook are left alone.
            ApplyParametersToChannel(m_Channel);
            CopyCacheToPluginRecords();
            m_PauseFlag = false;
            UpdatePauseState();
            return;
        }
        // Empties m_Channel, so the block below makes a new one.
        Stop(false);
    }
    if (m_Channel.IsNull())
    {
        if (clip != nullptr)
        {
            m_Channel = clip->CreateChannel(true);
            if (m_Channel.IsNull())
            {
                InvokePlayHook();
                return;
            }
        }
        else
        {
            // Leaves its result in m_Channel. When that stays null, PlayCustomFilter has already
            // dealt with the messages and the hook, so nothing more is done here.
            PlayCustomFilter();
            if (m_Channel.IsNull())
                return;
        }
    }
    SoundChannelInstance* instance = m_Channel.GetInstance();
    instance->setChannelGroup(m_DryGroup);
    // The Stop above may have taken the filter units off the wet group, and PlayCustomFilter may
    // have claimed one of them, so the units are placed anew.
    PlaceEffectDSPs();
    // The order matters: this call fills the cache, the next two copy it to the channel and the
    // plug-in, and only then is the pause state settled, so the sound does not go on with stale
    // volume or position.
    ApplyAllSettings();
    ApplyParametersToChannel(m_Channel);
    CopyCacheToPluginRecords();
    m_PauseFlag = false;
    UpdatePauseState();
    // A script filter's sound has no position to start from (the kit refuses one).
    if (SoundChannelInstance* started = m_Channel.GetInstance(); started != nullptr && clip != nullptr)
        started->SetPositionPCM(m_SamplePosition);
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->ScheduleSource(*this, startTime);
    InvokePlayHook();
}

// Plays the first filter unit found as a sound of its own, wrapped in a SoundChannel so that the
// rest of the class handles it like a clip's channel. If it cannot, m_Channel stays null and Play
// gives up.
void AudioSource::PlayCustomFilter()
{
    AudioManager* manager = AudioSourceDetail::Manager();
    dynamic_array<AudioKitDSP*> dsps(kMemTempAlloc);
    CollectFilterDSPs(dsps, true);
    if (manager == nullptr || dsps.empty())
    {
        InvokePlayHook();
        return;
    }
    AudioKitCalls& kit = manager->GetKit();
    AudioKitDSP* dsp = dsps[0];
    AudioCustomFilter* filter = GetCustomFilterOfDSP(kit, dsp);
    if (filter == nullptr)
    {
        WarningString(Format("Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource (%s).",
            GetGameObjectRef().GetName()));
        InvokePlayHook();
        return;
    }
    if (filter->m_Listener != nullptr)
    {
        WarningStringObject("GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass are instantiated "
                            "separately, the custom script DSP filter components may only be used by either the AudioSource or AudioListener at a "
                            "time. In this case it was attached to the AudioListener first, so it remains connected to this.",
            GetInstanceID());
        return;
    }
    // Filter and source now point at each other, and Stop undoes both links. The unit leaves the
    // wet group next because it becomes the source of the sound instead of an effect on it.
    filter->m_PlayingSource = this;
    m_PlayingDSP = dsp;
    SOURCE_KIT_CHECK(kit.remove(dsp), "m_PlayingDSP->remove()");
    AudioKitChannel* kitChannel = nullptr;
    const AudioKitResult result = kit.playDSP(manager->GetAudioKitSystem(), -1, dsp, true, &kitChannel);
    if (result != AUDIOKIT_OK || kitChannel == nullptr)
    {
        if (result == AUDIOKIT_ERR_CHANNEL_ALLOC)
            WarningStringObject("Ran out of virtual channels. Sound will not be played.", GetInstanceID());
        else
            ErrorStringObject(Format("Sound could not be played. audio kit error: %s", AudioKitResultString(result)), GetInstanceID());
        return;
    }
    SOURCE_KIT_CHECK(kit.setMode(kitChannel, AUDIOKIT_LOOP_NORMAL | AUDIOKIT_3D | AUDIOKIT_SOFTWARE), "kitChannel->setMode(mode)");
    int rate = 0;
    SOURCE_KIT_CHECK(kit.getSoftwareFormat(manager->GetAudioKitSystem(), &rate, nullptr, nullptr, nullptr, nullptr, nullptr),
        "GetAudioManager().GetAudioKitSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL)");
    // Generated sound has no sample rate of its own, so the channel runs at the mixer's output
    // rate.
    SOURCE_KIT_CHECK(kit.setFrequency(kitChannel, static_cast<float>(rate)), "kitChannel->setFrequency(samplerate)");
    // The empty sound handle marks a channel with no clip behind it; the kit channel just made is
    // then put into it.
    m_Channel = SoundChannel::Create(SoundHandle(), true);
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        instance->SetKitChannel(kitChannel);
}

// Starts an extra sound beside the main one, which keeps its channel and position. Several can
// overlap, each with its own channel and volume scale, while pitch, routing and 3D settings are
// the source's.
void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale)
{
    if (AudioSourceDetail::AudioIsDisabled())
        return;
    if (!IsActiveAndEnabled())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    if (clip == nullptr)
        return;
    if (clip->m_Ambisonic && m_Spatialize)
        WarningStringObject("Playing an ambisonic audio clip on a spatialized audio source is not expected. Spatialization, distance attenuation, "
                            "and SetSpatializerFloat script calls will not work as expected.",
            GetInstanceID());
    CreateOutputGroups();
    if (clip->GetLoadState() != SoundHandle::kLoadStateLoaded)
        clip->LoadAudioData();
    // From m_OneShots.push_back on, the list owns this object. SourceUpdate, Stop or the
    // destructor frees it; if no channel came about, it is freed right here.
    OneShot* oneShot = ONDREL_NEW(OneShot, kMemAudio)(this);
    oneShot->channel = clip->CreateChannel(true);
    SoundChannelInstance* instance = oneShot->channel.GetInstance();
    if (instance == nullptr)
    {
        ONDREL_DELETE(oneShot, kMemAudio);
        return;
    }
    instance->m_OneShot = true;
    // Kept apart from m_Volume, which ApplyParametersToChannel overwrites with the source's volume
    // at each update.
    instance->m_OneShotVolume = volumeScale;
    instance->UpdateVolume();
    instance->SetLoop(false);
    PlaceEffectDSPs();
    instance->setChannelGroup(m_DryGroup);
    if (Transform* transform = GetGameObjectRef().QueryTransform())
    {
        const AudioKitVector position = AudioSourceDetail::ToKitVector(transform->GetPosition());
        instance->set3DAttributes(&position, nullptr);
    }
    // Listed before the settings are applied, because SetPitch, SetLoop and UpdatePauseState reach
    // one-shots by walking this list.
    m_OneShots.push_back(oneShot->node);
    ApplyAllSettings();
    ApplyParametersToChannel(oneShot->channel);
    CopyCacheToPluginRecords();
    // Puts the source on the manager's list, which is where its updates come from; ended one-shots
    // are freed in those updates.
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->AddSource(*this);
    // The flag is shared with the main channel, so a main sound held by it goes on as well.
    m_PauseFlag = false;
    UpdatePauseState();
    InvokePlayHook();
}

// Cancels a deferred start and the delays, then ends the main sound and, when asked, the
// one-shots. Calling it with nothing playing is harmless and still runs the clean-up at the end.
void AudioSource::Stop(bool stopOneShots)
{
    m_DeferredPlay = m_HasStartDelay = m_HasEndDelay = false;
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        instance->Stop();
    // Must be emptied before ReleaseIdleFilterDSPs, which keeps the units for as long as m_Channel
    // is set.
    m_Channel = SoundChannel();
    if (stopOneShots)
    {
        while (ListNode<OneShot>* node = m_OneShots.front())
        {
            OneShot* oneShot = node->GetOwner();
            if (SoundChannelInstance* instance = oneShot->channel.GetInstance())
                instance->Stop();
            node->RemoveFromList();
            oneShot->channel = SoundChannel();
            ONDREL_DELETE(oneShot, kMemAudio);
        }
    }
    if (m_PlayingDSP != nullptr)
    {
        if (AudioManager* manager = AudioSourceDetail::Manager())
        {
            // The played filter unit is taken out of the kit's network and its link back to this
            // source cleared, so that the filter no longer points at a source that is not playing
            // it.
            SOURCE_KIT_CHECK(manager->GetKit().remove(m_PlayingDSP), "m_PlayingDSP->remove()");
            void* userData = nullptr;
            if (SOURCE_KIT_CHECK(manager->GetKit().getUserData(m_PlayingDSP, &userData), "m_PlayingDSP->getUserData((void**)&filter)") &&
                userData != nullptr)
                static_cast<AudioCustomFilter*>(userData)->m_PlayingSource = nullptr;
        }
        m_PlayingDSP = nullptr;
    }
    ReleaseIdleFilterDSPs(false);
}

bool AudioSource::IsPlaying() const
{
    // A scheduled start and listed one-shots count as playing unless the source's own pause flag
    // is set. An ended one-shot counts until SourceUpdate removes it.
    if (!m_PauseFlag && (m_ScheduledNode.IsInList() || !m_OneShots.empty()))
        return true;
    SoundChannelInstance* instance = m_Channel.GetInstance();
    if (instance == nullptr || instance->m_Paused)
        return false;
    bool playing = false;
    if (instance->isPlaying(&playing) == AUDIOKIT_OK && playing)
        return true;
    // Still waiting for its sound to open: it will start.
    return instance->m_PendingNode.IsInList();
}

// ---- pause ----

void AudioSource::ShiftDelaysByPause(uint64_t ticks)
{
    SoundChannelInstance* instance = m_Channel.GetInstance();
    if (instance == nullptr)
        return;
    const auto shift = [&](AudioKitDelayType type) {
        unsigned int hi = 0, lo = 0;
        if (instance->getDelay(type, &hi, &lo) != AUDIOKIT_OK)
            return;
        // The kit splits the 64-bit clock into two halves. Joining them before adding carries
        // correctly: high 0 and low 0xFFFFFF00 plus 0x200 gives high 1 and low 0x100.
        const uint64_t shifted = ((static_cast<uint64_t>(hi) << 32) | lo) + ticks;
        instance->setDelay(type, static_cast<unsigned int>(shifted >> 32), static_cast<unsigned int>(shifted & 0xffffffffu));
    };
    if (m_HasStartDelay)
        shift(AUDIOKIT_DELAYTYPE_DSPCLOCK_START);
    if (m_HasEndDelay)
        shift(AUDIOKIT_DELAYTYPE_DSPCLOCK_END);
}

// Combines the manager's pause, which a source can be exempt from, with the source's own flag, and
// applies the result to the main channel and the one-shots. Only the manager's pause is timed for
// shifting delays; the source's own flag does not move them.
void AudioSource::UpdatePauseState()
{
    AudioManager* manager = GetAudioManagerIfExists();
    const bool paused = manager != nullptr && manager->IsPausedFor(m_IgnoreListenerPause);
    if (manager != nullptr)
    {
        // Zero means that no pause is being timed. The first call in a pause records the clock and
        // later ones keep it, so repeated calls do not shorten the measured time.
        if (paused && m_PauseStartClock == 0)
            m_PauseStartClock = manager->GetDSPClock();
        else if (!paused && m_PauseStartClock != 0)
        {
            const uint64_t now = manager->GetDSPClock();
            // A pause noted at tick 1000 and ended at 5800 shifts the delays by 4800. The
            // comparison avoids an unsigned wrap should the clock read lower than before.
            if (m_HasStartDelay || m_HasEndDelay)
                ShiftDelaysByPause(now > m_PauseStartClock ? now - m_PauseStartClock : 0);
            m_PauseStartClock = 0;
        }
    }
    const auto apply = [&](const SoundChannel& channel) {
        if (SoundChannelInstance* instance = channel.GetInstance())
        {
            instance->m_Paused = paused || m_PauseFlag;
            instance->UpdatePauseState();
        }
    };
    apply(m_Channel);
    for (ListNode<OneShot>* node = m_OneShots.front(); node != nullptr; node = m_OneShots.next(*node))
        apply(node->GetOwner()->channel);
}

// Needs a live channel; otherwise nothing is set. The flag makes UpdatePauseState move the start
// after a listener pause, and Stop or the loss of the channel clears it.
void AudioSource::SetScheduledStartDelay(uint64_t dspTick)
{
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        instance->setDelay(AUDIOKIT_DELAYTYPE_DSPCLOCK_START, static_cast<unsigned int>(dspTick >> 32), static_cast<unsigned int>(dspTick & 0xffffffffu));
        m_HasStartDelay = true;
    }
}

// ---- the manager ----

void AudioSource::AddToManager()
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (manager == nullptr)
        return;
    // Play on awake happens only while the world is playing, so a scene open for editing stays
    // silent.
    if (m_PlayOnAwake && IsWorldPlaying())
    {
        if (manager->GetActiveListener() != nullptr)
        {
            m_DeferredPlay = false;
            Play(0.0);
        }
        else
        {
            // Waits for a listener: the next update plays it.
            m_DeferredPlay = true;
            if (AudioClip* clip = m_AudioClip)
                clip->LoadAudioData();
            manager->AddSource(*this);
        }
    }
}

// Sounds must end before their groups are released, and stopping also detaches a played script
// filter while its unit still exists.
void AudioSource::RemoveFromManager()
{
    Stop(true);
    ReleaseDSPsAndGroups();
}

// ---- the per-frame update ----

void AudioSource::ApplyAllSettings()
{
    UpdateOutputRouting();
    m_DopplerLevel = std::isnan(m_DopplerLevel) ? 1.0f : std::clamp(m_DopplerLevel, 0.0f, 5.0f);
    SetPitch(m_Pitch);
    m_Priority = std::clamp(m_Priority, 0, 256);
    m_MinDistance = std::isnan(m_MinDistance) ? 1.0f : std::max(0.0f, m_MinDistance);
    m_MaxDistance = std::isnan(m_MaxDistance) ? m_MinDistance : std::max(m_MinDistance, m_MaxDistance);
    m_Pan2D = std::isnan(m_Pan2D) ? 0.0f : std::clamp(m_Pan2D, -1.0f, 1.0f);
    m_Volume = std::isnan(m_Volume) ? 1.0f : std::clamp(m_Volume, 0.0f, 1.0f);
    SetLoop(m_Loop);
    SetSpatialize(m_Spatialize);
    UpdateParameterCache();
}

// Works out position, velocity, distance, curve values, attenuation and volume once, for the main
// channel and one-shots to share. It does not touch the channels themselves, but does set the
// spatializer's input gain and the dry group's audibility.
void AudioSource::UpdateParameterCache()
{
    AudioManager* manager = GetAudioManagerIfExists();
    AudioParameterCache& cache = m_Cache;
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr;
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f velocity;
    IPhysics* physics = GetIPhysics();
    // A rigidbody's own velocity is preferred. Without one, the movement since the previous call
    // of this method is multiplied by the inverse frame time: 0.5 units at 60 frames a second is
    // 30 units a second. m_PreviousPosition moves on with each call.
    if (physics == nullptr || GetGameObject() == nullptr || !physics->GetGameObjectRigidbodyVelocity(GetGameObjectRef(), velocity))
    {
        const TimeManager* time = GetTimeManagerIfExists();
        velocity = (position - m_PreviousPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    }
    m_PreviousPosition = position;
    cache.position = position;
    cache.velocity = velocity;
    const AudioListener* listener = manager != nullptr ? static_cast<const AudioListener*>(manager->GetActiveListener()) : nullptr;
    if (listener != nullptr)
    {
        // Points from the listener to the source; its length is the distance the curves and the
        // rolloff use.
        cache.direction = position - listener->GetPreviousPosition();
        cache.distance = Magnitude(cache.direction);
        cache.relativeVelocity = velocity - listener->GetVelocity();
    }
    else
    {
        // Without a listener the source counts as being at distance 0 and at rest, with a
        // unit-length direction so that the Doppler calculation does not get a zero vector.
        cache.direction = Vector3f(0.0f, 0.0f, 1.0f);
        cache.distance = 0.0f;
        cache.relativeVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    }
    using namespace AudioDistance;
    // Curves with several keys can give values outside their range, so the result is limited after
    // evaluation.
    cache.spatialBlendLevel = std::clamp(CurveValue(m_PanLevelCustomCurve, cache.distance, m_MaxDistance, 0.0f), 0.0f, 1.0f);
    // The curve gives a share of the full circle: 0.25 becomes a spread of 90.
    cache.spread = std::clamp(CurveValue(m_SpreadCustomCurve, cache.distance, m_MaxDistance, 0.0f), 0.0f, 1.0f) * 360.0f;
    cache.stereoPan = std::clamp(m_Pan2D, -1.0f, 1.0f);
    cache.minDistance = m_MinDistance;
    cache.maxDistance = m_MaxDistance;
    cache.reverbZoneMix = m_BypassReverbZones ? 0.0f : std::clamp(CurveValue(m_ReverbZoneMixCustomCurve, cache.distance, m_MaxDistance, 1.0f), 0.0f, 1.1f);
    cache.reverbLevel = ReverbLevel(cache.reverbZoneMix);
    cache.dopplerLevel = m_DopplerLevel;
    const float dopplerFactor = manager != nullptr ? manager->GetSettings().dopplerFactor : 1.0f;
    cache.dopplerPitch = DopplerPitch(cache.relativeVelocity, cache.direction, m_DopplerLevel, dopplerFactor, cache.spatialBlendLevel);
    if (transform != nullptr)
        cache.sourceMatrix = transform->GetLocalToWorldMatrix();
    cache.listenerMatrix = listener != nullptr ? listener->GetWorldToLocalMatrix() : cache.sourceMatrix;
    cache.outputChannelCount = manager != nullptr ? manager->GetSpeakerModeChannelCount() : 2;
    const float rolloffScale = manager != nullptr ? manager->GetSettings().rolloffScale : 1.0f;
    cache.attenuation = Rolloff(m_RolloffMode, cache.distance, m_MinDistance, m_MaxDistance, rolloffScale, m_RolloffCustomCurve);
    // The spatializer's state (its unit's user data) and definition, when it has them.
    AudioEffectState* spatializerState = nullptr;
    if (manager != nullptr && m_SpatializerDSP != nullptr)
    {
        void* userData = nullptr;
        if (manager->GetKit().getUserData(m_SpatializerDSP, &userData) == AUDIOKIT_OK)
            spatializerState = static_cast<AudioEffectState*>(userData);
    }
    if (m_SpatializerData != nullptr && m_SpatializerData->distanceAttenuation != nullptr && spatializerState != nullptr)
    {
        // Starts at the source's own attenuation, so a plug-in that answers 0 without writing a
        // value changes nothing.
        float out = cache.attenuation;
        if (m_SpatializerData->distanceAttenuation(spatializerState, cache.distance, cache.attenuation, &out) == 0)
            cache.attenuation = out;
    }
    float volume = m_Volume, audibility = 1.0f;
    if (manager != nullptr && m_SpatializerData != nullptr && m_SpatializerDSP != nullptr)
    {
        // Blends from no attenuation to the full one: an attenuation of 0.25 at blend 0.5 gives
        // 0.625, and at blend 0 gives 1. The blend is the one ApplyParametersToChannel last stored
        // in the record.
        audibility = (cache.attenuation - 1.0f) * m_SpatializerData->spatialBlend + 1.0f;
        const bool keepsVolume = spatializerState != nullptr && spatializerState->record != nullptr &&
                                 (spatializerState->record->definition.flags & AudioEffectDefinition::kSpatializerKeepsVolume) != 0;
        float gain = 1.0f;
        if (keepsVolume)
            gain = 1.0f;
        else if (!m_SpatializePostEffects || m_BypassEffects)
        {
            // In the dry group the spatializer sees the channel after its volume: attenuate there.
            volume *= audibility;
            audibility = 1.0f;
        }
        else
            gain = audibility;
        // The gain is set on the link into the spatializer. It differs from 1 only when the unit
        // sits in the wet group behind the filters, so that they hear the sound before it is
        // attenuated.
        AudioKitDSPConnection* connection = nullptr;
        if (SOURCE_KIT_CHECK(manager->GetKit().getInput(m_SpatializerDSP, 0, nullptr, &connection), "dsp->getInput(0, NULL, &dspCon)") &&
            connection != nullptr)
            SOURCE_KIT_CHECK(manager->GetKit().setMix(connection, gain), "dspCon->setMix(gain)");
    }
    // Passes on the part of the attenuation that is not already in the volume; where the volume
    // took it over, the factor is 1, so it is not counted twice.
    if (manager != nullptr && m_DryGroup != nullptr)
        SOURCE_KIT_CHECK(manager->GetKit().setAudibilityFactor(m_DryGroup, audibility), "m_dryGroup->setAudibilityFactor(audibilityFactor)");
    cache.volume = volume;
    cache.mute = m_Mute;
    cache.priority = m_Priority;
}

// Pushes the cache into one channel and answers whether the kit has made it virtual. A channel
// without an instance, or one whose state cannot be read, answers true, so it does not keep the
// effects active.
bool AudioSource::ApplyParametersToChannel(SoundChannel& channel)
{
    SoundChannelInstance* instance = channel.GetInstance();
    if (instance == nullptr)
        return true;
    const AudioParameterCache& cache = m_Cache;
    // The mixer thread's rolloff callback reads this for the channel.
    const bool spatialized = m_SpatializerDSP != nullptr && m_SpatializerData != nullptr;
    // A spatializer applies the distance itself: the kit's rolloff leaves the channel alone.
    instance->SetDistanceAttenuation(spatialized ? 1.0f : cache.attenuation);
    const AudioKitVector position = AudioSourceDetail::ToKitVector(cache.position), velocity = AudioSourceDetail::ToKitVector(cache.velocity);
    instance->set3DAttributes(&position, &velocity);
    if (spatialized)
    {
        // The kit's own panning is made neutral so that the sound is not placed twice; the plug-in
        // gets the real values through the shared record.
        instance->set3DPanLevel(0.0f);
        instance->setPan(0.0f);
        m_SpatializerData->spatialBlend = cache.spatialBlendLevel;
        m_SpatializerData->spread = cache.spread;
        m_SpatializerData->stereoPan = cache.stereoPan;
    }
    else
    {
        instance->set3DPanLevel(cache.spatialBlendLevel);
        instance->set3DSpread(cache.spread);
        instance->setPan(cache.stereoPan);
    }
    instance->set3DMinMaxDistance(cache.minDistance, cache.maxDistance);
    AudioKitReverbChannelProperties properties{};
    // Read first so that the reverb properties other than Room keep the channel's values.
    instance->getReverbProperties(&properties);
    if (m_SpatializerData != nullptr)
        m_SpatializerData->reverbZoneMix = cache.reverbZoneMix;
    // With a spatializer the kit's reverb send is set to -10000 and the plug-in gets the zone mix
    // instead.
    properties.Room = m_SpatializerData != nullptr ? -10000 : cache.reverbLevel;
    instance->setReverbProperties(&properties);
    instance->m_DopplerPitch = cache.dopplerPitch;
    instance->UpdatePitch();
    instance->ReapplyConeOrientation(cache.spatializeChangeCount);
    instance->m_Volume = cache.volume;
    instance->UpdateVolume();
    instance->setMute(cache.mute);
    instance->setPriority(cache.priority);
    bool isVirtual = true;
    if (instance->isVirtual(&isVirtual) != AUDIOKIT_OK)
        return true;
    return isVirtual;
}

// Settles once whether the source updates per frame or per physics step, and keeps the answer.
// AudioUpdate and AudioFixedUpdate both ask, so just one of them runs SourceUpdate; a body moved
// in fixed steps would otherwise give uneven velocities.
void AudioSource::DecideVelocityMode()
{
    if (m_VelocityUpdateMode == kVelocityUndecided && GetGameObject() != nullptr)
        m_VelocityUpdateMode = AudioFollowsRigidbody(GetGameObjectRef()) ? kVelocityFixedStep : kVelocityFrame;
}

void AudioSource::AudioUpdate()
{
    if (m_DeferredPlay)
    {
        // Cleared before playing, so a start that fails is not tried again at the next update. The
        // source then leaves the manager's list.
        m_DeferredPlay = false;
        UpdateParameterCache();
        Play(0.0);
        if (!IsPlaying())
        {
            if (AudioManager* manager = GetAudioManagerIfExists())
                manager->RemoveSource(*this);
            return;
        }
    }
    DecideVelocityMode();
    if (m_VelocityUpdateMode == kVelocityFrame)
        SourceUpdate();
}

void AudioSource::AudioFixedUpdate()
{
    DecideVelocityMode();
    if (m_VelocityUpdateMode == kVelocityFixedStep)
        SourceUpdate();
}

void AudioSource::SourceUpdate()
{
    if (!IsActiveAndEnabled())
        return;
    UpdateParameterCache();
    m_ScratchChannels.clear();
    if (m_Channel.GetInstance() != nullptr)
        m_ScratchChannels.push_back(m_Channel);
    else
    {
        // The main sound has ended, so its delays and scheduled start no longer mean anything.
        // Left set, the list entry would keep IsPlaying true.
        m_HasStartDelay = m_HasEndDelay = false;
        m_ScheduledNode.RemoveFromList();
    }
    for (ListNode<OneShot>* node = m_OneShots.front(); node != nullptr;)
    {
        // Taken before the one-shot can be deleted, because its list node goes with it.
        ListNode<OneShot>* next = m_OneShots.next(*node);
        OneShot* oneShot = node->GetOwner();
        if (oneShot->channel.GetInstance() == nullptr)
        {
            // Ended since the last update: reaped here, so IsPlaying stays true until now.
            node->RemoveFromList();
            ONDREL_DELETE(oneShot, kMemAudio);
        }
        else
            m_ScratchChannels.push_back(oneShot->channel);
        node = next;
    }
    bool allVirtual = true;
    // The call stands left of && so that it is made for each channel; the other way round, the
    // first audible channel would keep the rest from being updated.
    for (SoundChannel& channel : m_ScratchChannels)
        allVirtual = ApplyParametersToChannel(channel) && allVirtual;
    // The copies are dropped so that the scratch array holds no channels between updates.
    m_ScratchChannels.clear();
    const AudioManager* manager = GetAudioManagerIfExists();
    // The spatializer rests only when the settings allow it and no channel is audible. With no
    // channel at all allVirtual stays true, so an idle source rests its unit too.
    const bool deactivated = allVirtual && manager != nullptr && manager->GetSettings().virtualizeEffects;
    // The kit is called only when the state changes, not at each update.
    if (deactivated != m_SpatializerDeactivated)
    {
        SetSpatializerActive(!deactivated);
        m_SpatializerDeactivated = deactivated;
    }
    CopyCacheToPluginRecords();
}

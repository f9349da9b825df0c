// AudioSource: the scene component that plays sound where its game object is: a clip on one
// main channel, any number of fire-and-forget one-shot channels, or a script filter's own sound
// when no clip is set. Every source owns two kit groups: its channels play into the dry group,
// which feeds the wet group that carries the object's script filters (with BypassEffects the dry
// group skips it); both hang under one of the audio manager's output groups. Each update the
// source computes one parameter cache from its settings, curves and the active listener and
// gives it to every channel it owns (volume, pitch with Doppler, 3D values, the rolloff the
// kit's callback reads). Main thread only.
#pragma once

#include <cstdint>

#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioParameterCache.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/LinkedList.h"
#include "Runtime/Math/AnimationCurve.h"

class AudioClip;
class AudioKitChannelGroup;

/// The mixer group a source may send its output to. No mixer class is registered with the type
/// registry, so a stored reference is kept and written back but never followed.
struct AudioMixerGroup
{
    static const char* GetClassStringStatic() { return "AudioMixerGroup"; }
};
class AudioKitDSP;
struct AudioSpatializerData;

class AudioSource : public AudioBehaviour
{
public:
    /// A fire-and-forget channel of PlayOneShot.
    struct OneShot
    {
        explicit OneShot(AudioSource* owner) : node(this), source(owner) {}
        ListNode<OneShot> node;
        AudioSource* source;
        SoundChannel channel;
    };

    explicit AudioSource(MemLabelId label);
    ~AudioSource() override;

    ONDREL_DECLARE_OBJECT_SERIALIZE(AudioSource)
    /// The stored form's version; older data is brought up to date as it is read.
    static constexpr int kStoredVersion = 4;

    const TypeRecord* GetType() const override;
    void Reset() override;
    void CheckConsistency() override;
    void AfterLoad(int mode) override;

    void AddToManager() override;
    void RemoveFromManager() override;
    void AudioUpdate() override;
    void AudioFixedUpdate() override;
    void UpdatePauseState() override;
    void SetScheduledStartDelay(uint64_t dspTick) override;
    void ReleaseDSPsAndGroups() override;

    /// Seconds: 0 now, −d after a delay of d, t at the absolute time t of the audio clock.
    void Play(double startTime = 0.0);
    void PlayOneShot(AudioClip* clip, float volumeScale);
    void Stop(bool stopOneShots);
    bool IsPlaying() const;

    void SetPitch(float pitch);
    float GetPitch() const { return m_Pitch; }
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    int GetPriority() const { return m_Priority; }
    void SetPriority(int priority);
    bool GetSpatialize() const { return m_Spatialize; }
    void SetSpatialize(bool on);
    void SetLoop(bool loop);
    AudioClip* GetAudioClip() const { return m_AudioClip; }
    void SetAudioClip(AudioClip* clip);
    float GetSecPosition() const;
    void SetSecPosition(float seconds);

    AudioExtensionProperties& GetExtensionProperties() { return m_ExtensionProperties; }
    const AudioParameterCache& GetCache() const { return m_Cache; }
    AudioKitChannelGroup* GetDryGroup() const { return m_DryGroup; }
    AudioKitChannelGroup* GetWetGroup() const { return m_WetGroup; }
    const SoundChannel& GetMainChannel() const { return m_Channel; }
    const List<OneShot>& GetOneShots() const { return m_OneShots; }
    AudioKitDSP* GetSpatializerDSP() const { return m_SpatializerDSP; }
    AudioSpatializerData* GetSpatializerData() const { return m_SpatializerData; }
    bool IsSpatializerDeactivated() const { return m_SpatializerDeactivated; }

    /// Output routing (both groups must exist): the target output group adopts the dry group
    /// (with BypassEffects) or the wet group, which adopts the dry group otherwise.
    void UpdateOutputRouting();
    /// Moves the object's script filter units into the wet group, the last component's last.
    void PlaceEffectDSPs();
    /// Clamps the settings, applies pitch, loop and routing, and updates the cache.
    void ApplyAllSettings();
    void UpdateParameterCache();
    /// Gives the cache to one channel; true when the channel is virtual (or has no instance).
    bool ApplyParametersToChannel(SoundChannel& channel);
    void SetSpatializerActive(bool active);

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    static void InitializeClass();

    // ---- settings (defaults of construction; Reset restores them) ----
    PPtr<AudioMixerGroup> m_OutputAudioMixerGroup;
    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake = true;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    bool m_Loop = false;
    bool m_Mute = false;
    bool m_Spatialize = false;
    bool m_SpatializePostEffects = false;
    int m_Priority = 128;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    float m_Pan2D = 0.0f;
    int m_RolloffMode = AudioDistance::kLogarithmic;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;
    AnimationCurve m_ReverbZoneMixCustomCurve;
    /// Set when the stored data had an older (or unknown) version: the consistency check then
    /// turns a source of a clip stored without legacy 3D into a 2D one.
    bool m_LegacyUpgrade = false;

private:
    /// The version-1 rolloff: volume over distance from the rolloff factor and volume bounds.
    void RebuildLegacyRolloffCurve(float rolloffFactor, float minVolume, float maxVolume);
    /// Repairs what stored data can hold that the settings cannot (an unknown rolloff mode,
    /// curve keys that are not finite, a clip reference to another class), warning once.
    void RepairStoredSettings(bool loadTarget);
    enum VelocityUpdateMode : int
    {
        kVelocityUndecided = 0,
        kVelocityFixedStep = 1,
        kVelocityFrame = 2,
    };

    void ResetSettings();
    void CreateOutputGroups();
    /// The script filter units of the object (made when `create`).
    void CollectFilterDSPs(dynamic_array<AudioKitDSP*>& out, bool create) const;
    void PlayCustomFilter();
    void InvokePlayHook();
    void ReleaseIdleFilterDSPs(bool force);
    void ReleaseSpatializer();
    /// Copies the matrices of the cache into the spatializer's shared record.
    void CopyCacheToPluginRecords();
    void ShiftDelaysByPause(uint64_t ticks);
    void DecideVelocityMode();
    void SourceUpdate();

    SoundChannel m_Channel;
    List<OneShot> m_OneShots;
    dynamic_array<SoundChannel> m_ScratchChannels{kMemAudio};
    AudioKitChannelGroup* m_DryGroup = nullptr;
    AudioKitChannelGroup* m_WetGroup = nullptr;
    AudioKitDSP* m_PlayingDSP = nullptr;
    AudioKitDSP* m_SpatializerDSP = nullptr;
    AudioSpatializerData* m_SpatializerData = nullptr;
    bool m_IgnoreListenerPause = false;
    bool m_IgnoreListenerVolume = false;
    bool m_PauseFlag = true;
    bool m_DeferredPlay = false;
    bool m_HasStartDelay = false;
    bool m_HasEndDelay = false;
    bool m_SpatializerDeactivated = false;
    bool m_WarnedSpatializerMissing = false;
    int m_VelocityUpdateMode = kVelocityUndecided;
    uint64_t m_PauseStartClock = 0;
    uint32_t m_SamplePosition = 0;
    AudioParameterCache m_Cache;
    Vector3f m_PreviousPosition = Vector3f(0.0f, 0.0f, 0.0f);
    AudioExtensionProperties m_ExtensionProperties;
};

// AudioManager: the project-wide audio settings manager (entry 3 of the manager table) and the
// owner of the audio kit's system. It starts the kit from its stored settings in AfterLoad and
// builds the fixed tree of output groups every sound is routed into:
//
//     master ("MasterDSP", the clock unit, on its head)
//       FX_IgnoreVol    -> FX_UseVol        (the FX pair carries the listener's script filters)
//       NoFX_IgnoreVol  -> NoFX_UseVol      (the UseVol groups follow the project volume)
//
// It keeps the lists of active sources, listeners and scheduled sources and drives them each
// frame, implements the listener and the global pause, follows the output device, rebuilds the
// kit when the configuration or the device changes, and reports kit failures (AudioReporting.h).
// The DSP clock the manager answers (GetDSPClock) is the kit's count of mixed output frames; the
// shared engine state (AudioEngineState.h) carries the same count as the clock unit saw it.
//
// States: down (no system; every query answers 0), up, disabled ("m_DisableAudio", or an output
// that could not be opened: nothing is started). A failed step after the output set-up leaves the
// system up without groups or sound manager; the next rebuild tries again.
//
// Main thread only, except the kit system callback, which may arrive on another thread and then
// only raises a flag that the next Update acts on.
#pragma once

#include <atomic>
#include <cstdint>

#include "Modules/Audio/Public/AudioKitCalls.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/LinkedList.h"
#include "Runtime/Core/String.h"

class AudioBehaviour;
class SampleArrayPool;
class SoundManager;

/// The stored settings with their Reset values.
struct AudioManagerSettings
{
    float volume = 1.0f;
    float rolloffScale = 1.0f;
    float dopplerFactor = 1.0f;
    int32_t speakerMode = AUDIOKIT_SPEAKERMODE_STEREO;
    int32_t sampleRate = 0;     ///< 0: the kit's own rate
    int32_t dspBufferSize = 0;  ///< frames; 0: the kit's default
    int32_t virtualVoiceCount = 512;
    int32_t realVoiceCount = 32;
    core::string spatializerPlugin;
    core::string ambisonicDecoderPlugin;
    bool disableAudio = false;
    bool virtualizeEffects = true;
};

/// The five numbers that decide whether a settings change needs a new kit system.
struct AudioConfiguration
{
    int32_t speakerMode = AUDIOKIT_SPEAKERMODE_STEREO;
    int32_t sampleRate = 0;
    int32_t dspBufferSize = 0;
    int32_t virtualVoiceCount = 512;
    int32_t realVoiceCount = 32;

    bool operator==(const AudioConfiguration& other) const
    {
        return speakerMode == other.speakerMode && sampleRate == other.sampleRate && dspBufferSize == other.dspBufferSize &&
               virtualVoiceCount == other.virtualVoiceCount && realVoiceCount == other.realVoiceCount;
    }
};

/// The data handed to the output's initialisation for the iOS audio session (recorded only here).
struct AudioKitIOSDriverData
{
    int32_t sessionCategory = 1; ///< 4 prepared for recording, 2 others muted, 1 mixed with others
    bool forceSpeakerOutput = false;
    bool forceMixWithOthers = true;
};

class AudioManager final : public GlobalGameManager
{
public:
    static constexpr int kManagerIndex = 3;
    /// The stream buffer the kit's streams read ahead, in raw bytes.
    static constexpr unsigned int kStreamBufferBytes = 64000;
    /// The debug level the kit is set to (time stamps and thread, no log categories).
    static constexpr unsigned int kKitDebugLevel = 0x9000000;
    /// Maximum input channels of the software format.
    static constexpr int kMaxInputChannels = 8;

    explicit AudioManager(MemLabelId label);
    ~AudioManager() override;

    const TypeRecord* GetType() const override;
    void CleanupOnMainThread() override;
    /// Starts the kit when there is none; afterwards re-applies volume and 3D settings, or
    /// rebuilds the kit when one of the five configuration numbers changed.
    void AfterLoad(int mode) override;
    /// The settings' ranges; NaN volume, rolloff or Doppler take their Reset values with a warning.
    void CheckConsistency() override;
    void Reset() override;

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    ONDREL_DECLARE_OBJECT_SERIALIZE(AudioManager)

    // ---- the kit ----
    bool InitAudioKit(bool useDevice);
    void CloseAudioKit();
    void ReloadSoundSystem(bool useDevice);
    AudioKitSystem* GetAudioKitSystem() const { return m_AudioKitSystem; }
    AudioKitChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    AudioKitChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    AudioKitChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    AudioKitChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    AudioKitChannelGroup* GetChannelGroup_Master() const { return m_ChannelGroup_AudioKitMaster; }
    AudioKitDSP* GetMasterDSP() const { return m_MasterDSP; }
    /// Null while the kit is down or its start did not finish.
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    bool IsAudioDisabled() const { return m_Settings.disableAudio; }

    /// Initialisation step report: true for AUDIOKIT_OK; otherwise records the result as the last
    /// error, logs the message followed by the kit's text and answers false.
    bool ReportAudioKitResult(AudioKitResult result, const char* message);
    const core::string& GetLastErrorText() const { return m_LastErrorText; }
    /// Records a kit failure as the last error without logging it (the caller reports it its way).
    void SetLastError(AudioKitResult result, const char* text)
    {
        m_LastErrorCode = result;
        m_LastErrorText = text != nullptr ? text : "";
    }
    int GetLastErrorCode() const { return m_LastErrorCode; }

    // ---- per frame ----
    void Update();
    void FixedUpdate();

    // ---- pause ----
    void SetListenerPause(bool pause);
    void SetGlobalPause(bool pause);
    bool GetListenerPause() const { return m_ListenerPause; }
    bool GetGlobalPause() const { return m_GlobalPause; }
    /// The global pause, or the listener pause for a caller that does not ignore it.
    bool IsPausedFor(bool ignoresListenerPause) const { return m_GlobalPause || (!ignoresListenerPause && m_ListenerPause); }
    /// DSP ticks spent in pause so far (only absolute schedule times use them).
    uint64_t GetPausedDSPTicks() const { return m_PausedDSPTicks; }

    // ---- members ----
    /// Appends to the active sources (leaving any earlier place first).
    void AddSource(AudioBehaviour& source);
    /// Leaves the active and the scheduled sources.
    void RemoveSource(AudioBehaviour& source);
    /// Starts the source in the next Update: value 0 at once, −d after a delay of d seconds, t at
    /// the absolute time t of the audio clock (not counting the time spent in pause).
    void ScheduleSource(AudioBehaviour& source, double value);
    void AddListener(AudioBehaviour& listener);
    void RemoveListener(AudioBehaviour& listener);
    /// The listener added last; null when there is none.
    AudioBehaviour* GetActiveListener() const;
    const List<AudioBehaviour>& GetActiveSources() const { return m_Sources; }
    const List<AudioBehaviour>& GetScheduledSources() const { return m_ScheduledSources; }

    // ---- queries (0 without a system) ----
    uint64_t GetDSPClock() const;
    int GetOutputSampleRate() const;
    int GetDSPBufferSize() const;
    int GetNumDrivers() const;
    /// Channels of the applied speaker mode: 1, 2, 4, 5, 6 or 8 for modes 1 to 6; 2 otherwise.
    int GetSpeakerModeChannelCount() const;
    const AudioConfiguration& GetAppliedConfiguration() const { return m_AppliedConfiguration; }
    const AudioKitIOSDriverData& GetDriverData() const { return m_DriverData; }

    // ---- the output device ----
    /// Null or all-zero: the default driver. False when the device is unknown or does not open.
    bool SetOutputDriverByGUID(const AudioKitGuid* guid);
    void SetRequestedOutputDevice(const AudioKitGuid* guid);
    const AudioKitGuid& GetRequestedOutputDevice() const { return m_RequestedOutputDevice; }
    const AudioKitGuid& GetCurrentOutputDevice() const { return m_CurrentOutputDevice; }

    // ---- the configuration-changed notification ----
    /// Runs the engine's audio-configuration list and the managed handler when a change is due;
    /// a third nested run is refused with an error.
    void InvokeConfigurationChanged();
    bool IsConfigurationChangeDue() const { return m_ConfigurationChanged; }
    bool IsResetRequested() const { return m_ResetRequested; }

    /// The pool, made (and filled) on first use.
    SampleArrayPool& GetSampleArrayPool();
    /// Fills the pool anew from the kit's output numbers (nothing without a pool or a system).
    void RefreshSampleArrayPool();
    /// The script assemblies changed: the next frame asks again whether the module assembly is loaded.
    void ForgetModuleAssemblyCheck() { m_ModuleAssemblyCheck = kModuleAssemblyUnknown; }

    /// Whether the audio module's managed assembly is loaded (its play and update hooks exist).
    static bool HasAudioModuleAssembly();
    bool HasSpatializerPlugin() const { return !m_Settings.spatializerPlugin.empty(); }
    AudioManagerSettings& GetSettings() { return m_Settings; }
    const AudioManagerSettings& GetSettings() const { return m_Settings; }

    /// The kit the manager calls (the forwarding one unless a test put its own in).
    AudioKitCalls& GetKit() const { return *m_Kit; }
    void SetKit(AudioKitCalls* kit) { m_Kit = kit != nullptr ? kit : &GetDefaultAudioKitCalls(); }

    /// Moves the kit's reverb unit ("SFX Reverb") from beside the master group's head to below it.
    void RerouteReverb();

    /// The kit's system callback: the device list changed (type 0), or a parameter check (type 7).
    static AudioKitResult SystemCallback(AudioKitSystem* system, AudioKitSystemCallbackType type, void* data1, void* data2);

private:
    /// The clean-up's work (also run by the destructor when the clean-up did not run).
    void Shutdown();
    bool SetupOutput(bool useDevice);
    void ApplyVolumeAnd3DSettings();
    void ApplyPause();
    void StartScheduledSources();
    void DeviceListChanged();
    void CallManagedUpdate();
    /// The frame step of the members: listeners first, then sources.
    void UpdateMembers();
    /// The frame's rare requests, in order: a device-list change, a requested reset, the configuration notification.
    void HandleFrameRequests();

    AudioManagerSettings m_Settings;
    float m_CurrentVolume = 1.0f;
    bool m_ListenerPause = false;
    bool m_GlobalPause = false;
    List<AudioBehaviour> m_Sources;
    List<AudioBehaviour> m_Listeners;
    List<AudioBehaviour> m_ScheduledSources;

    AudioKitCalls* m_Kit;
    AudioKitSystem* m_AudioKitSystem = nullptr;
    AudioKitChannelGroup* m_ChannelGroup_AudioKitMaster = nullptr;
    AudioKitChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    AudioKitChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    AudioKitChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    AudioKitChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    AudioKitDSP* m_MasterDSP = nullptr;
    unsigned int m_DriverCaps = 0;
    AudioKitSpeakerMode m_DriverSpeakerMode = AUDIOKIT_SPEAKERMODE_STEREO;
    AudioConfiguration m_AppliedConfiguration{AUDIOKIT_SPEAKERMODE_STEREO, 0, 0, 512, 32};
    AudioKitIOSDriverData m_DriverData;
    core::string m_LastErrorText;
    int m_LastErrorCode = 0;
    uint64_t m_PausedDSPTicks = 0;
    uint64_t m_PauseStartClock = 0;
    bool m_PauseStartRecorded = false; // a pause may begin at clock 0
    unsigned int m_DefaultDSPBufferLength = 0;
    uint32_t m_OutputSampleRate = 0; ///< the software format's rate, read once the kit started
    SoundManager* m_SoundManager = nullptr;
    bool m_ConfigurationChanged = false;
    bool m_DeviceWasChanged = false;
    bool m_ResetRequested = false;
    enum ModuleAssemblyCheck : uint8_t
    {
        kModuleAssemblyUnknown,
        kModuleAssemblyMissing,
        kModuleAssemblyLoaded,
    };
    ModuleAssemblyCheck m_ModuleAssemblyCheck = kModuleAssemblyUnknown;
    int m_NotificationDepth = 0;
    AudioKitGuid m_RequestedOutputDevice = {};
    AudioKitGuid m_CurrentOutputDevice = {};
    unsigned int m_OutputRecorderHandle = 0;
    SampleArrayPool* m_SampleArrayPool = nullptr;
};

/// The manager in the manager table (entry 3), or null: every caller checks.
AudioManager* GetAudioManagerIfExists();

/// The mixer's fade curve: 1 − (1 − x)^(1/shape) by a fast base-2 logarithm and power; 1 for a
/// shape of 0 or less. x outside 0..1 is taken at the nearer end.
float ShapedFadeGain(float x, float shape);

/// Raised by a device-list change that arrived off the main thread; the next Update takes it.
/// (Process-wide: the kit calls back with no engine state at hand.)
std::atomic<bool>& GetAudioDeviceListChangedFlag();

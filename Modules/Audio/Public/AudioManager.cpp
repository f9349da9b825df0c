/*
 * Owns the audio kit's system and drives it from start to shutdown. Loading the settings starts
 * the kit or, when the configuration differs from the applied one, closes and rebuilds it; each
 * frame then starts scheduled sources, updates listeners and sources, and steps the kit. Device
 * changes and resets are mostly recorded as flags and carried out after that step on the main
 * thread. Closing releases units before groups and groups before the system, and a rebuild
 * restores clips, sources, listeners and filters in that order. Pauses are summed in clock ticks
 * so that scheduled start times can be shifted by them.
 */
#include "Modules/Audio/Public/AudioManager.h"

#include <cmath>
#include <cstring>

#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioEngineState.h"
#include "Modules/Audio/Public/AudioKitCallbacks.h"
#include "Modules/Audio/Public/AudioManagerMessages.h"
#include "Modules/Audio/Public/AudioMasterDSP.h"
#include "Modules/Audio/Public/AudioReporting.h"
#include "Modules/Audio/Public/SampleArrayPool.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Mono/ModuleScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"

namespace AudioManagerDetail
{
// Update compares this with the value of GetPlayerState.
constexpr int kPlayerPaused = 2;
constexpr const char* kAudioModuleAssembly = "OndrelEngine.AudioModule.dll";
// RerouteReverb finds the reverb by comparing this text exactly with the name the kit reports for
// a unit.
constexpr const char* kReverbUnitName = "SFX Reverb";

// Raised from whichever thread the kit reports on and consumed by the main thread. Relaxed
// ordering is enough because no other data is handed over with it.
std::atomic<bool> g_DeviceListChanged{false};

uint64_t JoinClock(unsigned int hi, unsigned int lo)
{
    // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // With hi = 1 and lo = 5 the result is 4294967301.
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

bool IsZeroGuid(const AudioKitGuid* guid)
{
    // A null pointer counts as zero too, so callers can pass either to mean the default device.
    static const AudioKitGuid kZero = {};
    return guid == nullptr || std::memcmp(guid, &kZero, sizeof(AudioKitGuid)) == 0;
}

bool SameGuid(const AudioKitGuid& a, const AudioKitGuid& b)
{
    return std::memcmp(&a, &b, sizeof(AudioKitGuid)) == 0;
}

// The kit's own log lines join the engine's log at their level.
void RouteKitLog(AudioKitLogLevel level, const char* message)
{
    const int mode = level == AUDIOKIT_LOG_ERROR ? kLogModeError : level == AUDIOKIT_LOG_WARNING ? kLogModeWarning : kLogModeLog;
    ReportLogMessage(message != nullptr ? message : "", 0, __FILE__, __LINE__, mode, 0, 0, nullptr);
}

// Runs when assemblies have been loaded, with the manager as user data. The cached answer about
// the module assembly is dropped because the new set may contain it, and the next frame asks
// again.
void RefreshPoolCallback(const void* userData)
{
    AudioManager* manager = static_cast<AudioManager*>(const_cast<void*>(userData));
    manager->RefreshSampleArrayPool();
    manager->ForgetModuleAssemblyCheck();
}

// The module assembly's managed handlers exist only once that assembly is loaded; without it
// the class cache would log a failed look-up for every call.
bool IsAudioModuleAssemblyLoaded()
{
    MonoManager* mono = GetMonoManagerPtr();
    if (mono == nullptr)
        return false;
    const std::vector<core::string>& names = mono->GetAssemblyNames();
    // Names and images share one index. The name alone is not enough: the image must be present as
    // well.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == kAudioModuleAssembly && mono->GetAssemblyImage(static_cast<int>(i)) != nullptr)
            return true;
    return false;
}

// Walks a member list, taking the next node before the member runs (it may leave the list).
template <class Function>
void ForEachMember(const List<AudioBehaviour>& list, Function function)
{
    for (ListNode<AudioBehaviour>* node = list.front(); node != nullptr;)
    {
        // The function may unlink the member it is given, but the member after it must stay linked
        // until the walk gets there.
        ListNode<AudioBehaviour>* next = list.next(*node);
        function(*node->GetOwner());
        node = next;
    }
}

// The objects are collected before the first call, so those created by the function during the
// walk are not visited.
template <class Function>
void ForEachLiveObject(const TypeRecord& type, Function function)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(&type, objects);
    for (Object* object : objects)
        function(*object);
}
} // namespace AudioManagerDetail

std::atomic<bool>& GetAudioDeviceListChangedFlag()
{
    return AudioManagerDetail::g_DeviceListChanged;
}

AudioManager* GetAudioManagerIfExists()
{
    return GetGameManagerIfExistsAs<AudioManager>(AudioManager::kManagerIndex, ClassType::AudioManager);
}

AudioManager::AudioManager(MemLabelId label) : GlobalGameManager(label), m_Kit(&GetDefaultAudioKitCalls())
{
    // Shutdown unregisters with the same function and user data; the two must stay a matching
    // pair, or the list would call into a destroyed manager.
    EngineCallbackLists::Get().assembliesLoaded.Register(&AudioManagerDetail::RefreshPoolCallback, this);
}

AudioManager::~AudioManager()
{
    Shutdown();
}

// Reached from the main-thread cleanup and again from the destructor. The pointers are nulled as
// they are released, so the second pass finds nothing left to free.
void AudioManager::Shutdown()
{
    m_Sources.clear();
    m_Listeners.clear();
    m_ScheduledSources.clear();
    if (m_AudioKitSystem != nullptr)
    {
        // Closing comes first because the units, groups and sound manager are released through the
        // system that the next call destroys.
        CloseAudioKit();
        m_Kit->release(m_AudioKitSystem);
        m_AudioKitSystem = nullptr;
    }
    if (m_SampleArrayPool != nullptr)
    {
        ONDREL_DELETE(m_SampleArrayPool, kMemAudio);
        m_SampleArrayPool = nullptr;
    }
    EngineCallbackLists::Get().assembliesLoaded.Unregister(&AudioManagerDetail::RefreshPoolCallback, this);
}

void AudioManager::CleanupOnMainThread()
{
    Shutdown();
    GlobalGameManager::CleanupOnMainThread();
}

// Turns a kit result into a bool so that setup steps can stop at the first failure, and keeps the
// text and code of the latest error.
bool AudioManager::ReportAudioKitResult(AudioKitResult result, const char* message)
{
    if (result == AUDIOKIT_OK)
        return true;
    m_LastErrorText = AudioKitResultString(result);
    m_LastErrorCode = static_cast<int>(result);
    ErrorString(core::string(message) + m_LastErrorText);
    return false;
}

// ---- starting and closing the kit ----

bool AudioManager::InitAudioKit(bool useDevice)
{
    using namespace AudioManagerMessages;
    AudioKitCalls& kit = *m_Kit;
    // Also stays in force after a failed start, because a failed output setup turns this setting
    // on.
    if (m_Settings.disableAudio)
        return false;

    unsigned int level = 0;
    // The level is written only if it differs, and only the unsupported answer is logged; a failed
    // read skips the step.
    if (kit.DebugGetLevel(&level) == AUDIOKIT_OK && level != kKitDebugLevel && kit.DebugSetLevel(kKitDebugLevel) == AUDIOKIT_ERR_UNSUPPORTED)
        ErrorString(kDebugOutputUnsupported);

    // A rebuild closes the system without releasing it, so on that path the system is reused and
    // the memory, log, thread and file hooks are not installed again.
    if (m_AudioKitSystem == nullptr)
    {
        // Refused while another system holds kit memory: that one's callbacks are these too.
        kit.MemoryInitialize(nullptr, 0, &AudioKitCallbacks::Allocate, &AudioKitCallbacks::Reallocate, &AudioKitCallbacks::Free,
            AUDIOKIT_MEMORY_ALL);
        AudioKitSetLogFunction(&AudioManagerDetail::RouteKitLog);
        AudioKitSetThreadHooks(&AudioKitCallbacks::ThreadStarted, &AudioKitCallbacks::ThreadEnded);
        // The memory callbacks are handed over before this call so that the new system's
        // allocations go through them.
        if (!ReportAudioKitResult(kit.SystemCreate(&m_AudioKitSystem), kFailedToInitialize))
        {
            m_AudioKitSystem = nullptr;
            return false;
        }
        AUDIOKIT_CHECKED(kit.setFileSystem(m_AudioKitSystem, &AudioKitCallbacks::FileOpen, &AudioKitCallbacks::FileClose,
            &AudioKitCallbacks::FileRead, &AudioKitCallbacks::FileSeek, nullptr, nullptr, -1));
    }

    unsigned int version = 0;
    AUDIOKIT_CHECKED(kit.getVersion(m_AudioKitSystem, &version));
    // The recorder output is registered only: the kit makes no instance of an engine output.
    if (!ReportAudioKitResult(
            kit.registerOutput(m_AudioKitSystem, &AudioKitCallbacks::GetOutputRecorderDescription(), &m_OutputRecorderHandle),
            kFailedToRegisterOutputRecorder))
        return false;
    if (!ReportAudioKitResult(kit.setStreamBufferSize(m_AudioKitSystem, kStreamBufferBytes, AUDIOKIT_TIMEUNIT_RAWBYTES), kFailedToInitialize))
        return false;
    // Device-list changes arrive through this static function, which looks up the manager itself
    // because it has no instance.
    if (!ReportAudioKitResult(kit.setCallback(m_AudioKitSystem, &AudioManager::SystemCallback), kFailedToSetupSystemCallbacks))
        return false;
    if (!ReportAudioKitResult(kit.set3DRolloffCallback(m_AudioKitSystem, &AudioKitCallbacks::Rolloff), kFailedToSetupChannelCallbacks))
        return false;

    // Without even a silent output the system is given up entirely. Disabling audio in the
    // settings keeps later loads from trying again until the setting is cleared.
    if (!SetupOutput(useDevice))
    {
        CloseAudioKit();
        kit.release(m_AudioKitSystem);
        m_AudioKitSystem = nullptr;
        m_Settings.disableAudio = true;
        return false;
    }

    if (!ReportAudioKitResult(kit.getMasterChannelGroup(m_AudioKitSystem, &m_ChannelGroup_AudioKitMaster), kFailedToSetupChannelGroups))
        return false;

    AudioEngineState& state = GetAudioEngineState();
    int rate = 0;
    kit.getSoftwareFormat(m_AudioKitSystem, &rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    m_OutputSampleRate = static_cast<uint32_t>(rate);
    // The sample rate, block length and clock are published before the master unit is created,
    // because that unit is built with this shared state.
    state.SetSampleRate(m_OutputSampleRate);
    unsigned int bufferLength = 0;
    kit.getDSPBufferSize(m_AudioKitSystem, &bufferLength, nullptr);
    state.SetDSPBufferLength(bufferLength);
    unsigned int hi = 0, lo = 0;
    kit.getDSPClock(m_AudioKitSystem, &hi, &lo);
    state.SetDSPClock(AudioManagerDetail::JoinClock(hi, lo));

    // A missing master unit is reported but does not stop the start; the pointer is nulled so that
    // closing does not release it.
    if (AUDIOKIT_CHECKED(CreateAudioMasterDSP(kit, m_AudioKitSystem, state, &m_MasterDSP)))
        AUDIOKIT_CHECKED(kit.addDSP(m_ChannelGroup_AudioKitMaster, m_MasterDSP, nullptr));
    else
        m_MasterDSP = nullptr;

    struct GroupStep
    {
        const char* name;
        AudioKitChannelGroup** group;
    };
    // Each entry pairs a group's name with the member that receives it, so creation and failure
    // handling are written once for the four groups.
    const GroupStep groups[] = {{"FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume}, {"FX_UseVol", &m_ChannelGroup_FX_UseVolume},
        {"NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume}, {"NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume}};
    for (const GroupStep& step : groups)
    {
        if (!ReportAudioKitResult(kit.createChannelGroup(m_AudioKitSystem, step.name, step.group), kFailedToSetupChannelGroups))
        {
            *step.group = nullptr;
            // The failed member is nulled first, so closing will not release a group that was
            // never made.
            return false;
        }
    }
    // Each volume group hangs under its volume-ignoring counterpart, and those two hang under the
    // master. A filter on FX_IgnoreVolume therefore hears both FX groups, while the user volume
    // set on FX_UseVolume does not touch sounds played straight into FX_IgnoreVolume.
    const std::pair<AudioKitChannelGroup*, AudioKitChannelGroup*> links[] = {{m_ChannelGroup_AudioKitMaster, m_ChannelGroup_FX_IgnoreVolume},
        {m_ChannelGroup_FX_IgnoreVolume, m_ChannelGroup_FX_UseVolume}, {m_ChannelGroup_AudioKitMaster, m_ChannelGroup_NoFX_IgnoreVolume},
        {m_ChannelGroup_NoFX_IgnoreVolume, m_ChannelGroup_NoFX_UseVolume}};
    for (const auto& link : links)
        if (!ReportAudioKitResult(kit.addGroup(link.first, link.second), kFailedToSetupChannelGroups))
            return false;

    // Needs the links made above, since it finds its target by following the inputs of the master
    // group.
    RerouteReverb();

    // Records what the settings asked for, not a speaker mode lowered to suit the driver.
    // AfterLoad compares against this, and storing the lowered mode would cause a rebuild on each
    // load.
    m_AppliedConfiguration = AudioConfiguration{m_Settings.speakerMode, m_Settings.sampleRate, m_Settings.dspBufferSize,
        m_Settings.virtualVoiceCount, m_Settings.realVoiceCount};
    // Created last, on a system that is fully set up, and deleted by CloseAudioKit before that
    // system is closed.
    m_SoundManager = ONDREL_NEW(SoundManager, kMemAudio)(kMemAudio, *m_Kit, m_AudioKitSystem);
    return true;
}

// Chooses the output and format and initialises the system with them. Trouble with the device,
// speaker mode or sample rate has a fallback; other failures return false, upon which InitAudioKit
// releases the system.
bool AudioManager::SetupOutput(bool useDevice)
{
    using namespace AudioManagerMessages;
    AudioKitCalls& kit = *m_Kit;
    AudioKitSystem* system = m_AudioKitSystem;
    CheckConsistency();

    int numDrivers = 0;
    const bool countFailed = !ReportAudioKitResult(kit.getNumDrivers(system, &numDrivers), kFailedToGetNumberOfDrivers);
    // A count that could not be read is treated as no driver, which leads to the silent output
    // below.
    if (countFailed)
        numDrivers = 0;
    if (countFailed || !useDevice || numDrivers == 0 || m_Settings.disableAudio)
    {
        if (!ReportAudioKitResult(kit.setOutput(system, AUDIOKIT_OUTPUTTYPE_NOSOUND), kFailedToInitializeNoSound))
            return false;
    }

    int driver = 0;
    kit.getDriver(system, &driver);
    m_DriverSpeakerMode = AUDIOKIT_SPEAKERMODE_STEREO;
    if (!ReportAudioKitResult(kit.getDriverCaps(system, driver, &m_DriverCaps, nullptr, &m_DriverSpeakerMode), kFailedToGetDriverCapabilities))
        return false;

    // A working copy: lowering the speaker mode for this driver must not alter the user's
    // settings.
    AudioConfiguration applied{m_Settings.speakerMode, m_Settings.sampleRate, m_Settings.dspBufferSize, m_Settings.virtualVoiceCount,
        m_Settings.realVoiceCount};
    // Modes are compared by their numeric value, so a driver mode of 2 turns a requested 6 into 2.
    // The matrix mode is exempt and is passed on as requested.
    if (m_DriverSpeakerMode < applied.speakerMode && applied.speakerMode != AUDIOKIT_SPEAKERMODE_MATRIX)
        applied.speakerMode = m_DriverSpeakerMode;

    AudioKitResult result = kit.setSpeakerMode(system, static_cast<AudioKitSpeakerMode>(applied.speakerMode));
    if (result != AUDIOKIT_OK)
    {
        WarningString(kCouldNotSetSpeakerMode);
        // Stereo is the second try, and the result is replaced so that the check below fails only
        // if stereo is refused as well.
        result = kit.setSpeakerMode(system, AUDIOKIT_SPEAKERMODE_STEREO);
    }
    if (!ReportAudioKitResult(result, kFailedToSetSpeakerMode))
        return false;

    // Captured once, before the first setDSPBufferSize. Read after that, the kit would return the
    // size set here, and a later setting of 0 could not go back to the kit's own default.
    if (m_DefaultDSPBufferLength == 0)
        kit.getDSPBufferSize(system, &m_DefaultDSPBufferLength, nullptr);
    int numBuffers = 0;
    if (!ReportAudioKitResult(kit.getDSPBufferSize(system, nullptr, &numBuffers), kFailedToGetNumberOfDSPBuffers))
        return false;
    // A setting of 0 means the default length; the number of buffers is kept as the kit reports
    // it.
    const unsigned int bufferLength = applied.dspBufferSize != 0 ? static_cast<unsigned int>(applied.dspBufferSize) : m_DefaultDSPBufferLength;
    if (!ReportAudioKitResult(kit.setDSPBufferSize(system, bufferLength, numBuffers), kFailedToSetDSPBufferSize))
        return false;

    int rate = 0;
    AudioKitSoundFormat format = AUDIOKIT_SOUND_FORMAT_PCMFLOAT;
    AudioKitResampler resampler = AudioKitResampler{};
    // The current rate, format and resampler are read so that the call below changes only what the
    // settings ask for and has a rate to fall back to.
    if (!ReportAudioKitResult(kit.getSoftwareFormat(system, &rate, &format, nullptr, nullptr, &resampler, nullptr), kFailedToGetDriverCapabilities))
        return false;
    result = kit.setSoftwareFormat(system, applied.sampleRate != 0 ? applied.sampleRate : rate, format, 0, kMaxInputChannels, resampler);
    // Only a rejected parameter is retried, this time with the rate the kit had before; other
    // errors go straight to the check.
    if (result == AUDIOKIT_ERR_INVALID_PARAM)
        result = kit.setSoftwareFormat(system, rate, format, 0, kMaxInputChannels, resampler);
    if (!ReportAudioKitResult(result, kFailedToGetDriverCapabilities))
        return false;
    if (!ReportAudioKitResult(kit.setSoftwareChannels(system, applied.realVoiceCount), kFailedToSetSoftwareChannels))
        return false;

    const PlayerSettings* player = GetPlayerSettingsIfExists();
    const bool prepareForRecording = player != nullptr && player->m_PrepareIOSForRecording;
    const bool muteOthers = player != nullptr && player->m_MuteOtherAudioSources;
    // Recording takes precedence over muting other audio when both are set. Without player
    // settings the category is 1 and mixing with others is forced.
    m_DriverData.sessionCategory = prepareForRecording ? 4 : muteOthers ? 2 : 1;
    m_DriverData.forceSpeakerOutput = player != nullptr && player->m_ForceIOSSpeakersWhenRecording;
    m_DriverData.forceMixWithOthers = !muteOthers;
    result = kit.init(system, applied.virtualVoiceCount, AUDIOKIT_INIT_NORMAL, &m_DriverData);
    // If the device cannot be opened, the same initialisation is tried on the silent output, so
    // the kit and its clock can still run. The second result decides what is returned.
    if (result != AUDIOKIT_OK)
    {
        ErrorString(kFailedToInitializeOutputDevice);
        kit.setOutput(system, AUDIOKIT_OUTPUTTYPE_NOSOUND);
        result = kit.init(system, applied.virtualVoiceCount, AUDIOKIT_INIT_NORMAL, &m_DriverData);
    }
    return ReportAudioKitResult(result, kFailedToInitialize);
}

// Takes apart everything built on the system but keeps the system object, so InitAudioKit can
// start it again. Pointers are nulled on the way, and without a system the call does nothing.
void AudioManager::CloseAudioKit()
{
    if (m_AudioKitSystem == nullptr)
        return;
    AudioKitCalls& kit = *m_Kit;
    using AudioManagerDetail::ForEachLiveObject;

    // Script filters keep their bypass over the rebuild; their units go before the kit frees them.
    ForEachLiveObject(ClassType::MonoBehaviour, [&](Object& object) {
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
        AudioKitDSP* dsp = behaviour.GetAudioDSP();
        if (dsp == nullptr)
            return;
        AudioCustomFilter* customFilter = nullptr;
        AudioKitResult result = kit.getUserData(dsp, reinterpret_cast<void**>(&customFilter));
        if (AUDIOKIT_CHECKED(result) && customFilter != nullptr)
        {
            // Read while the unit still exists; ReloadSoundSystem writes the saved value to the
            // unit created in its place.
            result = kit.getBypass(dsp, &customFilter->m_SavedBypassState);
            AUDIOKIT_CHECKED(result);
            customFilter->ReleaseDSP();
        }
    });
    // Sources let go of their units and groups before the shared groups they play into are
    // released below.
    ForEachLiveObject(ClassType::AudioSource, [](Object& object) { static_cast<AudioBehaviour&>(object).ReleaseDSPsAndGroups(); });
    ForEachLiveObject(ClassType::AudioListener, [](Object& object) { static_cast<AudioBehaviour&>(object).ReleaseFilterDSPs(); });

    AudioKitChannelGroup** groups[] = {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume, &m_ChannelGroup_FX_UseVolume,
        &m_ChannelGroup_NoFX_UseVolume};
    for (AudioKitChannelGroup** group : groups)
    {
        if (*group != nullptr)
            AUDIOKIT_CHECKED(kit.release(*group));
        *group = nullptr;
    }
    if (m_MasterDSP != nullptr)
        AUDIOKIT_CHECKED(kit.release(m_MasterDSP));
    m_MasterDSP = nullptr;
    // Only forgotten, not released: this group was fetched from the system rather than created
    // here.
    m_ChannelGroup_AudioKitMaster = nullptr;

    if (m_SoundManager != nullptr)
    {
        // The sound manager works on this system, so it has to go before the system is closed.
        ONDREL_DELETE(m_SoundManager, kMemAudio);
        m_SoundManager = nullptr;
    }
    AUDIOKIT_CHECKED(kit.close(m_AudioKitSystem));
}

// Rebuilds the kit under the present settings, then brings its users back in order of dependence:
// clips first, then the sources that play them, then listener routing, and finally the bypass of
// the script filters.
void AudioManager::ReloadSoundSystem(bool useDevice)
{
    if (m_AudioKitSystem == nullptr)
        return;
    using AudioManagerDetail::ForEachLiveObject;
    CloseAudioKit();
    InitAudioKit(useDevice);
    // The new output may have another block length or channel count: the filters' arrays follow.
    RefreshSampleArrayPool();

    ForEachLiveObject(ClassType::AudioClip, [](Object& object) {
        // Only clips backed by stored data can be read again; others are left as they are.
        if (object.IsPersistent())
            GetPersistentManager().ReloadFromDisk(object);
    });
    // Loading the sources again comes after the clips, so they pick up sounds belonging to the
    // rebuilt system.
    ForEachLiveObject(ClassType::AudioSource, [](Object& object) { object.AfterLoad(0); });
    AudioManagerDetail::ForEachMember(m_Listeners, [](AudioBehaviour& listener) { listener.RouteScriptFilters(); });

    AudioKitCalls& kit = *m_Kit;
    ForEachLiveObject(ClassType::MonoBehaviour, [&](Object& object) {
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
        // Units that sources or listeners have already recreated are returned as they are; the
        // remaining scripts get theirs here.
        AudioKitDSP* dsp = behaviour.GetOrCreateAudioDSP();
        if (dsp == nullptr)
            return;
        AudioCustomFilter* customFilter = nullptr;
        if (AUDIOKIT_CHECKED(kit.getUserData(dsp, reinterpret_cast<void**>(&customFilter))) && customFilter != nullptr)
            AUDIOKIT_CHECKED(kit.setBypass(dsp, customFilter->m_SavedBypassState));
        else
            AUDIOKIT_CHECKED(kit.setBypass(dsp, !behaviour.GetEnabled()));
    });

    // Set just before the call because InvokeConfigurationChanged returns at once when the flag is
    // down.
    m_ConfigurationChanged = true;
    InvokeConfigurationChanged();
}

// ---- settings applied ----

void AudioManager::AfterLoad(int mode)
{
    GlobalGameManager::AfterLoad(mode);
    if (m_Settings.disableAudio)
        return;
    // On the first load the kit is started with these settings. A successful start also records
    // them as applied, so the comparison below matches and only volume and 3D settings remain to
    // be set.
    if (m_AudioKitSystem == nullptr)
    {
        InitAudioKit(true);
        m_ListenerPause = false;
        if (m_AudioKitSystem == nullptr)
            return;
    }
    const AudioConfiguration settings{m_Settings.speakerMode, m_Settings.sampleRate, m_Settings.dspBufferSize, m_Settings.virtualVoiceCount,
        m_Settings.realVoiceCount};
    // A change of volume or rolloff alone ends here and does not interrupt playing sounds.
    if (settings == m_AppliedConfiguration)
    {
        ApplyVolumeAnd3DSettings();
        return;
    }
    ReloadSoundSystem(true);
    // The rebuild may have failed and released the system, so it is checked again.
    if (m_AudioKitSystem != nullptr)
        ApplyVolumeAnd3DSettings();
}

void AudioManager::ApplyVolumeAnd3DSettings()
{
    AudioKitCalls& kit = *m_Kit;
    m_CurrentVolume = m_Settings.volume;
    // The volume goes to the two volume groups alone; sounds played directly into their parents
    // keep their level.
    if (m_ChannelGroup_FX_UseVolume != nullptr)
        AUDIOKIT_CHECKED(kit.setVolume(m_ChannelGroup_FX_UseVolume, m_CurrentVolume));
    if (m_ChannelGroup_NoFX_UseVolume != nullptr)
        AUDIOKIT_CHECKED(kit.setVolume(m_ChannelGroup_NoFX_UseVolume, m_CurrentVolume));
    // Doppler scale 0: the sources compute their Doppler pitch themselves.
    AUDIOKIT_CHECKED(kit.set3DSettings(m_AudioKitSystem, 0.0f, 1.0f, m_Settings.rolloffScale));
}

// ---- per frame ----

void AudioManager::Update()
{
    if (m_AudioKitSystem == nullptr)
        return;
    // Before the member update, so a source started here gets its AudioUpdate in the same frame.
    if (!m_ScheduledSources.empty())
        StartScheduledSources();
    if (!m_Listeners.empty() || !m_Sources.empty())
        UpdateMembers();

    // The output rate is fixed while the system is up (the software format is set before init):
    // the one the start read is published again instead of asking the kit under its lock each frame.
    AudioEngineState& state = GetAudioEngineState();
    const bool playerPaused = GetPlayerState() == AudioManagerDetail::kPlayerPaused;
    state.SetSampleRate(m_OutputSampleRate);
    const uint32_t oldFlags = state.GetFlags();
    // Running is set in both cases and paused follows the player state; the other flag bits are
    // carried over unchanged.
    const uint32_t flags = playerPaused ? oldFlags | AudioEngineState::kRunning | AudioEngineState::kPaused
                                        : (oldFlags | AudioEngineState::kRunning) & ~AudioEngineState::kPaused;
    if (flags != oldFlags)
        state.SetFlags(flags);

    // Follows the member update so that the positions and settings written this frame take part in
    // this step.
    AUDIOKIT_CHECKED(m_Kit->update(m_AudioKitSystem));
    // One cheap test covers the three rare requests. Those raised during the kit's own update are
    // seen in the same frame.
    if (GetAudioDeviceListChangedFlag().load(std::memory_order_relaxed) || m_ResetRequested || m_ConfigurationChanged)
        HandleFrameRequests();
    if (m_ModuleAssemblyCheck != kModuleAssemblyMissing)
        CallManagedUpdate();
}

void AudioManager::UpdateMembers()
{
    using AudioManagerDetail::ForEachMember;
    // Listeners go first, so sources that measure against the active listener use its pose from
    // this frame.
    ForEachMember(m_Listeners, [](AudioBehaviour& listener) { listener.AudioUpdate(); });
    ForEachMember(m_Sources, [](AudioBehaviour& source) { source.AudioUpdate(); });
}

void AudioManager::HandleFrameRequests()
{
    // A device-list change the kit reported on another thread is handled here, on the main thread.
    std::atomic<bool>& deviceListChanged = GetAudioDeviceListChangedFlag();
    // The plain load avoids an atomic write in the usual case. The exchange clears the flag while
    // taking it, so a report arriving afterwards is kept for the next frame.
    if (deviceListChanged.load(std::memory_order_relaxed) && deviceListChanged.exchange(false, std::memory_order_relaxed))
        DeviceListChanged();
    // Checked after the device handling, which may raise this request itself when the device
    // cannot be selected again.
    if (m_ResetRequested)
    {
        // Lowered before the rebuild, so a request made while it runs survives until the next
        // frame.
        m_ResetRequested = false;
        ReloadSoundSystem(true);
    }
    // A rebuild has already sent its notification and lowered this flag; what is left here comes
    // from a device switch without a rebuild.
    if (m_ConfigurationChanged)
        InvokeConfigurationChanged();
}

void AudioManager::FixedUpdate()
{
    if (m_AudioKitSystem == nullptr)
        return;
    using AudioManagerDetail::ForEachMember;
    // Each listener decides for itself whether the fixed step applies to it, so it is called here
    // as well as in the frame update.
    ForEachMember(m_Listeners, [](AudioBehaviour& listener) { listener.AudioFixedUpdate(); });
    ForEachMember(m_Sources, [](AudioBehaviour& source) { source.AudioFixedUpdate(); });
}

void AudioManager::StartScheduledSources()
{
    if (m_ScheduledSources.empty())
        return;
    // Read once, so sources with equal delays in this batch share the same start tick.
    const uint64_t clock = GetDSPClock();
    while (ListNode<AudioBehaviour>* node = m_ScheduledSources.front())
    {
        AudioBehaviour& source = *node->GetOwner();
        // Unlinking before any other work is what makes the loop end, because it runs until the
        // list has no front.
        node->RemoveFromList();
        const double value = source.m_ScheduleValue;
        if (value != 0.0)
        {
            const double rate = static_cast<double>(GetOutputSampleRate());
            // A positive value is a clock time in seconds, moved on by the ticks spent paused; a
            // negative one is a delay from now. At 48000 Hz, 2.0 becomes tick 96000 plus the
            // paused ticks, and -0.5 becomes the current clock plus 24000. Zero sets no delay.
            const uint64_t tick = value > 0.0 ? static_cast<uint64_t>(value * rate) + m_PausedDSPTicks : static_cast<uint64_t>(-value * rate) + clock;
            source.SetScheduledStartDelay(tick);
        }
        // From here on the source is a regular member; its pause state is applied at once because
        // a pause may already be in force.
        m_Sources.push_back(source.m_ManagerNode);
        source.UpdatePauseState();
    }
}

void AudioManager::CallManagedUpdate()
{
    // Whether the module assembly is there is asked once per set of loaded assemblies (the
    // frame step would otherwise scan the assembly names every frame); with it, the script
    // manager must still be there.
    if (m_ModuleAssemblyCheck == kModuleAssemblyUnknown)
        m_ModuleAssemblyCheck = AudioManagerDetail::IsAudioModuleAssemblyLoaded() ? kModuleAssemblyLoaded : kModuleAssemblyMissing;
    if (m_ModuleAssemblyCheck == kModuleAssemblyMissing || !AudioManagerDetail::IsAudioModuleAssemblyLoaded())
        return;
    // The class cache or the managed method may be absent even with the assembly loaded; then the
    // frame passes without a call.
    if (AudioScriptingClasses* classes = GetAudioScriptingClasses(); classes != nullptr && classes->invokeOnAudioManagerUpdate != nullptr)
        ModuleScripting::InvokeOnAudioManagerUpdate();
}

// ---- pause ----

void AudioManager::SetListenerPause(bool pause)
{
    // The listener pause and the global pause are separate switches. Setting one to the value it
    // already has does nothing, so ApplyPause runs only on a real change.
    if (pause == m_ListenerPause)
        return;
    m_ListenerPause = pause;
    ApplyPause();
}

void AudioManager::SetGlobalPause(bool pause)
{
    if (pause == m_GlobalPause)
        return;
    m_GlobalPause = pause;
    ApplyPause();
}

void AudioManager::ApplyPause()
{
    if (m_AudioKitSystem == nullptr)
        return;
    const uint64_t now = GetDSPClock();
    // Either switch is enough to pause. Overlapping pauses count once: listener pause at tick
    // 1000, global pause at 3000, listener released at 5000 and global at 9000 add 8000 ticks in
    // total.
    const bool paused = m_ListenerPause || m_GlobalPause;
    // Recorded by a flag of its own: a pause may begin at clock 0.
    if (paused && !m_PauseStartRecorded)
    {
        m_PauseStartClock = now;
        m_PauseStartRecorded = true;
    }
    else if (!paused && m_PauseStartRecorded)
    {
        // The total only grows. StartScheduledSources adds it to absolute start times so that
        // paused stretches do not count towards them.
        m_PausedDSPTicks += now - m_PauseStartClock;
        m_PauseStartClock = 0;
        m_PauseStartRecorded = false;
    }
    // Also runs when the combined state stays the same, since each source works out its own pause
    // state.
    AudioManagerDetail::ForEachMember(m_Sources, [](AudioBehaviour& source) { source.UpdatePauseState(); });
}

// ---- members ----

void AudioManager::AddSource(AudioBehaviour& source)
{
    m_Sources.push_back(source.m_ManagerNode);
}

void AudioManager::RemoveSource(AudioBehaviour& source)
{
    // A source may be linked as a playing member, as a waiting one, or both, so both nodes are
    // taken out.
    source.m_ManagerNode.RemoveFromList();
    source.m_ScheduledNode.RemoveFromList();
}

void AudioManager::ScheduleSource(AudioBehaviour& source, double value)
{
    // Scheduling again replaces the old value and moves the source to the back of the queue
    // instead of linking its node twice.
    source.m_ScheduledNode.RemoveFromList();
    source.m_ScheduleValue = value;
    m_ScheduledSources.push_back(source.m_ScheduledNode);
}

void AudioManager::AddListener(AudioBehaviour& listener)
{
    // Appending is what makes the listener enabled last the active one; inserting elsewhere would
    // change which one GetActiveListener returns.
    m_Listeners.push_back(listener.m_ManagerNode);
}

void AudioManager::RemoveListener(AudioBehaviour& listener)
{
    listener.m_ManagerNode.RemoveFromList();
}

bool AudioManager::HasAudioModuleAssembly()
{
    return AudioManagerDetail::IsAudioModuleAssemblyLoaded();
}

AudioBehaviour* AudioManager::GetActiveListener() const
{
    // Null when no listener is enabled, so callers must check the result. When the active listener
    // leaves the list, the one enabled before it takes over.
    ListNode<AudioBehaviour>* node = m_Listeners.back();
    return node != nullptr ? node->GetOwner() : nullptr;
}

// ---- queries ----

uint64_t AudioManager::GetDSPClock() const
{
    // Zero stands for both a missing system and a failed read, so callers cannot tell these from a
    // clock that has just started.
    if (m_AudioKitSystem == nullptr)
        return 0;
    unsigned int hi = 0, lo = 0;
    if (!AUDIOKIT_CHECKED(m_Kit->getDSPClock(m_AudioKitSystem, &hi, &lo)))
        return 0;
    return AudioManagerDetail::JoinClock(hi, lo);
}

int AudioManager::GetOutputSampleRate() const
{
    if (m_AudioKitSystem == nullptr)
        return 0;
    // Starts at zero and its result is not reported, unlike the neighbouring queries. Update
    // avoids this call by using the rate stored at the start.
    int rate = 0;
    m_Kit->getSoftwareFormat(m_AudioKitSystem, &rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    return rate;
}

int AudioManager::GetDSPBufferSize() const
{
    if (m_AudioKitSystem == nullptr)
        return 0;
    unsigned int blockSize = 0;
    if (!AUDIOKIT_CHECKED(m_Kit->getDSPBufferSize(m_AudioKitSystem, &blockSize, nullptr)))
        return 0;
    return static_cast<int>(blockSize);
}

int AudioManager::GetNumDrivers() const
{
    if (m_AudioKitSystem == nullptr)
        return 0;
    int numDrivers = 0;
    if (!AUDIOKIT_CHECKED(m_Kit->getNumDrivers(m_AudioKitSystem, &numDrivers)))
        return 0;
    return numDrivers;
}

int AudioManager::GetSpeakerModeChannelCount() const
{
    // Indexed by speaker mode, so mode 5 gives 6 channels and mode 6 gives 8. Modes outside 1 to
    // 6, or a missing system, count as stereo.
    static constexpr int kChannels[] = {2, 1, 2, 4, 5, 6, 8};
    const int mode = m_AppliedConfiguration.speakerMode;
    return m_AudioKitSystem != nullptr && mode >= 1 && mode <= 6 ? kChannels[mode] : 2;
}

// ---- the output device ----

bool AudioManager::SetOutputDriverByGUID(const AudioKitGuid* guid)
{
    if (m_AudioKitSystem == nullptr)
        return false;
    AudioKitCalls& kit = *m_Kit;
    // No particular device is wanted: driver 0 is selected and the remembered device is forgotten,
    // so later device changes also go to driver 0.
    if (AudioManagerDetail::IsZeroGuid(guid))
    {
        m_CurrentOutputDevice = AudioKitGuid{};
        return kit.setDriver(m_AudioKitSystem, 0) == AUDIOKIT_OK;
    }
    int numDrivers = 0;
    int current = 0;
    if (kit.getNumDrivers(m_AudioKitSystem, &numDrivers) != AUDIOKIT_OK || kit.getDriver(m_AudioKitSystem, &current) != AUDIOKIT_OK)
        return false;
    char name[64] = {};
    AudioKitGuid id = {};
    // The wanted device is already in use. This returns true without raising the change flags, so
    // callers that need a notification must raise them themselves.
    if (kit.getDriverInfo(m_AudioKitSystem, current, name, sizeof(name), &id) == AUDIOKIT_OK && AudioManagerDetail::SameGuid(id, *guid))
        return true;
    for (int i = 0; i < numDrivers; ++i)
    {
        // Drivers are matched by identifier rather than by index, because indices can shift when
        // the device list changes. One whose details cannot be read is skipped.
        if (kit.getDriverInfo(m_AudioKitSystem, i, name, sizeof(name), &id) != AUDIOKIT_OK || !AudioManagerDetail::SameGuid(id, *guid))
            continue;
        const AudioKitResult result = kit.setDriver(m_AudioKitSystem, i);
        if (result == AUDIOKIT_OK)
        {
            m_ConfigurationChanged = true;
            m_DeviceWasChanged = true;
            m_CurrentOutputDevice = *guid;
            return true;
        }
        // The device was found but would not open, so the previous driver is selected again and
        // the search stops. After other errors the search goes on.
        if (result == AUDIOKIT_ERR_OUTPUT_INIT)
        {
            kit.setDriver(m_AudioKitSystem, current);
            return false;
        }
    }
    return false;
}

void AudioManager::SetRequestedOutputDevice(const AudioKitGuid* guid)
{
    m_RequestedOutputDevice = guid != nullptr ? *guid : AudioKitGuid{};
}

AudioKitResult AudioManager::SystemCallback(AudioKitSystem* system, AudioKitSystemCallbackType type, void* data1, void* data2)
{
    (void)data1;
    if (type == AUDIOKIT_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
    {
        // Off the main thread only the flag is raised; the next Update takes it.
        if (!CurrentThreadIsMainThread())
        {
            // Selecting drivers and notifying scripts are left to the main thread, so this branch
            // touches nothing but the atomic flag.
            GetAudioDeviceListChangedFlag().store(true, std::memory_order_relaxed);
            return AUDIOKIT_OK;
        }
        AudioManager* manager = GetAudioManagerIfExists();
        // The manager may not exist at this point; the default calls then serve for the driver
        // query.
        AudioKitCalls& kit = manager != nullptr ? manager->GetKit() : GetDefaultAudioKitCalls();
        int numDrivers = 0;
        const AudioKitResult result = kit.getNumDrivers(system, &numDrivers);
        if (result != AUDIOKIT_OK)
            return result;
        // With no driver left there is nothing to switch to, and the current selection stays.
        if (numDrivers == 0 || manager == nullptr)
            return AUDIOKIT_OK;
        manager->DeviceListChanged();
        return AUDIOKIT_OK;
    }
    if (static_cast<int>(type) == 7)
        return data2 != nullptr ? AUDIOKIT_ERR_INVALID_PARAM : AUDIOKIT_OK;
    return AUDIOKIT_OK;
}

void AudioManager::DeviceListChanged()
{
    // Selects the remembered device again under the new list. The flags are raised here as well
    // because that call leaves them down when the device is already current or is the default.
    if (SetOutputDriverByGUID(&m_CurrentOutputDevice))
    {
        m_ConfigurationChanged = true;
        m_DeviceWasChanged = true;
        return;
    }
    WarningString(AudioManagerMessages::kDeviceChangeFailed);
    // Only requested here. The rebuild happens in HandleFrameRequests, outside any kit callback
    // that may have led to this point.
    m_ResetRequested = true;
}

// ---- the configuration-changed notification ----

void AudioManager::InvokeConfigurationChanged()
{
    if (!m_ConfigurationChanged)
        return;
    // Both flags are lowered before the handlers run, so a change made inside a handler counts as
    // a new one and is not lost.
    m_ConfigurationChanged = false;
    const bool deviceWasChanged = m_DeviceWasChanged;
    m_DeviceWasChanged = false;
    // Handlers may change the configuration and come back here. Depths 0 and 1 notify; a third
    // nested call, at depth 2, logs an error instead, which breaks an endless loop.
    const int depth = m_NotificationDepth++;
    if (depth < 2)
    {
        // Engine callbacks run before the managed handler, and they run even if the module
        // assembly is not loaded.
        EngineCallbackLists::Get().audioClockReset.Invoke();
        if (AudioManagerDetail::IsAudioModuleAssemblyLoaded())
        {
            AudioScriptingClasses* classes = GetAudioScriptingClasses();
            if (classes != nullptr && classes->invokeOnAudioConfigurationChanged != nullptr)
            {
                ScriptingMethodCall call(classes->invokeOnAudioConfigurationChanged);
                call.AddBoolean(deviceWasChanged);
                call.Invoke();
            }
        }
    }
    else
    {
        ErrorString(AudioManagerMessages::kConfigurationChangeRecursion);
    }
    // Must be reached on both paths; a missed decrement would silence later notifications for
    // good.
    --m_NotificationDepth;
}

// ---- the sample array pool ----

SampleArrayPool& AudioManager::GetSampleArrayPool()
{
    // Created on first request and sized before it is handed out. The manager keeps ownership and
    // deletes it in Shutdown, so callers must not hold the reference beyond that.
    if (m_SampleArrayPool == nullptr)
    {
        m_SampleArrayPool = ONDREL_NEW(SampleArrayPool, kMemAudio)();
        RefreshSampleArrayPool();
    }
    return *m_SampleArrayPool;
}

void AudioManager::RefreshSampleArrayPool()
{
    // Until someone has asked for the pool there is nothing to refresh; its creation calls this
    // method itself.
    if (m_SampleArrayPool == nullptr || m_Settings.disableAudio)
        return;
    // These stay zero without a kit, and the pool is refreshed with zero sizes.
    unsigned int bufferLength = 0;
    int outputChannels = 0;
    int maxInputChannels = 0;
    if (m_AudioKitSystem != nullptr)
    {
        m_Kit->getDSPBufferSize(m_AudioKitSystem, &bufferLength, nullptr);
        m_Kit->getSoftwareFormat(m_AudioKitSystem, nullptr, nullptr, &outputChannels, &maxInputChannels, nullptr, nullptr);
    }
    m_SampleArrayPool->Refresh(bufferLength, outputChannels, maxInputChannels);
}

// ---- reverb re-routing ----

void AudioManager::RerouteReverb()
{
    // Moves reverb units that sit beside the master group, as inputs of its parent, to a unit
    // inside the master's own chain. Their output then passes through what follows that unit, the
    // master group included.
    if (m_AudioKitSystem == nullptr || m_ChannelGroup_AudioKitMaster == nullptr)
        return;
    AudioKitCalls& kit = *m_Kit;
    AUDIOKIT_CHECKED(kit.update(m_AudioKitSystem));
    AudioKitDSP* dspMaster = nullptr;
    AudioKitDSP* dspMasterParent = nullptr;
    AudioKitDSP* dspTarget = nullptr;
    AUDIOKIT_CHECKED(kit.getDSPHead(m_ChannelGroup_AudioKitMaster, &dspMaster));
    if (dspMaster == nullptr)
        return;
    AUDIOKIT_CHECKED(kit.getOutput(dspMaster, 0, &dspMasterParent, nullptr));
    AUDIOKIT_CHECKED(kit.getInput(dspMaster, 0, &dspTarget, nullptr));
    // Without a parent or an input the expected graph is not there, and it is left untouched.
    if (dspMasterParent == nullptr || dspTarget == nullptr)
        return;
    // Goes one level further down: the target is the first input of the master head's first input.
    AUDIOKIT_CHECKED(kit.getInput(dspTarget, 0, &dspTarget, nullptr));
    if (dspTarget == nullptr)
        return;
    int numInputs = 0;
    AUDIOKIT_CHECKED(kit.getNumInputs(dspMasterParent, &numInputs));
    for (int n = 0; n < numInputs; ++n)
    {
        AudioKitDSP* dspToBeRerouted = nullptr;
        AUDIOKIT_CHECKED(kit.getInput(dspMasterParent, n, &dspToBeRerouted, nullptr));
        if (dspToBeRerouted == nullptr)
            return;
        char namebuf[32] = {};
        AUDIOKIT_CHECKED(kit.getInfo(dspToBeRerouted, namebuf, nullptr, nullptr, nullptr, nullptr));
        // Other inputs of the parent, among them the master head itself, stay connected where they
        // are.
        if (std::strcmp(namebuf, AudioManagerDetail::kReverbUnitName) != 0)
            continue;
        // Disconnected before being added to the target, so the reverb is not heard a second time
        // through its old connection.
        AUDIOKIT_CHECKED(kit.disconnectAll(dspToBeRerouted, false, true));
        AUDIOKIT_CHECKED(kit.addInput(dspTarget, dspToBeRerouted, nullptr));
    }
}

// ---- the mixer's fade curve ----

namespace AudioManagerDetail
{
// Approximates log2 for positive values: the exponent bits give the whole part and a cubic in the
// mantissa gives the rest. For 0.75, which is 1.5 times 2 to the -1, the result is about -0.415.
// Zero gives -127 instead of minus infinity, and the sign bit is ignored.
float FastLog2(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    const int exponent = static_cast<int>((bits >> 23) & 0xFFu) - 127;
    // Replacing the exponent with that of 1.0 leaves a mantissa in the range from 1 up to, but not
    // including, 2.
    bits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float mantissa = 0.0f;
    std::memcpy(&mantissa, &bits, sizeof(mantissa));
    const float d = mantissa - 1.0f;
    // The cubic is 0 at d = 0 and reaches 1, within rounding, at d = 1, so the curve has no
    // visible step at powers of two.
    return static_cast<float>(exponent) + d * 1.4379071f + d * d * (d * 0.19438113f - 0.6322882f);
}

// Approximates 2 to the power of value by a quadratic on the fraction, scaled by the whole part.
// For -1.5 the whole part is -2 and the fraction 0.5, giving about 1.4206 / 4 = 0.355.
float FastPow2(float value)
{
    // Floor rather than truncation keeps the fraction between 0 and 1 for negative values too,
    // which is the range the quadratic is fitted to.
    const float whole = std::floor(value);
    const float f = value - whole;
    return std::ldexp(1.0f + 0.6822701f * f + 0.31772992f * f * f, static_cast<int>(whole));
}
} // namespace AudioManagerDetail

float ShapedFadeGain(float x, float shape)
{
    // Written as a negated comparison so that NaN is caught along with zero and negative shapes;
    // these give full gain and avoid the division below.
    if (!(shape > 0.0f))
        return 1.0f;
    // Clamps x to the range 0 to 1 and turns NaN into 0, so the logarithm never gets a negative
    // argument.
    x = !(x > 0.0f) ? 0.0f : x > 1.0f ? 1.0f : x;
    float y = AudioManagerDetail::FastLog2(1.0f - x) * (1.0f / shape);
    // Limits the exponent for small shapes. At x = 1 and shape 0.5 the logarithm gives -127 and
    // the division -254, which is raised to -127; the power is then negligible and the gain is 1.
    if (y < -127.0f)
        y = -127.0f;
    return 1.0f - AudioManagerDetail::FastPow2(y);
}
